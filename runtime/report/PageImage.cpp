#include "PageImage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <set>
#include <stdexcept>

#include "PageFormat.h"
#include "PageRecorder.h"
#include "core/FixedText.h"
#include "core/Image.h"

#include <sys/stat.h>
#include <unistd.h>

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

// The folder's name says which run made it ("zavo-pages-<process id>-XXXXXX"), so that a
// later run can tell the folders of runs that ended without removing theirs.
const QString folderPrefix = QStringLiteral("zavo-pages-");

// Where the folders go: a page's file name must fit a list entry, and a long temporary-folder
// path would not leave room.
QString folderParent()
{
    const QString temp = QDir::tempPath();
    const int room = static_cast<int>(entryWidth) - static_cast<int>(std::strlen("/zavo-pages-4194304-XXXXXX/page0000.pic"));
    return temp.toUtf8().size() <= room ? temp : QStringLiteral("/tmp");
}

QString folderTemplate()
{
    return folderParent() + "/" + folderPrefix + QString::number(::getpid()) + "-XXXXXX";
}

// The process id a folder name of ours carries; 0 for any other name.
pid_t runOf(const QString& name)
{
    if (!name.startsWith(folderPrefix))
        return 0;
    const QStringList parts = name.mid(folderPrefix.size()).split('-');
    bool ok = false;
    const long pid = parts.size() == 2 ? parts[0].toLong(&ok) : 0;
    return ok && pid > 0 ? static_cast<pid_t>(pid) : 0;
}

// A folder itself (not a link), owned by this user.
bool isOwnFolder(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

bool isRunning(pid_t pid)
{
    return ::kill(pid, 0) == 0 || errno == EPERM;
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

int removeFoldersOfEndedRuns()
{
    int removed = 0;
    std::set<QString> parents{QDir::tempPath(), QStringLiteral("/tmp")};
    for (const QString& parent : parents)
        for (const QString& name : QDir(parent).entryList({folderPrefix + "*"}, QDir::Dirs | QDir::Hidden)) {
            const pid_t run = runOf(name);
            const QString path = QDir(parent).filePath(name);
            if (run == 0 || run == ::getpid() || isRunning(run) || !isOwnFolder(path))
                continue;
            removed += QDir(path).removeRecursively() ? 1 : 0;
        }
    return removed;
}

std::string Folder::path() const
{
    return d->dir.path().toStdString();
}

std::string Folder::write(int pageNumber, QSize pageMils, const std::function<void(QPainter&)>& draw)
{
    PageRecorder recorder(pageMils);
    {
        QPainter painter(&recorder);
        painter.setPen(Qt::black);
        draw(painter);
    }
    const QString file = d->dir.filePath(QStringLiteral("page%1.pic").arg(pageNumber, 4, 10, QLatin1Char('0')));
    const std::string path = file.toStdString();
    if (!recorder.unsupported().empty())
        throw std::runtime_error("page " + std::to_string(pageNumber) + " uses " + recorder.unsupported() +
                                 ", which a page image does not keep");
    if (path.size() > entryWidth)
        throw std::runtime_error("page image name too long for the page-image list: " + path);
    // A file of this run's private folder, read back only by this run: no need to sync it.
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(recorder.bytes()) != recorder.bytes().size())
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

bool load(const std::string& path, Page& page, std::string* why)
{
    const QString name = fromUtf8(clip(path));
    QFile file(name);
    if (name.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        if (why)
            *why = "cannot be opened";
        return false;
    }
    // Read one byte past the limit, so that a larger file is refused rather than cut.
    return page.read(file.read(static_cast<qint64>(pageformat::limit::fileBytes) + 1), why);
}

void installPageMeasure()
{
    rt::setPageMeasure([](const std::string& file) -> std::optional<PageMils> {
        Page page;
        if (!load(file, page))
            return std::nullopt;
        return PageMils{page.mils().width(), page.mils().height()};
    });
}

void replay(QPainter& painter, const Page& page, const QRectF& target)
{
    page.replay(painter, target);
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
