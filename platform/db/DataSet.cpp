/*
 * Keeps the rows of a query in memory, lets a caller walk, filter, sort, search and edit them, and
 * writes the changes back to their table through libpq. A row keeps its index in m_rows (its
 * physical number) until the rows are replaced; m_view lists the physical numbers shown, in order,
 * and m_cur is a position in m_view. A cell is decoded from the shared PGresult when it is read,
 * unless the row holds values of its own. Edits collect in m_buffer and reach the row in post,
 * which marks its status; writeBack turns each pending status into a statement, checks the answers
 * and records what it changed, so that a rollback can restore the rows.
 */
#include "platform/db/DataSet.h"
#include "platform/db/Filter.h"
#include "platform/db/WriteBack.h"

#include <libpq-fe.h>

#include <QCollator>
#include <QDataStream>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <tuple>
#include <zlib.h>

namespace qdb {

// Decides whether a cell counts as changed. Two nulls are equal whatever their types, and a null
// never equals a value. Values of one type are compared by ==; values of different types go
// through compareValues with its case-insensitive switch off.
static bool sameValue(const QVariant &a, const QVariant &b)
{
    const bool an = a.isNull() || !a.isValid(), bn = b.isNull() || !b.isValid();
    if (an || bn)
        return an == bn;
    if (a.typeId() == b.typeId())
        return a == b;
    return compareValues(a, b, false) == 0;
}

// ================================================================ Field

QVariant Field::value() const { return m_ds->readCurrent(m_index); }
// Goes through writeCurrent, so it throws unless the dataset is in the Edit or Insert state, and
// it may run the field's onValidate and onChange handlers.
void Field::setValue(const QVariant &v) { m_ds->writeCurrent(m_index, v); }
bool Field::holds(const Decimal &d) const { return numericHolds(d, m_precision, m_scale); }

bool Field::isNull() const
{
    const QVariant v = value();
    return v.isNull() || !v.isValid();
}

// The value before the pending changes, taken from the row and never from the edit buffer. While
// an unchanged row is being edited this is still the value it showed before the edit; for a new
// row it is a null of the field's type.
QVariant Field::oldValue() const
{
    if (m_ds->m_cur < 0 || m_ds->m_view.empty())
        return QVariant(metaTypeFor(m_type));
    return m_ds->origCell(m_ds->m_view[size_t(m_ds->m_cur)], m_index);
}

QString Field::asString() const { return formatValue(value(), m_type, QString()); }

int Field::asInteger() const
{
    const QVariant v = value();
    if (v.isNull())
        return 0;
    if (v.metaType() == Decimal::metaType())
        return v.toInt(); // rounded by the one rule
    // Rounds half away from zero: 2.5 gives 3 and -2.5 gives -3.
    if (v.typeId() == QMetaType::Double)
        return int(std::llround(v.toDouble()));
    bool ok = false;
    const int i = v.typeId() == QMetaType::QString ? v.toString().trimmed().toInt(&ok) : v.toInt(&ok);
    if (ok)
        return i;
    return int(std::llround(v.toString().trimmed().toDouble()));
}

qlonglong Field::asLargeInt() const
{
    const QVariant v = value();
    return v.isNull() ? 0 : v.toLongLong();
}

// A null and a value that has no decimal form both come back as a default Decimal, so a caller who
// must tell them apart has to look at value().
Decimal Field::asDecimal() const
{
    const QVariant v = value();
    if (v.isNull())
        return Decimal();
    return Decimal::fromVariant(v).value_or(Decimal());
}

double Field::asFloat() const
{
    const QVariant v = value();
    if (v.isNull())
        return 0;
    return v.typeId() == QMetaType::QString ? v.toString().trimmed().toDouble() : v.toDouble();
}

// A null is false. Text is true only when it spells 1, true or t, in either letter case and with
// blanks around it ignored; "yes" and "2" are false. Any other type is true when its number is not
// zero.
bool Field::asBoolean() const
{
    const QVariant v = value();
    if (v.isNull())
        return false;
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toLower();
        return s == QLatin1String("1") || s == QLatin1String("true") || s == QLatin1String("t");
    }
    if (v.metaType() == Decimal::metaType())
        return !v.value<Decimal>().isZero();
    return v.toDouble() != 0;
}

// Text is parsed by coerce, which reports what it cannot take with std::invalid_argument; that
// exception passes through to the caller. A time stamp loses its time of day.
QDate Field::asDate() const
{
    const QVariant v = value();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    if (v.typeId() == QMetaType::QString)
        return coerce(FieldType::Date, v).toDate();
    return v.toDate();
}

// A plain date becomes midnight of that day. Text follows the same path as in asDate, exceptions
// included.
QDateTime Field::asDateTime() const
{
    const QVariant v = value();
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    if (v.typeId() == QMetaType::QString)
        return coerce(FieldType::DateTime, v).toDateTime();
    return v.toDateTime();
}

// Delphi-style number format: "0.###", "#,##0.00", "￥0.00", sections for
// positive;negative;zero; a format without digit placeholders ("******") is
// shown as it stands. Rounded by the one rule (half away from zero) on the
// exact value.
static QString formatNumber(const Decimal &value, const QString &fmt)
{
    Decimal d = value;
    QString f;
    const QStringList sections = fmt.split(QLatin1Char(';'));
    // With a section for negative values the sign is dropped and the section itself must show it:
    // -12.25 with "0.00;(0.00)" gives (12.25). Without such a section the first one is used and
    // the minus is put in front at the end.
    if (sections.size() > 1 && d.sign() < 0) {
        f = sections[1];
        d = -d;
    } else if (sections.size() > 2 && d.isZero()) {
        f = sections[2];
    } else {
        f = sections[0];
    }
    // Everything before the first 0 or # is literal prefix text. A format without either is
    // returned whole, before the value is looked at.
    int first = 0;
    while (first < f.size() && f[first] != QLatin1Char('0') && f[first] != QLatin1Char('#'))
        ++first;
    if (first == f.size())
        return f;
    // A value that is not finite has no digits to lay out, so its own text is returned without
    // prefix or suffix.
    if (!d.isFinite())
        return d.toString();
    // The number pattern runs on over 0, #, comma and point and ends at the first other character.
    // "￥#,##0.00元" splits into the prefix ￥, the pattern #,##0.00 and the suffix 元; a # after the
    // suffix has begun is plain text.
    int last = first;
    for (int i = first; i < f.size(); ++i)
        if (f[i] == QLatin1Char('0') || f[i] == QLatin1Char('#') || f[i] == QLatin1Char(',') || f[i] == QLatin1Char('.'))
            last = i;
        else
            break;
    const QString prefix = f.left(first), suffix = f.mid(last + 1), num = f.mid(first, last - first + 1);
    const int dot = int(num.indexOf(QLatin1Char('.')));
    const QString intPart = dot < 0 ? num : num.left(dot), decPart = dot < 0 ? QString() : num.mid(dot + 1);
    // Each 0 after the point is a decimal that is shown even when it is zero, and each # is one
    // shown only when needed: "0.0##" gives minDec 1 and maxDec 3. Both are capped at the scale a
    // Decimal can have.
    const int minDec = std::min(int(decPart.count(QLatin1Char('0'))), Decimal::kMaxScale);
    const int maxDec = std::min(minDec + int(decPart.count(QLatin1Char('#'))), Decimal::kMaxScale);
    // One comma anywhere in the integer part switches on grouping by three digits; where it stands
    // makes no difference.
    const bool thousands = intPart.contains(QLatin1Char(','));
    const int minInt = int(intPart.count(QLatin1Char('0')));
    const bool neg = d.sign() < 0;
    QString s;
    try {
        s = d.abs().rounded(maxDec).toString();
    } catch (const DbError &) { // too many decimals for the digits: as many as fit
        s = d.abs().toString();
    }
    // Drops trailing zeros down to minDec. With "0.0##", 2.500 is cut to 2.5. With "0.###", 2.000
    // is cut back to the point, and then the point goes too, leaving 2.
    if (maxDec > minDec) {
        int cut = int(s.size());
        const int point = int(s.indexOf(QLatin1Char('.')));
        while (point >= 0 && cut > point + 1 + minDec && s[cut - 1] == QLatin1Char('0'))
            --cut;
        if (cut == point + 1)
            cut = point;
        s.truncate(cut);
    }
    const int point = int(s.indexOf(QLatin1Char('.')));
    QString ip = point < 0 ? s : s.left(point);
    const QString dp = point < 0 ? QString() : s.mid(point);
    // A pattern without a 0 before the point shows no leading zero: 0.5 with "#.##" becomes .5.
    // The zero stays when there are no decimals, since nothing would be left to show.
    if (ip == QLatin1String("0") && minInt == 0 && !dp.isEmpty())
        ip.clear();
    while (ip.size() < minInt)
        ip.prepend(QLatin1Char('0'));
    // Works from the right so that the positions still to come do not shift: 1234567 takes a comma
    // at 4, then at 1, and reads 1,234,567.
    if (thousands) {
        for (int i = int(ip.size()) - 3; i > 0; i -= 3)
            ip.insert(i, QLatin1Char(','));
    }
    QString body = ip + dp;
    if (body.isEmpty())
        body = QStringLiteral("0");
    // A negative value that rounds to nothing loses its sign: -0.004 with "0.00" shows no minus.
    // Otherwise the minus stands before the prefix, so -5.25 with "￥0.00" reads -￥5.25.
    const bool allZero =
        std::none_of(body.begin(), body.end(), [](QChar c) { return c >= QLatin1Char('1') && c <= QLatin1Char('9'); });
    return (neg && !allZero ? QStringLiteral("-") : QString()) + prefix + body + suffix;
}

// Translates a Delphi date format into Qt's, one run of equal letters at a time and without regard
// to case. Hours become H, the 24-hour form, and n is minutes. Characters with no case of their
// own are copied as they stand.
static QString qtDateFormat(const QString &delphi)
{
    QString out;
    bool afterHour = false;
    for (int i = 0; i < delphi.size();) {
        const QChar c = delphi[i].toLower();
        int j = i;
        while (j < delphi.size() && delphi[j].toLower() == c)
            ++j;
        const int n = j - i;
        switch (c.unicode()) {
        case 'y': out += QString(n, QLatin1Char('y')); break;
        // The letter m means month, except for the first run of it after an hour, where it means
        // minutes; separators between them do not matter. "yyyy-mm-dd hh:mm:ss" becomes
        // "yyyy-MM-dd HH:mm:ss".
        case 'm': out += QString(n, afterHour ? QLatin1Char('m') : QLatin1Char('M')); afterHour = false; break;
        case 'n': out += QString(n, QLatin1Char('m')); break;
        case 'h': out += QString(n, QLatin1Char('H')); afterHour = true; break;
        case 'd': out += QString(n, QLatin1Char('d')); break;
        case 's': out += QString(n, QLatin1Char('s')); break;
        case 'z': out += QString(n, QLatin1Char('z')); break;
        default: out += delphi.mid(i, n); break;
        }
        i = j;
    }
    return out;
}

