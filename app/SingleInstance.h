#pragma once
// One running copy of the program per user. The first copy listens on a local socket named
// after the user id (another user's copy has another name and is never touched); a later copy
// finds it there, asks it to bring its frame forward, and ends.
//
// The socket speaks one-line commands:
//   "activate"  restore the frame if it is minimised and make it the active window
//   "state"     answers "frame=<0|1> minimised=<0|1> active=<0|1> activations=<n>" (for the tests)
//   "minimise"  minimises the frame, as the user would (for the tests)

#include <QLockFile>
#include <QString>
#include <memory>

class QLocalServer;
class QLocalSocket;

namespace zavo {

class SingleInstance {
public:
    enum class Role { First, Second };

    SingleInstance();
    ~SingleInstance();

    // Decides which copy this is. Second: another copy runs and has been asked to activate
    // its frame. First: this copy runs the program, and holds the claim until serve().
    Role claim();
    // In the first copy, once the Qt application exists: answers later copies on the Qt thread.
    void serve();

    // The socket's path: the user's runtime folder (else the temporary folder), "zavodemo-<uid>".
    static QString socketPath();

private:
    void takeConnection();
    void takeCommand(QLocalSocket* socket);

    QLockFile claimLock_;
    QLocalServer* server_ = nullptr; // owned by the Qt application
    int activations_ = 0;
};

} // namespace zavo
