#pragma once
// Keys pressed into a data grid as the operator presses them: the grid's
// window active and the focus in the grid; a text typed on a cell opens the
// cell's editor with it and goes on into the editor; Enter writes it; every
// key first passes the forms' keyboard rules, as in the program.
#include "platform/ui/DBGrid.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

namespace gridkeys {

// Where the operator's keys go: the focused widget of the grid's window (a
// cell's editor while one is open), else the grid.
inline QWidget *target(qui::TDBGrid *grid)
{
    QWidget *focus = QApplication::focusWidget();
    return focus && focus->window() == grid->window() ? focus : grid;
}

// What a key set off: a cell's value written once its editor has handled
// Enter, then what writing it set off (a lookup once the edit is over).
inline void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

inline void focus(qui::TDBGrid *grid)
{
    QApplication::setActiveWindow(grid->window());
    grid->setFocus();
    QApplication::processEvents();
}

// A key pressed where the focus is, then what it set off (a lookup run once
// the cell's edit is over).
inline void press(qui::TDBGrid *grid, Qt::Key key)
{
    QTest::keyClick(target(grid), key);
    settle();
}

// On the cell of row and field, text typed; with enter, Enter then.
inline void type(qui::TDBGrid *grid, int row, const char *field, const QString &text, bool enter = true)
{
    focus(grid);
    grid->setCurrentIndex(grid->model()->index(row, grid->columnByField(QLatin1String(field))));
    for (const QChar c : text) {
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target(grid), &key);
    }
    if (enter)
        QTest::keyClick(target(grid), Qt::Key_Return);
    settle();
}

} // namespace gridkeys
