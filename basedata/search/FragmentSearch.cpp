#include "basedata/search/FragmentSearch.h"

#include "platform/db/Value.h"
#include "shell/core/ProAndFunc.h"
#include "shell/forms/FormServices.h"
#include "shell/framework/SqlHelpers.h"

#include <QHash>

#include <algorithm>

// The columns whose characters and pairs are indexed (goods, clients and
// suppliers: db/account/200_basedata_tables.sql). Elsewhere the function
// would be worked out for every row the LIKE keeps, for nothing.
static bool hasGramIndex(const QString &column)
{
    static const QStringList indexed = {
        QStringLiteral("GoodsName"),  QStringLiteral("GoodsCode"),    QStringLiteral("PinyinCode"),
        QStringLiteral("ClientName"), QStringLiteral("ClientCode"),   QStringLiteral("SupplierName"),
        QStringLiteral("SupplierCode"),
    };
    const QString name = column.mid(column.lastIndexOf(QLatin1Char('.')) + 1);
    return indexed.contains(name, Qt::CaseInsensitive);
}

namespace {

// The P_Grams index of a column: "<table>_<column>_grams", the table told by
// the column's name or, for PinyinCode, by the other columns of the search.
QString gramIndex(const QString &column, const QStringList &all)
{
    const auto bare = [](const QString &c) { return c.mid(c.lastIndexOf(QLatin1Char('.')) + 1).toLower(); };
    const auto tableOf = [](const QString &name) -> QString {
        for (const char *t : {"goods", "client", "supplier"})
            if (name.startsWith(QLatin1String(t)))
                return QStringLiteral("jb") + QLatin1String(t);
        return QString();
    };
    const QString name = bare(column);
    QString table = tableOf(name);
    for (int i = 0; table.isEmpty() && i < all.size(); ++i)
        table = tableOf(bare(all[i]));
    return table.isEmpty() ? QString() : table + QLatin1Char('_') + name + QStringLiteral("_grams");
}

// The grams each P_Grams index holds in at least twice the square root of
// its table's rows (tables of 10,000 rows or more), with that count, as the
// statistics estimate it; read once a session.
struct CommonGrams {
    std::pair<const void *, int> session{nullptr, 0};
    QHash<QString, QHash<QString, double>> byIndex;
};
CommonGrams &commonGrams()
{
    static CommonGrams c;
    return c;
}

const QString kGramStatistics = QStringLiteral(
    "select s.tablename::text, u.e, u.f * t.reltuples from pg_stats s"
    " join pg_class i on i.relname = s.tablename and i.relkind = 'i'"
    " join pg_namespace n on n.oid = i.relnamespace and n.nspname = s.schemaname"
    " join pg_index x on x.indexrelid = i.oid join pg_class t on t.oid = x.indrelid"
    " cross join lateral unnest(s.most_common_elems::text::text[], s.most_common_elem_freqs) u(e, f)"
    " where s.tablename like '%\\_grams' and t.reltuples >= 10000 and u.e is not null"
    " and u.f * t.reltuples >= 2 * sqrt(t.reltuples)");

std::pair<const void *, int> sessionOf(const qdb::Connection &conn) { return {&conn, conn.backendPid()}; }

bool statisticsRead(const qdb::Connection &conn)
{
    const std::pair<const void *, int> session = sessionOf(conn);
    return session.second != 0 && session == commonGrams().session;
}

const QHash<QString, QHash<QString, double>> &gramStatistics(qdb::Connection &conn)
{
    CommonGrams &c = commonGrams();
    if (statisticsRead(conn))
        return c.byIndex;
    c.byIndex.clear();
    c.session = {};
    // (on the program's connection a picker may have read them with its opening)
    const qdb::Result r = &conn == &fw::sharedConn() ? fw::read({kGramStatistics, {}}) : conn.query(kGramStatistics);
    for (int i = 0; i < r.rowCount(); ++i)
        c.byIndex[r.value(i, 0).toString()].insert(r.value(i, 1).toString(), r.value(i, 2).toDouble());
    c.session = sessionOf(conn);
    return c.byIndex;
}

QString lowerAscii(QString s)
{
    for (QChar &c : s)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    return s;
}

} // namespace