// Gives the text of a value: empty for a null, by the format when one is given and suits the type,
// else in a fixed plain form. A numeric field's text that does not parse as a number falls through
// and is shown unformatted.
QString Field::formatValue(const QVariant &v, FieldType t, const QString &format)
{
    if (v.isNull() || !v.isValid())
        return QString();
    const bool isDecimal = v.metaType() == Decimal::metaType();
    if (!format.isEmpty()) {
        switch (v.typeId()) {
        case QMetaType::QDate: return v.toDate().toString(qtDateFormat(format));
        case QMetaType::QDateTime: return v.toDateTime().toString(qtDateFormat(format));
        default: break;
        }
        // numbers, and texts of numeric fields, by the number they spell
        if (isDecimal || v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int ||
            v.typeId() == QMetaType::LongLong || (v.typeId() == QMetaType::QString && isNumberType(t))) {
            if (const std::optional<Decimal> d = Decimal::fromVariant(v))
                return formatNumber(*d, format);
        }
    }
    if (isDecimal)
        return v.value<Decimal>().toPlainString();
    switch (v.typeId()) {
    // Prints the fewest digits that still read back as the same double, so 0.1 shows as 0.1.
    case QMetaType::Double: return QString::number(v.value<double>(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime: {
        // A time stamp at exactly midnight is shown as a date alone, so a real midnight time
        // cannot be told from a date without one in this text.
        const QDateTime d = v.toDateTime();
        return d.toString(d.time() == QTime(0, 0) ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case QMetaType::QTime: return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default: return v.toString();
    }
}

QString Field::displayText() const { return formatValue(value(), m_type, displayFormat); }

// True for a numeric field whose format has no digit placeholder, such as "******": formatNumber
// returns such a format as it stands, so the displayed text does not reveal the number.
bool Field::masked() const
{
    return isNumberType(m_type) && !displayFormat.isEmpty() && !displayFormat.contains(QLatin1Char('0')) &&
           !displayFormat.contains(QLatin1Char('#'));
}

// Takes the onChange handlers off the given fields and puts them back when this object is
// destroyed. Only onChange is silenced; onValidate still runs. Plain pointers are kept, so the
// fields must outlive this object.
FieldEventsOff::FieldEventsOff(std::initializer_list<Field *> fields)
{
    for (Field *f : fields)
        detach(f);
}

FieldEventsOff::FieldEventsOff(DataSet &ds, std::initializer_list<const char *> names)
{
    // A name the dataset does not have yields a null pointer, which detach passes over.
    for (const char *n : names)
        detach(ds.findField(QLatin1String(n)));
}

FieldEventsOff::FieldEventsOff(std::initializer_list<DataSet *> sets)
{
    // Null and closed datasets are skipped.
    for (DataSet *ds : sets)
        for (int i = 0; ds && ds->active() && i < ds->fieldCount(); ++i)
            detach(&ds->field(i));
}

void FieldEventsOff::detach(Field *f)
{
    // A field without a handler is not recorded. A field listed twice is thereby saved once: at
    // the second turn its handler is already gone, so the destructor cannot overwrite the real
    // handler with an empty one.
    if (!f || !f->onChange)
        return;
    m_saved.emplace_back(f, std::move(f->onChange));
    // A moved-from std::function is left in an unspecified state, so it is emptied explicitly.
    f->onChange = nullptr;
}

FieldEventsOff::~FieldEventsOff()
{
    for (auto &p : m_saved)
        p.first->onChange = std::move(p.second);
}

// ================================================================ DataSet

// The table's texts of a row's columns as its last write returned them.
struct DataSet::Stored {
    std::shared_ptr<const std::vector<int>> column; // per field: its column here, -1 for none
    QByteArray text;                                // the columns' texts one after another
    std::vector<std::pair<int, int>> span;          // per column: offset and length, -1 for NULL
};

// A snapshot of the rows, their view and the cursor. The server result is shared rather than
// copied; rows that hold their own values are copied in depth.
struct DataSet::KeptRows {
    std::vector<Row> rows;
    std::vector<int> view;
    std::shared_ptr<PGresult> result;
    int cur = -1;
    bool bof = true, eof = true;
};

namespace {

template <class T> std::unique_ptr<T> copied(const std::unique_ptr<T> &p)
{
    return p ? std::make_unique<T>(*p) : nullptr;
}

} // namespace

// A Row owns its values, its originals and its stored texts through unique pointers, so a copy
// needs new ones. Afterwards neither row sees changes made to the other.
DataSet::Row DataSet::copyRow(const Row &r)
{
    Row out;
    out.src = r.src;
    out.status = r.status;
    if (r.held) {
        out.held = std::make_unique<Held>();
        out.held->vals = copied(r.held->vals);
        out.held->base = copied(r.held->base);
        out.held->stored = copied(r.held->stored);
    }
    return out;
}

// Takes a snapshot that restoreRows can bring back. It is refused during an edit, because the edit
// buffer is not part of it. The field list is not part of it either, so the rows fit only a
// dataset whose fields are the same as now.
std::shared_ptr<const DataSet::KeptRows> DataSet::keepRows() const
{
    requireActive();
    if (m_state != Browse)
        throw DbError(QStringLiteral("数据集正在编辑，不能保留它的行"));
    auto kept = std::make_shared<KeptRows>();
    kept->rows.reserve(m_rows.size());
    for (const Row &r : m_rows)
        kept->rows.push_back(copyRow(r));
    kept->view = m_view;
    kept->result = m_result;
    kept->cur = m_cur;
    kept->bof = m_bof;
    kept->eof = m_eof;
    return kept;
}

// Puts a snapshot in place of the present rows. An edit under way is dropped without the cancel
// events. The rows are copied out again, so one snapshot can be restored more than once.
void DataSet::restoreRows(const KeptRows &kept)
{
    requireActive();
    m_buffer.clear();
    m_bufferModified = false;
    m_insertPhys = -1;
    m_rows.clear();
    m_rows.reserve(kept.rows.size());
    for (const Row &r : kept.rows)
        m_rows.push_back(copyRow(r));
    m_view = kept.view;
    m_result = kept.result;
    m_cur = kept.cur;
    m_bof = kept.bof;
    m_eof = kept.eof;
    ++m_generation; // what a save queued for the rows replaced is theirs alone
    if (m_state != Browse) {
        m_state = Browse;
        if (!controlsDisabled())
            Q_EMIT stateChanged(int(m_state));
    }
    notifyReset();
}

// Creates the holder for a row's own data on first use. A row that was only read from the server
// needs none and costs just its index and status.
DataSet::Held &DataSet::Row::hold()
{
    if (!held)
        held = std::make_unique<Held>();
    return *held;
}

// A row before one of its writes, to put back when the write is undone.
struct DataSet::UndoEntry {
    int phys;
    RowStatus status;
    std::unique_ptr<std::vector<QVariant>> base;
    std::unique_ptr<Stored> stored;
    std::vector<std::tuple<int, QVariant, QVariant>> readBack; // field, value before, value read back
};

// m_alive is a token whose weak pointers go into callbacks kept by the connection. It dies with
// the dataset, and an expired pointer tells a late callback not to touch it.
DataSet::DataSet(QObject *parent) : QObject(parent), m_alive(std::make_shared<int>(0)) {}
DataSet::DataSet(Connection *conn, QObject *parent) : DataSet(parent) { m_conn = conn; }
DataSet::~DataSet() = default;

void DataSet::requireActive() const
{
    if (m_state == Inactive)
        throw DbError(QStringLiteral("数据集没有打开"));
}

// Setting a new text also ends paging, so the next open reads the whole result. openPaged
// therefore creates its pager after calling this.
void DataSet::setCommandText(const QString &sql, const QVariantList &params)
{
    m_sql = sql;
    m_params = params;
    m_pager.reset();
}

// Names are compared without regard to case and the first match wins; of two fields with one name
// only the first can be found by name. Surrounding blanks count here, whereas findField trims
// them.
int DataSet::fieldIndex(const QString &name) const
{
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i]->m_name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

Field *DataSet::findField(const QString &name) const
{
    const int i = fieldIndex(name.trimmed());
    return i < 0 ? nullptr : m_fields[size_t(i)].get();
}

Field &DataSet::fieldByName(const QString &name) const
{
    Field *f = findField(name);
    if (!f)
        throw DbError(QStringLiteral("字段“%1”不存在").arg(name));
    return *f;
}

QStringList DataSet::fieldNames() const
{
    QStringList l;
    for (auto &f : m_fields)
        l << f->m_name;
    return l;
}

// Decodes one cell from the server's text each time it is asked for. A row or field without a
// place in the result gives a null that still carries the field's type.
QVariant DataSet::fromResult(int src, int col) const
{
    const Field &f = *m_fields[size_t(col)];
    PGresult *r = m_result.get();
    if (src < 0 || f.m_resultColumn < 0 || !r || PQgetisnull(r, src, f.m_resultColumn))
        return QVariant(metaTypeFor(f.m_type));
    return valueFromText(f.m_type, PQgetvalue(r, src, f.m_resultColumn), PQgetlength(r, src, f.m_resultColumn));
}

// The row's own values win over the server result. The edit buffer is not considered; readCurrent
// and valueAt add that.
QVariant DataSet::cell(int phys, int col) const
{
    const Row &r = m_rows[size_t(phys)];
    if (const auto *v = r.vals())
        return (*v)[size_t(col)];
    return fromResult(r.src, col);
}

// The value before pending changes. An unchanged row has just one set of values. A changed row has
// its originals in base when it held its own values before the change, and otherwise they are
// still in the server result, which is never altered. A new row has no originals.
QVariant DataSet::origCell(int phys, int col) const
{
    const Row &r = m_rows[size_t(phys)];
    if (r.status == Unchanged)
        return cell(phys, col);
    if (const auto *b = r.base())
        return (*b)[size_t(col)];
    if (r.status == Inserted)
        return QVariant(metaTypeFor(m_fields[size_t(col)]->m_type));
    return fromResult(r.src, col);
}

std::vector<QVariant> DataSet::rowValues(int phys) const
{
    std::vector<QVariant> v(m_fields.size());
    for (size_t c = 0; c < m_fields.size(); ++c)
        v[c] = cell(phys, int(c));
    return v;
}

// Gives a row a full vector of its own, one value per field, which must exist before a single cell
// can be changed. A row that has one already is left alone.
void DataSet::materialise(Row &r, int phys)
{
    if (!r.vals())
        r.hold().vals = std::make_unique<std::vector<QVariant>>(rowValues(phys));
}

// During an edit or insert the current row is read from the buffer, so handlers and controls see
// values not yet posted. With no current row the answer is a typed null.
QVariant DataSet::readCurrent(int col) const
{
    if (m_state == Edit || m_state == Insert)
        return m_buffer[size_t(col)];
    if (m_cur < 0 || m_view.empty())
        return QVariant(metaTypeFor(m_fields[size_t(col)]->m_type));
    return cell(m_view[size_t(m_cur)], col);
}

void DataSet::writeCurrent(int col, const QVariant &v)
{
    Field &f = *m_fields[size_t(col)];
    if (m_state != Edit && m_state != Insert)
        throw DbError(QStringLiteral("数据集不在编辑或插入状态，不能修改字段“%1”").arg(f.m_name));
    QVariant value;
    // The value is converted to the field's type and scale first, so the buffer holds only values
    // of the right type. A value that cannot be converted is reported with the field's label.
    try {
        value = coerce(f.m_type, v, f.m_scale);
    } catch (const std::invalid_argument &) {
        throw DbError(QStringLiteral("“%1”不是字段“%2”的有效值").arg(v.toString(), f.displayLabel.isEmpty() ? f.m_name : f.displayLabel));
    }
    // The validator runs before the buffer is touched, so an exception from it leaves the old
    // value in place. onChange runs last, when the field already reads as the new value.
    if (f.onValidate)
        f.onValidate(f, value);
    m_buffer[size_t(col)] = value;
    m_bufferModified = true;
    notifyRow(m_cur);
    if (f.onChange)
        f.onChange(f);
}

void DataSet::setState(State s)
{
    if (m_state == s)
        return;
    m_state = s;
    if (!controlsDisabled())
        Q_EMIT stateChanged(int(s));
}

void DataSet::notifyReset()
{
    if (!controlsDisabled()) {
        Q_EMIT layoutReset();
        Q_EMIT currentChanged(m_cur);
    }
}

// Accepts -1 for a row that is not in the view and then signals nothing.
void DataSet::notifyRow(int viewRow)
{
    if (!controlsDisabled() && viewRow >= 0)
        Q_EMIT rowChanged(viewRow);
}

// Calls nest with disableControls, and only the one that brings the count to zero signals. Signals
// suppressed in the meantime were not recorded, so a full reset with state and position stands in
// for them. A surplus call does nothing.
void DataSet::enableControls()
{
    if (m_disableCount > 0 && --m_disableCount == 0) {
        Q_EMIT layoutReset();
        Q_EMIT stateChanged(int(m_state));
        Q_EMIT currentChanged(m_cur);
    }
}

// ---------------------------------------------------------------- open / close

void DataSet::open()
{
    if (!m_conn)
        throw DbError(QStringLiteral("数据集没有连接"));
    if (m_sql.trimmed().isEmpty())
        throw DbError(QStringLiteral("数据集没有SQL语句"));
    if (!m_pager) {
        // The query runs while the old rows are still there, and openResult closes them only after
        // checking the new ones. A failing statement thus leaves an open dataset with its rows.
        Result r = m_conn->query(m_sql, m_params);
        openResult(r);
        return;
    }
    // as many rows as were fetched before (requery), at least the first page
    const int limit = std::max(m_pager->firstRows, m_state == Inactive ? 0 : int(m_rows.size()));
    Result r = pagedQuery(pagedText(limit, false), m_params);
    // A full page means there may be more. If 100 rows were asked for and 100 came, the flag stays
    // on even if the table holds just 100; the next fetch then returns none and clears it.
    m_pager->more = r.rowCount() >= limit;
    openResult(r);
}

// ---------------------------------------------------------------- pages

QString DataSet::pagedText(int limit, bool after) const
{
    // Pages continue after a key value instead of at an offset, giving "select * from (...) q
    // where q.id > ? order by q.id limit 50". The placeholder comes last, so the key value is the
    // last parameter. The key has to be unique, since rows sharing the last key of a page would
    // not come with the next.
    const QString key = QStringLiteral("q.") + m_pager->key;
    return QStringLiteral("select * from (") + m_sql + QStringLiteral(") q") +
           (after ? QStringLiteral(" where ") + key + QStringLiteral(" > ?") : QString()) + QStringLiteral(" order by ") +
           key + QStringLiteral(" limit ") + QString::number(limit);
}

// A page is read by one process: the server would otherwise start parallel
// workers for a condition whose rows it overestimates (a short fragment's
// index), and their start costs more than a page of rows. On a walk of the
// key's index sorting is also made too dear for the planner. Both settings
// travel with the page's statement and are put back in the same round trip
// (or after a failure).
Result DataSet::pagedQuery(const QString &text, const QVariantList &params)
{
    std::vector<Connection::Statement> batch;
    QStringList resets{QStringLiteral("reset max_parallel_workers_per_gather")};
    batch.push_back({QStringLiteral("set max_parallel_workers_per_gather = 0"), {}});
    if (m_pager->walkKey) {
        batch.push_back({QStringLiteral("set enable_sort = off"), {}});
        resets << QStringLiteral("reset enable_sort");
    }
    // The page's own answer stands after one or two settings, so its position is noted before the
    // statement is added.
    const size_t answer = batch.size();
    batch.push_back({text, params});
    for (const QString &reset : resets)
        batch.push_back({reset, {}});
    try {
        return m_conn->queryAll(batch)[answer];
    } catch (const DbError &) {
        // After a failure the resets behind the page may not have run. Each is tried separately
        // and its own error is swallowed, so the caller gets the error of the page itself.
        for (const QString &reset : resets) {
            try {
                m_conn->execute(reset);
            } catch (const DbError &) {
            }
        }
        throw;
    }
}

void DataSet::openPaged(const QString &sql, const QVariantList &params, const QString &key, int firstRows,
                        int pageRows, bool walkKey)
{
    // The key name is joined into the SQL text and cannot be a parameter, so only a plain
    // identifier is taken: letters, digits and underscores, not starting with a digit.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!plainName.match(key).hasMatch())
        throw DbError(QStringLiteral("分页的键字段无效：%1").arg(key));
    // Closing first matters for the size of the first page: open asks for at least as many rows as
    // an open dataset holds, and the rows of an earlier query must not count here.
    if (m_state != Inactive)
        close();
    setCommandText(sql, params);
    m_pager = std::make_unique<Pager>();
    m_pager->key = key;
    // At least one row per page. With a size of zero an empty answer would still look like a full
    // page and paging would not end.
    m_pager->firstRows = std::max(1, firstRows);
    m_pager->pageRows = std::max(1, pageRows);
    m_pager->walkKey = walkKey;
    open();
}

bool DataSet::canFetchMore() const { return m_pager && m_pager->more && m_state != Inactive; }

// Reads the next page and adds its rows, returning false when there was nothing to add. The rows
// already there keep their physical numbers, so bookmarks remain good.
bool DataSet::fetchMore()
{
    if (!canFetchMore())
        return false;
    // after the largest key fetched (the rows come in key order)
    const int keyCol = fieldIndex(m_pager->key);
    int lastPhys = -1;
    for (int p = int(m_rows.size()) - 1; p >= 0 && lastPhys < 0; --p)
        if (m_rows[size_t(p)].status != Inserted)
            lastPhys = p;
    // Without a row from the server, or without the key among the fields, there is no point to
    // continue from, so paging ends.
    if (keyCol < 0 || lastPhys < 0) {
        m_pager->more = false;
        return false;
    }
    QVariantList params = m_params;
    // The key as read, not as edited: a changed key in the last row must not move the start of the
    // next page.
    params << origCell(lastPhys, keyCol);
    const Result r = pagedQuery(pagedText(m_pager->pageRows, true), params);
    m_pager->more = r.rowCount() >= m_pager->pageRows;
    if (r.rowCount() == 0)
        return false;
    // The fields find their values by column number, so a page with another number of columns
    // cannot be matched to them.
    if (m_result && r.columnCount() != PQnfields(m_result.get()))
        throw DbError(QStringLiteral("分页读取的列与数据集不一致"));
    checkReadable(r, r.rowCount(), r.columnCount());
    // the rows of a later page hold their values (the first page's server
    // result stays as it is)
    PGresult *res = r.raw();
    const size_t first = m_rows.size();
    for (int i = 0; i < r.rowCount(); ++i) {
        Row row;
        row.hold().vals = std::make_unique<std::vector<QVariant>>(m_fields.size());
        for (size_t c = 0; c < m_fields.size(); ++c) {
            const Field &f = *m_fields[c];
            QVariant &v = (*row.vals())[c];
            if (f.m_resultColumn < 0 || PQgetisnull(res, i, f.m_resultColumn))
                v = QVariant(metaTypeFor(f.m_type));
            else
                v = valueFromText(f.m_type, PQgetvalue(res, i, f.m_resultColumn), PQgetlength(res, i, f.m_resultColumn));
        }
        m_rows.push_back(std::move(row));
    }
    if ((m_filtered && m_filter) || !m_sortKeys.empty()) {
        // the view's own order and filter take the new rows in
        const int keep = m_cur >= 0 && m_cur < int(m_view.size()) ? m_view[size_t(m_cur)] : -1;
        // With a filter or a sort the new rows may belong anywhere or nowhere in the view, so it
        // is laid out afresh around the same current row. Without them the rows simply go to the
        // end and only the addition is signalled.
        rebuildView(keep);
        notifyReset();
        return true;
    }
    const int from = int(m_view.size());
    for (size_t p = first; p < m_rows.size(); ++p)
        m_view.push_back(int(p));
    if (!controlsDisabled())
        Q_EMIT rowsAppended(from, int(m_view.size()) - 1);
    return true;
}

void DataSet::open(const QString &sql, const QVariantList &params)
{
    setCommandText(sql, params);
    open();
}

// Builds the field list from the result's columns and reuses fields of the same name. A reused
// Field keeps its address, its labels and formats and its handlers, so pointers held by callers
// survive a reopening; type, size and origin are set anew.
void DataSet::setFieldsFromResult(const Result &r, int columns)
{
    std::vector<std::unique_ptr<Field>> fields;
    std::vector<std::unique_ptr<Field>> old = std::move(m_fields);
    m_fields.clear();
    const int n = columns;
    PGresult *res = r.raw();
    for (int c = 0; c < n; ++c) {
        const QString name = r.columnName(c);
        std::unique_ptr<Field> f;
        // A field taken over leaves a null behind in the old list. A second column of the same
        // name therefore gets a new Field instead of the same one.
        for (auto &o : old)
            if (o && o->m_name.compare(name, Qt::CaseInsensitive) == 0) {
                f = std::move(o);
                break;
            }
        if (!f) {
            f = std::make_unique<Field>();
            f->m_name = name;
        }
        f->m_ds = this;
        const unsigned oid = PQftype(res, c);
        f->m_type = fieldTypeForOid(oid);
        const int mod = PQfmod(res, c);
        // PostgreSQL's type modifier of a character type counts four bytes of header: varchar(20)
        // reports 24 and gives size 20. Without a declared length the size is 0.
        f->m_size = mod > 4 && f->m_type == FieldType::String ? mod - 4 : 0;
        f->m_scale = scaleForTypmod(oid, mod);
        f->m_precision = precisionForTypmod(oid, mod);
        // The table and column number a value comes from, both zero for an expression. Write-back
        // goes by these and not by the name, so a column renamed with "as" still finds its way
        // home.
        f->tableOid = PQftable(res, c);
        f->tableColumn = PQftablecol(res, c);
        f->m_resultColumn = c;
        fields.push_back(std::move(f));
    }
    // client fields defined before opening stay (calculated or lookup values)
    for (auto &o : old)
        if (o && o->m_resultColumn < 0 && o->tableOid == 0) {
            bool clash = false;
            for (auto &f : fields)
                clash = clash || f->m_name.compare(o->m_name, Qt::CaseInsensitive) == 0;
            if (!clash)
                fields.push_back(std::move(o));
        }
    m_fields = std::move(fields);
    for (size_t i = 0; i < m_fields.size(); ++i)
        m_fields[i]->m_index = int(i);
}

// Starts over with n rows that each point at the result row of the same number. The raised
// generation makes callbacks queued for the former rows recognise that they are out of date.
void DataSet::resetRows(int n)
{
    m_rows.clear();
    m_rows.resize(size_t(n));
    for (int i = 0; i < n; ++i)
        m_rows[size_t(i)].src = i;
    m_view.clear();
    m_buffer.clear();
    m_bufferModified = false;
    m_insertPhys = -1;
    ++m_generation;
}

// Values are made from the server's text when they are first read, so a text
// that no value can hold (a date 'infinity', a number beyond 64 bits) is found
// here, before the rows are shown, and refused naming its column.
void DataSet::checkReadable(const Result &r, int rows, int cols)
{
    PGresult *res = r.raw();
    for (int c = 0; c < cols; ++c) {
        const FieldType t = fieldTypeForOid(PQftype(res, c));
        if (t != FieldType::Decimal && t != FieldType::Date && t != FieldType::DateTime && t != FieldType::Time)
            continue;
        if (t == FieldType::Decimal && decimalColumnFits(PQftype(res, c), PQfmod(res, c)))
            continue; // a declared precision of at most 18 digits always fits
        // a date or time stamp that begins with a digit always reads (a null's
        // text is empty): one look at its first character
        const bool digitFits = t == FieldType::Date || t == FieldType::DateTime;
        for (int row = 0; row < rows; ++row) {
            const char *text = PQgetvalue(res, row, c);
            if ((digitFits && text[0] >= '0' && text[0] <= '9') || PQgetisnull(res, row, c))
                continue;
            const int len = PQgetlength(res, row, c);
            if (!textFits(t, text, len))
                refuseUnreadable(r.columnName(c), text, len);
        }
    }
}

void DataSet::openResult(const Result &r) { openResult(r, r.rowCount(), r.columnCount()); }

void DataSet::openResult(const Result &r, int rows, int columns)
{
    // A caller may take only the first rows and columns of a result; requests beyond its bounds
    // are cut down to them. A result without columns, as from a plain update, is refused.
    rows = std::clamp(rows, 0, r.rowCount());
    columns = std::clamp(columns, 0, r.columnCount());
    if (columns == 0)
        throw DbError(QStringLiteral("该语句没有返回数据集"));
    // Checked before the old dataset is closed, so a refused result leaves the rows shown until
    // now untouched.
    checkReadable(r, rows, columns);
    if (m_state != Inactive)
        close();
    setFieldsFromResult(r, columns);
    // Shares ownership of the server result, because rows without values of their own go on
    // reading from it.
    m_result = r.shared();
    resetRows(rows);
    m_state = Browse;
    resolveFilterAndSort();
    rebuildView(-1);
    m_cur = m_view.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_view.empty();
    if (!controlsDisabled())
        Q_EMIT stateChanged(int(m_state));
    notifyReset();
    fire(afterOpen);
    fire(afterScroll);
}

// Empties the dataset but keeps its fields, so their settings are there for the next open.
// beforeClose runs while the rows can still be read.
void DataSet::close()
{
    if (m_state == Inactive)
        return;
    fire(beforeClose);
    m_rows.clear();
    m_view.clear();
    m_result.reset();
    m_buffer.clear();
    m_bufferModified = false;
    m_insertPhys = -1;
    m_cur = -1;
    m_bof = m_eof = true;
    ++m_generation;
    setState(Inactive);
    notifyReset();
}

// Reads the rows again and returns to the same record by its key fields. The key values are taken
// before open replaces the rows, and the fields' names are collected after it because the
// positions may have moved.
void DataSet::requery()
{
    QVariantList key;
    QList<int> keyCols;
    for (const QString &k : m_keyFields)
        if (int i = fieldIndex(k); i >= 0)
            keyCols << i;
    const int rec = m_cur;
    if (m_state != Inactive && m_cur >= 0)
        for (int c : keyCols)
            key << cell(m_view[size_t(m_cur)], c);
    // Holds signals back so that controls see one reset at the end and not the intermediate
    // positions. The catch block keeps the count balanced when the query fails.
    disableControls();
    try {
        open();
        bool found = false;
        if (!key.isEmpty() && key.size() == keyCols.size()) {
            QStringList names;
            for (int c : keyCols)
                names << m_fields[size_t(c)]->m_name;
            found = locate(names.join(QLatin1Char(';')), key);
        }
        // When the record is gone, or no key is known, the cursor goes to the same position as
        // before, or to the last row if there are fewer now: record 7 of a set shrunk to 5 rows
        // becomes position 4.
        if (!found && rec > 0 && !m_view.empty())
            setRecNo(std::min(rec, int(m_view.size()) - 1));
    } catch (...) {
        enableControls();
        throw;
    }
    enableControls();
}

Field &DataSet::addField(const QString &name, FieldType type, int size, int scale)
{
    if (findField(name))
        throw DbError(QStringLiteral("字段“%1”已经存在").arg(name));
    auto f = std::make_unique<Field>();
    f->m_ds = this;
    f->m_name = name;
    f->m_type = type;
    f->m_size = size;
    f->m_scale = type == FieldType::Decimal ? scale : -1;
    f->m_index = int(m_fields.size());
    m_fields.push_back(std::move(f));
    // Each vector of row values must stay as long as the field list, because cells are taken by
    // field index. The new field starts as a null in current and original values alike, and so
    // does not count as a change.
    for (auto &r : m_rows)
        if (auto *v = r.vals())
            v->push_back(QVariant(metaTypeFor(type)));
    for (auto &r : m_rows)
        if (auto *b = r.base())
            b->push_back(QVariant(metaTypeFor(type)));
    if (m_state == Edit || m_state == Insert)
        m_buffer.push_back(QVariant(metaTypeFor(type)));
    return *m_fields.back();
}

// Opens the dataset empty on the fields defined so far, without a query. A result column of -1
// makes write-back match these fields to the table's columns by name.
void DataSet::createDataSet()
{
    if (m_state != Inactive)
        close();
    for (auto &f : m_fields)
        f->m_resultColumn = -1;
    m_result.reset();
    resetRows(0);
    m_state = Browse;
    m_cur = -1;
    m_bof = m_eof = true;
    if (!controlsDisabled())
        Q_EMIT stateChanged(int(m_state));
    notifyReset();
    fire(afterOpen);
}

// Copies the field definitions and, if asked, the rows in the source's view in its order. Values
// are copied as they show there; pending changes and originals stay behind.
void DataSet::copyFrom(const DataSet &src, bool withRows)
{
    if (m_state != Inactive)
        close();
    m_fields.clear();
    for (auto &sf : src.m_fields) {
        Field &f = addField(sf->m_name, sf->m_type, sf->m_size, sf->m_scale);
        f.m_precision = sf->m_precision;
        f.displayLabel = sf->displayLabel;
        f.displayFormat = sf->displayFormat;
        f.displayWidth = sf->displayWidth;
        f.visible = sf->visible;
        f.readOnly = sf->readOnly;
        f.required = sf->required;
    }
    m_updateTable = src.m_updateTable;
    m_keyFields = src.m_keyFields;
    resolveFilterAndSort();
    createDataSet();
    if (withRows) {
        for (size_t v = 0; v < src.m_view.size(); ++v) {
            Row r;
            r.hold().vals = std::make_unique<std::vector<QVariant>>(src.rowValues(src.m_view[v]));
            // A row still being inserted has its values in the source's edit buffer and is not
            // posted, so it is left out.
            if (src.m_insertPhys == src.m_view[v] && (src.m_state == Insert))
                continue;
            m_rows.push_back(std::move(r));
        }
        rebuildView(-1);
        m_cur = m_view.empty() ? -1 : 0;
        m_eof = m_view.empty();
        notifyReset();
    }
}

// ---------------------------------------------------------------- view

void DataSet::rebuildView(int keepPhys)
{
    m_view.clear();
    m_view.reserve(m_rows.size());
    const bool useFilter = m_filtered && m_filter;
    for (size_t p = 0; p < m_rows.size(); ++p) {
        const RowStatus s = m_rows[p].status;
        if (s == Deleted || s == Dead)
            continue;
        // The row being inserted escapes the filter: its values are still in the buffer, and
        // hiding it would pull the row away from under the user.
        if (useFilter && int(p) != m_insertPhys &&
            !m_filter->eval([&](int c) { return cell(int(p), c); }))
            continue;
        m_view.push_back(int(p));
    }
    if (!m_sortKeys.empty() && m_view.size() > 1) {
        // extract the keys once; text by the Chinese collation (pinyin order)
        struct Key {
            std::vector<QVariant> v;
            std::vector<std::optional<QCollatorSortKey>> k;
        };
        QCollator coll{QLocale(QLocale::Chinese, QLocale::China)};
        coll.setCaseSensitivity(Qt::CaseInsensitive);
        const size_t n = m_view.size(), nk = m_sortKeys.size();
        std::vector<Key> keys(n);
        // Each row's keys are taken once before sorting, because cell may decode server text on
        // each call and a sort compares a row many times. Collation keys are made for text that is
        // not null; the rest is compared by value.
        for (size_t i = 0; i < n; ++i) {
            keys[i].v.resize(nk);
            keys[i].k.resize(nk);
            for (size_t j = 0; j < nk; ++j) {
                keys[i].v[j] = cell(m_view[i], m_sortKeys[j].first);
                if (m_fields[size_t(m_sortKeys[j].first)]->m_type == FieldType::String && !keys[i].v[j].isNull())
                    keys[i].k[j].emplace(coll.sortKey(keys[i].v[j].toString()));
            }
        }
        std::vector<size_t> order(n);
        for (size_t i = 0; i < n; ++i)
            order[i] = i;
        // The sort is stable, so rows with equal keys keep the order they had, also under a
        // descending key, where only the comparison is turned round.
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            for (size_t j = 0; j < nk; ++j) {
                int c;
                if (keys[a].k[j] && keys[b].k[j])
                    c = keys[a].k[j]->compare(*keys[b].k[j]);
                else
                    c = compareValues(keys[a].v[j], keys[b].v[j], true);
                if (c != 0)
                    return m_sortKeys[j].second ? c > 0 : c < 0;
            }
            return false;
        });
        // The positions were sorted, not the rows. A view of 4, 7, 9 with the order 2, 0, 1
        // becomes 9, 4, 7.
        std::vector<int> sorted(n);
        for (size_t i = 0; i < n; ++i)
            sorted[i] = m_view[order[i]];
        m_view = std::move(sorted);
    }
    // Follows the given physical row to its new position. If it is no longer in the view, or -1
    // was given, the first row becomes current; an empty view leaves -1.
    m_cur = -1;
    if (keepPhys >= 0)
        for (size_t i = 0; i < m_view.size(); ++i)
            if (m_view[i] == keepPhys) {
                m_cur = int(i);
                break;
            }
    if (m_cur < 0 && !m_view.empty())
        m_cur = 0;
    m_bof = m_cur <= 0;
    m_eof = m_view.empty();
}

// Parses a filter with its field names resolved to present positions, so the result is good only
// until the field list changes. Blank text means no filter and gives null.
std::unique_ptr<FilterExpr> DataSet::parseFilter(const QString &text) const
{
    if (text.trimmed().isEmpty())
        return nullptr;
    try {
        return FilterExpr::parse(
            text, [this](const QString &n) { return fieldIndex(n); },
            [this](int c) { return m_fields[size_t(c)]->m_type; });
    } catch (const std::invalid_argument &e) {
        throw DbError(QString::fromStdString(e.what()));
    }
}

// Reads a list such as "[name] desc, code" into pairs of field position and descending flag, the
// first pair being the strongest. Square brackets around a name are taken off, "asc" is optional,
// and an unknown field is an error.
std::vector<std::pair<int, bool>> DataSet::parseSort(const QString &spec) const
{
    std::vector<std::pair<int, bool>> keys;
    for (QString part : spec.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        part = part.trimmed();
        bool desc = false;
        if (part.endsWith(QLatin1String(" desc"), Qt::CaseInsensitive)) {
            desc = true;
            part.chop(5);
        } else if (part.endsWith(QLatin1String(" asc"), Qt::CaseInsensitive)) {
            part.chop(4);
        }
        part = part.trimmed();
        if (part.startsWith(QLatin1Char('[')) && part.endsWith(QLatin1Char(']')))
            part = part.mid(1, part.size() - 2);
        const int f = fieldIndex(part);
        if (f < 0)
            throw DbError(QStringLiteral("排序字段“%1”不存在").arg(part));
        keys.emplace_back(f, desc);
    }
    return keys;
}

// The filter and the sort name their fields; the positions are found again
// whenever the field list is replaced (opened, loaded, copied), before the rows
// are laid out once. A filter not in force is parsed when it is switched on.
void DataSet::resolveFilterAndSort()
{
    m_filter.reset();
    m_sortKeys.clear();
    if (m_filtered)
        m_filter = parseFilter(m_filterText);
    m_sortKeys = parseSort(m_sortText);
}

// Stores the text and parses it. When filtering is off nothing is laid out, and the filter waits
// for setFiltered.
void DataSet::setFilter(const QString &text)
{
    m_filterText = text;
    m_filter.reset();
    m_filter = parseFilter(text);
    if (m_state != Inactive && m_filtered) {
        // An edit is posted or cancelled before the view is rebuilt, as its buffer belongs to the
        // row at m_cur. That may change the current row, so the bookmark is taken afterwards.
        checkBrowseMode();
        rebuildView(bookmark());
        notifyReset();
        fire(afterScroll);
    }
}

void DataSet::setFiltered(bool on)
{
    if (m_filtered == on)
        return;
    m_filtered = on;
    // A filter not yet parsed is parsed with the flag still off. setFilter then does not lay out
    // the view, which happens once below, and a faulty text throws with filtering left off.
    if (on && !m_filter && !m_filterText.trimmed().isEmpty()) {
        m_filtered = false;
        setFilter(m_filterText);
        m_filtered = true;
    }
    if (m_state != Inactive) {
        checkBrowseMode();
        const int keep = m_cur >= 0 ? m_view[size_t(m_cur)] : -1;
        rebuildView(keep);
        notifyReset();
        fire(afterScroll);
    }
}

void DataSet::applyFilter(const QString &text)
{
    if (text.trimmed().isEmpty()) {
        m_filterText.clear();
        m_filter.reset();
        setFiltered(false);
        return;
    }
    // The flag is off during setFilter so that the view is not laid out there. It is laid out
    // exactly once afterwards, either here or by setFiltered.
    const bool was = m_filtered;
    m_filtered = false;
    setFilter(text);
    m_filtered = was;
    if (was) {
        if (m_state != Inactive) {
            checkBrowseMode();
            rebuildView(bookmark());
            notifyReset();
            fire(afterScroll);
        }
    } else {
        setFiltered(true);
    }
}

void DataSet::setSort(const QString &spec)
{
    // Parsed into a local first, so an unknown field throws before the order in force is touched.
    // An empty text removes the sort and the rows return to physical order.
    std::vector<std::pair<int, bool>> keys = parseSort(spec);
    m_sortText = spec;
    m_sortKeys = std::move(keys);
    if (m_state != Inactive) {
        checkBrowseMode();
        const int keep = m_cur >= 0 ? m_view[size_t(m_cur)] : -1;
        rebuildView(keep);
        notifyReset();
    }
}

// ---------------------------------------------------------------- navigation

void DataSet::moveTo(int viewRow, bool fireScroll)
{
    // The one way the cursor moves: a pending edit is posted or cancelled, beforeScroll may stop
    // the move by throwing, and the target is brought into range, so -5 goes to the first row.
    // Both end flags are cleared, so callers that stand at an end set theirs afterwards.
    requireActive();
    checkBrowseMode();
    if (m_view.empty()) {
        m_cur = -1;
        m_bof = m_eof = true;
        return;
    }
    fire(beforeScroll);
    viewRow = std::clamp(viewRow, 0, int(m_view.size()) - 1);
    const bool changed = viewRow != m_cur;
    m_cur = viewRow;
    m_bof = m_eof = false;
    if (changed && !controlsDisabled())
        Q_EMIT currentChanged(m_cur);
    if (fireScroll)
        fire(afterScroll);
}

void DataSet::setRecNo(int r) { moveTo(r); }

// The flag is set after the move because moveTo clears it. On an empty dataset both flags are
// true. last mirrors this.
void DataSet::first()
{
    moveTo(0);
    m_bof = true;
    m_eof = m_view.empty();
}

void DataSet::last()
{
    moveTo(int(m_view.size()) - 1);
    m_eof = true;
    m_bof = m_view.empty();
}

void DataSet::next()
{
    requireActive();
    checkBrowseMode();
    // At the last row the cursor stays where it is and only m_eof is raised. With three rows a
    // loop of "until eof, next" thus sees positions 0, 1 and 2 once each. Reaching the last row
    // does not raise the flag yet.
    if (m_cur + 1 >= int(m_view.size())) {
        m_eof = true;
        return;
    }
    moveTo(m_cur + 1);
}

void DataSet::prior()
{
    requireActive();
    checkBrowseMode();
    if (m_cur <= 0) {
        m_bof = true;
        return;
    }
    moveTo(m_cur - 1);
}

// A move past an end goes through last or first, which set the end flags: from position 3 of 5
// rows, moving by 10 lands on 4 with m_eof raised. A move by zero does nothing and leaves an edit
// open.
void DataSet::moveBy(int n)
{
    if (n > 0) {
        const int target = m_cur + n;
        if (target >= int(m_view.size())) {
            last();
            return;
        }
        moveTo(target);
    } else if (n < 0) {
        const int target = m_cur + n;
        if (target < 0) {
            first();
            return;
        }
        moveTo(target);
    }
}

// A bookmark is the physical number of the row, so it survives sorting and filtering. It loses its
// meaning when the rows are replaced, since numbers are then given out again.
DataSet::Bookmark DataSet::bookmark() const
{
    if (m_state == Inactive || m_cur < 0 || m_view.empty())
        return -1;
    return m_view[size_t(m_cur)];
}

// False also for a row that exists but is filtered out or deleted, as the cursor could not stand
// on it.
bool DataSet::bookmarkValid(Bookmark b) const
{
    if (b < 0 || size_t(b) >= m_rows.size())
        return false;
    return std::find(m_view.begin(), m_view.end(), b) != m_view.end();
}

bool DataSet::gotoBookmark(Bookmark b)
{
    const auto it = std::find(m_view.begin(), m_view.end(), b);
    if (b < 0 || it == m_view.end())
        return false;
    moveTo(int(it - m_view.begin()));
    return true;
}

// ---------------------------------------------------------------- editing

void DataSet::edit()
{
    requireActive();
    if (m_state == Edit || m_state == Insert)
        return;
    // Editing an empty dataset starts a new record, so the state is Insert and not Edit
    // afterwards.
    if (m_view.empty()) {
        append();
        return;
    }
    fire(beforeEdit);
    // The whole row is copied into the buffer and the row itself is left alone until post, which
    // is why cancel only has to drop the buffer.
    m_buffer = rowValues(m_view[size_t(m_cur)]);
    m_bufferModified = false;
    setState(Edit);
    fire(afterEdit);
}

// Starts a new record. Its row is added at the end of m_rows, where it disturbs no physical
// number; only its place in the view depends on atEnd. Inserting at position 2 moves the row shown
// there to position 3.
void DataSet::beginInsert(bool atEnd)
{
    requireActive();
    checkBrowseMode();
    fire(beforeInsert);
    Row r;
    r.status = Inserted;
    m_rows.push_back(std::move(r));
    const int phys = int(m_rows.size()) - 1;
    int pos = atEnd || m_cur < 0 ? int(m_view.size()) : m_cur;
    m_view.insert(m_view.begin() + pos, phys);
    m_insertPhys = phys;
    m_buffer.assign(m_fields.size(), QVariant());
    for (size_t c = 0; c < m_fields.size(); ++c)
        m_buffer[c] = QVariant(metaTypeFor(m_fields[c]->m_type));
    m_cur = pos;
    m_bof = m_eof = false;
    m_state = Insert;
    if (!controlsDisabled()) {
        Q_EMIT rowInserted(pos);
        Q_EMIT stateChanged(int(m_state));
        Q_EMIT currentChanged(m_cur);
    }
    // Handlers fill in default values here. The modified flag is cleared afterwards, so a new
    // record with nothing but its defaults is dropped by checkBrowseMode instead of being posted.
    fire(onNewRecord);
    m_bufferModified = false;
    fire(afterInsert);
    fire(afterScroll);
}

void DataSet::insert() { beginInsert(false); }
void DataSet::append() { beginInsert(true); }

void DataSet::post()
{
    if (m_state != Edit && m_state != Insert)
        return;
    // Handlers may still complete values. An exception from them, or from the check for required
    // fields, leaves the dataset in its edit with the buffer intact, so the user can correct it.
    fire(beforePost);
    for (auto &f : m_fields)
        if (f->required && (m_buffer[size_t(f->m_index)].isNull()))
            throw DbError(QStringLiteral("%1不能为空").arg(f->displayLabel.isEmpty() ? f->m_name : f->displayLabel));
    const int phys = m_view[size_t(m_cur)];
    Row &r = m_rows[size_t(phys)];
    if (m_state == Edit) {
        // An edit that ends with the same values leaves the row's status alone and causes no
        // update later.
        bool changed = false;
        for (size_t c = 0; c < m_fields.size() && !changed; ++c)
            changed = !sameValue(m_buffer[c], cell(phys, int(c)));
        if (changed) {
            // Originals are saved at the first change only, so further edits are still measured
            // against what the server has. A row without values of its own needs no copy: its
            // originals remain readable in the server result.
            if (r.status == Unchanged) {
                if (r.vals())
                    r.hold().base = std::make_unique<std::vector<QVariant>>(*r.vals());
                r.status = Modified;
            }
            r.hold().vals = std::make_unique<std::vector<QVariant>>(std::move(m_buffer));
        }
    } else {
        r.hold().vals = std::make_unique<std::vector<QVariant>>(std::move(m_buffer));
        m_insertPhys = -1;
    }
    m_buffer.clear();
    m_bufferModified = false;
    // The view is not laid out again here. A posted row keeps its place even if the filter or the
    // sort would now put it elsewhere, until the next rebuild.
    setState(Browse);
    notifyRow(m_cur);
    fire(afterPost);
}

void DataSet::cancel()
{
    if (m_state != Edit && m_state != Insert)
        return;
    fire(beforeCancel);
    if (m_state == Insert) {
        const int pos = m_cur;
        // The row is marked Dead and left in m_rows, since removing it would renumber rows that
        // bookmarks, the view and the change log refer to. It comes out of the view only.
        m_rows[size_t(m_insertPhys)].status = Dead;
        m_view.erase(m_view.begin() + pos);
        m_insertPhys = -1;
        m_buffer.clear();
        m_bufferModified = false;
        m_state = Browse;
        // The following row has moved up into this position. If there was none the cursor steps
        // back to the new last row, or to -1 when the view is empty.
        if (m_cur >= int(m_view.size()))
            m_cur = int(m_view.size()) - 1;
        m_bof = m_cur <= 0;
        m_eof = m_view.empty();
        if (!controlsDisabled()) {
            Q_EMIT rowRemoved(pos);
            Q_EMIT stateChanged(int(m_state));
            Q_EMIT currentChanged(m_cur);
        }
        fire(afterCancel);
        fire(afterScroll);
        return;
    }
    m_buffer.clear();
    m_bufferModified = false;
    setState(Browse);
    notifyRow(m_cur);
    fire(afterCancel);
}

// Ends an edit before something moves the cursor or the view: a touched buffer is posted, an
// untouched one is cancelled. post may throw, for example for an empty required field, and then
// the caller's action does not take place.
void DataSet::checkBrowseMode()
{
    if (m_state == Edit || m_state == Insert) {
        if (m_bufferModified)
            post();
        else
            cancel();
    }
}

// A record still being inserted is simply cancelled. An edit of the current row is dropped before
// the row is deleted, so its buffer is not posted.
void DataSet::deleteRecord()
{
    requireActive();
    if (m_state == Insert) {
        cancel();
        return;
    }
    if (m_view.empty())
        throw DbError(QStringLiteral("数据集为空，不能删除"));
    if (m_state == Edit)
        cancel();
    fire(beforeDelete);
    const int pos = m_cur;
    Row &r = m_rows[size_t(m_view[size_t(pos)])];
    // Once the row is no longer Unchanged, origCell looks for its originals in base or in the
    // server result. A row with values of its own needs the copy, because its delete statement
    // finds it by the original key.
    if (r.status == Unchanged && r.vals())
        r.hold().base = std::make_unique<std::vector<QVariant>>(*r.vals());
    // A row the server never had just disappears; one it has waits as Deleted for the write-back.
    r.status = r.status == Inserted ? Dead : Deleted;
    m_view.erase(m_view.begin() + pos);
    if (m_cur >= int(m_view.size()))
        m_cur = int(m_view.size()) - 1;
    m_bof = m_cur <= 0;
    m_eof = m_view.empty();
    if (!controlsDisabled()) {
        Q_EMIT rowRemoved(pos);
        Q_EMIT currentChanged(m_cur);
    }
    fire(afterDelete);
    fire(afterScroll);
}

DataSet::RowStatus DataSet::rowStatus() const
{
    if (m_cur < 0 || m_view.empty())
        return Unchanged;
    return m_rows[size_t(m_view[size_t(m_cur)])].status;
}

// Shows the edit buffer for the row being edited and the stored values for the others. Row and
// column are not checked, so they must be within the view and the field list.
QVariant DataSet::valueAt(int viewRow, int column) const
{
    if (viewRow == m_cur && (m_state == Edit || m_state == Insert))
        return m_buffer[size_t(column)];
    return cell(m_view[size_t(viewRow)], column);
}

Decimal DataSet::columnSum(int column) const { return columnSums({column}).front().result(); }

// Adds up several columns in one pass over the view, with unposted values counted as they show.
// Nulls add nothing.
std::vector<DecimalSum> DataSet::columnSums(const std::vector<int> &columns) const
{
    struct Col {
        int column, resultColumn;
        bool fromText;
        FieldType type;
    };
    PGresult *res = m_result.get();
    std::vector<Col> cols;
    cols.reserve(columns.size());
    for (const int c : columns) {
        const Field &f = *m_fields[size_t(c)];
        cols.push_back({c, f.m_resultColumn, res && f.m_resultColumn >= 0 && isNumberType(f.m_type), f.m_type});
    }
    const int editing = m_state == Edit || m_state == Insert ? m_cur : -1;
    std::vector<DecimalSum> totals(cols.size());
    for (size_t v = 0; v < m_view.size(); ++v) {
        const Row &r = m_rows[size_t(m_view[v])];
        // A row still as read is added straight from the server's text, without building a
        // QVariant per cell. Rows with their own values and the row being edited must go through
        // valueAt.
        const bool raw = !r.vals() && r.src >= 0 && int(v) != editing;
        for (size_t i = 0; i < cols.size(); ++i) {
            const Col &c = cols[i];
            Decimal d;
            if (raw && c.fromText) {
                if (PQgetisnull(res, r.src, c.resultColumn))
                    continue;
                if (decimalFromText(c.type, PQgetvalue(res, r.src, c.resultColumn),
                                    PQgetlength(res, r.src, c.resultColumn), d))
                    totals[i].add(d);
                else
                    totals[i].addUnfit(); // a float beyond 64 bits of units
                continue;
            }
            const QVariant x = valueAt(int(v), c.column);
            if (x.isNull())
                continue;
            // Text in a column that holds no number is passed over. A value of a numeric type that
            // does not fit a Decimal is recorded as unfit, so the total can show that something is
            // missing.
            if (const std::optional<Decimal> n = Decimal::fromVariant(x))
                totals[i].add(*n);
            else if (isNumberType(c.type) && x.typeId() != QMetaType::QString)
                totals[i].addUnfit();
        }
    }
    return totals;
}

// Replaces a value as though the server had sent it: the row stays Unchanged, no original is kept
// and nothing becomes pending. Rows with changes are refused, because their original and current
// values would no longer belong together.
void DataSet::setValueAsRead(int viewRow, int column, const QVariant &v)
{
    requireActive();
    if (viewRow < 0 || viewRow >= int(m_view.size()) || column < 0 || column >= int(m_fields.size()))
        throw DbError(QStringLiteral("行或列超出数据集的范围"));
    const int phys = m_view[size_t(viewRow)];
    Row &r = m_rows[size_t(phys)];
    if (r.status != Unchanged || ((m_state == Edit || m_state == Insert) && viewRow == m_cur))
        throw DbError(QStringLiteral("数据集的行已被修改，不能替换其读取的数值"));
    const Field &f = *m_fields[size_t(column)];
    QVariant value;
    try {
        value = coerce(f.m_type, v, f.m_scale);
    } catch (const std::invalid_argument &) {
        throw DbError(QStringLiteral("“%1”不是字段“%2”的有效值").arg(v.toString(), f.m_name));
    }
    materialise(r, phys);
    (*r.vals())[size_t(column)] = value;
    notifyRow(viewRow);
}

// Writes several values of one row without entering an edit, so no validators, change handlers or
// post events run. The row becomes pending in the same way as through post.
void DataSet::setValuesAt(int viewRow, const std::vector<std::pair<int, QVariant>> &values)
{
    requireActive();
    if (viewRow < 0 || viewRow >= int(m_view.size()))
        throw DbError(QStringLiteral("行或列超出数据集的范围"));
    if (m_state == Edit || m_state == Insert)
        throw DbError(QStringLiteral("数据集正在编辑，不能成批写入数值"));
    const int phys = m_view[size_t(viewRow)];
    // Everything is checked and converted before the row is touched, so a bad column or value in
    // the list leaves the whole row as it was.
    std::vector<std::pair<int, QVariant>> coerced;
    coerced.reserve(values.size());
    for (const auto &[column, v] : values) {
        if (column < 0 || column >= int(m_fields.size()))
            throw DbError(QStringLiteral("行或列超出数据集的范围"));
        const Field &f = *m_fields[size_t(column)];
        try {
            coerced.emplace_back(column, coerce(f.m_type, v, f.m_scale));
        } catch (const std::invalid_argument &) {
            throw DbError(QStringLiteral("“%1”不是字段“%2”的有效值")
                              .arg(v.toString(), f.displayLabel.isEmpty() ? f.m_name : f.displayLabel));
        }
    }
    bool changed = false;
    for (const auto &[column, v] : coerced)
        changed = changed || !sameValue(v, cell(phys, column));
    if (!changed)
        return;
    Row &r = m_rows[size_t(phys)];
    // The row must hold its own values before they are copied into base, so that base has the full
    // original. A row already Modified keeps its first original, and a new one stays Inserted.
    materialise(r, phys);
    if (r.status == Unchanged) {
        r.hold().base = std::make_unique<std::vector<QVariant>>(*r.vals());
        r.status = Modified;
    }
    for (auto &[column, v] : coerced)
        (*r.vals())[size_t(column)] = std::move(v);
    notifyRow(viewRow);
}

DataSet::RowStatus DataSet::statusAt(int viewRow) const { return m_rows[size_t(m_view[size_t(viewRow)])].status; }

// ---------------------------------------------------------------- search

// A value sought in a field, in the field's own type, so that it compares as
// the field's values do: exactly for numbers, as text for a text field ("001"
// is not 1). Null when the field can hold no such value.
QVariant DataSet::asFieldValue(int col, const QVariant &v) const
{
    if (v.isNull() || !v.isValid())
        return QVariant();
    try {
        return coerce(m_fields[size_t(col)]->m_type, v);
    } catch (const std::invalid_argument &) {
        return QVariant();
    }
}

// Moves to the first row in view order whose fields equal the values given. Field names are
// separated by semicolon or comma. When nothing matches the cursor stays, although an edit under
// way has been ended.
bool DataSet::locate(const QString &fields, const QVariantList &values, LocateOption opt)
{
    requireActive();
    checkBrowseMode();
    const QStringList names = fields.split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts);
    if (names.size() != values.size())
        throw DbError(QStringLiteral("定位的字段与数值个数不一致"));
    std::vector<int> cols;
    for (const QString &n : names)
        cols.push_back(fieldByName(n.trimmed()).m_index);
    const bool ci = opt & LocateOption::CaseInsensitive, partial = opt & LocateOption::PartialKey;
    std::vector<QVariant> wanted;
    for (size_t k = 0; k < cols.size(); ++k) {
        const QVariant &want = values[int(k)];
        // Text for a partial match is kept as text: the beginning of a value need not be a valid
        // value of the field's type.
        const bool prefix = partial && want.typeId() == QMetaType::QString;
        wanted.push_back(prefix ? want : asFieldValue(cols[k], want));
        if (!prefix && !want.isNull() && wanted.back().isNull())
            return false; // no value of the field equals it
    }
    for (size_t i = 0; i < m_view.size(); ++i) {
        bool ok = true;
        for (size_t k = 0; k < cols.size() && ok; ++k) {
            const QVariant v = cell(m_view[i], cols[k]);
            const QVariant &want = wanted[k];
            // A prefix is compared with the cell's text, so "AB" finds "ABC". Otherwise a wanted
            // null matches a null cell and nothing else.
            if (partial && want.typeId() == QMetaType::QString && !v.isNull())
                ok = v.toString().startsWith(want.toString(), ci ? Qt::CaseInsensitive : Qt::CaseSensitive);
            else
                ok = (v.isNull() && want.isNull()) ||
                     (!v.isNull() && !want.isNull() && compareValues(v, want, ci) == 0);
        }
        if (ok) {
            moveTo(int(i));
            return true;
        }
    }
    return false;
}

// Finds a row by key without moving the cursor and returns one of its fields. Letter case is
// ignored. A null never matches here, unlike in locate, and a key value left out counts as null,
// so the answer is then an invalid QVariant.
QVariant DataSet::lookup(const QString &keyFields, const QVariantList &keyValues, const QString &resultField) const
{
    const QStringList names = keyFields.split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts);
    std::vector<int> cols;
    for (const QString &n : names)
        cols.push_back(fieldByName(n.trimmed()).m_index);
    const int res = fieldByName(resultField).m_index;
    std::vector<QVariant> wanted;
    for (size_t k = 0; k < cols.size(); ++k)
        wanted.push_back(asFieldValue(cols[k], keyValues.value(int(k))));
    for (int p : m_view) {
        bool ok = true;
        for (size_t k = 0; k < cols.size() && ok; ++k) {
            const QVariant v = cell(p, cols[k]);
            ok = !v.isNull() && !wanted[k].isNull() && compareValues(v, wanted[k], true) == 0;
        }
        if (ok)
            return cell(p, res);
    }
    return QVariant();
}

