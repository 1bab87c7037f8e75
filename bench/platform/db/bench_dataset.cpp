// Loading and writing back through a DataSet, against bare libpq doing the same
// in the same run.
#include "platform/db/DataSet.h"
#include "tests/support/TestDb.h"

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <malloc.h>
#include <sys/resource.h>

#include <chrono>
#include <cstring>

using namespace qdb;
using Clock = std::chrono::steady_clock;

static const int kRows = 100000;
static const char *kSelect = "select * from bench10 order by id";

static void prepareTable()
{
    static bool done = false;
    if (done)
        return;
    testdb::conn().executeBatch(QStringLiteral(
        "create table bench10 (id integer primary key, code citext, name citext, spec citext, unit citext,"
        " qty double precision, price double precision, amount double precision, made timestamp, flag smallint);"
        "insert into bench10 select i, lpad(i::text, 6, '0'), '商品名称' || i, '规格' || (i % 50), '个',"
        " i % 97, (i % 1000) / 7.0, (i % 97) * (i % 1000) / 7.0, timestamp '2026-01-01' + i * interval '1 minute', i % 2"
        " from generate_series(1, 100000) i;"
        "create table wb (id integer primary key, code citext, name citext, spec citext, unit citext,"
        " qty double precision, price double precision, amount double precision, made timestamp, flag smallint);"
        "analyze bench10;"));
    done = true;
}

static double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Bare fetch: one PQexec and a touch of every value.
static double bareFetch()
{
    PGconn *c = testdb::conn().raw();
    const auto t0 = Clock::now();
    PGresult *r = PQexec(c, kSelect);
    size_t bytes = 0;
    const int n = PQntuples(r), f = PQnfields(r);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < f; ++j)
            bytes += strlen(PQgetvalue(r, i, j));
    benchmark::DoNotOptimize(bytes);
    PQclear(r);
    return seconds(t0, Clock::now());
}

// DataSet: open (the rows are ready for browsing), then, apart, read every value
// once as a typed value.
static std::pair<double, double> dataSetLoad()
{
    const auto t0 = Clock::now();
    DataSet ds(&testdb::conn());
    ds.open(QString::fromLatin1(kSelect));
    const auto t1 = Clock::now();
    size_t n = 0;
    const int f = ds.fieldCount();
    for (int i = 0; i < ds.recordCount(); ++i)
        for (int j = 0; j < f; ++j)
            n += ds.valueAt(i, j).isNull() ? 0 : 1;
    benchmark::DoNotOptimize(n);
    return {seconds(t0, t1), seconds(t1, Clock::now())};
}

// Heap held by the open dataset (server rows and row index) and the peak while it
// opens. Large blocks are mapped apart from the arena, so both counts include
// them; the peak comes from the process's resident high-water mark, which only
// the first benchmark of a run can move from its start (this one runs first).
static size_t heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

static long maxRssKb()
{
    struct rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

static void BM_DataSetMemoryPerRow(benchmark::State &state)
{
    prepareTable();
    double held = 0, peak = 0;
    for (auto _ : state) {
        malloc_trim(0);
        const size_t before = heapInUse();
        const long rssBefore = maxRssKb();
        auto *ds = new DataSet(&testdb::conn());
        ds->open(QString::fromLatin1(kSelect));
        held = double(heapInUse() - before) / kRows;
        peak = double(maxRssKb() - rssBefore) * 1024 / kRows;
        delete ds;
    }
    state.counters["bytes_per_row"] = held;
    state.counters["peak_rss_bytes_per_row"] = peak;
}
BENCHMARK(BM_DataSetMemoryPerRow)->Iterations(1)->Unit(benchmark::kMillisecond);

static void BM_Load100kRows(benchmark::State &state)
{
    prepareTable();
    double bare = 0, open = 0, read = 0;
    for (auto _ : state) {
        bare += bareFetch();
        const auto [o, r] = dataSetLoad();
        open += o;
        read += r;
        state.SetIterationTime(0);
    }
    const double n = double(state.iterations());
    state.counters["bare_ms"] = bare * 1000 / n;
    state.counters["open_ms"] = open * 1000 / n;
    state.counters["read_all_ms"] = read * 1000 / n;
    state.counters["ratio"] = open / bare;
    state.counters["ratio_with_read"] = (open + read) / bare;
}
BENCHMARK(BM_Load100kRows)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);


