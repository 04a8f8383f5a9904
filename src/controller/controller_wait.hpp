#pragma once

// The wait for a controller while there is none to use (autoReconnect): when to enumerate again,
// and whether to tell that the one listed cannot be opened. It is fed each search's outcome and
// the time, and decides nothing else. Times are readings of the wait's own millisecond clock,
// which counts the pauses that the caller has slept since the wait's first search (0), so that
// a pause is never shorter than its sleeps; it wraps.

#include <cstdint>

#include "controller/connection.hpp"

// While there is no controller, one enumeration a second.
inline constexpr std::uint32_t enumerationPauseMilliseconds = 1000;

class ControllerWait {
public:
    // True when the pause since the last search is over at `now`.
    bool enumerationDue(std::uint32_t now) const { return now - lastSearch_ >= enumerationPauseMilliseconds; }

    // The search of an enumeration made at `now` ended so. A controller that is listed but cannot
    // be opened is told once for each time it appears: a search that finds none ends the
    // appearance.
    void searched(SearchOutcome outcome, std::uint32_t now) {
        lastSearch_ = now;
        tell_ = outcome == SearchOutcome::openFailed && !openFailureShown_;
        openFailureShown_ = outcome == SearchOutcome::openFailed;
    }

    // Whether the last search's open failure is to be told.
    bool tellOpenFailure() const { return tell_; }

private:
    std::uint32_t lastSearch_ = 0;
    bool openFailureShown_ = false;
    bool tell_ = false;
};
