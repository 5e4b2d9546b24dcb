#include "Accessibility.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QLabel>
#include <QWindow>
#include <QWidget>
#include <cstdlib>
#include <optional>

#include "AccessibleList.h"
#include "Controls.h"
#include "ListControl.h"
#include "Text.h"
#include "core/Window.h"

namespace rt::qt {

namespace {
constexpr char RoleProperty[] = "zavoAccessibleRole";

// "&Name:" as it is read: no mnemonic marker ("&&" is a real ampersand).
QString readable(const std::string& text)
{
    QString shown = toQString(text);
    shown.replace(QLatin1String("&&"), QChar(0x1));
    shown.remove(QLatin1Char('&'));
    shown.replace(QChar(0x1), QLatin1Char('&'));
    return shown.trimmed();
}

bool isLabel(const Control& c) { return c.type == ControlType::Prompt || c.type == ControlType::String; }

bool takesTypedInput(ControlType type)
{
    return type == ControlType::Entry || type == ControlType::Combo || type == ControlType::Spin || type == ControlType::List;
}

const Control* namedPrompt(const Window& window, const Control& control)
{
    const std::string promptUse = control.use + ":PROMPT";
    for (const Control& c : window.controls())
        if (c.type == ControlType::Prompt && c.use == promptUse)
            return &c;
    return nullptr;
}

// A label whose rectangle lies just above the control (overlapping it across) or just to its
// left on the same line, the nearest first. Labels without a stated size are not placed here.
const Control* labelBeside(const Window& window, const Control& control)
{
    constexpr int reach = 12; // dialog units between a label and what it labels
    const Rect& at = control.at;
    const Control* best = nullptr;
    int bestGap = reach + 1;
    for (const Control& c : window.controls()) {
        if (!isLabel(c) || c.text.empty() || c.at.w <= 0 || c.at.h <= 0 || c.toolbar != control.toolbar)
            continue;
        const Rect& l = c.at;
        const bool across = l.x < at.x + at.w && at.x < l.x + l.w;
        const bool aboveIt = l.y < at.y && l.y + l.h / 2 <= at.y;
        const int middle = at.y + at.h / 2;
        const bool sameLine = l.y <= middle && middle <= l.y + l.h && l.x + l.w <= at.x + 1;
        std::optional<int> gap;
        if (across && aboveIt)
            gap = std::max(0, at.y - (l.y + l.h));
        else if (sameLine)
            gap = at.x - (l.x + l.w);
        if (gap && *gap < bestGap) {
            bestGap = *gap;
            best = &c;
        }
    }
    return best;
}

// A label just to the right of a page box or number on its line ("of  4"): what it says
// completes the box's value.
const Control* labelAfter(const Window& window, const Control& control)
{
    constexpr int reach = 12;
    const Rect& at = control.at;
    const int middle = at.y + at.h / 2;
    for (const Control& c : window.controls()) {
        const Rect& l = c.at;
        if (c.type == ControlType::String && c.toolbar == control.toolbar && l.w > 0 && l.h > 0 && l.y <= middle &&
            middle <= l.y + l.h && l.x >= at.x + at.w - 1 && l.x - (at.x + at.w) <= reach)
            return &c;
    }
    return nullptr;
}

// A window as a reader should know it: an owned window is a dialog, a document window a
// document; the name is its title.
class AccessibleWindow : public QAccessibleWidget {
public:
    AccessibleWindow(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return widget()->windowTitle();
        return QAccessibleWidget::text(t);
    }
};

// Qt may have made a stock interface for a widget while it was being built, before it was
// the class or had the role asked for here; such an interface is replaced.
void replaceStockInterface(QObject* object, QAccessible::Role role)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
    if (iface && iface->role() != role) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
        QAccessible::queryAccessibleInterface(object);
    }
}

QAccessibleInterface* interfaceFor(const QString& className, QObject* object)
{
    if (className == QLatin1String("rt::qt::ListControl"))
        return new AccessibleList(static_cast<ListControl*>(object));
    const QVariant role = object->property(RoleProperty);
    if (role.isValid() && object->isWidgetType())
        return new AccessibleWindow(static_cast<QWidget*>(object), static_cast<QAccessible::Role>(role.toInt()));
    return nullptr;
}
} // namespace

namespace {
// The control that has the keyboard once a window has become active, told to readers again:
// a window coming back after a message box or a form it owned closed gets its focus back
// without a focus change, and a reader would know only the window's name.
void announceFocusAfterActivation()
{
    QWidget* focused = QApplication::focusWidget();
    if (!focused || !QAccessible::isActive())
        return;
    if (auto* list = qobject_cast<ListControl*>(focused)) {
        announceListChange(*list, ListChange::Focus);
        return;
    }
    QAccessibleEvent focus(focused, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
}
} // namespace

void installAccessibility()
{
    static bool installed = false;
    if (!installed) {
        QAccessible::installFactory(&interfaceFor);
        QObject::connect(qApp, &QGuiApplication::focusWindowChanged, qApp, [](QWindow* now) {
            if (now)
                QMetaObject::invokeMethod(qApp, &announceFocusAfterActivation, Qt::QueuedConnection);
        });
    }
    installed = true;
}

const Control* labelFor(const Window& window, const Control& control)
{
    if (!takesTypedInput(control.type))
        return nullptr;
    const Control* prompt = namedPrompt(window, control);
    return prompt ? prompt : labelBeside(window, control);
}

QString spokenName(const Window& window, const Control& control)
{
    if (!control.tip.empty())
        return readable(control.tip);
    if (const Control* label = labelFor(window, control))
        return readable(label->text);
    if (control.type == ControlType::List)
        return readable(control.text.empty() ? window.title() : control.text);
    return {};
}

void describeForReaders(const Window& window, QWidget* top, const std::function<QWidget*(int field)>& widgetOf)
{
    if (window.type() != WindowType::Frame) {
        const auto role = window.type() == WindowType::Document ? QAccessible::Document : QAccessible::Dialog;
        top->setProperty(RoleProperty, int(role));
        replaceStockInterface(top, role);
    }
    if (QWidget* toolBar = top->findChild<QWidget*>(QStringLiteral("ZavoToolBar")))
        toolBar->setProperty(RoleProperty, int(QAccessible::ToolBar));
    for (const Control& control : window.controls()) {
        QWidget* widget = widgetOf(control.field);
        if (!widget)
            continue;
        if (control.type == ControlType::List)
            replaceStockInterface(widget, QAccessible::Table);
        if (const QString name = spokenName(window, control); !name.isEmpty())
            widget->setAccessibleName(name);
        // The label is also the control's buddy: readers follow that relation (a combo box's
        // name on Linux is its value), and the label's mnemonic then reaches the control it
        // names rather than whatever comes next in the definition.
        if (const Control* label = labelFor(window, control))
            if (auto* shown = qobject_cast<QLabel*>(widgetOf(label->field)))
                shown->setBuddy(widget);
        if (control.type == ControlType::Spin)
            if (const Control* after = labelAfter(window, control))
                if (auto* shown = dynamic_cast<LabelControl*>(widgetOf(after->field)))
                    shown->describe(widget);
        if (control.type == ControlType::Image) {
            widget->setProperty(RoleProperty, int(QAccessible::Graphic));
            replaceStockInterface(widget, QAccessible::Graphic);
        }
        if (!control.tip.empty())
            widget->setToolTip(readable(control.tip));
        if (!control.help.empty())
            widget->setAccessibleDescription(toQString(control.help));
    }
}

} // namespace rt::qt
