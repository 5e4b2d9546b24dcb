#include "files/ThreadTransaction.h"

#include "core/Errors.h"
#include "core/Transitions.h"

namespace rt::files {

SavedError::SavedError() : code(errorCode()), text(fileError()), driverCode(fileErrorCode()) {}

void SavedError::restore() const { code == Error::FileSystemError ? setDriverError(text, driverCode) : setError(code); }

bool ThreadTransaction::refuseWrite() const
{
    if (state_ != TransactionState::Failed)
        return false;
    failedCode_ == Error::FileSystemError ? setDriverError(failedText_, failedDriverCode_) : setError(failedCode_);
    return true;
}

void ThreadTransaction::started(bool ok, std::vector<std::atomic<std::uint64_t>*> writes)
{
    writes_ = std::move(writes);
    if (ok) {
        transition(state_, {TransactionState::None}, TransactionState::Active);
        clearError();
        return;
    }
    const SavedError failure;
    rollbackWork();
    end();
    failure.restore();
    enterFailed(false);
}

void ThreadTransaction::refuseBegin()
{
    if (state_ == TransactionState::None)
        enterFailed(false);
}

void ThreadTransaction::lost()
{
    if (state_ == TransactionState::Active)
        enterFailed(true);
}

void ThreadTransaction::enterFailed(bool lostWork)
{
    transition(state_, {TransactionState::None, TransactionState::Active}, TransactionState::Failed);
    failedCode_ = errorCode();
    failedText_ = fileError();
    failedDriverCode_ = fileErrorCode();
    lostWork_ = lostWork;
    if (lostWork)
        for (auto* w : writes_)
            ++*w;
}

void ThreadTransaction::commit()
{
    if (state_ == TransactionState::Failed && lostWork_) {
        // What the transaction wrote is gone with the connection: the commit says so.
        refuseWrite();
        end();
        return;
    }
    if (state_ != TransactionState::Active) {
        end();
        clearError();
        return;
    }
    if (commitWork()) {
        end();
        clearError();
        return;
    }
    // A commit that could not finish must not leave the transaction open behind the caller's
    // back: roll it back and leave the commit's error.
    const SavedError failure;
    rollback();
    failure.restore();
}

void ThreadTransaction::rollback()
{
    const bool ok = state_ != TransactionState::Active || rollbackWork();
    for (auto* w : writes_)
        ++*w;
    end();
    if (ok)
        clearError();
}

void ThreadTransaction::end()
{
    state_ = TransactionState::None;
    failedCode_ = 0;
    failedText_.clear();
    failedDriverCode_.clear();
    lostWork_ = false;
    writes_.clear();
    ended();
}

} // namespace rt::files
