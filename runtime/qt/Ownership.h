#pragma once
// Windows the frame owns (forms, progress windows, message boxes, the splash) stay above it:
// they are transient for their owner's window, so the window manager keeps them over it and
// brings them forward with it.

class QWidget;

namespace rt::qt {

// Before `window` (a top-level widget) is shown; nothing when `owner` is null.
void ownBy(QWidget& window, const QWidget* owner);

// Raises every shown window owned, directly or through another, by `owner`, oldest first, so
// they come forward with it; `activateNewest` also gives the newest of them the keyboard (a
// second start shows the form the user was working in).
void raiseOwned(const QWidget& owner, bool activateNewest);

} // namespace rt::qt
