// Opening the goods list (its columns, the type and brand names joined, cost
// and purchase prices masked by the operator's rights) on 100,000 goods until
// its grid is painted, against the bare query of the same text in the same run
// (bench/support/ListWindow.h).
#include "basedata/goods/GoodsInfo.h"
#include "bench/support/BenchLogin.h"
#include "bench/support/ListWindow.h"
#include "tests/support/TestDb.h"

#include <benchmark/benchmark.h>

namespace {

const int kGoods = 100000;

void prepare()
{
    static bool done = false;
    if (done)
        return;
    testdb::conn().executeBatch(QStringLiteral(
        "insert into JBGoodsType (GoodsTypeNo, GoodsTypeCode, GoodsTypeName, ParentNo, AutoCode)"
        " select '1001' || lpad(i::text, 4, '0'), lpad(i::text, 3, '0'), '类别' || i, '0', '1001' || lpad(i::text, 4, '0')"
        " from generate_series(1, 20) i;"
        "insert into JBBrand (BrandNo, BrandCode, BrandName) select 'B' || i, i::text, '品牌' || i"
        " from generate_series(1, 30) i;"
        "insert into JBGoods (GoodsNo, GoodsCode, GoodsName, Model, BaseUnit, BarCode, GoodsTypeNo, BrandNo,"
        "                     BRefPrice, SRefPrice, CostPrice, PinyinCode, StopFlag)"
        " select '1001' || lpad(i::text, 6, '0'), lpad(i::text, 6, '0'), '商品名称' || i, '型号' || (i % 50), '个',"
        "        '69' || lpad(i::text, 11, '0'), '1001' || lpad((i % 20 + 1)::text, 4, '0'), 'B' || (i % 30 + 1),"
        "        1 + (i % 1000) / 100.0, 2 + (i % 1000) / 100.0, 1.5 + (i % 1000) / 100.0, 'spmc' || i, 0"
        " from generate_series(1, %1) i;"
        "analyze;").arg(kGoods));
    BenchLogIn();
    done = true;
}

void BM_OpenGoodsList100k(benchmark::State &state)
{
    prepare();
    const bench::ListWindow w{[] { return new TfrmGoodsInfo; },
                              [](TfrmRootMDI *f) { return static_cast<TfrmGoodsInfo *>(f)->dbgBaseInfo; }};
    bench::compareWithBareQuery(state, w, kGoods);
}
BENCHMARK(BM_OpenGoodsList100k)->Iterations(11)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
