/*
 * Collects the keys of base records that rows about to be saved refer to, and turns them into SQL
 * and operator messages. NamedBy combines the cached naming columns with the dataset rows into a
 * list of kinds and keys. LockNamed and GoneOf build one statement each from that list. GoneText
 * then goes back from the returned keys to the dataset rows, so it needs the same list in the same
 * order and datasets that still hold those rows. The column cache is static and shared by the
 * callers, one entry per server and account set.
 */
#include "shell/framework/NamedRecords.h"

#include "platform/db/DataSet.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace fw {

namespace {

// The select order is a contract with KeepNamedColumns, which reads these seven columns by
// position.
const QString kColumnsSql = QStringLiteral(
    "select DocTable, DocColumn, BaseTable, KeyColumn, KeyType, Word, ByCode "
    "from P_NamedColumns(string_to_array($1, chr(9)))");

// The naming columns known, per server and account set, per table (lower
// case; an empty list: the table names nothing).
using KnownColumns = QHash<QString, std::vector<NamedColumn>>;

KnownColumns &knownOf(const qdb::Connection &c)
{
    // Lives as long as the process. A table entered here is not asked for again by
    // NamedColumnsStatement, so a naming declared later in the account set goes unseen until a
    // restart.
    static QHash<QString, KnownColumns> sets;
    return sets[c.params().host + QLatin1Char(':') + QString::number(c.params().port) + QLatin1Char('/') +
                c.database()];
}

// The keys as a statement parameter (a JSON array of texts).
QString keysParam(const QStringList &keys)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(keys)).toJson(QJsonDocument::Compact));
}

// The keys of parameter n, each as the kind's key type.
QString keysOf(const NamedColumn &k, int n)
{
    // For key type integer and n = 2 this gives "select x::integer from
    // json_array_elements_text($2::json) x".
    return QStringLiteral("select x::%1 from json_array_elements_text($%2::json) x").arg(k.keyType).arg(n);
}

// A value of a dataset's column for one row (-1: the current row).
QString valueAt(const qdb::DataSet &ds, int row, const QString &column)
{
    const int c = ds.fieldIndex(column);
    // A missing column reads as empty text. GoneText relies on this when a dataset carries no name
    // or code column beside the key.
    if (c < 0)
        return {};
    return (row < 0 ? ds.field(c).value() : ds.valueAt(row, c)).toString();
}

// The rows of a written dataset that count: every row of lines, else the
// current one (-1); none when the dataset holds none.
std::vector<int> rowsOf(const Written &w)
{
    if (!w.ds || !w.ds->active())
        return {};
    if (!w.lines)
        return w.ds->isEmpty() ? std::vector<int>{} : std::vector<int>{-1};
    std::vector<int> rows;
    for (int r = 0; r < w.ds->recordCount(); ++r)
        rows.push_back(r);
    return rows;
}

// The naming columns of a written dataset's table that it holds.
std::vector<NamedColumn> namingOf(qdb::Connection &conn, const Written &w)
{
    std::vector<NamedColumn> out;
    // Dereferences w.ds unchecked, so callers first make sure that rowsOf found rows. The first
    // call for a table may query the server.
    for (const NamedColumn &c : NamedColumnsOf(conn, w.table))
        if (w.ds->fieldIndex(c.column) >= 0 &&
            (w.columns.isEmpty() || w.columns.contains(c.column, Qt::CaseInsensitive)))
            out.push_back(c);
    return out;
}

} // namespace

std::optional<qdb::Connection::Statement> NamedColumnsStatement(const qdb::Connection &conn,
                                                                const QStringList &tables)
{
    const KnownColumns &known = knownOf(conn);
    QStringList unknown;
    for (const QString &t : tables) {
        // Normalised as the cache keys are: " Bill ", "bill" and "" together ask for "bill" once.
        const QString key = t.trimmed().toLower();
        if (!key.isEmpty() && !known.contains(key) && !unknown.contains(key))
            unknown << key;
    }
    if (unknown.isEmpty())
        return std::nullopt;
    return qdb::Connection::Statement{kColumnsSql, {unknown.join(QLatin1Char('\t'))}};
}

