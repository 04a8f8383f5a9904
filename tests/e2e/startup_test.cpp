// Whole-program runs up to the main loop: the search for the controller, its initialization,
// and the ways a run ends before it.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "harness.hpp"
#include "support/cannot_run.hpp"

namespace e2e {
namespace {

std::vector<std::string> kindsOf(const Trace& trace) {
    std::vector<std::string> kinds;
    for (const TraceLine& line : trace.lines) kinds.push_back(line.kind);
    return kinds;
}

// The shipped program on a machine with no HID device and no uinput: the template is created,
// the keyboard cannot be made, no controller is found, and the run still ends normally.
TEST(RealProgram, NoDeviceCreatesTheTemplateAndEnds) {
    Sandbox box;
    const RunResult run = box.run(Program::real);
    EXPECT_RUN(run, 0);

    std::vector<std::string_view> pieces = startupTexts();
    pieces.push_back(texts::cannotCreateKeyboard);
    pieces.push_back(texts::noUinputHint);
    pieces.push_back(texts::notFound);
    EXPECT_EQ(missingInOrder(run.out, pieces), "") << run.out;
    EXPECT_TRUE(run.out.starts_with(texts::bannerTop)) << run.out;
    EXPECT_TRUE(run.out.ends_with(texts::notFound)) << run.out;

    EXPECT_EQ(box.files(), std::vector<std::string>{"setting.cfg"});
    const std::optional<std::string> settings = box.readFile("setting.cfg");
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->size(), 606u);
    EXPECT_NE(settings->find("\r\nupArrowMode = 0\r\n"), std::string::npos);
}

// No left Joy-Con in the enumeration: nothing is opened or written, the run ends normally.
TEST(SimulatedProgram, NoMatchingDeviceEndsTheRun) {
    const struct {
        const char* scenario;
        const char* enumerated;
    } cases[] = {{"no_device.scn", "enumerate 0"}, {"other_devices.scn", "enumerate 2"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario);
        Sandbox box;
        box.writeFile("setting.cfg", SettingsFile{}.text());
        box.useScenario(c.scenario);
        const RunResult run = box.run(Program::simulated);
        EXPECT_RUN(run, 0);
        EXPECT_EQ(missingInOrder(run.out, startupTexts()), "") << run.out;
        EXPECT_TRUE(run.out.ends_with(std::string(texts::instructions.back()) + std::string(texts::notFound)))
            << run.out;
        ASSERT_FALSE(run.trace.lines.empty());
        EXPECT_EQ(run.trace.lines[0].text, c.enumerated);
        EXPECT_FALSE(run.trace.find("open"));
        EXPECT_FALSE(run.trace.find("write"));
        EXPECT_FALSE(run.trace.find("sendinput"));
        EXPECT_EQ(box.files(), std::vector<std::string>{"setting.cfg"});
    }
}

// The left Joy-Con stands behind devices that share one of its ids; it alone is opened, and
// initialized with three commands 100 ms apart before reads become non-blocking. The keyboard's
// first lookup of the step key is made before the controller is opened, not at the first lift.
TEST(SimulatedProgram, OpensTheLeftJoyConBehindOthersAndInitializesIt) {
    Sandbox box;
    box.writeFile("setting.cfg", SettingsFile{}.text());
    box.useScenario("behind_others.scn");
    const RunResult run = box.run(Program::simulated);
    EXPECT_RUN(run, 0);

    const Trace& trace = run.trace;
    const std::vector<std::string> kinds = kindsOf(trace);
    ASSERT_GE(kinds.size(), 8u);
    EXPECT_EQ(std::vector<std::string>(kinds.begin(), kinds.begin() + 8),
              (std::vector<std::string>{"enumerate", "mapvk", "open", "write", "write", "write", "nonblocking",
                                        "deliver"}));
    EXPECT_EQ(trace.lines[0].text, "enumerate 3");
    EXPECT_EQ(trace.lines[1].text, "mapvk 0x57 0x0 0x11");
    EXPECT_EQ(trace.ofKind("open").size(), 1u);
    EXPECT_EQ(trace.lines[2].text, "open 0x057e 0x2006 ok");
    EXPECT_EQ(trace.lines[6].text, "nonblocking 1");

    const std::vector<TraceLine> writes = trace.ofKind("write");
    ASSERT_EQ(writes.size(), 3u);  // the lamp never lit: nothing sent after the loop
    const std::vector<std::uint8_t> expected[] = {subcommandReport(0, 0x40, 0x01), subcommandReport(1, 0x03, 0x30),
                                                  subcommandReport(2, 0x30, 0x00)};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(writes[i].fields[0], "49") << i;
        EXPECT_EQ(writes[i].bytes(1), expected[i]) << i;
    }
    EXPECT_GE(writes[1].t - writes[0].t, 100);
    EXPECT_GE(writes[2].t - writes[1].t, 100);

