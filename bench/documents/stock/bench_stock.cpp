// Stock document windows on a firm of 10,000 goods, each against its bare
// baseline in turns first in every repetition (bench/support/Paired.h):
//   - the audit of a 30-line transfer through TfrmCKMove (lock, both legs,
//     refresh) against the two bare P_UpdateCKStock calls in one transaction;
//   - the whole stock-taking of a store of 5,000 goods: "开始盘点" to the
//     painted grid against the bare snapshot query, and the audit of the
//     merged bill (every goods counted one less) against one set-based
//     statement moving the same differences;
//   - a 30-line cost price adjustment on 200,000 delivery and 200,000 retail
//     lines against its two price updates and the seven statements run bare.
#include "bench/support/AuditPair.h"
#include "bench/support/BenchLogin.h"
#include "bench/support/GoodsFirm.h"
#include "bench/support/ModuleArea.h"
#include "bench/support/Paired.h"
#include "documents/framework/Postings.h"
#include "documents/stock/CKAdjPrice.h"
#include "documents/stock/CKAllCheck.h"
#include "documents/stock/CKMove.h"
#include "documents/stock/CostPrices.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/MdiHost.h"
#include "shell/core/ProAndFunc.h"

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <benchmark/benchmark.h>

namespace {

qdb::Connection &db() { return DMFM.PADOConnetion1; }

using bench::settle;

// The snapshot "开始盘点" takes, as the window reads it.
const QString kSnapshot = QStringLiteral(
    "Select a.GoodsNo, a.Quantity As AccountQuantity, b.CostPrice As CKPrice, b.GoodsCode, b.GoodsName, b.BarCode, "
    "b.Model, b.BaseUnit, b.SmallUnit, b.SmallUnitQty, b.BigUnit, b.BigUnitQty, b.ProduceArea, b.ProduceName "
    "From CKCurrStore a Left Join JBGoods b On a.GoodsNo=b.GoodsNo Where a.StoreNo=$1 Order By b.GoodsCode, a.GoodsNo");

// The firm: 10,000 goods at cost 8 held by S9 (1,000,000 each); S8 empty; S6
// and S7 holding the first 5,000 goods (100 each); a stored 30-line transfer
// M30 from S9 to S8; a whole stock-taking W5 of S7 with its snapshot and an
// audited sheet counting every goods 99; a 30-line adjustment T30 from 8 to 9;
// 20,000 audited deliveries of 10 lines and 20,000 retail sales of 10 lines.
void prepare()
{
    static bool done = false;
    if (done)
        return;
    BenchLogIn();
    db().executeBatch(bench::TenThousandGoodsSql() + QStringLiteral(
        "insert into JBStore (StoreNo, StoreCode, StoreName) values ('S9', 'S9', '九仓'), ('S8', 'S8', '八仓'),"
        " ('S7', 'S7', '七仓'), ('S6', 'S6', '六仓');"
        "insert into CKCurrStore (StoreNo, GoodsNo, Quantity, CostPrice, Amount, LoseQty)"
        " select s, '2001' || lpad(i::text, 6, '0'), 100, 8, 800, 0 from generate_series(1, 5000) i,"
        " unnest(array['S7', 'S6']) s;"
        "delete from JBBill where BillName in ('CKMove', 'CKWholeCheck', 'CKAdjustPc');"
        "insert into JBBill (BillName, PreNo, OrderNo, BillLine, BillCount) values ('CKMove', 'DB', 0, 0, 0),"
        " ('CKWholeCheck', 'QP', 0, 0, 0), ('CKAdjustPc', 'TJ', 0, 0, 0);"
        // the transfer
        "insert into CKMove (OrderNo, OrderDate, OutStoreNo, InStoreNo, Amount, CKAmount, CheckFlag, CheckMan)"
        " values ('M30', now(), 'S9', 'S8', 1200, 480, 0, '');"
        "insert into CKMoveDetail (OrderNo, SerialNo, GoodsNo, Unit, UnitRate, UnitQuantity, Quantity, Price, Amount,"
        " CKPrice, CKAmount) select 'M30', i, '2001' || lpad((i * 37)::text, 6, '0'), '个', 1, 2, 2, 20, 40, 8, 16"
        " from generate_series(1, 30) i;"
        // the whole stock-taking, its snapshot merged with its audited sheet
        "insert into CKWholeCheck (OrderNo, OrderDate, StoreNo, Amount, CheckFlag, CheckMan)"
        " values ('W5', now(), 'S7', -40000, 0, '');"
        "insert into CKWholeCheckDetail (OrderNo, SerialNo, GoodsNo, Unit, UnitRate, UnitQuantity, AccountQuantity,"
        " RealQuantity, Quantity, CKPrice, CKAmount) select 'W5', i, '2001' || lpad(i::text, 6, '0'), '个', 1, 99,"
        " 100, 99, -1, 8, -8 from generate_series(1, 5000) i;"
        "insert into CKSaveCheck (OrderNo, OrderDate, WholeOrderNo, StoreNo, CheckFlag, CheckMan)"
        " values ('P5', now(), 'W5', 'S7', 1, '系统管理员');"
        "insert into CKSaveCheckDetail (OrderNo, SerialNo, GoodsNo, Unit, UnitRate, UnitQuantity, Quantity)"
        " select 'P5', i, '2001' || lpad(i::text, 6, '0'), '个', 1, 99, 99 from generate_series(1, 5000) i;"
        // the adjustment
        "insert into CKAdjustPc (OrderNo, OrderDate, Amount, CheckFlag, CheckMan) values ('T30', now(), 30000000, 0, '');"
        "insert into CKAdjustPcDetail (OrderNo, SerialNo, GoodsNo, Quantity, CKOPrice, CkNPrice, Price, Amount)"
        " select 'T30', i, '2001' || lpad((i * 37)::text, 6, '0'), 1000000, 8, 9, 1, 1000000"
        " from generate_series(1, 30) i;"
        // the stored sales
        "insert into CKXSCheck (OrderNo, OrderDate, StoreNo, InOutTypeNo, Amount, CKAmount, CheckFlag, CheckMan)"
        " select 'D' || i, now(), 'S9', 1, 200, 80, 1, '系统管理员' from generate_series(1, 20000) i;"
        "insert into CKXSCheckDetail (OrderNo, SerialNo, GoodsNo, Unit, UnitRate, Quantity, Price, Amount, CKPrice,"
        " CKAmount) select 'D' || i, k, '2001' || lpad(((i * 10 + k) % 10000 + 1)::text, 6, '0'), '个', 1, 1, 20, 20, 8,"
        " 8 from generate_series(1, 20000) i, generate_series(1, 10) k;"
        "insert into QTSaleORder (OrderNo, OrderDate, TotalFlag) select 'Q' || i, now(), 1 from generate_series(1, 20000) i;"
        "insert into QTSaleORderDetail (OrderNo, SerialNo, GoodsNo, Quantity, Price, Amount, CKPrice, CKAmount)"
        " select 'Q' || i, k, '2001' || lpad(((i * 10 + k) % 10000 + 1)::text, 6, '0'), 1, 20, 20, 8, 8"
        " from generate_series(1, 20000) i, generate_series(1, 10) k;"
        "analyze JBGoods; analyze CKCurrStore; analyze CKMoveDetail; analyze CKWholeCheckDetail;"
        " analyze CKSaveCheckDetail; analyze CKXSCheck; analyze CKXSCheckDetail; analyze QTSaleORderDetail;"
        " analyze CKAdjustPcDetail;"));
    ProAndFunc::GetBillType = 1;
    ProAndFunc::OrderNoLength = 6;
    ProAndFunc::OrgDptNo = QStringLiteral("1001");
    ProAndFunc::MinusStorage = true;
    ProAndFunc::DefaultStoreNo.clear();
    done = true;
}

using Area = bench::ModuleArea;

template <class F> F *openOn(const QString &no)
{
    ProAndFunc::DrillOrderNo = no;
    auto *f = new F;
    f->Show();
    return f;
}

void close(TfrmRootOrder *f)
{
    f->Close();
    settle();
}

// Marks a stored bill unaudited again (its postings taken back by the caller).
void reopen(const char *table, const char *no)
{
    db().execute(QStringLiteral("update %1 set CheckFlag=0, CheckMan='', CheckDate=null where OrderNo=$1")
                     .arg(QLatin1String(table)),
                 {QLatin1String(no)});
}

void BM_AuditTransfer30(benchmark::State &state)
{
    using namespace posting;
    prepare();
    Area area;
    auto *f = openOn<TfrmCKMove>(QStringLiteral("M30"));
    Postings post(db(), true, ProAndFunc::UserName);
    const QString no = QStringLiteral("M30"), table = QStringLiteral("CKMove");
    const auto legs = [&](bool undo) {
        post.UpdateCKStock(no, table, undo ? InOut::In : InOut::Out, false, JX::MoveOut, Marks::Keep, QString());
        post.UpdateCKStock(no, table, undo ? InOut::Out : InOut::In, false, JX::MoveIn, Marks::Keep, QString());
    };
    const auto undo = [&] {
        qdb::inTransaction(db(), [&] {
            legs(true);
            reopen("CKMove", "M30");
        });
    };
    bench::auditAgainstBare(state, *f, no, db(), [&] { legs(false); }, undo).report(state, "audit", "procedures");
    close(f);
}

void BM_WholeCountSnapshot5000(benchmark::State &state)
{
    prepare();
    Area area;
    // a new bill takes the workstation's store
    ProAndFunc::DefaultStoreNo = QStringLiteral("S6");
    auto *f = openOn<TfrmCKAllCheck>(QString());
    static QPixmap target;
    int lines = 0;
    bench::alternate(
        state,
        [&] {
            f->bAdd->trigger();
            const double s = bench::timed([&] {
                f->suibtCreateGoods->click();
                if (target.size() != f->dbgDetail->size())
                    target = QPixmap(f->dbgDetail->size());
                f->dbgDetail->render(&target);
                benchmark::DoNotOptimize(target);
            });
            lines = f->dtsDetail->recordCount();
            f->bCancel->trigger();
            settle();
            return s;
        },
        [&] {
            return bench::timed([&] {
                const qdb::Result r = db().query(kSnapshot, {QStringLiteral("S6")});
                benchmark::DoNotOptimize(r.rowCount());
            });
        })
        .report(state, "snapshot", "query");
    if (lines < 5000)
        state.SkipWithError("the snapshot does not hold the store's 5,000 goods");
    close(f);
    ProAndFunc::DefaultStoreNo.clear();
}

void BM_WholeCountAudit5000(benchmark::State &state)
{
    prepare();
    Area area;
    auto *f = openOn<TfrmCKAllCheck>(QStringLiteral("W5"));
    const QString move = QStringLiteral(
        "update CKCurrStore c set Quantity = coalesce(c.Quantity, 0) + $2 * d.Quantity from CKWholeCheckDetail d "
        "where d.OrderNo = $1 and c.StoreNo = 'S7' and c.GoodsNo = d.GoodsNo");
    const auto undo = [&] {
        qdb::inTransaction(db(), [&] {
            db().execute(move, {QStringLiteral("W5"), -1});
            db().execute(QStringLiteral("update CKWholeCheck set PostedFlag=0, EndTime=null where OrderNo='W5'"));
            reopen("CKWholeCheck", "W5");
        });
    };
    bench::auditAgainstBare(
        state, *f, QStringLiteral("W5"), db(), [&] { db().execute(move, {QStringLiteral("W5"), 1}); }, undo)
        .report(state, "audit", "statement");
    close(f);
}

void BM_CostAdjustment30(benchmark::State &state)
{
    prepare();
    Area area;
    auto *f = openOn<TfrmCKAdjPrice>(QStringLiteral("T30"));
    QStringList goods;
    for (int i = 1; i <= 30; ++i)
        goods << QStringLiteral("2001%1").arg(i * 37, 6, 10, QLatin1Char('0'));
    const QString list = QStringLiteral("{") + goods.join(QLatin1Char(',')) + QLatin1Char('}');
    const auto prices = [&](int price) {
        std::vector<stock::GoodsCost> out;
        for (const QString &g : goods)
            out.push_back({g, price});
        return out;
    };
    const auto undo = [&] {
        qdb::inTransaction(db(), [&] {
            stock::ApplyCostPrices(db(), prices(8));
            reopen("CKAdjustPc", "T30");
        });
    };
    const auto statements = [&] {
        db().execute(QStringLiteral("update CKCurrStore set CostPrice = 9, Amount = P_Round(coalesce(Quantity,0) * 9, 2) "
                                    "where GoodsNo = any($1::citext[])"),
                     {list});
        db().execute(QStringLiteral("update JBGoods set CostPrice = 9 where GoodsNo = any($1::citext[])"), {list});
        for (const stock::CostStatement &c : stock::CarryStatements())
            db().execute(QLatin1String(c.sql));
    };
    bench::auditAgainstBare(state, *f, QStringLiteral("T30"), db(), statements, undo)
        .report(state, "audit", "statements");
    close(f);
}

BENCHMARK(BM_AuditTransfer30)->Iterations(31)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeCountSnapshot5000)->Iterations(11)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeCountAudit5000)->Iterations(11)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CostAdjustment30)->Iterations(11)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