void KeepNamedColumns(const qdb::Connection &conn, const qdb::Connection::Statement &asked,
                      const qdb::Result &answer)
{
    KnownColumns &known = knownOf(conn);
    // The tables asked for are entered empty before the answer is read. One without naming columns
    // returns no rows and would otherwise stay unknown and be asked for again. Clearing also keeps
    // a repeated answer from doubling the columns.
    for (const QString &t : asked.params.value(0).toString().split(QLatin1Char('\t'), Qt::SkipEmptyParts))
        known[t].clear();
    for (int i = 0; i < answer.rowCount(); ++i)
        known[answer.value(i, 0).toString()].push_back(
            {answer.value(i, 1).toString(), answer.value(i, 2).toString(), answer.value(i, 3).toString(),
             answer.value(i, 4).toString(), answer.value(i, 5).toString(), answer.value(i, 6).toBool()});
}

std::vector<NamedColumn> NamedColumnsOf(qdb::Connection &conn, const QString &table)
{
    // If the query throws, nothing is kept and the table is asked for again next time.
    if (const std::optional<qdb::Connection::Statement> st = NamedColumnsStatement(conn, {table}))
        KeepNamedColumns(conn, *st, conn.query(st->sql, st->params));
    return knownOf(conn).value(table.trimmed().toLower());
}

std::vector<Named> NamedBy(qdb::Connection &conn, const std::vector<Written> &written)
{
    std::vector<Named> out;
    for (const Written &w : written) {
        const std::vector<int> rows = rowsOf(w);
        if (rows.empty())
            continue;
        for (const NamedColumn &c : namingOf(conn, w)) {
            // Kinds are merged by base table: two columns naming the same table share one entry
            // and one key list, and the entry keeps the first column's description.
            auto n = std::find_if(out.begin(), out.end(),
                                  [&c](const Named &x) { return x.kind.baseTable == c.baseTable; });
            if (n == out.end()) {
                out.push_back({c, {}});
                n = out.end() - 1;
            }
            for (const int r : rows) {
                const QString key = valueAt(*w.ds, r, c.column);
                // Applies to the current row only (r is -1); with lines, changedOnly has no
                // effect.
                if (w.changedOnly && r < 0 && key == w.ds->field(w.ds->fieldIndex(c.column)).oldValue().toString())
                    continue;
                if (!key.trimmed().isEmpty() && !n->keys.contains(key))
                    n->keys << key;
            }
        }
    }
    // A kind is added before its keys are looked at, so one whose values were all blank or
    // unchanged is dropped here. Positions in the list are final from this point, and GoneOf hands
    // them out as indexes.
    std::erase_if(out, [](const Named &n) { return n.keys.isEmpty(); });
    return out;
}

// Needs at least one kind; with none the text would end after "where".
qdb::Connection::Statement LockNamed(const std::vector<Named> &named)
{
    // every record of a kind locked, counted against the keys (as the key's
    // type compares them): the count of rows a locking read returns leaves
    // out a row that a delete committed while the read waited for it
    QStringList all;
    QVariantList params;
    for (const Named &n : named) {
        params << keysParam(n.keys);
        const int p = int(params.size());
        // The locking read sits in a subselect because PostgreSQL refuses FOR KEY SHARE beside an
        // aggregate. The distinct count is taken after the cast: integer keys "1" and "01" are two
        // texts but one record, so both sides give 1. With three keys and one record gone, 2 = 3
        // fails and no row comes back.
        all << QStringLiteral("(select count(*) from (select 1 from %1 where %2 = any(array(%3)) for key share) k) = "
                              "(select count(distinct x::%4) from json_array_elements_text($%5::json) x)")
                   .arg(n.kind.baseTable, n.kind.key, keysOf(n.kind, p), n.kind.keyType)
                   .arg(p);
    }
    qdb::Connection::Statement st{QStringLiteral("select 1 where ") + all.join(QStringLiteral(" and ")), params};
    st.noRow = QStringLiteral("所选资料已在其他工作站删除！");
    st.noRowState = kNamedGone;
    return st;
}