// ---------------------------------------------------------------- write-back

void DataSet::setUpdateTable(const QString &table, const QStringList &keyFields)
{
    m_updateTable = table;
    m_keyFields = keyFields;
}

bool DataSet::hasPendingUpdates() const
{
    for (auto &r : m_rows)
        if (r.status == Modified || r.status == Inserted || r.status == Deleted)
            return true;
    return false;
}

void DataSet::cancelUpdates()
{
    if (m_state == Edit || m_state == Insert)
        cancel();
    for (size_t p = 0; p < m_rows.size(); ++p) {
        Row &r = m_rows[p];
        switch (r.status) {
        case Modified:
            // The row's originals become its values again. Where there are none, dropping the
            // row's own values is enough, as its cells then read from the server result once more.
            if (r.base())
                r.held->vals = std::move(r.held->base);
            else if (r.held)
                r.held->vals.reset();
            r.status = Unchanged;
            break;
        // A row the server never had goes out of the view and keeps its physical number.
        case Inserted: r.status = Dead; break;
        case Deleted: r.status = Unchanged; break;
        default: break;
        }
    }
    const int keep = bookmark();
    rebuildView(keep);
    notifyReset();
}

// The base table of the write-back and its columns as the dataset shows them;
// and, nested in the dataset so that they may read its rows, the steps of a
// write-back (DataSet::writeBack runs them in order).
struct DataSet::WriteTarget {
    struct Column {
        QString name;
        QString type;            // SQL type with modifiers
        bool asText = false;     // compared as text (citext, json, xml)
        std::vector<int> fields; // the fields showing it, in field order
    };
    // One row's statement; no text for a Modified row whose changes touch no
    // column of the table.
    struct Write {
        int phys;
        QString sql;
        QVariantList params;
        // per column: the parameter that carried its value (-1 none)
        std::vector<int> paramOfColumn = {};
    };
    QString table;
    std::vector<Column> columns;
    std::vector<int> keys; // positions in columns
    // per field: its position in columns (and so in a write's RETURNING list), -1 for none
    std::shared_ptr<const std::vector<int>> columnOfField;

