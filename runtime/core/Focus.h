#pragma once

#include <vector>

#include "Model.h"

namespace rt {

// Whether a control of this kind can hold the focus at all: prompts, plain texts and boxes are
// drawn, never focused (a prompt passes the focus on to the next control that can take it).
bool takesFocus(ControlType type);

// Whether `control` can take the focus now: a named control of such a kind, enabled and shown.
// The window's first focus, `Window::select`, the focus a front end reports and the control a
// prompt's mnemonic leads to all follow this one rule.
bool takesFocus(const Control& control);

// The control that selecting `field` gives the focus to: that one, or the first after it that
// takes the focus now (so a prompt leads to the control it names); null when none does.
const Control* focusFrom(const std::vector<Control>& controls, int field);

} // namespace rt
