/*
 * Puts the user's answers between a form and its file: a refused add, a delete, a change or a
 * close goes in, and a result the form can act on comes out. Delete and change take the write as a
 * rule and run it again for as long as the user answers Yes to the failure warning. Nothing is
 * kept between calls.
 */
#include "browse/FormSteps.h"

#include "globals/Globals.h"
#include "browse/PageList.h"
#include "core/Errors.h"
#include "core/Events.h"
#include "files/DataFile.h"
#include "data/Warnings.h"

namespace zavo {

namespace {
constexpr std::int32_t CONFIRM_DELETE = 32;
constexpr std::int32_t DELETE_FAILED = 18;
constexpr std::int32_t INSERT_FAILED = 14;
constexpr std::int32_t CHANGE_FAILED = 16;
constexpr std::int32_t DUPLICATE_KEY = 24;
constexpr std::int32_t SAVE_CHANGES = 33;

// The cursor is put back on return, so the warning after a failed rule is not shown under the
// hourglass.
std::int32_t underHourglass(const Rule& rule)
{
    WaitCursor wait;
    return rule();
}
} // namespace

bool reportRefusedAdd(rt::DataFile& file, const std::vector<const rt::FileKey*>& keys)
{
    if (rt::errorCode() != rt::Error::DuplicateKey)
        return standardWarning(INSERT_FAILED) != 0;
    // A warning that returns 0 does not end the search, and when none of `keys` is duplicated the
    // result is false with no warning shown.
    for (const rt::FileKey* key : keys)
        if (file.duplicate(*key) && standardWarning(DUPLICATE_KEY, key->label()) != 0)
            return true;
    return false;
}

std::int32_t confirmedDelete(const Rule& rule)
{
    if (standardWarning(CONFIRM_DELETE) != rt::Button::Ok)
        return RESP::CANCELLED;
    do {
        if (underHourglass(rule) == 0)
            return RESP::COMPLETED;
    } while (standardWarning(DELETE_FAILED) == rt::Button::Yes);
    return RESP::CANCELLED;
}

ChangeOutcome changeWithRetries(const Rule& rule)
{
    for (;;) {
        if (underHourglass(rule) == 0)
            return ChangeOutcome::Written;
        switch (standardWarning(CHANGE_FAILED)) {
        case rt::Button::Yes:
            // Continues the enclosing loop, so the rule runs again.
            continue;
        case rt::Button::No:
            return ChangeOutcome::Abandoned;
        default:
            return ChangeOutcome::Stay;
        }
    }
}

CloseAnswer whenClosing(bool saved, std::int32_t request, bool edited)
{
    // A delete request closes without a question even when `edited` is true.
    if (saved || (request != REQ::INSERT && request != REQ::CHANGE) || !edited)
        return CloseAnswer::Close;
    switch (standardWarning(SAVE_CHANGES)) {
    case rt::Button::Yes:
        return CloseAnswer::Save;
    case rt::Button::Cancel:
        return CloseAnswer::Stay;
    default:
        return CloseAnswer::Close;
    }
}

} // namespace zavo
