// Exact decimals on the read path and in long sums (bench/support/Paired.h: A
// and B in turns first in every repetition, medians and the range of ratios).
//
// - 100,000 rows of five decimal columns (a quantity, two prices, two
//   amounts), opened in a dataset and every value read, against a bare libpq
//   fetch that reads and converts the same values to the same exact type.
// - 1,000,000 line amounts summed in the client (fetched, then the footer's
//   exact sum), against sum() on the server.
#include "bench/support/Paired.h"
#include "platform/db/DataSet.h"
#include "platform/db/Decimal.h"
#include "tests/support/TestDb.h"

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

using namespace qdb;
using bench::timed;

namespace {

void prepareTables()
{
    static bool done = false;
    if (done)
        return;
    testdb::conn().executeBatch(QStringLiteral(
        "create table dec5 (id integer primary key, qty t_qty, price t_price, cost t_price, amount t_money, tax t_money);"
        "insert into dec5 select i, round((i % 997) * 1.2345, 4), round(i / 7.0, 8), round(i / 13.0, 8),"
        " round(i * 3.21, 2), round(i * 0.17, 2) from generate_series(1, 100000) i;"
        "create table lines1m (id integer, amount t_money);"
        "insert into lines1m select i, round(((i::bigint * 7919) % 200000 - 100000) / 100.0, 2) from generate_series(1, 1000000) i;"
        "analyze dec5; analyze lines1m;"));
    done = true;
}

const char *const kFive = "select qty, price, cost, amount, tax from dec5 order by id";

// The dataset: opened, every value read once as a grid reads it.
double dataSetRead()
{
    return timed([&] {
        DataSet ds(&testdb::conn());
        ds.open(QString::fromLatin1(kFive));
        const int f = ds.fieldCount(), n = ds.recordCount();
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < f; ++j)
                benchmark::DoNotOptimize(ds.valueAt(i, j));
    });
}

// The least a program can do: one PQexec and every value parsed once from
// the server's text into the exact type.
double bareRead()
{
    return timed([&] {
        PGresult *r = PQexec(testdb::conn().raw(), kFive);
        const int n = PQntuples(r), f = PQnfields(r);
        Decimal d;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < f; ++j) {
                if (!PQgetisnull(r, i, j))
                    Decimal::parse(PQgetvalue(r, i, j), PQgetlength(r, i, j), d);
                benchmark::DoNotOptimize(d);
            }
        PQclear(r);
    });
}

void BM_Read100kRowsOfFiveDecimals(benchmark::State &state)
{
    prepareTables();
    bench::alternate(state, dataSetRead, bareRead).report(state, "dataset", "bare");
}
BENCHMARK(BM_Read100kRowsOfFiveDecimals)->Iterations(11)->UseManualTime()->Unit(benchmark::kMillisecond);

// 1,000,000 amounts: fetched into a dataset and summed as a footer sums them,
// against the server's sum(). The counters add the client's sum alone, on the
// rows already fetched.
void BM_Sum1MLineAmounts(benchmark::State &state)
{
    prepareTables();
    std::vector<double> sumOnly;
    QString client, server;
    bench::alternate(
        state,
        [&] {
            DataSet ds(&testdb::conn());
            const auto t0 = bench::Clock::now();
            ds.open(QStringLiteral("select amount from lines1m"));
            const auto t1 = bench::Clock::now();
            client = ds.columnSum(0).toString();
            const auto t2 = bench::Clock::now();
            sumOnly.push_back(bench::seconds(t1, t2));
            return bench::seconds(t0, t2);
        },
        [&] {
            return timed([&] { server = testdb::conn().scalar(QStringLiteral("select sum(amount) from lines1m")).toString(); });
        })
        .report(state, "client", "server_sum");
    state.counters["client_sum_only_ms"] = bench::median(sumOnly) * 1000;
    if (client != server)
        state.SkipWithError(QString(QStringLiteral("client ") + client + QStringLiteral(" server ") + server).toStdString().c_str());
}
BENCHMARK(BM_Sum1MLineAmounts)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
