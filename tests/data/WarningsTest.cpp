/*
 * Checks the standard warnings and the error description by comparing what the user reads, word
 * for word. Each row of a table gives a warning's arguments, the error pending beforehand, the
 * message box expected and the button to press. One parameterized test runs every row in a
 * headless session: it sets the error, raises the warning, compares the box, answers it, then
 * expects either the answer as return value or a second box and a halt. Two plain tests cover
 * numbers outside the table and the description of the pending error, which the warnings quote
 * inside their texts.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/Errors.h"
#include "core/Events.h"
#include "data/Warnings.h"
#include "testing/Headless.h"

using rt::testing::Headless;
namespace Button = rt::Button;

namespace {

// The error left pending before a warning is raised. Driver errors carry their own text and code,
// runtime errors only a number whose wording is looked up, so the table can show both forms inside
// a warning's text.
enum class Pending { None, Driver, Runtime };

void setPending(Pending p)
{
    switch (p) {
    // Clearing is an explicit step, so a row that expects no error can't pick up one left pending
    // by an earlier test in the same process.
    case Pending::None: rt::clearError(); break;
    // The blanks at the end of both strings are deliberate: the expected texts hold neither, so a
    // row using this also checks that text and code are trimmed.
    case Pending::Driver: rt::setDriverError("disk I/O error   ", "1290  "); break; // E: "disk I/O error (1290)"
    case Pending::Runtime: rt::setError(rt::Error::RecordNotFound); break;          // E: "Record Not Found (35)"
    }
}

constexpr const char* Q = rt::Stock::Question;
constexpr const char* X = rt::Stock::Exclamation;
// Buttons are bit flags: a set of them is combined with |, while a default button or an answer is
// a single flag out of the set.
constexpr int YesNo = Button::Yes | Button::No;
constexpr int YesNoCancel = Button::Yes | Button::No | Button::Cancel;
constexpr int OkCancel = Button::Ok | Button::Cancel;

// One showing of one warning. A number has several rows where its outcome depends on the answer
// (2: Yes returns, No halts) or its wording on T1 or the pending error (15, 29, 31).
struct Case {
    int number;
    // T1 can choose the message instead of appearing in it, and its case counts: for warning 29
    // "Down" gives the end of the file and "down" the beginning; for 31 "Put" speaks of making
    // changes and "Putt" of deleting a record.
    const char* t1;
    const char* t2;
    const char* t3;
    Pending pending;
    const char* caption;
    const char* icon;
    int buttons;
    // Kept apart from the answer, so that a row such as 16 (default Cancel, answered Yes) shows
    // that the button pressed is returned and not the default.
    int defaultButton;
    const char* text;
    // Has to be one of the flags in buttons, as it is the button the test presses.
    int answer;
    // Otherwise the text of the second box, shown before the program ends. Use "" and not a null
    // pointer, since the test reads the first character.
    const char* halt; // empty: the warning returns the answer
};

// Texts as the user reads them: T1 "ZAVODEM1  " (trailing blanks are dropped), T2 "NAME", T3 "9".
const Case Catalogue[] = {
    {1, "ZAVODEM1  ", "", "", Pending::Driver, "Invalid File", X, Button::Ok, Button::Ok,
     "Error: (disk I/O error (1290)) accessing ZAVODEM1.  Press OK to end this application.", Button::Ok,
     "Invalid File!"},
    {2, "ZAVODEM1", "", "", Pending::None, "Invalid Key", Q, YesNo, Button::Yes,
     "ZAVODEM1 key file is invalid.  Do you want to rebuild the key?", Button::Yes, ""},
    {2, "ZAVODEM1", "", "", Pending::None, "Invalid Key", Q, YesNo, Button::Yes,
     "ZAVODEM1 key file is invalid.  Do you want to rebuild the key?", Button::No, "Invalid Key!"},
    {3, "ZAVODEM1", "", "", Pending::Runtime, "Key Rebuild Error", X, Button::Ok, Button::Ok,
     "Error: (Record Not Found (35)) repairing key for ZAVODEM1.  Press OK to end this application.", Button::Ok,
     "Error Rebuilding Key!"},
    {4, "ZAVODEM1", "", "", Pending::Driver, "File Creation Error", X, Button::Ok, Button::Ok,
     "Error: (disk I/O error (1290)) creating ZAVODEM1.  Press OK to end this application.", Button::Ok,
     "File Creation Error!"},
    {5, "ZAVODEM1", "", "", Pending::Driver, "File Creation Error", X, Button::Ok, Button::Ok,
     "Error: (disk I/O error (1290)) opening created file:ZAVODEM1.  Press OK to end this application.",
     Button::Ok, "File Creation Error!"},
    {6, "PRINTALL", "", "", Pending::None, "Procedure not defined", X, Button::Ok, Button::Ok,
     "The Procedure PRINTALL has not been defined.", Button::Ok, ""},
    {7, "", "", "", Pending::Runtime, "", X, Button::Ok, Button::Ok,
     "Unable to read keyed record.  Error: Record Not Found (35).  Insert Aborted", Button::Ok, ""},
    {8, "NAME", "9", "", Pending::None, "Range Error", X, Button::Ok, Button::Ok,
     "The value of NAME must be lower than 9.", Button::Ok, ""},
    {9, "NAME", "9", "", Pending::None, "Range Error", X, Button::Ok, Button::Ok,
     "The value of NAME must be higher than 9.", Button::Ok, ""},
    {10, "NAME", "1", "9", Pending::None, "Range Error", X, Button::Ok, Button::Ok,
     "The value of NAME must be between 1 and 9.", Button::Ok, ""},
    {11, "NAME", "ZAVODEM2", "", Pending::None, "Field Contents Error", X, Button::Ok, Button::Ok,
     "The value for NAME must be found in the ZAVODEM2 file.", Button::Ok, ""},
    {12, "ZAVODEM2", "", "", Pending::None, "Referential Integrity Update Error", X, Button::Ok, Button::Ok,
     "This record is referenced from the file ZAVODEM2.  Linking field(s) have been restricted from change and have "
     "been reset to original values.",
     Button::Ok, ""},
    {13, "ZAVODEM2", "", "", Pending::None, "Referential Integrity Delete Error", X, Button::Ok, Button::Ok,
     "This record is referenced from the file ZAVODEM2.  This record cannot be deleted while these references exist.",
     Button::Ok, ""},
    {14, "", "", "", Pending::Driver, "Record Insert Error", X, Button::Ok, Button::Ok,
     "An error was experienced during the update of record.  Error: disk I/O error (1290).", Button::Ok, ""},
    {15, "Record Changed by Another Station", "", "", Pending::None, "Update Operation Error", X, Button::Ok,
     Button::Ok, "This record was changed by another station.", Button::Ok, ""},
    {15, "Record Changed/Deleted by Another Station", "", "", Pending::Runtime, "Update Operation Error", X,
     Button::Ok, Button::Ok,
     "An error (Record Not Found (35)) was experienced when attempting to update a record from the file.  Probable "
     "Cause: Record Changed/Deleted by Another Station.",
     Button::Ok, ""},
    {16, "", "", "", Pending::Driver, "Record Update Error", X, YesNoCancel, Button::Cancel,
     "An error was experienced changing this record.  Do you want to try to save again?", Button::Yes, ""},
    {17, "ZAVODEM1", "", "", Pending::Driver, "Delete Operation Error", X, Button::Ok, Button::Ok,
     "An error (disk I/O error (1290)) was experienced when attempting to delete a record from the file ZAVODEM1.",
     Button::Ok, ""},
    {18, "", "", "", Pending::Driver, "Record Update Error", X, YesNoCancel, Button::Cancel,
     "An error was experienced deleting this record.  Do you want to try to save again?", Button::No, ""},
    {19, "", "", "", Pending::None, "Invalid Request", X, Button::Ok, Button::Ok,
     "This procedure was called to insert a record, however inserts are not allowed for this procedure.  Press OK to "
     "return to the calling procedure",
     Button::Ok, ""},
    {20, "", "", "", Pending::None, "Invalid Request", X, Button::Ok, Button::Ok,
     "This procedure was called to change a record, however changes are not allowed for this procedure.  Press OK to "
     "return to the calling procedure",
     Button::Ok, ""},
    {21, "", "", "", Pending::None, "Invalid Request", X, Button::Ok, Button::Ok,
     "This procedure was called to delete a record, however deletions are not allowed for this procedure.  Press OK "
     "to return to the calling procedure",
     Button::Ok, ""},
    {22, "ZAVODEM1", "", "", Pending::None, "File Creation Not Allowed", X, Button::Ok, Button::Ok,
     "The File ZAVODEM1was not found, and creation of the file is not allowed.  Press OK to end this application.",
     Button::Ok, "File Creation Error!"},
    {23, "", "", "", Pending::None, "Update Cancelled", Q, YesNo, Button::No, "Are you sure you want to cancel?",
     Button::Yes, ""},
    {24, "NPD:KEY_NAME", "", "", Pending::None, "Duplicate Key Error", X, Button::Ok, Button::Ok,
     "Adding this record creates a duplicate entry for the key:NPD:KEY_NAME", Button::Ok, ""},
    {25, "", "", "", Pending::Driver, "Auto Increment Error", X, Button::Retry | Button::Cancel, Button::Cancel,
     "Attempts to automatically number this record have failed.  Error: disk I/O error (1290).", Button::Retry, ""},
    {26, "ZAVODEM1", "", "", Pending::Runtime, "File Load Error", X, Button::Ok, Button::Ok,
     "ZAVODEM1 File Load Error.  Error: Record Not Found (35).", Button::Ok, ""},
    {27, "ZAVODEM1", "", "", Pending::None, "Cancel Request", Q, OkCancel, Button::Cancel,
     "Are you certain you want to stop loading ZAVODEM1?", Button::Cancel, ""},
    {28, "ZAVODEM1", "", "", Pending::None, "File Load Error", X, Button::Ok, Button::Ok,
     "ZAVODEM1 File Load Error.  The file you've requested contains no text.", Button::Ok, ""},
    {29, "Down", "", "", Pending::None, "End of File Error", Q, YesNo, Button::Yes,
     "The end of the viewed file was encountered.  Do you want to start again from the beginning?", Button::Yes, ""},
    {29, "down", "", "", Pending::None, "Beginning of File Error", Q, YesNo, Button::Yes,
     "The beginning of the viewed file was encountered.  Do you want to start again from the end of the file?",
     Button::No, ""},
    {30, "ZAVODEM2", "", "", Pending::Driver, "File Access Error", X, Button::Ok, Button::Ok,
     "File (ZAVODEM2) could not be opened.  Error: disk I/O error (1290).", Button::Ok, ""},
    {31, "Put", "ZAVODEM1", "", Pending::Driver, "Process PUT Error", X, Button::Ok, Button::Ok,
     "An error was experienced when making changes to the ZAVODEM1 file.  Error: disk I/O error (1290)", Button::Ok,
     ""},
    {31, "Putt", "ZAVODEM1", "", Pending::Runtime, "Process DELETE Error", X, Button::Ok, Button::Ok,
     "An error was experienced when deleting a record from the ZAVODEM1 file.  Error: Record Not Found (35)",
     Button::Ok, ""},
    {32, "", "", "", Pending::None, "Confirm Delete", Q, OkCancel, Button::Cancel,
     "You've selected to delete the highlighted record.  Press OK to confirm deletion of this record.", Button::Ok,
     ""},
    {33, "", "", "", Pending::None, "Update Cancelled", Q, YesNoCancel, Button::No,
     "Do you want to save the changes to this record?", Button::Cancel, ""},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
// Without it a failing row would be reported as a dump of raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << "warning " << c.number << " answered " << c.answer; }

class Warnings : public ::testing::TestWithParam<Case> {};

TEST_P(Warnings, ShowsTheCatalogueEntryAndEndsWhereItSays)
{
    const Case& c = GetParam();
    Headless ui;
    // No button has this value, so it still being there after the run proves that the warning
    // never returned.
    int result = -1;
    ui.start([&] {
        // Runs within the started procedure, directly before the warning, so that the error is the
        // one pending when the text is put together.
        setPending(c.pending);
        result = zavo::standardWarning(c.number, c.t1, c.t2, c.t3, "T4 is never shown");
    });
    // The procedure is now waiting in its first box. This pointer is used only until the answer is
    // given; after that the current box is asked for afresh.
    const rt::MessageRequest* box = ui.messageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->caption, c.caption);
    EXPECT_EQ(box->icon, c.icon);
    EXPECT_EQ(box->buttons, c.buttons);
    EXPECT_EQ(box->defaultButton, c.defaultButton);
    EXPECT_EQ(box->text, c.text);
    ui.answer(c.answer);
    // A halting warning needs two answers: the first closes the warning itself, the second the box
    // with the halt text, and only then is the session halted.
    if (*c.halt) {
        ASSERT_NE(ui.messageBox(), nullptr);
        EXPECT_EQ(ui.messageBox()->text, c.halt);
        ui.answer(Button::Ok);
        EXPECT_TRUE(ui.halted());
        EXPECT_EQ(result, -1); // nothing comes back to the caller
    } else {
        EXPECT_EQ(ui.messageBox(), nullptr);
        EXPECT_FALSE(ui.halted());
        EXPECT_EQ(result, c.answer);
    }
}

// The index keeps names unique, which GoogleTest requires, because some numbers have two rows: the
// two for warning 2 become W2_1 and W2_2. Only letters, digits and underscores may appear in a
// name.
std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    return "W" + std::to_string(info.param.number) + "_" + std::to_string(info.index);
}

// The rows are copied, but their strings are pointers, which stay valid because they point to
// literals.
INSTANTIATE_TEST_SUITE_P(Catalogue, Warnings, ::testing::ValuesIn(Catalogue), caseName);

// The table covers 1 to 33, so 0 and 34 are the nearest numbers on either side. The parameterized
// suite is registered as Catalogue/Warnings, so this plain test can share the name Warnings.
TEST(Warnings, ANumberOutsideTheCatalogueShowsNothing)
{
    Headless ui;
    ui.start([] {
        zavo::standardWarning(0, "x");
        zavo::standardWarning(34, "x");
    });
    // Looks at the whole record of messages and not just the current box, so one check covers both
    // calls.
    EXPECT_TRUE(ui.messagesShown().empty());
}

TEST(ErrorDescription, DriverFormRuntimeFormAndTheCutAt150)
{
    struct Case {
        // A function and not a value, because the pending error is shared state: each row must set
        // its own just before the description is read.
        std::function<void()> pending;
        std::string expected;
    };
    // Longer than the limit by itself, so the cut falls inside the text and the code in brackets
    // is lost entirely.
    const std::string longText(160, 'x');
    // Only trailing blanks are dropped, so the code "  10  " keeps its leading ones and reads "(
    // 10)". In the last row the first 150 characters are 140 y's and ten blanks; trimming after
    // the cut leaves the 140. Trimming before it would leave those ten blanks standing.
    const Case cases[] = {
        {[] { rt::setDriverError("database is locked", "5"); }, "database is locked (5)"},
        {[] { rt::setDriverError("disk I/O error  ", "  10  "); }, "disk I/O error (  10)"},
        {[] { rt::setError(rt::Error::KeysInvalid); }, "Keys Need Rebuilding (46)"},
        {[] { rt::setError(0); }, "No error (0)"},
        {[&] { rt::setDriverError(longText, "1"); }, longText.substr(0, 150)},
        // A cut that ends in blanks leaves no trailing blanks.
        {[] { rt::setDriverError(std::string(140, 'y') + "            z", "1"); }, std::string(140, 'y')},
    };
    for (const Case& c : cases) {
        c.pending();
        EXPECT_EQ(zavo::errorDescription(), c.expected);
    }
}

} // namespace
