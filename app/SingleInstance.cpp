#include "app/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The user id at the other end of a connected local socket; -1 when it cannot be told.
long peerUid(const QLocalSocket& socket)
{
    struct ucred cred {};
    socklen_t size = sizeof cred;
    if (socket.socketDescriptor() < 0 ||
        ::getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0)
        return -1;
    return static_cast<long>(cred.uid);
}

void drop(QLocalSocket* socket)
{
    socket->abort();
    socket->deleteLater();
}

bool isOurs(const QLocalSocket& socket)
{
    return peerUid(socket) == static_cast<long>(::getuid());
}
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
    QLocalSocket running;
    running.connectToServer(socketPath_);
    if (!running.waitForConnected(requestWaitMs))
        return Role::First;
    if (!isOurs(running)) {
        // Not a copy of ours: it hears nothing from us.
        running.abort();
        return Role::First;
    }
    running.write("activate\n");
    running.waitForBytesWritten(requestWaitMs);
    running.disconnectFromServer();
    if (running.state() != QLocalSocket::UnconnectedState)
        running.waitForDisconnected(requestWaitMs);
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
    server_ = new QLocalServer(QCoreApplication::instance());
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // No copy of ours answered at the claim, so a socket file there is a leftover of a copy
    // that ended without removing it, or something that is not ours: in our own folder it goes.
    QLocalServer::removeServer(socketPath_);
    if (server_->listen(socketPath_))
        QObject::connect(server_, &QLocalServer::newConnection, server_, [this] { takeConnection(); });
    claimLock_->unlock();
    claimed_ = false;
}

void SingleInstance::withdraw()
{
    if (claimed_)
        claimLock_->unlock();
    claimed_ = false;
}

void SingleInstance::takeConnection()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        if (!isOurs(*socket)) {
            drop(socket);
            continue;
        }
        socket->setReadBufferSize(commandBytes);
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] { takeCommand(socket); });
        if (socket->bytesAvailable() > 0)
            takeCommand(socket);
    }
}

void SingleInstance::takeCommand(QLocalSocket* socket)
{
    while (socket->canReadLine()) {
        const QByteArray line = socket->readLine(commandBytes + 1);
        if (!line.endsWith('\n'))
            return drop(socket);
        const QByteArray command = line.trimmed();
        if (command == "activate")
            rt::qt::raiseFrame();
        if (extraCommands())
            if (const std::optional<QByteArray> answer = extraCommands()(command))
                socket->write(*answer);
    }
    if (socket->bytesAvailable() >= commandBytes) // a line longer than any command
        drop(socket);
}

} // namespace zavo
