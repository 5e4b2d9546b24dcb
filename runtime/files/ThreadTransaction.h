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
#include <string>
#include <vector>

#include "files/FileDriver.h"

namespace rt::files {

// Keeps the current error across clean-up steps that would overwrite it.
struct SavedError {
    SavedError();
    void restore() const;
    int code;
    std::string text, driverCode;
};

class ThreadTransaction {
public:
    TransactionState transaction() const { return state_; }
    // In FAILED: leaves the error that stopped the start and returns true.
    bool refuseWrite() const;
    // A transaction that could not start (a file not reachable): FAILED with the current error.
    void refuseBegin();
    void commit();
    void rollback();

protected:
    ThreadTransaction() = default;
    ~ThreadTransaction() = default;
    // Ends a start: ACTIVE, or FAILED with the current error after the store's work is undone.
    // `writes` are the files' write counters: a rollback bumps them, read-ahead is stale then.
    void started(bool ok, std::vector<std::atomic<std::uint64_t>*> writes);
    // The store's work of the transaction was lost (connection gone): FAILED with the current error.
    void lost();

    virtual bool commitWork() = 0;   // false with the error left
    virtual bool rollbackWork() = 0; // undoes whatever the store has open; false with the error
    virtual void ended() {}          // back to NONE

private:
    void enterFailed(bool lostWork);
    void end();

    TransactionState state_ = TransactionState::None;
    int failedCode_ = 0;
    std::string failedText_, failedDriverCode_;
    bool lostWork_ = false;
    std::vector<std::atomic<std::uint64_t>*> writes_;
};

} // namespace rt::files
