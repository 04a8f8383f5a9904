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
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "sim/trace_reader.hpp"
#include "support/settings_file.hpp"
#include "vm/vm_case.hpp"
#include "vm/vm_trace.hpp"

namespace {

using sim::TraceLine;

const std::string gamepadName = "Stepwright virtual gamepad";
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

// A failed test shows what the kernel, udev, SDL and the programs said.
class GamepadVm : public vm::VmCase {
protected:
    GamepadVm()
        : VmCase({"console.log", "qemu.log", "stdout", "stderr", "status", "player.err", "udevd.err",
                  "udev.properties", "sdl.trace", "sdl.err"}) {}

    // Boots the VM for the case. `booted` stays false (the test failed or skipped) when it gave
    // no run.
    void boot(const GamepadCase& test) {
        std::vector<std::pair<std::string, std::string>> environment{{"TIME_LIMIT", "90"}};
        if (!test.endSignal.empty()) environment.emplace_back("END_SIGNAL", test.endSignal);
        booted = VmCase::boot({.runs = STEPWRIGHT_GAMEPAD_RUNS,
                               .script = STEPWRIGHT_GAMEPAD_SCRIPT,
                               .arguments = {"--stepwright", STEPWRIGHT_BIN, "--player", STEPWRIGHT_VM_PLAYER,
                                             "--sdl-watcher", STEPWRIGHT_SDL_WATCHER, "--cache",
                                             STEPWRIGHT_GAMEPAD_CACHE},
                               .limit = std::chrono::seconds(280)},
                              {.name = test.name,
                               .scenarioPath = std::string(STEPWRIGHT_VM_SCENARIOS) + "/" + test.scenario,
                               .settings = testSupport::SettingsFile{.prsKeyTime = test.prsKeyTime, .gamepadMode = 1}
                                               .text(),
                               .environment = std::move(environment)})
                     .has_value();
    }

    bool booted = false;
};

class GamepadTest : public GamepadVm, public testing::WithParamInterface<GamepadCase> {};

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
    EXPECT_EQ(vm::textsOfKind(sdl, "joystick"), std::vector<std::string>{"added " + gamepadName});
    EXPECT_EQ(vm::textsOfKind(sdl, "controller").front(), "opened " + gamepadName);
    const std::vector<std::string> mapping = vm::textsOfKind(sdl, "mapping");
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
    EXPECT_EQ(outFile("status"), test.status);
    const std::vector<TraceLine> sdl = outTrace("sdl.trace");
    expectAGameController(outFile("udev.properties"), sdl);
    EXPECT_EQ(vm::textsOfKind(sdl, "controller").back(), "removed");
    expectCentredAtOnce(leftY(sdl));
}

INSTANTIATE_TEST_SUITE_P(Ends, GamepadTest,
                         testing::Values(GamepadCase{"sr", "gamepad_sr.scn", 60000, "", "0\n"},
                                         GamepadCase{"unplug", "gamepad_unplug.scn", 60000, "", "1\n"},
                                         GamepadCase{"sigterm", "gamepad_stand.scn", 60000, "TERM", "143\n"}),
                         [](const testing::TestParamInfo<GamepadCase>& info) { return info.param.name; });

class GamepadPace : public GamepadVm {};

// A walk: about half way forward, from a ramp at the first step; a jog: all the way; standing
// still: back to the centre about prsKeyTime after the last lift, over at most 150 ms.
TEST_F(GamepadPace, TheStickFollowsAWalkThatSpeedsUpToAJogAndStops) {
    boot({"pace", "gamepad_pace.scn", 1000, "", "0\n"});
    if (!booted) return;
    EXPECT_EQ(outFile("status"), "0\n");
    const std::vector<TraceLine> sdl = outTrace("sdl.trace");
    expectAGameController(outFile("udev.properties"), sdl);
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
