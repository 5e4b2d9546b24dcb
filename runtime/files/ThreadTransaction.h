#pragma once
// The calling logical thread's transaction, whatever the store: its state and, in FAILED, the
// error that put it there. A store's connection derives from it and does the store's own work
// in the hooks.
//
//     NONE --started(ok)--> ACTIVE --commit / rollback--> NONE
//       |                     |
//       +--started(failed), refuseBegin--> FAILED <--lost (a store whose connection can go)
//                                            |
//                                            +--commit / rollback--> NONE
//
// In FAILED every write of the thread fails with the error that stopped the start, so steps
// that follow a failed start can never write outside the transaction they belong to.

#include <atomic>
#include <cstdint>
#include <vector>

#include "files/FileDriver.h"

namespace rt::files {

class ThreadTransaction {
public:
    TransactionState transaction() const { return state_; }
    // May the thread write? Not in FAILED: the error that stopped the start.
    Outcome<void> mayWrite() const;
    // A transaction that could not start (a file not reachable): FAILED with `why`.
    void refuseBegin(const Error& why);
    Outcome<void> commit();
    Outcome<void> rollback();

protected:
    ThreadTransaction() = default;
    ~ThreadTransaction() = default;
    // Ends a start with the outcome of the store's work: ACTIVE, or FAILED with its error after
    // the store's work is undone. `writes` are the files' write counters: a rollback bumps them,
    // read-ahead is stale then.
    Outcome<void> started(Outcome<void> work, std::vector<std::atomic<std::uint64_t>*> writes);
    // The store's work of the transaction was lost (connection gone, for `why`): FAILED.
    void lost(const Error& why);

    virtual Outcome<void> commitWork() = 0;
    virtual Outcome<void> rollbackWork() = 0; // undoes whatever the store has open
    virtual void ended() {}                   // back to NONE

private:
    void enterFailed(const Error& why, bool lostWork);
    void end();

    TransactionState state_ = TransactionState::None;
    Error failure_;
    bool lostWork_ = false;
    std::vector<std::atomic<std::uint64_t>*> writes_;
};

} // namespace rt::files
