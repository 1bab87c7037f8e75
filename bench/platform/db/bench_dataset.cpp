// Loading and writing back through a DataSet, against bare libpq doing the same
// work at its least in the same run (bench/support/Paired.h: A and B in turns
// first in every repetition, medians and the range of the ratios).
#include "bench/support/Paired.h"
#include "platform/db/DataSet.h"
#include "tests/support/TestDb.h"

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <malloc.h>

#include <charconv>
#include <cstring>
#include <utility>

using namespace qdb;
using bench::seconds;
using bench::timed;
using Clock = bench::Clock;

namespace {

const int kRows = 100000;

// Ten columns as a goods or bill-line list has them: key, four texts, three
// numeric amounts, a time stamp and a flag.
void prepareTable()
{
    static bool done = false;
    if (done)
        return;
    const QString columns = QStringLiteral(
        "(id integer primary key, code citext, name citext, spec citext, unit citext,"
        " qty numeric(18,4), price numeric(18,4), amount numeric(18,2), made timestamp, flag smallint)");
    testdb::conn().executeBatch(
        QStringLiteral("create table bench10 ") + columns + QStringLiteral(";") +
        QStringLiteral("insert into bench10 select i, lpad(i::text, 6, '0'), '商品名称' || i, '规格' || (i % 50), '个',"
                       " i % 97, round((i % 1000) / 7.0, 4), round((i % 97) * (i % 1000) / 7.0, 2),"
                       " timestamp '2026-01-01' + i * interval '1 minute', i % 2"
                       " from generate_series(1, 100000) i;"
                       "create table wb ") +
        columns + QStringLiteral(";analyze bench10;"));
    done = true;
}

QByteArray selectFirst(int rows)
{
    return "select * from bench10 where id <= " + QByteArray::number(rows) + " order by id";
}

// ---------------------------------------------------------------- reading

// The least a program can do to have every value of a result in its own
// types: one PQexec and each value converted once from the server's text to
// the type the dataset gives it (a text to QString, a number to its number, a
// time stamp to QDateTime).
int parseInt(const char *p, int n)
{
    int v = 0;
    std::from_chars(p, p + n, v);
    return v;
}

QDateTime parseTimestamp(const char *t, int n)
{
    const QDate d(parseInt(t, 4), parseInt(t + 5, 2), parseInt(t + 8, 2));
    if (n < 19)
        return QDateTime(d, QTime(0, 0));
    return QDateTime(d, QTime(parseInt(t + 11, 2), parseInt(t + 14, 2), parseInt(t + 17, 2)));
}

void convertAll(PGresult *r)
{
    const int n = PQntuples(r), f = PQnfields(r);
    std::vector<FieldType> types;
    for (int j = 0; j < f; ++j)
        types.push_back(fieldTypeForOid(PQftype(r, j)));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < f; ++j) {
            if (PQgetisnull(r, i, j))
                continue;
            const char *p = PQgetvalue(r, i, j);
            const int len = PQgetlength(r, i, j);
            switch (types[size_t(j)]) {
            case FieldType::Integer: benchmark::DoNotOptimize(parseInt(p, len)); break;
            case FieldType::Float: {
                double d = 0;
                std::from_chars(p, p + len, d);
                benchmark::DoNotOptimize(d);
                break;
            }
            case FieldType::Decimal: {
                Decimal d;
                Decimal::parse(p, len, d);
                benchmark::DoNotOptimize(d);
                break;
            }
            case FieldType::DateTime: benchmark::DoNotOptimize(parseTimestamp(p, len)); break;
            default: benchmark::DoNotOptimize(QString::fromUtf8(p, len)); break;
            }
        }
}

double bareFetch(const QByteArray &sql)
{
    return timed([&] {
        PGresult *r = PQexec(testdb::conn().raw(), sql.constData());
        convertAll(r);
        PQclear(r);
    });
}

// The dataset: opened, then every value read once as a grid reads it.
double dataSetLoad(const QByteArray &sql)
{
    return timed([&] {
        DataSet ds(&testdb::conn());
        ds.open(QString::fromLatin1(sql));
        const int f = ds.fieldCount(), n = ds.recordCount();
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < f; ++j)
                benchmark::DoNotOptimize(ds.valueAt(i, j));
    });
}

