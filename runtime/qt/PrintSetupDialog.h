#pragma once
// "Print Setup": chooses the printer, or a PDF file, and the paper for the reports printed
// afterwards. A set-up dialog, not a print dialog: it prints nothing and asks for no pages
// and no copies; OK keeps the choice (rt::printing::choose) until it is changed again.

#include <QDialog>

#include "report/Printing.h"

class QComboBox;
class QDialogButtonBox;
class QLineEdit;
class QPushButton;

namespace rt::qt {

class PrintSetupDialog : public QDialog {
    Q_OBJECT
public:
    // Shows `current`: its printer (the default one when blank) or its file, and its paper.
    PrintSetupDialog(const rt::printing::PrinterChoice& current, QWidget* parent);

    // What OK would choose now.
    rt::printing::PrinterChoice choice() const;

    static const char* const PrintToFile; // the printer list's entry for a PDF file

private:
    void buildControls();
    void showChoice(const rt::printing::PrinterChoice& current);
    void printerChanged();
    void fillPapers(const QString& selectKey);
    void browseForFile();
    void updateState();
    bool toFile() const;

    QComboBox* printer_ = nullptr;
    QLineEdit* file_ = nullptr;
    QPushButton* browse_ = nullptr;
    QComboBox* paper_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
};

} // namespace rt::qt
