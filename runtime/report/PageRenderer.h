#pragma once
// The one page renderer: draws a laid-out page onto any painter whose coordinates are page
// units (thousandths of an inch from the page's top left). Page images record it; nothing else
// draws report pages.

class QPainter;

namespace rt {

struct PageLayout;

// Border width of report boxes, in mils: one screen pixel at 96 dpi, a fine printed line.
constexpr int boxBorderMils = 10;

void drawPage(QPainter& painter, const PageLayout& page);

} // namespace rt
