/*
 * Tests how a form handles Enter, Escape and the arrow keys, from the decision for a single key to
 * the focus that results. A shared form holds the kinds of control the rules treat differently, a
 * small data set, and a flag set by the close callback. The first test asks for the decision
 * directly, without sending events. The other two send real key events through the installed rules
 * and look at the focus, the record number and the flag. The form has to be the active window
 * before a focus check means anything.
 */
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/KeyboardRules.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace qui;

namespace {

// A form with one control of every kind the rules tell apart, in tab order.
struct Form {
    QWidget w;
    // The controls have no parent here; adding them to the layout of w hands them over to w, which
    // deletes them.
    QLineEdit *first = new QLineEdit;
    QPlainTextEdit *memo = new QPlainTextEdit;
    QTreeWidget *tree = new QTreeWidget;
    TDBGrid *grid = new TDBGrid;
    QListWidget *list = new QListWidget;
    QComboBox *combo = new QComboBox;
    DBComboBox *dbCombo = new DBComboBox;
    QLineEdit *last = new QLineEdit;
    QLineEdit *search = new QLineEdit; // Enter runs its own action
    QPushButton *button = new QPushButton;
    qdb::DataSet ds;
    // Set by the callback given to the rules, so a test can see a close request while the window
    // itself stays open.
    bool closed = false;
    KeyboardRules *rules;

    Form()
    {
        // The order of this list is the tab order, because each control joins the window's focus
        // chain as it is added. The focus checks depend on it: after first comes memo, before grid
        // comes tree, after list comes combo.
        auto *lay = new QVBoxLayout(&w);
        for (QWidget *c :
             std::initializer_list<QWidget *>{first, memo, tree, grid, list, combo, dbCombo, last, search, button})
            lay->addWidget(c);
        setOwnEnterAction(search);
        ds.addField(QStringLiteral("Name"), qdb::FieldType::String);
        ds.createDataSet();
        // Three records, numbered 0 to 2, give the grid a first row and a row below it to come up
        // from.
        for (int i = 0; i < 3; ++i) {
            ds.append();
            ds.setValue(QStringLiteral("Name"), QString::number(i));
            ds.post();
        }
        ds.first();
        grid->setDataSet(&ds);
        list->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        combo->addItems({QStringLiteral("x"), QStringLiteral("y")});
        rules = new KeyboardRules(&w, [this] { closed = true; });
        w.show();
        // Focus belongs to the active window, so setFocus and focusWidget in the tests work only
        // once this wait has succeeded.
        QApplication::setActiveWindow(&w);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
    }
};

} // namespace

