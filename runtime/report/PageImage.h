#pragma once
// Page images: one finished report page recorded as a file, so that the preview shows and the
// printer gets the very same painter commands.
//
// The file is a QPicture saved with QPicture::save(), drawn in page units of one thousandth of
// an inch, whose boundingRect() is QRect(0, 0, pageWidthMils, pageHeightMils): the bounding
// rect is the whole page, so a reader learns the page size from the file itself.

#include <QPicture>
#include <QRectF>
#include <QSize>
#include <functional>
#include <memory>
#include <string>

#include "core/Queue.h"

class QPainter;

namespace rt {

// One entry of the page-image list: the image file name, 80 characters, blank padded.
struct PageImageEntry {
    char name[80];
};
using PageImageList = Queue<PageImageEntry>;

namespace pageimage {

// A private temporary folder of one report run (owner-only rights), removed with its files
// when the Folder is destroyed.
class Folder {
public:
    Folder();
    ~Folder();
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    std::string path() const;

    // Records one page: `draw` paints in page units onto the painter. Returns the file's path
    // (at most 80 characters, so it fits a list entry). Throws std::runtime_error when the
    // file cannot be written.
    std::string write(int pageNumber,                                  // 1-based, names the file
                      QSize pageMils,                                  // whole page, in mils
                      const std::function<void(QPainter&)>& draw);     // paints the page

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// The file lies in a Folder of this run that still exists (the preview deletes only such files).
bool isPageImage(const std::string& path);

// Reads a page image; false when the file is missing or unreadable.
bool load(const std::string& path, QPicture& picture, QSize& pageMils);

// Installs pageimage::load as the model's page measure (rt::setPageMeasure), so image
// controls take their page's size. Every program that shows page images calls it at start-up.
void installPageMeasure();

// Replays the page so that the whole page fills `target` (in the painter's coordinates),
// undoing QPicture's own DPI scaling, so one page unit maps to one thousandth of an inch scaled
// to the target on every device (screen widget, QImage, QPdfWriter, QPrinter).
void replay(QPainter& painter, const QPicture& picture, QSize pageMils, const QRectF& target);

// Fills a list entry with `path`, blank padded.
PageImageEntry entryFor(const std::string& path);
// The path an entry holds, without its padding.
std::string pathOf(const PageImageEntry& entry);

} // namespace pageimage
} // namespace rt
