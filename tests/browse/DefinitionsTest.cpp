// Every control the browse and the forms refer to by number is where the definitions put it.
#include <gtest/gtest.h>

#include "browse/Fields.h"
#include "core/ListFormat.h"
#include "core/Window.h"
#include "testing/Headless.h"

namespace {

// Builds the browse, person form and relation form windows from their definitions and compares
// what comes out with what the program expects. One table pairs a control's name in a definition
// with the number the code uses for it, and the first test looks each name up in a freshly built
// window. The second test counts the numbered controls, so a control that the table lacks is
// noticed too. The last test holds titles, fonts, sizes and list columns to literal values. The
// tests share only constants, so they can run in any order.
struct FieldCase {
    const char* module;
    const char* structure;
    const char* use;
    int field;
};

constexpr char Browse[] = "BROWSEBYNAME$BROWSEWINDOW";
constexpr char Person[] = "UPDATEPROC$FORMWINDOW";
constexpr char Relation[] = "ZEVEZICUPDATE$FORMWINDOW";

// The rows come to 7 for the browse, 15 for the person form and 5 for the relation form, the same
// figures the counting test expects. A control added to a definition needs a row here and a higher
// count there. Names such as ?LIST and ?OK occur in more than one window, so a row is found only
// by module, structure and name together.
const FieldCase Fields[] = {
    {"ZAVODEMO$zavod002", Browse, "?LIST", BrowseWindow::LIST},
    {"ZAVODEMO$zavod002", Browse, "?INSERT", BrowseWindow::INSERT},
    {"ZAVODEMO$zavod002", Browse, "?CHANGE", BrowseWindow::CHANGE},
    {"ZAVODEMO$zavod002", Browse, "?DELETE", BrowseWindow::DELETE},
    {"ZAVODEMO$zavod002", Browse, "?SELECT", BrowseWindow::SELECT},
    {"ZAVODEMO$zavod002", Browse, "?CLOSE", BrowseWindow::CLOSE},
    {"ZAVODEMO$zavod002", Browse, "?ENVELOPE", BrowseWindow::ENVELOPE},
    {"ZAVODEMO$zavod004", Person, "?NPD:NAME:PROMPT", PersonForm::NPD_NAME_PROMPT},
    {"ZAVODEMO$zavod004", Person, "?NPD:NAME", PersonForm::NPD_NAME},
    {"ZAVODEMO$zavod004", Person, "?LIST", PersonForm::LIST},
    {"ZAVODEMO$zavod004", Person, "?NPD:ADDR1:PROMPT", PersonForm::NPD_ADDR1_PROMPT},
    {"ZAVODEMO$zavod004", Person, "?NPD:ADDR1", PersonForm::NPD_ADDR1},
    {"ZAVODEMO$zavod004", Person, "?NPD:ADDR2:PROMPT", PersonForm::NPD_ADDR2_PROMPT},
    {"ZAVODEMO$zavod004", Person, "?NPD:ADDR2", PersonForm::NPD_ADDR2},
    {"ZAVODEMO$zavod004", Person, "?NPD:ADDR3:PROMPT", PersonForm::NPD_ADDR3_PROMPT},
    {"ZAVODEMO$zavod004", Person, "?INSERT", PersonForm::INSERT},
    {"ZAVODEMO$zavod004", Person, "?CHANGE", PersonForm::CHANGE},
    {"ZAVODEMO$zavod004", Person, "?DELETE", PersonForm::DELETE},
    {"ZAVODEMO$zavod004", Person, "?NPD:ADDR3", PersonForm::NPD_ADDR3},
    {"ZAVODEMO$zavod004", Person, "?ACTIONMESSAGE", PersonForm::ACTIONMESSAGE},
    {"ZAVODEMO$zavod004", Person, "?OK", PersonForm::OK},
    {"ZAVODEMO$zavod004", Person, "?CANCEL", PersonForm::CANCEL},
    {"ZAVODEMO$zavod003", Relation, "?CHI:CHILDNAME:PROMPT", RelationForm::CHI_CHILDNAME_PROMPT},
    {"ZAVODEMO$zavod003", Relation, "?CHI:CHILDNAME", RelationForm::CHI_CHILDNAME},
    {"ZAVODEMO$zavod003", Relation, "?OK", RelationForm::OK},
    {"ZAVODEMO$zavod003", Relation, "?CANCEL", RelationForm::CANCEL},
    {"ZAVODEMO$zavod003", Relation, "?ACTIONMESSAGE", RelationForm::ACTIONMESSAGE},
};

} // namespace

