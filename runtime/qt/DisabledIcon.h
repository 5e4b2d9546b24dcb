#pragma once
// Tool-bar icons drawn while their button is disabled. Qt's own disabled look keeps a dark
// icon dark (a deep blue arrow becomes mid grey), so a disabled window's page buttons looked
// usable beside its greyed text. This one lightens every icon as far as the disabled text is.

#include <QIcon>

namespace rt::qt {

// `icon` as it is, with a disabled look no darker than the palette's disabled text.
QIcon withTextLikeDisabledLook(const QIcon& icon);

} // namespace rt::qt
