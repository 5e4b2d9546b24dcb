#pragma once
// Page-image lists of known content for the preview's tests: page n shows the number n, big,
// on a page with a frame, written with the report engine's page-image folder.

#include <QSize>
#include <string>
#include <vector>

#include "report/PageImage.h"

namespace preview_test {

inline const QSize letterPortrait(8500, 11000); // mils

class PageImages {
public:
    explicit PageImages(int pages, QSize pageMils = letterPortrait);

    rt::PageImageList& list() { return list_; }
    const std::string& file(int page) const { return files_.at(page - 1); } // as written
    int pagesWritten() const { return static_cast<int>(files_.size()); }
    // The pages the list holds now, in list order, known by their file names (0: a stranger).
    std::vector<int> pagesInList() const;
    // The pages whose image files are still on disk.
    std::vector<int> pagesOnDisk() const;
    // Appends an entry naming `path` (a file that is not a page image of this run).
    void appendForeign(const std::string& path);

private:
    rt::pageimage::Folder folder_;
    std::vector<std::string> files_;
    rt::PageImageList list_;
};

// Draws the big page number the pages carry, in page units (mils).
void drawNumberedPage(QPainter& painter, int page, QSize pageMils);

} // namespace preview_test
