// The date edit as an operator meets it: a date typed into an empty or a
// filled edit is the date written to the row, and the calendar drop-down
// opens at the edit's date (today's month while empty) with Chinese names.
#include "platform/ui/DataControls.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace qui;

namespace {

// A date edit on the date column of a one-row dataset, shown and focused,
// with a box after it for Tab to move to.
struct DateForm {
    qdb::DataSet ds;
    QWidget form;
    DBDateEdit *edit = nullptr;
    QLineEdit *next = nullptr;

    explicit DateForm(const QDate &held = QDate())
    {
        ds.addField(QStringLiteral("EndDate"), qdb::FieldType::Date);
        ds.createDataSet();
        ds.append();
        if (held.isValid())
            ds.setValue(QStringLiteral("EndDate"), held);
        ds.post();
        edit = new DBDateEdit(&form);
        edit->bind(&ds, QStringLiteral("EndDate"));
        next = new QLineEdit(&form);
        auto *rows = new QVBoxLayout(&form);
        rows->addWidget(edit);
        rows->addWidget(next);
        form.resize(240, 90);
        form.show();
        QApplication::setActiveWindow(&form);
        edit->setFocus();
    }
    QDate stored() const { return ds.fieldByName(QStringLiteral("EndDate")).asDate(); }
    // A click into the text where the caret then stands before character at
    // (a double click there chooses the section).
    void clickAt(int at, bool twice = false)
    {
        auto *line = edit->findChild<QLineEdit *>();
        line->setCursorPosition(at);
        const QPoint p = line->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
        line->setCursorPosition(0);
        QTest::mouseClick(line, Qt::LeftButton, {}, p);
        if (twice)
            QTest::mouseDClick(line, Qt::LeftButton, {}, p);
    }
    // The calendar drop-down as a click on the edit's arrow opens it.
    QCalendarWidget *openCalendar()
    {
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 4, edit->height() / 2));
        QCalendarWidget *calendar = edit->calendarWidget();
        return calendar && calendar->isVisible() ? calendar : nullptr;
    }
};

} // namespace

TEST(DateEdit, ADateTypedIsTheDateKept)
{
    struct Case {
        const char *what;
        QDate held;
        const char *typed;
        QDate kept;
    };
    for (const Case &c : {Case{"empty, typed whole", {}, "2027-01-31", {2027, 1, 31}},
                          Case{"empty, typed without separators", {}, "20270131", {2027, 1, 31}},
                          Case{"empty, a year before this one", {}, "1999-12-05", {1999, 12, 5}},
                          Case{"empty, a short month's last day", {}, "2027-02-28", {2027, 2, 28}},
                          Case{"empty, one-digit month and day", {}, "2027-1-5", {2027, 1, 5}},
                          Case{"empty, slashes", {}, "2027/01/31", {2027, 1, 31}},
                          Case{"a date held, all of it typed over", {2026, 5, 5}, "2027-01-31", {2027, 1, 31}}}) {
        SCOPED_TRACE(c.what);
        DateForm f(c.held);
        if (c.held.isValid())
            f.edit->selectAll();
        QTest::keyClicks(f.edit, QLatin1String(c.typed));
        EXPECT_EQ(f.edit->value(), c.kept);
        EXPECT_EQ(f.edit->text(), c.kept.toString(QStringLiteral("yyyy-MM-dd")));
        EXPECT_EQ(f.stored(), c.kept);
    }
}

