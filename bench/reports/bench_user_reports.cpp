// A user report of 100,000 rows of 10 columns (numbers, texts, exact
// decimals, dates, times, a switch) through the confined runner (read-only
// transaction, the confinement asked, the text described, the rows from the
// definer function) against the same SELECT opened bare on the same
// connection; in turns first in every repetition (bench/support/Paired.h).
#include "bench/support/BenchLogin.h"
#include "bench/support/Paired.h"
#include "platform/db/DataSet.h"
#include "reports/user/ConfinedRunner.h"
#include "shell/core/ProAndFunc.h"
#include "shell/forms/FormServices.h"

#include <benchmark/benchmark.h>

namespace {

const int kRows = 100000;

const char *const kText =
    "select i as No, 'G' || lpad(i::text, 6, '0') as GoodsCode, '商品' || i as GoodsName, (i % 97)::numeric(12, 2) as Quantity,"
    " (i % 1000 * 1.25)::numeric(14, 2) as Amount, date '2026-01-01' + i % 365 as OrderDate,"
    " timestamp '2026-01-01 08:00' + i * interval '1 minute' as Made, i % 2 = 0 as Audited,"
    " case i % 3 when 0 then '一号仓' else '二号仓' end as StoreName, i * 7 as Serial"
    " from generate_series(1, 100000) i where %s";

void prepare()
{
    static bool done = false;
    if (done)
        return;
    BenchLogIn();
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

} // namespace