    // 1. the table
    static Connection::TableInfo tableOf(const DataSet &ds, Connection &conn);
    static const Connection::TableInfo &namedTable(const DataSet &ds, Connection &conn);
    static unsigned mostFieldsFrom(const DataSet &ds, Connection &conn);
    static const Connection::TableInfo &withColumnsAddedSince(const DataSet &ds, Connection &conn,
                                                              const Connection::TableInfo &known);
    // 2. its columns and key
    static WriteTarget of(const DataSet &ds, const Connection::TableInfo &table);
    void findKeys(const DataSet &ds, const Connection::TableInfo &table);
    QStringList keyNames() const;
    // 3. the statements
    std::vector<Write> plan(const DataSet &ds, bool later) const;
    static QVariant asRead(const DataSet &ds, int phys, int field, bool &exact);
    QString whereKey(const DataSet &ds, int phys, QVariantList &params) const;
    Write deleteOf(const DataSet &ds, int phys, bool later) const;
    Write updateOf(const DataSet &ds, int phys, const QString &returning) const;
    Write insertOf(const DataSet &ds, int phys, const QString &returning, const Write *last) const;
    struct Save;
};

// 4. the writes sent, their answers checked and taken: what the writes of one
// write-back share with their answers (now, or with the caller's next
// statement).
struct DataSet::WriteTarget::Save {
    DataSet *ds;
    std::shared_ptr<const WriteTarget> target;
    std::shared_ptr<const std::vector<Write>> plan;
    // the log of what changed, undone by a rollback
    std::shared_ptr<std::vector<UndoEntry>> log;
    // rows whose values changed by what was read back
    std::shared_ptr<std::vector<int>> shown;

