#include "reports/user/ConfinedRunner.h"
#include "ConfinementScript.h"
#include "reports/user/TextCost.h"

#include "platform/db/DataSet.h"
#include "platform/db/Dialect.h"
#include "platform/db/OneStatement.h"
#include "shell/core/ProAndFunc.h"
#include "shell/forms/FormServices.h"
#include "shell/startup/Startup.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>

namespace udr {

const char *const kNotOneSelect = "自定义报表只能是一条SELECT查询语句！";
const char *const kTimedOut = "查询超过60秒已取消，请缩小查询范围！";
const char *const kNotConfined = "自定义报表无法运行：缺少只读报表角色，请重新运行安装程序！";
const char *const kFailed = "报表查询失败：";
const char *const kOutOfMemory = "查询所需的内存超过%1MB，请缩小查询范围！";

namespace {

RunLimits g_limits;
// The open set was confined (or found confined) since it was opened.
bool g_confinedSinceOpening = false;
// The memory ceiling of the last run's server process (0: none).
qint64 g_lastCeiling = 0;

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
    if (e.sqlState() == QLatin1String("53200") && g_lastCeiling > 0) // out of memory: the run's ceiling
        return RunError(QString::fromUtf8(kOutOfMemory).arg(g_limits.memoryMb));
    return RunError(QString::fromUtf8(kFailed) + e.message());
}

// Why the set is not confined ($1: fully), by the set's own check, which also
// holds the set to the revision of the confinement this program brings ($2):
// a set confined by an earlier one is not (it is confined again when
// opened); null when it is.
const char *const kConfinedCheck = "select udreport.unconfined($1, $2)";
// The words before every reason a set is not confined gives.
const char *const kCannotRun = "自定义报表无法运行：";
// The reason of a set whose check is missing or of another revision.
const char *const kOtherRevision = "帐套的报表权限设置不是本程序的版本，请重新打开帐套！";

// Inside the handler of e: a function of the set's confinement (udreport)
// missing is a set confined by an earlier set-up; any other error goes on.
[[noreturn]] void rethrowMissingConfinement(const qdb::DbError &e)
{
    if ((e.sqlState() == QLatin1String("42883") || e.sqlState() == QLatin1String("3F000")) &&
        e.message().contains(QLatin1String("udreport")))
        throw RunError(QString::fromUtf8(kCannotRun) + QString::fromUtf8(kOtherRevision));
    throw;
}

// What a row costs in the window, beyond its values' text (and a byte for
// each value's end, as the row's text has it): the place of each cell (the
// result keeps a length and an address for every value, a NULL too) and of
// the row itself.
constexpr qint64 kCellBytes = 16, kRowBytes = 32;

// What a report may call, by name (pg_catalog's, and an extension's of the
// same name such as citext's strpos): the string, number, date, conversion,
// aggregate and window functions a firm's reports use, each giving a value no
// larger than a fixed multiple of its arguments (or a bounded one). Besides
// them a report calls any operator (its joins "||" and products counted, the
// power "^" of exact numbers refused), any cast between
// two types (padding ones aside: char(n) and bit(n) blow a value up to their
// width; xml is no report's business) and the set's own functions, which the
// server keeps to what the report role is granted. docs/user-reports.md gives
// the list with its reasons; what is not in it is refused, among others
// whatever gathers rows into one value (string_agg, array_agg, the xml
// family), blows a value up by a number (repeat, lpad, rpad, replace),
// makes rows without end (generate_series), writes, locks, notifies, sets or
// waits.
const char *const kCallable[] = {
    // strings
    "length", "char_length", "character_length", "octet_length", "lower", "upper", "initcap", "substring", "substr",
    "left", "right", "ltrim", "rtrim", "btrim", "position", "strpos", "split_part", "translate", "reverse",
    "starts_with", "ascii", "chr", "like_escape", "similar_to_escape",
    // numbers
    "abs", "round", "trunc", "ceil", "ceiling", "floor", "sign", "mod", "div", "sqrt",
    // dates and times
    "now", "date_part", "date_trunc", "extract", "age", "make_date", "make_time", "make_timestamp", "make_interval",
    "timezone", "overlaps",
    // conversions
    "to_char", "to_number", "to_date", "to_timestamp",
    // aggregates
    "count", "sum", "avg", "min", "max", "bool_and", "bool_or", "every", "stddev", "stddev_pop", "stddev_samp",
    "variance", "var_pop", "var_samp",
    // window functions (and the frame offsets of RANGE windows)
    "row_number", "rank", "dense_rank", "percent_rank", "cume_dist", "ntile", "lag", "lead", "first_value",
    "last_value", "nth_value", "in_range",
    // the server's settings, read
    "current_setting",
};

// The bounds of a text besides its calls (docs/user-reports.md), counted as
// the planner will have the text (TextCost): a column of a subquery used
// twice counts twice.
constexpr int kMaxTextBytes = 64 * 1024; // the administrator's text
constexpr int kMaxJoins = 64;            // "||", ROW(...) and "*" of exact numbers
constexpr int kMaxConstBytes = 1024;     // a constant (a quoted text, a number)
constexpr int kMaxCalls = 2048;          // calls, operators and casts
constexpr int kMaxUnits = 1024;          // what may sort or hash (TextCost)
constexpr int kMaxNodes = 65536;         // the expressions' nodes the planner holds
constexpr int kWorkBudgetKb = 128 * 1024; // the run's sorts and hashes together, without a ceiling

// What each sort or hash of a run may take (work_mem, in kB; a hash takes
// twice that): without a ceiling a share of kWorkBudgetKb, at most the
// server's 4 MB; under one, the session's own setting (the bare text's),
// lowered where the run's sorts and hashes together would take more than half
// the budget. At least 64 kB (the server's least).
qint64 workMemKb(const TextCost &cost, bool held)
{
    const qint64 units = std::max<qint64>(cost.units, 1);
    if (!held)
        return std::clamp<qint64>(kWorkBudgetKb / (2 * units), 64, 4096);
    return std::max<qint64>(qint64(g_limits.memoryMb) * 1024 / 2 / (2 * units), 64);
}

// The check of the text's calls, read from the parse tree of the probe view
// (its rule), where every call of the text stands by its function's number
// however the text spells it ($1 the callable names, comma-separated): the
// functions refused (null: none; of the operators only the power of exact
// numbers, "^", which blows a number up by a number), the functions of the
// operators that join or multiply values ("||", "*" of exact numbers) it
// calls, and the tree itself for the rest of the check (TextCost), without
// what that does not read (the places in the text, the constants' bytes, the
// tables' column names).
const char *const kTextCheck = R"sql(
with tree as (
    select r.ev_action::text as t from pg_rewrite r where r.ev_class = 'pg_temp.udprobe'::regclass
), calls as (
    select m[1] as field, m[2]::oid as fn
      from tree, regexp_matches(tree.t, ':(funcid|opfuncid|aggfnoid|winfnoid|tsmhandler|startInRangeFunc|endInRangeFunc) (\d+)', 'g') m
     where m[2] <> '0'
)
select (select string_agg(distinct p.proname::text, '、' order by p.proname::text)
          from calls c join pg_proc p on p.oid = c.fn
         where p.pronamespace = to_regnamespace('udreport')
            or not ((p.pronamespace = 'public'::regnamespace
                     and not exists (select from pg_depend e
                                      where e.classid = 'pg_proc'::regclass and e.objid = p.oid and e.deptype = 'e'))
                    or (c.field = 'opfuncid' and p.oid <> 'numeric_power'::regproc
                        and exists (select from pg_operator o where o.oprcode = p.oid))
                    or (c.field = 'funcid' and exists (select from pg_cast k where k.castfunc = p.oid
                            and k.casttarget not in ('bpchar'::regtype, 'bit'::regtype, 'xml'::regtype)
                            and k.castsource <> 'xml'::regtype))
                    or p.proname = any (string_to_array($1, ',')))),
       (select string_agg(distinct c.fn::text, ',') from calls c
         where c.field = 'opfuncid' and (c.fn = 'numeric_mul'::regproc
                                          or exists (select from pg_operator o where o.oprcode = c.fn and o.oprname = '||'))),
       regexp_replace(regexp_replace(regexp_replace(tree.t,
           ' :location -?\d+', '', 'g'),
           ':constvalue (\d+) \[[-0-9 ]*\]', ':constvalue \1 [ ]', 'g'),
           ':(colnames|ctecolnames|selectedCols|insertedCols|updatedCols|extraUpdatedCols) \((?:[^()\\]|\\.)*\)', ':\1 <>', 'g')
  from tree
)sql";

