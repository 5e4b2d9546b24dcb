// "&Print Setup ..." with the private CUPS server's two queues (tests/cups): a set-up dialog
// whose choice of printer, paper or PDF file holds for the reports printed afterwards.

#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QPushButton>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

#include "CupsServer.h"
#include "core/Binding.h"
#include "core/FixedText.h"
#include "core/Model.h"
#include "qt/PrintSetupDialog.h"
#include "qt/StandardActions.h"
#include "report/Printing.h"
#include "report/Report.h"

namespace {

using rt::qt::PrintSetupDialog;

// The printer choice outlives a dialog and a report, so it is cleared both before and after each
// test; otherwise one test's printer would show up in the next.
class PrintSetup : public ::testing::Test {
protected:
    void SetUp() override
    {
        rt::printing::useSystemPrinter();
        rt::printing::choose({});
        // Jobs already on the server stay there; remembering the last id lets jobsAfter count only
        // what this test printed.
        firstJob = cupstest::lastJobId();
    }
    void TearDown() override { rt::printing::choose({}); }

    // Chooses "&Print Setup ..." of the frame: the dialog it opens.
    PrintSetupDialog& open()
    {
        // The action returns while the dialog is still up, so the test can work its controls. The
        // dialog is looked up among the frame's children, so an earlier one has to be deleted
        // before the next is opened.
        actions.perform(rt::StdAction::PrintSetup, &frame, nullptr);
        auto* dialog = frame.findChild<PrintSetupDialog*>();
        EXPECT_NE(dialog, nullptr);
        return *dialog;
    }
    static QComboBox& combo(PrintSetupDialog& d, const char* name) { return *d.findChild<QComboBox*>(name); }
    // The text must match an entry exactly; findText gives -1 for a missing one. A failed ASSERT
    // leaves only this helper, not the calling test.
    static void select(QComboBox& box, const QString& text)
    {
        const int i = box.findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        box.setCurrentIndex(i);
    }
    static void accept(PrintSetupDialog& d)
    {
        d.accept();
        delete &d; // closed: gone, as WA_DeleteOnClose would have it after the event loop
    }

    // Three labels, printed directly, as a report would after the set-up.
    static void printLabels()
    {
        // The report is bound to this buffer, which is declared first and so outlives it.
        char name[25];
        rt::assignText(name, "Ana Kovac");
        auto report = rt::Report::build("ZAVODEMO$zavod007", "TWOUPLABELS$REPORT", {{"?NPD:NAME", rt::bindText(name)}});
        report->open();
        // The labels between one open and close make a single print job: two calls of this helper
        // give two jobs, not six.
        for (int i = 0; i < 3; ++i)
            report->print("?LABEL");
        report->close();
    }

