/*
 * Carries a signal from its handler to the Qt event loop through a pipe. The constructor opens the
 * pipe, watches its read end and only then installs the handler, so the handler has somewhere to
 * write. The pipe is shared by the whole process, so one object at a time can use it.
 */
#include "EndOnSignals.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace rt::qt {

namespace {
constexpr int endingSignals[] = {SIGTERM, SIGINT, SIGHUP};
int signalPipe[2] = {-1, -1};

void onSignal(int signal)
{
    // write() may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &number, 1);
    errno = saved;
}

void handleWith(void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : endingSignals)
        ::sigaction(signal, &action, nullptr);
}
} // namespace

EndOnSignals::EndOnSignals(std::function<void()> end) : end_(std::move(end))
{
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // the signals keep their default: the program simply ends
    notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { take(); });
    handleWith(&onSignal);
}

EndOnSignals::~EndOnSignals()
{
    if (!notifier_)
        return;
    // The handler goes first and the notifier next, so neither uses a descriptor that is already
    // closed.
    handleWith(SIG_DFL);
    delete notifier_;
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

void EndOnSignals::take()
{
    unsigned char number = 0;
    // Empties the pipe and keeps the first number; the non-blocking read end stops the loop once
    // nothing is left.
    while (::read(signalPipe[0], &number, 1) == 1)
        if (received_ == 0)
            received_ = number;
    if (received_ == 0)
        return;
    handleWith(SIG_DFL); // a second one ends the process at once
    notifier_->setEnabled(false);
    if (end_)
        end_();
}

} // namespace rt::qt