// Asks keyAction for its decision without sending a key, so no case moves the focus or closes the
// form. The setUp of a case runs just before its check because the answers for the grid and the
// list depend on their current row.
TEST(Keyboard, CaseTable)
{
    Form f;
    const auto Pass = KeyAction::PassToControl, Next = KeyAction::NextControl, Prev = KeyAction::PreviousControl,
               Close = KeyAction::CloseForm;
    struct Case {
        const char *what;
        QWidget *control;
        int key;
        Qt::KeyboardModifiers mods;
        std::function<void()> setUp;
        KeyAction expected;
    };
    auto none = [] {};
    // Both set-ups aim at the first record and differ in how they get there. This one moves from
    // record 1 to record 0, so Up still belongs to the grid; the next one also calls prior() on
    // the first record, after which Up leaves the grid.
    auto gridOnFirstRow = [&] { f.ds.setRecNo(1), f.ds.setRecNo(0); };
    auto gridTriedAbove = [&] { f.ds.first(), f.ds.prior(); };
    const Case cases[] = {
        {"Enter in an edit", f.first, Qt::Key_Return, {}, none, Next},
        {"Enter on the keypad", f.first, Qt::Key_Enter, {}, none, Next},
        {"Enter in a memo", f.memo, Qt::Key_Return, {}, none, Pass},
        {"Enter in a tree", f.tree, Qt::Key_Return, {}, none, Pass},
        {"Enter in a grid", f.grid, Qt::Key_Return, {}, none, Pass},
        {"Enter in a list box", f.list, Qt::Key_Return, {}, none, Next},
        {"Enter in a field with its own Enter action", f.search, Qt::Key_Return, {}, none, Pass},
        {"Enter on a button", f.button, Qt::Key_Return, {}, none, KeyAction::PressButton},
        {"Escape anywhere", f.memo, Qt::Key_Escape, {}, none, Close},
        {"Down in an edit", f.first, Qt::Key_Down, {}, none, Next},
        {"Up in an edit", f.last, Qt::Key_Up, {}, none, Prev},
        {"Up in a memo", f.memo, Qt::Key_Up, {}, none, Pass},
        {"Down in a tree", f.tree, Qt::Key_Down, {}, none, Pass},
        {"Up in a combo box", f.combo, Qt::Key_Up, {}, none, Prev},
        {"Alt+Down in a combo box", f.combo, Qt::Key_Down, Qt::AltModifier, none, Pass},
        {"Up in a data-aware combo box", f.dbCombo, Qt::Key_Up, {}, none, Pass},
        {"Down in a grid", f.grid, Qt::Key_Down, {}, gridOnFirstRow, Pass},
        {"Up on the first row of a grid", f.grid, Qt::Key_Up, {}, gridOnFirstRow, Pass},
        {"Up after the grid tried to move above", f.grid, Qt::Key_Up, {}, gridTriedAbove, Prev},
        {"Up on the first list item", f.list, Qt::Key_Up, {}, [&] { f.list->setCurrentRow(0); }, Prev},
        {"Up on the second list item", f.list, Qt::Key_Up, {}, [&] { f.list->setCurrentRow(1); }, Pass},
        {"Down on the last list item", f.list, Qt::Key_Down, {}, [&] { f.list->setCurrentRow(2); }, Next},
        {"Down on the first list item", f.list, Qt::Key_Down, {}, [&] { f.list->setCurrentRow(0); }, Pass},
    };
    for (const Case &c : cases) {
        c.setUp();
        EXPECT_EQ(keyAction(c.control, c.key, c.mods), c.expected) << c.what;
    }

    // the cell editor of a grid and the line edit of a combo stand for their control
    f.combo->setEditable(true);
    // The focus may sit in an inner widget, so the rules need the control it belongs to before
    // they can choose an action.
    EXPECT_EQ(controlOf(f.combo->lineEdit(), &f.w), f.combo);
}

TEST(Keyboard, KeysReachTheFormFirst)
{
    Form f;
    f.first->setFocus();
    QTest::keyClick(f.first, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), f.memo);
    QTest::keyClick(f.memo, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), f.memo);
    EXPECT_EQ(f.memo->toPlainText(), QStringLiteral("\n")) << "Enter in a memo starts a new line";

    // Up on the first record: the grid tries to move up first, the next Up leaves it
    f.grid->setFocus();
    // From record 1 the three Ups do different things: the first moves to record 0, the second
    // finds no record above and keeps the focus, and the third goes back to the tree, the control
    // before the grid in tab order.
    f.ds.setRecNo(1);
    QTest::keyClick(f.grid, Qt::Key_Up);
    EXPECT_EQ(f.ds.recNo(), 0);
    QTest::keyClick(f.grid, Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), f.grid);
    QTest::keyClick(f.grid, Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), f.tree);

    f.list->setFocus();
    // Row 2 is the last of the three items, so Down leaves the list for the combo box.
    f.list->setCurrentRow(2);
    QTest::keyClick(f.list, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), f.combo);
    QTest::keyClick(f.combo, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), f.dbCombo);
    EXPECT_FALSE(f.closed);
    // Escape runs the callback, which sets closed; the check just before shows that none of the
    // earlier keys did.
    QTest::keyClick(f.dbCombo, Qt::Key_Escape);
    EXPECT_TRUE(f.closed);
}

TEST(Keyboard, ADroppedListKeepsItsKeys)
{
    Form f;
    f.combo->setFocus();
    f.combo->setCurrentIndex(0);
    f.combo->showPopup();
    QWidget *popup = f.combo->view()->window();
    ASSERT_TRUE(popup->isVisible());
    // The receiver is looked up again for each key, since opening and closing the list can change
    // which widget has the focus. Down moves from item 0 to item 1 and Enter takes it, so the
    // form's own rules for the two keys must not act.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(f.combo->currentIndex(), 1);
    EXPECT_FALSE(popup->isVisible());
    f.combo->showPopup();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_FALSE(f.closed) << "Escape closes the list, not the form";
}
