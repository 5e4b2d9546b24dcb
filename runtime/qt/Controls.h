#pragma once
// The widgets of the controls: each turns its own user input into rt::input calls through a
// ControlLink and, as a ControlWidget, shows its control's model and takes its place in the
// window body when the window's sync asks (under the baton).

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "CharacterLimit.h"
#include "ControlSink.h"
#include "Resources.h"
#include "core/Model.h"

namespace rt::qt {

// Which control of which window a widget shows.
class ControlLink {
public:
    ControlLink(ControlSink& frontEnd, int handle, int field) : frontEnd_(&frontEnd), handle_(handle), field_(field) {}
    int handle() const { return handle_; }
    int field() const { return field_; }
    // Calls `action(window, field)` under the baton, if the window still exists.
    void send(std::function<void(Window&, int)> action, WhileSyncing when = WhileSyncing::Defer) const;
    // The list shows `rows` rows.
    void reportRows(int rows) const { frontEnd_->reportRows(handle_, field_, rows); }

private:
    ControlSink* frontEnd_;
    int handle_ = 0;
    int field_ = 0;
};

// What a control's size defaults to depends on the window it lies in.
struct Placing {
    DialogUnits units;
    QSize body; // the visible part of the window body
};

// What the window's sync asks of every control's widget.
class ControlWidget {
public:
    explicit ControlWidget(QWidget* self) : self_(self) {}
    virtual ~ControlWidget() = default;

    QWidget* widget() const { return self_; }
    // Shows what the control's model holds of its own (text, choices, rows, picture, cursor).
    virtual void showModel(const Control& control) = 0;
    // Its size in pixels for a definition that gives none.
    virtual QSize defaultSize(const Control& control, const Placing& placing) const;
    // The text whose "&" marks its mnemonic, empty for a control that has none; what Alt with
    // that letter does to it.
    virtual QString mnemonicText() const { return {}; }
    virtual void actOnMnemonic() {}

    // The model shown, then enabled, placed and shown or hidden as the model has it.
    void follow(const Control& control, const Placing& placing);

private:
    QWidget* self_;
};

// Watches a focusable widget: the focus coming in moves the window's focus to its control;
// keys the procedure alerted reach it as keys instead of doing their usual work; Enter (the
// field accepted, then the default button) always reaches the runtime.
class KeyAndFocusRouter : public QObject {
    Q_OBJECT
public:
    KeyAndFocusRouter(ControlLink link, QWidget* watched);
    void setAlerts(const std::set<int>& alerts) { alerts_ = alerts; }
    // Called before Enter is handed on (entries use it to note that the edit was accepted).
    std::function<void()> beforeEnter;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ControlLink link_;
    std::set<int> alerts_;
};

// A push button with a caption; it may be the window's default button.
class PushButtonControl : public QPushButton, public ControlWidget {
    Q_OBJECT
public:
    PushButtonControl(ControlLink link, QWidget* parent);
    void showModel(const Control& control) override;
    QString mnemonicText() const override { return text(); }
    void actOnMnemonic() override { click(); }
};

// A flat button showing an icon, its help text as a tool tip.
class ToolButtonControl : public QToolButton, public ControlWidget {
    Q_OBJECT
public:
    ToolButtonControl(ControlLink link, const Control& control, QWidget* parent);
    void showModel(const Control&) override {}
};

// A prompt or a string. A prompt linked to the control after it shows its mnemonic; its window
// moves the focus on when it is pressed.
class LabelControl : public QLabel, public ControlWidget {
    Q_OBJECT
public:
    explicit LabelControl(QWidget* parent);
    void showModel(const Control& control) override;
    void linkTo(QWidget* buddy);
    // The label tells more of `control` ("of  4" after a page box): its text is that control's
    // description for a reader, kept as the label changes.
    void describe(QWidget* control);
    QString mnemonicText() const override { return buddy() ? text() : QString(); }

private:
    QPointer<QWidget> described_;
};

// A text entry: typing updates the variable at once; Enter, or the focus leaving after an
// edit, accepts the field.
class EntryControl : public QLineEdit, public ControlWidget {
    Q_OBJECT
public:
    EntryControl(ControlLink link, QWidget* parent);
    void showModel(const Control& control) override;
    QSize defaultSize(const Control& control, const Placing& placing) const override;

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    void onTextEdited(const QString& text);
    ControlLink link_;
    KeyAndFocusRouter* router_;
    CharacterLimit* limit_;
    bool edited_ = false;
};

// An editable drop-down list of choices.
class ComboControl : public QComboBox, public ControlWidget {
    Q_OBJECT
public:
    ComboControl(ControlLink link, QWidget* parent);
    void showModel(const Control& control) override;

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    void onTextEdited(const QString& text);
    void onActivated(int index);
    ControlLink link_;
    KeyAndFocusRouter* router_;
    CharacterLimit* limit_;
    std::vector<std::string> choices_;
    bool edited_ = false;
};

// A spin box whose value the procedure keeps: every arrow step is reported, never applied here.
class SpinControl : public QAbstractSpinBox, public ControlWidget {
    Q_OBJECT
public:
    SpinControl(ControlLink link, QWidget* parent);
    void showModel(const Control& control) override;
    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;

protected:
    StepEnabled stepEnabled() const override;
    void focusOutEvent(QFocusEvent* event) override;
    QSize sizeHint() const override;

private:
    void onTextEdited(const QString& text);
    ControlLink link_;
    KeyAndFocusRouter* router_;
    int low_ = 0, high_ = 0, maxLength_ = 0;
    bool edited_ = false;
};

// A painted rectangle: a border colour (none when unset) and a fill colour.
class BoxControl : public QWidget, public ControlWidget {
    Q_OBJECT
public:
    explicit BoxControl(QWidget* parent);
    void showModel(const Control& control) override;
    QSize defaultSize(const Control&, const Placing&) const override { return QSize(0, 0); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<std::uint32_t> border_, fill_;
};

// A picture drawn scaled to the control's rectangle.
class ImageControl : public QWidget, public ControlWidget {
    Q_OBJECT
public:
    explicit ImageControl(QWidget* parent);
    void showModel(const Control& control) override;
    // The definition's natural size in dialog units, else the picture's own.
    QSize defaultSize(const Control& control, const Placing& placing) const override;
    QSize naturalSize() const { return picture_.size(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string file_;
    ShownPicture picture_;
};

// A transparent area that reports left clicks at dialog-unit positions of the window body.
class RegionControl : public QWidget, public ControlWidget {
    Q_OBJECT
public:
    RegionControl(ControlLink link, DialogUnits units, QWidget* parent);
    void showModel(const Control& control) override;
    // A region of no stated size covers the visible body.
    QSize defaultSize(const Control&, const Placing& placing) const override { return placing.body; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    ControlLink link_;
    DialogUnits units_;
    std::string cursor_;
};

// The widget of `control`, named by its use name and in its own font when it has one.
ControlWidget* createControlWidget(const Control& control, ControlLink link, DialogUnits units,
                                   const QFont& windowFont, QWidget* parent);

} // namespace rt::qt