    void undoOnRollback(Connection &conn) const;
    void queue(Connection &conn) const;
    int send(Connection &conn, bool own) const;
    void check(const Write &w, const Result &res) const;
    // 5. the rows and the change log afterwards
    void accept(const Write &w, const Result &res) const;
    std::unique_ptr<Stored> readBack(const Write &w, const Result &res, Row &r, UndoEntry &u) const;
    bool keepsValue(const Write &w, size_t column, const Row &r, const UndoEntry &u, const char *text, int len) const;
    std::pair<const char *, int> textBefore(const Row &r, const UndoEntry &u, int field) const;
    void showReadBack(Row &r, UndoEntry &u, const Column &col, FieldType type, const QVariant &back) const;
    void notifyShown() const;
};

// Finds the table's own text for a cell. False means that none is known; true with an invalid text
// means that the table holds NULL. After a write its returned texts replace those of the query
// entirely, so a column missing from them has no known text.
bool DataSet::storedText(int phys, int col, QVariant &text) const
{
    const Row &r = m_rows[size_t(phys)];
    if (const Stored *st = r.stored()) {
        const std::vector<int> &map = *st->column;
        if (size_t(col) >= map.size() || map[size_t(col)] < 0)
            return false;
        const auto [offset, length] = st->span[size_t(map[size_t(col)])];
        text = length < 0 ? QVariant() : QVariant(QString::fromUtf8(st->text.constData() + offset, length));
        return true;
    }
    const Field &f = *m_fields[size_t(col)];
    PGresult *res = m_result.get();
    if (r.src < 0 || !res || f.m_resultColumn < 0)
        return false;
    text = PQgetisnull(res, r.src, f.m_resultColumn)
               ? QVariant()
               : QVariant(QString::fromUtf8(PQgetvalue(res, r.src, f.m_resultColumn),
                                            PQgetlength(res, r.src, f.m_resultColumn)));
    return true;
}

