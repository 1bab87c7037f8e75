/*
 * Works out period boundaries by calendar arithmetic on the given date. Month and year results are
 * rebuilt through midnight, while week results are shifted from the date itself and so keep its
 * time.
 */
#include "shell/calc/Calc.h"

namespace ProAndFunc {

namespace {
QDateTime midnight(const QDate &d, const QDateTime &like)
{
    return QDateTime(d, QTime(0, 0), like.timeSpec());
}

QDate monthStart(int offset, const QDateTime &date)
{
    const QDate d = date.date();
    // Counting from day 1 avoids the clamping addMonths does for short months.
    return QDate(d.year(), d.month(), 1).addMonths(offset);
}

// The Sunday of date's week, offset weeks on, with date's time of day.
QDateTime weekStart(int offset, const QDateTime &date)
{
    // Sunday becomes 0, so a Wednesday (3) goes back three days and a Sunday stays.
    const int sinceSunday = date.date().dayOfWeek() % 7; // Qt: Monday 1 .. Sunday 7
    return date.addDays(qint64(7) * offset - sinceSunday);
}
} // namespace

QDateTime GetMonthFirstDay(int offset, const QDateTime &date)
{
    return midnight(monthStart(offset, date), date);
}

QDateTime GetMonthLastDay(int offset, const QDateTime &date)
{
    // The day before the next month's first needs no month lengths: 31 January 2024 with offset 1
    // gives 1 March less a day, 29 February.
    return midnight(monthStart(offset + 1, date).addDays(-1), date);
}

QDateTime GetWeekFirstDay(int offset, const QDateTime &date)
{
    return weekStart(offset, date);
}

QDateTime GetWeekLastDay(int offset, const QDateTime &date)
{
    return weekStart(offset, date).addDays(6);
}

QDateTime GetYearFirstDay(int offset, const QDateTime &date)
{
    return midnight(QDate(date.date().year() + offset, 1, 1), date);
}

QDateTime GetYearLastDay(int offset, const QDateTime &date)
{
    return midnight(QDate(date.date().year() + offset, 12, 31), date);
}

} // namespace ProAndFunc
