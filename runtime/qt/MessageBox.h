#pragma once
// A message box the runtime asked for, shown over `parent`: its buttons answer the request
// once (rt::input::answer); closing it otherwise is Cancel when it offers one, else its default.

#include <string>

class QWidget;

namespace rt::qt {

// A copy of the request, taken under the baton so the box can be shown after it.
struct MessageCopy {
    int id = 0;
    std::string text, caption, icon;
    int buttons = 1, defaultButton = 0, thread = 0;
};

void showMessageBox(const MessageCopy& message, QWidget* parent);

} // namespace rt::qt
