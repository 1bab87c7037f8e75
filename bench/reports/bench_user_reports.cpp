// A user report of 100,000 rows of 10 columns (numbers, texts, exact
// decimals, dates, times, a switch) through the confined runner (read-only
// transaction, the confinement asked, the text described, the rows from the
// definer function) against the same SELECT opened bare on the same
// connection; in turns first in every repetition (bench/support/Paired.h).
// The same for four reports a firm writes over 300,000 sales lines of a year
// (sums by goods; by month with two count(distinct); the top 500 goods by
// rank(); two months of lines sorted).
//
// And the server process's peak memory over each hostile text of the tests
// (tests/reports/user/HostileTexts.h) and over texts at the bounds a text is
// held to: each runs on a connection of its own (a server process of its
// own) under the runner's bounds as shipped but 10 s; the figures are the
// growth of that process's peak resident memory (VmHWM in /proc, the server's
// shared buffers it touched included) from its opening, the process's peak,
// and the memory ceiling it was held under; each under the ceiling (held/)
// and without it (without/: the set's extension dropped, the counts alone;
// but the texts only the ceiling ends, which run under one of 2 GB).
#include "bench/support/BenchLogin.h"
#include "bench/support/Paired.h"
#include "platform/db/DataSet.h"
#include "reports/user/ConfinedRunner.h"
#include "shell/core/ProAndFunc.h"
#include "shell/forms/FormServices.h"
#include "tests/reports/user/HostileTexts.h"
#include "tests/reports/user/ServerProcess.h"

#include <QDir>
#include <benchmark/benchmark.h>

