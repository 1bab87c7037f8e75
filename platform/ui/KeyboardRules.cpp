/*
 * Filters key presses for the whole application and turns Enter, Escape and the arrow keys into
 * form navigation. The event filter picks the key at the focused widget and checks that the
 * nearest marked form in its window is its own. The focused widget is then resolved to the control
 * it stands for, the key is mapped to an action, and the action is carried out. A true result
 * stops the key before the control sees it; false lets it through.
 */
#include "platform/ui/KeyboardRules.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataControls.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeView>

namespace qui {

namespace {
const char *kFormProperty = "quiKeyboardForm";
const char *kOwnEnterProperty = "quiOwnEnter";

bool isMemo(QWidget *w) { return qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QTextEdit *>(w); }
bool isTree(QWidget *w) { return qobject_cast<QTreeView *>(w) != nullptr; }
bool isGrid(QWidget *w) { return qobject_cast<QTableView *>(w) != nullptr; }

// A push or tool button (check boxes and radio buttons are fields).
bool isPushButton(QWidget *w) { return qobject_cast<QPushButton *>(w) || qobject_cast<QToolButton *>(w); }

// The form whose rules apply to a widget: the nearest ancestor carrying them,
// within the widget's own window (a box or dialog over a form is not part of it).
QWidget *rulesFormOf(QWidget *w)
{
    for (; w; w = w->parentWidget()) {
        if (w->property(kFormProperty).toBool())
            return w;
        // Tested after the property, so a form that is itself a window still matches.
        if (w->isWindow())
            return nullptr;
    }
    return nullptr;
}
} // namespace

QWidget *controlOf(QWidget *focus, QWidget *form)
{
    QWidget *w = focus;
    if (!w)
        return nullptr;
    // a cell editor stands for its grid, a line edit for its combo or spin box
    for (QWidget *p = w->parentWidget(); p && p != form; p = p->parentWidget()) {
        if (auto *view = qobject_cast<QAbstractItemView *>(p)) {
            // Only widgets inside the viewport, where cell editors live, stand for the view.
            if (view->viewport()->isAncestorOf(w))
                return view;
        }
        if (qobject_cast<QComboBox *>(p) || qobject_cast<QAbstractSpinBox *>(p))
            return p;
        // Climbs on from the composite, so nested focus proxies resolve to the outermost one.
        if (p->focusProxy() == w)
            w = p;
    }
    return w;
}

void setOwnEnterAction(QWidget *field) { field->setProperty(kOwnEnterProperty, true); }

KeyAction keyAction(QWidget *control, int key, Qt::KeyboardModifiers mods)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Comes before the button test, so a button marked with its own Enter action gets the key
        // itself.
        if (isGrid(control) || isMemo(control) || isTree(control) ||
            (control && control->property(kOwnEnterProperty).toBool()))
            return KeyAction::PassToControl;
        if (isPushButton(control))
            return KeyAction::PressButton;
        return KeyAction::NextControl;
    case Qt::Key_Escape: return KeyAction::CloseForm;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const bool up = key == Qt::Key_Up;
        const KeyAction move = up ? KeyAction::PreviousControl : KeyAction::NextControl;
        if (!control || isMemo(control) || isTree(control))
            return KeyAction::PassToControl;
        // Must stay ahead of the plain combo test, which would move the focus away for any of
        // these that is a QComboBox.
        if (qobject_cast<DBComboBox *>(control) || qobject_cast<DBLookupComboBox *>(control))
            return KeyAction::PassToControl;
        if (auto *combo = qobject_cast<QComboBox *>(control)) {
            // Alt with an arrow opens the list, and an open list needs the arrows to walk its
            // entries.
            if ((mods & Qt::AltModifier) || (combo->view() && combo->view()->isVisible()))
                return KeyAction::PassToControl;
            return move;
        }
        if (auto *grid = qobject_cast<TDBGrid *>(control)) {
            qdb::DataSet *ds = grid->dataSet();
            if (ds && ds->active()) {
                if (!up)
                    return KeyAction::PassToControl;
                // Up leaves the grid only from the start of the data set; Down stays in an active
                // grid even at the end.
                return ds->bof() ? move : KeyAction::PassToControl;
            }
            return move;
        }
        if (auto *list = qobject_cast<QListView *>(control)) {
            const int n = list->model() ? list->model()->rowCount(list->rootIndex()) : 0;
            const int cur = list->currentIndex().isValid() ? list->currentIndex().row() : -1;
            if (up)
                return cur == 0 ? move : KeyAction::PassToControl;
            // With 3 rows, Down leaves from row 2 and stays from row 1. In an empty list n - 1 is
            // -1, which equals the missing current row, so n > 0 keeps the key in the list.
            return n > 0 && cur == n - 1 ? move : KeyAction::PassToControl;
        }
        return move;
    }
    default: return KeyAction::PassToControl;
    }
}

