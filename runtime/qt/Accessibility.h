#pragma once
// What a screen reader hears of the runtime's windows: the list control as a table
// (AccessibleList.h), a name for every control, and which windows are dialogs and documents.

#include <QString>
#include <functional>

#include "core/Model.h"

class QWidget;

namespace rt {
class Window;
}

namespace rt::qt {

// Installs the accessible interfaces of the runtime's widgets. Once, on the Qt thread, before
// the first window is built; later calls do nothing.
void installAccessibility();

// Gives the controls of `window` their spoken names and `top` (the window as the user sees it)
// its role. Under the baton, once the window's widgets are built.
void describeForReaders(const Window& window, QWidget* top, const std::function<QWidget*(int field)>& widgetOf);

// The name a reader speaks for `control`, from what a sighted user reads on or beside it: its
// tip, its prompt (the prompt named after it, or a label just above or to the left of it), a
// list's own text or its window's title. Empty when the widget's own text says it.
QString spokenName(const Window& window, const Control& control);

// The prompt or label that names an entry, combo box, spin box or list; null when none does.
const Control* labelFor(const Window& window, const Control& control);

} // namespace rt::qt
