#pragma once
// The widgets of the controls that need more than a stock Qt widget: each turns its own user
// input into rt::input calls through a ControlLink and shows its control's model on showModel
// (called by the window's sync, under the baton).

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QWidget>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "CharacterLimit.h"
#include "QtFrontEnd.h"
#include "Resources.h"
#include "core/Model.h"

namespace rt::qt {

// Which control of which window a widget shows.
class ControlLink {
public:
    ControlLink() = default;
    ControlLink(int handle, int field) : handle_(handle), field_(field) {}
    int handle() const { return handle_; }
    int field() const { return field_; }
    // Calls `action(window, field)` under the baton, if the window still exists.
    void send(std::function<void(Window&, int)> action, WhileSyncing when = WhileSyncing::Defer) const;

private:
    int handle_ = 0;
    int field_ = 0;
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

// A text entry: typing updates the variable at once; Enter, or the focus leaving after an
// edit, accepts the field.
class EntryControl : public QLineEdit {
    Q_OBJECT
public:
    EntryControl(ControlLink link, QWidget* parent);
    void showModel(const Control& control);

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
class ComboControl : public QComboBox {
    Q_OBJECT
public:
    ComboControl(ControlLink link, QWidget* parent);
    void showModel(const Control& control);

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
class SpinControl : public QAbstractSpinBox {
    Q_OBJECT
public:
    SpinControl(ControlLink link, QWidget* parent);
    void showModel(const Control& control);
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
class BoxControl : public QWidget {
    Q_OBJECT
public:
    explicit BoxControl(QWidget* parent);
    void showModel(const Control& control);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<std::uint32_t> border_, fill_;
};

// A picture drawn scaled to the control's rectangle.
class ImageControl : public QWidget {
    Q_OBJECT
public:
    explicit ImageControl(QWidget* parent);
    void showModel(const Control& control);
    QSize naturalSize() const { return picture_.size(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string file_;
    ShownPicture picture_;
};

// A transparent area that reports left clicks at dialog-unit positions of the window body.
class RegionControl : public QWidget {
    Q_OBJECT
public:
    RegionControl(ControlLink link, DialogUnits units, QWidget* parent);
    void showModel(const Control& control);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    ControlLink link_;
    DialogUnits units_;
    std::string cursor_;
};

} // namespace rt::qt
