#pragma once
// Page images: one finished report page recorded as a file, so that the preview shows and the
// printer gets the very same painter commands.
//
// The file holds the page's painter commands in page units of one thousandth of an inch and the
// page's size (PageFormat.h), so a reader learns the page size from the file itself. Reading
// one back checks it whole before anything is drawn (PageReader.h).

#include <QRectF>
#include <QSize>
#include <functional>
#include <memory>
#include <string>

#include "PageReader.h"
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
    // file cannot be written, or when `draw` used what a page image does not keep (an image,
    // a clip, a gradient): the page would print otherwise than it was drawn.
    std::string write(int pageNumber,                                  // 1-based, names the file
                      QSize pageMils,                                  // whole page, in mils
                      const std::function<void(QPainter&)>& draw);     // paints the page

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// Removes the page-image folders that runs of this user left behind when they were ended without
// a chance to remove them (killed outright, or the machine stopped), and returns how many. A
// folder of a run still going, or of another user, is left alone.
int removeFoldersOfEndedRuns();

// The file lies in a Folder of this run that still exists (the preview deletes only such files).
bool isPageImage(const std::string& path);

// Reads and checks a page image (trailing blanks of `path` ignored); false when the file is
// missing, damaged or not a page, with the reason in `why` when given.
bool load(const std::string& path, Page& page, std::string* why = nullptr);

// Installs pageimage::load as the model's page measure (rt::setPageMeasure), so image
// controls take their page's size. Every program that shows page images calls it at start-up.
void installPageMeasure();

// Replays the page so that the whole page fills `target` (in the painter's coordinates): one
// page unit is one thousandth of an inch scaled to the target on every device (screen widget,
// QImage, QPdfWriter, QPrinter).
void replay(QPainter& painter, const Page& page, const QRectF& target);

// Fills a list entry with `path`, blank padded.
PageImageEntry entryFor(const std::string& path);
// The path an entry holds, without its padding.
std::string pathOf(const PageImageEntry& entry);

} // namespace pageimage
} // namespace rt
