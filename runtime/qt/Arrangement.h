#pragma once
// How Window > Tile, Cascade and Arrange Icons lay out the documents of the frame's work area.
// Cascade gives each document back the size it opened with, or the size the user last gave it,
// rather than the small size Qt's own cascade picks.

class QMdiArea;
class QMdiSubWindow;

namespace rt::qt {

// Called as a document is resized: a size the user (or the opening) gave it, not one an
// arrangement gave it, is the size Cascade restores.
void noteNormalSize(QMdiSubWindow& document);

void tile(QMdiArea& documents);
void cascade(QMdiArea& documents);
void arrangeIcons(QMdiArea& documents);

} // namespace rt::qt
