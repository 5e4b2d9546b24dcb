#pragma once
// The pages of a job printed on a thread of its own, so that replaying them onto the printer
// (the PDF engine's text and compression) is not done by the report's thread while it runs.
// The thread owns the printer and its painter; the two threads share only what the mutex
// guards. Messages are kept for the report's thread, which alone may show them.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "PrintJob.h"
#include "PrintRouting.h"

class QPainter;
class QPrinter;

namespace rt {
class Page;
}

namespace rt::printing {

// "The report could not be printed: the printer P did not start." (or the file not written).
std::string notStarted(const Destination& d);

class PrintingThread {
public:
    PrintingThread(const PrintJob& job, const Destination& destination, int passes, PrintStream::SentPages sent);
    ~PrintingThread();
    PrintingThread(const PrintingThread&) = delete;
    PrintingThread& operator=(const PrintingThread&) = delete;

    void add(const std::string& pageFile);

    // Lets the thread send what is queued and the further copies, then joins it. A thread that
    // sends nothing for `stall` is stopped: the job is then incomplete (false).
    bool finish(std::chrono::seconds stall);

    // Ends the thread at the next page, sending nothing more.
    void stop();

    // After the thread ended:
    int printed() const { return static_cast<int>(printed_.size()); }
    bool started() const { return started_; }
    const std::vector<std::string>& messages() const { return messages_; }

private:
    void join();
    std::string next(); // the next page to send; blank when the thread is to end
    bool stopping();
    void madeProgress();
    void run();
    void sendAll();
    bool begin(QPainter& painter, QPrinter& printer);
    void send(QPainter& painter, QPrinter& printer, const Page& page);

    const PrintJob job_;
    const Destination destination_;
    const int passes_;
    const PrintStream::SentPages sent_;

    std::mutex mutex_;
    std::condition_variable wake_;       // a page queued, the job closing or stopped
    std::condition_variable progressed_; // a page sent, or the thread done
    std::deque<std::string> queue_;
    bool closing_ = false;
    bool stopping_ = false;
    bool done_ = false;
    long progress_ = 0;

    // The thread's own until it ends.
    bool started_ = false;
    int sentPages_ = 0;
    std::vector<std::string> printed_; // for the further copies of a PDF, which cannot copy
    std::vector<std::string> messages_;

    std::thread thread_; // last: starts once everything it uses is there
};

} // namespace rt::printing
