// What a game makes of the virtual gamepad: the shipped stepwright with gamepadMode 1 walks over
// the virtual Joy-Con in a VM with the real kernel and udevd (run_gamepad_vm.sh), and SDL2's
// game controller API, as a game uses it, watches the left stick. udev must tag the device a
// joystick, SDL must open it as a game controller, and the stick must follow the pace and be
// back at the centre at every end of the run. All traces are on the VM's CLOCK_MONOTONIC in
// milliseconds.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "sim/trace_reader.hpp"
#include "support/cannot_run.hpp"
#include "support/process.hpp"
#include "support/temporary_directory.hpp"

namespace {

using sim::TraceLine;
using testSupport::readFile;

const std::string gamepadName = "Stepwright virtual gamepad";
constexpr int partMissing = 77;  // run_gamepad_vm.sh: a part of the VM is missing here
// SDL scales the axis's -32767..32767 to its own -32768..32767: the centre may read -1.
constexpr int centred = 1;
constexpr int allTheWay = -32000;

struct Axis {
    std::int64_t at = 0;
    int value = 0;
};

struct GamepadCase {
    std::string name;
    std::string scenario;  // in tests/vm/scenarios
    int prsKeyTime = 1000;
    std::string endSignal;  // sent once SDL has seen the stick all the way forward
    std::string status;     // stepwright's, as the shell gives it
};

std::ostream& operator<<(std::ostream& out, const GamepadCase& test) { return out << test.name; }

std::string settings(const GamepadCase& test) {
    return "upArrowMode = 0\nprsKeyTime = " + std::to_string(test.prsKeyTime) +
           "\nlegUpThreshold = 2000\ndebugDisplay = 0\ndebugLog = 0\ngamepadMode = 1\n";
}

class GamepadTest : public testing::TestWithParam<GamepadCase> {
protected:
    void boot(const GamepadCase& test) {
        runDir = std::string(STEPWRIGHT_GAMEPAD_RUNS) + "/" + test.name;
        const std::string caseDir = runDir + "/case";
        std::filesystem::remove_all(runDir);
        std::filesystem::create_directories(caseDir);
        testSupport::writeFile(caseDir + "/setting.cfg", settings(test));
        testSupport::writeFile(caseDir + "/scenario",
                               readFile(std::string(STEPWRIGHT_VM_SCENARIOS) + "/" + test.scenario));
        std::string env = "TIME_LIMIT=90\n";
        if (!test.endSignal.empty()) env += "END_SIGNAL=" + test.endSignal + "\n";
        testSupport::writeFile(caseDir + "/case.env", env);
        const testSupport::ProcessResult vm = testSupport::runProcess(
            {.program = STEPWRIGHT_GAMEPAD_SCRIPT,
             .arguments = {"--stepwright", STEPWRIGHT_BIN, "--player", STEPWRIGHT_VM_PLAYER, "--sdl-watcher",
                           STEPWRIGHT_SDL_WATCHER, "--cache", STEPWRIGHT_GAMEPAD_CACHE, caseDir, runDir + "/out"},
             .limit = std::chrono::seconds(280),
             .outputDirectory = runDir});
        if (vm.status == partMissing) STEPWRIGHT_CANNOT_RUN_HERE(vm.err);
        ASSERT_EQ(vm.status, 0) << "the VM gave no run" << (vm.timedOut ? " in time" : "") << ":\n" << vm.err;
        booted = true;
    }

    std::string out(const std::string& file) const { return runDir + "/out/" + file; }

    void TearDown() override {
        if (!HasFailure() || runDir.empty()) return;
        for (const char* file : {"console.log", "qemu.log", "stdout", "stderr", "status", "player.err", "udevd.err",
                                 "udev.properties", "sdl.trace", "sdl.err"})
            std::cout << "---- " << out(file) << "\n" << readFile(out(file)) << "\n";
    }

