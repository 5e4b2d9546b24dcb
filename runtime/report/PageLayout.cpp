/*
 * Lays bands out in rows on pages. Paginator::place opens a page when none is open, picks a spot
 * beside the last band, below the row or at the top of a fresh page, and records the band there
 * with its texts. finishPage adds the footer and hands the PageLayout to the callback. The row
 * fields describe the current page and startPage resets them. The last page stays open until the
 * caller calls finishPage, so its footer and its delivery depend on that call.
 */
#include "PageLayout.h"

#include <algorithm>
#include <sstream>

namespace rt {

namespace {
const char* kindName(BandKind kind)
{
    switch (kind) {
    case BandKind::Header: return "header";
    case BandKind::Detail: return "detail";
    case BandKind::Footer: return "footer";
    case BandKind::Form: return "form";
    case BandKind::GroupFooter: return "groupfooter";
    }
    return "?";
}

std::string where(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}
} // namespace

// The pointers lead into `bands`, so they hold only while that vector is neither changed nor
// destroyed.
std::vector<const PlacedBand*> PageLayout::bandsOf(BandKind kind, std::string_view use) const
{
    std::vector<const PlacedBand*> found;
    for (const PlacedBand& b : bands)
        if (b.band->kind == kind && (use.empty() || b.band->use == use))
            found.push_back(&b);
    return found;
}

std::string PageLayout::describe() const
{
    std::ostringstream out;
    out << "page " << number << " " << pageMils.width() << "x" << pageMils.height() << "\n";
    for (const PlacedBand& b : bands) {
        out << "  " << kindName(b.band->kind);
        if (!b.band->use.empty())
            out << " " << b.band->use;
        out << " " << where(b.at) << "\n";
        for (const PlacedControl& c : b.controls) {
            out << "    " << (c.control->use.empty() ? std::string("box") : c.control->use) << " " << where(c.at);
            if (c.control->type != ReportControlType::Box)
                out << " \"" << c.text << "\"";
            out << "\n";
        }
    }
    return out.str();
}

Paginator::Paginator(const ReportDefinition& definition, ControlText text, std::function<void(PageLayout&&)> pageDone)
    : definition_(definition), text_(std::move(text)), pageDone_(std::move(pageDone))
{
}

void Paginator::place(const BandDefinition& band, QSize pageMils)
{
    if (!open_)
        startPage(pageMils);
    const QRect area = definition_.detailArea;
    QPoint at;
    if (fitsBeside(band)) {
        at = QPoint(rowRight_, rowTop_);
    } else {
        at = QPoint(area.x(), rowStarted_ ? rowTop_ + rowHeight_ : area.y());
        // An empty page takes the band whatever its height, or a band taller than the detail
        // area would start page after page.
        if (rowStarted_ && at.y() + band.height > area.y() + area.height()) {
            finishPage();
            startPage(pageMils);
            at = QPoint(area.x(), area.y());
        }
    }
    // A page break clears rowStarted_, so a band placed at the same height as the old page's row
    // still opens a new row.
    const bool newRow = !rowStarted_ || at.y() != rowTop_;
    page_.bands.push_back(placed(band, at));
    if (newRow) {
        rowTop_ = at.y();
        rowHeight_ = band.height;
    } else {
        // The tallest band sets where the next row starts: heights of 1000 and 1500 put it 1500
        // below rowTop_.
        rowHeight_ = std::max(rowHeight_, band.height);
    }
    rowRight_ = at.x() + band.width;
    rowStarted_ = true;
}

bool Paginator::finishPage()
{
    if (!open_)
        return false;
    // The footer goes in while the page is still whole. The page is then closed and counted before
    // the callback runs, which therefore sees pageOpen() false and the new pagesDone().
    placePageBand(BandKind::Footer);
    open_ = false;
    ++pagesDone_;
    pageDone_(std::move(page_));
    page_ = PageLayout{};
    return true;
}

void Paginator::startPage(QSize pageMils)
{
    page_ = PageLayout{};
    page_.number = pagesDone_ + 1;
    page_.pageMils = pageMils;
    open_ = true;
    rowStarted_ = false;
    rowTop_ = definition_.detailArea.y();
    rowHeight_ = 0;
    rowRight_ = definition_.detailArea.x();
    placePageBand(BandKind::Form);
    placePageBand(BandKind::Header);
}

// Page bands without a position of their own: the form and the header at the detail area's
// top left, the footer right below the detail area.
void Paginator::placePageBand(BandKind kind)
{
    const BandDefinition* band = definition_.pageBand(kind);
    if (!band)
        return;
    const QRect area = definition_.detailArea;
    const int defaultY = kind == BandKind::Footer ? area.y() + area.height() : area.y();
    page_.bands.push_back(placed(*band, QPoint(band->x >= 0 ? band->x : area.x(), band->y >= 0 ? band->y : defaultY)));
}

// Labels: a band narrower than the detail area goes to the right of the row's last band
// while it fits across.
bool Paginator::fitsBeside(const BandDefinition& band) const
{
    const QRect area = definition_.detailArea;
    // With a detail area from 0 to 8000 and bands 2600 wide, the third ends at 7800 and fits; the
    // fourth would end at 10400 and goes below.
    return rowStarted_ && band.width < area.width() && rowRight_ + band.width <= area.x() + area.width();
}

PlacedBand Paginator::placed(const BandDefinition& band, QPoint at) const
{
    PlacedBand p;
    // The addresses of the definition's bands and controls are kept, not copies, so the definition
    // must outlive the layouts made from it.
    p.band = &band;
    p.at = QRect(at, QSize(band.width, band.height));
    for (const ReportControl& c : band.controls) {
        PlacedControl pc;
        pc.control = &c;
        pc.at = c.at.translated(at);
        if (c.type != ReportControlType::Box)
            pc.text = text_(c);
        p.controls.push_back(std::move(pc));
    }
    return p;
}

} // namespace rt
