#pragma once
// The steps the person form and the relation form share: the confirmed delete with its
// retries, the change through an update rule with its retries, and the question asked when a
// form with unsaved edits is closed.

#include <cstdint>
#include <functional>
#include <vector>

namespace rt {
class DataFile;
class FileKey;
}

namespace zavo {

using Rule = std::function<std::int32_t()>; // an integrity rule: 0 done, 1 not done

// After `file` refused to add the record buffer: for a duplicate key, warning 24 naming the
// first of `keys` that the buffer duplicates; for any other error, warning 14. True when the
// user was told (the form then selects its first field and stays open).
bool reportRefusedAdd(rt::DataFile& file, const std::vector<const rt::FileKey*>& keys);

// Warning 32, then `rule` under the hourglass until it succeeds or the user declines warning
// 18's retry. Returns the form's response: RESP::COMPLETED when deleted, else RESP::CANCELLED.
std::int32_t confirmedDelete(const Rule& rule);

enum class ChangeOutcome {
    Written,   // the rule wrote the record
    Abandoned, // the user answered No: close the form (asking about the edits)
    Stay       // Cancel: the form stays open
};
// `rule` under the hourglass until it writes or the user declines warning 16's retry.
ChangeOutcome changeWithRetries(const Rule& rule);

enum class CloseAnswer {
    Close, // No: the edits are dropped
    Save,  // Yes: save as OK does
    Stay   // Cancel: the form stays open
};
// What a form does when it is asked to close: warning 33 when an insert or change form
// (`request`) that has not saved its record (`saved`) holds edits (`edited`), else Close.
CloseAnswer whenClosing(bool saved, std::int32_t request, bool edited);

} // namespace zavo
