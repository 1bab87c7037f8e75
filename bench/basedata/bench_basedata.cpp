// Pinyin codes for 100,000 names (computed, and written by the batch dialog's
// refill), and a picker's search by a fragment of the name, code or pinyin code
// over 100,000 goods with the trigram indexes of the template. The query plans
// (EXPLAIN ANALYZE) go to standard error once.
#include "basedata/pinyin/IMCode.h"
#include "basedata/search/FragmentSearch.h"
#include "bench/support/Latency.h"
#include "bench/support/Paired.h"
#include "platform/db/DataSet.h"
#include "platform/db/Dialect.h"
#include "shell/core/ProAndFunc.h"
#include "tests/support/TestDb.h"

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <cstdio>
#include <random>
#include <vector>

namespace {

const int kGoods = 100000;

// A character of the unified Han block that GBK holds whole (U+4E00..U+9FA5).
QString hanChar(std::mt19937 &rng)
{
    std::uniform_int_distribution<int> cp(0x4E00, 0x9FA5);
    return QString(QChar(cp(rng)));
}

QString word(std::mt19937 &rng, int length)
{
    QString w;
    for (int i = 0; i < length; ++i)
        w += hanChar(rng);
    return w;
}

// Goods names as firms write them: brand, product word, model, and a spec.
struct Catalogue {
    std::vector<QString> names;
    std::vector<QString> products;
    Catalogue()
    {
        std::mt19937 rng(20240601);
        std::vector<QString> brands;
        for (int i = 0; i < 60; ++i)
            brands.push_back(word(rng, 2));
        for (int i = 0; i < 400; ++i)
            products.push_back(word(rng, 2 + i % 3));
        std::uniform_int_distribution<int> b(0, 59), p(0, 399), model(100, 9999);
        names.reserve(kGoods);
        for (int i = 0; i < kGoods; ++i)
            names.push_back(brands[size_t(b(rng))] + products[size_t(p(rng))] + QStringLiteral(" X") +
                            QString::number(model(rng)) + QStringLiteral("型"));
    }
};

const Catalogue &catalogue()
{
    static const Catalogue c;
    return c;
}

void BM_PinyinCodes(benchmark::State &state)
{
    const auto &names = catalogue().names;
    ProAndFunc::PinyinFlag = int(state.range(0));
    for (auto _ : state) {
        qsizetype length = 0;
        for (const QString &name : names)
            length += MakePinyinCode(name).size();
        benchmark::DoNotOptimize(length);
    }
    state.SetItemsProcessed(state.iterations() * qint64(names.size()));
    state.SetLabel(state.range(0) == 1 ? "whole syllables" : "initials");
}
BENCHMARK(BM_PinyinCodes)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond);

void loadGoods()
{
    static bool done = false;
    if (done)
        return;
    qdb::Connection &db = testdb::conn();
    const auto &names = catalogue().names;
    const int batch = 2000;
    for (int from = 0; from < kGoods; from += batch) {
        QString sql = QStringLiteral("insert into JBGoods (GoodsNo, GoodsCode, GoodsName, PinyinCode) values ");
        QVariantList params;
        for (int i = from; i < std::min(kGoods, from + batch); ++i) {
            sql += (i == from ? QString() : QStringLiteral(",")) + QStringLiteral("(?,?,?,?)");
            params << QStringLiteral("1001%1").arg(i + 1, 6, 10, QLatin1Char('0'))
                   << QStringLiteral("%1").arg(i + 1, 6, 10, QLatin1Char('0')) << names[size_t(i)]
                   << TextToPinyin(names[size_t(i)], 2);
        }
        db.execute(sql, params);
    }
    // the steady state: what autovacuum leaves (GIN pending lists merged)
    db.execute(QStringLiteral("vacuum analyze JBGoods"));
    done = true;
}

// The fragments a picker is typed: 0 one character of a product word, 1 two,
// 2 three, 3 pinyin initials of a product word, 4 digits of the code.
const int kFragmentKinds = 5;
QString fragment(int kind)
{
    const auto &c = catalogue();
    switch (kind) {
    case 0:
        return c.products[3].left(1);
    case 1:
        return c.products[1].left(2);
    case 2:
        return c.products[2].left(3);
    case 3:
        return TextToPinyin(c.products[2], 2);
    default:
        return QStringLiteral("4567");
    }
}

