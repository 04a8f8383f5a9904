#include "support/settings_file.hpp"

#include <sstream>

namespace testSupport {

std::string SettingsFile::text() const {
    std::ostringstream out;
    out << "# written by the test\n"
        << "upArrowMode = " << upArrowMode << "\n"
        << "prsKeyTime = " << prsKeyTime << "\n"
        << "legUpThreshold = " << legUpThreshold << "\n"
        << "debugDisplay = " << debugDisplay << "\n"
        << "debugLog = " << debugLog << "\n";
    if (runKeyTime != 0) out << "runKeyTime = " << runKeyTime << "\n";
    if (autoReconnect) out << "autoReconnect = " << *autoReconnect << "\n";
    if (adaptiveDetection) out << "adaptiveDetection = " << *adaptiveDetection << "\n";
    if (scanCodeMode) out << "scanCodeMode = " << *scanCodeMode << "\n";
    if (gamepadMode) out << "gamepadMode = " << *gamepadMode << "\n";
    if (gamepadWalkStride) out << "gamepadWalkStride = " << *gamepadWalkStride << "\n";
    if (gamepadRunStride) out << "gamepadRunStride = " << *gamepadRunStride << "\n";
    if (rumble) out << "rumble = " << *rumble << "\n";
    if (joyConMode) out << "joyConMode = " << *joyConMode << "\n";
    if (invertLeftSwing) out << "invertLeftSwing = " << *invertLeftSwing << "\n";
    if (invertRightSwing) out << "invertRightSwing = " << *invertRightSwing << "\n";
    return out.str();
}

}  // namespace testSupport
