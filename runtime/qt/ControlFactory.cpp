/*
 * Builds the widget for one control of a window. The control's type picks the class, then the
 * settings shared by all types, object name, font and status tip, are applied once. Text, place
 * and state are left to ControlWidget::follow.
 */
#include "Controls.h"
#include "ListControl.h"

namespace rt::qt {

namespace {

ControlWidget* widgetOfType(const Control& c, ControlLink link, DialogUnits units, QWidget* parent)
{
    switch (c.type) {
    case ControlType::Button:
        // A known icon name makes a tool button even when the control has a caption; another icon
        // does so only without a caption.
        if (isIconName(c.icon) || (c.text.empty() && !c.icon.empty()))
            return new ToolButtonControl(link, c, parent);
        return new PushButtonControl(link, parent);
    case ControlType::Entry:
        return new EntryControl(link, parent);
    case ControlType::Prompt:
    case ControlType::String:
        return new LabelControl(parent);
    case ControlType::List:
        return new ListControl(link, units, parent);
    case ControlType::Combo:
        return new ComboControl(link, parent);
    case ControlType::Spin:
        return new SpinControl(link, parent);
    case ControlType::Box:
        return new BoxControl(parent);
    case ControlType::Image:
        return new ImageControl(parent);
    case ControlType::Region:
        return new RegionControl(link, units, parent);
    }
    // Reached only by a type value the switch does not name.
    return new LabelControl(parent);
}
} // namespace

ControlWidget* createControlWidget(const Control& c, ControlLink link, DialogUnits units, const QFont& windowFont,
                                   QWidget* parent)
{
    ControlWidget* control = widgetOfType(c, link, units, parent);
    QWidget* widget = control->widget();
    widget->setObjectName(QString::fromStdString(c.use));
    // A control that sets no part of a font keeps the one Qt hands down from its parent.
    if (c.font.size > 0 || !c.font.name.empty() || c.font.weight > 0)
        widget->setFont(controlFont(c.font, windowFont));
    if (!c.help.empty())
        widget->setStatusTip(QString::fromStdString(c.help));
    return control;
}

} // namespace rt::qt
