// A user report of 100,000 rows of 10 columns (numbers, texts, exact
// decimals, dates, times, a switch) through the confined runner (read-only
// transaction, the confinement asked, the text described, the rows from the
// definer function) against the same SELECT opened bare on the same
// connection; in turns first in every repetition (bench/support/Paired.h).
//
// And the server process's peak memory over each hostile text of the tests
// (tests/reports/user/HostileTexts.h) and over texts at the bounds a text is
// held to: each runs on a connection of its own (a server process of its
// own) under the runner's bounds as shipped but 10 s; the figure is the growth
// of that process's peak resident memory (VmHWM in /proc, the server's shared
// buffers it touched included) from its opening, and the process's peak.
#include "bench/support/BenchLogin.h"
#include "bench/support/Paired.h"
#include "platform/db/DataSet.h"
#include "reports/user/ConfinedRunner.h"
#include "shell/core/ProAndFunc.h"
#include "shell/forms/FormServices.h"
#include "tests/reports/user/HostileTexts.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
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

void BM_UserReportConfinedAgainstBare(benchmark::State &state)
{
    prepare();
    qdb::Connection &c = DMFM.PADOConnetion1;
    const QString text = QString::fromUtf8(kText);
    qdb::DataSet confined(&c), bare(&c);
    bench::alternate(
        state, [&] { return bench::timed([&] { udr::Run(c, text, QStringLiteral(" 1=1 "), confined); }); },
        [&] {
            return bench::timed([&] {
                bare.close();
                bare.open(FormServices::FormatSQL(text, QStringLiteral(" 1=1 ")));
            });
        })
        .report(state, "confined", "bare");
    state.counters["rows"] = confined.recordCount();
    state.counters["columns"] = confined.fieldCount();
    if (confined.recordCount() != kRows || bare.recordCount() != kRows || confined.fieldCount() != 10)
        state.SkipWithError("the report did not return its 100,000 rows of 10 columns");
}
BENCHMARK(BM_UserReportConfinedAgainstBare)->Iterations(11)->UseManualTime()->Unit(benchmark::kMillisecond);

// The peak resident memory of a server process so far, in kB (-1: not
// readable here, the server being elsewhere).
qint64 peakKb(int pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    static const QRegularExpression hwm(QStringLiteral("VmHWM:\\s*(\\d+) kB"));
    const QRegularExpressionMatch m = hwm.match(QString::fromLatin1(status.readAll()));
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

void BM_HostileTextServerPeak(benchmark::State &state, const HostileText &text)
{
    prepare();
    udr::RunLimits limits;
    limits.seconds = 10;
    udr::SetLimits(limits);
    for (auto _ : state) {
        qdb::Connection c;
        c.open(DMFM.PADOConnetion1.params());
        const int pid = c.backendPid();
        const qint64 opened = peakKb(pid);
        if (opened < 0) {
            state.SkipWithError("the server's processes cannot be read here");
            break;
        }
        qdb::DataSet ds(&c);
        QString told;
        try {
            told = udr::Run(c, text.sql, QStringLiteral(" 1=1 "), ds);
        } catch (const udr::RunError &e) {
            told = e.message();
        }
        const qint64 peak = peakKb(pid);
        state.counters["peak_MB"] = double(peak - opened) / 1024;
        state.counters["process_MB"] = double(peak) / 1024;
        state.counters["rows"] = ds.active() ? ds.recordCount() : -1;
        state.SetLabel(told.left(60).toStdString());
    }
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
    for (const HostileText &t : texts)
        benchmark::RegisterBenchmark((std::string("BM_HostileTextServerPeak/") + t.name).c_str(), BM_HostileTextServerPeak, t)
            ->Iterations(1);
    return true;
}();

} // namespace
