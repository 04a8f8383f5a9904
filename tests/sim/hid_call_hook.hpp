#pragma once

// A function that the simulated controller calls at the top of every HIDAPI call, once the
// trace's clock runs and before the call does anything else. The Windows test build uses it to
// look at the desktop's key state (GetAsyncKeyState) and write the keystate lines, so that the
// simulated controller itself stays free of anything OS-specific.
//
// Register it from a static initializer in a source file compiled into the executable itself
// (an object in a static library that nothing references is dropped by the linker), e.g.
//     const bool registered = (sim::setHidCallHook(&traceKeyState), true);

namespace sim {

using HidCallHook = void (*)();

// nullptr: no hook. The last registration holds.
void setHidCallHook(HidCallHook hook);

}  // namespace sim
