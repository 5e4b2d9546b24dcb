/*
 * Wraps Unix stream sockets in an object that owns one descriptor and closes it. connectTo and
 * listenAt both begin with socketFor, which builds the address and the socket; accept wraps each
 * waiting connection in a LocalSocket of its own. Failures come back as a socket that is not
 * valid, a false or an `ended` flag, never as an exception from a system call.
 */
#include "app/LocalSocket.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace zavo {

namespace {
// The address of `path`; false when it is too long for one.
bool addressOf(const QString& path, sockaddr_un& address)
{
    const QByteArray name = QFile::encodeName(path);
    address = {};
    address.sun_family = AF_UNIX;
    // One byte is kept for the closing zero, which the clearing above has already put there: with
    // Linux's 108-byte sun_path, a name may have 107 bytes.
    if (name.isEmpty() || static_cast<std::size_t>(name.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    return true;
}

bool waitFor(int fd, short what, int timeoutMs)
{
    pollfd p{fd, what, 0};
    int ready;
    while ((ready = ::poll(&p, 1, timeoutMs)) < 0 && errno == EINTR) {
    }
    // An error or hang-up reported without the awaited event counts as not ready.
    return ready > 0 && (p.revents & what);
}
} // namespace

LocalSocket& LocalSocket::operator=(LocalSocket&& other) noexcept
{
    // Without this check a move onto itself would close the descriptor and then keep its number.
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

LocalSocket::~LocalSocket()
{
    if (fd_ >= 0)
        ::close(fd_);
}

// Gives up ownership without closing: the caller must close the descriptor or wrap it, and this
// object's destructor then does nothing.
int LocalSocket::release()
{
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

// A new socket and the address of `path`; not valid when the path is too long for one.
LocalSocket LocalSocket::socketFor(const QString& path, int type, sockaddr_un& address)
{
    if (!addressOf(path, address))
        return {};
    return LocalSocket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | type, 0));
}

LocalSocket LocalSocket::connectTo(const QString& path, int timeoutMs)
{
    sockaddr_un address;
    LocalSocket socket = socketFor(path, 0, address);
    // Blocking, within the time: a listener whose queue is full takes the connection when it
    // catches up.
    const timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    // The send time limit also bounds a blocking connect() on a Unix socket. It is split into
    // seconds and microseconds: 2500 ms gives 2 and 500000.
    if (!socket.valid() || ::setsockopt(socket.fd_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) != 0 ||
        ::connect(socket.fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return {};
    return socket;
}

LocalSocket LocalSocket::listenAt(const QString& path)
{
    sockaddr_un address;
    LocalSocket socket = socketFor(path, SOCK_NONBLOCK, address);
    if (!socket.valid())
        return {};
    ::unlink(address.sun_path);
    // bind() fails when the path exists, hence the unlink first. The mode is narrowed before
    // listen(), as no connection can be made until then.
    if (::bind(socket.fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(address.sun_path, S_IRUSR | S_IWUSR) != 0 || ::listen(socket.fd_, SOMAXCONN) != 0)
        return {};
    return socket;
}

long LocalSocket::peerUid() const
{
    // The kernel supplies these credentials, so they do not depend on anything the peer sends.
    struct ucred cred {};
    socklen_t size = sizeof cred;
    if (fd_ < 0 || ::getsockopt(fd_, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0)
        return -1;
    return static_cast<long>(cred.uid);
}

LocalSocket LocalSocket::accept() const
{
    // On Linux an accepted socket does not inherit the listener's non-blocking mode, so it is
    // asked for here. Peer relies on it, as it reads once before anything need have arrived.
    return LocalSocket(::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
}

bool LocalSocket::send(const QByteArray& bytes, int timeoutMs) const
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return; otherwise SIGPIPE
        // would by default end the program.
        const ssize_t n = ::send(fd_, bytes.constData() + sent, static_cast<std::size_t>(bytes.size() - sent), MSG_NOSIGNAL);
        if (n > 0)
            sent += n;
        else if (n < 0 && errno == EINTR)
            continue;
        else if (n < 0 && errno == EAGAIN && waitFor(fd_, POLLOUT, timeoutMs))
            continue;
        else
            return false;
    }
    return true;
}

QByteArray LocalSocket::receive(qsizetype most, bool& ended) const
{
    QByteArray bytes(most, Qt::Uninitialized);
    ssize_t n;
    while ((n = ::recv(fd_, bytes.data(), static_cast<std::size_t>(most), 0)) < 0 && errno == EINTR) {
    }
    // EAGAIN means only that nothing has come yet. `most` must be above 0, since a zero-length
    // read would look like a closed peer; Peer asks for at least 2, which is 257 less the 255
    // bytes it may be holding.
    ended = n == 0 || (n < 0 && errno != EAGAIN);
    bytes.resize(n > 0 ? n : 0);
    return bytes;
}

} // namespace zavo
