#include "app/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMainWindow>
#include <unistd.h>

#include "qt/Application.h"
#include "qt/QtFrontEnd.h"

namespace zavo {

namespace {
constexpr int claimWaitMs = 5000;  // two copies started together: the later one waits its turn
constexpr int requestWaitMs = 2000; // a copy that does not take the request in time is left alone

QString instanceFolder()
{
    // The runtime folder is the user's own (mode 0700), so no other user can put a socket of
    // that name in our way.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QFileInfo info(runtime);
    if (!runtime.isEmpty() && info.isDir() && info.ownerId() == ::getuid())
        return runtime;
    return QDir::tempPath();
}

QMainWindow* frameWidget()
{
    rt::qt::QtFrontEnd* frontEnd = rt::qt::QtFrontEnd::instance();
    return frontEnd ? frontEnd->frame() : nullptr;
}

QByteArray frameState(int activations)
{
    QMainWindow* frame = frameWidget();
    return QStringLiteral("frame=%1 minimised=%2 active=%3 activations=%4\n")
        .arg(frame ? 1 : 0)
        .arg(frame && frame->isMinimized() ? 1 : 0)
        .arg(frame && frame->isActiveWindow() ? 1 : 0)
        .arg(activations)
        .toUtf8();
}
} // namespace

SingleInstance::SingleInstance() : claimLock_(socketPath() + ".lock") {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::socketPath()
{
    return instanceFolder() + QStringLiteral("/zavodemo-%1").arg(::getuid());
}

SingleInstance::Role SingleInstance::claim()
{
    // The claim covers the look for a running copy and, in the first copy, the start of
    // listening, so that two copies started at once never both become the first.
    claimLock_.tryLock(claimWaitMs);
    QLocalSocket running;
    running.connectToServer(socketPath());
    if (!running.waitForConnected(requestWaitMs))
        return Role::First;
    running.write("activate\n");
    running.waitForBytesWritten(requestWaitMs);
    running.disconnectFromServer();
    if (running.state() != QLocalSocket::UnconnectedState)
        running.waitForDisconnected(requestWaitMs);
    claimLock_.unlock();
    return Role::Second;
}

void SingleInstance::serve()
{
    server_ = new QLocalServer(QCoreApplication::instance());
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // No copy answered at the claim, so a socket file left there belongs to a copy that
    // ended without removing it.
    QLocalServer::removeServer(socketPath());
    if (server_->listen(socketPath()))
        QObject::connect(server_, &QLocalServer::newConnection, server_, [this] { takeConnection(); });
    claimLock_.unlock();
}

void SingleInstance::takeConnection()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] { takeCommand(socket); });
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (socket->bytesAvailable() > 0)
            takeCommand(socket);
    }
}

void SingleInstance::takeCommand(QLocalSocket* socket)
{
    while (socket->canReadLine()) {
        const QByteArray command = socket->readLine(64).trimmed();
        if (command == "activate") {
            ++activations_;
            rt::qt::raiseFrame();
        } else if (command == "state") {
            socket->write(frameState(activations_));
        } else if (command == "minimise") {
            if (QMainWindow* frame = frameWidget())
                frame->showMinimized();
        }
    }
}

} // namespace zavo
