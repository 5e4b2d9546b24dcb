/*
 * Starts PRINTPREVIEW under the headless front end and reads back what its window shows.
 * PreviewTest::open runs the call and keeps its return value, the other readers find the window by
 * its structure name, and Screen logs the image files as the window changes.
 */
#include "PreviewFixture.h"

#include <stdexcept>

#include "preview/Preview.h"

namespace preview_test {

void Screen::windowChanged(rt::Window& window)
{
    if (window.structure() != PreviewStructure)
        return;
    const rt::Control* image = window.control(window.fieldOf("?ZOOMEDIMAGE"));
    // Only a change of file is noted: redrawing page 1 adds nothing, but returning to it from page
    // 2 adds it again.
    if (image && !image->imageFile.empty() && (pictures_.empty() || pictures_.back() != image->imageFile))
        pictures_.push_back(image->imageFile);
}

rt::Window* PreviewTest::open(PageImages& pages, std::int16_t zoom)
{
    // The call holds pages by reference, so pages must outlive the preview.
    ui.start([this, &pages, zoom] { result_ = PRINTPREVIEW(pages.list(), zoom); });
    return ui.window(PreviewStructure);
}

rt::Window& PreviewTest::preview() const
{
    rt::Window* w = ui.window(PreviewStructure);
    if (!w)
        throw std::logic_error("no preview window is open");
    return *w;
}

rt::Rect PreviewTest::clientArea()
{
    const auto unopened = rt::Window::build("ZAVODEMO$zavod009", PreviewStructure);
    return unopened->position(unopened->fieldOf("?IMAGEREGION"));
}

int PreviewTest::shownPage(const PageImages& pages) const
{
    const rt::Control* image = preview().control(field("?ZOOMEDIMAGE"));
    for (int page = 1; page <= pages.pagesWritten(); ++page)
        if (image && image->imageFile == pages.file(page))
            return page;
    return 0;
}

std::vector<bool> PreviewTest::navigation() const
{
    return {enabled("?FIRSTPAGE"), enabled("?PREVPAGE"), enabled("?NEXTPAGE"), enabled("?LASTPAGE")};
}

} // namespace preview_test