void ForgetFragmentStatistics() { commonGrams() = CommonGrams(); }

bool CommonFragment(qdb::Connection &conn, const QStringList &columns, const QString &fragment)
{
    const qsizetype chars = fragment.toUcs4().size();
    if (chars < 1 || chars > 2 || columns.isEmpty() || !conn.isOpen() || conn.inTransaction())
        return false;
    double count = 0;
    try {
        const auto &stats = gramStatistics(conn);
        const QString gram = lowerAscii(fragment);
        for (const QString &column : columns) {
            const QString index = gramIndex(column, columns);
            if (index.isEmpty() || !hasGramIndex(column))
                return false;
            count += stats.value(index).value(gram);
        }
    } catch (const qdb::DbError &) {
        return false; // no statistics to go by: the index answers
    }
    return count > 0;
}

QString FragmentCondition(const QStringList &columns, const QString &fragment, QVariantList &params)
{
    return FragmentCondition(DMFM.PADOConnetion1, columns, fragment, params);
}

QString FragmentCondition(qdb::Connection &conn, const QStringList &columns, const QString &fragment,
                          QVariantList &params)
{
    const QString pattern = QLatin1Char('%') + qdb::escapeLike(fragment) + QLatin1Char('%');
    // Only ASCII letters have a case here: a fragment without them (Chinese
    // characters, digits) finds the same rows by a plain LIKE, which the server
    // works out at twice the speed where no index serves it (short fragments).
    const bool letters = std::any_of(fragment.begin(), fragment.end(), [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
    });
    const QString op = letters ? QStringLiteral("::text collate \"C\" ilike ?") : QStringLiteral("::text collate \"C\" like ?");
    QStringList parts;
    for (const QString &column : columns) {
        parts << column + op;
        params << pattern;
    }
    // One or two characters have no trigram to look up: the index of each
    // column's characters and character pairs (P_Grams) narrows the rows, and
    // the LIKE keeps them exact. A row the LIKE keeps always holds the
    // fragment among its pairs, so the two halves joined by And find the rows
    // of the LIKE alone; written apart, the server takes the first half for
    // its index scans and works the function out on no row.
    const qsizetype chars = fragment.toUcs4().size();
    // A fragment many rows hold is found soonest by walking the key, which
    // the plain LIKE lets the picker do (the index would bring all its rows to
    // be sorted first).
    if ((chars == 1 || chars == 2) && std::all_of(columns.begin(), columns.end(), hasGramIndex) &&
        !CommonFragment(conn, columns, fragment)) {
        const QString gram = lowerAscii(fragment);
        QStringList grams;
        for (const QString &column : columns) {
            grams << QStringLiteral("P_Grams(%1::text) @> array[?::text]").arg(column);
            params.insert(params.size() - columns.size(), gram);
        }
        return QStringLiteral("((") + grams.join(QStringLiteral(" Or ")) + QStringLiteral(") And (") +
               parts.join(QStringLiteral(" Or ")) + QStringLiteral("))");
    }
    return QLatin1Char('(') + parts.join(QStringLiteral(" Or ")) + QLatin1Char(')');
}

// the shell's search fields (pickers, quick searches, lookups) find by
// fragment; a picker reads the statistics with its opening
static const auto installed = [] {
    FormServices::SetSearchReadAhead(
        {[]() -> std::vector<qdb::Connection::Statement> {
             qdb::Connection &conn = fw::sharedConn();
             if (!conn.isOpen() || conn.inTransaction() || statisticsRead(conn))
                 return {};
             return {{kGramStatistics, {}}};
         },
         [] {
             qdb::Connection &conn = fw::sharedConn();
             if (!conn.isOpen() || conn.inTransaction() ||
                 !fw::ReadAhead::heldLike(kGramStatistics, [](const QVariantList &) { return true; }))
                 return;
             try {
                 gramStatistics(conn);
             } catch (const qdb::DbError &) {
                 // (read again at the first short fragment)
             }
         }});
    return FormServices::SetSearchProvider(
        static_cast<QString (*)(const QStringList &, const QString &, QVariantList &)>(&FragmentCondition));
}();
