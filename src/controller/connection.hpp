#pragma once

// The connection to the left Joy-Con over HIDAPI. The operations that the driver calls are
// declared with the driver's other collaborators; this adds the one they share.

#include <cstdint>

#include "driver/collaborators.hpp"

// Writes one subcommand output report (49 bytes); every call takes one packet number,
// whether or not the write succeeds, and nothing is retried.
void sendSubcommand(ControllerHandle handle, std::uint8_t subcommand, std::uint8_t argument);
