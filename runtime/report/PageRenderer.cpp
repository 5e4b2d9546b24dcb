#include "PageRenderer.h"

#include <QPainter>

#include "PageLayout.h"

namespace rt {

namespace {
QColor colour(std::uint32_t rgb)
{
    return QColor::fromRgb(static_cast<QRgb>(rgb));
}

// The border lies inside the box's rectangle, as the box's size promises.
void drawBox(QPainter& painter, const PlacedControl& placed)
{
    const ReportControl& c = *placed.control;
    QRectF r(placed.at);
    if (c.border) {
        painter.setPen(QPen(colour(*c.border), boxBorderMils, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        const qreal half = boxBorderMils / 2.0;
        r.adjust(half, half, -half, -half);
    } else {
        painter.setPen(Qt::NoPen);
    }
    painter.setBrush(c.fill ? QBrush(colour(*c.fill)) : QBrush(Qt::NoBrush));
    painter.drawRect(r);
}

// Text is cut at the control's edges, so a long value never runs into the next column.
void drawText(QPainter& painter, const PlacedControl& placed)
{
    if (placed.text.empty())
        return;
    painter.setFont(pageFont(placed.control->font));
    painter.setPen(Qt::black);
    painter.drawText(QRectF(placed.at), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     QString::fromStdString(placed.text));
}
} // namespace

void drawPage(QPainter& painter, const PageLayout& page)
{
    painter.save();
    for (const PlacedBand& band : page.bands)
        for (const PlacedControl& c : band.controls) {
            if (c.control->type == ReportControlType::Box)
                drawBox(painter, c);
            else
                drawText(painter, c);
        }
    painter.restore();
}

} // namespace rt