bool focusNextControl(QWidget *form, QWidget *from, bool forward)
{
    if (!form)
        return false;
    QWidget *start = from ? from : form;
    QWidget *w = start;
    // The focus chain is a ring through the whole window; the count bounds the walk should the
    // start never come round again.
    for (int guard = 0; guard < 100000; ++guard) {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == start)
            return false;
        if (w == form || !form->isAncestorOf(w))
            continue;
        // Visibility is judged relative to the form, so controls on a hidden page are skipped even
        // though the form itself need not be shown yet.
        if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isEnabled() && w->isVisibleTo(form) &&
            !w->focusProxy() && controlOf(w, form) != controlOf(start, form)) {
            // a widget inside a composite control stands for it
            QWidget *c = controlOf(w, form);
            // The inner line edit of a spin box that refuses Tab must not take the focus in its
            // place.
            if (c != w && (c->focusPolicy() & Qt::TabFocus) != Qt::TabFocus)
                continue;
            w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return false;
}

KeyboardRules::KeyboardRules(QWidget *form, std::function<void()> onClose)
    : QObject(form), m_form(form), m_onClose(std::move(onClose))
{
    form->setProperty(kFormProperty, true);
    // A filter on the application runs before the target widget's own handling, and sees the keys
    // of other forms too.
    qApp->installEventFilter(this);
}

KeyboardRules::~KeyboardRules()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

bool KeyboardRules::handleKey(QWidget *focus, QKeyEvent *e)
{
    if (!m_enabled || !m_form)
        return false;
    // Runs ahead of the rules, so it can replace even Escape; while the rules are disabled it is
    // not called.
    if (extraKey && extraKey(e))
        return true;
    QWidget *control = controlOf(focus, m_form);
    switch (keyAction(control, e->key(), e->modifiers())) {
    case KeyAction::PassToControl: return false;
    // Consumed even when no other control can take the focus.
    case KeyAction::NextControl: focusNextControl(m_form, control, true); return true;
    case KeyAction::PreviousControl: focusNextControl(m_form, control, false); return true;
    case KeyAction::CloseForm:
        if (m_onClose)
            m_onClose();
        return true;
    case KeyAction::PressButton:
        // A disabled button is not clicked, yet Enter is still consumed.
        if (auto *button = qobject_cast<QAbstractButton *>(control); button && button->isEnabled())
            button->click();
        return true;
    }
    return false;
}

bool KeyboardRules::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() != QEvent::KeyPress || !o->isWidgetType() || !m_form)
        return false;
    auto *w = static_cast<QWidget *>(o);
    // a key the control did not take travels up to its parents: the rules
    // have seen it already at the focused widget
    QWidget *fw = QApplication::focusWidget();
    // Without this, a Down that a memo ignored would be judged again for its parent and could move
    // the focus.
    if (fw && w != fw)
        return false;
    if (rulesFormOf(w) != m_form)
        return false;
    return handleKey(w, static_cast<QKeyEvent *>(e));
}

} // namespace qui
