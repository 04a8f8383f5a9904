#pragma once

// The one way in which the driver carries out the step detector's actions: the loop's, and the
// allocation test's that measures the loop.

#include "controller/hid_handles.hpp"
#include "settings/settings.hpp"
#include "stepping/step_detector.hpp"

// Carries out one report's actions in their order; true once `stop` is reached, and nothing
// after it is carried out.
bool carryOut(const StepActions& actions, ControllerHandle handle, const Settings& settings);
