#pragma once

// Tells when a controller that is still there has stopped sending standard full input reports:
// after a link hiccup it may fall back to its simple report mode, and then nothing reaches the
// step detector until it is initialized again. A working controller sends one every 15 ms, so
// it never comes near the limit. Times are readings of the millisecond clock, which wraps.

#include <cstdint>

// No standard report for this long: the controller is initialized again.
inline constexpr std::uint32_t silenceLimitMilliseconds = 1000;
// And again at most this often while the silence lasts.
inline constexpr std::uint32_t reinitializeGapMilliseconds = 3000;

class SilenceWatch {
public:
    // `now`: when the connection's loop starts.
    explicit SilenceWatch(std::uint32_t now) : lastReport_(now) {}

    void reportCame(std::uint32_t now) { lastReport_ = now; }
    // The program itself was not listening until `now` (it was stopped): the silence counts
    // from then.
    void listenAgain(std::uint32_t now) { lastReport_ = now; }

    // True when the controller is to be initialized again at `now`; from then on the gap counts.
    bool reinitializeDue(std::uint32_t now) {
        if (now - lastReport_ < silenceLimitMilliseconds) return false;
        if (reinitialized_ && now - lastReinitialize_ < reinitializeGapMilliseconds) return false;
        reinitialized_ = true;
        lastReinitialize_ = now;
        return true;
    }

private:
    std::uint32_t lastReport_;
    bool reinitialized_ = false;
    std::uint32_t lastReinitialize_ = 0;
};
