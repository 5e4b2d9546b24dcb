/*
 * Draws numbered pages into image files, lists them, and later tells which pages are still in the
 * list or on disk. The constructor fills the file names and the list in the same page order. The
 * names stay as written while a preview shortens the list or deletes files, so index k keeps
 * standing for page k + 1.
 */
#include "PageImages.h"

#include <QFile>
#include <QFont>
#include <QPainter>

namespace preview_test {

void drawNumberedPage(QPainter& painter, int page, QSize pageMils)
{
    const QRect paper(0, 0, pageMils.width(), pageMils.height());
    painter.fillRect(paper, Qt::white);
    painter.setPen(QPen(Qt::black, 20));
    painter.drawRect(paper.adjusted(500, 500, -500, -500));
    QFont font("Liberation Sans");
    // The painter works in mils, so the digits scale with the page: 11000 / 4 gives 2750.
    font.setPixelSize(pageMils.height() / 4);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(paper, Qt::AlignCenter, QString::number(page));
}

PageImages::PageImages(int pages, QSize pageMils)
{
    for (int page = 1; page <= pages; ++page) {
        files_.push_back(folder_.write(page, pageMils, [&](QPainter& p) { drawNumberedPage(p, page, pageMils); }));
        list_.add(rt::pageimage::entryFor(files_.back()));
    }
}

std::vector<int> PageImages::pagesInList() const
{
    std::vector<int> pages;
    // The list counts from 1, the file names from 0.
    for (int i = 1; i <= list_.count(); ++i) {
        const std::string path = rt::pageimage::pathOf(list_.at(i));
        int page = 0;
        for (std::size_t k = 0; k < files_.size(); ++k)
            if (files_[k] == path)
                page = static_cast<int>(k) + 1;
        pages.push_back(page);
    }
    return pages;
}

std::vector<int> PageImages::pagesOnDisk() const
{
    std::vector<int> pages;
    for (std::size_t k = 0; k < files_.size(); ++k)
        if (QFile::exists(QString::fromStdString(files_[k])))
            pages.push_back(static_cast<int>(k) + 1);
    return pages;
}

void PageImages::appendForeign(const std::string& path) { list_.add(rt::pageimage::entryFor(path)); }

} // namespace preview_test
