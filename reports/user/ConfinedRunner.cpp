#include "reports/user/ConfinedRunner.h"
#include "ConfinementScript.h"

#include "platform/db/DataSet.h"
#include "platform/db/Dialect.h"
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

int g_timeout = 60;

RunError refusal(const qdb::DbError &e)
{
    if (e.sqlState() == QLatin1String("57014")) // canceled by the statement time-out
        return RunError(QString::fromUtf8(kTimedOut));
    return RunError(QString::fromUtf8(kFailed) + e.message());
}

// The confined part of a run: the transaction, the check, the description and
// (with ds) the rows; rolled back whatever happens.
std::vector<qdb::Connection::Column> confined(qdb::Connection &c, const QString &text, qdb::DataSet *ds)
{
    if (c.inTransaction())
        throw RunError(QString::fromUtf8(kFailed) + QStringLiteral("不能在其他事务中运行"));
    std::vector<qdb::Connection::Column> columns;
    c.begin();
    try {
        c.execute(QStringLiteral("set transaction read only"));
        c.execute(QStringLiteral("set local statement_timeout = '%1s'").arg(g_timeout));
        columns = c.describe(QStringLiteral("select * from (") + text + QStringLiteral("\n) as ud"));
        if (columns.empty())
            throw RunError(QString::fromUtf8(kNotOneSelect));
        QStringList oids, mods;
        for (const auto &col : columns) {
            oids << QString::number(col.type);
            mods << QString::number(col.modifier);
        }
        // the confinement asked again in the round trip that names the types
        const qdb::Result r = c.query(
            QStringLiteral("select to_regprocedure('udreport.confined(boolean)') is not null"
                           " and udreport.confined(false),"
                           " array(select format_type(o, nullif(m, -1)) from unnest($1::oid[], $2::int[])"
                           " with ordinality as x(o, m, n) order by n)::text[]"),
            {QStringLiteral("{%1}").arg(oids.join(QLatin1Char(','))), QStringLiteral("{%1}").arg(mods.join(QLatin1Char(',')))});
        if (!r.value(0, 0).toBool())
            throw RunError(QString::fromUtf8(kNotConfined));
        if (ds) {
            const QString types = r.text(0, 1).mid(1, r.text(0, 1).size() - 2);
            QStringList list, select;
            // array text: elements quoted when they hold blanks or commas
            QString cur;
            bool quoted = false;
            for (int i = 0; i < types.size(); ++i) {
                const QChar ch = types[i];
                if (ch == QLatin1Char('"'))
                    quoted = !quoted;
                else if (ch == QLatin1Char('\\') && i + 1 < types.size())
                    cur += types[++i];
                else if (ch == QLatin1Char(',') && !quoted) {
                    list << cur;
                    cur.clear();
                } else
                    cur += ch;
            }
            list << cur;
            QStringList defs;
            for (size_t i = 0; i < columns.size(); ++i) {
                const QString n = QStringLiteral("c%1").arg(i + 1);
                defs << n + QLatin1Char(' ') + list.value(int(i));
                QString name = columns[i].name;
                select << n + QStringLiteral(" as \"") + name.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
            }
            ds->close();
            ds->setConnection(&c);
            ds->open(QStringLiteral("select ") + select.join(QStringLiteral(", ")) +
                         QStringLiteral(" from udreport.rows($1) as ud(") + defs.join(QStringLiteral(", ")) + QLatin1Char(')'),
                     {text});
        }
    } catch (const qdb::DbError &e) {
        c.rollback();
        throw refusal(e);
    } catch (...) {
        c.rollback();
        throw;
    }
    c.rollback();
    return columns;
}

} // namespace

int RunTimeout() { return g_timeout; }
void SetRunTimeout(int seconds) { g_timeout = seconds; }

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
    return confined(c, RunText(sql, QStringLiteral(" 1=2 ")), nullptr);
}

void Run(qdb::Connection &c, const QString &sql, const QString &where, qdb::DataSet &ds)
{
    ds.close();
    confined(c, RunText(sql, where), &ds);
}

bool Confined(qdb::Connection &c, bool full)
{
    try {
        return c.scalar(QStringLiteral("select to_regprocedure('udreport.confined(boolean)') is not null"
                                       " and udreport.confined($1)"),
                        {full})
            .toBool();
    } catch (const qdb::DbError &) {
        return false;
    }
}

void EnsureConfined(qdb::Connection &c)
{
    if (Confined(c, true))
        return;
    try {
        // a set made before the confinement gets its script (which confines it)
        if (c.scalar(QStringLiteral("select to_regprocedure('udreport.setup()') is null")).toBool())
            qdb::inTransaction(c, [&] { c.executeBatch(QString::fromUtf8(kConfinementScript)); });
        else
            c.execute(QStringLiteral("select udreport.setup()"));
    } catch (const qdb::DbError &) {
        // no role, or no right to make the schema: the reports refuse to run, the set opens
    }
}

namespace {
void confineOpenedSet() { EnsureConfined(DMFM.PADOConnetion1); }
} // namespace

// the check reads the privileges of every column of the set (some 10 ms of
// the server's): the main window does not wait for it
QUENDO_ACCOUNT_OPEN_STEP_AFTER_MAIN_WINDOW(confineOpenedSet);

} // namespace udr
