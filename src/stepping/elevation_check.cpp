#include "stepping/elevation_check.hpp"

ElevationProbe platformElevationProbe() {
    return {platform::foregroundWindow, platform::windowElevation, platform::ownElevation};
}

// An elevated Stepwright reaches every window, and one whose elevation cannot be told is given
// the benefit of the doubt: either way it asks nothing more after the first key-down. After the
// one warning of the run there is nothing left to say.
bool ElevationCheck::gameRunsElevated() {
    if (told_) return false;
    if (!ownAsked_) {
        ownAsked_ = true;
        ownNotElevated_ = probe_.ownElevation() == platform::Elevation::notElevated;
    }
    if (!ownNotElevated_) return false;
    const std::uintptr_t window = probe_.foregroundWindow();
    if (window == 0 || window == lastWindow_) return false;
    lastWindow_ = window;
    told_ = probe_.windowElevation(window) == platform::Elevation::elevated;
    return told_;
}