namespace {

const int kRows = 100000;

// (the rows come from a table of the set: a report makes none of its own)
const char *const kText =
    "select i as No, 'G' || right('000000' || i, 6) as GoodsCode, '商品' || i as GoodsName, (i % 97)::numeric(12, 2) as Quantity,"
    " (i % 1000 * 1.25)::numeric(14, 2) as Amount, date '2026-01-01' + i % 365 as OrderDate,"
    " timestamp '2026-01-01 08:00' + i * interval '1 minute' as Made, i % 2 = 0 as Audited,"
    " case i % 3 when 0 then '一号仓' else '二号仓' end as StoreName, i * 7 as Serial"
    " from bench_rows where %s";

void prepare()
{
    static bool done = false;
    if (done)
        return;
    BenchLogIn();
    DMFM.PADOConnetion1.execute(QStringLiteral(
        "create table if not exists bench_rows as select i from generate_series(1, 100000) i"));
    udr::EnsureConfined(DMFM.PADOConnetion1);
    done = true;
}

// The text through the runner into confined against the same SELECT opened
// bare into bare, on the shared connection, in turns first. oneProcess: the
// bare text too without parallel workers, as the runner runs it (a worker is
// a process of its own, outside the run's ceiling and its bound of
// temporary files).
void confinedAgainstBare(benchmark::State &state, const QString &text, qdb::DataSet &confined, qdb::DataSet &bare,
                         bool oneProcess = false)
{
    qdb::Connection &c = DMFM.PADOConnetion1;
    bench::alternate(
        state, [&] { return bench::timed([&] { udr::Run(c, text, QStringLiteral(" 1=1 "), confined); }); },
        [&] {
            return bench::timed([&] {
                bare.close();
                if (oneProcess) {
                    c.begin();
                    c.execute(QStringLiteral("set local max_parallel_workers_per_gather = 0"));
                }
                bare.open(FormServices::FormatSQL(text, QStringLiteral(" 1=1 ")));
                if (oneProcess)
                    c.commit();
            });
        })
        .report(state, "confined", "bare");
    state.counters["ceiling_MB"] = double(udr::LastCeiling()) / (1 << 20);
}

void BM_UserReportConfinedAgainstBare(benchmark::State &state)
{
    prepare();
    qdb::DataSet confined(&DMFM.PADOConnetion1), bare(&DMFM.PADOConnetion1);
    confinedAgainstBare(state, QString::fromUtf8(kText), confined, bare);
    state.counters["rows"] = confined.recordCount();
    state.counters["columns"] = confined.fieldCount();
    if (confined.recordCount() != kRows || bare.recordCount() != kRows || confined.fieldCount() != 10)
        state.SkipWithError("the report did not return its 100,000 rows of 10 columns");
}
BENCHMARK(BM_UserReportConfinedAgainstBare)->Iterations(11)->UseManualTime()->Unit(benchmark::kMillisecond);

// A year of a firm's sales: 2,000 goods, 500 clients, 37,500 deliveries of 8
// lines (300,000 lines), laid down as rows (the reports only read them).
void prepareSales()
{
    static bool done = false;
    if (done)
        return;
    prepare();
    DMFM.PADOConnetion1.executeBatch(QStringLiteral(R"SQL(
insert into JBGoods (GoodsNo, GoodsCode, GoodsName, BaseUnit, StopFlag)
select 'BG' || lpad(i::text, 5, '0'), 'C' || lpad(((i * 7919) % 2000)::text, 5, '0'), '商品' || i, '个', 0
  from generate_series(1, 2000) i;
insert into JBClient (ClientNo, ClientCode, ClientName, StopFlag)
select 'BC' || lpad(i::text, 5, '0'), 'K' || lpad(((i * 7919) % 500)::text, 4, '0'), '客户' || i, 0
  from generate_series(1, 500) i;
insert into CKXSCheck (OrderNo, OrderDate, ClientNo, StoreNo, InOutTypeNo, Amount, CheckFlag, Operator)
select 'BX' || lpad(i::text, 6, '0'), timestamp '2025-01-01 08:00' + make_interval(secs => (i - 1) * 31536000.0 / 37500),
       'BC' || lpad((1 + (i * 13) % 500)::text, 5, '0'), 'S1', 1, 0, 1, '张三'
  from generate_series(1, 37500) i;
insert into CKXSCheckDetail (OrderNo, SerialNo, GoodsNo, Unit, Quantity, Price, Amount)
select 'BX' || lpad(i::text, 6, '0'), j, 'BG' || lpad((1 + (i * 7 + j * 263) % 2000)::text, 5, '0'), '个',
       1 + (i + j) % 30, 2 + (i * j) % 50, (1 + (i + j) % 30) * (2 + (i * j) % 50)
  from generate_series(1, 37500) i, generate_series(1, 8) j;
analyze JBGoods, JBClient, CKXSCheck, CKXSCheckDetail;
)SQL"));
    done = true;
}

// The four reports, as an administrator writes them.
struct OrdinaryReport {
    const char *name;
    const char *sql;
};
const OrdinaryReport kOrdinaryReports[] = {
    {"sums by goods",
     "select g.GoodsCode, g.GoodsName, sum(d.Quantity) as Quantity, sum(d.Amount) as Amount"
     " from CKXSCheck a join CKXSCheckDetail d on d.OrderNo = a.OrderNo join JBGoods g on g.GoodsNo = d.GoodsNo"
     " where %s group by g.GoodsCode, g.GoodsName order by g.GoodsCode"},
    {"by month, two count(distinct)",
     "select to_char(a.OrderDate, 'YYYY-MM') as Month, count(distinct a.ClientNo) as Clients,"
     " count(distinct d.GoodsNo) as Goods, sum(d.Amount) as Amount"
     " from CKXSCheck a join CKXSCheckDetail d on d.OrderNo = a.OrderNo where %s group by 1 order by 1"},
    {"top 500 by rank()",
     "select * from (select g.GoodsCode, g.GoodsName, sum(d.Amount) as Amount, rank() over (order by sum(d.Amount) desc) as No"
     " from CKXSCheck a join CKXSCheckDetail d on d.OrderNo = a.OrderNo join JBGoods g on g.GoodsNo = d.GoodsNo"
     " where %s group by g.GoodsCode, g.GoodsName) s where No <= 500 order by No, GoodsCode"},
    {"two months of lines sorted",
     "select a.OrderNo, a.OrderDate, c.ClientName, g.GoodsCode, g.GoodsName, d.Quantity, d.Price, d.Amount"
     " from CKXSCheck a join CKXSCheckDetail d on d.OrderNo = a.OrderNo join JBGoods g on g.GoodsNo = d.GoodsNo"
     " join JBClient c on c.ClientNo = a.ClientNo"
     " where %s and a.OrderDate >= '2025-03-01' and a.OrderDate < '2025-05-01' order by a.OrderDate, a.OrderNo, d.SerialNo"},
};

void BM_OrdinaryReportAgainstBare(benchmark::State &state, const OrdinaryReport &report, bool oneProcess)
{
    prepareSales();
    qdb::DataSet confined(&DMFM.PADOConnetion1), bare(&DMFM.PADOConnetion1);
    confinedAgainstBare(state, QString::fromUtf8(report.sql), confined, bare, oneProcess);
    state.counters["rows"] = confined.recordCount();
    if (confined.recordCount() != bare.recordCount() || confined.recordCount() == 0)
        state.SkipWithError("the report and its bare text gave different rows");
}

const bool ordinaryRegistered = [] {
    for (const bool oneProcess : {false, true})
        for (const OrdinaryReport &r : kOrdinaryReports)
            benchmark::RegisterBenchmark((std::string("BM_OrdinaryReportAgainstBare/") + r.name + (oneProcess ? "/one process" : "")).c_str(),
                                         BM_OrdinaryReportAgainstBare, r, oneProcess)
                ->Iterations(11)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    return true;
}();

// Without the ceiling (the set's extension dropped for the run: the counts
// bound it) the texts that only the ceiling ends would build gigabytes on the
// shared server: they run under a ceiling of kGuardMb instead, which shows
// what they build up to there (and a run of 10 s).
constexpr int kGuardMb = 2048;

void BM_HostileTextServerPeak(benchmark::State &state, const HostileText &text, bool held)
{
    prepare();
    udr::RunLimits limits;
    limits.seconds = 10;
    const bool guarded = !held && text.onlyHeld;
    if (guarded)
        limits.memoryMb = kGuardMb;
    udr::SetLimits(limits);
    qdb::Connection &own = DMFM.PADOConnetion1;
    if (!held && !guarded)
        own.execute(QStringLiteral("drop extension if exists quendo_ceiling"));
    for (auto _ : state) {
        qdb::Connection c;
        c.open(own.params());
        const int pid = c.backendPid();
        const qint64 opened = udrtest::processMemory(pid).peakKb;
        if (opened < 0) {
            state.SkipWithError("the server's processes cannot be read here");
            break;
        }
        qdb::DataSet ds(&c);
        QString told;
        // whether this set holds its runs under a ceiling, asked by a run of
        // nothing: some texts build gigabytes without one
        udr::Run(c, QStringLiteral("select 1 as one where %s"), QStringLiteral(" 1=1 "), ds);
        if ((held || guarded) && udr::LastCeiling() == 0) {
            state.SkipWithError("no memory ceiling here: the server lacks the extension");
            break;
        }
        try {
            told = udr::Run(c, text.sql, QStringLiteral(" 1=1 "), ds);
        } catch (const udr::RunError &e) {
            told = e.message();
        }
        const qint64 peak = udrtest::processMemory(pid).peakKb;
        state.counters["peak_MB"] = double(peak - opened) / 1024;
        state.counters["process_MB"] = double(peak) / 1024;
        state.counters["ceiling_MB"] = double(udr::LastCeiling()) / (1 << 20);
        state.counters["rows"] = ds.active() ? ds.recordCount() : -1;
        state.SetLabel(told.left(60).toStdString());
    }
    if (!held && !guarded)
        own.execute(QStringLiteral("create extension if not exists quendo_ceiling schema public"));
    udr::SetLimits({});
}

// Texts at the bounds a text is held to, over the largest value a new set
// stores (a report's own SQL text of 34 KB): the widest row of it, the most
// calls on it, the most joins of it, and the most sorts the budget shares.
std::vector<HostileText> TextsAtTheBounds()
{
    const QString largest = QStringLiteral("(select DataSql as v from XTSqlData order by length(DataSql) desc limit 1) w");
    QStringList columns, calls, sorts;
    for (int i = 0; i < 1600; ++i)
        columns << QStringLiteral("w.v as c%1").arg(i);
    for (int i = 0; i < 1000; ++i)
        calls << QStringLiteral("upper(w.v) > ''");
    const QStringList joins(65, QStringLiteral("w.v"));
    const QString digits = QStringLiteral("(values (0),(1),(2),(3),(4),(5),(6),(7),(8),(9))");
    for (int i = 0; i < 190; ++i)
        sorts << QStringLiteral("(select g from n order by g desc limit 1 offset 99990)");
    return {
        {"1600 columns of the largest stored text", QStringLiteral("select %1 from %2 where %s").arg(columns.join(QStringLiteral(", ")), largest)},
        {"2000 calls on the largest stored text",
         QStringLiteral("select (%1)::text as x from %2 where %s").arg(calls.join(QStringLiteral(" and ")), largest)},
        {"64 joins of the largest stored text",
         QStringLiteral("select length(%1)::text as x from %2 where %s").arg(joins.join(QStringLiteral("||")), largest)},
        {"190 sorts of 100,000 rows",
         QStringLiteral("with n as (select a.v + 10 * b.v + 100 * c.v + 1000 * d.v + 10000 * e.v as g from %1 a(v), %1 b(v),"
                        " %1 c(v), %1 d(v), %1 e(v)) select (%2)::text as x where %s")
             .arg(digits, sorts.join(QStringLiteral(" + ")))},
    };
}

const bool registered = [] {
    static std::vector<HostileText> texts = HostileTexts(QDir::temp().filePath(QStringLiteral("udreport_bench")));
    for (const HostileText &t : TextsAtTheBounds())
        texts.push_back(t);
    for (const bool held : {true, false})
        for (const HostileText &t : texts)
            benchmark::RegisterBenchmark((std::string("BM_HostileTextServerPeak/") + (held ? "held/" : "without/") + t.name).c_str(),
                                         BM_HostileTextServerPeak, t, held)
                ->Iterations(1);
    return true;
}();

} // namespace
