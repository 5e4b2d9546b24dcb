#pragma once
// The menu items whose work the window system does: arranging the documents, the help
// window, the clipboard in the focused field, and choosing the printer for later reports.

#include <QObject>
#include <QPointer>
#include <QString>

class QLineEdit;
class QMdiArea;
class QTextBrowser;
class QWidget;

namespace rt::qt {

class StandardActions : public QObject {
    Q_OBJECT
public:
    StandardActions();
    ~StandardActions() override;

    // Does `action` (core/Model.h StdAction) for the frame `frame` with its work area `documents`
    // (either may be null); false for an action that is not one of these.
    bool perform(int action, QWidget* frame, QMdiArea* documents);

private:
    void clipboard(int action);
    void showHelp(const QString& page, QWidget* frame);
    void printSetup(QWidget* frame);

    QPointer<QTextBrowser> help_;
    QPointer<QLineEdit> lastField_; // the last field of the program's windows that had the focus
};

} // namespace rt::qt
