#include "StandardActions.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTextBrowser>
#include <QUrl>

#include "Arrangement.h"
#include "PrintSetupDialog.h"
#include "WindowView.h"
#include "core/Model.h"
#include "report/Printing.h"

namespace rt::qt {

namespace {
// The line edit that holds the text of `widget` (an entry, a combo box, a spin box), or null.
QLineEdit* editorOf(QWidget* widget)
{
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return edit;
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        return combo->lineEdit();
    if (qobject_cast<QAbstractSpinBox*>(widget))
        return widget->findChild<QLineEdit*>();
    return nullptr;
}
} // namespace

StandardActions::StandardActions()
{
    // Choosing from the frame's menu makes the frame the active window; the field the user
    // was working in, in a form as well as a document, is the one the clipboard items mean.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (QLineEdit* edit = editorOf(now); edit && WindowView::of(now))
            lastField_ = edit;
    });
}
StandardActions::~StandardActions() { delete help_.data(); }

bool StandardActions::perform(int action, QWidget* frame, QMdiArea* documents)
{
    switch (action) {
    case StdAction::Tile:
        if (documents)
            tile(*documents);
        return true;
    case StdAction::Cascade:
        if (documents)
            cascade(*documents);
        return true;
    case StdAction::Arrange:
        if (documents)
            arrangeIcons(*documents);
        return true;
    case StdAction::HelpIndex:
        showHelp(":/help/index.html", frame);
        return true;
    case StdAction::HelpOnHelp:
        showHelp(":/help/howto.html", frame);
        return true;
    case StdAction::HelpSearch:
        showHelp(":/help/search.html", frame);
        return true;
    case StdAction::Cut:
    case StdAction::Copy:
    case StdAction::Paste:
        clipboard(action);
        return true;
    case StdAction::PrintSetup:
        printSetup(frame);
        return true;
    default:
        return false;
    }
}

void StandardActions::clipboard(int action)
{
    QLineEdit* edit = editorOf(QApplication::focusWidget());
    if (!edit && lastField_ && lastField_->isVisible() && lastField_->isEnabled())
        edit = lastField_;
    if (!edit)
        return;
    // Cut and paste count as typing (textEdited), so the variable follows.
    if (action == StdAction::Cut)
        edit->cut();
    else if (action == StdAction::Copy)
        edit->copy();
    else
        edit->paste();
}

void StandardActions::showHelp(const QString& page, QWidget* frame)
{
    if (!help_) {
        // A window of its own beside the program's, not one the frame owns: the frame and its
        // menu bar may come in front of it, and a second start brings the frame, not the help.
        help_ = new QTextBrowser;
        help_->setAttribute(Qt::WA_QuitOnClose, false);
        help_->setObjectName("ZavoHelp");
        help_->setWindowTitle("Help");
        help_->resize(560, 420);
        if (frame)
            help_->move(frame->geometry().center() - help_->rect().center());
        help_->setOpenExternalLinks(false);
    }
    if (QFile::exists(page))
        help_->setSource(QUrl("qrc" + page));
    else
        help_->setPlainText("Help is not available");
    help_->show();
    help_->raise();
    help_->activateWindow();
}

void StandardActions::printSetup(QWidget* frame)
{
    auto* dialog = new PrintSetupDialog(rt::printing::choice(), frame);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [dialog] { rt::printing::choose(dialog->choice()); });
    dialog->open();
}

} // namespace rt::qt