qdb::Connection::Statement GoneOf(const std::vector<Named> &named)
{
    QStringList parts;
    QVariantList params;
    for (size_t i = 0; i < named.size(); ++i) {
        const NamedColumn &k = named[i].kind;
        params << keysParam(named[i].keys);
        // The key comes back as the text that was sent, not cast, because GoneText compares it
        // with the rows as text.
        parts << QStringLiteral("select %1, x from json_array_elements_text($%2::json) x where not exists "
                                "(select 1 from %3 where %4 = x::%5)")
                     .arg(i)
                     .arg(params.size())
                     .arg(k.baseTable, k.key, k.keyType);
    }
    return {parts.join(QStringLiteral(" union all ")), params};
}

QString GoneText(qdb::Connection &conn, const std::vector<Named> &named, const qdb::Result &gone,
                 const std::vector<Written> &written, const QString &lead, int &line)
{
    line = -1;
    QStringList told;
    const auto tell = [&told](const QString &t) {
        if (!told.contains(t))
            told << t;
    };
    static const QRegularExpression ending(QStringLiteral("(no|type|code)$"));
    for (int g = 0; g < gone.rowCount(); ++g) {
        const size_t i = size_t(gone.value(g, 0).toInt());
        if (i >= named.size())
            continue;
        const NamedColumn &k = named[i].kind;
        const QString key = gone.value(g, 1).toString();
        for (const Written &w : written) {
            const std::vector<int> rows = rowsOf(w);
            if (rows.empty())
                continue;
            for (const NamedColumn &c : namingOf(conn, w)) {
                // Looks at each column of the kind, not just the one kept in named, since NamedBy
                // merged them.
                if (c.baseTable != k.baseTable)
                    continue;
                // the record as the operator knows it, from the columns
                // beside the key: "商品[G9]螺丝刀" by code and name, others
                // by name ("仓库“总仓”"), by the key without one
                QString stem = c.column;
                // "goodsno" becomes "goods", which leads to "goodsname" and "goodscode"; a column
                // without such an ending is used whole.
                stem.remove(ending);
                const auto shown = [&](int row) -> QString {
                    const QString name = valueAt(*w.ds, row, stem + QStringLiteral("name"));
                    if (k.byCode) {
                        const QString code = valueAt(*w.ds, row, stem + QStringLiteral("code"));
                        return k.word + QLatin1Char('[') + (code.isEmpty() ? key : code) + QLatin1Char(']') + name;
                    }
                    return k.word + QStringLiteral("“") + (name.isEmpty() ? key : name) + QStringLiteral("”");
                };
                for (const int r : rows) {
                    if (valueAt(*w.ds, r, c.column) != key)
                        continue;
                    if (!w.lines) {
                        tell(shown(r));
                        continue;
                    }
                    // The operator counts from 1, line from 0: r = 1 is told as "第2行" and sets
                    // line to 1.
                    tell(QStringLiteral("第%1行 ").arg(r + 1) + shown(r));
                    // The outer loop follows the gone keys, not the rows, so a later key may sit
                    // on an earlier line; the smallest is kept.
                    if (line < 0 || r < line)
                        line = r;
                }
            }
        }
    }
    if (told.isEmpty())
        return {};
    return lead + QLatin1Char('\n') + told.join(QLatin1Char('\n'));
}

QString GoneTextAfterRefusal(qdb::Connection &conn, const std::vector<Written> &written, const QString &lead,
                             int &line)
{
    line = -1;
    try {
        // Builds the list anew from the datasets, so they must still hold the refused values, and
        // with changedOnly the old ones too.
        const std::vector<Named> named = NamedBy(conn, written);
        if (named.empty())
            return {};
        const qdb::Connection::Statement st = GoneOf(named);
        return GoneText(conn, named, conn.query(st.sql, st.params), written, lead, line);
    } catch (const qdb::DbError &) {
        // A failed reading must not replace the refusal being explained; the caller gets an empty
        // text instead of a second error.
        return {};
    }
}

} // namespace fw
