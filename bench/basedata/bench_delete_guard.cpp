// Deleting goods that nothing names, as one statement (the goods list's
// delete of a batch, an import's clearing, a reset), in a set without bills
// against a set beside 200,000 lines in each of the big line tables (sales
// orders, deliveries, purchase orders, receipts, retail receipts) and
// 200,000 stock rows (1,000 goods in 200 stores) with their goods' barcodes
// and components: the guard that refuses to delete a record anything names
// looks every naming column up once a statement, through its index, and
// deletes what goes with the goods the same way, so the bills and the stock
// should cost next to nothing. The two sets are two databases of the
// template; the goods are written, deleted (timed) and rolled back in each,
// in turns.
#include "bench/support/Paired.h"
#include "tests/support/TestDb.h"

#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

const int kLines = 200000;
const char *const kLineTables[] = {"XSOrderDetail", "CKXSCheckDetail", "JHOrderDetail", "CKJHCheckDetail",
                                   "QTSaleORderDetail"};

// The set beside the bills: 1,000 goods the lines and the stock rows name, the
// lines, the stock rows, and the goods' barcodes and components.
qdb::Connection &withBills()
{
    static qdb::Connection db;
    if (db.isOpen())
        return db;
    db.open(testdb::server().params(testdb::createDatabase(QStringLiteral("bills"))));
    QString sql = QStringLiteral("insert into JBGoods (GoodsNo, GoodsCode, GoodsName)"
                                 " select 'L' || lpad(i::text, 6, '0'), 'L' || i, '在用商品' || i"
                                 " from generate_series(1, 1000) i;");
    for (const char *table : kLineTables)
        sql += QStringLiteral("insert into %1 (OrderNo, SerialNo, GoodsNo)"
                              " select 'B' || (i / 10), i % 10, 'L' || lpad((i % 1000 + 1)::text, 6, '0')"
                              " from generate_series(1, %2) i; analyze %1;")
                   .arg(QLatin1String(table))
                   .arg(kLines);
    sql += QStringLiteral(
        "insert into CKCurrStore (StoreNo, GoodsNo, Quantity, Amount)"
        " select 'S' || s, 'L' || lpad(g::text, 6, '0'), 3, 30 from generate_series(1, 200) s, generate_series(1, 1000) g;"
        "insert into JBGoodsBarCode (GoodsNo, BarCode, UnitType)"
        " select 'L' || lpad(g::text, 6, '0'), 'B' || g, 1 from generate_series(1, 1000) g;"
        "insert into JBGoodsCombine (GoodsNo, CGoodsNo, Quantity)"
        " select 'L' || lpad(g::text, 6, '0'), 'L' || lpad((g % 1000 + 1)::text, 6, '0'), 1"
        " from generate_series(1, 1000) g;"
        "analyze CKCurrStore; analyze JBGoodsBarCode; analyze JBGoodsCombine;");
    db.executeBatch(sql + QStringLiteral("analyze JBGoods;"));
    return db;
}

// Seconds the delete of n new goods takes, rolled back after.
double deleteGoods(qdb::Connection &db, int n)
{
    db.begin();
    db.execute(QStringLiteral("insert into JBGoods (GoodsNo, GoodsCode, GoodsName)"
                              " select '2001' || lpad(i::text, 6, '0'), 'x' || i, '商品' || i"
                              " from generate_series(1, ?) i"),
               {n});
    const double s = bench::timed([&] {
        const int deleted = db.execute(QStringLiteral("delete from JBGoods where GoodsNo like '2001%'"));
        if (deleted != n)
            fprintf(stderr, "deleted %d of %d\n", deleted, n);
    });
    db.rollback();
    return s;
}

void BM_DeleteGoodsBesideBills(benchmark::State &state)
{
    const int n = int(state.range(0));
    qdb::Connection &bills = withBills();
    qdb::Connection &none = testdb::conn();
    const bench::Paired p = bench::alternate(state, [&] { return deleteGoods(bills, n); },
                                             [&] { return deleteGoods(none, n); });
    p.report(state, "bills", "no_bills");
}
BENCHMARK(BM_DeleteGoodsBesideBills)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(9)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
