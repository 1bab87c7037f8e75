#include "platform/db/Value.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace qdb {

FieldType fieldTypeForOid(unsigned oid)
{
    switch (oid) {
    case 16: return FieldType::Boolean;
    case 17: return FieldType::Blob;
    case 20: return FieldType::LargeInt;
    case 21:
    case 23:
    case 26: return FieldType::Integer;
    case 700:
    case 701:
    case 1700:
    case 790: return FieldType::Float;
    case 1082: return FieldType::Date;
    case 1114:
    case 1184: return FieldType::DateTime;
    case 1083: return FieldType::Time;
    default: return FieldType::String; // text, varchar, bpchar, citext, name ...
    }
}

QMetaType metaTypeFor(FieldType t)
{
    switch (t) {
    case FieldType::Integer: return QMetaType(QMetaType::Int);
    case FieldType::LargeInt: return QMetaType(QMetaType::LongLong);
    case FieldType::Float: return QMetaType(QMetaType::Double);
    case FieldType::Boolean: return QMetaType(QMetaType::Bool);
    case FieldType::Date: return QMetaType(QMetaType::QDate);
    case FieldType::DateTime: return QMetaType(QMetaType::QDateTime);
    case FieldType::Time: return QMetaType(QMetaType::QTime);
    case FieldType::Blob: return QMetaType(QMetaType::QByteArray);
    default: return QMetaType(QMetaType::QString);
    }
}

static inline int num(const char *p, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i)
        v = v * 10 + (p[i] - '0');
    return v;
}

static QDate parseDate(const char *t, int len)
{
    if (len >= 10 && t[4] == '-' && t[7] == '-')
        return QDate(num(t, 4), num(t + 5, 2), num(t + 8, 2));
    return QDate::fromString(QString::fromLatin1(t, len), Qt::ISODate);
}

static QTime parseTime(const char *t, int len)
{
    if (len < 8)
        return QTime::fromString(QString::fromLatin1(t, len), Qt::ISODate);
    int ms = 0;
    if (len > 9 && t[8] == '.') {
        int digits = 0;
        for (int i = 9; i < len && t[i] >= '0' && t[i] <= '9' && digits < 3; ++i, ++digits)
            ms = ms * 10 + (t[i] - '0');
        for (; digits < 3; ++digits)
            ms *= 10;
    }
    return QTime(num(t, 2), num(t + 3, 2), num(t + 6, 2), ms);
}

static double floatFromText(const char *text, int len)
{
    if (len && (text[0] == 'N' || text[0] == 'I' || (text[0] == '-' && len > 1 && text[1] == 'I')))
        return QString::fromLatin1(text, len).toDouble(); // NaN / Infinity
    // the server writes a point whatever the workstation's locale says
    double d = 0;
    if (std::from_chars(text, text + len, d).ec != std::errc())
        d = QString::fromLatin1(text, len).toDouble();
    return d;
}

template <typename Int>
static Int intFromText(const char *text, int len)
{
    Int v = 0;
    std::from_chars(text, text + len, v);
    return v;
}

double numberFromText(FieldType t, const char *text, int len)
{
    switch (t) {
    case FieldType::Integer: return intFromText<int>(text, len);
    case FieldType::LargeInt: return double(intFromText<qlonglong>(text, len));
    case FieldType::Float: return floatFromText(text, len);
    default: return valueFromText(t, text, len).toDouble();
    }
}

QVariant valueFromText(FieldType t, const char *text, int len)
{
    switch (t) {
    case FieldType::String: return QString::fromUtf8(text, len);
    case FieldType::Integer: return intFromText<int>(text, len);
    case FieldType::LargeInt: return intFromText<qlonglong>(text, len);
    case FieldType::Float: return floatFromText(text, len);
    case FieldType::Boolean: return len > 0 && (text[0] == 't' || text[0] == '1');
    case FieldType::Date: return parseDate(text, len);
    case FieldType::DateTime: {
        const QDate d = parseDate(text, len);
        QTime tm(0, 0);
        if (len > 11)
            tm = parseTime(text + 11, len - 11);
        return QDateTime(d, tm);
    }
    case FieldType::Time: return parseTime(text, len);
    case FieldType::Blob: {
        if (len >= 2 && text[0] == '\\' && text[1] == 'x')
            return QByteArray::fromHex(QByteArray::fromRawData(text + 2, len - 2));
        return QByteArray(text, len);
    }
    case FieldType::Unknown: break;
    }
    return QString::fromUtf8(text, len);
}