// The reasons a text is refused for what it costs (none: empty).
QStringList beyondTheBounds(const TextCost &cost)
{
    QStringList why;
    if (cost.recursion)
        why << QStringLiteral("自定义报表不能用递归查询（WITH RECURSIVE）");
    if (cost.arraySubquery)
        why << QStringLiteral("自定义报表不能用ARRAY(子查询)");
    if (cost.xml)
        why << QStringLiteral("自定义报表不能用XML表达式");
    if (cost.groupingSets)
        why << QStringLiteral("自定义报表不能用GROUPING SETS、ROLLUP或CUBE");
    if (cost.largestConstant > kMaxConstBytes + 4) // (the length counts its own 4 bytes)
        why << QStringLiteral("自定义报表中的常量（引号中的文字、数）不能超过%1字节").arg(kMaxConstBytes);
    if (cost.joins > kMaxJoins)
        why << QStringLiteral("自定义报表最多只能有%1处拼接或相乘（||、ROW(…)、数与数的*），这里有%2处").arg(kMaxJoins).arg(cost.joins);
    if (cost.calls > kMaxCalls)
        why << QStringLiteral("自定义报表最多只能有%1个函数调用和运算，这里有%2个").arg(kMaxCalls).arg(cost.calls);
    if (cost.units > kMaxUnits || cost.nodes > kMaxNodes)
        why << QStringLiteral("自定义报表的查询太复杂（子查询、表或窗口太多）");
    return why;
}

