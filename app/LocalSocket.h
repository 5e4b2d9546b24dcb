#pragma once
// A local (AF_UNIX) stream socket of the single-instance rendezvous, closed with the object.
// Plain system calls: the program needs nothing else of a network library, and loading one
// costs every start.

#include <QByteArray>
#include <QString>
#include <sys/un.h>

namespace zavo {

class LocalSocket {
public:
    LocalSocket() = default;
    explicit LocalSocket(int fd) : fd_(fd) {}
    LocalSocket(LocalSocket&& other) noexcept : fd_(other.release()) {}
    LocalSocket& operator=(LocalSocket&& other) noexcept;
    LocalSocket(const LocalSocket&) = delete;
    LocalSocket& operator=(const LocalSocket&) = delete;
    ~LocalSocket();

    // Connected to the listener at `path`, or not valid when none answers within `timeoutMs`.
    static LocalSocket connectTo(const QString& path, int timeoutMs);
    // Listening at `path` (a file there is replaced), open to this user only; not valid when
    // it cannot listen there. Non-blocking.
    static LocalSocket listenAt(const QString& path);

    bool valid() const { return fd_ >= 0; }
    int descriptor() const { return fd_; }
    // The user id at the other end; -1 when it cannot be told.
    long peerUid() const;
    // A connection waiting at a listening socket (non-blocking), or not valid.
    LocalSocket accept() const;
    // Sends all of `bytes` within `timeoutMs`.
    bool send(const QByteArray& bytes, int timeoutMs) const;
    // What has arrived, at most `most` bytes; empty with `ended` set when the peer has closed.
    QByteArray receive(qsizetype most, bool& ended) const;

private:
    static LocalSocket socketFor(const QString& path, int type, sockaddr_un& address);
    int release();

    int fd_ = -1;
};

} // namespace zavo
