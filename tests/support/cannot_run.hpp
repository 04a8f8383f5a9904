#pragma once

// A test that cannot run on this machine (no root, a part of the VM missing) says why. On a
// developer's run it is skipped; under scripts/test (STEPWRIGHT_NO_SKIP), which installs every
// part the tests need, and in CI it fails.

#include <gtest/gtest.h>

#include <cstdlib>

namespace testSupport {

inline bool skipIsFailure() {
    for (const char* name : {"STEPWRIGHT_NO_SKIP", "CI"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return true;
    }
    return false;
}

}  // namespace testSupport

// Ends the test: skipped, or failed where a skip is a failure, with the reason.
#define STEPWRIGHT_CANNOT_RUN_HERE(reason)                                             \
    do {                                                                               \
        if (::testSupport::skipIsFailure()) FAIL() << "cannot run here: " << (reason); \
        GTEST_SKIP() << (reason);                                                      \
    } while (false)