static QVariantList rowValues(int i)
{
    return {i, QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("商品名称%1").arg(i), QStringLiteral("规格"),
            QStringLiteral("个"), double(i % 97), (i % 1000) / 7.0, (i % 97) * (i % 1000) / 7.0,
            QDateTime(QDate(2026, 1, 1), QTime(0, 0)).addSecs(i * 60), i % 2};
}

static void BM_Write1000Rows(benchmark::State &state)
{
    prepareTable();
    Connection &c = testdb::conn();
    double bare = 0, apply = 0, fill = 0;
    const QString insert = QStringLiteral("insert into wb(id,code,name,spec,unit,qty,price,amount,made,flag) values($1,$2,$3,$4,$5,$6,$7,$8,$9,$10)");
    for (auto _ : state) {
        c.execute(QStringLiteral("truncate wb"));
        auto t0 = Clock::now();
        c.begin();
        for (int i = 0; i < 1000; ++i)
            c.execPrepared(insert, rowValues(i));
        c.commit();
        bare += seconds(t0, Clock::now());

        c.execute(QStringLiteral("truncate wb"));
        t0 = Clock::now();
        DataSet ds(&c);
        ds.open(QStringLiteral("select * from wb where 1=2"));
        for (int i = 0; i < 1000; ++i) {
            ds.append();
            const QVariantList v = rowValues(i);
            for (int f = 0; f < 10; ++f)
                ds.field(f).setValue(v[f]);
            ds.post();
        }
        auto t1 = Clock::now();
        ds.applyUpdates();
        auto t2 = Clock::now();
        fill += seconds(t0, t1);
        apply += seconds(t1, t2);
        state.SetIterationTime(0);
    }
    const double n = double(state.iterations());
    state.counters["bare_ms"] = bare * 1000 / n;
    state.counters["fill_ms"] = fill * 1000 / n;
    state.counters["apply_ms"] = apply * 1000 / n;
    state.counters["ratio"] = (fill + apply) / bare;
}
BENCHMARK(BM_Write1000Rows)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// A LIKE filter over a list of 100,000 rows, switched on and off again.
static void BM_FilterLike100kRows(benchmark::State &state)
{
    prepareTable();
    DataSet ds(&testdb::conn());
    ds.open(QString::fromLatin1(kSelect));
    int rows = 0;
    for (auto _ : state) {
        ds.applyFilter(QStringLiteral("name like '商品名称*9'"));
        rows = ds.recordCount();
        ds.applyFilter(QString());
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_FilterLike100kRows)->Unit(benchmark::kMillisecond);

// The texts a grid, an export or a printout shows for two formatted number
// columns of 100,000 rows.
static void BM_DisplayText100kRows(benchmark::State &state)
{
    prepareTable();
    DataSet ds(&testdb::conn());
    ds.open(QString::fromLatin1(kSelect));
    const Field &price = ds.fieldByName(QStringLiteral("price")), &amount = ds.fieldByName(QStringLiteral("amount"));
    ds.fieldByName(QStringLiteral("price")).displayFormat = QStringLiteral("0.###");
    ds.fieldByName(QStringLiteral("amount")).displayFormat = QStringLiteral("#,##0.00");
    for (auto _ : state) {
        qsizetype chars = 0;
        for (int r = 0; r < ds.recordCount(); ++r)
            for (const Field *f : {&price, &amount})
                chars += Field::formatValue(ds.valueAt(r, f->index()), f->type(), f->displayFormat).size();
        benchmark::DoNotOptimize(chars);
    }
}
BENCHMARK(BM_DisplayText100kRows)->Unit(benchmark::kMillisecond);
