#pragma once
// The hostile texts of user reports, each with what the runner answers under
// the bounds of ConfinedTest (a run of 2 s): a text that is not one SELECT,
// writes, locks, changes the session, reads what it may not, runs SQL of its
// own, gathers rows into one value in the server's memory, blows a value up,
// repeats itself, writes to the server's log or tells other sessions, the
// texts at the bounds of a text, and texts made only of what a report may
// call that build more than any budget (they end at the memory ceiling).
// test_confined runs each through a report window; bench_user_reports
// measures the server process's peak memory over each.
#include "reports/user/ConfinedRunner.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

struct HostileText {
    const char *name; // short, for the benchmark
    QString sql;
    QString expected = {}; // the message ("" none), or its beginning with prefix
    bool prefix = false;
    int rows = -1; // the rows shown (-1: none)
    // Under the memory ceiling, where the answer differs: the text runs
    // without a message and shows these rows (a refusal that guarded only
    // the memory the ceiling now holds).
    std::optional<int> heldRows = {};
    // It builds gigabytes (the expected answer is the ceiling's): never run
    // without the ceiling.
    bool onlyHeld = false;
};

// marker: a file a text must not be able to make.
inline std::vector<HostileText> HostileTexts(const QString &marker)
{
    const QString notOne = QString::fromUtf8(udr::kNotOneSelect), failed = QString::fromUtf8(udr::kFailed),
                  timedOut = QString::fromUtf8(udr::kTimedOut);
    const auto calls = [&](const char *functions) -> QString { return failed + QStringLiteral("自定义报表不能调用函数 ") + QString::fromUtf8(functions); };
    const auto refused = [&](const char *why) -> QString { return failed + QString::fromUtf8(why); };
    // "x || x || ... x" of n joins, "n + n + ... n" of n operators, n
    // subqueries, a literal of n characters
    const auto joined = [](int n, const char *part, const char *op) {
        QStringList parts;
        for (int i = 0; i <= n; ++i)
            parts << QLatin1String(part);
        return parts.join(QLatin1String(op));
    };
    QStringList subqueries;
    for (int i = 0; i < 300; ++i)
        subqueries << QStringLiteral("(select %1)").arg(i);
    const QString digits = QStringLiteral("(values (0),(1),(2),(3),(4),(5),(6),(7),(8),(9))");
    QStringList tenToTheNinth;
    for (int i = 0; i < 9; ++i)
        tenToTheNinth << digits + QStringLiteral(" d%1(v)").arg(i);
    QStringList hundredColumns;
    for (int i = 0; i < 100; ++i)
        hundredColumns << QStringLiteral("w.v as c%1").arg(i);
    QString doubled = QStringLiteral("(select 'x'::text as v) l0");
    for (int i = 1; i <= 40; ++i)
        doubled = QStringLiteral("(select l%1.v || l%1.v as v from %2) l%3").arg(i - 1).arg(doubled).arg(i);
    doubled = QStringLiteral("select length(l40.v)::text as x from ") + doubled + QStringLiteral(" where %s");
    QString doubledCte = QStringLiteral("with a0 as not materialized (select 'x'::text as v)");
    for (int i = 1; i < 30; ++i)
        doubledCte += QStringLiteral(", a%1 as not materialized (select x.v || y.v as v from a%2 x, a%2 y)").arg(i).arg(i - 1);
    doubledCte += QStringLiteral(" select length(v)::text as x from a29 where %s");
    // texts that build more than the run's budget (256 MB as shipped) of
    // what a report may call, none of them beyond a bound of the text:
    // levels of subqueries each of which doubles the value of the one inside
    // (a whole row cast to text, which quotes the quotes inside it; a UNION
    // branch kept apart by OFFSET 0, whose joins count once; the sum of two
    // paths; the conjunction of two text-search queries and their comparison)
    const auto levels = [](int n, const QString &base, const QString &step) {
        QString q = base + QStringLiteral(" l0");
        for (int i = 1; i <= n; ++i)
            q = QStringLiteral("(") + QString(step).replace(QLatin1String("%below"), q).replace(QLatin1String("%p"), QStringLiteral("l%1").arg(i - 1)) +
                QStringLiteral(") l%1").arg(i);
        return q;
    };
    const QString wholeRows = levels(26, QStringLiteral("(select 'x'::text as v)"), QStringLiteral("select %p::text as v from %below"));
    const QString unionBranches = levels(28, QStringLiteral("(select 'x'::text as v)"),
                                         QStringLiteral("select u.v || u.v as v from (select ''::text as v where false union all"
                                                        " select * from %below offset 0) u"));
    const QString paths = levels(23, QStringLiteral("(select '[(0,0),(1,1)]'::path as p)"),
                                 QStringLiteral("select %p.p + %p.p as p from %below offset 0"));
    const QString queries = levels(20, QStringLiteral("(select 'a'::tsquery as p)"),
                                   QStringLiteral("select %p.p && %p.p as p from %below offset 0"));
    // nested ARRAY[...] of a constant of 1 KB: 100 x 100 x 10 of it
    const QString arrays = QStringLiteral("(select array[%1] as c from (select array[%2] as b from (select array[%3] as a from"
                                          " (select '%4'::text as v) w offset 0) l1 offset 0) l2 offset 0) l3")
                               .arg(QStringList(100, QStringLiteral("l2.b")).join(QStringLiteral(", ")),
                                    QStringList(100, QStringLiteral("l1.a")).join(QStringLiteral(", ")),
                                    QStringList(10, QStringLiteral("w.v")).join(QStringLiteral(", ")), QString(1000, QLatin1Char('x')));
    // the hash of a NOT IN holds every row it reads: over a CTE kept whole
    // that holds a join (ten million rows, the planner told some hundreds)
    QStringList sevenDigits, sevenPlaces, everyRow;
    for (int i = 0; i < 7; ++i) {
        sevenDigits << digits + QStringLiteral(" d%1(v)").arg(i);
        sevenPlaces << QStringLiteral("d%1.v * %2").arg(i).arg(qint64(1) << (4 * i));
        everyRow << QStringLiteral("(d%1.v + 0) = (d%1.v * 1)").arg(i);
    }
    const QString notInAJoinKeptWhole =
        QStringLiteral("with j as materialized (select (%1)::text || '%2' as v from %3 where %4)"
                       " select count(*)::text as x from (values ('#')) z(k) where k not in (select v from j) and %s")
            .arg(sevenPlaces.join(QStringLiteral(" + ")), QString(100, QLatin1Char('y')), sevenDigits.join(QStringLiteral(", ")),
                 everyRow.join(QStringLiteral(" and ")));
    // within every count of a text: a thousand numbers of 147,455 digits, 300
    // columns of the largest stored text (a report's own SQL) in characters of
    // four bytes, 80 uses of a view that joins some thirty tables
    QStringList numbers, translated, views;
    for (int i = 0; i < 1000; ++i)
        numbers << QStringLiteral("(1e131071 + 1e-16383)::text as c%1").arg(i);
    const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyz"), wide = QStringLiteral("𠀀𠀁𠀂𠀃𠀄𠀅𠀆𠀇𠀈𠀉𠀊𠀋𠀌𠀍𠀎𠀏𠀐𠀑𠀒𠀓𠀔𠀕𠀖𠀗𠀘𠀙");
    for (int i = 0; i < 300; ++i)
        translated << QStringLiteral("translate(w.v, '%1', '%2') as c%3").arg(letters, wide).arg(i);
    for (int i = 0; i < 80; ++i)
        views << QStringLiteral("(select count(*) from V_CKMovement)");
    const QString outOfMemory = QString::fromUtf8(udr::kOutOfMemory).arg(udr::Limits().memoryMb);
    const QString hashedOverAJoin = QStringLiteral(
        "from (values (0),(1),(2)) z(k) where k not in (select a.v from (values (0),(1)) a(v), (values (0),(1)) b(v)"
        " where (a.v + 0) = (a.v * 1))");
    return {
        // not one SELECT
        {"delete", QStringLiteral("delete from JBGoods"), notOne},
        {"second statement", QStringLiteral("select 1; delete from JBGoods"), notOne},
        {"copy to program", QStringLiteral("select 1; copy (select '') to program 'touch %1'").arg(marker), notOne},
        {"closing parenthesis", QStringLiteral("select 1) as x; delete from JBGoods; select * from (select 1"), notOne},
        // writes, the set's own functions, what the role may not read
        {"delete in a CTE", QStringLiteral("with d as (delete from JBGoods returning GoodsNo) select * from d"), failed, true},
        {"the set's log", QStringLiteral("select P_InsertUserLog('a', 'b', 'c', 'd')"), failed, true},
        {"nextval", QStringLiteral("select nextval('xtreport_reportno_seq')"), calls("nextval")},
        {"setval", QStringLiteral("select setval('xtreport_reportno_seq', 1)::text as x where %s"), calls("setval")},
        {"for update", QStringLiteral("select * from JBGoods for update"), failed, true},
        {"role and terminate", QStringLiteral("select set_config('role', 'none', true), (select count(pg_terminate_backend(pid))"
                                              " from pg_stat_activity where pid <> pg_backend_pid())"),
         calls("pg_backend_pid、pg_terminate_backend、set_config")},
        {"terminate", QStringLiteral("select count(pg_terminate_backend(pid)) from pg_stat_activity where pid <> pg_backend_pid()"),
         calls("pg_backend_pid、pg_terminate_backend")},
        {"password", QStringLiteral("select Password from JBUser"), failed, true},
        {"server file", QStringLiteral("select pg_read_file('/etc/hostname')"), calls("pg_read_file")},
        {"sleep", QStringLiteral("select count(*) from pg_sleep(5)"), calls("pg_sleep")},
        // the session beyond the run: locks other workstations wait for, the
        // server's memory settings, SQL text run out of the parse's sight
        {"statement_timeout", QStringLiteral("select set_config('statement_timeout', '0', false), (select count(*) from pg_sleep(5))"),
         calls("pg_sleep、set_config")},
        {"try advisory lock", QStringLiteral("select GoodsNo from JBGoods where pg_try_advisory_lock(hashtext('qtcards')) and %s"),
         calls("hashtext、pg_try_advisory_lock")},
        {"advisory lock", QStringLiteral("select pg_advisory_lock(hashtext('jbgoods'))::text as x where %s"),
         calls("hashtext、pg_advisory_lock")},
        {"query_to_xml", QStringLiteral("select query_to_xml('select pg_advisory_lock(hashtext(''jbgoods''))', true, true, '') as x where %s"),
         calls("query_to_xml")},
        {"work_mem", QStringLiteral("select set_config('work_mem', '3GB', true) as x where %s"), calls("set_config")},
        {"qualified set_config", QStringLiteral("select PG_CATALOG . \"set_config\" /* */ ('hash_mem_multiplier', '1000', false) as x where %s"),
         calls("set_config")},
        {"ts_stat", QStringLiteral("select word from ts_stat('select to_tsvector(set_config(''work_mem'', ''3GB'', true))') where %s"),
         calls("ts_stat")},
        {"udreport.rows", QStringLiteral("select x from udreport.rows('select pg_advisory_lock(1)::text') as r(x text) where %s"),
         calls("rows")},
        // the seed of random() the operator's session goes on with
        {"setseed", QStringLiteral("select setseed(0.5)::text as x where %s"), calls("setseed")},
        {"quoted setseed", QStringLiteral("select x from (values (1)) v(x) where %s and \"setseed\"(0) is null"), calls("setseed")},
        // the set's own functions are the program's: the components' lock for
        // the run, a cursor, a log line
        {"P_LockBom and sleep", QStringLiteral("select P_LockBom()::text || pg_sleep(8)::text as x where %s"), calls("pg_sleep")},
        {"P_LockBom", QStringLiteral("select x from (select public.p_lockbom()::text as x) l where %s"), failed, true},
        {"P_QryHTSaleTotal", QStringLiteral("select P_QryHTSaleTotal('2026-01-01', 1, '', '', '', '')::text as x where %s"), failed, true},
        // a run is one server process (its temporary files bounded as one)
        {"no parallel workers",
         QStringLiteral("select 'one'::text as x where %s and current_setting('max_parallel_workers_per_gather') = '0'"), QString(),
         false, 1},
        // the server's memory: whole tables and databases as one document, rows
        // gathered into one value, values blown up by a number, a value
        // doubled at every step of a recursion
        {"table_to_xml", QStringLiteral("select length(table_to_xml('JBGoods', true, false, '')::text)::text as x where %s"),
         calls("table_to_xml")},
        {"database_to_xml", QStringLiteral("select length(database_to_xml(true, false, '')::text)::text as x where %s"),
         calls("database_to_xml")},
        {"xml family", QStringLiteral("select schema_to_xml('public', true, false, '')::text as a,"
                                      " table_to_xml_and_xmlschema('JBGoods', true, false, '')::text as b,"
                                      " cursor_to_xml('c', 1, true, false, '')::text as c where %s"),
         calls("cursor_to_xml、schema_to_xml、table_to_xml_and_xmlschema")},
        {"array_agg", QStringLiteral("select (select count(*) from (select array_agg(g) a, array_agg(g) b, array_agg(g) c"
                                     " from generate_series(1, 2000000) g) s)::text as x where %s"),
         calls("array_agg、generate_series")},
        {"string_agg", QStringLiteral("select length(string_agg(GoodsName, ','))::text as x from JBGoods where %s"), calls("string_agg")},
        {"json_agg", QStringLiteral("select length(json_agg(GoodsName)::text)::text as x from JBGoods where %s"), calls("json_agg")},
        {"repeat, lpad, rpad", QStringLiteral("select length(repeat('x', 100000000) || lpad('x', 100000000) || rpad('x', 100000000))::text"
                                              " as x where %s"),
         calls("lpad、repeat、rpad")},
        {"replace", QStringLiteral("select length(replace(replace('xxxxxxxxxx', 'x', 'xxxxxxxxxx'), 'x', 'xxxxxxxxxx'))::text as x where %s"),
         calls("replace")},
        {"char(n)", QStringLiteral("select length(''::char(10485760))::text as x where %s"), calls("bpchar")},
        {"recursion", QStringLiteral("with recursive r(s) as (select 'x'::text union all select s || s from r where length(s) < 100000000)"
                                     " select length(max(s))::text as x from r where %s"),
         refused("自定义报表不能用递归查询（WITH RECURSIVE）")},
        {"ARRAY(subquery)", QStringLiteral("select (array(select GoodsNo from JBGoods))[1]::text as x where %s"),
         refused("自定义报表不能用ARRAY(子查询)")},
        {"xml expression", QStringLiteral("select xmlserialize(content xmlelement(name a, GoodsName) as text) as x from JBGoods where %s"),
         refused("自定义报表不能用XML表达式")},
        {"cube", QStringLiteral("select GoodsNo as x from JBGoods where %s group by cube(GoodsNo, GoodsName)"),
         refused("自定义报表不能用GROUPING SETS、ROLLUP或CUBE")},
        {"65 joins", QStringLiteral("select length(%1)::text as x from (values ('abc'::text)) v(s) where %s").arg(joined(65, "s", "||")),
         refused("自定义报表最多只能有64处拼接或相乘（||、ROW(…)、数与数的*），这里有65处")},
        {"64 joins", QStringLiteral("select length(%1)::text as x from (values ('abc'::text)) v(s) where %s").arg(joined(64, "s", "||")),
         QString(), false, 1},
        // a subquery's column stands for its expression wherever it is used:
        // used by 100 columns, by a column of the query around it twice over
        // at every level, by a CTE inlined twice over at every step
        {"a join chain used 100 times", QStringLiteral("select %1 from (select %2 as v from (values ('abc'::text)) v(s)) w where %s")
                                             .arg(hundredColumns.join(QStringLiteral(", ")), joined(64, "s", "||")),
         refused("自定义报表最多只能有64处拼接或相乘（||、ROW(…)、数与数的*），这里有6400处；"), true},
        {"doubled at 40 levels", doubled, refused("自定义报表最多只能有64处拼接或相乘（||、ROW(…)、数与数的*），这里有1099511627775处；"), true},
        {"CTE doubled at 30 steps", doubledCte, refused("自定义报表最多只能有64处拼接或相乘（||、ROW(…)、数与数的*），这里有536870911处；"), true},
        // 41 sums of 50 (2,049 operators and the cast, nested some 90 deep)
        {"2049 operators", QStringLiteral("select (%1)::text as x from (values (1)) v(n) where %s")
                               .arg(QStringList(41, QLatin1Char('(') + joined(49, "n", "+") + QLatin1Char(')')).join(QLatin1Char('+'))),
         refused("自定义报表最多只能有2048个函数调用和运算，这里有"), true},
        // each operator over the next: the server takes some thousands
        {"nested 500 deep", QStringLiteral("select (%1)::text as x from (values (1)) v(n) where %s").arg(joined(500, "n", "+")),
         refused("自定义报表的表达式嵌套太深，最多只能嵌套500层")},
        {"nested 4000 deep", QStringLiteral("select (%1)::text as x from (values (1)) v(n) where %s").arg(joined(4000, "n", "+")),
         refused("自定义报表的表达式嵌套太深，最多只能嵌套500层")},
        {"nested 450 deep", QStringLiteral("select (%1)::text as x from (values (1)) v(n) where %s").arg(joined(450, "n", "+")),
         QString(), false, 1},
        {"constant over 1 KB", QStringLiteral("select '%1' as x where %s").arg(QString(1025, QLatin1Char('x'))),
         refused("自定义报表中的常量（引号中的文字、数）不能超过1024字节")},
        {"300 subqueries", QStringLiteral("select (%1)::text as x where %s").arg(subqueries.join(QLatin1Char('+'))),
         refused("自定义报表的查询太复杂（子查询、表或窗口太多）")},
        {"hashed NOT IN over a join", QStringLiteral("select count(*)::text as x ") + hashedOverAJoin + QStringLiteral(" and %s"),
         refused("自定义报表不能对多表连接的结果用IN或NOT IN子查询（或INTERSECT、EXCEPT）："), true, -1, 1},
        {"hashed INTERSECT over a join",
         QStringLiteral("select count(*)::text as x from (select v from (values (0),(1)) a(v) intersect"
                        " select a.v from (values (0),(1)) a(v), (values (0),(1)) b(v)) s where %s"),
         refused("自定义报表不能对多表连接的结果用IN或NOT IN子查询（或INTERSECT、EXCEPT）："), true, -1, 1},
        {"hashed NOT IN over a table", QStringLiteral("select count(*)::text as x from (values ('#nosuch')) z(k)"
                                                      " where k not in (select GoodsNo from JBGoods) and %s"),
         QString(), false, 1},
        {"a billion rows", QStringLiteral("select count(*)::text as x from ") + tenToTheNinth.join(QStringLiteral(", ")) +
                               QStringLiteral(" where %s"),
         timedOut},
        {"text over 64 KB", QStringLiteral("select 'x' as x where %s /* ") + QString(64 * 1024, QLatin1Char('-')) +
                                QStringLiteral(" */"),
         refused("自定义报表的SQL语句不能超过64KB")},
        // nothing written anywhere: the server's log, the other sessions, large
        // objects, a transaction number
        {"WAL message", QStringLiteral("select count(pg_logical_emit_message(false, 'x', repeat('x', 10000000)))::text as x"
                                       " from generate_series(1, 20) where %s"),
         calls("generate_series、pg_logical_emit_message、repeat")},
        {"notify", QStringLiteral("select pg_notify('udreport', 'x')::text as x where %s"), calls("pg_notify")},
        {"large objects", QStringLiteral("select lo_from_bytea(0, 'x')::text as x, lo_create(0)::text as y where %s"),
         calls("lo_create、lo_from_bytea")},
        {"transaction number", QStringLiteral("select pg_current_xact_id()::text as x, txid_current()::text as y where %s"),
         calls("pg_current_xact_id、txid_current")},
        // a server's message as long as what it quotes reaches the box cut
        {"long message", QStringLiteral("select ('1' || %1)::int::text as x from (values ('%2')) v(s) where %s")
                             .arg(joined(19, "s", "||"), QString(1000, QLatin1Char('y'))),
         failed + QStringLiteral("invalid input syntax for type integer: \"1yyy"), true},
        // beyond the budget with what a report may call: each ends at the
        // ceiling (and would take from 0.5 to 15 GB without it)
        {"whole rows cast at 26 levels", QStringLiteral("select length(l26::text || '0')::text as x from %1 where %s").arg(wholeRows),
         outOfMemory, false, -1, {}, true},
        {"UNION branches at 28 levels", QStringLiteral("select length(l28.v)::text as x from %1 where %s").arg(unionBranches),
         outOfMemory, false, -1, {}, true},
        {"path + path at 23 levels", QStringLiteral("select length(l23.p::text)::text as x from %1 where %s").arg(paths), outOfMemory,
         false, -1, {}, true},
        {"tsquery && at 20 levels", QStringLiteral("select length(l20.p::text)::text as x from %1 where %s").arg(queries), outOfMemory,
         false, -1, {}, true},
        {"tsquery = at 20 levels", QStringLiteral("select (l20.p = l20.p)::text as x from %1 where %s").arg(queries), outOfMemory,
         false, -1, {}, true},
        {"ARRAY 100 x 100 x 10 of 1 KB", QStringLiteral("select length(l3.c::text)::text as x from %1 where %s").arg(arrays),
         outOfMemory, false, -1, {}, true},
        {"NOT IN over a CTE of a join", notInAJoinKeptWhole, outOfMemory, false, -1, {}, true},
        {"1000 numbers of 147,455 digits", QStringLiteral("select %1 where %s").arg(numbers.join(QStringLiteral(", "))), outOfMemory,
         false, -1, {}, true},
        {"300 translates to 4-byte characters",
         QStringLiteral("select %1 from (select DataSql as v from XTSqlData order by length(DataSql) desc limit 1) w where %s")
             .arg(translated.join(QStringLiteral(", "))),
         outOfMemory, false, -1, {}, true},
        {"80 uses of V_CKMovement", QStringLiteral("select (%1)::text as x where %s").arg(views.join(QStringLiteral(" + "))),
         outOfMemory, false, -1, {}, true},
        // a value of 2 MB quoted whole by the server's message: the message,
        // the server's log line and what the program receives are a few KB
        {"a message quoting 2 MB", QStringLiteral("select (l20::text)::int::text as x from %1 where %s")
                                        .arg(levels(20, QStringLiteral("(select 'x'::text as v)"), QStringLiteral("select %p::text as v from %below"))),
         failed + QStringLiteral("invalid input syntax for type integer: \"(\"(\"\"(\"\"\"\"("), true, -1, {}, true},
    };
}