TEST(BrowseDefinitions, EveryFieldTheCodeUsesHasItsNumber)
{
    // Declared before the windows, so it is destroyed after them.
    rt::testing::Headless ui;
    for (const FieldCase& c : Fields) {
        auto window = rt::Window::build(c.module, c.structure);
        // EXPECT lets the loop go on after a mismatch, so one run lists all the numbers that have
        // moved.
        EXPECT_EQ(window->fieldOf(c.use), c.field) << c.structure << " " << c.use;
    }
}

TEST(BrowseDefinitions, NoWindowHasControlsTheCodeDoesNotKnow)
{
    rt::testing::Headless ui;
    struct Count {
        const char* module;
        const char* structure;
        int fields;
    };
    // Needed because the table test passes even when a window has gained a control that no row
    // mentions.
    for (const Count& c : {Count{"ZAVODEMO$zavod002", Browse, 7}, Count{"ZAVODEMO$zavod004", Person, 15},
                           Count{"ZAVODEMO$zavod003", Relation, 5}}) {
        auto window = rt::Window::build(c.module, c.structure);
        int numbered = 0;
        // The comparison adds 1 for a field number above zero and 0 otherwise, so controls
        // numbered zero or below may come and go without failing the test.
        for (const rt::Control& control : window->controls())
            numbered += control.field > 0;
        EXPECT_EQ(numbered, c.fields) << c.structure;
    }
}

TEST(BrowseDefinitions, WindowsAndListsAsTheUserSeesThem)
{
    rt::testing::Headless ui;
    auto browse = rt::Window::build("ZAVODEMO$zavod002", Browse);
    EXPECT_EQ(browse->type(), rt::WindowType::Document);
    EXPECT_EQ(browse->title(), "Browse Records");
    EXPECT_EQ(browse->font().name, "System");
    EXPECT_EQ(browse->font().size, 10);
    EXPECT_EQ(browse->font().weight, 700);
    EXPECT_EQ(browse->rowCount(BrowseWindow::LIST), 11);
    const rt::Control* list = browse->control(BrowseWindow::LIST);
    EXPECT_EQ(list->help, "Browsing Records");
    EXPECT_TRUE(list->vscroll);
    const auto columns = rt::parseListFormat(list->format);
    // ASSERT ends the test here, since the loop below indexes four columns and would read past the
    // end of a shorter list.
    ASSERT_EQ(columns.size(), 4u);
    const char* headers[] = {"NAME", "ADDR1", "ADDR2", "ADDR3"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(columns[i].header, headers[i]);
        EXPECT_EQ(columns[i].width, 100);
        EXPECT_EQ(columns[i].indent, 1);
        EXPECT_TRUE(columns[i].rightLine);
        // ForeignNamesTest relies on the same width: it expects a longer stored name to show as
        // its first 25 characters.
        EXPECT_EQ(columns[i].picture, "s25");
    }

    auto person = rt::Window::build("ZAVODEMO$zavod004", Person);
    EXPECT_EQ(person->type(), rt::WindowType::Window);
    EXPECT_EQ(person->title(), "Update Record ...");
    EXPECT_EQ(person->rowCount(PersonForm::LIST), 6);
    const auto relationColumns = rt::parseListFormat(person->control(PersonForm::LIST)->format);
    // Stops the test before column 0 of an empty list could be read.
    ASSERT_EQ(relationColumns.size(), 1u);
    EXPECT_EQ(relationColumns[0].header, "Relation");
    EXPECT_EQ(relationColumns[0].width, 80);
    EXPECT_EQ(relationColumns[0].picture, "s20");

    auto relation = rt::Window::build("ZAVODEMO$zavod003", Relation);
    EXPECT_EQ(relation->title(), "Update Records...");
    // Only the left edge and width are pinned; y and height are not compared.
    EXPECT_EQ(relation->geometry().x, 18);
    EXPECT_EQ(relation->geometry().w, 225);
}
