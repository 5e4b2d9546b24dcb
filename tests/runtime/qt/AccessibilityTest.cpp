// What a screen reader reads of the real widgets: a control's spoken name from what is shown on
// or beside it, and the hand-painted list as a table that follows the procedure's page.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QTest>
#include <string>
#include <vector>

#include "core/Events.h"
#include "core/Window.h"
#include "qt/Accessibility.h"
#include "qt/ListControl.h"
#include "qttesting/TestSession.h"

using namespace rt;
using rt::qt::ListControl;
using rt::qt::TestSession;

namespace {
constexpr char Module[] = "QTTEST$qtfix";
constexpr char Browse[] = "LIST$DOCUMENT";
constexpr int LIST = 1;

struct NameCase {
    const char* structure;
    const char* use;
    const char* name;
};

class SpokenName : public ::testing::TestWithParam<NameCase> {};

TEST_P(SpokenName, ComesFromWhatIsShownOnOrBesideTheControl)
{
    const NameCase& c = GetParam();
    const std::unique_ptr<Window> window = Window::build(Module, c.structure);
    const int field = window->fieldOf(c.use);
    ASSERT_GT(field, 0) << c.use;
    EXPECT_EQ(rt::qt::spokenName(*window, window->controls().at(field - 1)).toStdString(), c.name);
}

INSTANTIATE_TEST_SUITE_P(
    Controls, SpokenName,
    ::testing::Values(NameCase{"FORM$WINDOW", "?NAME", "NAME:"},   // its prompt, without the mnemonic mark
                      NameCase{"FORM$WINDOW", "?ADDR1", "ADDR1:"}, // not the prompt before it
                      NameCase{"TOOLS$WINDOW", "?PGSTOPRINT", "Pages to Print"}, // the label above it
                      NameCase{"TOOLS$WINDOW", "?PAGE", ""},       // "of  5" lies to its right: no label
                      NameCase{"LIST$DOCUMENT", "?LIST", "Browse Records"}, // no prompt: its window's title
                      NameCase{"LIST$DOCUMENT", "?INSERT", ""}),   // a button says its own text
    [](const auto& info) { return std::string(info.param.use + 1) + "_" + std::to_string(info.index); });

// A page of people that the procedure moves down one row at a time, as the browse does.
struct Page : ListSource {
    int top = 1;
    int rowCount() const override { return 5; }
    std::vector<std::string> cells(int r) const override
    {
        return {"Person " + std::to_string(top + r - 1), "Street " + std::to_string(top + r - 1), "", ""};
    }
};

TEST(AccessibleList, ReadsTheShownRowsAndFollowsThePageAndHighlight)
{
    Page page;
    TestSession qt;
    qt.start([&page] {
        auto w = Window::build(Module, Browse);
        w->setSource(LIST, &page);
        w->setSelection(LIST, 1);
        w->open();
        while (w->accept()) {
            // Down on the last row scrolls the page by one; elsewhere the highlight moves.
            if (w->event() == Event::ScrollDown) {
                if (w->selection(LIST) < page.rowCount())
                    w->setSelection(LIST, w->selection(LIST) + 1);
                else
                    ++page.top;
                w->display(LIST);
            }
        }
    });
    auto* list = qt.control<ListControl>(Browse, "?LIST");
    ASSERT_NE(list, nullptr);
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->role(), QAccessible::Table);
    QAccessibleTableInterface* rows = table->tableInterface();
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->rowCount(), 5);
    ASSERT_EQ(rows->columnCount(), 4);
    EXPECT_EQ(rows->columnDescription(1), "ADDR1");
    EXPECT_EQ(rows->cellAt(1, 0)->text(QAccessible::Name), "Person 2");
    EXPECT_EQ(rows->cellAt(4, 1)->text(QAccessible::Name), "Street 5");
    EXPECT_EQ(rows->cellAt(5, 0), nullptr); // past the shown rows
    QAccessibleTableCellInterface* cell = rows->cellAt(0, 1)->tableCellInterface();
    ASSERT_EQ(cell->columnHeaderCells().size(), 1);
    EXPECT_EQ(cell->columnHeaderCells().at(0)->text(QAccessible::Name), "ADDR1");
    EXPECT_EQ(table->childCount(), 4 * 6); // the headers, then the cells row by row
    EXPECT_EQ(table->indexOfChild(rows->cellAt(1, 2)), 4 + 1 * 4 + 2);
    EXPECT_EQ(rows->selectedRows(), QList<int>{0});
    EXPECT_TRUE(rows->cellAt(0, 0)->state().selected);

    list->window()->activateWindow();
    list->setFocus();
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(list, Qt::Key_Down);
        ASSERT_TRUE(qt.settle());
    }
    // Four moves of the highlight, then a page scrolled under a highlight that stays on the
    // last row: the table reads the new page, not the rows it was first asked about.
    EXPECT_EQ(rows->selectedRows(), QList<int>{4});
    EXPECT_EQ(rows->cellAt(4, 0)->text(QAccessible::Name), "Person 6");
    EXPECT_EQ(rows->cellAt(0, 0)->text(QAccessible::Name), "Person 2");
    EXPECT_TRUE(rows->cellAt(4, 0)->state().focused);
    EXPECT_FALSE(rows->cellAt(3, 0)->state().selected);
}

} // namespace
