#include "Focus.h"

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
    return false;
}

bool takesFocus(const Control& control)
{
    return control.field > 0 && takesFocus(control.type) && control.enabled && !control.hidden;
}

} // namespace rt
