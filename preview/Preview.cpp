#include "preview/Preview.h"

#include <QFile>
#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "globals/ClientWindow.h"
#include "globals/Globals.h"
#include "core/Decimal.h"
#include "core/Events.h"
#include "core/FixedText.h"
#include "core/Platform.h"
#include "core/Runtime.h"
#include "core/Window.h"
#include "preview/Fields.h"
#include "preview/PageSelection.h"

// Zoom states of the page:
//
//                      click in the page [zoomByClick]
//     NOT ZOOMED  --------------------------------------->  ZOOMED
//     ~ZoomOn.CUR  <---------------------------------------  ~ZoomOff.CUR
//     factor = return factor   click in the page            factor = click factor
//        ^                                                     |
//        +-- ?FULLWIDTH / ?FULLHEIGHT [fitTo]: the fit becomes  |
//        |   both the factor and the return factor <-----------+
//        |
//        +-- ?ZOOMPCTVAL accepted [zoomToPercentage] --> ZOOMED, and the chosen
//            percentage becomes the click factor
//
// So a click toggles between the click factor and the return factor; the fits, the region
// size and page 1's natural size are fixed when the window opens.

namespace {

using namespace PreviewFields;

constexpr char moduleKey[] = "ZAVODEMO$zavod009";
constexpr char structure[] = "PRINTPREVIEW$PREVIEWWINDOW";
constexpr char zoomOnCursor[] = "~ZoomOn.CUR";
constexpr char zoomOffCursor[] = "~ZoomOff.CUR";
const std::vector<std::string> zoomChoices = {"25", "50", "75", "100", "125", "150", "175", "200", "225", "250"};

constexpr std::int32_t printPages = 1;
constexpr std::int32_t printNothing = 2;

using Factor = rt::Decimal<3, 2>;  // 0.00 .. 9.99
using Percent = rt::Decimal<3, 0>; // 0 .. 999

constexpr int minimumPercent = 25;
constexpr int thumbRange = 255;
// A changed page number is loaded once it has stood this long (hundredths of a second).
constexpr std::int64_t pageChangeDelay = 30;
// From this caller's zoom factor up, the caller's zoom becomes the click factor.
const rt::Dec callerZoomThreshold(502, 2);

enum class Zoomed { No, Yes };

// The page number as typed: a number beyond the 16-bit range is held at its end, so that a
// long row of digits still means "past the last page" and never wraps round to a small one.
rt::Binding bindPageNumber(std::int16_t& page)
{
    return {[&page] { return std::to_string(page); },
            [&page](std::string_view text) {
                const std::int64_t n = rt::deformat(text).whole();
                page = static_cast<std::int16_t>(std::clamp<std::int64_t>(n, std::numeric_limits<std::int16_t>::min(),
                                                                           std::numeric_limits<std::int16_t>::max()));
            }};
}

// The scroll thumb (0..255) that shows the point `at` of an extent of `size` units.
int thumbAt(int at, int size)
{
    const rt::Dec thumb = rt::Dec(at) / rt::Dec(size) * rt::Dec(thumbRange);
    return static_cast<int>(std::clamp<std::int64_t>(thumb.whole(), 0, thumbRange));
}

class PreviewWindow {
public:
    PreviewWindow(rt::PageImageList& list, std::int16_t zoom) : list_(list), callerZoom_(zoom) {}
    std::int32_t run();

private:
    // ---- opening
    void initialise();
    Factor fit(int regionSize, int naturalSize) const;

    // ---- window-level handling; true when it ended the event's handling
    bool windowEvent();
    void findClientArea();
    bool applyDuePageChange();

    // ---- control handling
    void controlEvent();

    // ---- sizing and zoom
    void resizeStep();
    void resetAndResize();
    void coverPageWithRegion();
    int scaled(int naturalSize) const;
    void fitTo(const Factor& fit);
    void zoomToPercentage();
    void zoomByClick();
    void setZoomed(Zoomed zoomed);

    // ---- pages
    int pageCount() const { return list_.count(); }
    void showCurrentPage();
    void turnTo(int page);
    void applyPageNumber();

    // ---- page selection and printing
    void acceptPagesToPrint();
    void reportInvalidEntry(const std::string& entry);
    void print();
    void dropUnchosenPages();
    void closeWindow();

    rt::PageImageList& list_;
    const std::int16_t callerZoom_;
    std::unique_ptr<rt::Window> window_;

    // Values shown by the bound controls.
    Percent zoomPercent_;
    std::int16_t currentPage_ = 1;
    char pagesToPrint_[32];

