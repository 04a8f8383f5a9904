#pragma once

// The diagnostics operations that the driver calls are declared with the driver's other
// collaborators (driver/collaborators.hpp). This adds the one seam that a fixed clock needs.

#include <ctime>

#include "settings/settings.hpp"

// openDebugLog, with the run header's local time given instead of read from the calendar clock.
void openDebugLogAt(const Settings& settings, const std::tm& localTime);
