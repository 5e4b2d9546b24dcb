#include "app/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <sys/stat.h>
#include <unistd.h>

#include "app/LocalSocket.h"
#include "qt/Application.h"

namespace zavo {

namespace {
constexpr int claimWaitMs = 5000;  // two copies started together: the later one waits its turn
constexpr int requestWaitMs = 2000; // a copy that does not take the request in time is left alone
// The longest command line a peer may send; one that sends more without ending its line is
// dropped, so no peer can make the listener hold what it sends.
constexpr qint64 commandBytes = 256;

SingleInstance::ExtraCommands& extraCommands()
{
    static SingleInstance::ExtraCommands commands;
    return commands;
}

// A folder itself (not a link to one), owned by this user, closed to group and others.
bool isPrivateFolder(const QString& path)
{
    struct stat st {};
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::getuid() && (st.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

// The stand-in for a missing or unusable runtime folder, under the user's own cache folder.
QString standInFolder()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty() || !QDir().mkpath(cache))
        return {};
    const QString folder = cache + QStringLiteral("/zavodemo-runtime");
    // An existing one is checked like any other: mkdir never changes what is there.
    ::mkdir(QFile::encodeName(folder).constData(), S_IRWXU);
    return folder;
}

bool isOurs(const LocalSocket& socket) { return socket.peerUid() == static_cast<long>(::getuid()); }

// One copy that connected: its command lines are read as they come, none longer than
// commandBytes, and it is dropped (closed) when it ends or sends more without ending a line.
class Peer : public QObject {
public:
    Peer(LocalSocket socket, QObject* listener) : QObject(listener), socket_(std::move(socket))
    {
        auto* readable = new QSocketNotifier(socket_.descriptor(), QSocketNotifier::Read, this);
        connect(readable, &QSocketNotifier::activated, this, &Peer::takeWhatCame);
        takeWhatCame();
    }

private:
    void takeWhatCame()
    {
        bool ended = false;
        buffer_ += socket_.receive(commandBytes + 1 - buffer_.size(), ended);
        for (qsizetype end; (end = buffer_.indexOf('\n')) >= 0;) {
            const QByteArray command = buffer_.left(end).trimmed();
            buffer_.remove(0, end + 1);
            take(command);
        }
        if (ended || buffer_.size() >= commandBytes) // gone, or a line longer than any command
            drop();
    }

    void take(const QByteArray& command)
    {
        if (command == "activate")
            rt::qt::raiseFrame();
        if (extraCommands())
            if (const std::optional<QByteArray> answer = extraCommands()(command))
                socket_.send(*answer, requestWaitMs);
    }

    void drop()
    {
        if (auto* readable = findChild<QSocketNotifier*>())
            readable->setEnabled(false);
        deleteLater();
    }

    LocalSocket socket_;
    QByteArray buffer_;
};

// The first copy's socket: each connection of this user becomes a Peer; others are closed at once.
class Listener : public QObject {
public:
    Listener(LocalSocket socket, QObject* application) : QObject(application), socket_(std::move(socket))
    {
        auto* waiting = new QSocketNotifier(socket_.descriptor(), QSocketNotifier::Read, this);
        connect(waiting, &QSocketNotifier::activated, this, &Listener::takeConnections);
    }

private:
    void takeConnections()
    {
        for (LocalSocket peer = socket_.accept(); peer.valid(); peer = socket_.accept())
            if (isOurs(peer))
                new Peer(std::move(peer), this);
    }

    LocalSocket socket_;
};
} // namespace

SingleInstance::SingleInstance() : socketPath_(socketPath())
{
    if (!socketPath_.isEmpty())
        claimLock_ = std::make_unique<QLockFile>(socketPath_ + ".lock");
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::rendezvousFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (isPrivateFolder(runtime))
        return runtime;
    const QString standIn = standInFolder();
    return isPrivateFolder(standIn) ? standIn : QString();
}

QString SingleInstance::socketPath()
{
    const QString folder = rendezvousFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/zavodemo-%1").arg(::getuid());
}

void SingleInstance::setExtraCommands(ExtraCommands commands)
{
    extraCommands() = std::move(commands);
}

SingleInstance::Role SingleInstance::claim()
{
    if (socketPath_.isEmpty())
        return Role::First; // no rendezvous of our own: this copy runs on its own
    // The claim covers the look for a running copy and, in the first copy, the start of
    // listening, so that two copies started at once never both become the first. Without it
    // (another copy holds it too long, or the lock file cannot be made) this copy still looks
    // for a running one, but will not take the socket over (serve()).
    claimed_ = claimLock_->tryLock(claimWaitMs);
    const LocalSocket running = LocalSocket::connectTo(socketPath_, requestWaitMs);
    // Not a copy of ours (or none): it hears nothing from us.
    if (!running.valid() || !isOurs(running))
        return Role::First;
    running.send("activate\n", requestWaitMs);
    if (claimed_)
        claimLock_->unlock();
    return Role::Second;
}

void SingleInstance::serve()
{
    if (socketPath_.isEmpty())
        return;
    if (!claimed_) {
        // Another copy may be starting to listen right now: leave the socket to it.
        return;
    }
    // No copy of ours answered at the claim, so a socket file there is a leftover of a copy
    // that ended without removing it, or something that is not ours: in our own folder it goes.
    if (LocalSocket socket = LocalSocket::listenAt(socketPath_); socket.valid())
        listener_ = new Listener(std::move(socket), QCoreApplication::instance());
    claimLock_->unlock();
    claimed_ = false;
}

void SingleInstance::withdraw()
{
    if (claimed_)
        claimLock_->unlock();
    claimed_ = false;
}

} // namespace zavo
