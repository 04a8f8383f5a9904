// What a desktop makes of the virtual keyboard: the shipped stepwright walks over the virtual
// Joy-Con in a VM with the real kernel, udevd and an X server (run_desktop_vm.sh), and the
// keys are watched at the three places a program gets them from: the evdev device, libinput on
// seat0 (what a Wayland compositor reads) and the X server's XInput2 (what an X client reads).
// All traces are on the VM's CLOCK_MONOTONIC in milliseconds.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "sim/trace_reader.hpp"
#include "support/settings_file.hpp"
#include "vm/vm_case.hpp"
#include "vm/vm_trace.hpp"

namespace {

using testSupport::SettingsFile;

const std::string keyboardName = "Stepwright virtual keyboard";
// The X server stamps a key event when its input thread hands it on, after the kernel did.
constexpr std::int64_t xServerSlack = 250;

using sim::TraceLine;

using vm::afterKind;
using vm::KeyEvent;
using vm::keyEvents;

// A key as the kernel and as the X server name it: the X keycode is the evdev code + 8.
struct Key {
    int evdev = 0;
    int x = 0;
};
constexpr Key keyW{17, 25};           // KEY_W
constexpr Key keyUp{103, 111};        // KEY_UP
constexpr Key keyLeftShift{42, 50};  // KEY_LEFTSHIFT

struct KeyChange {
    Key key;
    bool down = false;
};

struct DesktopCase {
    std::string name;
    std::string scenario;  // in tests/vm/scenarios
    std::string settings;
    std::vector<KeyChange> keys;  // what the virtual keyboard sends, in order
    bool joyConDriver = false;    // the kernel's Joy-Con driver takes the virtual Joy-Con, as on a desktop
};

// The walk of the real-kernel tests: three lifts 150 ms apart, with the hold time 600 ms.
std::string walkSettings(int upArrowMode) { return SettingsFile{.upArrowMode = upArrowMode, .prsKeyTime = 600}.text(); }

// The jog of the real-kernel tests: lifts 600 ms apart, a pause, three more lifts and SR while
// jogging on; with runKeyTime 750 Left Shift goes down twice (each time at the second quick stride
// in a row) while W stays down, and comes up before W at the end.
const std::string jogSettings = SettingsFile{.prsKeyTime = 1500, .runKeyTime = 750}.text();

std::ostream& operator<<(std::ostream& out, const DesktopCase& test) { return out << test.name; }

// The script that boots the VM and the programs it runs there.
struct Products {
    std::string script = STEPWRIGHT_DESKTOP_SCRIPT;
    std::string stepwright = STEPWRIGHT_BIN;
    std::string player = STEPWRIGHT_VM_PLAYER;
    std::string observer = STEPWRIGHT_VM_OBSERVER;
    std::string libinputWatcher = STEPWRIGHT_LIBINPUT_WATCHER;
    std::string xi2Watcher = STEPWRIGHT_XI2_WATCHER;
};

// A copy of the products in a tree of their own under `root`: the scripts of tests/desktop and
// tests/vm where the scripts find each other, the programs in bin.
Products copiedProducts(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    const Products built;
    const fs::path sources = fs::path(STEPWRIGHT_DESKTOP_SCRIPT).parent_path().parent_path();
    fs::create_directories(root / "tests");
    for (const char* part : {"desktop", "vm"})
        fs::copy(sources / part, root / "tests" / part, fs::copy_options::recursive);
    fs::create_directories(root / "bin");
    Products copy;
    copy.script = (root / "tests/desktop" / fs::path(built.script).filename()).string();
    for (std::string* program :
         {&copy.stepwright, &copy.player, &copy.observer, &copy.libinputWatcher, &copy.xi2Watcher}) {
        const fs::path to = root / "bin" / fs::path(*program).filename();
        fs::copy_file(*program, to);
        *program = to.string();
    }
    return copy;
}

// A failed test shows what the kernel, the servers and the programs said.
class DesktopVm : public vm::VmCase {
protected:
    DesktopVm()
        : VmCase({"console.log", "qemu.log", "stdout", "stderr", "status", "player.err", "udevd.err", "observer.trace",
                  "observer.err", "libinput.trace", "libinput.err", "xi2.trace", "xi2.err", "Xorg.log"}) {}

