#pragma once

// The two Joy-Cons that the program speaks to, and how each one's standard reports are read.

#include <cstdint>

enum class JoyCon { left, right };

constexpr const char* toString(JoyCon joyCon) { return joyCon == JoyCon::left ? "left" : "right"; }

// The controller's USB product id under Nintendo's vendor id 0x057E.
constexpr unsigned short productIdOf(JoyCon joyCon) { return joyCon == JoyCon::left ? 0x2006 : 0x2007; }

// How one controller's reports give the buttons and the leg swing: each Joy-Con has its SL and SR
// in a byte of its own, and the right one's gyroscope reads the other way round, worn as the
// README shows (the mirror image of the left one on the other thigh). `invertSwing`: worn the
// other way round than that.
struct ReportReading {
    JoyCon joyCon = JoyCon::left;
    bool invertSwing = false;
};
