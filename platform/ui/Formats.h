#pragma once
// The process-wide date and time formats every form and control uses: dates
// "yyyy-MM-dd" (separator "-"), times "HH:mm:ss".
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace qui {

struct DateTimeFormats {
    QString shortDate = QStringLiteral("yyyy-MM-dd");
    QString longDate = QStringLiteral("yyyy-MM-dd");
    QChar dateSeparator = QLatin1Char('-');
    QString shortTime = QStringLiteral("HH:mm:ss");
    QString longTime = QStringLiteral("HH:mm:ss");
};

// The formats in force (read by the date edits, the grid and the exports).
const DateTimeFormats &formats();
// Sets the formats above for the whole process (every form does so when it is
// created; calling it again changes nothing).
void setProcessFormats();

QString formatDate(const QDate &d);
QString formatTime(const QTime &t);
// Date and time; the time part is left out when it is midnight.
QString formatDateTime(const QDateTime &dt);
// Reads a date typed in the process format (also "yyyy/M/d" and "yyyyMMdd").
// Invalid QDate when the text is no date.
QDate parseDate(const QString &text);

} // namespace qui
