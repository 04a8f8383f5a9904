#pragma once

// The settings file that a test writes: the settings as the file's own lines. Portable, and free
// of GoogleTest: the Windows tests and the benchmarks build it too.

#include <optional>
#include <string>

namespace testSupport {

// runKeyTime only when it is not 0, autoReconnect, adaptiveDetection, scanCodeMode and gamepadMode only when
// they are set.
struct SettingsFile {
    int upArrowMode = 0;
    int prsKeyTime = 1000;
    int legUpThreshold = 2000;
    int debugDisplay = 0;
    int debugLog = 0;
    int runKeyTime = 0;
    std::optional<int> autoReconnect{};
    std::optional<int> adaptiveDetection{};
    std::optional<int> scanCodeMode{};
    std::optional<int> gamepadMode{};

    // The file's text, with line feeds.
    std::string text() const;
};

}  // namespace testSupport
