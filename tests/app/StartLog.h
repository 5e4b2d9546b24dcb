#pragma once
// A record of every procedure the frame starts on a thread of its own.

#include <cstddef>
#include <vector>

namespace shelltest {

struct StartRecord {
    void (*procedure)();
    std::size_t stackBytes;
    int thread; // what the start returned
};

// Watches the frame's starts. The splash runs for real; the menu's procedures are recorded
// and run as empty threads, so what is tested here is the frame's part of the story, not the
// browse's or the reports' (they have tests of their own).
class StartLog {
public:
    enum class Outcome { Starts, Fails };
    static StartLog& get();
    void reset(Outcome outcome = Outcome::Starts);
    const std::vector<StartRecord>& starts() const { return starts_; }
    int count(void (*procedure)()) const;

private:
    static int start(void (*procedure)(), std::size_t stackBytes);
    std::vector<StartRecord> starts_;
    Outcome outcome_ = Outcome::Starts;
};

} // namespace shelltest