// The goods picker's own text (its type tree and brand joined), opened on
// active goods with the keyword condition appended, as the picker does.
QString searchSql(const QString &text, QVariantList &params)
{
    static const QString picker = testdb::conn()
                                      .scalar(QStringLiteral("select DataSql from XTSqlData where DataNo='SQLSelectGoods'"))
                                      .toString();
    const QStringList columns = {QStringLiteral("a.GoodsCode"), QStringLiteral("a.GoodsName"),
                                 QStringLiteral("a.PinyinCode")};
    return QString(picker).replace(QLatin1String("%s"), QLatin1String(" a.StopFlag=0")) + QStringLiteral(" and ") +
           FragmentCondition(testdb::conn(), columns, text, params);
}

void explain(int kind)
{
    static bool shown[kFragmentKinds] = {};
    if (shown[kind])
        return;
    shown[kind] = true;
    QVariantList params;
    const QString sql = searchSql(fragment(kind), params);
    qdb::DataSet plan(&testdb::conn());
    plan.open(QStringLiteral("explain (analyze, buffers) ") + sql, params);
    fprintf(stderr, "\n-- fragment '%s'\n", qPrintable(fragment(kind)));
    for (plan.first(); !plan.eof(); plan.next())
        fprintf(stderr, "%s\n", qPrintable(plan.field(0).asString()));
}

// The same text and values straight through libpq, every row fetched.
double bareSearch(const QString &sql, const QVariantList &params, int &rows)
{
    const QByteArray text = qdb::translateSql(sql, true).toUtf8();
    std::vector<QByteArray> values(size_t(params.size()));
    std::vector<const char *> v;
    for (int i = 0; i < params.size(); ++i) {
        values[size_t(i)] = params[i].toString().toUtf8();
        v.push_back(values[size_t(i)].constData());
    }
    return bench::timed([&] {
        PGresult *r = PQexecParams(testdb::conn().raw(), text.constData(), int(v.size()), nullptr, v.data(), nullptr,
                                   nullptr, 0);
        rows = PQntuples(r);
        PQclear(r);
    });
}

// The picker's search by a fragment until its first screen of rows is at hand
// (as TfrmSelect::OpenSelect opens it: a fragment of three characters or more
// whole, a shorter one in pages, walking the key where no index serves it),
// against
// the bare query of all its rows.
void BM_GoodsFragmentSearch(benchmark::State &state)
{
    loadGoods();
    const int kind = int(state.range(0));
    explain(kind);
    QVariantList params;
    const QString sql = searchSql(fragment(kind), params);
    int rows = 0, bareRows = 0;
    int64_t trips = 0, bareTrips = 0;
    bench::alternate(
        state,
        [&] {
            return bench::timedTrips(trips, [&] {
                // as the picker opens it: in pages by the key
                qdb::DataSet ds(&testdb::conn());
                const int length = int(fragment(kind).size());
                if (length >= 3)
                    ds.open(sql, params);
                else
                    ds.openPaged(sql, params, QStringLiteral("GoodsNo"), 30, 200, !sql.contains(QLatin1String("P_Grams(")));
                rows = ds.recordCount();
            });
        },
        [&] {
            const bench::RoundTrips rt;
            const double s = bareSearch(sql, params, bareRows);
            bareTrips = rt.taken();
            return s;
        })
        .report(state, "first_screen", "bare_all_rows");
    bench::reportTrips(state, "search", trips);
    bench::reportTrips(state, "bare", bareTrips);
    static const char *const kinds[] = {"1 character", "2 characters", "3 characters", "pinyin initials", "code digits"};
    state.SetLabel(QStringLiteral("%1 '%2', %3 rows, first page %4")
                       .arg(QLatin1String(kinds[kind]), fragment(kind))
                       .arg(bareRows)
                       .arg(rows)
                       .toStdString());
}
BENCHMARK(BM_GoodsFragmentSearch)->DenseRange(0, kFragmentKinds - 1)->Iterations(21)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- fragments by length

// Fragments of the goods names of 1, 2 and 3 characters: the commonest, a rare
// one (the one whose count of names is nearest 100), and one no goods holds
// in its name, code or pinyin code. Taken from the 100,000 goods.
const int kCommon = 0, kRare = 1, kNone = 2;
QString lengthFragment(int length, int kind)
{
    static QString chosen[4][3];
    QString &f = chosen[length][kind];
    if (!f.isEmpty())
        return f;
    qdb::Connection &db = testdb::conn();
    if (kind == kNone) {
        for (const char *c : {"鑫", "龘", "靐", "齉", "爩", "鱻", "麤", "龖", "厵", "灥"}) {
            const QString candidate = QString::fromUtf8(c).repeated(length);
            QVariantList params;
            const QString sql = QStringLiteral("select count(*) from JBGoods a where ") +
                                FragmentCondition({QStringLiteral("a.GoodsCode"), QStringLiteral("a.GoodsName"),
                                                   QStringLiteral("a.PinyinCode")},
                                                  candidate, params);
            if (db.scalar(sql, params).toInt() == 0)
                return f = candidate;
        }
        return f = QStringLiteral("#").repeated(length);
    }
    const QString counts = QStringLiteral(
        "select g, count(distinct GoodsNo) n from (select GoodsNo, substr(GoodsName, i, %1) g from JBGoods,"
        " generate_series(1, length(GoodsName) - %1 + 1) i) x where g !~ '[ 0-9A-Za-z]' group by g")
                               .arg(length);
    f = db.scalar(kind == kCommon ? QStringLiteral("select g from (%1) c order by n desc, g limit 1").arg(counts)
                                  : QStringLiteral("select g from (%1) c order by abs(n - 100), g limit 1").arg(counts))
            .toString();
    return f;
}

