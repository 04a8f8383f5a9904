// The administrator check's decision over a scripted system.

#include "stepping/elevation_check.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace {

using platform::Elevation;

// The system the probe asks: the foreground window at each ask (0: none), each window's process,
// this one's; and what was asked.
struct System {
    Elevation own = Elevation::notElevated;
    std::vector<std::uintptr_t> windows;
    std::map<std::uintptr_t, Elevation> processes;  // unknown for any other window
    std::size_t nextWindow = 0;
    int ownAsked = 0;
    int windowsAsked = 0;
    int processesAsked = 0;
};

// The probe's lambdas capture nothing and reach this one object instead, so each table row and
// each test must assign it afresh before it builds a check.
System scripted;

ElevationProbe fakeProbe() {
    return {
        [] {
            ++scripted.windowsAsked;
            // The index is not bounded, so a script needs at least one window for each time the
            // check asks.
            return scripted.windows[scripted.nextWindow++];
        },
        [](std::uintptr_t window) {
            ++scripted.processesAsked;
            const auto found = scripted.processes.find(window);
            return found == scripted.processes.end() ? Elevation::unknown : found->second;
        },
        [] {
            ++scripted.ownAsked;
            return scripted.own;
        },
    };
}

// The sizes of windows and told must match, since the collected answers are compared as a whole
// vector.
struct Row {
    const char* name;
    Elevation own;
    std::vector<std::uintptr_t> windows;  // one key-down each
    std::map<std::uintptr_t, Elevation> processes;
    std::vector<bool> told;               // the answer at each key-down
    int processesAsked;
};

constexpr Elevation no = Elevation::notElevated;
constexpr Elevation yes = Elevation::elevated;
constexpr Elevation unknown = Elevation::unknown;

TEST(ElevationCheckTest, TellsOnceWhenTheForegroundGameRunsElevatedAndThisProcessDoesNot) {
    // The process counts show what is remembered. Windows 7, 8, 7 cost three asks in
    // BackToAWindowCheckedBefore, so only the latest window is kept, not every one seen.
    // ProcessCannotBeOpened costs one ask for two key-downs, so an unknown answer is kept too. In
    // ToldOnceARun the first true stops the asking, although window 8 is elevated as well.
    const Row rows[] = {
        {"ElevatedGame", no, {7}, {{7, yes}}, {true}, 1},
        {"GameNotElevated", no, {7}, {{7, no}}, {false}, 1},
        {"ThisProcessElevatedAsksNoWindow", yes, {7, 8}, {{7, yes}, {8, yes}}, {false, false}, 0},
        {"ThisProcessUnknownAsksNoWindow", unknown, {7}, {{7, yes}}, {false}, 0},
        {"NoForegroundWindow", no, {0, 0}, {}, {false, false}, 0},
        {"NoWindowThenAnElevatedOne", no, {0, 7}, {{7, yes}}, {false, true}, 1},
        {"ProcessCannotBeOpened", no, {7, 7}, {}, {false, false}, 1},
        {"SameWindowTwiceIsAskedOnce", no, {7, 7, 7}, {{7, no}}, {false, false, false}, 1},
        {"AnotherWindowIsAskedAgain", no, {7, 8, 7}, {{7, no}, {8, yes}}, {false, true, false}, 2},
        {"ToldOnceARun", no, {7, 8, 7}, {{7, yes}, {8, yes}}, {true, false, false}, 1},
        {"BackToAWindowCheckedBefore", no, {7, 8, 7}, {{7, no}, {8, no}}, {false, false, false}, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Fills the first three members by position; the window index and the counters fall back
        // to 0.
        scripted = System{row.own, row.windows, row.processes};
        // The check carries state from one key-down to the next, so a row needs a new one.
        ElevationCheck check(fakeProbe());
        std::vector<bool> told;
        for (std::size_t i = 0; i < row.windows.size(); ++i) told.push_back(check.gameRunsElevated());
        EXPECT_EQ(told, row.told);
        EXPECT_EQ(scripted.ownAsked, 1) << "this process's elevation is asked once, at the first key-down";
        EXPECT_EQ(scripted.processesAsked, row.processesAsked);
    }
}

// Once told, a key-down costs nothing more: not even the foreground window is asked.
TEST(ElevationCheckTest, AsksNothingAfterItHasTold) {
    // Three windows are scripted so that a needless ask would raise windowsAsked to 2 or 3 instead
    // of running past the end of the list.
    scripted = System{no, {7, 8, 9}, {{7, yes}}};
    ElevationCheck check(fakeProbe());
    EXPECT_TRUE(check.gameRunsElevated());
    EXPECT_FALSE(check.gameRunsElevated());
    EXPECT_FALSE(check.gameRunsElevated());
    EXPECT_EQ(scripted.windowsAsked, 1);
}

}  // namespace
