// The date edit as an operator meets it: a date typed into an empty or a
// filled edit is the date written to the row, and the calendar drop-down
// opens at the edit's date (today's month while empty) with Chinese names.
#include "platform/ui/DataControls.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace qui;

namespace {

// A date edit on the date column of a one-row dataset, shown and focused.
struct DateForm {
    qdb::DataSet ds;
    QWidget form;
    DBDateEdit *edit = nullptr;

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
        form.resize(240, 60);
        form.show();
        QApplication::setActiveWindow(&form);
        edit->setFocus();
    }
    QDate stored() const { return ds.fieldByName(QStringLiteral("EndDate")).asDate(); }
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
