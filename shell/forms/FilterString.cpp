/*
 * Builds SQL conditions in PostgreSQL syntax from the rows of the find dialog, with an explanation
 * for the operator. MakeFilterString walks the rows, taking each test from rowCondition and its
 * wording from rowExplain; rowCondition chooses the comparison by DataType and leaves quoting,
 * number checks and dates to the helpers above it. Values are written into the text rather than
 * bound as parameters, so each must pass through QuoteSqlText, QuoteSqlLike or IsFilterNumber;
 * field names are inserted as they come.
 */
#include "shell/forms/FilterString.h"

#include "platform/db/DataSet.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

namespace {

// PostgreSQL text cannot hold a zero character, so it is dropped before quoting.
QString withoutNul(QString v)
{
    v.remove(QChar(0));
    return v;
}

// An integer as the find dialog's test takes it: an optional sign and digits,
// not below -99999998 and within the 32-bit range.
bool isTestInteger(const QString &text, bool digitsOnly)
{
    static const QRegularExpression signedDigits(QStringLiteral("^[+-]?[0-9]+$"));
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (!(digitsOnly ? digits : signedDigits).match(text).hasMatch())
        return false;
    bool ok = false;
    const qlonglong n = text.toLongLong(&ok);
    // ok is false for digits beyond 64 bits, so an overlong number is refused rather than cut.
    return ok && n >= -99999998LL && n <= 2147483647LL;
}

QString field(const qdb::DataSet &rows, const char *name)
{
    const qdb::Field *f = rows.findField(QLatin1String(name));
    return f ? f->asString() : QString();
}

} // namespace

// Doubles the quotes: O'Neil becomes 'O''Neil'. Backslashes stay single, which fits a plain
// literal but not an E'...' one.
QString QuoteSqlText(const QString &value)
{
    QString v = withoutNul(value);
    v.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

// before and after are inserted unescaped, as they carry the caller's wildcards. With "%" on both
// sides, 50% becomes E'%50\\%%': the string parser turns the two backslashes into one, and LIKE
// then takes the first percent sign literally. A typed backslash comes out as four.
QString QuoteSqlLike(const QString &before, const QString &value, const QString &after)
{
    // the LIKE escape is "\"; in an escape string every "\" is written twice
    QString pattern;
    for (QChar c : withoutNul(value)) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('['))
            pattern += QLatin1String("\\\\");
        if (c == QLatin1Char('\\'))
            pattern += QLatin1String("\\\\");
        else if (c == QLatin1Char('\''))
            pattern += QLatin1String("''");
        else
            pattern += c;
    }
    return QStringLiteral("E'") + before + pattern + after + QLatin1Char('\'');
}

// Checks the parts on either side of the point separately, so both need digits: ".5" and "5." are
// refused. "+3.50" passes and gives "3.50" in canonical, which is fit to stand in SQL without
// quotes. canonical is left untouched on refusal.
bool IsFilterNumber(const QString &text, QString *canonical)
{
    const QString t = text.trimmed();
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    QString whole = dot < 0 ? t : t.left(dot).trimmed();
    const QString fraction = dot < 0 ? QString() : t.mid(dot + 1).trimmed();
    if (!isTestInteger(whole, false) || (dot >= 0 && !isTestInteger(fraction, true)))
        return false;
    if (canonical) {
        if (whole.startsWith(QLatin1Char('+')))
            whole.remove(0, 1);
        *canonical = dot < 0 ? whole : whole + QLatin1Char('.') + fraction;
    }
    return true;
}

// Returns the day as yyyy-MM-dd, or an empty string when no date can be read. A time after the day
// is dropped; "2024-3-5 10:00" fails on its first ten characters and is read by the second attempt
// as 2024-03-05.
QString FilterDate(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QString();
    QDate d = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid()) {
        const QString day = t.section(QLatin1Char(' '), 0, 0);
        d = QDate::fromString(day, QStringLiteral("yyyy-M-d"));
    }
    if (!d.isValid())
        d = QDateTime::fromString(t, Qt::ISODate).date();
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QString DateRangeCondition(const QString &field, const QString &begin, const QString &end)
{
    // whole days, both ends included: from the first day's midnight to the
    // midnight after the last day (the comparison an index serves)
    const QString b = FilterDate(begin), e = FilterDate(end);
    // An end that gives no date leaves its side open; with neither, the result is empty and
    // MakeFilterString skips the row. February 2024 gives >='2024-02-01' and <'2024-03-01'.
    QStringList sides;
    if (!b.isEmpty())
        sides << field + QStringLiteral(">=") + QuoteSqlText(b);
    if (!e.isEmpty()) {
        const QString after = QDate::fromString(e, QStringLiteral("yyyy-MM-dd")).addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
        sides << field + QLatin1Char('<') + QuoteSqlText(after);
    }
    return sides.join(QStringLiteral(" and "));
}

QString JoinConditions(const QStringList &parts)
{
    QStringList out;
    // The brackets keep an "or" inside its own part: "a=1 or b=2" with "c=3" gives (a=1 or b=2)
    // And (c=3). Blank parts vanish, so no stray And remains.
    for (const QString &p : parts)
        if (!p.trimmed().isEmpty())
            out << QLatin1Char('(') + p.trimmed() + QLatin1Char(')');
    return out.join(QStringLiteral(" And "));
}

QString StripLeadingConnective(const QString &condition)
{
    // White space is required after the word, so a condition starting with a field such as OrderNo
    // keeps its name.
    static const QRegularExpression lead(QStringLiteral("^\\s*(and|or)\\s+"),
                                         QRegularExpression::CaseInsensitiveOption);
    QString c = condition;
    c.remove(lead);
    return c.trimmed();
}