void DataSet::undoWrites(std::vector<UndoEntry> &entries)
{
    // Runs backwards, so a row written more than once in the transaction ends in its oldest
    // recorded state.
    for (auto u = entries.rbegin(); u != entries.rend(); ++u) {
        Row &r = m_rows[size_t(u->phys)];
        r.status = u->status;
        if (u->base || u->stored || r.held) {
            r.hold().base = std::move(u->base);
            r.held->stored = std::move(u->stored);
        }
        // what the write read back goes, unless it has been edited since
        if (!u->readBack.empty())
            materialise(r, u->phys);
        for (auto rb = u->readBack.rbegin(); rb != u->readBack.rend(); ++rb) {
            QVariant &now = (*r.vals())[size_t(std::get<0>(*rb))];
            // A value still equal to what was read back is returned to what it was before the
            // write. One that a user has changed since stays as it is.
            if (sameValue(now, std::get<2>(*rb)))
                now = std::get<1>(*rb);
        }
    }
    entries.clear();
}

int DataSet::applyUpdates(Connection *c) { return writeBack(c, false); }

void DataSet::applyUpdatesLater(Connection *c) { writeBack(c, true); }

// Saving the pending rows, in steps:
//  1. the table they go to: the one setUpdateTable named, else the one most
//     fields come from; its metadata read again for a column added since
//  2. its columns as the fields show them, each once, and the key among them
//  3. one statement per row, independent of the answers to the others:
//     deletes, then updates, then inserts
//  4. the change log tied to the transaction; the writes sent in one
//     pipeline under a savepoint, every answer checked before any is taken
//     (or, later, each waiting for the caller's next statement)
//  5. each row as its write leaves it, in the change log
int DataSet::writeBack(Connection *c, bool later)
{
    Connection *conn = c ? c : m_conn;
    if (!conn)
        throw DbError(QStringLiteral("数据集没有连接"));
    requireActive();
    checkBrowseMode();
    if (!hasPendingUpdates())
        return 0;

    const Connection::TableInfo table = WriteTarget::tableOf(*this, *conn);
    // Statements can wait only inside a transaction of the caller's; outside one, the writes are
    // sent at once even if later was asked for.
    later = later && conn->inTransaction();
    const auto target = std::make_shared<const WriteTarget>(WriteTarget::of(*this, table));
    // All statements are planned before a transaction begins. A missing key or a field that cannot
    // be saved thus throws with nothing sent and nothing to undo.
    const WriteTarget::Save save{this, target, std::make_shared<const std::vector<WriteTarget::Write>>(target->plan(*this, later)),
                                 std::make_shared<std::vector<UndoEntry>>(), std::make_shared<std::vector<int>>()};

    const bool own = !conn->inTransaction();
    if (own)
        conn->begin();
    // Registered before any write is taken. The callback shares the log, so it also sees the
    // entries that are added after this point.
    save.undoOnRollback(*conn);
    if (later) {
        save.queue(*conn);
        return 0;
    }
    return save.send(*conn, own);
}

// ------------------------------------------------ write-back: 1. the table

Connection::TableInfo DataSet::WriteTarget::tableOf(const DataSet &ds, Connection &conn)
{
    // Either branch yields a reference into the connection's cache, which may end when another
    // table is looked up or forgotten.
    const Connection::TableInfo &known =
        ds.m_updateTable.isEmpty() ? conn.tableInfo(mostFieldsFrom(ds, conn)) : namedTable(ds, conn);
    return withColumnsAddedSince(ds, conn, known); // copy: the cache may grow
}

const Connection::TableInfo &DataSet::WriteTarget::namedTable(const DataSet &ds, Connection &conn)
{
    const Connection::TableInfo *ti = &conn.tableInfo(ds.m_updateTable);
    // the name known from before stands for another table than the rows
    // came from (dropped and made again since): looked up afresh
    const auto &fields = ds.m_fields;
    // The server is asked only when the fields come from tables but none from the one known by
    // this name. The query returns NULL for a name that no longer exists, and this too leads to a
    // fresh lookup.
    const bool fromIt = std::any_of(fields.begin(), fields.end(), [&](const auto &f) { return f->tableOid == ti->oid; });
    const bool fromTables = std::any_of(fields.begin(), fields.end(), [](const auto &f) { return f->tableOid != 0; });
    if (!fromIt && fromTables) {
        const QVariant now = conn.scalar(QStringLiteral("select to_regclass($1)::oid"), {ds.m_updateTable.toLower()});
        if (now.isNull() || now.toUInt() != ti->oid) {
            conn.forgetTableInfo(ti->oid);
            ti = &conn.tableInfo(ds.m_updateTable);
        }
    }
    return *ti;
}

// The table most columns come from; of two as many, the one the FROM names
// first (else the one whose column comes first).
unsigned DataSet::WriteTarget::mostFieldsFrom(const DataSet &ds, Connection &conn)
{
    // Each table gets one vote per field. Expressions and client fields have no table and do not
    // vote.
    std::vector<std::pair<unsigned, int>> votes; // in the order of the fields
    for (auto &f : ds.m_fields)
        if (f->tableOid) {
            auto it = std::find_if(votes.begin(), votes.end(), [&](const auto &v) { return v.first == f->tableOid; });
            if (it == votes.end())
                votes.emplace_back(f->tableOid, 1);
            else
                ++it->second;
        }
    if (votes.empty())
        throw DbError(QStringLiteral("数据集没有可以更新的数据表"));
    int most = 0;
    for (const auto &v : votes)
        most = std::max(most, v.second);
    std::vector<unsigned> tied;
    for (const auto &v : votes)
        if (v.second == most)
            tied.push_back(v.first);
    unsigned best = tied.front();
    // For a query "from b join a" with as many fields of each, the match for b starts earlier in
    // the text, so b is taken. If no name is found in the text the table of the earliest field
    // stays.
    if (tied.size() > 1) {
        qsizetype first = -1;
        for (const unsigned oid : tied) {
            // "from T", "join T", ", T", a schema before the name allowed
            const QRegularExpression named(QStringLiteral("(?:\\bfrom|\\bjoin|,)\\s*(?:\\w+\\.)?%1\\b")
                                               .arg(QRegularExpression::escape(conn.tableInfo(oid).name)),
                                           QRegularExpression::CaseInsensitiveOption);
            const QRegularExpressionMatch m = named.match(ds.m_sql);
            if (m.hasMatch() && (first < 0 || m.capturedStart() < first)) {
                first = m.capturedStart();
                best = oid;
            }
        }
    }
    return best;
}

// A column added to the table after its metadata was cached (an upgrade
// script on this connection) must still be written: fetch it again.
const Connection::TableInfo &DataSet::WriteTarget::withColumnsAddedSince(const DataSet &ds, Connection &conn,
                                                                         const Connection::TableInfo &known)
{
    // Column numbers count from 1, while the cached lists start at 0. A number beyond the list, or
    // one with an empty name there, shows that the cache is older than the query.
    for (auto &f : ds.m_fields)
        if (f->tableOid == known.oid && f->tableColumn > 0 &&
            (size_t(f->tableColumn) > known.columns.size() || known.columns[size_t(f->tableColumn - 1)].isEmpty())) {
            // The number is copied first because known may refer to the very entry that is about
            // to be dropped.
            const unsigned oid = known.oid;
            conn.forgetTableInfo(oid);
            return conn.tableInfo(oid);
        }
    return known;
}

// ------------------------------------ write-back: 2. its columns and key

// Each table column once, however many fields show it ("select code, code as x").
DataSet::WriteTarget DataSet::WriteTarget::of(const DataSet &ds, const Connection::TableInfo &table)
{
    // Links the dataset's fields with the table's columns in both directions: each column lists
    // its fields, and columnOfField gives each field its column. A field of another table, or an
    // expression, keeps -1.
    WriteTarget target;
    target.table = table.name;
    auto columnOfField = std::make_shared<std::vector<int>>(ds.m_fields.size(), -1);
    for (auto &f : ds.m_fields) {
        int attnum = 0;
        // A field from the server is matched by table and column number, so its name may differ. A
        // client field has only its name to go by, and just those with the result column -1 are
        // considered.
        if (f->tableOid) {
            if (f->tableOid == table.oid && f->tableColumn > 0 && size_t(f->tableColumn) <= table.columns.size() &&
                !table.columns[size_t(f->tableColumn - 1)].isEmpty())
                attnum = f->tableColumn;
        } else if (f->m_resultColumn == -1) {
            for (size_t i = 0; i < table.columns.size(); ++i)
                if (!table.columns[i].isEmpty() && table.columns[i].compare(f->m_name, Qt::CaseInsensitive) == 0)
                    attnum = int(i) + 1;
        }
        if (!attnum)
            continue;
        const QString &name = table.columns[size_t(attnum - 1)];
        // Looks for the column among those already collected. For "select code, code as x" the
        // second field joins the first one's entry, so no statement names the column twice.
        int pos = 0;
        while (pos < int(target.columns.size()) && target.columns[size_t(pos)].name != name)
            ++pos;
        if (pos == int(target.columns.size())) {
            Column col;
            col.name = name;
            col.type = table.columnTypes[size_t(attnum - 1)];
            col.asText = size_t(attnum) <= table.compareAsText.size() && table.compareAsText[size_t(attnum - 1)];
            target.columns.push_back(std::move(col));
        }
        target.columns[size_t(pos)].fields.push_back(f->m_index);
        (*columnOfField)[size_t(f->m_index)] = pos;
    }
    target.columnOfField = columnOfField;
    target.findKeys(ds, table);
    return target;
}

// Keys given through setUpdateTable take the place of the table's primary key. Each must be shown
// by some field: without its value a statement could not single out one row.
void DataSet::WriteTarget::findKeys(const DataSet &ds, const Connection::TableInfo &table)
{
    const QStringList names = ds.m_keyFields.isEmpty()
                                     ? QStringList(table.primaryKey.begin(), table.primaryKey.end())
                                     : ds.m_keyFields;
    if (names.isEmpty())
        throw DbError(QStringLiteral("数据表 %1 没有主键，不能保存").arg(table.name));
    for (const QString &k : names) {
        int found = -1;
        for (size_t i = 0; i < columns.size(); ++i)
            if (columns[i].name.compare(k, Qt::CaseInsensitive) == 0)
                found = int(i);
        if (found < 0)
            throw DbError(QStringLiteral("数据集缺少主键字段 %1，不能保存").arg(k));
        keys.push_back(found);
    }
}

QStringList DataSet::WriteTarget::keyNames() const
{
    QStringList names;
    for (int k : keys)
        names << columns[size_t(k)].name;
    return names;
}

// ------------------------------------------ write-back: 3. the statements

namespace {

// Appends a value and returns its placeholder, so text and list stay in step: the third value gets
// $3.
QString addParam(QVariantList &params, const QVariant &v)
{
    params << v;
    return QStringLiteral("$") + QString::number(params.size());
}

} // namespace

namespace writeback {

QString returningList(const QStringList &columns)
{
    return columns.isEmpty() ? QString() : QString(QStringLiteral(" returning ") + columns.join(QLatin1Char(',')));
}

// For the columns a and b this gives "insert into t(a,b) values($1,$2)". With no column at all it
// uses "default values", as an empty list is not valid SQL.
QString insertText(const QString &table, const QStringList &columns, const QString &returning)
{
    QString names, marks;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        names += (i ? QStringLiteral(",") : QString()) + columns[i];
        marks += (i ? QStringLiteral(",$") : QStringLiteral("$")) + QString::number(i + 1);
    }
    return QStringLiteral("insert into ") + table +
           (names.isEmpty() ? QStringLiteral(" default values")
                            : QStringLiteral("(") + names + QStringLiteral(") values(") + marks + QStringLiteral(")")) +
           returning;
}

// Builds one condition that a column still holds the value last read. "is not distinct from" is
// used instead of "=" because it also holds between two NULLs. exact tells that the parameter is
// the table's own text and can be compared in full.
QString unchangedSince(const QString &column, const QString &type, bool asText, bool exact, const QString &mark)
{
    const QString is = QStringLiteral(" is not distinct from ");
    if (asText)
        return QStringLiteral(" and ") + column + QStringLiteral("::text") + is + mark + QStringLiteral("::text");
    if (exact)
        return QStringLiteral(" and ") + column + is + mark + QStringLiteral("::") + type;
    // the dataset's own value: cast to the column's type, so that it
    // compares as the stored one does (rounded to its scale); times the
    // dataset holds to the millisecond only
    if (type.startsWith(QLatin1String("timestamp")))
        return QStringLiteral(" and date_trunc('milliseconds', ") + column + QStringLiteral(")") + is +
               QStringLiteral("date_trunc('milliseconds', ") + mark + QStringLiteral("::") + type + QStringLiteral(")");
    // Comes after the timestamp test, since that name begins the same way. The empty text means no
    // condition, and the caller must then add no parameter.
    if (type.startsWith(QLatin1String("time")))
        return QString();
    return QStringLiteral(" and ") + column + is + mark + QStringLiteral("::") + type;
}