static bool isEmptyValue(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return true;
    switch (v.typeId()) {
    case QMetaType::QDate: return !v.toDate().isValid();
    case QMetaType::QDateTime: return !v.toDateTime().isValid();
    case QMetaType::QTime: return !v.toTime().isValid();
    default: return false;
    }
}

bool valueToText(const QVariant &v, QByteArray &out)
{
    if (isEmptyValue(v))
        return false;
    switch (v.typeId()) {
    case QMetaType::Bool: out = v.toBool() ? "1" : "0"; return true;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar: out = QByteArray::number(v.toInt()); return true;
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar: out = QByteArray::number(v.toUInt()); return true;
    case QMetaType::Long:
    case QMetaType::LongLong: out = QByteArray::number(v.toLongLong()); return true;
    case QMetaType::ULong:
    case QMetaType::ULongLong: out = QByteArray::number(v.toULongLong()); return true;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        if (std::isnan(d))
            out = "NaN";
        else if (std::isinf(d))
            out = d > 0 ? "Infinity" : "-Infinity";
        else
            out = QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
        return true;
    }
    case QMetaType::QDate: out = v.toDate().toString(Qt::ISODate).toLatin1(); return true;
    case QMetaType::QDateTime:
        out = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1();
        return true;
    case QMetaType::QTime: out = v.toTime().toString(QStringLiteral("HH:mm:ss.zzz")).toLatin1(); return true;
    case QMetaType::QByteArray: out = v.toByteArray(); return true;
    default: out = v.toString().toUtf8(); return true;
    }
}

static QDateTime parseDateTimeText(const QString &s)
{
    QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid())
        dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm"));
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(s, Qt::ISODate);
        if (d.isValid())
            dt = QDateTime(d, QTime(0, 0));
    }
    return dt;
}

QVariant coerce(FieldType t, const QVariant &v)
{
    if (isEmptyValue(v))
        return QVariant(metaTypeFor(t));
    const bool isText = v.typeId() == QMetaType::QString;
    if (isText && t != FieldType::String && v.toString().trimmed().isEmpty())
        return QVariant(metaTypeFor(t));
    switch (t) {
    case FieldType::String:
        if (v.typeId() == QMetaType::Double)
            return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
        if (v.typeId() == QMetaType::QDate)
            return v.toDate().toString(Qt::ISODate);
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return v.toString();
    case FieldType::Integer: {
        if (v.typeId() == QMetaType::Double)
            return int(std::llround(v.toDouble()));
        bool ok = false;
        const int i = isText ? v.toString().trimmed().toInt(&ok) : v.toInt(&ok);
        if (!ok && isText) {
            const double d = v.toString().trimmed().toDouble(&ok);
            if (ok)
                return int(std::llround(d));
        }
        if (!ok)
            throw std::invalid_argument("not an integer");
        return i;
    }
    case FieldType::LargeInt: {
        bool ok = false;
        const qlonglong i = isText ? v.toString().trimmed().toLongLong(&ok) : v.toLongLong(&ok);
        if (!ok)
            throw std::invalid_argument("not an integer");
        return i;
    }
    case FieldType::Float: {
        bool ok = false;
        const double d = isText ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
        if (!ok)
            throw std::invalid_argument("not a number");
        return d;
    }
    case FieldType::Boolean:
        if (isText) {
            const QString s = v.toString().trimmed().toLower();
            return s == QLatin1String("1") || s == QLatin1String("true") || s == QLatin1String("t");
        }
        return v.toBool();
    case FieldType::Date: {
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDateTime().date();
        if (isText) {
            const QDateTime dt = parseDateTimeText(v.toString().trimmed());
            if (!dt.isValid())
                throw std::invalid_argument("not a date");
            return dt.date();
        }
        return v.toDate();
    }
    case FieldType::DateTime: {
        if (v.typeId() == QMetaType::QDate)
            return QDateTime(v.toDate(), QTime(0, 0));
        if (isText) {
            const QDateTime dt = parseDateTimeText(v.toString().trimmed());
            if (!dt.isValid())
                throw std::invalid_argument("not a date");
            return dt;
        }
        return v.toDateTime();
    }
    case FieldType::Time: return isText ? QTime::fromString(v.toString().trimmed(), Qt::ISODate) : v.toTime();
    case FieldType::Blob: return v.toByteArray();
    case FieldType::Unknown: break;
    }
    return v;
}

QString quoteLiteral(const QString &s)
{
    QString r = s;
    r.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + r + QLatin1Char('\'');
}

QString escapeLike(const QString &s)
{
    QString r;
    r.reserve(s.size() + 4);
    for (QChar c : s) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            r += QLatin1Char('\\');
        r += c;
    }
    return r;
}

} // namespace qdb
