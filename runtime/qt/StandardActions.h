#pragma once
// The menu items whose work the window system does: arranging the documents, the help
// window, and the clipboard in the focused field.

#include <QObject>
#include <QPointer>
#include <QString>

class QMdiArea;
class QTextBrowser;
class QWidget;

namespace rt::qt {

class StandardActions : public QObject {
    Q_OBJECT
public:
    ~StandardActions() override;

    // Does `action` (core/Model.h StdAction) for the frame `frame` with its work area `documents`
    // (either may be null); false for an action that is not one of these.
    bool perform(int action, QWidget* frame, QMdiArea* documents);

private:
    void clipboard(int action);
    void arrangeIcons(QMdiArea& documents);
    void showHelp(const QString& page, QWidget* frame);

    QPointer<QTextBrowser> help_;
};

} // namespace rt::qt