QString conflictMessage() { return QStringLiteral("该记录已被其他用户修改或删除，不能保存，请刷新数据后重试。"); }

QString notAcceptedMessage(const QString &table) { return QStringLiteral("数据表 %1 没有接受新记录").arg(table); }

QString manyRowsMessage(const QString &table, const QStringList &keys)
{
    return QStringLiteral("数据表 %1 中有多条记录的 %2 相同，不能保存").arg(table, keys.join(QLatin1Char(',')));
}

// Each write must hit exactly one row. No row means a refused insert or a record changed or
// removed by someone else; more than one means the key is not unique. 40001 and 21000 are the SQL
// states for a serialization failure and a cardinality violation.
void checkOneRow(Kind kind, int rows, const QString &table, const QStringList &keys)
{
    if (rows == 0 && kind == Kind::Insert)
        throw DbError(notAcceptedMessage(table));
    if (rows == 0)
        throw DbError(conflictMessage(), QStringLiteral("40001"));
    if (rows > 1)
        throw DbError(manyRowsMessage(table, keys), QStringLiteral("21000"));
}

} // namespace writeback

// One statement per row, independent of the answers to the others: deletes
// first (a key freed by a delete can be taken by an insert), then updates,
// then inserts.
std::vector<DataSet::WriteTarget::Write> DataSet::WriteTarget::plan(const DataSet &ds, bool later) const
{
    QStringList names;
    for (auto &col : columns)
        names << col.name;
    const QString returning = writeback::returningList(names);
    std::vector<Write> writes;
    // A row yields one statement at most, so this is enough room, and pointers into the list stay
    // good while it grows.
    writes.reserve(ds.m_rows.size());
    for (size_t p = 0; p < ds.m_rows.size(); ++p)
        if (ds.m_rows[p].status == Deleted)
            writes.push_back(deleteOf(ds, int(p), later));
    for (size_t p = 0; p < ds.m_rows.size(); ++p)
        if (ds.m_rows[p].status == Modified)
            writes.push_back(updateOf(ds, int(p), returning));
    const Write *lastInsert = nullptr;
    for (size_t p = 0; p < ds.m_rows.size(); ++p)
        if (ds.m_rows[p].status == Inserted) {
            writes.push_back(insertOf(ds, int(p), returning, lastInsert));
            lastInsert = &writes.back(); // (reserved: it stays put)
        }
    return writes;
}

// What a column of a row held when this dataset read or last wrote it: the
// table's own text where the dataset has it (exact to the microsecond and
// the letter), else the dataset's value.
QVariant DataSet::WriteTarget::asRead(const DataSet &ds, int phys, int field, bool &exact)
{
    QVariant v;
    exact = ds.storedText(phys, field, v);
    return exact ? v : ds.origCell(phys, field);
}

// The key as read; a NULL in a key column (keys given by setUpdateTable)
// is found with "is null", which "=" never matches.
QString DataSet::WriteTarget::whereKey(const DataSet &ds, int phys, QVariantList &params) const
{
    // Uses the key as the table has it, so a row whose key was edited is still found under the old
    // one. Where several fields show the key column, the first of them supplies the value.
    QString w;
    for (int k : keys) {
        const Column &col = columns[size_t(k)];
        bool exact;
        const QVariant v = asRead(ds, phys, col.fields.front(), exact);
        w += (w.isEmpty() ? QStringLiteral(" where ") : QStringLiteral(" and ")) + col.name +
             (v.isNull() ? QStringLiteral(" is null") : QStringLiteral("=") + addParam(params, v));
    }
    return w;
}

// A delete goes by the key alone and does not check the other columns for changes made elsewhere.
DataSet::WriteTarget::Write DataSet::WriteTarget::deleteOf(const DataSet &ds, int phys, bool later) const
{
    Write w{phys, QStringLiteral("delete from ") + table, {}};
    w.sql += whereKey(ds, phys, w.params);
    if (later)
        w.sql += QStringLiteral(" returning 1"); // (the server counts its rows)
    return w;
}

// Besides the key, each changed column must still hold what this dataset
// read: a change another workstation made to it in the meantime is reported,
// not overwritten. A row whose changes touch no column of the table has no
// statement: it is saved when nothing of another table changed either (a
// field of the dataset's own), else refused before anything is written, the
// change left pending: it would be lost.
DataSet::WriteTarget::Write DataSet::WriteTarget::updateOf(const DataSet &ds, int phys, const QString &returning) const
{
    Write w{phys, QString(), {}};
    // the first field that shows a change carries its column
    std::vector<std::pair<size_t, int>> changed; // column, field
    for (size_t c = 0; c < columns.size(); ++c)
        for (int f : columns[c].fields)
            if (!sameValue(ds.cell(phys, f), ds.origCell(phys, f))) {
                changed.emplace_back(c, f);
                break;
            }
    if (changed.empty()) {
        for (auto &f : ds.m_fields)
            if (f->tableOid && (*columnOfField)[size_t(f->m_index)] < 0 &&
                !sameValue(ds.cell(phys, f->m_index), ds.origCell(phys, f->m_index)))
                throw DbError(QStringLiteral("字段%1不能保存").arg(f->m_name));
        return w;
    }
    // The set list is the first to add parameters, so the changed column at place j has parameter
    // j. keepsValue uses this later to compare what was sent with what came back.
    w.paramOfColumn.assign(columns.size(), -1);
    for (size_t j = 0; j < changed.size(); ++j)
        w.paramOfColumn[changed[j].first] = int(j);
    // Parameters are numbered in the order set list, key, checks. Changing name and qty of a row
    // with key id gives "set name=$1,qty=$2 where id=$3", followed by the checks on name with $4
    // and on qty with $5.
    QString set;
    for (auto &[c, f] : changed)
        set += (set.isEmpty() ? QString() : QStringLiteral(",")) + columns[c].name + QLatin1Char('=') +
               addParam(w.params, ds.cell(phys, f));
    QString where = whereKey(ds, phys, w.params);
    for (auto &[c, f] : changed) {
        const Column &col = columns[c];
        bool exact;
        const QVariant read = asRead(ds, phys, f, exact);
        // The number is worked out in advance, but the value is added only if the condition uses
        // it. A value without a placeholder would shift the numbers that follow.
        const QString mark = QStringLiteral("$") + QString::number(w.params.size() + 1);
        const QString unchanged = writeback::unchangedSince(col.name, col.type, col.asText, exact, mark);
        if (!unchanged.isEmpty()) {
            where += unchanged;
            w.params << read;
        }
    }
    w.sql = QStringLiteral("update ") + table + QStringLiteral(" set ") + set + where + returning;
    return w;
}

// A NULL is left out, so that the column takes its default; rows that leave
// out the same columns as the last one share its text.
DataSet::WriteTarget::Write DataSet::WriteTarget::insertOf(const DataSet &ds, int phys, const QString &returning,
                                                           const Write *last) const
{
    Write w{phys, QString(), {}};
    w.params.reserve(qsizetype(columns.size()));
    w.paramOfColumn.assign(columns.size(), -1);
    QStringList named;
    // Where several fields show one column, the first that is not null supplies the value, and the
    // column is named once.
    for (size_t c = 0; c < columns.size(); ++c)
        for (int f : columns[c].fields) {
            const QVariant v = ds.cell(phys, f);
            if (v.isNull())
                continue;
            w.paramOfColumn[c] = int(w.params.size());
            named << columns[c].name;
            w.params << v;
            break;
        }
    // Equal parameter positions mean the same columns in the same order, hence the same text. For
    // the columns id, name and note with a null note the positions are 0, 1, -1.
    w.sql = last && last->paramOfColumn == w.paramOfColumn ? last->sql
                                                           : writeback::insertText(table, named, returning);
    return w;
}

// ------------------------------ write-back: 4. the writes and their answers

// The log of what changed follows the fate of the writes: a rollback of the
// transaction, or of a savepoint set before this call, puts it back
// (Connection::onTransactionEnd).
void DataSet::WriteTarget::Save::undoOnRollback(Connection &conn) const
{
    // The callback may run long after this call. The weak pointer tells whether the dataset still
    // exists, and the generation whether it still has the same rows; if either fails, the physical
    // numbers in the log mean nothing.
    std::weak_ptr<int> alive = ds->m_alive;
    const int gen = ds->m_generation;
    conn.onTransactionEnd([ds = ds, alive, gen, log = log](bool committed) {
        if (committed || alive.expired() || gen != ds->m_generation)
            return;
        ds->undoWrites(*log);
        // The view is laid out again only when nobody is editing; an edit under way keeps its
        // position and its buffer.
        if (ds->m_state == Browse) {
            ds->rebuildView(ds->bookmark());
            ds->notifyReset();
        }
    });
}

// Each write waits for the caller's next statement, checked on the server; a
// row with nothing to write is taken now (a rollback puts it back as the
// writes' rows).
void DataSet::WriteTarget::Save::queue(Connection &conn) const
{
    std::weak_ptr<int> alive = ds->m_alive;
    const int gen = ds->m_generation;
    // Finds the last write that has a statement. Its answer is the one after which the changed
    // rows are signalled, once for the batch.
    int last = -1;
    for (size_t i = 0; i < plan->size(); ++i)
        if (!(*plan)[i].sql.isEmpty())
            last = int(i);
    for (size_t i = 0; i < plan->size(); ++i) {
        const Write &w = (*plan)[i];
        if (w.sql.isEmpty()) {
            accept(w, Result());
            continue;
        }
        Connection::Statement st{w.sql, w.params, true};
        // The expected outcome is attached to the statement now, while the row still has its
        // pending status; a row that does not appear means something different for an insert than
        // for an update or delete.
        if (ds->m_rows[size_t(w.phys)].status == Inserted) {
            st.noRow = writeback::notAcceptedMessage(target->table);
        } else {
            st.noRow = writeback::conflictMessage();
            st.noRowState = QStringLiteral("40001");
        }
        st.manyRows = writeback::manyRowsMessage(target->table, target->keyNames());
        // The Save object is captured by value, since the original is gone when the answer comes.
        // Its shared pointers keep the plan, the target and the log alive until then.
        conn.executeLater(st, [save = *this, alive, gen, i, last](const Result &res) {
            if (alive.expired() || gen != save.ds->m_generation)
                return;
            save.accept((*save.plan)[i], res);
            if (int(i) == last)
                save.notifyShown();
        });
    }
}

// Every write goes in one round trip (the connection's pipeline, each text
// prepared once), in a savepoint of its own inside the caller's transaction.
// Every answer is checked before any is taken: a row refused leaves nothing
// of the batch written, and the change log as it was.
int DataSet::WriteTarget::Save::send(Connection &conn, bool own) const
{
    const QString mark = QStringLiteral("qdb_write_back");
    std::vector<Connection::Statement> batch;
    for (const Write &w : *plan)
        if (!w.sql.isEmpty())
            batch.push_back({w.sql, w.params, true});
    // A savepoint is needed only inside a caller's transaction, and only if there is something to
    // send. In a transaction of its own a failure rolls everything back.
    const bool marked = !own && !batch.empty();
    if (marked)
        batch.insert(batch.begin(), {QStringLiteral("savepoint ") + mark, {}, false});
    int written = 0;
    try {
        const std::vector<Result> answers = conn.queryAll(batch);
        // The savepoint's answer comes first and is skipped. Rows without a statement have no
        // answer, so the answers are matched to the plan through a list with gaps.
        size_t a = marked ? 1 : 0;
        std::vector<const Result *> answerOf(plan->size(), nullptr);
        for (size_t i = 0; i < plan->size(); ++i)
            if (!(*plan)[i].sql.isEmpty()) {
                answerOf[i] = &answers[a++];
                check((*plan)[i], *answerOf[i]);
            }
        // This loop starts only after each answer has passed its check, so a refused write cannot
        // leave some rows marked as saved and others not.
        for (size_t i = 0; i < plan->size(); ++i) {
            accept((*plan)[i], answerOf[i] ? *answerOf[i] : Result());
            written += answerOf[i] ? 1 : 0;
        }
        if (own)
            conn.commit();
        else if (marked)
            conn.releaseSavepoint(mark); // (sent with the caller's next statement)
    } catch (...) {
        // In a transaction of our own everything is undone here; in the
        // caller's the batch is (its savepoint rolled back) and the
        // caller's transaction goes on as it stood before the call.
        if (own) {
            // The rollback also triggers the callback from undoOnRollback, which puts back rows
            // taken before a failing commit.
            conn.rollback();
        } else if (marked && log->empty()) {
            try {
                conn.executeBatch(QStringLiteral("rollback to savepoint ") + mark + QStringLiteral(";release savepoint ") + mark);
            } catch (const DbError &) {
                // the transaction itself failed (or the connection broke): the caller's rollback ends it
            }
        }
        throw;
    }
    notifyShown();
    // Counts the statements sent. A row saved without one, because only a field of the dataset's
    // own changed, is not included.
    return written;
}

void DataSet::WriteTarget::Save::check(const Write &w, const Result &res) const
{
    const RowStatus status = ds->m_rows[size_t(w.phys)].status;
    const writeback::Kind kind = status == Deleted    ? writeback::Kind::Delete
                                 : status == Inserted ? writeback::Kind::Insert
                                                      : writeback::Kind::Update;
    // A delete is counted by the rows the server reports as affected, since in this path it
    // returns none. Updates and inserts are counted by the rows of their returning list.
    writeback::checkOneRow(kind, kind == writeback::Kind::Delete ? res.affectedRows() : res.rowCount(), target->table,
                           target->keyNames());
}

// ------------------------ write-back: 5. the rows and the change log after

