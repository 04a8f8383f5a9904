// The wait for a controller over the times and search outcomes it is given: when it enumerates,
// and which open failures it tells.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "controller/controller_wait.hpp"

namespace {

// A second after each search, counted from that search; across the clock's wrap as anywhere else.
TEST(ControllerWaitTest, EnumeratesASecondAfterEachSearch) {
    for (const std::uint32_t start : {0u, 0xFFFFFE00u}) {
        SCOPED_TRACE(start);
        ControllerWait wait;
        wait.searched(SearchOutcome::notFound, start);
        const struct {
            std::uint32_t after;  // milliseconds after start
            bool search;          // a search is made at this moment, when it is due
            bool due;
        } steps[] = {{0, false, false},    {990, false, false},  {999, false, false}, {1000, true, true},
                     {1010, false, false}, {1999, false, false}, {2000, false, true}, {2500, true, true},
                     {3499, false, false}, {3500, false, true}};
        for (const auto& step : steps) {
            SCOPED_TRACE(step.after);
            EXPECT_EQ(wait.enumerationDue(start + step.after), step.due);
            if (step.search) wait.searched(SearchOutcome::notFound, start + step.after);
        }
    }
}

// A controller listed but not opened is told once for each time it appears; a search that finds
// none ends the appearance, and the first search of a wait may already be such a failure.
TEST(ControllerWaitTest, TellsAFailedOpenOnceForEachAppearance) {
    using enum SearchOutcome;
    const struct {
        const char* name;
        std::vector<SearchOutcome> searches;
        std::vector<bool> told;
    } rows[] = {
        {"none at first",
         {notFound, openFailed, openFailed, notFound, openFailed, opened},
         {false, true, false, false, true, false}},
        {"not opened at first", {openFailed, openFailed, opened}, {true, false, false}},
        {"opened between two failures", {openFailed, opened, openFailed}, {true, false, true}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ControllerWait wait;
        std::vector<bool> told;
        std::uint32_t now = 0;
        for (const SearchOutcome outcome : row.searches) {
            wait.searched(outcome, now);
            told.push_back(wait.tellOpenFailure());
            now += enumerationPauseMilliseconds;
        }
        EXPECT_EQ(told, row.told);
    }
}

}  // namespace
