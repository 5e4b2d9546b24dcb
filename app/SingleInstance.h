#pragma once
// One running copy of the program per user. The first copy listens on a local socket in a
// folder only the user can enter; a later copy finds it there, makes sure the listener is the
// same user, asks it to bring its frame forward, and ends. Another user can neither answer in
// the first copy's place nor stand in the way: a rendezvous that is not wholly the user's own is
// not used, and the program then simply runs on its own.
//
// The socket speaks one-line commands; the program knows only
//   "activate"  restore the frame if it is minimised and make it the active window
// A test program may add its own (setExtraCommands).

#include <QByteArray>
#include <QLockFile>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace zavo {

class SingleInstance {
public:
    enum class Role { First, Second };

    SingleInstance();
    ~SingleInstance();

    // Decides which copy this is. Second: another copy of this user runs and has been asked to
    // activate its frame. First: this copy runs the program, and holds the claim until serve().
    Role claim();
    // In the first copy, once the Qt application exists: answers later copies on the Qt thread.
    void serve();
    // In a first copy that will not run after all: lets the claim go without listening.
    void withdraw();

    // The folder of the rendezvous: $XDG_RUNTIME_DIR when it is a real folder of this user that
    // no one else may enter, else "zavodemo-runtime" under the user's cache folder (created with
    // mode 0700), checked the same way. Empty when neither passes.
    static QString rendezvousFolder();
    // "<folder>/zavodemo-<uid>", or empty without a rendezvous folder.
    static QString socketPath();

    // Sees every command after the program's own handling of it, and gives the answer to
    // write back, or nullopt. Only test programs set one.
    using ExtraCommands = std::function<std::optional<QByteArray>(const QByteArray& command)>;
    static void setExtraCommands(ExtraCommands commands);

private:
    QString socketPath_;
    std::unique_ptr<QLockFile> claimLock_;
    bool claimed_ = false;            // this copy holds the claim lock
    QObject* listener_ = nullptr;     // owned by the Qt application
};

} // namespace zavo