    // SR held through 101 reports ends the run: the list is freed, then the handle closed.
    EXPECT_EQ(trace.ofKind("deliver").size(), 101u);
    ASSERT_GE(kinds.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(kinds.end() - 2, kinds.end()), (std::vector<std::string>{"free", "close"}));
    EXPECT_FALSE(trace.find("sendinput"));
    EXPECT_EQ(box.files(), std::vector<std::string>{"setting.cfg"});
}

// A settings error ends the run before any HID call.
TEST(SimulatedProgram, SettingsErrorEndsTheRunBeforeAnyHidCall) {
    const struct {
        const char* file;
        const char* message;
    } cases[] = {{"debugLog = 3\n", "setting.cfg: Incorrect debugLog value.\n"},
                 {"prsKeyTime = 5 \n", "Config parse error\n"},
                 {"autoReconnect = 2\n", "setting.cfg: Incorrect autoReconnect value.\n"},
                 {"adaptiveDetection = 2\n", "setting.cfg: Incorrect adaptiveDetection value.\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Sandbox box;
        box.writeFile("setting.cfg", c.file);
        box.useScenario("behind_others.scn");
        const RunResult run = box.run(Program::simulated);
        EXPECT_RUN(run, 1);
        EXPECT_TRUE(run.out.starts_with(texts::bannerTop)) << run.out;
        EXPECT_TRUE(run.out.ends_with(c.message)) << run.out;
        EXPECT_EQ(run.out.find(texts::initializing), std::string::npos) << run.out;
        EXPECT_TRUE(run.trace.lines.empty());
        EXPECT_EQ(box.files(), std::vector<std::string>{"setting.cfg"});
        EXPECT_EQ(box.readFile("setting.cfg"), c.file);
    }
}

// A listed left Joy-Con that cannot be opened: found, never reported open, nothing sent, and the
// run ends with status 1 through the ordinary shutdown.
TEST(SimulatedProgram, FailedOpenIsReportedAndEndsWithOne) {
    Sandbox box;
    box.writeFile("setting.cfg", SettingsFile{.debugDisplay = 1}.text());
    box.useScenario("open_fails.scn");
    const RunResult run = box.run(Program::simulated);
    EXPECT_RUN(run, 1);
    EXPECT_EQ(missingInOrder(run.out, {"DEBUG:JOY_CON FOUND!!\n", texts::cannotOpen, "udev rule",
                                       "pair the Joy-Con(L) again", texts::enterPrompt}),
              "")
        << run.out;
    EXPECT_EQ(run.out.find("DEVICE OPEN"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("INIT START"), std::string::npos) << run.out;
    EXPECT_EQ(kindsOf(run.trace), (std::vector<std::string>{"enumerate", "mapvk", "open", "free"}));
    EXPECT_EQ(run.trace.lines[2].text, "open 0x057e 0x2006 fail");
    EXPECT_EQ(box.files(), std::vector<std::string>{"setting.cfg"});
}

// A file system of one page, mounted over the sandbox's working directory and filled up; gone
// with the object.
class FullFileSystem {
public:
    explicit FullFileSystem(const std::filesystem::path& at) : at_(at) {
        if (mount("tmpfs", at.c_str(), "tmpfs", 0, "size=4k") != 0) {
            error_ = std::string("mount tmpfs: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
        std::ofstream filler(at / "filler", std::ios::binary);
        const std::string page(4096, 'x');
        for (int i = 0; i < 4 && filler.write(page.data(), static_cast<std::streamsize>(page.size())); ++i) {
        }
    }
    ~FullFileSystem() {
        if (mounted_) umount2(at_.c_str(), MNT_DETACH);
    }
    FullFileSystem(const FullFileSystem&) = delete;
    FullFileSystem& operator=(const FullFileSystem&) = delete;

    const std::string& error() const { return error_; }

private:
    std::filesystem::path at_;
    bool mounted_ = false;
    std::string error_;
};

// The first start on a full disk: the template cannot be stored, so the empty file is removed,
// and the run ends with the settings file error instead of running with every setting 0.
TEST(RealProgram, AFullDiskAtTheFirstStartEndsWithTheSettingsFileError) {
    if (geteuid() != 0) STEPWRIGHT_CANNOT_RUN_HERE("a full disk needs a tmpfs mount, which needs root");
    Sandbox box;
    const FullFileSystem full(box.work());
    if (!full.error().empty()) STEPWRIGHT_CANNOT_RUN_HERE(full.error());
    const RunResult run = box.run(Program::real);
    EXPECT_RUN(run, 1);
    EXPECT_TRUE(run.out.ends_with("setting file error")) << run.out;
    EXPECT_EQ(run.out.find(texts::initializing), std::string::npos) << run.out;
    EXPECT_EQ(box.files(), std::vector<std::string>{"filler"});
}

}  // namespace
}  // namespace e2e