void PrepareFilterRows(qdb::DataSet &rows)
{
    rows.close();
    if (rows.findField(QStringLiteral("FieldsName"))) {
        rows.createDataSet(); // the shape is there: emptied
        return;
    }
    for (const char *name : {"FieldsName", "CFieldName"})
        rows.addField(QLatin1String(name), qdb::FieldType::String);
    rows.addField(QStringLiteral("DataType"), qdb::FieldType::Integer);
    rows.addField(QStringLiteral("TypeValue"), qdb::FieldType::Integer);
    // Values are held as text whatever the DataType; rowCondition turns them into numbers or
    // dates.
    for (const char *name : {"Operator", "AndOr", "CValue1", "CValue2", "CValue"})
        rows.addField(QLatin1String(name), qdb::FieldType::String);
    rows.createDataSet();
}

namespace {

// One row's test; empty when its value gives none.
QString rowCondition(int dataType, const QString &op, const QString &f, const QString &v1, const QString &v2)
{
    switch (dataType) {
    case 1:
        // typed texts compare without letter case: the codes and names are
        // citext, the machine-made numbers (bill, goods, store ... numbers)
        // text in "C" (docs/posting.md "Keys compared by their bytes"); the
        // cast is none on a citext column, whose index still serves "="
        if (op == QStringLiteral("等于"))
            return QLatin1Char('(') + f + QStringLiteral(")::citext=") + QuoteSqlText(v1);
        if (op == QStringLiteral("不等于"))
            return QLatin1Char('(') + f + QStringLiteral(")::citext<>") + QuoteSqlText(v1);
        if (op == QStringLiteral("不包含"))
            return f + QStringLiteral(" Not ilike ") + QuoteSqlLike(QStringLiteral("%"), v1, QStringLiteral("%"));
        if (op == QStringLiteral("左包含"))
            return f + QStringLiteral(" ilike ") + QuoteSqlLike(QStringLiteral("%"), v1, QString());
        if (op == QStringLiteral("右包含"))
            return f + QStringLiteral(" ilike ") + QuoteSqlLike(QString(), v1, QStringLiteral("%"));
        return f + QStringLiteral(" ilike ") + QuoteSqlLike(QStringLiteral("%"), v1, QStringLiteral("%"));
    case 2: {
        static const QList<std::pair<const char *, const char *>> ops = {
            {"大于", ">"}, {"小于", "<"}, {"大于等于", ">="}, {"小于等于", "<="}, {"不等于", "<>"}, {"等于", "="}};
        // Also the answer for a word not in the table.
        QString sign = QStringLiteral("=");
        for (const auto &[word, s] : ops)
            if (op == QString::fromUtf8(word))
                sign = QLatin1String(s);
        QString n;
        return f + sign + (IsFilterNumber(v1, &n) ? n : QuoteSqlText(v1));
    }
    case 3: {
        if (op == QStringLiteral("等于")) { // one day
            const QString d = FilterDate(v1);
            return d.isEmpty() ? QString() : DateRangeCondition(f, d, d);
        }
        return DateRangeCondition(f, v1, v2);
    }
    // Matches by prefix, so 0102 also finds 010203.
    case 4: return f + QStringLiteral(" like ") + QuoteSqlLike(QString(), v1, QStringLiteral("%"));
    case 6: {
        QString n;
        return f + QLatin1Char('=') + (IsFilterNumber(v1, &n) ? n : QuoteSqlText(v1));
    }
    default: return f + QLatin1Char('=') + QuoteSqlText(v1);
    }
}

QString rowExplain(int dataType, const QString &op, const QString &c, const QString &v)
{
    switch (dataType) {
    case 1:
    case 2: return c + QLatin1Char(' ') + op + QLatin1Char(' ') + v;
    case 3:
        return op == QStringLiteral("等于") ? QString(c + QStringLiteral(" 等于 ") + v) : QString(QStringLiteral("时间段：") + v);
    case 4: return c + QStringLiteral(" 属于 ") + v;
    default: return c + QStringLiteral("：") + v;
    }
}

} // namespace

void MakeFilterString(qdb::DataSet &rows, QString &Where, QString &Explain)
{
    // Where and Explain are appended to, not cleared, so the caller empties them first.
    if (!rows.active())
        return;
    // Reading goes through the current record, so the operator's place in the rows is put back at
    // the end.
    const int keep = rows.recNo();
    for (int r = 0; r < rows.recordCount(); ++r) {
        rows.setRecNo(r);
        const int dataType = rows.fieldByName(QStringLiteral("DataType")).asInteger();
        const QString op = field(rows, "Operator");
        const QString test = rowCondition(dataType, op, field(rows, "FieldsName"), field(rows, "CValue1"),
                                          field(rows, "CValue2"));
        if (test.isEmpty())
            continue;
        const QString andOr = field(rows, "AndOr").isEmpty() ? QStringLiteral("并且") : field(rows, "AndOr");
        const bool orRow = andOr == QStringLiteral("或者");
        // The connective stands before its own row's test and joins it to the rows above; the
        // leading one is left for StripLeadingConnective.
        Where += (orRow ? QStringLiteral(" Or ") : QStringLiteral(" and ")) + test;
        // The first row's connective is left out of the explanation: two rows read as "【…】 或者【…】 "
        // when the second says "或者".
        Explain += Explain.isEmpty() ? QStringLiteral("【") : andOr + QStringLiteral("【");
        Explain += rowExplain(dataType, op, field(rows, "CFieldName"), field(rows, "CValue")) + QStringLiteral("】 ");
    }
    if (keep >= 0 && keep < rows.recordCount())
        rows.setRecNo(keep);
}
