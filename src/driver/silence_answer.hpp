#pragma once

// The answer to a controller that is still there but has sent no standard report for a while
// (it lost its report mode): the run's main loop and the guided calibration both give it.

#include <cstdint>

#include "controller/hid_handles.hpp"
#include "controller/reinitialization.hpp"
#include "controller/silence_watch.hpp"

// At a poll step without a standard report: once the silence is long enough, the controller is
// initialized again with `lamp`, the lamp as last asked (and the motor switched on again with
// `vibration`), one command per step once the one before has had its pause: the caller's loop
// does not wait for it. The event carries `eventValue` (which controller, with two).
void watchSilence(SilenceWatch& silence, Reinitialization& reinitialization, ControllerHandle handle,
                  std::uint8_t lamp, bool vibration, std::int32_t eventValue, std::uint32_t now);
