/*
 * Lets the user pick a printer or a PDF file together with a paper, and turns the state of the
 * controls into a PrinterChoice. The constructor builds the controls first and then shows the
 * current choice in them. After that, a change of printer refills the papers, and a change of
 * printer or file name sets again what is enabled. The controls hold all the state: choice() reads
 * them afresh on each call.
 */
#include "PrintSetupDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPageSize>
#include <QPrinterInfo>
#include <QPushButton>
#include <QStandardPaths>

namespace rt::qt {

const char* const PrintSetupDialog::PrintToFile = "Print to File (PDF)";

namespace {

// The papers offered for a PDF file: those a report of this program may be printed on.
QList<QPageSize> filePapers()
{
    return {QPageSize(QPageSize::Letter), QPageSize(QPageSize::Legal), QPageSize(QPageSize::A4),
            QPageSize(QPageSize::Envelope10)};
}

} // namespace

PrintSetupDialog::PrintSetupDialog(const rt::printing::PrinterChoice& current, QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Print Setup");
    setObjectName("ZavoPrintSetup");
    buildControls();
    showChoice(current);
    setMinimumWidth(420); // room for a file's path
}

void PrintSetupDialog::buildControls()
{
    printer_ = new QComboBox(this);
    printer_->setObjectName("printer");
    for (const QPrinterInfo& info : QPrinterInfo::availablePrinters())
        printer_->addItem(info.printerName(), info.printerName());
    // Always the last entry, because toFile() knows it by its position; its empty data stands for
    // no printer name.
    printer_->addItem(PrintToFile, QString());

    file_ = new QLineEdit(this);
    file_->setObjectName("file");
    browse_ = new QPushButton("&Browse ...", this);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(file_, 1);
    fileRow->addWidget(browse_);

    paper_ = new QComboBox(this);
    paper_->setObjectName("paper");

    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto* form = new QFormLayout(this);
    form->addRow("&Printer:", printer_);
    auto* fileLabel = new QLabel("&File:", this);
    fileLabel->setBuddy(file_); // a row of two has no buddy of its own
    form->addRow(fileLabel, fileRow);
    form->addRow("P&aper:", paper_);
    form->addRow(buttons_);

    // Connected only now: the first entry added to the printer list already changes its index, and
    // printerChanged() needs the paper list and the buttons to exist.
    connect(printer_, &QComboBox::currentIndexChanged, this, &PrintSetupDialog::printerChanged);
    connect(file_, &QLineEdit::textChanged, this, &PrintSetupDialog::updateState);
    connect(browse_, &QPushButton::clicked, this, &PrintSetupDialog::browseForFile);
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void PrintSetupDialog::showChoice(const rt::printing::PrinterChoice& current)
{
    // The chosen printer, else (none chosen, or gone since) the default one; print to file when
    // that was chosen or there is no printer at all.
    int index = printer_->count() - 1;
    if (current.file.empty()) {
        // The first name still in the list wins; an empty name is skipped, since it would match
        // the empty data of the file entry.
        for (const QString& name : {QString::fromStdString(current.printer), QPrinterInfo::defaultPrinterName()})
            if (const int found = name.isEmpty() ? -1 : printer_->findData(name); found >= 0) {
                index = found;
                break;
            }
    }
    {
        // Keeps printerChanged() from filling the papers with the printer's default first; they
        // are filled once below, with the chosen paper.
        const QSignalBlocker quiet(printer_);
        printer_->setCurrentIndex(index);
    }
    file_->setText(QString::fromStdString(current.file));
    fillPapers(QString::fromStdString(current.paper));
    // Called outright, as setText() signals nothing when the text stays the same, for instance
    // empty.
    updateState();
}

// With two printers the list has three entries, so index 2 means the file. With no printer, index
// 0 does.
bool PrintSetupDialog::toFile() const { return printer_->currentIndex() == printer_->count() - 1; }

// Another printer offers its own papers, starting at its default.
void PrintSetupDialog::printerChanged()
{
    fillPapers(QString());
    updateState();
}

void PrintSetupDialog::fillPapers(const QString& selectKey)
{
    const QPrinterInfo info = QPrinterInfo::printerInfo(printer_->currentData().toString());
    const QList<QPageSize> papers = toFile() ? filePapers() : info.supportedPageSizes();
    // Papers are matched by their QPageSize key, the same value choice() hands out, not by the
    // name shown. Without a key to select, a file starts at Letter and a printer at its own
    // default.
    const QString preferred = !selectKey.isEmpty() ? selectKey
                              : toFile()           ? QPageSize(QPageSize::Letter).key()
                                                   : info.defaultPageSize().key();
    paper_->clear();
    for (const QPageSize& size : papers)
        paper_->addItem(size.name(), size.key());
    const int found = paper_->findData(preferred);
    // A paper this printer doesn't offer falls back to the first one. If the printer reports no
    // papers, nothing is selected and choice() gives an empty paper.
    paper_->setCurrentIndex(found >= 0 ? found : 0);
}

void PrintSetupDialog::browseForFile()
{
    QString start = file_->text();
    if (start.isEmpty())
        start = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + "/Report.pdf";
    const QString chosen = QFileDialog::getSaveFileName(this, "Print to File", start, "PDF files (*.pdf)");
    // A cancelled file dialog returns an empty name and leaves the field as it was; a new name
    // reaches updateState() through textChanged.
    if (!chosen.isEmpty())
        file_->setText(chosen);
}

// The file row is for printing to a file only, and printing to a file needs a file name.
void PrintSetupDialog::updateState()
{
    file_->setEnabled(toFile());
    browse_->setEnabled(toFile());
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(!toFile() || !file_->text().trimmed().isEmpty());
}

// Fills either the file or the printer and leaves the other empty; showChoice() relies on this,
// taking an empty file to mean a printer.
rt::printing::PrinterChoice PrintSetupDialog::choice() const
{
    rt::printing::PrinterChoice c;
    c.paper = paper_->currentData().toString().toStdString();
    if (toFile())
        c.file = file_->text().trimmed().toStdString();
    else
        c.printer = printer_->currentData().toString().toStdString();
    return c;
}

} // namespace rt::qt