// The goods grown to 1,000,000: the 100,000 nine times again under other
// numbers and codes (names repeat, so a fragment's matches are ten times as many).
void growGoods()
{
    static bool done = false;
    if (done)
        return;
    qdb::Connection &db = testdb::conn();
    for (int k = 2; k <= 10; ++k)
        db.execute(QStringLiteral("insert into JBGoods (GoodsNo, GoodsCode, GoodsName, PinyinCode) select "
                                  "'%1' || substr(GoodsNo, 3), '%1' || GoodsCode, GoodsName, PinyinCode from JBGoods"
                                  " where GoodsNo like '1001%'")
                       .arg(1000 + k));
    db.execute(QStringLiteral("vacuum analyze JBGoods"));
    ForgetFragmentStatistics(); // those of the 1,000,000
    done = true;
}

// The picker's first screen of rows for a fragment of 1, 2 or 3 characters,
// common, rare or absent, on 100,000 or 1,000,000 goods (as
// BM_GoodsFragmentSearch opens it), against the bare query of all its rows.
void BM_FragmentByLength(benchmark::State &state)
{
    loadGoods();
    const int length = int(state.range(0)), kind = int(state.range(1));
    const bool million = state.range(2) != 0;
    const QString text = lengthFragment(length, kind);
    if (million)
        growGoods();
    QVariantList params;
    const QString sql = searchSql(text, params);
    int rows = 0, bareRows = 0;
    int64_t trips = 0;
    const bench::Paired paired = bench::alternate(
        state,
        [&] {
            return bench::timedTrips(trips, [&] {
                qdb::DataSet ds(&testdb::conn());
                if (length >= 3)
                    ds.open(sql, params);
                else
                    ds.openPaged(sql, params, QStringLiteral("GoodsNo"), 30, 200, !sql.contains(QLatin1String("P_Grams(")));
                rows = ds.recordCount();
            });
        },
        [&] { return bareSearch(sql, params, bareRows); });
    paired.report(state, "first_screen", "bare_all_rows");
    state.counters["first_screen_min_ms"] = *std::min_element(paired.a.begin(), paired.a.end()) * 1000;
    state.counters["first_screen_max_ms"] = *std::max_element(paired.a.begin(), paired.a.end()) * 1000;
    bench::reportTrips(state, "search", trips);
    static const char *const kinds[] = {"common", "rare", "none"};
    state.SetLabel(QStringLiteral("%1 goods, %2 character(s) %3 '%4': %5 rows, first screen %6")
                       .arg(million ? QStringLiteral("1,000,000") : QStringLiteral("100,000"))
                       .arg(length)
                       .arg(QLatin1String(kinds[kind]), text)
                       .arg(bareRows)
                       .arg(rows)
                       .toStdString());
}
BENCHMARK(BM_FragmentByLength)
    ->ArgsProduct({{1, 2, 3}, {kCommon, kRare, kNone}, {0}})
    ->Iterations(21)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// "批量生成拼音码" over the 100,000 goods: every name read and coded, and, as the
// option switches between whole syllables and initials, every code rewritten.
void BM_BatchPinyinRefill(benchmark::State &state)
{
    loadGoods();
    if (!DMFM.PADOConnetion1.isOpen())
        DMFM.PADOConnetion1.open(testdb::params());
    int written = 0;
    for (auto _ : state) {
        ProAndFunc::PinyinFlag = ProAndFunc::PinyinFlag == 1 ? 2 : 1;
        written = CreatePinyinCodes(false, false, true);
    }
    state.SetItemsProcessed(state.iterations() * written);
    state.SetLabel(QStringLiteral("%1 goods").arg(written).toStdString());
}
BENCHMARK(BM_BatchPinyinRefill)->Iterations(3)->Unit(benchmark::kMillisecond);

// last: it grows the goods to 1,000,000
BENCHMARK(BM_FragmentByLength)
    ->ArgsProduct({{1, 2, 3}, {kCommon, kRare, kNone}, {1}})
    ->Iterations(11)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
