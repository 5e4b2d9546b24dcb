/*
 * Decides which controls can hold the focus, by kind and then by present state, and finds the one
 * that a selection leads to.
 */
#include "Focus.h"

#include <algorithm>

namespace rt {

bool takesFocus(ControlType type)
{
    switch (type) {
    case ControlType::Prompt:
    case ControlType::String:
    case ControlType::Box:
        return false;
    case ControlType::Button:
    case ControlType::Entry:
    case ControlType::List:
    case ControlType::Combo:
    case ControlType::Spin:
    case ControlType::Image:
    case ControlType::Region:
        return true;
    }
    // Reached only by a value outside the listed kinds.
    return false;
}

bool takesFocus(const Control& control)
{
    return control.field > 0 && takesFocus(control.type) && control.enabled && !control.hidden;
}

const Control* focusFrom(const std::vector<Control>& controls, int field)
{
    auto it = std::find_if(controls.begin(), controls.end(), [field](const Control& c) { return c.field == field; });
    // The search starts at the selected control itself and does not wrap round to the beginning.
    // An unknown field leaves `it` at the end, so the result is null.
    it = std::find_if(it, controls.end(), [](const Control& c) { return takesFocus(c); });
    return it == controls.end() ? nullptr : &*it;
}

} // namespace rt
