#pragma once
// The keyboard of every form: Enter moves to the next control (not in grids,
// memos and trees; a focused button is pressed; a field with an Enter action
// of its own runs it), Escape closes the form, Up and Down move to the
// previous and next control where the control does not need the key. The form
// sees the keys before its controls do.
//
// The rules stop at a window boundary: a message box, a dialog, a file dialog
// or a pop-up opened over a form is a window of its own and keeps Qt's own
// keys (Enter presses its default button, Escape closes it), whoever its parent.
#include <QObject>
#include <QPointer>
#include <functional>

class QKeyEvent;
class QWidget;

namespace qui {

enum class KeyAction { PassToControl, NextControl, PreviousControl, CloseForm, PressButton };

// Marks a field whose Enter runs an action of its own (a search field): the
// rules leave Enter to it.
void setOwnEnterAction(QWidget *field);

// The control a focused widget stands for: the grid for its cell editor, the
// combo box or spin box for its line edit.
QWidget *controlOf(QWidget *focus, QWidget *form = nullptr);
// What the form does with a key pressed in a control.
KeyAction keyAction(QWidget *control, int key, Qt::KeyboardModifiers mods);
// Moves the focus to the next (previous) control of the form in tab order.
bool focusNextControl(QWidget *form, QWidget *from, bool forward);

// Applies the rules to one form. onClose closes the form; extraKey sees every
// key first and returns true when it consumed it (F5 in record editors).
class KeyboardRules : public QObject {
    Q_OBJECT
public:
    KeyboardRules(QWidget *form, std::function<void()> onClose);
    ~KeyboardRules() override;
    std::function<bool(QKeyEvent *)> extraKey;
    void setEnabled(bool on) { m_enabled = on; }

    // Runs the rules for a key pressed in the form; true when consumed.
    bool handleKey(QWidget *focus, QKeyEvent *e);

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    QPointer<QWidget> m_form;
    std::function<void()> m_onClose;
    bool m_enabled = true;
};

} // namespace qui
