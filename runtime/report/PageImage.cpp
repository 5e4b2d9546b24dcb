#include "PageImage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <stdexcept>

#include "core/FixedText.h"
#include "core/Image.h"

namespace rt::pageimage {

namespace {
constexpr std::size_t entryWidth = sizeof(PageImageEntry::name);

// Folders of this run that still exist: only their files count as page images.
std::mutex foldersMutex;
std::set<QString>& liveFolders()
{
    static std::set<QString> folders;
    return folders;
}

QString fromUtf8(const std::string& s)
{
    return QString::fromUtf8(s.data(), static_cast<int>(s.size()));
}

// A page's file name must fit a list entry; a long temporary-folder path would not leave room.
QString folderTemplate()
{
    const QString name = QStringLiteral("/zavo-pages-XXXXXX");
    const QString temp = QDir::tempPath();
    const int room = static_cast<int>(entryWidth) - static_cast<int>(std::strlen("/page0000.pic"));
    return (temp.toUtf8().size() + name.size() <= room ? temp : QStringLiteral("/tmp")) + name;
}

// QPicture files begin with this tag; checking it first keeps QPicture from warning about
// every file that is not one.
bool looksLikePicture(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(4) == "QPIC";
}
} // namespace

struct Folder::Private {
    QTemporaryDir dir{folderTemplate()};
    QString canonical;
};

Folder::Folder() : d(std::make_unique<Private>())
{
    // QTemporaryDir creates the folder readable and writable by its owner only.
    if (!d->dir.isValid())
        throw std::runtime_error("cannot create a folder for page images: " + d->dir.errorString().toStdString());
    d->canonical = QFileInfo(d->dir.path()).canonicalFilePath();
    std::lock_guard<std::mutex> lock(foldersMutex);
    liveFolders().insert(d->canonical);
}

Folder::~Folder()
{
    {
        std::lock_guard<std::mutex> lock(foldersMutex);
        liveFolders().erase(d->canonical);
    }
    d->dir.remove();
}

std::string Folder::path() const
{
    return d->dir.path().toStdString();
}

std::string Folder::write(int pageNumber, QSize pageMils, const std::function<void(QPainter&)>& draw)
{
    const QRect page(QPoint(0, 0), pageMils);
    QPicture picture;
    {
        QPainter painter(&picture);
        // The picture's bounding rect is what it drew, cut by the clip: an invisible rectangle
        // over the whole page, with the page as the clip, makes it exactly the page. The clip
        // intersects, so a replay stays inside the clip of the painter it is replayed on.
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(page);
        painter.setClipRect(page, Qt::IntersectClip);
        painter.setPen(Qt::black);
        draw(painter);
    }
    picture.setBoundingRect(page);
    const QString file = d->dir.filePath(QStringLiteral("page%1.pic").arg(pageNumber, 4, 10, QLatin1Char('0')));
    const std::string path = file.toStdString();
    if (path.size() > entryWidth)
        throw std::runtime_error("page image name too long for the page-image list: " + path);
    if (!picture.save(file))
        throw std::runtime_error("cannot write page image " + path);
    return path;
}

bool isPageImage(const std::string& path)
{
    const QFileInfo info(fromUtf8(clip(path)));
    if (!info.isFile() || info.isSymLink())
        return false;
    std::lock_guard<std::mutex> lock(foldersMutex);
    return liveFolders().count(QFileInfo(info.absolutePath()).canonicalFilePath()) > 0;
}

bool load(const std::string& path, QPicture& picture, QSize& pageMils)
{
    const QString file = fromUtf8(clip(path));
    if (file.isEmpty() || !looksLikePicture(file) || !picture.load(file))
        return false;
    pageMils = picture.boundingRect().size();
    return pageMils.width() > 0 && pageMils.height() > 0;
}

void installPageMeasure()
{
    rt::setPageMeasure([](const std::string& file) -> std::optional<PageMils> {
        QPicture picture;
        QSize mils;
        if (!load(file, picture, mils))
            return std::nullopt;
        return PageMils{mils.width(), mils.height()};
    });
}

void replay(QPainter& painter, const QPicture& picture, QSize pageMils, const QRectF& target)
{
    if (pageMils.isEmpty())
        return;
    painter.save();
    painter.translate(target.topLeft());
    painter.scale(target.width() / pageMils.width(), target.height() / pageMils.height());
    // QPicture::play scales by the target's DPI over the DPI it records at (the screen's);
    // the page is in mils already, so that scaling must cancel out.
    const QPicture recorder;
    const QPaintDevice* device = painter.device();
    painter.scale(qreal(recorder.logicalDpiX()) / device->logicalDpiX(),
                  qreal(recorder.logicalDpiY()) / device->logicalDpiY());
    painter.drawPicture(0, 0, picture);
    painter.restore();
}

PageImageEntry entryFor(const std::string& path)
{
    PageImageEntry entry;
    assignText(entry.name, entryWidth, path);
    return entry;
}

std::string pathOf(const PageImageEntry& entry)
{
    return clippedText(entry.name, entryWidth);
}

} // namespace rt::pageimage