    std::string runDir;
    bool booted = false;
};

std::vector<std::string> linesOfKind(const std::vector<TraceLine>& trace, const std::string& kind) {
    std::vector<std::string> found;
    for (const TraceLine& line : trace)
        if (line.kind == kind) found.push_back(line.text.substr(kind.size() + (line.text.size() > kind.size())));
    return found;
}

std::vector<Axis> leftY(const std::vector<TraceLine>& trace) {
    std::vector<Axis> found;
    for (const TraceLine& line : trace)
        if (line.kind == "lefty" && line.fields.size() == 1) found.push_back({line.t, std::stoi(line.fields[0])});
    return found;
}

// udev tags it a joystick, and SDL opens it as a game controller by that name, its left stick
// Y the axis that moves.
void expectAGameController(const std::string& properties, const std::vector<TraceLine>& sdl) {
    for (const std::string property : {"ID_INPUT=1\n", "ID_INPUT_JOYSTICK=1\n"})
        EXPECT_NE(properties.find(property), std::string::npos) << property << properties;
    EXPECT_EQ(properties.find("ID_INPUT_KEYBOARD=1"), std::string::npos) << properties;
    EXPECT_EQ(linesOfKind(sdl, "joystick"), std::vector<std::string>{"added " + gamepadName});
    EXPECT_EQ(linesOfKind(sdl, "controller").front(), "opened " + gamepadName);
    const std::vector<std::string> mapping = linesOfKind(sdl, "mapping");
    ASSERT_EQ(mapping.size(), 1u);
    EXPECT_NE(mapping[0].find(",lefty:a1"), std::string::npos) << mapping[0];
}

// The last value is the centre, and the one before it all the way forward: the end centred the
// stick at once, before the device went away.
void expectCentredAtOnce(const std::vector<Axis>& axis) {
    ASSERT_GE(axis.size(), 2u);
    EXPECT_LE(std::abs(axis.back().value), centred);
    EXPECT_LE(axis[axis.size() - 2].value, allTheWay);
}

TEST_P(GamepadTest, SdlSeesAGameControllerWhoseStickIsCentredAtTheEnd) {
    const GamepadCase& test = GetParam();
    boot(test);
    if (!booted) return;
    EXPECT_EQ(readFile(out("status")), test.status);
    const std::vector<TraceLine> sdl = sim::readTrace(out("sdl.trace")).lines;
    expectAGameController(readFile(out("udev.properties")), sdl);
    EXPECT_EQ(linesOfKind(sdl, "controller").back(), "removed");
    expectCentredAtOnce(leftY(sdl));
}

INSTANTIATE_TEST_SUITE_P(Ends, GamepadTest,
                         testing::Values(GamepadCase{"sr", "gamepad_sr.scn", 60000, "", "0\n"},
                                         GamepadCase{"unplug", "gamepad_unplug.scn", 60000, "", "1\n"},
                                         GamepadCase{"sigterm", "gamepad_stand.scn", 60000, "TERM", "143\n"}),
                         [](const testing::TestParamInfo<GamepadCase>& info) { return info.param.name; });

class GamepadPace : public GamepadTest {};

// A walk: about half way forward, from a ramp at the first step; a jog: all the way; standing
// still: back to the centre about prsKeyTime after the last lift, over at most 150 ms.
TEST_F(GamepadPace, TheStickFollowsAWalkThatSpeedsUpToAJogAndStops) {
    boot({"pace", "gamepad_pace.scn", 1000, "", "0\n"});
    if (!booted) return;
    EXPECT_EQ(readFile(out("status")), "0\n");
    const std::vector<TraceLine> sdl = sim::readTrace(out("sdl.trace")).lines;
    expectAGameController(readFile(out("udev.properties")), sdl);
    const std::vector<Axis> axis = leftY(sdl);
    ASSERT_GE(axis.size(), 3u);

    std::size_t i = 0;
    EXPECT_GT(axis[0].value, -16384) << "a jump from rest";
    while (i < axis.size() && axis[i].value > -15500) ++i;
    ASSERT_LT(i, axis.size());
    EXPECT_LE(axis[i].at - axis[0].at, 150 + 50) << "the ramp up";
    // The walk holds about half until the jog.
    const std::size_t walk = i;
    while (i < axis.size() && axis[i].value >= -18500) ++i;
    ASSERT_LT(i, axis.size());
    EXPECT_GE(axis[i].at - axis[walk].at, 2000) << "the walk's three strides";
    while (i < axis.size() && axis[i].value > allTheWay) ++i;
    ASSERT_LT(i, axis.size()) << "never all the way at the jog";
    // Standing still: from all the way to the centre, once, over at most 150 ms.
    while (i < axis.size() && axis[i].value <= allTheWay) ++i;
    ASSERT_LT(i, axis.size());
    const std::size_t down = i;
    while (i < axis.size() && std::abs(axis[i].value) > centred) ++i;
    ASSERT_LT(i, axis.size());
    EXPECT_LE(axis[i].at - axis[down].at, 150 + 50) << "the way back";
    EXPECT_GT(i, down) << "a jump back to the centre";
    EXPECT_EQ(i + 1, axis.size()) << "moved again after the walk ended";
    std::cout << "SDL's left stick Y: " << axis.size() << " values; walk " << axis[walk].value << "\n";
}

}  // namespace
