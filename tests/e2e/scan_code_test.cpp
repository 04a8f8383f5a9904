// Whole-program runs of each scanCodeMode: the keyboard calls and the records sent, for the step
// key and the run key, as the recording keyboard (a US layout) traces them.

#include <gtest/gtest.h>

#include "harness.hpp"

namespace e2e {
namespace {

// The walk and jog of jog.scn: W, then Left Shift as well, twice over, and SR while jogging.
RunResult jog(Sandbox& box, int upArrowMode, std::optional<int> scanCodeMode) {
    box.writeFile("setting.cfg", SettingsFile{.upArrowMode = upArrowMode,
                                              .prsKeyTime = 1225,
                                              .runKeyTime = 775,
                                              .scanCodeMode = scanCodeMode}
                                     .text());
    box.useScenario("jog.scn");
    return box.run(Program::simulated);
}

// The keyboard calls of a run, in order, without their times.
std::vector<std::string> keyboardCalls(const Trace& trace) {
    std::vector<std::string> calls;
    for (const TraceLine& line : trace.lines)
        if (line.kind == "mapvk" || line.kind == "extrainfo" || line.kind == "sendinput") calls.push_back(line.text);
    return calls;
}

// "vk scan flags" of each record sent.
std::vector<std::string> sentRecords(const Trace& trace) {
    std::vector<std::string> records;
    for (const TraceLine& line : trace.ofKind("sendinput"))
        records.push_back(line.named("vk") + " " + line.named("scan") + " " + line.named("flags"));
    return records;
}

// A file without the key and one with scanCodeMode 0 run alike, call for call and text for text,
// with virtual-key events.
TEST(SimulatedProgram, ScanCodeModeZeroIsAFileWithoutIt) {
    Sandbox without, zero;
    const RunResult runWithout = jog(without, 0, std::nullopt);
    const RunResult runZero = jog(zero, 0, 0);
    EXPECT_RUN(runWithout, 0);
    EXPECT_RUN(runZero, 0);
    EXPECT_EQ(runZero.out, runWithout.out);
    EXPECT_EQ(keyboardCalls(runZero.trace), keyboardCalls(runWithout.trace));
    const std::vector<std::string> records = {"0x57 0x11 0x0", "0xa0 0x2a 0x0", "0xa0 0x2a 0x2", "0x57 0x11 0x2",
                                              "0x57 0x11 0x0", "0xa0 0x2a 0x0", "0xa0 0x2a 0x2", "0x57 0x11 0x2"};
    EXPECT_EQ(sentRecords(runZero.trace), records);
}

// Modes 1 and 2 send no virtual key, the scan code, KEYEVENTF_SCANCODE (0x8) and for Up the
// extended flag: mode 1 asks the layout for each event's scan code, mode 2 asks nothing. Each
// record's extra info is the one fetched just before it, in both.
TEST(SimulatedProgram, ScanCodeModesSendTheScanCodeAlone) {
    struct Row {
        int scanCodeMode;
        int upArrowMode;
        const char* down;  // the step key's key-down: "vk scan flags"
        const char* up;
        bool asksTheLayout;
    };
    const Row rows[] = {
        {1, 0, "0x0 0x11 0x8", "0x0 0x11 0xa", true},
        {1, 1, "0x0 0x48 0x9", "0x0 0x48 0xb", true},
        {2, 0, "0x0 0x11 0x8", "0x0 0x11 0xa", false},
        {2, 1, "0x0 0x48 0x9", "0x0 0x48 0xb", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("scanCodeMode " + std::to_string(row.scanCodeMode) + ", upArrowMode " +
                     std::to_string(row.upArrowMode));
        Sandbox box;
        const RunResult run = jog(box, row.upArrowMode, row.scanCodeMode);
        EXPECT_RUN(run, 0);
        const std::string shiftDown = "0x0 0x2a 0x8", shiftUp = "0x0 0x2a 0xa";
        EXPECT_EQ(sentRecords(run.trace), (std::vector<std::string>{row.down, shiftDown, shiftUp, row.up, row.down,
                                                                    shiftDown, shiftUp, row.up}));

        const std::vector<std::string> calls = keyboardCalls(run.trace);
        ASSERT_FALSE(calls.empty());
        // The preparation's lookup of the step key comes first in every mode.
        EXPECT_EQ(calls[0], row.upArrowMode == 0 ? "mapvk 0x57 0x0 0x11" : "mapvk 0x26 0x0 0x48");
        const std::size_t perEvent = row.asksTheLayout ? 3 : 2;
        ASSERT_EQ(calls.size(), 1 + 8 * perEvent);
        for (std::size_t event = 0; event < 8; ++event) {
            const std::size_t at = 1 + event * perEvent;
            if (row.asksTheLayout) {
                EXPECT_TRUE(calls[at].starts_with("mapvk ")) << calls[at];
            }
            const std::string& extra = calls[at + perEvent - 2];
            ASSERT_TRUE(extra.starts_with("extrainfo ")) << extra;
            EXPECT_TRUE(calls[at + perEvent - 1].ends_with(" time=0 extra=" + extra.substr(10))) << calls[at + perEvent - 1];
        }
    }
}

}  // namespace
}  // namespace e2e