QString callableNames()
{
    QStringList names;
    for (const char *name : kCallable)
        names << QLatin1String(name);
    return names.join(QLatin1Char(','));
}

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
        // names resolved as udreport.rows resolves them; the process held
        // under its memory ceiling before the text reaches the server (its
        // description and check run under it too), where the set has one
        qdb::Result ceiling;
        try {
            ceiling = c.queryAll({{QStringLiteral("set local statement_timeout = '%1s'").arg(g_limits.seconds)},
                                  {QStringLiteral("set local search_path = public, pg_catalog")},
                                  {QStringLiteral("select udreport.hold($1)"), {qint64(g_limits.memoryMb) << 20}}})[2];
        } catch (const qdb::DbError &e) {
            rethrowMissingConfinement(e);
        }
        const bool held = !ceiling.isNull(0, 0);
        g_lastCeiling = held ? ceiling.value(0, 0).toLongLong() : 0;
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
        std::vector<qdb::Result> r;
        try {
            std::vector<qdb::Connection::Statement> check{
                {QString::fromLatin1(kConfinedCheck), {false, QString::fromUtf8(kConfinementRevision)}},
                {QString::fromUtf8(kTextCheck), {callableNames()}},
                // the types the text really returns (domains, arrays), which
                // the server's description gives as their base types, and
                // whether a value's text is its bytes as stored (a string)
                {QStringLiteral("select format_type(a.atttypid, nullif(a.atttypmod, -1)), t.typcategory = 'S'"
                                " from pg_attribute a join pg_type t on t.oid = a.atttypid"
                                " where a.attrelid = 'pg_temp.udprobe'::regclass and a.attnum > 0 order by a.attnum")},
                {QStringLiteral("set transaction read only")},
                // the bound of temporary files is a server process's: the
                // run is one, without parallel workers
                {QStringLiteral("set local temp_file_limit = '%1MB'").arg(g_limits.tempMb)},
                {QStringLiteral("set local max_parallel_workers_per_gather = 0")}};
            // a hash join keeps all the rows of one key in memory, however
            // many share it: without a ceiling the joins sort or loop instead
            // (what they hold goes to temporary files beyond work_mem)
            if (!held)
                check.push_back({QStringLiteral("set local enable_hashjoin = off")});
            r = c.queryAll(check);
        } catch (const qdb::DbError &e) {
            // the set-up's grant is missing
            if (e.sqlState() == QLatin1String("42501") && e.message().contains(QLatin1String("temp_file_limit")))
                throw RunError(QString::fromUtf8(kCannotRun) +
                               QStringLiteral("登录名不能设置临时文件的上限（temp_file_limit），请重新运行安装程序！"));
            rethrowMissingConfinement(e);
        }
        if (!r[0].isNull(0, 0))
            throw RunError(QString::fromUtf8(kCannotRun) + r[0].text(0, 0));
        QStringList refused;
        if (!r[1].isNull(0, 0))
            refused << QStringLiteral("自定义报表不能调用函数 ") + r[1].text(0, 0);
        TextCost cost;
        try {
            QSet<quint32> concatenations;
            for (const QString &f : r[1].text(0, 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
                concatenations.insert(f.toUInt());
            cost = MeasureText(r[1].text(0, 2), concatenations);
        } catch (const UnreadableTree &) {
            throw RunError(QString::fromUtf8(kFailed) + QStringLiteral("无法检查自定义报表：服务器的查询树格式不是本程序所知的"));
        } catch (const TooDeep &) {
            throw RunError(QString::fromUtf8(kFailed) +
                           QStringLiteral("自定义报表的表达式嵌套太深，最多只能嵌套%1层").arg(kMaxNesting));
        }
        refused << beyondTheBounds(cost);
        if (!refused.isEmpty())
            throw RunError(QString::fromUtf8(kFailed) + refused.join(QStringLiteral("；")));
        if (ds) {
            QStringList defs, select, sizes;
            for (size_t i = 0; i < columns.size(); ++i) {
                defs << numbered[int(i)] + QLatin1Char(' ') + r[2].text(int(i), 0);
                select << QStringLiteral("case when z.udk then z.") + numbered[int(i)] + QStringLiteral(" end as ") +
                              quotedName(columns[i].name);
                // the bytes of its text: a string's as it is, any other
                // value's made (the server makes it again to send it)
                sizes << QStringLiteral("coalesce(octet_length(ud.%1%2), 0)")
                             .arg(numbered[int(i)], r[2].value(int(i), 1).toBool() ? QString() : QStringLiteral("::text"));
            }
            // The rows in the text's order with their running count and
            // cost in the window; the first row beyond either bound comes
            // with its values left out (udk false), so that the window learns
            // what was cut without reading it.
            // the run's sorts and hashes share the budget (TextCost's units)
            const qdb::Result rows = c.queryAll({{QStringLiteral("select set_config('work_mem', least($1::bigint,"
                                                                 " pg_size_bytes(current_setting('work_mem')) / 1024)::text || 'kB', true)"),
                                                  {workMemKb(cost, held)}}, {
                QStringLiteral("select ") + select.join(QStringLiteral(", ")) +
                    QStringLiteral(", z.udk from (select y.*, y.udr <= $2 and y.udt <= $3 as udk from ("
                                   "select ud.*, row_number() over w as udr, sum(s.n) over w as udt, s.n as uds"
                                   " from udreport.rows($1) as ud(") +
                    defs.join(QStringLiteral(", ")) +
                    QStringLiteral("), lateral (select ") + sizes.join(QLatin1Char('+')) +
                    QStringLiteral(" + $4 as n) s"
                                   " window w as (rows between unbounded preceding and current row)) y"
                                   " where y.udr <= $2 + 1 and y.udt - y.uds <= $3) z"),
                {text, g_limits.rows, g_limits.bytes,
                 kRowBytes + kCellBytes * qint64(columns.size() + 1) + qint64(columns.size() + 1)}}})[1];
            const int n = rows.rowCount(), width = rows.columnCount() - 1;
            const bool left = n > 0 && !rows.value(n - 1, width).toBool();
            ds->close();
            ds->setConnection(&c);
            ds->openResult(rows, left ? n - 1 : n, width);
            if (left && cut)
                *cut = QStringLiteral("结果超过%1，只显示前%2行，请缩小查询范围！")
                           .arg(n > g_limits.rows ? QStringLiteral("%1行").arg(g_limits.rows)
                                                  : QStringLiteral("%1MB").arg(double(g_limits.bytes) / (1 << 20)),
                                QString::number(n - 1));
        }
    } catch (const qdb::DbError &e) {
        end(c);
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
qint64 LastCeiling() { return g_lastCeiling; }
void SetLimits(const RunLimits &limits) { g_limits = limits; }

QString RunText(const QString &sql, const QString &where)
{
    if (sql.size() > kMaxTextBytes || sql.toUtf8().size() > kMaxTextBytes)
        throw RunError(QString::fromUtf8(kFailed) + QStringLiteral("自定义报表的SQL语句不能超过64KB"));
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
    g_lastCeiling = 0;
    confineOnce(c);
    return confined(c, RunText(sql, QStringLiteral(" 1=2 ")), nullptr, nullptr);
}

QString Run(qdb::Connection &c, const QString &sql, const QString &where, qdb::DataSet &ds)
{
    g_lastCeiling = 0;
    confineOnce(c);
    ds.close();
    QString cut;
    confined(c, RunText(sql, where), &ds, &cut);
    return cut;
}

bool Confined(qdb::Connection &c, bool full)
{
    try {
        return c.scalar(QString::fromLatin1(kConfinedCheck), {full, QString::fromUtf8(kConfinementRevision)}).isNull();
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
