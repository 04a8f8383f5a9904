#pragma once

// Between the Windows console handler, which lets the step key up at once, and the platform
// layer, which records the end request for the driver.

namespace platform {

// Records the request to end the run and waits, bounded, for the driver to end the process
// cleanly. Called on the console handler's thread.
void awaitCleanEnd();

}  // namespace platform
