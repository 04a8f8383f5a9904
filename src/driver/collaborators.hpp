#pragma once

// The operations through which the driver reaches the other subsystems. Each subsystem declares
// the ones it implements in its own header; the tests of the driver link recording fakes.

#include "controller/connection.hpp"
#include "diagnostics/diagnostics.hpp"
#include "settings/settings_file.hpp"
#include "stepping/key_injector.hpp"
