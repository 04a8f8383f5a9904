#pragma once

// The settings file that a test or a benchmark writes: the settings as the file's own lines. In
// the GoogleTest-free core (core.cmake).

#include <optional>
#include <string>

namespace testSupport {

// runKeyTime only when it is not 0; autoReconnect, adaptiveDetection, scanCodeMode, gamepadMode, the
// gamepad's strides, rumble, joyConMode and the swing signs only when they are set.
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
    std::optional<int> gamepadWalkStride{};
    std::optional<int> gamepadRunStride{};
    std::optional<int> rumble{};
    std::optional<int> joyConMode{};
    std::optional<int> invertLeftSwing{};
    std::optional<int> invertRightSwing{};

    // The file's text, with line feeds.
    std::string text() const;
};

}  // namespace testSupport
