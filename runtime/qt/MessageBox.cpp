#include "MessageBox.h"

#include <QEvent>
#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>

#include "Ownership.h"
#include "core/Events.h"
#include "core/Input.h"
#include "core/Model.h"

namespace rt::qt {

namespace {
struct ButtonKind {
    int value;
    QMessageBox::StandardButton qt;
};
constexpr ButtonKind buttonKinds[] = {{Button::Ok, QMessageBox::Ok},
                                      {Button::Yes, QMessageBox::Yes},
                                      {Button::No, QMessageBox::No},
                                      {Button::Retry, QMessageBox::Retry},
                                      {Button::Cancel, QMessageBox::Cancel}};

// Qt sizes a message box to its text and buttons, and to its caption in the normal font only:
// this one is also as wide as its caption in a bold title font with the window's icon and close box.
class CaptionedBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    bool event(QEvent* e) override
    {
        const bool handled = QMessageBox::event(e);
        if (e->type() == QEvent::Show || e->type() == QEvent::LayoutRequest || e->type() == QEvent::FontChange)
            fitCaption();
        return handled;
    }

private:
    void fitCaption()
    {
        QFont title = font();
        title.setBold(true);
        const int needed = QFontMetrics(title).horizontalAdvance(windowTitle()) + 64;
        if (width() < needed)
            setFixedWidth(needed);
    }
};

void answer(QMessageBox* box, int id, int value)
{
    if (box->property("zavoAnswered").toBool())
        return;
    box->setProperty("zavoAnswered", true);
    input::answer(id, value);
}

// Another thread's box still waits: it takes the keyboard, or the window system hands it to the
// owner and the next key answers nothing. Else the window the box was about takes it back: a
// window system that leaves the keyboard nowhere as an owned window closes would leave the user
// (and a screen reader) with no control to be on.
void activateWaitingBox(const QMessageBox* closed)
{
    QWidget* newest = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) // in creation order
        if (w != closed && w->objectName() == "ZavoMessage" && w->isVisible())
            newest = w;
    if (newest) {
        newest->raise();
        newest->activateWindow();
    } else if (QWidget* owner = closed->parentWidget()) {
        owner->window()->activateWindow();
    }
}
} // namespace

void showMessageBox(const MessageCopy& m, QWidget* parent)
{
    auto* box = new CaptionedBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName("ZavoMessage");
    box->setWindowTitle(QString::fromStdString(m.caption));
    box->setText(QString::fromStdString(m.text));
    box->setIcon(m.icon == Stock::Question      ? QMessageBox::Question
                 : m.icon == Stock::Exclamation ? QMessageBox::Warning
                                                : QMessageBox::NoIcon);
    QAbstractButton* defaultButton = nullptr;
    QAbstractButton* cancel = nullptr;
    QAbstractButton* only = nullptr;
    for (const ButtonKind& kind : buttonKinds) {
        if (!(m.buttons & kind.value))
            continue;
        QPushButton* b = box->addButton(kind.qt);
        b->setProperty("zavoValue", kind.value);
        only = b;
        if (kind.value == m.defaultButton)
            defaultButton = b;
        if (kind.value == Button::Cancel)
            cancel = b;
    }
    if (!only)
        only = box->addButton(QMessageBox::Ok), only->setProperty("zavoValue", Button::Ok);
    box->setDefaultButton(qobject_cast<QPushButton*>(defaultButton ? defaultButton : only));
    box->setEscapeButton(cancel ? cancel : defaultButton ? defaultButton : only);
    // Other windows stay usable while the box waits: the runtime disables only its thread's.
    box->setWindowModality(Qt::NonModal);
    // A caption with the close box alone: no minimise or maximise box.
    box->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    ownBy(*box, parent);
    QObject::connect(box, &QMessageBox::buttonClicked, box, [box, id = m.id](QAbstractButton* b) {
        answer(box, id, b->property("zavoValue").toInt());
    });
    QObject::connect(box, &QDialog::finished, box, [box] { activateWaitingBox(box); });
    // The window the question is about comes in front of the others, the box over it.
    if (parent)
        parent->window()->raise();
    box->show();
    box->raise();
    box->activateWindow();
}

} // namespace rt::qt
