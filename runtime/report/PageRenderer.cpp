#include "PageRenderer.h"

#include <QFontMetricsF>
#include <QPainter>
#include <optional>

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

// Draws texts, setting each font only when it changes: a page image records every change.
class TextPainter {
public:
    explicit TextPainter(QPainter& painter) : painter_(painter) {}

    // A text too wide for its control loses the characters past the control's right edge, so
    // a long value never runs into the next column; what is drawn stays plain text. A count is
    // the exception: it is shown in full, as no column follows it.
    void draw(const PlacedControl& placed)
    {
        if (placed.text.empty())
            return;
        use(placed.control->font);
        QString text = QString::fromStdString(placed.text);
        if (placed.control->type != ReportControlType::Count)
            fitInto(text, placed.at.width());
        painter_.drawText(QPointF(placed.at.x(), placed.at.y() + metrics_->ascent()), text);
    }

private:
    // Measuring shapes the text, as much work as drawing it: a text that cannot reach the
    // width even in the font's widest characters is not measured, and one too wide is cut in
    // halving steps, not a character at a time.
    void fitInto(QString& text, int width) const
    {
        if (text.size() * widest_ <= width || metrics_->horizontalAdvance(text) <= width)
            return;
        qsizetype fits = 0, tooWide = text.size();
        while (tooWide - fits > 1) {
            const qsizetype middle = (fits + tooWide) / 2;
            (metrics_->horizontalAdvance(text.left(middle)) <= width ? fits : tooWide) = middle;
        }
        // Never split a character made of two UTF-16 units.
        if (fits > 0 && text.at(fits - 1).isHighSurrogate())
            --fits;
        text.truncate(fits);
    }

    void use(const ReportFont& font)
    {
        if (metrics_ && font.family == font_.family && font.points == font_.points && font.weight == font_.weight)
            return;
        font_ = font;
        const QFont f = pageFont(font);
        painter_.setFont(f);
        metrics_.emplace(f);
        widest_ = metrics_->maxWidth();
        painter_.setPen(Qt::black);
    }

    QPainter& painter_;
    ReportFont font_;
    std::optional<QFontMetricsF> metrics_;
    qreal widest_ = 0;
};
} // namespace

void drawPage(QPainter& painter, const PageLayout& page)
{
    painter.save();
    TextPainter texts(painter);
    for (const PlacedBand& band : page.bands)
        for (const PlacedControl& c : band.controls) {
            if (c.control->type == ReportControlType::Box)
                drawBox(painter, c);
            else
                texts.draw(c);
        }
    painter.restore();
}

} // namespace rt
