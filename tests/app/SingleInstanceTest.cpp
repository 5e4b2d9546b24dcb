// Real copies of the program: the second one brings the first one's frame forward and ends at
// once, leaving nothing behind; a rendezvous that is not wholly the user's own is never used,
// and whatever another user put in the way leaves the program running on its own.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <grp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr uid_t nobody = 65534;
constexpr gid_t nogroup = 65534;

QString socketIn(const QString& folder)
{
    return folder + QStringLiteral("/zavodemo-%1").arg(::getuid());
}

// The running copy's answer to "state", as name → value; empty while it does not answer.
QMap<QString, int> askState(const QString& socketPath)
{
    QMap<QString, int> state;
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(500))
        return state;
    socket.write("state\n");
    socket.waitForBytesWritten(500);
    while (!socket.canReadLine() && socket.waitForReadyRead(1000)) {
    }
    for (const QString& pair : QString::fromUtf8(socket.readLine()).trimmed().split(' ', Qt::SkipEmptyParts))
        state.insert(pair.section('=', 0, 0), pair.section('=', 1).toInt());
    return state;
}

void tell(const QString& socketPath, const char* command)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    ASSERT_TRUE(socket.waitForConnected(1000));
    socket.write(command);
    socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
}

// Polls the other process (the only waiting a two-process test does) until `holds` is true.
bool eventually(const QString& socketPath, const std::function<bool(const QMap<QString, int>&)>& holds,
                int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        if (holds(askState(socketPath)))
            return true;
        QThread::msleep(20);
    }
    return false;
}

bool showsItsFrame(const QMap<QString, int>& s) { return s.value("frame") == 1; }

bool isEmptyFolder(const QString& path)
{
    return QDir(path).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

// Copies of the program in one test: their runtime and cache folders, killed at the end.
class Copies : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(runtime.isValid() && cache.isValid() && work.isValid() && temp.isValid());
        runtimeDir = runtime.path();
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    void TearDown() override
    {
        for (QProcess* p : started) {
            p->kill();
            p->waitForFinished(5000);
        }
    }

    QProcess* startCopy(const QStringList& arguments = {})
    {
        auto* copy = new QProcess(&owner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        if (runtimeDir.isEmpty())
            env.remove("XDG_RUNTIME_DIR");
        else
            env.insert("XDG_RUNTIME_DIR", runtimeDir);
        env.insert("XDG_CACHE_HOME", cache.path());
        env.insert("TMPDIR", temp.path());
        copy->setProcessEnvironment(env);
        copy->setWorkingDirectory(work.path());
        copy->start(QStringLiteral(ZAVODEMO_PATH), arguments);
        started.push_back(copy);
        return copy;
    }

    QString standIn() const { return cache.path() + "/zavodemo-runtime"; }

    QTemporaryDir runtime, cache, work, temp; // QTemporaryDir makes them 0700
    QString runtimeDir;                 // what XDG_RUNTIME_DIR says; empty: unset
    int argc = 1;
    char name[10] = "app_tests";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QCoreApplication> app;
    QObject owner;
    std::vector<QProcess*> started;
};

} // namespace

// The second copy's own store is never opened: one told to use a server that cannot be reached
// (nothing listens on port 1) raises the first all the same.
struct SecondStart {
    const char* name;
    QStringList arguments;
};

void PrintTo(const SecondStart& c, std::ostream* os) { *os << c.name; }

class SecondCopy : public Copies, public ::testing::WithParamInterface<SecondStart> {};

TEST_P(SecondCopy, RestoresAndActivatesTheFirstAndEnds)
{
    const QString socket = socketIn(runtimeDir);
    QProcess* first = startCopy();
    ASSERT_TRUE(first->waitForStarted(5000));
    ASSERT_TRUE(eventually(socket, showsItsFrame)) << "the first copy shows no frame";
    tell(socket, "minimise\n");
    ASSERT_TRUE(eventually(socket, [](const auto& s) { return s.value("minimised") == 1; }));

    QTemporaryDir secondDir;
    QProcess* second = startCopy(GetParam().arguments);
    second->setWorkingDirectory(secondDir.path());
    ASSERT_TRUE(second->waitForFinished(5000)) << "the second copy did not end";
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(second->readAllStandardOutput(), "");
    EXPECT_EQ(second->readAllStandardError(), "");

    EXPECT_TRUE(eventually(socket, [](const auto& s) {
        return s.value("activations") == 1 && s.value("minimised") == 0 && s.value("active") == 1;
    })) << "the first copy's frame was not restored and activated";
    EXPECT_EQ(first->state(), QProcess::Running);
}

