#pragma once

// The step detector's actions as short texts, for tables of expected actions.

#include <string>
#include <vector>

#include "stepping/step_detector.hpp"

namespace stepTexts {

using Actions = std::vector<std::string>;

// "legUp", "legUp 2", "keyPress", "modeChange 1", "lamp 0", "stop": an event by its name, any
// other action by its kind; a value where it carries one (and wherever it is not 0).
inline std::string describe(const StepAction& action) {
    const bool event = action.kind == StepActionKind::event;
    std::string text = event ? toString(action.event) : toString(action.kind);
    const bool carriesValue = event ? action.event == DebugEvent::modeChange : action.kind == StepActionKind::lamp;
    if (carriesValue || action.value != 0) text += " " + std::to_string(action.value);
    return text;
}

inline Actions describe(const StepActions& actions) {
    Actions texts;
    for (const StepAction& action : actions) texts.push_back(describe(action));
    return texts;
}

}  // namespace stepTexts
