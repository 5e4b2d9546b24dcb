/*
 * Builds PDF paths: documentsPdf tries numberedPath's names in turn until one is neither on disk
 * nor in the caller's set, then reserves it there.
 */
#include "DocumentsFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace rt::printing {

QString numberedPath(const QString& path, int job)
{
    if (job <= 1)
        return path;
    const QFileInfo info(path);
    const QString suffix = info.suffix().isEmpty() ? QString() : "." + info.suffix();
    // Only the last suffix is split off: job 2 of "a.b.pdf" becomes "a.b-2.pdf".
    return info.dir().filePath(info.completeBaseName() + "-" + QString::number(job) + suffix);
}

QString documentsPdf(std::set<QString>& taken, const std::string& title)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    QDir().mkpath(folder);
    QString base = QString::fromStdString(title);
    // A slash left in the title would name a subfolder.
    base.replace('/', '-');
    if (base.isEmpty())
        base = QStringLiteral("Report");
    for (int n = 1;; ++n) {
        const QString path = numberedPath(QDir(folder).filePath(base + ".pdf"), n);
        if (!QFileInfo::exists(path) && !taken.contains(path)) {
            taken.insert(path);
            return path;
        }
    }
}

} // namespace rt::printing
