// The sales delivery window (TfrmCKXSOrder) on a firm of 10,000 goods:
// opening a 30-line delivery to its painted grid against its two bare
// queries, saving a 30-line delivery against the same plain inserts in one
// transaction, the audit round trip through the window against the bare
// P_UpdateCKStock + P_UpdateXSPay calls; in turns first in every repetition
// (bench/support/Paired.h).
#include "bench/support/BenchLogin.h"
#include "bench/support/Paired.h"
#include "documents/framework/Postings.h"
#include "documents/trade/SaleDelivery.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/MdiHost.h"
#include "shell/core/ProAndFunc.h"
#include "shell/framework/ModuleMeta.h"

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <benchmark/benchmark.h>

namespace {

// The entry loop, the bare inserts and the final row check share this count, but prepare() writes
// the stored bill with its own literal 30, so the two have to change together.
const int kLines = 30;

qdb::Connection &db() { return DMFM.PADOConnetion1; }

// processEvents() alone does not reliably run deleteLater() requests made outside a running event
// loop, so the deferred deletions are sent explicitly; the null receiver covers every object of
// this thread. Without it, closed windows could pile up over the repetitions.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Pads to six digits to match the lpad() in the seed SQL: goods(7) gives "2001000007". Numbers
// from 1 to 10000 name goods that exist.
QString goods(int i) { return QStringLiteral("2001%1").arg(i, 6, 10, QLatin1Char('0')); }

// Runs its body once per process; a second run would insert the same keys again. Each benchmark
// calls it before opening a window.
void prepare()
{
    static bool done = false;
    if (done)
        return;
    BenchLogIn();
    // The stored delivery is consistent in itself: 30 lines of 2 x 25 = 50 make the header's 1500,
    // and 2 x 8 = 16 of cost per line make 480. Its goods are multiples of 37, so 37 to 1110, all
    // within the 10,000. The closing analyze gives the planner statistics on the freshly loaded
    // tables before anything is timed.
    db().executeBatch(QStringLiteral(
        "insert into JBGoods (GoodsNo, GoodsCode, GoodsName, BaseUnit, SRefPrice, CostPrice, StopFlag)"
        " select '2001' || lpad(i::text, 6, '0'), 'x' || lpad(i::text, 6, '0'), '商品' || i, '个', 20, 8, 0"
        " from generate_series(1, 10000) i;"
        "insert into CKCurrStore (StoreNo, GoodsNo, Quantity, CostPrice, Amount, LoseQty)"
        " select 'S9', '2001' || lpad(i::text, 6, '0'), 1000000, 8, 8000000, 0 from generate_series(1, 10000) i;"
        "insert into JBClient (ClientNo, ClientCode, ClientName) values ('C9', 'C9', '客户九');"
        "insert into JBStore (StoreNo, StoreCode, StoreName) values ('S9', 'S9', '九仓');"
        "delete from JBBill where BillName='CKXSCheck';"
        "insert into JBBill (BillName, PreNo, OrderNo, BillLine, BillCount) values ('CKXSCheck', 'CK', 0, 0, 0);"
        "insert into CKXSCheck (OrderNo, OrderDate, ClientNo, StoreNo, InOutTypeNo, CollateType, Amount, CKAmount,"
        " CheckFlag, CheckMan) values ('D30', now(), 'C9', 'S9', 1, 0, 1500, 480, 0, '');"
        "insert into CKXSCheckDetail (OrderNo, SerialNo, GoodsNo, Unit, UnitRate, UnitQuantity, Quantity, OrigPrice,"
        " DisCount, Price, SaleAmount, TaxRate, TaxAmount, Amount, CKPrice, CKAmount)"
        " select 'D30', i, '2001' || lpad((i * 37)::text, 6, '0'), '个', 1, 2, 2, 25, 100, 25, 50, 0, 0, 50, 8, 16"
        " from generate_series(1, 30) i;"
        "analyze JBGoods; analyze CKXSCheckDetail; analyze CKCurrStore;"));
    // These are process-wide settings and are not put back, so they hold for every window opened
    // after this point.
    ProAndFunc::GetBillType = 1;
    ProAndFunc::OrderNoLength = 6;
    ProAndFunc::OrgDptNo = QStringLiteral("1001");
    ProAndFunc::MinusStorage = true;
    done = true;
}

struct Area {
    Area()
    {
        host.resize(1100, 700);
        host.show();
        TfrmRootMDI::setMainHost(&host);
    }
    // The destructor body runs before the members are destroyed, so the global host pointer is
    // cleared while host still exists.
    ~Area() { TfrmRootMDI::setMainHost(nullptr); }
    qui::MdiHost host;
};

// The order number travels through a global, not an argument, so it has to be set before the
// window is built and shown. enterDelivery() passes a null string because it starts a new bill.
TfrmCKXSOrder *openOn(const QString &no)
{
    ProAndFunc::DrillOrderNo = no;
    auto *f = new TfrmCKXSOrder;
    f->Show();
    return f;
}

// Settling here keeps a finished window's pending events and deletion out of the next timed
// section. Callers must read what they need from f beforehand.
void close(TfrmCKXSOrder *f)
{
    f->Close();
    settle();
}

void BM_OpenDelivery30(benchmark::State &state)
{
    prepare();
    Area area;
    // One untimed opening first, so that one-time costs of the first window do not land in the
    // first measured repetition.
    close(openOn(QStringLiteral("D30")));
    static QPixmap target;
    // Both texts are put together outside the timer. The appended clause needs a module text that
    // has no where clause of its own and names its main table a.
    const QString head = GetModuleSQL(QStringLiteral("SQLCKXSCheck")) + QStringLiteral(" where a.OrderNo=$1");
    const QString lines =
        GetModuleSQL(QStringLiteral("SQLCKXSCheckeDetail")) + QStringLiteral(" where a.OrderNo=$1 Order By a.SerialNo");
    int shown = 0;
    bench::alternate(
        state,
        [&] {
            TfrmCKXSOrder *f = nullptr;
            const double s = bench::timed([&] {
                // Construction, loading and painting all count. render() draws the grid into the
                // pixmap at once, so the measure does not depend on when a paint event arrives;
                // the pixmap is allocated again only if the grid's size changed.
                f = openOn(QStringLiteral("D30"));
                if (target.size() != f->dbgDetail->size())
                    target = QPixmap(f->dbgDetail->size());
                f->dbgDetail->render(&target);
                benchmark::DoNotOptimize(target);
            });
            // Read before close(), because the window may be gone afterwards.
            shown = f->dtsDetail->recordCount();
            close(f);
            return s;
        },
        [&] {
            return bench::timed([&] {
                const qdb::Result h = db().query(head, {QStringLiteral("D30")});
                const qdb::Result l = db().query(lines, {QStringLiteral("D30")});
                benchmark::DoNotOptimize(h.rowCount() + l.rowCount());
            });
        })
        .report(state, "open", "bare");
    // shown holds the count of the last opening. More than 30 rows also pass, since the test is
    // only for missing lines.
    if (shown < kLines)
        state.SkipWithError("the delivery does not show its 30 lines");
}
// The iteration count is fixed, and manual time means that closing windows and cleaning up are not
// charged to the result.
BENCHMARK(BM_OpenDelivery30)->Iterations(31)->UseManualTime()->Unit(benchmark::kMillisecond);

// Fills a new delivery up to the point of saving, all of it untimed. The values match the bare
// inserts: 3 x 20.5 = 61.5 per line and 1845 over 30 lines.
TfrmCKXSOrder *enterDelivery()
{
    TfrmCKXSOrder *f = openOn(QString());
    f->bAdd->trigger();
    qdb::DataSet &h = *f->dtsMain;
    h.fieldByName(QStringLiteral("ClientNo")).setValue(QStringLiteral("C9"));
    h.fieldByName(QStringLiteral("StoreNo")).setValue(QStringLiteral("S9"));
    qdb::DataSet &l = *f->dtsDetail;
    l.first();
    // The loop edits and steps but does not append, so it counts on the window offering enough
    // detail rows once bAdd has run.
    for (int i = 0; i < kLines; ++i, l.next()) {
        l.edit();
        // GoodsNo goes first, so whatever a change of goods may fill in is overwritten by the
        // fixed quantities and prices below. The numbers run 7, 48, 89 up to 1196, without
        // repeats.
        l.fieldByName(QStringLiteral("GoodsNo")).setValue(goods(i * 41 + 7));
        for (const char *n : {"Quantity", "UnitQuantity"})
            l.fieldByName(QLatin1String(n)).setValue(3);
        for (const char *n : {"Price", "OrigPrice", "UnitPrice"})
            l.fieldByName(QLatin1String(n)).setValue(QStringLiteral("20.5"));
        for (const char *n : {"SaleAmount", "Amount"})
            l.fieldByName(QLatin1String(n)).setValue(QStringLiteral("61.5"));
        l.post();
    }
    return f;
}

// Brings the tables back to the one stored delivery, so later saves do not meet growing tables.
// Lines go before headers, leaving no line without its header in between.
void removeDeliveries()
{
    db().execute(QStringLiteral("delete from CKXSCheckDetail where OrderNo<>'D30'"));
    db().execute(QStringLiteral("delete from CKXSCheck where OrderNo<>'D30'"));
}

void BM_SaveDelivery30(benchmark::State &state)
{
    prepare();
    Area area;
    int serial = 0;
    bench::alternate(
        state,
        [&] {
            TfrmCKXSOrder *f = enterDelivery();
            // trigger() runs the directly connected slots before it returns, so the timer covers
            // the save itself and not the entry before it.
            const double s = bench::timed([&] { f->bSave->trigger(); });
            // A save button that is still enabled is taken as the sign that the bill is still
            // being edited, so the save did not go through.
            if (f->bSave->isEnabled())
                state.SkipWithError("the save failed");
            close(f);
            removeDeliveries();
            return s;
        },
        [&] {
            const QString no = QStringLiteral("Y%1").arg(++serial);
            const double s = bench::timed([&] {
                // One transaction means one commit for the header and its 30 lines; without it
                // each insert would commit separately and the comparison would measure commits.
                qdb::inTransaction(db(), [&] {
                    db().execute(QStringLiteral("insert into CKXSCheck (OrderNo, OrderDate, ClientNo, StoreNo, "
                                                "InOutTypeNo, CollateType, Operator, Amount, CKAmount) values "
                                                "($1, now(), 'C9', 'S9', 1, 0, '系统管理员', 1845, 720)"),
                                 {no});
                    // Uses the same goods formula as enterDelivery(), with SerialNo counted from
                    // 1. Cost is 3 x 8 = 24 per line, which gives the header's 720.
                    for (int i = 0; i < kLines; ++i)
                        db().execute(QStringLiteral("insert into CKXSCheckDetail (OrderNo, SerialNo, GoodsNo, Unit, "
                                                    "UnitRate, UnitQuantity, Quantity, OrigPrice, DisCount, Price, "
                                                    "UnitPrice, SaleAmount, Amount, CKPrice, CKAmount) values "
                                                    "($1,$2,$3,'个',1,3,3,20.5,100,20.5,20.5,61.5,61.5,8,24)"),
                                     {no, i + 1, goods(i * 41 + 7)});
                });
            });
            removeDeliveries();
            return s;
        })
        .report(state, "save", "inserts");
}
BENCHMARK(BM_SaveDelivery30)->Iterations(21)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_AuditDelivery30(benchmark::State &state)
{
    prepare();
    Area area;
    TfrmCKXSOrder *f = openOn(QStringLiteral("D30"));
    posting::Postings post(db(), true, ProAndFunc::UserName);
    const QString no = QStringLiteral("D30");
    // Takes an audit back by posting the opposite stock direction and the reversing pay flag, then
    // clears the header's check fields. Both sides call it untimed, so that each repetition starts
    // from an unaudited D30.
    const auto unaudit = [&] {
        qdb::inTransaction(db(), [&] {
            post.UpdateCKStock(no, QStringLiteral("CKXSCheck"), posting::InOut::In, false, posting::JX::Sale,
                               posting::Marks::Keep, QString());
            post.UpdateXSPay(no, {0, 0, 1, 0, 0}, ProAndFunc::UserName);
            db().execute(QStringLiteral("update CKXSCheck set CheckFlag=0, CheckMan='', CheckDate=null where OrderNo=$1"),
                         {no});
        });
    };
    bench::alternate(
        state,
        [&] {
            // unaudit() changes the header directly in the database, so the window has to load the
            // bill again before it can audit it once more.
            f->ShowOrder(no);
            const double s = bench::timed([&] { f->bCheck->trigger(); });
            // isHidden() tells whether the mark itself is hidden, whereas isVisible() would also
            // be false if a parent window were not shown.
            if (f->imgCheck->isHidden())
                state.SkipWithError("the audit failed");
            unaudit();
            return s;
        },
        [&] {
            // Only the two posting calls in their transaction are timed here; this side does not
            // set CheckFlag itself.
            const double s = bench::timed([&] {
                qdb::inTransaction(db(), [&] {
                    post.UpdateCKStock(no, QStringLiteral("CKXSCheck"), posting::InOut::Out, false, posting::JX::Sale,
                                       posting::Marks::Keep, QString());
                    post.UpdateXSPay(no, {0, 0, 0, 1, 0}, ProAndFunc::UserName);
                });
            });
            unaudit();
            return s;
        })
        .report(state, "audit", "procedures");
    close(f);
}
BENCHMARK(BM_AuditDelivery30)->Iterations(31)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