    // Boots the VM for the case. `booted` stays false (the test failed or skipped) when it gave
    // no run.
    void boot(const DesktopCase& test, const Products& products = {}) {
        booted = VmCase::boot({.runs = STEPWRIGHT_DESKTOP_RUNS,
                               .script = products.script,
                               .arguments = {"--stepwright", products.stepwright, "--player", products.player,
                                             "--observer", products.observer, "--libinput-watcher",
                                             products.libinputWatcher, "--xi2-watcher", products.xi2Watcher,
                                             "--cache", STEPWRIGHT_DESKTOP_CACHE},
                               .limit = std::chrono::seconds(280)},
                              {.name = test.name,
                               .scenarioPath = std::string(STEPWRIGHT_VM_SCENARIOS) + "/" + test.scenario,
                               .settings = test.settings,
                               .environment = {{"TIME_LIMIT", "90"},
                                               {"HID_NINTENDO", test.joyConDriver ? "1" : "0"}}})
                     .has_value();
    }

    void expectKeysPassedOn(const DesktopCase& test) const;

    bool booted = false;
};

class DesktopTest : public DesktopVm, public testing::WithParamInterface<DesktopCase> {};

// udev takes the virtual keyboard as a key device, and libinput adds it on seat0 as a keyboard
// (its tag ID_INPUT_KEY is enough: ID_INPUT_KEYBOARD would need every key from 1 to 31) and
// passes on its keys as the kernel stamped them.
void expectLibinputKeyboard(const std::vector<TraceLine>& libinput, const std::vector<KeyEvent>& evdev) {
    std::vector<std::string> added, properties;
    for (const TraceLine& line : libinput) {
        if (line.kind == "ldevice" && line.fields.at(0) == "added") added.push_back(afterKind(line));
        if (line.kind == "udev") properties.push_back(afterKind(line));
    }
    EXPECT_EQ(added, std::vector<std::string>{"added seat0 default keyboard=1 " + keyboardName});
    for (const std::string property : {"ID_INPUT=1", "ID_INPUT_KEY=1"})
        EXPECT_NE(std::find(properties.begin(), properties.end(), property), properties.end()) << property;
    EXPECT_EQ(keyEvents(libinput, "lkey"), evdev);
}

// The X server adds the virtual keyboard through udev and xf86-input-libinput as a keyboard of
// its own and sends the raw key events of its keys, once each, a little after the kernel
// stamped them; while the step key is down it repeats it itself, as it does for any keyboard.
void expectXServerKeyboard(const std::vector<TraceLine>& xi2, const std::vector<KeyEvent>& evdev,
                           const std::vector<KeyChange>& keys) {
    std::string device;
    for (const TraceLine& line : xi2)
        if (line.kind == "xdevice" && afterKind(line).ends_with(" " + keyboardName)) {
            EXPECT_TRUE(device.empty()) << "added twice";
            EXPECT_EQ(line.fields.at(1), "slave-keyboard");
            device = line.fields.at(0);
        }
    ASSERT_FALSE(device.empty()) << "the X server did not add the virtual keyboard";

    const std::vector<KeyEvent> raw = keyEvents(xi2, "xraw", {device, device});
    ASSERT_EQ(raw.size(), keys.size());
    ASSERT_EQ(evdev.size(), keys.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        EXPECT_EQ(raw[i].code, keys[i].key.x) << i;
        EXPECT_EQ(raw[i].down(), keys[i].down) << i;
        EXPECT_GE(raw[i].at, evdev[i].at) << i;
        EXPECT_LE(raw[i].at, evdev[i].at + xServerSlack) << i;
    }

    // The master keyboard's events: the presses and releases from the virtual keyboard, in
    // order, and between them the server's repeats (660 ms after a press and every 40 ms) of
    // the key down at the time; the step key is down for more than 900 ms.
    std::vector<KeyEvent> master;
    std::vector<int> repeated;
    std::vector<int> down;
    for (const TraceLine& line : xi2) {
        if (line.kind != "xkey") continue;
        const KeyEvent key{line.t, std::stoi(line.fields.at(1)), line.fields.at(2) == "1" ? 1 : 0};
        if (line.fields.at(3) == "1") {
            EXPECT_TRUE(key.down()) << line.text;
            EXPECT_NE(std::find(down.begin(), down.end(), key.code), down.end()) << "a repeat of a key that is up: "
                                                                                  << line.text;
            repeated.push_back(key.code);
            continue;
        }
        if (key.down()) down.push_back(key.code);
        else std::erase(down, key.code);
        master.push_back(key);
    }
    ASSERT_EQ(master.size(), keys.size());
    for (std::size_t i = 0; i < master.size(); ++i) {
        EXPECT_EQ(master[i].code, keys[i].key.x) << i;
        EXPECT_EQ(master[i].down(), keys[i].down) << i;
    }
    EXPECT_NE(std::find(repeated.begin(), repeated.end(), keys.front().key.x), repeated.end()) << "no repeat";
}

// What the virtual keyboard sends (once each press and release, in evdev) reaches libinput and
// the X server the same.
void DesktopVm::expectKeysPassedOn(const DesktopCase& test) const {
    EXPECT_EQ(outFile("status"), "0\n");
    // The driver's motion sensor device is the last thing its set-up makes.
    EXPECT_EQ(outFile("dmesg").find("input: Nintendo Switch Left Joy-Con IMU as ") != std::string::npos,
              test.joyConDriver);

    const std::vector<KeyEvent> evdev = keyEvents(outTrace("observer.trace"), "evkey");
    ASSERT_EQ(evdev.size(), test.keys.size());
    for (std::size_t i = 0; i < evdev.size(); ++i) {
        EXPECT_EQ(evdev[i].code, test.keys[i].key.evdev) << i;
        EXPECT_EQ(evdev[i].down(), test.keys[i].down) << i;
    }
    {
        SCOPED_TRACE("libinput");
        expectLibinputKeyboard(outTrace("libinput.trace"), evdev);
    }
    {
        SCOPED_TRACE("the X server");
        expectXServerKeyboard(outTrace("xi2.trace"), evdev, test.keys);
    }
}

TEST_P(DesktopTest, LibinputAndTheXServerTakeTheVirtualKeyboardAsAKeyboardAndPassOnItsKeys) {
    const DesktopCase& test = GetParam();
    boot(test);
    if (booted) expectKeysPassedOn(test);
}

// The VM lays fresh folders over the host's /tmp, /run and /root: a checkout or build tree
// below one of them is still seen at its own path, the scripts and the programs alike.
TEST_F(DesktopVm, RunsFromATreeBelowTmp) {
    char name[] = "/tmp/stepwright-desktop-tree-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr) << std::strerror(errno);
    const std::filesystem::path root = name;
    const DesktopCase test{"from_a_tree_below_tmp", "walk.scn", walkSettings(0), {{keyW, true}, {keyW, false}}};
    boot(test, copiedProducts(root));
    std::filesystem::remove_all(root);
    if (booted) expectKeysPassedOn(test);
}

INSTANTIATE_TEST_SUITE_P(
    Walks, DesktopTest,
    testing::Values(DesktopCase{"w", "walk.scn", walkSettings(0), {{keyW, true}, {keyW, false}}},
                    DesktopCase{"up", "walk.scn", walkSettings(1), {{keyUp, true}, {keyUp, false}}},
                    DesktopCase{"w_beside_the_joycon_driver", "walk.scn", walkSettings(0),
                                {{keyW, true}, {keyW, false}}, true},
                    DesktopCase{"jog_with_left_shift", "jog.scn", jogSettings,
                                {{keyW, true},
                                 {keyLeftShift, true},
                                 {keyLeftShift, false},
                                 {keyLeftShift, true},
                                 {keyLeftShift, false},
                                 {keyW, false}}}),
    [](const testing::TestParamInfo<DesktopCase>& info) { return info.param.name; });

}  // namespace