INSTANTIATE_TEST_SUITE_P(
    Copies, SecondCopy,
    ::testing::Values(SecondStart{"SameFiles", {}},
                      SecondStart{"UnreachableServer", {"--database", "postgresql://zavo@127.0.0.1:1/zavo"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- a runtime folder that is not wholly the user's own is not used: the stand-in is

struct UnusableFolder {
    const char* name;
    bool needsRoot;                                   // to give a folder to another user
    std::function<QString(const QString& own)> make;  // turns our private folder into the case
};

void PrintTo(const UnusableFolder& c, std::ostream* os) { *os << c.name; }

class UnusableRuntimeFolder : public Copies, public ::testing::WithParamInterface<UnusableFolder> {};

TEST_P(UnusableRuntimeFolder, TheProgramRunsOnItsOwnWithTheStandIn)
{
    if (GetParam().needsRoot && ::getuid() != 0)
        GTEST_SKIP() << "needs root to give a folder to another user";
    const QString own = runtimeDir;
    runtimeDir = GetParam().make(own);
    ASSERT_FALSE(runtimeDir.isEmpty());
    QProcess* copy = startCopy();
    ASSERT_TRUE(copy->waitForStarted(5000));
    EXPECT_TRUE(eventually(socketIn(standIn()), showsItsFrame)) << "no copy answers in the stand-in folder";
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(standIn()).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(isEmptyFolder(own)) << "nothing was put in the unusable folder";
    EXPECT_EQ(copy->state(), QProcess::Running);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, UnusableRuntimeFolder,
    ::testing::Values(
        UnusableFolder{"open_to_others", false,
                       [](const QString& own) {
                           ::chmod(QFile::encodeName(own).constData(), 0755);
                           return own;
                       }},
        UnusableFolder{"owned_by_another_user", true,
                       [](const QString& own) {
                           return ::chown(QFile::encodeName(own).constData(), nobody, nogroup) == 0 ? own : QString();
                       }},
        UnusableFolder{"a_symlink_in_its_place", false,
                       [](const QString& own) {
                           const QString link = own + ".link";
                           return QFile::link(own, link) ? link : QString();
                       }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Copies, WithoutAnyPrivateFolderTheProgramRunsOnItsOwn)
{
    runtimeDir.clear();
    // The stand-in is a link to a folder of ours: it is not used either.
    ASSERT_TRUE(QFile::link(runtime.path(), standIn()));
    QProcess* copy = startCopy();
    ASSERT_TRUE(copy->waitForStarted(5000));
    // Long enough to have handed itself over, had it found anything.
    EXPECT_FALSE(copy->waitForFinished(3000)) << "the copy ended";
    EXPECT_EQ(copy->state(), QProcess::Running);
    EXPECT_TRUE(isEmptyFolder(runtime.path()));
}

// ---- a listener of another user at our socket's place hears nothing and is replaced

namespace {

// A local socket listening as the user nobody, in a folder of its own. Reports how many bytes
// the one connection it takes sent before closing (or nothing came within a few seconds).
class ForeignListener {
public:
    explicit ForeignListener(const QString& socketPath) : path_(QFile::encodeName(socketPath))
    {
        if (::pipe(pipe_) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0)
            listen();
        ::close(pipe_[1]);
        char ready = 0;
        ready_ = ::read(pipe_[0], &ready, 1) == 1 && ready == 'r';
    }
    ~ForeignListener()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(pipe_[0]);
    }
    bool ready() const { return ready_; }
    // Bytes the listener was sent; -1 when it could not tell.
    int bytesHeard()
    {
        unsigned char n = 0;
        const bool told = ::read(pipe_[0], &n, 1) == 1;
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
        return told ? n : -1;
    }

private:
    [[noreturn]] void listen()
    {
        ::close(pipe_[0]);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path_.constData(), sizeof addr.sun_path - 1);
        const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::setgroups(0, nullptr) != 0 || ::setgid(nogroup) != 0 || ::setuid(nobody) != 0 ||
            ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(s, 4) != 0)
            ::_exit(1);
        if (::write(pipe_[1], "r", 1) != 1)
            ::_exit(1);
        unsigned char heard = 0;
        pollfd p{s, POLLIN, 0};
        if (::poll(&p, 1, 8000) == 1) {
            const int c = ::accept(s, nullptr, nullptr);
            pollfd q{c, POLLIN, 0};
            char buf[64];
            ssize_t n;
            while (::poll(&q, 1, 3000) == 1 && (n = ::read(c, buf, sizeof buf)) > 0)
                heard = static_cast<unsigned char>(std::min<ssize_t>(255, heard + n));
        }
        ssize_t ignored = ::write(pipe_[1], &heard, 1);
        (void)ignored;
        ::_exit(0);
    }

    QByteArray path_;
    int pipe_[2] = {-1, -1};
    pid_t pid_ = -1;
    bool ready_ = false;
};

} // namespace

TEST_F(Copies, AnotherUsersListenerAtTheSocketHearsNothingAndTheProgramRuns)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to listen as another user";
    // nobody makes its socket in a folder open to it; we move the socket into our own folder,
    // where it stands exactly where the first copy's would.
    QTemporaryDir open;
    ::chmod(QFile::encodeName(open.path()).constData(), 0777);
    ForeignListener listener(open.path() + "/listener");
    ASSERT_TRUE(listener.ready()) << "could not listen as nobody";
    const QString socket = socketIn(runtimeDir);
    ASSERT_TRUE(QFile::rename(open.path() + "/listener", socket));

    struct stat foreign {};
    ASSERT_EQ(::stat(QFile::encodeName(socket).constData(), &foreign), 0);

    QProcess* copy = startCopy();
    ASSERT_TRUE(copy->waitForStarted(5000));
    // Ask the copy only once its own socket stands there, so the listener hears from it alone.
    QElapsedTimer timer;
    timer.start();
    struct stat now {};
    while (timer.elapsed() < 10000 && (::stat(QFile::encodeName(socket).constData(), &now) != 0 || now.st_ino == foreign.st_ino))
        QThread::msleep(20);
    EXPECT_EQ(listener.bytesHeard(), 0) << "the other user's listener was told something";
    EXPECT_TRUE(eventually(socket, showsItsFrame)) << "the copy does not answer at its socket";
    EXPECT_EQ(copy->state(), QProcess::Running);
}

// ---- a peer cannot make the listener hold what it sends

namespace {

// The resident memory of a process, in KiB, from /proc; 0 when it cannot be read.
long residentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

} // namespace

struct EndlessLine {
    const char* name;
    QByteArray prefix; // sent before the line that never ends
};

void PrintTo(const EndlessLine& c, std::ostream* os) { *os << c.name; }

class EndlessPeer : public Copies, public ::testing::WithParamInterface<EndlessLine> {};

TEST_P(EndlessPeer, IsDroppedAndTheListenerHoldsNoMoreAndAnswersOthers)
{
    const QString socketPath = socketIn(runtimeDir);
    QProcess* copy = startCopy();
    ASSERT_TRUE(copy->waitForStarted(5000));
    ASSERT_TRUE(eventually(socketPath, showsItsFrame)) << "the copy shows no frame";
    const long before = residentKiB(copy->processId());

    QLocalSocket peer;
    peer.connectToServer(socketPath);
    ASSERT_TRUE(peer.waitForConnected(1000));
    peer.write(GetParam().prefix);
    const QByteArray chunk(1 << 20, 'x');
    int sentMiB = 0;
    QElapsedTimer timer;
    timer.start();
    // 32 MiB offered; a listener that drops the peer stops it long before.
    while (sentMiB < 32 && peer.state() == QLocalSocket::ConnectedState && timer.elapsed() < 20000) {
        peer.write(chunk);
        while (peer.bytesToWrite() > 0 && peer.state() == QLocalSocket::ConnectedState && timer.elapsed() < 20000)
            peer.waitForBytesWritten(100);
        if (peer.state() == QLocalSocket::ConnectedState)
            ++sentMiB;
    }
    if (peer.state() == QLocalSocket::ConnectedState)
        peer.waitForDisconnected(3000);
    EXPECT_NE(peer.state(), QLocalSocket::ConnectedState) << "the listener took " << sentMiB << " MiB of one line";
    const long grownKiB = residentKiB(copy->processId()) - before;
    EXPECT_LT(grownKiB, 8 * 1024) << "the listener grew by " << grownKiB << " KiB";
    EXPECT_TRUE(showsItsFrame(askState(socketPath))) << "the listener no longer answers";
}

INSTANTIATE_TEST_SUITE_P(Lines, EndlessPeer,
                         ::testing::Values(EndlessLine{"no_newline_at_all", {}},
                                           EndlessLine{"after_a_good_command", "state\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- page images go with the run however it ends

namespace {

// The page-image folders in `folder`, with the number of files in each.
QMap<QString, int> pageFolders(const QString& folder)
{
    QMap<QString, int> found;
    for (const QString& name : QDir(folder).entryList({"zavo-pages-*"}, QDir::Dirs | QDir::Hidden))
        found.insert(name, static_cast<int>(QDir(folder + "/" + name).entryList(QDir::Files).size()));
    return found;
}

// A process id that no process has now: a child's, once it has ended and been reaped.
pid_t endedProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

} // namespace

class SessionEnd : public Copies, public ::testing::WithParamInterface<int> {};

TEST_P(SessionEnd, WithAPreviewOpenTheProgramRemovesItsPageImagesAndEnds)
{
    QProcess filler;
    filler.start(QStringLiteral(ZAVO_SAMPLE_DATA), {"--people", "40", "--dir", work.path()});
    ASSERT_TRUE(filler.waitForFinished(30000) && filler.exitCode() == 0) << filler.readAllStandardError().toStdString();
    const QString socket = socketIn(runtimeDir);
    QProcess* copy = startCopy();
    ASSERT_TRUE(copy->waitForStarted(5000));
    ASSERT_TRUE(eventually(socket, showsItsFrame)) << "the copy shows no frame";
    tell(socket, "choose ?REPORTNAMEITEM\n");
    ASSERT_TRUE(eventually(socket, [](const auto& s) { return s.value("preview") == 1; }, 30000))
        << "no preview opened";
    const QMap<QString, int> before = pageFolders(temp.path());
    ASSERT_EQ(before.size(), 1);
    ASSERT_GT(before.first(), 0) << "the preview's folder holds no page";

    ::kill(static_cast<pid_t>(copy->processId()), GetParam());
    ASSERT_TRUE(copy->waitForFinished(10000)) << "the program did not end";
    EXPECT_EQ(copy->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(copy->exitCode(), 128 + GetParam());
    EXPECT_TRUE(pageFolders(temp.path()).isEmpty()) << "left " << pageFolders(temp.path()).firstKey().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Signals, SessionEnd, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& info) { return std::string(strsignal(info.param)); });

TEST_F(Copies, AtStartThePageImagesOfEndedRunsAreRemovedAndNoOthers)
{
    const auto make = [this](const QString& name) {
        QDir(temp.path()).mkdir(name);
        QFile page(temp.path() + "/" + name + "/page0001.pic");
        page.open(QIODevice::WriteOnly);
        page.write("ZPG1");
    };
    const QString ended = QStringLiteral("zavo-pages-%1-AbC123").arg(endedProcess());
    const QString running = QStringLiteral("zavo-pages-%1-XyZ789").arg(::getpid());
    const QString unnumbered = QStringLiteral("zavo-pages-QwErTy");
    for (const QString& name : {ended, running, unnumbered})
        make(name);
    // A link of the right name is not followed.
    const QString linked = QStringLiteral("zavo-pages-%1-LiNk00").arg(endedProcess());
    ASSERT_TRUE(QFile::link(temp.path() + "/" + running, temp.path() + "/" + linked));

    QProcess* copy = startCopy();
    ASSERT_TRUE(copy->waitForStarted(5000));
    ASSERT_TRUE(eventually(socketIn(runtimeDir), showsItsFrame)) << "the copy shows no frame";
    // They are removed beside the start: soon after the frame shows, not necessarily before.
    QDeadlineTimer deadline(10000);
    while (pageFolders(temp.path()).contains(ended) && !deadline.hasExpired())
        QThread::msleep(20);
    const QStringList left = pageFolders(temp.path()).keys();
    EXPECT_FALSE(left.contains(ended)) << "an ended run's pages are still there";
    EXPECT_TRUE(left.contains(running));
    EXPECT_TRUE(left.contains(unnumbered));
    EXPECT_TRUE(QFileInfo(temp.path() + "/" + linked).isSymLink());
    EXPECT_EQ(QDir(temp.path() + "/" + running).entryList(QDir::Files).size(), 1);
}

// The server's and the print system's client libraries, with all they pull in, are loaded only
// when a server is named or a report goes to a queue, and the rendezvous needs no network
// library: a start on the user's files maps none of them.
TEST_F(Copies, AStartOnItsOwnFilesLoadsNoServerPrintOrNetworkLibrary)
{
    // Each word of the command line is looked at for a password without the server library.
    QProcess* copy = startCopy({QStringLiteral("-platform"), QStringLiteral("offscreen")});
    ASSERT_TRUE(copy->waitForStarted(5000));
    ASSERT_TRUE(eventually(socketIn(runtimeDir), showsItsFrame)) << "the copy shows no frame";
    QFile maps(QStringLiteral("/proc/%1/maps").arg(copy->processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    ASSERT_TRUE(mapped.contains("libQt6Widgets.so")) << "not the program's map";
    for (const char* library : {"/libpq.so", "/libcups.so", "/libQt6Network.so"})
        EXPECT_FALSE(mapped.contains(library)) << library << " is loaded at start";
}
