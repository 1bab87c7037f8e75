#include "reports/user/ConfinedRunner.h"
#include "ConfinementScript.h"

#include "platform/db/DataSet.h"
#include "platform/db/Dialect.h"
#include "platform/db/OneStatement.h"
#include "shell/core/ProAndFunc.h"
#include "shell/forms/FormServices.h"
#include "shell/startup/Startup.h"

#include <QRegularExpression>
#include <QStringList>

namespace udr {

const char *const kNotOneSelect = "自定义报表只能是一条SELECT查询语句！";
const char *const kTimedOut = "查询超过60秒已取消，请缩小查询范围！";
const char *const kNotConfined = "自定义报表无法运行：缺少只读报表角色，请重新运行安装程序！";
const char *const kFailed = "报表查询失败：";

namespace {

RunLimits g_limits;
// The open set was confined (or found confined) since it was opened.
bool g_confinedSinceOpening = false;

// The end of every run: rolled back, and no advisory lock of the session
// left (the program's own locks on this connection are all transaction
// locks, gone with the rollback; a session lock is the text's).
void end(qdb::Connection &c)
{
    c.rollback();
    try {
        c.execute(QStringLiteral("select pg_advisory_unlock_all()"));
    } catch (const qdb::DbError &) {
        // the connection broke: its session and its locks with it
    }
}

RunError refusal(const qdb::DbError &e)
{
    if (e.sqlState() == QLatin1String("57014")) // canceled by the statement time-out
        return RunError(QString::fromUtf8(kTimedOut));
    if (e.sqlState() == QLatin1String("53400")) // temp_file_limit
        return RunError(QStringLiteral("查询所需的临时文件超过%1MB，请缩小查询范围！").arg(g_limits.tempMb));
    return RunError(QString::fromUtf8(kFailed) + e.message());
}

// Whether the set is confined ($1: fully), by the set's own check of the
// revision of the confinement this program brings ($2): a set confined by an
// earlier one is not (it is confined again when opened).
const char *const kConfinedCheck =
    "select to_regprocedure('udreport.confined(boolean)') is not null"
    " and obj_description(to_regnamespace('udreport'), 'pg_namespace') is not distinct from $2"
    " and udreport.confined($1)";

// What a row costs in the window, beyond its values' text (which the row's
// text counts, a byte for each value's end with it): the place of each cell
// (the result keeps a length and an address for every value, a NULL too) and
// of the row itself.
constexpr qint64 kCellBytes = 16, kRowBytes = 32;

// The functions of the text that a report may not call, by name: those that
// change the session beyond the transaction's end (set_config reaches
// work_mem and every other setting of the session; advisory locks outlive
// the rollback; setseed fixes what random() gives the session afterwards) and
// those that run SQL text of their own, which the parse does not see
// (query_to_xml, ts_stat, udreport.rows). Read from the parse tree of the
// probe view (its rule), where every call of the text stands by its
// function's number, however the text spells it. (The set's own functions but
// the few a report needs the role may not call at all.)
const char *const kForbiddenCalls =
    "select string_agg(distinct p.proname::text, '、' order by p.proname::text)"
    " from pg_rewrite r, regexp_matches(r.ev_action::text, ':(?:funcid|opfuncid|aggfnoid|winfnoid) (\\d+)', 'g') m"
    " join pg_proc p on p.oid = m[1]::oid"
    " where r.ev_class = 'pg_temp.udprobe'::regclass"
    " and ((p.pronamespace = 'pg_catalog'::regnamespace"
    "       and p.proname ~ '^(set_config|setseed|pg_(try_)?advisory_.*|query_to_xml.*|cursor_to_xml.*|ts_stat|ts_rewrite)$')"
    "      or p.pronamespace = to_regnamespace('udreport') or p.proname like 'dblink%')";

QString quotedName(QString name) { return QLatin1Char('"') + name.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"'); }

// The confined part of a run: the transaction, the check, the description and
// (with ds) the rows; rolled back whatever happens. The notice of rows left
// out goes to cut.
std::vector<qdb::Connection::Column> confined(qdb::Connection &c, const QString &text, qdb::DataSet *ds, QString *cut)
{
    if (c.inTransaction())
        throw RunError(QString::fromUtf8(kFailed) + QStringLiteral("不能在其他事务中运行"));
    std::vector<qdb::Connection::Column> columns;
    c.begin();
    try {
        // names resolved as udreport.rows resolves them
        c.executeBatch(QStringLiteral("set local statement_timeout = '%1s'; set local search_path = public, pg_catalog")
                           .arg(g_limits.seconds));
        columns = c.describe(QStringLiteral("select * from (") + text + QStringLiteral("\n) as ud"));
        if (columns.empty())
            throw RunError(QString::fromUtf8(kNotOneSelect));
        QStringList numbered;
        for (size_t i = 0; i < columns.size(); ++i)
            numbered << QStringLiteral("c%1").arg(i + 1);
        // the probe: the text parsed into a view of this session (never run),
        // under column names of its own (the text's may repeat)
        qdb::executeOne(c, QStringLiteral("create temporary view udprobe (") + numbered.join(QStringLiteral(", ")) +
                     QStringLiteral(") as select * from (") + text + QStringLiteral("\n) as ud"));
        const std::vector<qdb::Result> r = c.queryAll(
            {{QString::fromLatin1(kConfinedCheck), {false, QString::fromUtf8(kConfinementRevision)}},
             {QString::fromLatin1(kForbiddenCalls)},
             // the types the text really returns (domains, arrays), which
             // the server's description gives as their base types
             {QStringLiteral("select format_type(a.atttypid, nullif(a.atttypmod, -1)) from pg_attribute a"
                             " where a.attrelid = 'pg_temp.udprobe'::regclass and a.attnum > 0 order by a.attnum")},
             {QStringLiteral("set transaction read only")},
             // the bound of temporary files is a server process's: the run
             // is one, without parallel workers
             {QStringLiteral("set local temp_file_limit = '%1MB'").arg(g_limits.tempMb)},
             {QStringLiteral("set local max_parallel_workers_per_gather = 0")}});
        if (!r[0].value(0, 0).toBool())
            throw RunError(QString::fromUtf8(kNotConfined));
        if (!r[1].isNull(0, 0))
            throw RunError(QString::fromUtf8(kFailed) + QStringLiteral("自定义报表不能调用函数 ") + r[1].text(0, 0));
        if (ds) {
            QStringList defs, select;
            for (size_t i = 0; i < columns.size(); ++i) {
                defs << numbered[int(i)] + QLatin1Char(' ') + r[2].text(int(i), 0);
                select << QStringLiteral("case when z.udk then z.") + numbered[int(i)] + QStringLiteral(" end as ") +
                              quotedName(columns[i].name);
            }
            // The rows in the text's order with their running count and
            // cost in the window; the first row beyond either bound comes
            // with its values left out (udk false), so that the window learns
            // what was cut without reading it.
            const qdb::Result rows = c.query(
                QStringLiteral("select ") + select.join(QStringLiteral(", ")) +
                    QStringLiteral(", z.udk from (select y.*, y.udr <= $2 and y.udt <= $3 as udk from ("
                                   "select ud.*, row_number() over w as udr, sum(s.n) over w as udt, s.n as uds"
                                   " from udreport.rows($1) as ud(") +
                    defs.join(QStringLiteral(", ")) +
                    QStringLiteral("), lateral (select octet_length(ud::text) + $4 as n) s"
                                   " window w as (rows between unbounded preceding and current row)) y"
                                   " where y.udr <= $2 + 1 and y.udt - y.uds <= $3) z"),
                {text, g_limits.rows, g_limits.bytes, kRowBytes + kCellBytes * qint64(columns.size() + 1)});
            const int n = rows.rowCount(), width = rows.columnCount() - 1;
            const bool left = n > 0 && !rows.value(n - 1, width).toBool();
            ds->close();
            ds->setConnection(&c);
            ds->openResult(qdb::head(rows, left ? n - 1 : n, width));
            if (left && cut)
                *cut = QStringLiteral("结果超过%1，只显示前%2行，请缩小查询范围！")
                           .arg(n > g_limits.rows ? QStringLiteral("%1行").arg(g_limits.rows)
                                                  : QStringLiteral("%1MB").arg(double(g_limits.bytes) / (1 << 20)),
                                QString::number(n - 1));
        }
    } catch (const qdb::DbError &e) {
        end(c);
        if (e.sqlState() == QLatin1String("42501") && e.message().contains(QLatin1String("temp_file_limit")))
            throw RunError(QString::fromUtf8(kNotConfined)); // the set-up's grant is missing
        throw refusal(e);
    } catch (...) {
        end(c);
        throw;
    }
    end(c);
    return columns;
}

// Once an opening of the set, before its first user report (never inside
// another transaction, where a run is refused anyway).
void confineOnce(qdb::Connection &c)
{
    if (!g_confinedSinceOpening && !c.inTransaction())
        EnsureConfined(c);
}

} // namespace

const RunLimits &Limits() { return g_limits; }
void SetLimits(const RunLimits &limits) { g_limits = limits; }

QString RunText(const QString &sql, const QString &where)
{
    const QString text = qdb::singleStatement(qdb::translateSql(FormServices::FormatSQL(sql, where)));
    // a query begins with SELECT, WITH, VALUES, TABLE or "(" (comments aside)
    static const QRegularExpression query(
        QStringLiteral("^(\\s|--[^\\n]*\\n?|/\\*.*?\\*/)*(\\(|(select|with|values|table)\\b)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    if (text.isNull() || !query.match(text).hasMatch())
        throw RunError(QString::fromUtf8(kNotOneSelect));
    return text;
}

std::vector<qdb::Connection::Column> Describe(qdb::Connection &c, const QString &sql)
{
    confineOnce(c);
    return confined(c, RunText(sql, QStringLiteral(" 1=2 ")), nullptr, nullptr);
}

QString Run(qdb::Connection &c, const QString &sql, const QString &where, qdb::DataSet &ds)
{
    confineOnce(c);
    ds.close();
    QString cut;
    confined(c, RunText(sql, where), &ds, &cut);
    return cut;
}

bool Confined(qdb::Connection &c, bool full)
{
    try {
        return c.scalar(QString::fromLatin1(kConfinedCheck), {full, QString::fromUtf8(kConfinementRevision)}).toBool();
    } catch (const qdb::DbError &) {
        return false;
    }
}

void EnsureConfined(qdb::Connection &c)
{
    g_confinedSinceOpening = true;
    if (Confined(c, true))
        return;
    try {
        // the script (which confines the set): also a set made before the
        // confinement or before its last revision gets this one
        qdb::inTransaction(c, [&] { c.executeBatch(QString::fromUtf8(kConfinementScript)); });
    } catch (const qdb::DbError &) {
        // no role, or no right to make the schema: the reports refuse to run, the set opens
    }
}

namespace {
void forgetConfinement() { g_confinedSinceOpening = false; }
} // namespace

// A set opened is confined again before its first user report runs or is
// described, not at the login: the check reads the privileges of every
// column of the set (some 10 ms of the server's) and, where it fails (a set
// of an earlier build, one restored or upgraded), the set-up follows, each
// a round trip of its own that no login waits for.
QUENDO_ACCOUNT_OPEN_STEP(forgetConfinement);

} // namespace udr
