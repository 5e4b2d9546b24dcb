/*
 * Reads the state of the private CUPS server from the files in its folders and from lpstat,
 * keeping nothing between calls. jobsAfter polls until lpstat shows no pending job and the page
 * log has caught up, then finds each job's PDF by its job number in the folder of its queue. A
 * number taken from lastJobId before printing separates the new jobs from older ones.
 */
#include "CupsServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <stdexcept>

namespace cupstest {

namespace {

// Throws instead of returning an empty folder, which would turn the callers' paths into "/server"
// and "/queues" at the root.
QString clientFolder()
{
    const QString folder = qEnvironmentVariable("CUPS_SERVERROOT");
    if (folder.isEmpty() || !QFile::exists(folder + "/server"))
        throw std::runtime_error("the private CUPS server is not running (CUPS_SERVERROOT)");
    return folder;
}

// A file that cannot be opened reads as empty: a missing page log means no jobs yet, a missing
// queue list makes queues() throw.
QString readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString serverFolder() { return readFile(clientFolder() + "/server").trimmed(); }

// lpstat's job lines ("ZavoA4-x1Y2z3-12 root 3072 ..."), by the jobs it is asked for.
std::vector<int> jobIds(const QString& which)
{
    QProcess lpstat;
    lpstat.start("lpstat", {"-W", which, "-o"});
    lpstat.waitForFinished(10000);
    std::vector<int> ids;
    // The greedy \S+ runs to the last hyphen before the number, so queue names may contain hyphens
    // themselves.
    static const QRegularExpression id(R"(^\S+-(\d+)\s)");
    for (const QString& line : QString::fromUtf8(lpstat.readAllStandardOutput()).split('\n')) {
        const auto m = id.match(line);
        if (m.hasMatch())
            ids.push_back(m.captured(1).toInt());
    }
    return ids;
}

// The page log's closing line of each finished job, as private-cupsd.sh has cupsd write it:
// printer|job|total|impressions|copies|media|job-name.
std::vector<Job> loggedJobs()
{
    std::vector<Job> jobs;
    for (const QString& line : readFile(serverFolder() + "/log/page_log").split('\n')) {
        const QStringList f = line.split('|');
        if (f.size() < 7 || f[2] != "total")
            continue;
        Job job;
        job.printer = f[0].toStdString();
        job.id = f[1].toInt();
        job.sheets = f[3].toInt();
        job.copies = f[4] == "-" ? 1 : f[4].toInt();
        job.media = f[5].toStdString();
        // The title comes last and may contain '|' itself, so the fields from 6 on are joined
        // again.
        job.title = f.mid(6).join('|').toStdString();
        jobs.push_back(job);
    }
    return jobs;
}

QString outputOf(const Job& job)
{
    for (const Queue& q : queues()) {
        if (q.name != job.printer)
            continue;
        // The character after the number is part of the match, so job 12 does not take the file of
        // job 123.
        const QRegularExpression mine(QString(R"((^|-)job_%1[-.])").arg(job.id));
        for (const QString& file : QDir(q.folder).entryList({"*.pdf"}, QDir::Files))
            if (mine.match(file).hasMatch())
                return q.folder + "/" + file;
    }
    return {};
}

} // namespace

std::vector<Queue> queues()
{
    std::vector<Queue> all;
    for (const QString& line : readFile(clientFolder() + "/queues").split('\n')) {
        const QStringList f = line.split(' ');
        // The empty piece after the last newline is dropped here.
        if (f.size() == 2)
            all.push_back({f[0].toStdString(), f[1]});
    }
    if (all.size() < 2)
        throw std::runtime_error("the private CUPS server has not its two queues");
    return all;
}

Queue letterQueue() { return queues().at(0); }
Queue a4Queue() { return queues().at(1); }

int lastJobId()
{
    int last = 0;
    for (int id : jobIds("all"))
        last = std::max(last, id);
    return last;
}

std::vector<Job> jobsAfter(int afterId)
{
    QElapsedTimer waited;
    waited.start();
    std::vector<Job> jobs;
    while (waited.elapsed() < 60000) {
        // Asked before the completed jobs: in the other order, a job ending between the two
        // queries would appear in neither.
        const bool busy = !jobIds("not-completed").empty();
        std::size_t finished = 0;
        for (int id : jobIds("completed"))
            finished += id > afterId;
        jobs.clear();
        for (const Job& job : loggedJobs())
            if (job.id > afterId)
                jobs.push_back(job);
        // A job can be completed before its log line is readable. With two completed and one
        // logged, the loop goes round again.
        if (!busy && jobs.size() == finished)
            break;
        QThread::msleep(50); // the server works in another process; nothing to wait on here
    }
    for (Job& job : jobs)
        job.pdf = outputOf(job);
    return jobs;
}

} // namespace cupstest