void BM_LoadAndReadEveryValue(benchmark::State &state)
{
    prepareTable();
    const QByteArray sql = selectFirst(int(state.range(0)));
    bench::alternate(state, [&] { return dataSetLoad(sql); }, [&] { return bareFetch(sql); })
        .report(state, "dataset", "bare");
}
BENCHMARK(BM_LoadAndReadEveryValue)->Arg(10000)->Arg(100000)->Iterations(21)->UseManualTime()->Unit(benchmark::kMillisecond);

// Heap held per row by an open dataset of 100,000 rows (the server's result,
// the row index and whatever the reads leave behind), against that of the
// server's result alone, measured in every repetition.
size_t heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

void BM_HeapPerRow(benchmark::State &state)
{
    prepareTable();
    const QByteArray sql = selectFirst(kRows);
    const auto held = [](auto &&make) {
        malloc_trim(0);
        const size_t before = heapInUse();
        auto keep = make();
        const double perRow = double(heapInUse() - before) / kRows;
        return perRow;
    };
    bench::Paired p;
    for (auto _ : state) {
        p.a.push_back(held([&] {
                auto ds = std::make_unique<DataSet>(&testdb::conn());
                ds->open(QString::fromLatin1(sql));
                const int f = ds->fieldCount();
                for (int i = 0; i < ds->recordCount(); ++i)
                    for (int j = 0; j < f; ++j)
                        benchmark::DoNotOptimize(ds->valueAt(i, j));
                return ds;
        }));
        p.b.push_back(held([&] { return std::shared_ptr<PGresult>(PQexec(testdb::conn().raw(), sql.constData()), PQclear); }));
    }
    p.report(state, "dataset_bytes", "result_bytes", false, 1);
}
BENCHMARK(BM_HeapPerRow)->Iterations(5)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- writing back

// The rows written: typed values as a form holds them.
struct SourceRow {
    int id;
    QString code, name, spec, unit;
    Decimal qty, price, amount;
    QDateTime made;
    int flag;
};

SourceRow sourceRow(int i)
{
    return {i,
            QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')),
            QStringLiteral("商品名称%1").arg(i),
            QStringLiteral("规格"),
            QStringLiteral("个"),
            Decimal(i % 97),
            Decimal::fromUnits((i % 1000) * 125, 3),
            Decimal::fromUnits((i % 97) * 25, 2),
            QDateTime(QDate(2026, 1, 1), QTime(0, 0)).addSecs(i * 60),
            i % 2};
}

const char *const kInsert = "insert into wb(id,code,name,spec,unit,qty,price,amount,made,flag) "
                            "values($1,$2,$3,$4,$5,$6,$7,$8,$9,$10)";

const char *const kUpdate = "update wb set qty=$2, amount=$3 where id=$1 and qty is not distinct from $4::numeric(18,4)"
                            " and amount is not distinct from $5::numeric(18,2)";

// Sends statements in one pipeline inside one transaction, each prepared
// statement executed with its rows' texts, and checks that every one
// answered with one row changed.
class Pipeline {
public:
    explicit Pipeline(PGconn *c) : m_c(c) { PQenterPipelineMode(c); }
    void send(const char *sql) { PQsendQueryParams(m_c, sql, 0, nullptr, nullptr, nullptr, nullptr, 0); ++m_sent; }
    void prepare(const char *name, const char *sql)
    {
        PQsendPrepare(m_c, name, sql, 0, nullptr);
        ++m_sent;
    }
    void execute(const char *name, const std::vector<QByteArray> &values)
    {
        std::vector<const char *> v;
        for (const QByteArray &b : values)
            v.push_back(b.constData());
        PQsendQueryPrepared(m_c, name, int(v.size()), v.data(), nullptr, nullptr, 0);
        ++m_sent;
        ++m_checked;
    }
    // Reads every answer; false when one failed or an update missed its row.
    bool finish()
    {
        PQpipelineSync(m_c);
        bool ok = true;
        for (int i = 0; i < m_sent; ++i) {
            PGresult *r = PQgetResult(m_c);
            const ExecStatusType st = PQresultStatus(r);
            ok = ok && (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK);
            const char *n = PQcmdTuples(r);
            if (*n && atoi(n) != 1 && strncmp(PQcmdStatus(r), "BEGIN", 5) && strncmp(PQcmdStatus(r), "COMMIT", 6))
                ok = false;
            PQclear(r);
            while (PGresult *more = PQgetResult(m_c))
                PQclear(more);
        }
        PGresult *sync = PQgetResult(m_c);
        ok = ok && PQresultStatus(sync) == PGRES_PIPELINE_SYNC;
        PQclear(sync);
        PQexitPipelineMode(m_c);
        return ok;
    }

private:
    PGconn *m_c;
    int m_sent = 0, m_checked = 0;
};

