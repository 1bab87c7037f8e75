/*
 * Keeps one set of date and time patterns for the process and converts between them and text.
 * Invalid dates and times become empty strings, and unreadable text becomes an invalid QDate.
 */
#include "platform/ui/Formats.h"

#include <QLocale>

namespace qui {

namespace {
DateTimeFormats g_formats;
}

const DateTimeFormats &formats() { return g_formats; }

void setProcessFormats()
{
    g_formats = DateTimeFormats();
    // Qt widgets that format dates themselves (calendar pop-ups, spin boxes)
    // follow the default locale: Chinese, the operators' language.
    static bool localeSet = false;
    // Done once only, so later calls do not override a default locale set in between.
    if (!localeSet) {
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
        localeSet = true;
    }
}

QString formatDate(const QDate &d) { return d.isValid() ? d.toString(g_formats.shortDate) : QString(); }
QString formatTime(const QTime &t) { return t.isValid() ? t.toString(g_formats.longTime) : QString(); }

QString formatDateTime(const QDateTime &dt)
{
    if (!dt.isValid())
        return QString();
    if (dt.time() == QTime(0, 0))
        return formatDate(dt.date());
    return formatDate(dt.date()) + QLatin1Char(' ') + formatTime(dt.time());
}

QDate parseDate(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    // Single M and d take one or two digits: "2024-3-5" and "2024-03-05" give the same date. The
    // first pattern that fits wins.
    for (const char *f : {"yyyy-M-d", "yyyy/M/d", "yyyy.M.d", "yyyyMMdd"}) {
        const QDate d = QDate::fromString(t, QLatin1String(f));
        if (d.isValid())
            return d;
    }
    // A date followed by a time is accepted too, and the time is dropped.
    const QDateTime dt = QDateTime::fromString(t, QStringLiteral("yyyy-M-d H:m:s"));
    return dt.isValid() ? dt.date() : QDate();
}

} // namespace qui