    Factor zoomFactor_, fullWidthFactor_, fullHeightFactor_, returnFactor_, clickFactor_ = rt::Dec(250, 2);
    Percent maximumPercent_ = 250;
    Zoomed zoomed_ = Zoomed::No;
    int naturalW_ = 0, naturalH_ = 0; // page 1's own size, dialog units
    int regionW_ = 0, regionH_ = 0;
    // The scrolling client area of this window: kept here as well as in GLO::CLIENTWINDOW, so
    // that a second preview opened meanwhile cannot make this one scroll the other's page.
    win::HWND clientWindow_ = 0;
    // When a changed page number is applied by itself (rt::clock, monotonic); none while unset.
    std::optional<std::int64_t> pageChangeDue_;
    preview::RangeList ranges_;
    std::int32_t result_ = printNothing;
    // Set once Print or Close has asked the window to close: both are final, so a second
    // press already queued behind the first changes nothing (a second Print would otherwise
    // apply the selection again to the list the first one shortened).
    bool closing_ = false;
};

std::int32_t PreviewWindow::run()
{
    rt::assignText(pagesToPrint_, "");
    window_ = rt::Window::build(moduleKey, structure,
                                {{"?ZOOMPCTVAL", rt::bindDecimal(zoomPercent_)},
                                 {"?VISIBLEPAGENUMBER", bindPageNumber(currentPage_)},
                                 {"?PGSTOPRINT", rt::bindText(pagesToPrint_)}});
    result_ = printNothing;
    if (pageCount() == 0)
        return printNothing;
    window_->open();
    initialise();
    window_->setText(PGSTOPRINT, "All");
    while (window_->accept()) {
        if (windowEvent()) {
            window_->cycle();
            continue;
        }
        controlEvent();
    }
    ranges_.clear();
    return result_;
}

// ---- opening

void PreviewWindow::initialise()
{
    maximumPercent_ = rt::Dec(250);
    window_->setChoices(ZOOMPCTVAL, zoomChoices);
    window_->setCursor(IMAGEREGION, zoomOnCursor);
    window_->setText(PAGECOUNT, "of  " + std::to_string(pageCount()));
    window_->hide(ZOOMEDIMAGE);
    currentPage_ = 1;
    window_->setRange(VISIBLEPAGENUMBER, 1, pageCount());
    showCurrentPage();
    // The image control has taken page 1's own size; every page is drawn to its measure.
    const rt::Rect image = window_->position(ZOOMEDIMAGE);
    naturalW_ = std::max(image.w, 0);
    naturalH_ = std::max(image.h, 0);
    const rt::Rect region = window_->position(IMAGEREGION);
    regionW_ = region.w;
    regionH_ = region.h;
    fullWidthFactor_ = fit(regionW_, naturalW_);
    fullHeightFactor_ = fit(regionH_, naturalH_);
    zoomFactor_ = fullWidthFactor_;
    returnFactor_ = fullWidthFactor_;
    clickFactor_ = maximumPercent_.value() / rt::Dec(100);
    if (const rt::Dec asked = rt::Dec(callerZoom_) / rt::Dec(100); asked >= callerZoomThreshold)
        clickFactor_ = asked; // 10.00 and more is held at 9.99
    resizeStep();
    window_->unhide(ZOOMEDIMAGE);
}

// The factor that makes a page of `naturalSize` fill `regionSize`. A page image that could not
// be read has no size: it is shown at its own size rather than divided by zero.
Factor PreviewWindow::fit(int regionSize, int naturalSize) const
{
    if (naturalSize <= 0)
        return rt::Dec(1);
    return rt::Dec(regionSize) / rt::Dec(naturalSize);
}

// ---- window-level handling

bool PreviewWindow::windowEvent()
{
    switch (window_->event()) {
    case rt::Event::OpenWindow:
        findClientArea();
        return false;
    case rt::Event::CloseWindow:
    case rt::Event::CloseDown:
        if (result_ != printPages)
            result_ = printNothing;
        return false;
    case rt::Event::Timer:
        return applyDuePageChange();
    default:
        return false;
    }
}

void PreviewWindow::findClientArea()
{
    GLO::CLIENTWINDOW = 0;
    win::EnumChildWindows(static_cast<win::HWND>(window_->handle()), FINDCLIENTWINDOW, 0);
    clientWindow_ = GLO::CLIENTWINDOW;
}

bool PreviewWindow::applyDuePageChange()
{
    if (!pageChangeDue_ || *pageChangeDue_ >= rt::clock())
        return false;
    window_->post(rt::Event::Accepted, VISIBLEPAGENUMBER);
    pageChangeDue_.reset();
    return true;
}

// ---- control handling

void PreviewWindow::controlEvent()
{
    const int event = window_->event();
    if (event == rt::Event::NewSelection && window_->field() == VISIBLEPAGENUMBER) {
        pageChangeDue_ = rt::clock() + pageChangeDelay;
        return;
    }
    if (event != rt::Event::Accepted || closing_)
        return;
    switch (window_->field()) {
    case FULLWIDTH:
        fitTo(fullWidthFactor_);
        break;
    case FULLHEIGHT:
        fitTo(fullHeightFactor_);
        break;
    case ZOOMPCTVAL:
        zoomToPercentage();
        break;
    case IMAGEREGION:
        if (window_->keyCode() == rt::Key::MouseLeft)
            zoomByClick();
        break;
    case FIRSTPAGE:
        if (currentPage_ != 1)
            turnTo(1);
        break;
    case PREVPAGE:
        if (currentPage_ > 1)
            turnTo(currentPage_ - 1);
        break;
    case NEXTPAGE:
        if (currentPage_ < pageCount())
            turnTo(currentPage_ + 1);
        break;
    case LASTPAGE:
        if (currentPage_ != pageCount())
            turnTo(pageCount());
        break;
    case VISIBLEPAGENUMBER:
        applyPageNumber();
        break;
    case PGSTOPRINT:
        acceptPagesToPrint();
        break;
    case PRINT:
        print();
        break;
    case CLOSE:
        result_ = printNothing;
        closeWindow();
        break;
    default:
        break;
    }
}

// ---- sizing and zoom

int PreviewWindow::scaled(int naturalSize) const
{
    return static_cast<int>((rt::Dec(naturalSize) * zoomFactor_.value()).whole());
}

// Sizes the page to the zoom factor where it stands.
void PreviewWindow::resizeStep()
{
    const rt::Rect at = window_->position(ZOOMEDIMAGE);
    const int w = scaled(naturalW_);
    const int h = scaled(naturalH_);
    window_->setPosition(ZOOMEDIMAGE, {at.x, at.y, w, h});
    window_->setPosition(BORDER, {at.x - 1, at.y - 1, w + 2, h + 2});
    coverPageWithRegion();
    zoomPercent_ = zoomFactor_.value() * rt::Dec(100);
    window_->display(ZOOMPCTVAL);
    window_->display(VISIBLEPAGENUMBER);
}

// The region takes the clicks in the page. It keeps the client area's size it opened with
// and grows with a page zoomed beyond it, which the body scrolls into view: a click on the far
// part of a zoomed page must reach it as well.
void PreviewWindow::coverPageWithRegion()
{
    const rt::Rect border = window_->position(BORDER);
    window_->setPosition(IMAGEREGION,
                         {0, 0, std::max(regionW_, border.x + border.w), std::max(regionH_, border.y + border.h)});
}

// Puts the page back at the top left and lets the scroll range be made anew for its new size.
void PreviewWindow::resetAndResize()
{
    window_->hide(ZOOMEDIMAGE);
    window_->hide(BORDER);
    window_->setScrollBars(false);
    const rt::Rect image = window_->position(ZOOMEDIMAGE);
    const rt::Rect border = window_->position(BORDER);
    window_->setPosition(ZOOMEDIMAGE, {1, 1, image.w, image.h});
    window_->setPosition(BORDER, {0, 0, border.w, border.h});
    resizeStep();
    window_->display(ZOOMEDIMAGE);
    window_->display(BORDER);
    window_->setScrollBars(true);
    window_->unhide(ZOOMEDIMAGE);
    window_->unhide(BORDER);
}

void PreviewWindow::setZoomed(Zoomed zoomed)
{
    zoomed_ = zoomed;
    window_->setCursor(IMAGEREGION, zoomed == Zoomed::Yes ? zoomOffCursor : zoomOnCursor);
}

void PreviewWindow::fitTo(const Factor& fit)
{
    zoomFactor_ = fit;
    setZoomed(Zoomed::No);
    returnFactor_ = zoomFactor_;
    resetAndResize();
}

// The percentage typed or chosen in the zoom box, held to 25..250.
void PreviewWindow::zoomToPercentage()
{
    if (zoomPercent_.value() > maximumPercent_.value())
        zoomPercent_ = maximumPercent_.value();
    if (zoomPercent_.value() < rt::Dec(minimumPercent))
        zoomPercent_ = rt::Dec(minimumPercent);
    zoomFactor_ = zoomPercent_.value() / rt::Dec(100);
    setZoomed(Zoomed::Yes);
    clickFactor_ = zoomFactor_;
    resizeStep();
}

// A click zooms in to the click factor, setting each thumb to the clicked point's share of the
// page on that axis, or zooms back out to the return factor with the thumbs where they stand.
void PreviewWindow::zoomByClick()
{
    const int x = window_->mouseX();
    const int y = window_->mouseY();
    int h = win::GetScrollPos(clientWindow_, win::SB_HORZ);
    int v = win::GetScrollPos(clientWindow_, win::SB_VERT);
    if (zoomed_ == Zoomed::No) {
        setZoomed(Zoomed::Yes);
        zoomFactor_ = clickFactor_;
        const rt::Rect image = window_->position(ZOOMEDIMAGE);
        // A click beside the page on an axis leaves that axis where it was.
        if (x <= image.w)
            h = thumbAt(x, image.w);
        if (y <= image.h)
            v = thumbAt(y, image.h);
    } else {
        setZoomed(Zoomed::No);
        zoomFactor_ = returnFactor_;
    }
    resetAndResize();
    win::SendMessage(clientWindow_, win::WM_HSCROLL, win::SB_THUMBPOSITION, h & 0xFFFF);
    win::SendMessage(clientWindow_, win::WM_VSCROLL, win::SB_THUMBPOSITION, v & 0xFFFF);
}

// ---- pages

void PreviewWindow::showCurrentPage()
{
    window_->enable(PREVPAGE, currentPage_ != 1);
    window_->enable(FIRSTPAGE, currentPage_ != 1);
    list_.get(currentPage_);
    window_->setImage(ZOOMEDIMAGE, rt::pageimage::pathOf(list_.buffer()));
    window_->setTip(ZOOMEDIMAGE, "Page " + std::to_string(currentPage_) + " of " + std::to_string(pageCount()));
    window_->enable(NEXTPAGE, currentPage_ != pageCount());
    window_->enable(LASTPAGE, currentPage_ != pageCount());
}

void PreviewWindow::turnTo(int page)
{
    currentPage_ = static_cast<std::int16_t>(page);
    showCurrentPage();
    window_->display(VISIBLEPAGENUMBER);
}

// The number typed or spun into the page box, held to the pages there are.
void PreviewWindow::applyPageNumber()
{
    if (currentPage_ < 1)
        currentPage_ = 1;
    if (currentPage_ > pageCount())
        currentPage_ = static_cast<std::int16_t>(pageCount());
    window_->display(VISIBLEPAGENUMBER);
    pageChangeDue_.reset();
    showCurrentPage();
}

// ---- page selection and printing

void PreviewWindow::acceptPagesToPrint()
{
    ranges_.clear();
    const std::string entry = rt::clippedText(pagesToPrint_);
    preview::ReadEntry read = preview::readEntry(entry, pageCount());
    switch (read.verdict) {
    case preview::EntryVerdict::AllPages:
        window_->cycle();
        break;
    case preview::EntryVerdict::Ranges:
        ranges_ = std::move(read.ranges);
        break;
    case preview::EntryVerdict::Invalid:
        reportInvalidEntry(entry);
        break;
    }
}

// After a malformed entry the selection is every page, which is also what the entry shows.
void PreviewWindow::reportInvalidEntry(const std::string& entry)
{
    rt::message("\"" + entry + "\"" + " is invalid.", "Error", rt::Stock::Exclamation, rt::Button::Ok, rt::Button::Ok);
    window_->setText(PGSTOPRINT, "All");
    ranges_.clear();
    window_->display(PGSTOPRINT);
    window_->select(PGSTOPRINT);
}

void PreviewWindow::print()
{
    if (!ranges_.empty())
        dropUnchosenPages();
    result_ = pageCount() > 0 ? printPages : printNothing;
    closeWindow();
}

void PreviewWindow::closeWindow()
{
    closing_ = true;
    window_->post(rt::Event::CloseWindow);
}

// Every page the selection leaves out goes from the list, from the last to the first so that
// the numbers of the pages still to visit stay valid. Its file is deleted only when it is a
// page image of this run: the list is the caller's, and a name in it that points elsewhere
// must not cost the user a file of theirs. A page whose file stays (not ours, or the delete
// failed) still leaves the list, so that exactly the chosen pages print; the run's page-image
// folder goes with the report in any case.
void PreviewWindow::dropUnchosenPages()
{
    for (const int page : preview::pagesNotChosen(ranges_, pageCount())) {
        list_.get(page);
        const std::string file = rt::pageimage::pathOf(list_.buffer());
        if (rt::pageimage::isPageImage(file))
            QFile::remove(QString::fromStdString(file));
        list_.remove(page);
    }
}

} // namespace

std::int32_t PRINTPREVIEW(rt::PageImageList& list, std::int16_t zoom)
{
    PreviewWindow preview(list, zoom);
    return preview.run();
}