QByteArray text(const Decimal &d) { return d.toText(); }

std::vector<QByteArray> insertValues(const SourceRow &r)
{
    return {QByteArray::number(r.id), r.code.toUtf8(), r.name.toUtf8(), r.spec.toUtf8(), r.unit.toUtf8(),
            text(r.qty), text(r.price), text(r.amount),
            r.made.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1(), QByteArray::number(r.flag)};
}

// The least: pipelined prepared inserts in one transaction, one round trip
// (the statement prepared once per connection, in the first pipeline).
double pipelinedInserts(int rows)
{
    PGconn *c = testdb::conn().raw();
    static bool prepared = false;
    const QByteArray name = "bench_insert";
    return timed([&] {
        Pipeline p(c);
        p.send("begin");
        if (!std::exchange(prepared, true))
            p.prepare(name.constData(), kInsert);
        for (int i = 1; i <= rows; ++i)
            p.execute(name.constData(), insertValues(sourceRow(i)));
        p.send("commit");
        if (!p.finish())
            throw DbError(QStringLiteral("pipelined inserts failed"));
    });
}

// COPY of the same rows.
double copyRows(int rows)
{
    PGconn *c = testdb::conn().raw();
    return timed([&] {
        PQclear(PQexec(c, "copy wb(id,code,name,spec,unit,qty,price,amount,made,flag) from stdin"));
        QByteArray buf;
        for (int i = 1; i <= rows; ++i) {
            const auto v = insertValues(sourceRow(i));
            for (size_t k = 0; k < v.size(); ++k) {
                buf += v[k];
                buf += k + 1 < v.size() ? '\t' : '\n';
            }
        }
        PQputCopyData(c, buf.constData(), int(buf.size()));
        PQputCopyEnd(c, nullptr);
        PQclear(PQgetResult(c));
    });
}

// The dataset: rows appended and posted as a form does, then written back.
double dataSetInserts(int rows, double &fillShare)
{
    DataSet ds(&testdb::conn());
    ds.open(QStringLiteral("select * from wb where 1=2"));
    const auto t0 = Clock::now();
    for (int i = 1; i <= rows; ++i) {
        const SourceRow r = sourceRow(i);
        ds.append();
        ds.field(0).setValue(r.id);
        ds.field(1).setValue(r.code);
        ds.field(2).setValue(r.name);
        ds.field(3).setValue(r.spec);
        ds.field(4).setValue(r.unit);
        ds.field(5).setValue(QVariant::fromValue(r.qty));
        ds.field(6).setValue(QVariant::fromValue(r.price));
        ds.field(7).setValue(QVariant::fromValue(r.amount));
        ds.field(8).setValue(r.made);
        ds.field(9).setValue(r.flag);
        ds.post();
    }
    const auto t1 = Clock::now();
    ds.applyUpdates();
    const auto t2 = Clock::now();
    fillShare = seconds(t0, t1);
    return seconds(t0, t2);
}

void truncateWb() { testdb::conn().execute(QStringLiteral("truncate wb")); }

