/*
 * Works out the user's data folder and, when the command line asks for it, creates it and points
 * DataFile there; otherwise DataFile's directory is left alone.
 */
#include "app/DataFolder.h"

#include <QDir>
#include <QStandardPaths>

#include "files/DataFile.h"

namespace zavo {

std::string userDataFolder()
{
    const QString shared = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(shared).filePath(QStringLiteral("zavodemo")).toStdString();
}

void chooseDataFolder(const CommandLine& line)
{
    if (!line.userDataFolder)
        return;
    const std::string folder = userDataFolder();
    QDir().mkpath(QString::fromStdString(folder));
    rt::DataFile::setDirectory(folder);
}

} // namespace zavo