// Each row as its write leaves it: deleted rows gone, the others showing what
// the table returned.
void DataSet::WriteTarget::Save::accept(const Write &w, const Result &res) const
{
    Row &r = ds->m_rows[size_t(w.phys)];
    // The row's former status, originals and stored texts move into the log entry before anything
    // is changed. The row thereby loses its originals, which is right for a saved row.
    UndoEntry u{w.phys, r.status, r.held ? std::move(r.held->base) : nullptr,
                r.held ? std::move(r.held->stored) : nullptr, {}};
    if (r.status == Deleted) {
        r.status = Dead;
    } else {
        ds->materialise(r, w.phys);
        if (!w.sql.isEmpty()) {
            std::unique_ptr<Stored> stored = readBack(w, res, r, u);
            r.hold().stored = std::move(stored);
            if (!u.readBack.empty())
                shown->push_back(w.phys);
        }
        // Set only after readBack, because keepsValue still needs to see that the row was
        // Modified.
        r.status = Unchanged;
    }
    log->push_back(std::move(u));
}

// The table's texts of the row as written, kept; a field whose column came
// back other than it went takes the value the table gave.
std::unique_ptr<DataSet::Stored> DataSet::WriteTarget::Save::readBack(const Write &w, const Result &res, Row &r,
                                                                      UndoEntry &u) const
{
    auto stored = std::make_unique<Stored>();
    stored->column = target->columnOfField;
    // The texts lie end to end in one buffer, with an offset and length for each column. The
    // values 7, NULL and ab are kept as "7ab" with the spans (0,1), (0,-1) and (1,2).
    stored->span.reserve(target->columns.size());
    PGresult *raw = res.raw();
    qsizetype length = 0;
    for (size_t i = 0; i < target->columns.size(); ++i)
        length += PQgetlength(raw, 0, int(i));
    stored->text.reserve(length);
    for (size_t i = 0; i < target->columns.size(); ++i) {
        const int ci = int(i);
        QVariant back;
        FieldType type = FieldType::Unknown;
        if (PQgetisnull(raw, 0, ci)) {
            stored->span.emplace_back(0, -1);
            type = fieldTypeForOid(PQftype(raw, ci));
            back = QVariant(metaTypeFor(type));
        } else {
            const char *text = PQgetvalue(raw, 0, ci);
            const int len = PQgetlength(raw, 0, ci);
            stored->span.emplace_back(int(stored->text.size()), len);
            stored->text.append(text, len);
            // An unchanged value needs no decoding and no log entry; its text has already been
            // stored above.
            if (keepsValue(w, i, r, u, text, len))
                continue;
            type = fieldTypeForOid(PQftype(raw, ci));
            back = textFits(type, text, len) ? valueFromText(type, text, len) : res.value(0, ci);
        }
        showReadBack(r, u, target->columns[i], type, back);
    }
    return stored;
}

// The table gave back the very text the value went as (or, for a column not
// written, the text it was read as): the field showing it keeps its value.
bool DataSet::WriteTarget::Save::keepsValue(const Write &w, size_t column, const Row &r, const UndoEntry &u,
                                            const char *text, int len) const
{
    // Compares bytes: with the parameter's text for a column that was written, or with the text
    // known before for an untouched column of an update. A column left out of an insert has
    // nothing to compare with, so its default is taken over from the answer.
    const Column &col = target->columns[column];
    const int k = w.paramOfColumn.empty() ? -1 : w.paramOfColumn[column];
    std::pair<const char *, int> before{nullptr, -1};
    QByteArray sent;
    if (k >= 0 && valueToText(w.params[k], sent))
        before = {sent.constData(), int(sent.size())};
    else if (k < 0 && r.status == Modified)
        before = textBefore(r, u, col.fields.front());
    // An empty text is left to the normal path. So is a column shown by more than one field, since
    // the others may hold a different value that has to be brought into line.
    return len > 0 && col.fields.size() == 1 && before.second == len &&
           std::memcmp(before.first, text, size_t(len)) == 0 &&
           (*r.vals())[size_t(col.fields.front())].metaType() ==
               metaTypeFor(ds->m_fields[size_t(col.fields.front())]->m_type);
}

// The text this dataset had for a column it did not write (from the query or
// the last write): {nullptr, -1} when it has none.
std::pair<const char *, int> DataSet::WriteTarget::Save::textBefore(const Row &r, const UndoEntry &u, int field) const
{
    // The stored texts are looked for in the log entry and not in the row, because accept has
    // already moved them there.
    if (const Stored *st = u.stored.get()) {
        const std::vector<int> &map = *st->column;
        if (size_t(field) >= map.size() || map[size_t(field)] < 0)
            return {nullptr, -1};
        const auto [offset, len] = st->span[size_t(map[size_t(field)])];
        return {len < 0 ? nullptr : st->text.constData() + offset, len};
    }
    const int rc = ds->m_fields[size_t(field)]->m_resultColumn;
    PGresult *read = ds->m_result.get();
    if (r.src < 0 || !read || rc < 0 || PQgetisnull(read, r.src, rc))
        return {nullptr, -1};
    return {PQgetvalue(read, r.src, rc), PQgetlength(read, r.src, rc)};
}

// Each field showing the column takes the value read back; what it showed
// goes into the change log.
void DataSet::WriteTarget::Save::showReadBack(Row &r, UndoEntry &u, const Column &col, FieldType type,
                                              const QVariant &back) const
{
    for (int f : col.fields) {
        QVariant v;
        try {
            // a field of the column's own type takes the value as it is
            v = ds->m_fields[size_t(f)]->m_type == type ? back : coerce(ds->m_fields[size_t(f)]->m_type, back);
        } catch (const std::invalid_argument &) {
            v = back;
        }
        QVariant &now = (*r.vals())[size_t(f)];
        // The type is compared as well as the value, so a field does not keep an equal value of a
        // foreign type. Old and new value both go into the log, as undoWrites needs the new one to
        // see whether the field was edited later.
        if (!sameValue(now, v) || now.typeId() != v.typeId()) {
            u.readBack.emplace_back(f, now, v);
            now = v;
        }
    }
}

void DataSet::WriteTarget::Save::notifyShown() const
{
    if (shown->empty() || ds->controlsDisabled())
        return;
    // Turns physical numbers into view positions in one pass. A row outside the view keeps -1,
    // which notifyRow ignores.
    std::vector<int> viewOf(ds->m_rows.size(), -1);
    for (size_t v = 0; v < ds->m_view.size(); ++v)
        viewOf[size_t(ds->m_view[v])] = int(v);
    for (int p : *shown)
        ds->notifyRow(viewOf[size_t(p)]);
}

// ---------------------------------------------------------------- files

// A file: magic, version, then (checked files) the body's length and CRC-32,
// then the body: update table, key fields, fields, rows. A damaged or cut
// file is refused before anything of it is taken. Files of the earlier
// magic "QDS1" (versions 1 and 2: no check; 1 also without scales) still load.
static const quint32 kMagic = 0x51445331;        // "QDS1"
static const quint32 kCheckedMagic = 0x51445343; // "QDSC"
static const quint32 kCheckedVersion = 3;

// The CRC-32 of zlib, begun from its own initial value. Saving and loading share this function, so
// both must go on using it in the same form.
static quint32 bodyChecksum(const QByteArray &body)
{
    return quint32(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size())));
}

void DataSet::saveToFile(const QString &path) const
{
    requireActive();
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed
    // save leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw DbError(QStringLiteral("不能写入文件 %1：%2").arg(path, file.errorString()));
    // the body first, to know its length and checksum
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    // The stream version is fixed, here and when loading, so that the layout of the values does
    // not depend on the Qt version the program is built with.
    out.setVersion(QDataStream::Qt_6_4);
    out << m_updateTable << m_keyFields;
    out << quint32(m_fields.size());
    for (auto &f : m_fields) {
        const bool writable = f->tableOid != 0 || f->m_resultColumn < 0;
        out << f->m_name << quint8(f->m_type) << qint32(f->m_size) << f->displayLabel << f->displayFormat
            << qint32(f->displayWidth) << f->visible << f->readOnly << f->required << writable << qint8(f->m_scale);
    }
    // Rows in the view come first and in its order, so the file keeps the sorted sequence. Those
    // outside it follow, which includes filtered and deleted rows, so pending deletes are not
    // lost. Dead rows are left out.
    std::vector<int> order(m_view);
    std::vector<char> inView(m_rows.size(), 0);
    for (int p : m_view)
        inView[size_t(p)] = 1;
    for (size_t p = 0; p < m_rows.size(); ++p)
        if (!inView[p] && m_rows[p].status != Dead)
            order.push_back(int(p));
    out << quint32(order.size());
    for (int p : order) {
        const Row &r = m_rows[size_t(p)];
        RowStatus st = r.status;
        std::vector<QVariant> vals;
        if (p == m_insertPhys && m_state == Insert)
            st = Inserted;
        // A record still being inserted has its values only in the buffer, so they are taken from
        // there and it is written as an inserted row.
        vals = (p == m_insertPhys && m_state == Insert) ? m_buffer : rowValues(p);
        out << quint8(st);
        for (auto &v : vals)
            out << v;
        // Originals are written for these two statuses only, and loadFromFile reads them by the
        // same rule. Changing one side alone would put the stream out of step.
        if (st == Modified || st == Deleted)
            for (size_t c = 0; c < m_fields.size(); ++c)
                out << origCell(p, int(c));
    }
    QDataStream head(&file);
    head.setVersion(QDataStream::Qt_6_4);
    head << kCheckedMagic << kCheckedVersion << quint64(body.size()) << bodyChecksum(body);
    // commit is the last condition, so the file is replaced only if both streams and the write of
    // the whole body succeeded.
    if (out.status() != QDataStream::Ok || head.status() != QDataStream::Ok ||
        file.write(body) != body.size() || !file.commit())
        throw DbError(QStringLiteral("不能写入文件 %1").arg(path));
}

void DataSet::loadFromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("不能打开文件 %1：%2").arg(path, file.errorString()));
    QDataStream fileIn(&file);
    fileIn.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0, version = 0, nf = 0, nr = 0;
    fileIn >> magic >> version;
    const bool checked = magic == kCheckedMagic && version == kCheckedVersion;
    // version 1: no scales (files from before Decimal fields)
    if (!checked && (magic != kMagic || (version != 1 && version != 2)))
        throw DbError(QStringLiteral("文件 %1 不是数据集文件").arg(path));
    const DbError broken(QStringLiteral("数据集文件 %1 已损坏").arg(path));
    // a checked file: its whole body, as long and with the checksum it was
    // written with, or nothing
    QByteArray body;
    std::optional<QDataStream> bodyIn;
    if (checked) {
        quint64 length = 0;
        quint32 sum = 0;
        fileIn >> length >> sum;
        // The body is read whole and compared in length and checksum before a single value is
        // taken from it, and it is then parsed from memory.
        body = file.readAll();
        if (fileIn.status() != QDataStream::Ok || quint64(body.size()) != length || bodyChecksum(body) != sum)
            throw broken;
        bodyIn.emplace(body);
        bodyIn->setVersion(QDataStream::Qt_6_4);
    }
    QDataStream &in = checked ? *bodyIn : fileIn;
    QString table;
    QStringList keys;
    in >> table >> keys >> nf;
    // A damaged count must not make us allocate or loop without end.
    if (in.status() != QDataStream::Ok || nf == 0 || nf > 4096)
        throw broken;
    // The dataset is closed only after the head of the file has proved usable. A file refused
    // before this point leaves the open rows alone.
    if (m_state != Inactive)
        close();
    std::vector<std::unique_ptr<Field>> old = std::move(m_fields);
    m_fields.clear();
    for (quint32 i = 0; i < nf; ++i) {
        QString name, label, format;
        quint8 type;
        qint32 size, width;
        bool visible, readOnly, required, writable;
        qint8 scale = -1;
        in >> name >> type >> size >> label >> format >> width >> visible >> readOnly >> required >> writable;
        if (version >= 2)
            in >> scale;
        // Type and scale are checked before the cast to an enumeration, so a damaged byte cannot
        // produce a field type that does not exist.
        if (in.status() != QDataStream::Ok || type > quint8(FieldType::Decimal) || scale < -1 ||
            scale > Decimal::kMaxScale)
            throw broken;
        // As on opening a query, a field of the same name is used again, so its address and its
        // handlers survive the loading.
        std::unique_ptr<Field> f;
        for (auto &o : old)
            if (o && o->m_name.compare(name, Qt::CaseInsensitive) == 0)
                f = std::move(o);
        if (!f)
            f = std::make_unique<Field>();
        f->m_ds = this;
        f->m_name = name;
        f->m_type = FieldType(type);
        f->m_size = size;
        f->m_scale = FieldType(type) == FieldType::Decimal ? scale : -1;
        f->displayLabel = label;
        f->displayFormat = format;
        f->displayWidth = width;
        f->visible = visible;
        f->readOnly = readOnly;
        f->required = required;
        f->tableOid = 0;
        f->tableColumn = 0;
        f->m_resultColumn = writable ? -1 : -2; // -2: computed, never written back
        f->m_index = int(i);
        m_fields.push_back(std::move(f));
    }
    m_updateTable = table;
    m_keyFields = keys;
    m_result.reset();
    resetRows(0);
    in >> nr;
    // Rows are added one by one as they are read, with no memory set aside by the count. A count
    // that is too high ends at the end of the stream.
    for (quint32 i = 0; i < nr && in.status() == QDataStream::Ok; ++i) {
        quint8 st = 0;
        in >> st;
        // A status beyond Deleted cannot come from a file written here, as Dead rows are not
        // saved. Leaving the loop makes the row count differ, which is reported as damage below.
        if (st > Deleted)
            break;
        Row r;
        r.status = RowStatus(st);
        r.hold().vals = std::make_unique<std::vector<QVariant>>(nf);
        for (quint32 c = 0; c < nf; ++c)
            in >> (*r.vals())[c];
        if (r.status == Modified || r.status == Deleted) {
            r.held->base = std::make_unique<std::vector<QVariant>>(nf);
            for (quint32 c = 0; c < nf; ++c)
                in >> (*r.base())[c];
        }
        m_rows.push_back(std::move(r));
    }
    // Rows already read are thrown away, so a file that breaks off in the middle does not leave
    // half a dataset.
    if (in.status() != QDataStream::Ok || m_rows.size() != nr) {
        resetRows(0);
        throw broken;
    }
    m_state = Browse;
    resolveFilterAndSort();
    rebuildView(-1);
    m_bof = true;
    if (!controlsDisabled())
        Q_EMIT stateChanged(int(m_state));
    notifyReset();
    fire(afterOpen);
    fire(afterScroll);
}

} // namespace qdb