void BM_WriteBack1000NewRows(benchmark::State &state)
{
    prepareTable();
    const int rows = 1000;
    std::vector<double> fill, copy;
    // each side starts from an empty table; COPY is shown beside them
    bench::alternate(
        state,
        [&] {
            truncateWb();
            double f = 0;
            const double s = dataSetInserts(rows, f);
            fill.push_back(f);
            return s;
        },
        [&] {
            truncateWb();
            const double s = pipelinedInserts(rows);
            truncateWb();
            copy.push_back(copyRows(rows));
            return s;
        })
        .report(state, "dataset", "pipelined");
    state.counters["dataset_fill_ms"] = bench::median(fill) * 1000;
    state.counters["copy_ms"] = bench::median(copy) * 1000;
}
BENCHMARK(BM_WriteBack1000NewRows)->Iterations(11)->UseManualTime()->Unit(benchmark::kMillisecond);

// 1,000 stored rows, two amounts of each changed: through the dataset (loaded,
// edited, written back) against the same updates pipelined, each with the
// check that the row still holds the values read.
void BM_WriteBack1000Updates(benchmark::State &state)
{
    prepareTable();
    const int rows = 1000;
    truncateWb();
    pipelinedInserts(rows);
    bench::alternate(
        state,
        [&] {
            DataSet ds(&testdb::conn());
            ds.open(QStringLiteral("select * from wb order by id"));
            const auto t0 = Clock::now();
            for (ds.first(); !ds.eof(); ds.next()) {
                ds.edit();
                ds.field(5).setValue(QVariant::fromValue(ds.field(5).asDecimal() + 1));
                ds.field(7).setValue(QVariant::fromValue(ds.field(7).asDecimal() + Decimal::fromUnits(25, 2)));
                ds.post();
            }
            ds.applyUpdates();
            return seconds(t0, Clock::now());
        },
        [&] {
            // the values read, as the dataset side has them in hand
            PGresult *r = PQexec(testdb::conn().raw(), "select id, qty, amount from wb order by id");
            static bool prepared = false;
            const QByteArray name = "bench_update";
            const double s = timed([&] {
                Pipeline p(testdb::conn().raw());
                p.send("begin");
                if (!std::exchange(prepared, true))
                    p.prepare(name.constData(), kUpdate);
                for (int i = 0; i < PQntuples(r); ++i) {
                    Decimal q, a;
                    Decimal::parse(PQgetvalue(r, i, 1), PQgetlength(r, i, 1), q);
                    Decimal::parse(PQgetvalue(r, i, 2), PQgetlength(r, i, 2), a);
                    p.execute(name.constData(), {QByteArray(PQgetvalue(r, i, 0)), text(q + 1), text(a + Decimal::fromUnits(25, 2)),
                                                 QByteArray(PQgetvalue(r, i, 1)), QByteArray(PQgetvalue(r, i, 2))});
                }
                p.send("commit");
                if (!p.finish())
                    throw DbError(QStringLiteral("pipelined updates failed"));
            });
            PQclear(r);
            return s;
        })
        .report(state, "dataset", "pipelined");
}
BENCHMARK(BM_WriteBack1000Updates)->Iterations(11)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- filter and display

// A LIKE filter over a list of 100,000 rows, switched on and off again.
void BM_FilterLike100kRows(benchmark::State &state)
{
    prepareTable();
    DataSet ds(&testdb::conn());
    ds.open(QString::fromLatin1(selectFirst(kRows)));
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
void BM_DisplayText100kRows(benchmark::State &state)
{
    prepareTable();
    DataSet ds(&testdb::conn());
    ds.open(QString::fromLatin1(selectFirst(kRows)));
    Field &price = ds.fieldByName(QStringLiteral("price")), &amount = ds.fieldByName(QStringLiteral("amount"));
    price.displayFormat = QStringLiteral("0.###");
    amount.displayFormat = QStringLiteral("#,##0.00");
    for (auto _ : state) {
        qsizetype chars = 0;
        for (int r = 0; r < ds.recordCount(); ++r)
            for (const Field *f : {&price, &amount})
                chars += Field::formatValue(ds.valueAt(r, f->index()), f->type(), f->displayFormat).size();
        benchmark::DoNotOptimize(chars);
    }
}
BENCHMARK(BM_DisplayText100kRows)->Unit(benchmark::kMillisecond);

} // namespace
