#include "files/ThreadTransaction.h"

#include "core/Errors.h"
#include "core/Transitions.h"

namespace rt::files {

Outcome<void> ThreadTransaction::mayWrite() const
{
    if (state_ != TransactionState::Failed)
        return {};
    return failure_;
}

Outcome<void> ThreadTransaction::started(Outcome<void> work, std::vector<std::atomic<std::uint64_t>*> writes)
{
    writes_ = std::move(writes);
    if (work) {
        transition(state_, {TransactionState::None}, TransactionState::Active);
        return work;
    }
    (void)rollbackWork(); // the start's own failure is the one to tell
    end();
    enterFailed(work.error(), false);
    return work;
}

void ThreadTransaction::refuseBegin(const Error& why)
{
    if (state_ == TransactionState::None)
        enterFailed(why, false);
}

void ThreadTransaction::lost(const Error& why)
{
    if (state_ == TransactionState::Active)
        enterFailed(why, true);
}

void ThreadTransaction::enterFailed(const Error& why, bool lostWork)
{
    transition(state_, {TransactionState::None, TransactionState::Active}, TransactionState::Failed);
    failure_ = why;
    lostWork_ = lostWork;
    if (lostWork)
        for (auto* w : writes_)
            ++*w;
}

Outcome<void> ThreadTransaction::commit()
{
    if (state_ == TransactionState::Failed && lostWork_) {
        // What the transaction wrote is gone with the connection: the commit says so.
        Outcome<void> refused = mayWrite();
        end();
        return refused;
    }
    if (state_ != TransactionState::Active) {
        end();
        return {};
    }
    Outcome<void> committed = commitWork();
    if (committed) {
        end();
        return committed;
    }
    // A commit that could not finish must not leave the transaction open behind the caller's
    // back: roll it back and tell the commit's error.
    (void)rollback();
    return committed;
}

Outcome<void> ThreadTransaction::rollback()
{
    Outcome<void> undone = state_ == TransactionState::Active ? rollbackWork() : Outcome<void>();
    for (auto* w : writes_)
        ++*w;
    end();
    return undone;
}

void ThreadTransaction::end()
{
    state_ = TransactionState::None;
    failure_ = Error();
    lostWork_ = false;
    writes_.clear();
    ended();
}

} // namespace rt::files
