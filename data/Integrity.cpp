#include "data/Integrity.h"

#include <cstring>
#include <string>

#include "core/Errors.h"
#include "data/Files.h"
#include "data/Records.h"
#include "data/Warnings.h"

namespace zavo {

namespace {
// The error of a failed step, kept while the transaction is rolled back, so that the warning
// that follows describes the step and not the rollback. No message box ever waits while a
// transaction holds the files.
class PendingError {
public:
    PendingError() : code_(rt::errorCode()), text_(rt::fileError()), driverCode_(rt::fileErrorCode()) {}
    void restore() const
    {
        code_ == rt::Error::FileSystemError ? rt::setDriverError(text_, driverCode_) : rt::setError(code_);
    }

private:
    int code_;
    std::string text_, driverCode_;
};

bool failed() { return rt::errorCode() != 0; }

// Rolls back, then shows `warning` about the step that failed before.
void rollBackAndWarn(std::int32_t warning, const char* t1)
{
    const PendingError pending;
    rt::rollback();
    pending.restore();
    standardWarning(warning, t1);
}

// Holds the relations file open (by its use count) for the length of a rule.
class RelationsInUse {
public:
    RelationsInUse() : used_(useRelationsFile()) {}
    ~RelationsInUse()
    {
        if (used_)
            releaseRelationsFile();
    }
    // False when the file could not be opened (the user has been told why).
    bool used() const { return used_; }
    RelationsInUse(const RelationsInUse&) = delete;
    RelationsInUse& operator=(const RelationsInUse&) = delete;

private:
    bool used_;
};

// Deletes every relation of NPD's family number. Only the end of the file (or the first
// relation of another family) completes the run: a read that fails otherwise leaves relations
// unread, and deleting the person then would leave them without one. On failure the error of
// the failing step is pending.
bool deleteRelations()
{
    const std::int16_t family = NPD.FAMILYNBR;
    setToRelationsOf(family);
    while (nextRelationOf(family)) {
        relationsFile().remove();
        if (failed())
            return false;
    }
    return rt::errorCode() == 0 || rt::errorCode() == rt::Error::EndOfFile;
}

// A step of a rule's transaction failed. The first time the store broke a conflict with another
// station's transaction (a deadlock, a serialization failure), the transaction is rolled back
// and tried once more: true. Otherwise false, with the error still pending.
bool triedAgain(int attempt)
{
    if (attempt > 0 || !rt::transactionConflict())
        return false;
    rt::rollback();
    return true;
}

// Commits; a commit that fails has rolled back. A conflict on the first try asks for another:
// Commit::Again.
enum class Commit { Done, Again, Failed };
Commit commitOrRetry(int attempt, std::int32_t warning, const char* t1)
{
    rt::commit();
    if (!failed())
        return Commit::Done;
    if (attempt == 0 && rt::transactionConflict())
        return Commit::Again;
    standardWarning(warning, t1);
    return Commit::Failed;
}

// The update rule of either file: writes the edited buffer over the stored record only while
// the stored record still equals the form's saved copy. A conflict the store broke twice is
// told as another station's change.
template <typename Record>
std::int32_t updateRule(rt::DataFile& file, const rt::FileKey& key, Record& buffer, const void* savedCopy,
                        std::size_t length, const char* fileName)
{
    Record working;
    clear(working);
    const std::string saved = file.position(key);
    working = buffer;
    auto refused = [&] {
        rt::rollback();
        rt::clearError();
        standardWarning(15, "Record Changed by Another Station");
        file.reget(key, saved); // the other station's version, as it stands now
        return 1;
    };
    for (int attempt = 0;; ++attempt) {
        rt::logout(2, {&file});
        file.reget(key, saved);
        if (failed()) {
            if (triedAgain(attempt))
                continue;
            if (rt::transactionConflict())
                return refused();
            rollBackAndWarn(15, "Record Changed/Deleted by Another Station");
            return 1;
        }
        if (length != sizeof(Record) || std::memcmp(&buffer, savedCopy, length) != 0)
            return refused();
        buffer = working;
        file.put();
        if (failed()) {
            if (triedAgain(attempt))
                continue;
            if (rt::transactionConflict())
                return refused();
            rollBackAndWarn(15, fileName);
            return 1;
        }
        switch (commitOrRetry(attempt, 15, fileName)) {
        case Commit::Done: return 0;
        case Commit::Again: continue;
        case Commit::Failed: return 1;
        }
    }
}
} // namespace

std::int32_t peopleDeleteRule()
{
    const std::string saved = peopleFile().position(KEY_NAME());
    const RelationsInUse relations;
    if (!relations.used())
        return 1;
    for (int attempt = 0;; ++attempt) {
        rt::logout(2, {&peopleFile(), &relationsFile()});
        peopleFile().reget(KEY_NAME(), saved);
        if (!deleteRelations()) {
            if (triedAgain(attempt))
                continue;
            rollBackAndWarn(17, "ZAVODEM1");
            return 1;
        }
        peopleFile().remove();
        if (failed()) {
            if (triedAgain(attempt))
                continue;
            rollBackAndWarn(17, "ZAVODEM1");
            return 1;
        }
        switch (commitOrRetry(attempt, 17, "ZAVODEM1")) {
        case Commit::Done: return 0;
        case Commit::Again: continue;
        case Commit::Failed: return 1;
        }
    }
}

std::int32_t relationDeleteRule()
{
    const std::string saved = relationsFile().position(CHI_FAMILYNBR_KE());
    for (int attempt = 0;; ++attempt) {
        rt::logout(2, {&relationsFile()});
        relationsFile().reget(CHI_FAMILYNBR_KE(), saved);
        relationsFile().remove();
        if (failed()) {
            if (triedAgain(attempt))
                continue;
            rollBackAndWarn(17, "ZAVODEM2");
            return 1;
        }
        switch (commitOrRetry(attempt, 17, "ZAVODEM2")) {
        case Commit::Done: return 0;
        case Commit::Again: continue;
        case Commit::Failed: return 1;
        }
    }
}

std::int32_t peopleUpdateRule(const void* savedCopy, std::size_t length)
{
    return updateRule(peopleFile(), KEY_NAME(), NPD, savedCopy, length, "ZAVODEM1");
}

std::int32_t relationUpdateRule(const void* savedCopy, std::size_t length)
{
    return updateRule(relationsFile(), CHI_FAMILYNBR_KE(), CHI, savedCopy, length, "ZAVODEM2");
}

} // namespace zavo