    QWidget frame;
    rt::qt::StandardActions actions;
    int firstJob = 0;
};

TEST_F(PrintSetup, IsASetUpDialogNotAPrintDialog)
{
    PrintSetupDialog& dialog = open();
    EXPECT_EQ(dialog.windowTitle(), "Print Setup");
    EXPECT_TRUE(dialog.findChildren<QSpinBox*>().isEmpty()) << "no copies, no page range";
    QStringList buttons;
    // The mnemonic marks are removed and the texts sorted, so the comparison depends on neither
    // shortcuts nor the order of the child widgets.
    for (QAbstractButton* b : dialog.findChildren<QAbstractButton*>())
        buttons << b->text().remove('&');
    buttons.sort();
    EXPECT_EQ(buttons, QStringList({"Browse ...", "Cancel", "OK"})) << "no Print button";
    QComboBox& printers = combo(dialog, "printer");
    QStringList names;
    for (int i = 0; i < printers.count(); ++i)
        names << printers.itemText(i);
    EXPECT_EQ(names, QStringList({QString::fromStdString(cupstest::a4Queue().name),
                                  QString::fromStdString(cupstest::letterQueue().name), PrintSetupDialog::PrintToFile}));
    EXPECT_EQ(printers.currentText().toStdString(), cupstest::letterQueue().name) << "the default printer";
    // An entry's data is the paper's media name, while its text is what the user reads.
    EXPECT_EQ(combo(dialog, "paper").currentData().toString(), "Letter") << "its default paper";
    EXPECT_FALSE(dialog.findChild<QLineEdit*>("file")->isEnabled());
    select(printers, QString::fromStdString(cupstest::a4Queue().name));
    EXPECT_EQ(combo(dialog, "paper").currentData().toString(), "A4") << "another printer starts at its own default";
    dialog.reject();
    EXPECT_EQ(rt::printing::choice(), rt::printing::PrinterChoice{}) << "Cancel chooses nothing";
    // Deleted by hand, so that the next open() cannot find this rejected dialog again.
    delete &dialog;

    rt::printing::choose({"GoneSince", "", ""});
    EXPECT_EQ(combo(open(), "printer").currentText().toStdString(), cupstest::letterQueue().name)
        << "a chosen printer that has gone shows the default one";
}

struct QueueChoice {
    const char* name;
    // A flag instead of a name: the queue's name is asked for when the test runs.
    bool a4Queue;
    const char* paper; // shown in the paper list
    // The media name the job must carry, which can differ from the shown text: "US Legal" is
    // printed as "Legal".
    std::string media;
};
void PrintTo(const QueueChoice& c, std::ostream* os) { *os << c.name; }

// PrintSetup is already a Test, so only the parameter interface is added; TestWithParam would
// bring in a second Test base.
class ChosenQueue : public PrintSetup, public ::testing::WithParamInterface<QueueChoice> {};

TEST_P(ChosenQueue, TheNextReportGoesThereOnThatPaperAndTheDialogShowsItAgain)
{
    const QueueChoice& c = GetParam();
    const std::string queue = c.a4Queue ? cupstest::a4Queue().name : cupstest::letterQueue().name;
    {
        PrintSetupDialog& dialog = open();
        // The printer goes first: changing it sets the paper back to that queue's default and
        // would undo an earlier paper choice.
        select(combo(dialog, "printer"), QString::fromStdString(queue));
        select(combo(dialog, "paper"), c.paper);
        accept(dialog);
    }
    printLabels();
    printLabels();
    const auto jobs = cupstest::jobsAfter(firstJob);
    ASSERT_EQ(jobs.size(), 2u) << "the choice holds for every later report";
    for (const cupstest::Job& job : jobs) {
        EXPECT_EQ(job.printer, queue);
        EXPECT_EQ(job.media, c.media);
        EXPECT_EQ(job.title, "Labels");
    }
    PrintSetupDialog& again = open();
    EXPECT_EQ(combo(again, "printer").currentText().toStdString(), queue);
    EXPECT_EQ(combo(again, "paper").currentText(), c.paper);
}

// Each case departs from a default: the A4 queue is not the default printer, and Legal is not the
// letter queue's default paper, so neither passes if the choice is ignored.
INSTANTIATE_TEST_SUITE_P(Queues, ChosenQueue,
                         ::testing::Values(QueueChoice{"A4Queue", true, "A4", "A4"},
                                           QueueChoice{"LetterQueueOnLegal", false, "US Legal", "Legal"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrintSetup, PrintToFileWritesTheNamedFileAndIsShownAgain)
{
    // The folder is deleted with its contents when this object goes, so it has to last until the
    // file has been checked.
    QTemporaryDir folder;
    const QString file = folder.path() + "/setup.pdf";
    {
        PrintSetupDialog& dialog = open();
        select(combo(dialog, "printer"), PrintSetupDialog::PrintToFile);
        auto* name = dialog.findChild<QLineEdit*>("file");
        EXPECT_TRUE(name->isEnabled());
        QPushButton* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        EXPECT_FALSE(ok->isEnabled()) << "no file named yet";
        name->setText(file);
        EXPECT_TRUE(ok->isEnabled());
        accept(dialog);
    }
    printLabels();
    // The size is 0 for a missing file as well as an empty one, so this checks both.
    EXPECT_TRUE(QFileInfo(file).size() > 0) << "the chosen file is written";
    EXPECT_EQ(rt::printing::lastOutput(), file.toStdString());
    EXPECT_TRUE(cupstest::jobsAfter(firstJob).empty()) << "and no queue gets the report";
    PrintSetupDialog& again = open();
    EXPECT_EQ(combo(again, "printer").currentText(), PrintSetupDialog::PrintToFile);
    EXPECT_EQ(again.findChild<QLineEdit*>("file")->text(), file);
}

} // namespace
