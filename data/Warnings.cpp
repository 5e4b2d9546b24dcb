/*
 * Turns a warning number into a message box by way of a fixed table, and builds the opening of
 * data files on top of that. standardWarning describes the thread's current error, picks the form
 * of the warning, fills in its template, shows the box and, where the table says so, halts.
 * standardFileCheck opens a file and passes a missing file or damaged keys to helpers that report
 * through the same warnings. The current error links these steps: it must still be that of the
 * failed call when the warning is raised.
 */
#include "data/Warnings.h"

#include <array>
#include <filesystem>

#include "core/Errors.h"
#include "core/Events.h"
#include "core/FixedText.h"
#include "core/Runtime.h"
#include "files/DataFile.h"
#include "files/StoreChoice.h"

namespace zavo {

namespace {
using rt::Button::Cancel;
using rt::Button::No;
using rt::Button::Ok;
using rt::Button::Retry;
using rt::Button::Yes;

enum class Icon { Exclamation, Question };
// When the program ends after the box.
enum class Ends { Never, Always, OnNo };
// Which texts decide between a warning's two forms.
enum class Form { One, ErrorPending, T1IsDown, T1IsPut };

// Texts are templates: %1, %2, %3 stand for T1..T3 and %E for the error description, joined
// with exactly the blanks written here.
struct Warning {
    // Entries are filled by position. The members with defaults come last so that a plain warning
    // can stop after its text; one with a second form has to write out Ends::Never and an empty
    // halt text to reach `form`.
    const char* caption;
    Icon icon;
    int buttons;
    int defaultButton;
    const char* text;
    Ends ends = Ends::Never;
    // Handed to rt::halt, so it matters only where `ends` is not Never.
    const char* halt = "";
    Form form = Form::One;
    const char* otherCaption = ""; // the second form, when `form` holds
    const char* otherText = "";
};

// Both the size of the table and the upper bound checked by standardWarning, so it must grow with
// the table. An entry too many does not compile, but one too few does, and leaves an element whose
// text is a null pointer.
constexpr int Count = 33;
// Warning n sits at index n - 1 and callers pass the numbers as literals, so entries must keep
// their order and new ones go at the end. Warnings 15, 29 and 31 have two forms. For 15 the
// pending error decides: the update rules clear it first to say that another station changed the
// record, and leave it set to have the failure described.
const std::array<Warning, Count> Catalogue = {{
    /* 1 */ {"Invalid File", Icon::Exclamation, Ok, Ok,
             "Error: (%E) accessing %1.  Press OK to end this application.", Ends::Always, "Invalid File!"},
    /* 2 */ {"Invalid Key", Icon::Question, Yes | No, Yes,
             "%1 key file is invalid.  Do you want to rebuild the key?", Ends::OnNo, "Invalid Key!"},
    /* 3 */ {"Key Rebuild Error", Icon::Exclamation, Ok, Ok,
             "Error: (%E) repairing key for %1.  Press OK to end this application.", Ends::Always,
             "Error Rebuilding Key!"},
    /* 4 */ {"File Creation Error", Icon::Exclamation, Ok, Ok,
             "Error: (%E) creating %1.  Press OK to end this application.", Ends::Always, "File Creation Error!"},
    /* 5 */ {"File Creation Error", Icon::Exclamation, Ok, Ok,
             "Error: (%E) opening created file:%1.  Press OK to end this application.", Ends::Always,
             "File Creation Error!"},
    /* 6 */ {"Procedure not defined", Icon::Exclamation, Ok, Ok, "The Procedure %1 has not been defined."},
    /* 7 */ {"", Icon::Exclamation, Ok, Ok, "Unable to read keyed record.  Error: %E.  Insert Aborted"},
    /* 8 */ {"Range Error", Icon::Exclamation, Ok, Ok, "The value of %1 must be lower than %2."},
    /* 9 */ {"Range Error", Icon::Exclamation, Ok, Ok, "The value of %1 must be higher than %2."},
    /* 10 */ {"Range Error", Icon::Exclamation, Ok, Ok, "The value of %1 must be between %2 and %3."},
    /* 11 */ {"Field Contents Error", Icon::Exclamation, Ok, Ok, "The value for %1 must be found in the %2 file."},
    /* 12 */ {"Referential Integrity Update Error", Icon::Exclamation, Ok, Ok,
              "This record is referenced from the file %1.  Linking field(s) have been restricted from change and "
              "have been reset to original values."},
    /* 13 */ {"Referential Integrity Delete Error", Icon::Exclamation, Ok, Ok,
              "This record is referenced from the file %1.  This record cannot be deleted while these references "
              "exist."},
    /* 14 */ {"Record Insert Error", Icon::Exclamation, Ok, Ok,
              "An error was experienced during the update of record.  Error: %E."},
    /* 15 */ {"Update Operation Error", Icon::Exclamation, Ok, Ok, "This record was changed by another station.",
              Ends::Never, "", Form::ErrorPending, "Update Operation Error",
              "An error (%E) was experienced when attempting to update a record from the file.  Probable Cause: %1."},
    /* 16 */ {"Record Update Error", Icon::Exclamation, Yes | No | Cancel, Cancel,
              "An error was experienced changing this record.  Do you want to try to save again?"},
    /* 17 */ {"Delete Operation Error", Icon::Exclamation, Ok, Ok,
              "An error (%E) was experienced when attempting to delete a record from the file %1."},
    /* 18 */ {"Record Update Error", Icon::Exclamation, Yes | No | Cancel, Cancel,
              "An error was experienced deleting this record.  Do you want to try to save again?"},
    /* 19 */ {"Invalid Request", Icon::Exclamation, Ok, Ok,
              "This procedure was called to insert a record, however inserts are not allowed for this procedure.  "
              "Press OK to return to the calling procedure"},
    /* 20 */ {"Invalid Request", Icon::Exclamation, Ok, Ok,
              "This procedure was called to change a record, however changes are not allowed for this procedure.  "
              "Press OK to return to the calling procedure"},
    /* 21 */ {"Invalid Request", Icon::Exclamation, Ok, Ok,
              "This procedure was called to delete a record, however deletions are not allowed for this procedure.  "
              "Press OK to return to the calling procedure"},
    /* 22 */ {"File Creation Not Allowed", Icon::Exclamation, Ok, Ok,
              "The File %1was not found, and creation of the file is not allowed.  Press OK to end this "
              "application.",
              Ends::Always, "File Creation Error!"},
    /* 23 */ {"Update Cancelled", Icon::Question, Yes | No, No, "Are you sure you want to cancel?"},
    /* 24 */ {"Duplicate Key Error", Icon::Exclamation, Ok, Ok,
              "Adding this record creates a duplicate entry for the key:%1"},
    /* 25 */ {"Auto Increment Error", Icon::Exclamation, Retry | Cancel, Cancel,
              "Attempts to automatically number this record have failed.  Error: %E."},
    /* 26 */ {"File Load Error", Icon::Exclamation, Ok, Ok, "%1 File Load Error.  Error: %E."},
    /* 27 */ {"Cancel Request", Icon::Question, Ok | Cancel, Cancel, "Are you certain you want to stop loading %1?"},
    /* 28 */ {"File Load Error", Icon::Exclamation, Ok, Ok,
              "%1 File Load Error.  The file you've requested contains no text."},
    /* 29 */ {"Beginning of File Error", Icon::Question, Yes | No, Yes,
              "The beginning of the viewed file was encountered.  Do you want to start again from the end of the "
              "file?",
              Ends::Never, "", Form::T1IsDown, "End of File Error",
              "The end of the viewed file was encountered.  Do you want to start again from the beginning?"},
    /* 30 */ {"File Access Error", Icon::Exclamation, Ok, Ok, "File (%1) could not be opened.  Error: %E."},
    /* 31 */ {"Process DELETE Error", Icon::Exclamation, Ok, Ok,
              "An error was experienced when deleting a record from the %2 file.  Error: %E", Ends::Never, "",
              Form::T1IsPut, "Process PUT Error",
              "An error was experienced when making changes to the %2 file.  Error: %E"},
    /* 32 */ {"Confirm Delete", Icon::Question, Ok | Cancel, Cancel,
              "You've selected to delete the highlighted record.  Press OK to confirm deletion of this record."},
    /* 33 */ {"Update Cancelled", Icon::Question, Yes | No | Cancel, No,
              "Do you want to save the changes to this record?"},
}};

// Copies the template in one pass from left to right, so inserted texts are not searched again: a
// T1 that itself holds "%2" appears as it is. With T1 "ZAVODEM1", the end of warning 17, "from the
// file %1.", becomes "from the file ZAVODEM1."
std::string compose(std::string_view text, const std::array<std::string, 3>& t, const std::string& e)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A '%' that ends the text or precedes some other character falls through and is copied
        // like the rest; the length test keeps the look ahead inside the text.
        if (text[i] == '%' && i + 1 < text.size()) {
            const char what = text[i + 1];
            if (what == 'E') {
                out += e;
                ++i;
                continue;
            }
            if (what >= '1' && what <= '3') {
                // The digit '1' gives index 0. The extra step of i then skips the digit, as the
                // loop itself only passes the '%'.
                out += t[std::size_t(what - '1')];
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// The comparisons are exact, case included, and expect t1 already clipped. For warning 29 "Down"
// picks the end-of-file form and anything else, an empty text too, the beginning-of-file form. In
// 29 and 31 T1 is only this switch and is not shown, which is why 31 names its file with %2.
bool secondForm(const Warning& w, std::string_view t1)
{
    switch (w.form) {
    case Form::One: return false;
    case Form::ErrorPending: return rt::errorCode() != 0;
    case Form::T1IsDown: return t1 == "Down";
    case Form::T1IsPut: return t1 == "Put";
    }
    // Each enumerator returns above; this covers a value outside the enumeration.
    return false;
}
} // namespace

std::string errorDescription()
{
    // FileSystemError is one code for whatever the driver reports, so the number alone would tell
    // little; the driver's own text and code are used in its place.
    const int code = rt::errorCode();
    const std::string text = code == rt::Error::FileSystemError
                                 ? rt::clip(rt::fileError()) + " (" + rt::clip(rt::fileErrorCode()) + ")"
                                 : rt::clip(rt::error()) + " (" + std::to_string(code) + ")";
    constexpr std::size_t Width = 150;
    // The limit is in characters but substr cuts by bytes, so fittingBytes converts between them
    // for UTF-8 text. The outer clip is needed because the cut may fall just after a blank.
    return rt::clip(std::string_view(text).substr(0, rt::fittingBytes(text, text.size(), Width)));
}

std::int32_t standardWarning(std::int32_t number, std::string_view t1, std::string_view t2, std::string_view t3,
                             std::string_view /*t4: accepted, never shown*/)
{
    // An unknown number shows no box and returns 0, and does not end the program.
    if (number < 1 || number > Count)
        return 0;
    const Warning& w = Catalogue[std::size_t(number - 1)];
    // Taken before the box opens, so whatever runs while the user reads it cannot alter the error
    // described.
    const std::string e = errorDescription();
    // Clipping lets callers pass blank-padded fields: no gap appears in the sentence, and a padded
    // "Down" still matches in secondForm.
    const std::array<std::string, 3> t = {rt::clip(t1), rt::clip(t2), rt::clip(t3)};
    const bool other = secondForm(w, t[0]);
    const std::string text = compose(other ? w.otherText : w.text, t, e);
    const char* caption = other ? w.otherCaption : w.caption;
    const char* icon = w.icon == Icon::Question ? rt::Stock::Question : rt::Stock::Exclamation;
    const int answer = rt::message(text, caption, icon, w.buttons, w.defaultButton);
    // Warning 2 is the one that ends on No; after Yes it returns, and the caller goes on with the
    // rebuild.
    if (w.ends == Ends::Always || (w.ends == Ends::OnNo && answer == No))
        rt::halt(w.halt);
    return answer;
}

namespace {
// The current error, or 0 when the last step left none.
int outcome() { return rt::errorCode(); }

// A file of the SQLite store is named by its whole path, so that a file that cannot be made
// says in which folder; a server's table (no folder) by its name.
std::string createdName(const rt::DataFile& file)
{
    const std::string path = file.path();
    if (path.find('/') == std::string::npos)
        return file.name();
    // Works on the text of the path without needing the file to exist, which matters as its
    // creation may just have failed. With /w as the current folder, "data/../x" becomes "/w/x".
    return std::filesystem::absolute(path).lexically_normal().string();
}

// Warnings 4 and 5 both end the program, so the open runs only after a successful create, and a
// return from here means that the file is open.
void createMissing(rt::DataFile& file)
{
    file.create();
    if (outcome() != 0)
        standardWarning(4, createdName(file));
    file.open(rt::SharedReadWrite);
    if (outcome() != 0)
        standardWarning(5, createdName(file));
}

void rebuildKeys(rt::DataFile& file)
{
    rebuildDamagedKeys(file);
    // Repeats the open that the damaged keys refused. Its result is not judged here: the error is
    // left for standardFileCheck to test.
    file.open(rt::SharedReadWrite);
}
} // namespace

bool rebuildDamagedKeys(rt::DataFile& file)
{
    standardWarning(2, file.name()); // ends the program on No
    file.build();
    if (outcome() != 0)
        standardWarning(3, file.name()); // ends the program
    return true;
}

bool standardFileCheck(rt::DataFile& file)
{
    file.open(rt::SharedReadWrite);
    switch (outcome()) {
    case 0:
    // Counts as success although the error code is not cleared here, so callers should go by the
    // returned value and not by the error.
    case rt::Error::FileAlreadyOpen:
        return true;
    case rt::Error::FileNotFound:
        createMissing(file);
        return true;
    case rt::Error::InvalidRecordDeclaration:
        // Ends the program, so the return below it is not reached.
        standardWarning(1, file.name());
        return true;
    case rt::Error::KeysInvalid:
        rebuildKeys(file);
        // Leaves the switch instead of returning true, because the open after the rebuild can
        // still fail, for instance when the server drops out meanwhile.
        break;
    default:
        break;
    }
    // Holds only after a key rebuild; the default case arrives here with its error still set.
    if (outcome() == 0)
        return true;
    // Asked before the box, since the server may come back while the box waits and the answer must
    // concern the open that failed.
    const bool outage = rt::files::storeOutOfReach();
    standardWarning(30, file.name());
    if (outage)
        return false;
    rt::halt("Disk Error");
}

} // namespace zavo