// A date held, a click into it, a whole date typed and Tab: the date typed is
// the date kept wherever the caret stood.
TEST(DateEdit, AWholeDateTypedAfterAClickIsKeptWhereverTheCaretStood)
{
    const struct {
        const char *typed;
        QDate kept;
    } typings[] = {
        {"2026-12-01", {2026, 12, 1}}, // the date it holds, typed again
        {"2027-02-01", {2027, 2, 1}},
        {"2027/2/1", {2027, 2, 1}},
        {"2027-2-15", {2027, 2, 15}}, // a whole date on the way: 2027-02-01, then the 15th
        {"2027.02-1", {2027, 2, 1}},
        {"20270201", {2027, 2, 1}},
        {"1999-12-31", {1999, 12, 31}},
    };
    // "2026-12-01": before, inside and after the year, in the month, at the
    // start of the day, inside it, at the end
    for (const int at : {0, 2, 4, 6, 8, 9, 10})
        for (const auto &t : typings) {
            SCOPED_TRACE(QStringLiteral("caret %1, typed %2").arg(at).arg(QLatin1String(t.typed)).toStdString());
            DateForm f({2026, 12, 1});
            f.clickAt(at);
            QTest::keyClicks(f.edit, QLatin1String(t.typed));
            QTest::keyClick(f.edit, Qt::Key_Tab);
            EXPECT_TRUE(f.next->hasFocus());
            EXPECT_EQ(f.edit->value(), t.kept);
            EXPECT_EQ(f.edit->text(), t.kept.toString(QStringLiteral("yyyy-MM-dd")));
            EXPECT_EQ(f.stored(), t.kept);
        }
}

// Typing into one section (chosen with a double click, or emptied with
// Backspace) changes that section alone; the typed date counts from the last
// click, and Backspace takes back its last character.
TEST(DateEdit, ASectionTypedAloneChangesThatSection)
{
    const struct {
        const char *what;
        int at;
        bool doubleClick;
        int backspaces;
        const char *typed;
        QDate kept;
    } cases[] = {
        {"the day chosen", 9, true, 0, "15", {2026, 12, 15}},
        {"the month chosen", 6, true, 0, "3", {2026, 3, 1}},
        {"the year chosen", 1, true, 0, "2027", {2027, 12, 1}},
        {"the day emptied", 10, false, 2, "15", {2026, 12, 15}},
        {"the month emptied", 7, false, 2, "03", {2026, 3, 1}},
        {"no whole date typed", 10, false, 0, "2027-02", {2026, 12, 1}},
        {"a slip taken back", 9, false, 0, "2027-02-02<1", {2027, 2, 1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        DateForm f({2026, 12, 1});
        f.clickAt(c.at, c.doubleClick);
        for (int i = 0; i < c.backspaces; ++i)
            QTest::keyClick(f.edit, Qt::Key_Backspace);
        // "<" is Backspace
        for (const char *k = c.typed; *k; ++k) {
            if (*k == '<')
                QTest::keyClick(f.edit, Qt::Key_Backspace);
            else
                QTest::keyClicks(f.edit, QString(QLatin1Char(*k)));
        }
        QTest::keyClick(f.edit, Qt::Key_Tab);
        EXPECT_EQ(f.edit->value(), c.kept);
        EXPECT_EQ(f.stored(), c.kept);
    }
    // what was typed before a click does not spoil a date typed after it
    DateForm f({2026, 12, 1});
    f.clickAt(9);
    QTest::keyClicks(f.edit, QStringLiteral("99"));
    f.clickAt(9);
    QTest::keyClicks(f.edit, QStringLiteral("2027-02-01"));
    QTest::keyClick(f.edit, Qt::Key_Tab);
    EXPECT_EQ(f.stored(), QDate(2027, 2, 1));
}

TEST(DateEdit, TheCalendarOpensAtTheDateOrTodayInChinese)
{
    const QDate today = QDate::currentDate();
    for (const QDate &held : {QDate(), QDate(2027, 1, 31)}) {
        SCOPED_TRACE(held.toString().toStdString());
        DateForm f(held);
        QCalendarWidget *calendar = f.openCalendar();
        ASSERT_NE(calendar, nullptr);
        const QDate shown = held.isValid() ? held : today;
        EXPECT_EQ(calendar->yearShown(), shown.year());
        EXPECT_EQ(calendar->monthShown(), shown.month());
        // the date marked: the edit's, or today while it is empty
        EXPECT_EQ(calendar->selectedDate(), shown);
        const auto *month = calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_monthbutton"));
        ASSERT_NE(month, nullptr);
        EXPECT_EQ(month->text(), QLocale(QLocale::Chinese, QLocale::China).standaloneMonthName(shown.month()));
        EXPECT_EQ(calendar->locale().dayName(1, QLocale::ShortFormat), QStringLiteral("周一"));
        calendar->window()->hide();
        // looked at, nothing chosen: the edit stays as it was
        EXPECT_EQ(f.edit->value(), held);
        EXPECT_EQ(f.stored(), held);
    }
}
