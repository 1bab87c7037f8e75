// Trade document windows on a firm of 10,000 goods, one code for both sides
// (a Doc describes the window and its tables): opening a 30-line bill to its
// painted grid against its two bare queries, saving a 30-line bill against the
// same plain inserts in one transaction, the audit round trip of a 30-line
// receipt / delivery through the window against the bare P_UpdateCKStock +
// P_UpdateJHPay / P_UpdateXSPay calls; in turns first in every repetition
// (bench/support/Paired.h). Sales: the delivery TfrmCKXSOrder; purchase: the
// order TfrmBuyOrder (open, save) and the receipt TfrmCKJHOrder (audit).
#include "bench/support/AuditPair.h"
#include "bench/support/BenchLogin.h"
#include "bench/support/GoodsFirm.h"
#include "bench/support/ModuleArea.h"
#include "bench/support/Paired.h"
#include "documents/framework/Postings.h"
#include "documents/trade/BuyOrder.h"
#include "documents/trade/CKJHOrder.h"
#include "documents/trade/SaleDelivery.h"
#include "documents/trade/TradeSide.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/MdiHost.h"
#include "shell/core/ProAndFunc.h"
#include "shell/framework/ModuleMeta.h"

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <benchmark/benchmark.h>

#include <functional>

namespace {

// Used for entry, bare inserts and the row check. The stored bills in prepare() have their own
// literal 30, which must stay equal to this.
const int kLines = 30;

qdb::Connection &db() { return DMFM.PADOConnetion1; }

using bench::settle;

// The six-digit padding has to agree with the lpad() in the seed SQL: goods(48) is "2001000048",
// the number the seed would write for 48.
QString goods(int i) { return QStringLiteral("2001%1").arg(i, 6, 10, QLatin1Char('0')); }

// One window of a side and the tables behind it.
struct Doc {
    // Builds a fresh window at each opening; openOn() shows it and close() ends it.
    std::function<TfrmRootOrderBill *()> make;
    // A reference, so the side object has to live as long as the Doc, and the Docs here are
    // static.
    const trade::TradeSide &side;
    // These names are spliced into SQL text, since a table name cannot be a bound parameter, so
    // they must be fixed identifiers.
    QString head, lines;       // its tables
    QString headKey, lineKey;  // its XTSqlData texts
    QString party, partyNo;    // the party column and the firm's party
    // Names a column, not a sum; it is both a field name in the entry loop and a column name in
    // the bare insert.
    QString amount;            // the lines' amount before tax: BuyAmount / SaleAmount
    QString stored;            // the 30-line bill the firm has
    // Starts with its own comma because it is appended directly after Amount. headValues does the
    // same and must list its values in the same order and number.
    QString headColumns;       // the header's further columns and values of a bare save
    QString headValues;
};

// The initialiser is positional, so it has to follow the field order of Doc. The 720 is the cost
// of a bare save: 30 lines x 3 pieces x 8. Being a local static, it is built at first use and not
// while the program starts up.
const Doc &delivery()
{
    static const Doc d{[] { return new TfrmCKXSOrder; }, trade::salesSide(), "CKXSCheck", "CKXSCheckDetail",
                       "SQLCKXSCheck", "SQLCKXSCheckeDetail", "ClientNo", "C9", "SaleAmount", "D30",
                       ", InOutTypeNo, CollateType, CKAmount", ", 1, 0, 720"};
    return d;
}
// An order has no CKAmount among its further header columns, so only SettleTypeFlag is added with
// its 0.
const Doc &buyOrder()
{
    static const Doc d{[] { return new TfrmBuyOrder; }, trade::purchaseSide(), "JHOrder", "JHOrderDetail",
                       "SQLJHOrder", "SQLJHOrderDetail", "SupplierNo", "P9", "BuyAmount", "O30", ", SettleTypeFlag",
                       ", 0"};
    return d;
}
// Shares party and amount column with the purchase order but has its own tables and its own stored
// bill R30, so posting it does not touch O30.
const Doc &receipt()
{
    static const Doc d{[] { return new TfrmCKJHOrder; }, trade::purchaseSide(), "CKJHCheck", "CKJHCheckDetail",
                       "SQLCKJHCheck", "SQLCKJHCheckeDetail", "SupplierNo", "P9", "BuyAmount", "R30",
                       ", InOutTypeNo, CollateType, CKAmount", ", 1, 0, 720"};
    return d;
}

// The first benchmark to run pays for the load and the others return at once. All of them share
// these rows, so each has to leave the stored bills as it found them.
void prepare()
{
    static bool done = false;
    if (done)
        return;
    BenchLogIn();
    // The goods script comes first because the analyze at the end and the bill lines build on its
    // goods. Each of the three stored bills has 30 lines of 2 x 25 = 50, hence 1500 in the header.
    // Their cost differs: the delivery goes out at 8, so 16 a line and 480 in all, while the
    // receipt comes in at its purchase price of 25, so 50 a line and 1500.
    db().executeBatch(bench::TenThousandGoodsSql() + QStringLiteral(
        "insert into JBClient (ClientNo, ClientCode, ClientName) values ('C9', 'C9', '客户九');"
        "insert into JBSupplier (SupplierNo, SupplierCode, SupplierName) values ('P9', 'P9', '供应商九');"
        "insert into JBStore (StoreNo, StoreCode, StoreName) values ('S9', 'S9', '九仓');"
        "delete from JBBill where BillName in ('CKXSCheck', 'CKJHCheck', 'JHOrder');"
        "insert into JBBill (BillName, PreNo, OrderNo, BillLine, BillCount) values ('CKXSCheck', 'CK', 0, 0, 0),"
        " ('CKJHCheck', 'RK', 0, 0, 0), ('JHOrder', 'JD', 0, 0, 0);"
        "insert into CKXSCheck (OrderNo, OrderDate, ClientNo, StoreNo, InOutTypeNo, CollateType, Amount, CKAmount,"
        " CheckFlag, CheckMan) values ('D30', now(), 'C9', 'S9', 1, 0, 1500, 480, 0, '');"
        "insert into CKXSCheckDetail (OrderNo, SerialNo, GoodsNo, Unit, UnitRate, UnitQuantity, Quantity, OrigPrice,"
        " DisCount, Price, SaleAmount, TaxRate, TaxAmount, Amount, CKPrice, CKAmount)"
        " select 'D30', i, '2001' || lpad((i * 37)::text, 6, '0'), '个', 1, 2, 2, 25, 100, 25, 50, 0, 0, 50, 8, 16"
        " from generate_series(1, 30) i;"
        "insert into JHOrder (OrderNo, OrderDate, SupplierNo, StoreNo, SettleTypeFlag, Amount, CheckFlag, CheckMan)"
        " values ('O30', now(), 'P9', 'S9', 0, 1500, 0, '');"
        "insert into JHOrderDetail (OrderNo, SerialNo, GoodsNo, Unit, UnitRate, UnitQuantity, Quantity, OrigPrice,"
        " DisCount, Price, BuyAmount, TaxRate, TaxAmount, Amount, InStoreQty)"
        " select 'O30', i, '2001' || lpad((i * 37)::text, 6, '0'), '个', 1, 2, 2, 25, 100, 25, 50, 0, 0, 50, 0"
        " from generate_series(1, 30) i;"
        "insert into CKJHCheck (OrderNo, OrderDate, SupplierNo, StoreNo, InOutTypeNo, CollateType, Amount, CKAmount,"
        " CheckFlag, CheckMan) values ('R30', now(), 'P9', 'S9', 1, 0, 1500, 1500, 0, '');"
        "insert into CKJHCheckDetail (OrderNo, SerialNo, GoodsNo, Unit, UnitRate, UnitQuantity, Quantity, OrigPrice,"
        " DisCount, Price, BuyAmount, TaxRate, TaxAmount, Amount, CKPrice, CKAmount)"
        " select 'R30', i, '2001' || lpad((i * 37)::text, 6, '0'), '个', 1, 2, 2, 25, 100, 25, 50, 0, 0, 50, 25, 50"
        " from generate_series(1, 30) i;"
        "analyze JBGoods; analyze CKXSCheckDetail; analyze CKJHCheckDetail; analyze JHOrderDetail;"
        " analyze CKCurrStore;"));
    // Global settings, left in place for all windows that follow in this process.
    ProAndFunc::GetBillType = 1;
    ProAndFunc::OrderNoLength = 6;
    ProAndFunc::OrgDptNo = QStringLiteral("1001");
    ProAndFunc::MinusStorage = true;
    done = true;
}

using Area = bench::ModuleArea;

// The bill number is handed over through the global DrillOrderNo, so it must be set before make()
// and Show(). A null number is used for entering a new bill.
TfrmRootOrderBill *openOn(const Doc &d, const QString &no)
{
    ProAndFunc::DrillOrderNo = no;
    TfrmRootOrderBill *f = d.make();
    f->Show();
    return f;
}

// Also runs the window's deferred deletion, so treat f as gone after this call.
void close(TfrmRootOrderBill *f)
{
    f->Close();
    settle();
}

// Measures one kind of window against its two queries. The Doc supplies everything that differs,
// so a further window needs a Doc and a registration but no new measuring code.
void open30(benchmark::State &state, const Doc &d)
{
    prepare();
    Area area;
    // An untimed first opening takes the one-time costs of this window class out of the measured
    // repetitions.
    close(openOn(d, d.stored));
    // Static, so one pixmap serves the windows of all Docs; the size test in the timed part
    // replaces it when another window's grid has a different size.
    static QPixmap target;
    // The clause is appended as plain text, which works as long as the module's text has no where
    // clause yet and calls its main table a.
    const QString head = GetModuleSQL(d.headKey) + QStringLiteral(" where a.OrderNo=$1");
    const QString lines = GetModuleSQL(d.lineKey) + QStringLiteral(" where a.OrderNo=$1 Order By a.SerialNo");
    int shown = 0;
    bench::alternate(
        state,
        [&] {
            TfrmRootOrderBill *f = nullptr;
            // The timer runs from setting the bill number to the finished drawing. Counting the
            // records and closing the window stay outside it.
            const double s = bench::timed([&] {
                f = openOn(d, d.stored);
                if (target.size() != f->dbgDetail->size())
                    target = QPixmap(f->dbgDetail->size());
                f->dbgDetail->render(&target);
                benchmark::DoNotOptimize(target);
            });
            shown = f->dtsDetail->recordCount();
            close(f);
            return s;
        },
        [&] {
            // The row counts go to DoNotOptimize so that both results are really used.
            return bench::timed([&] {
                const qdb::Result h = db().query(head, {d.stored});
                const qdb::Result l = db().query(lines, {d.stored});
                benchmark::DoNotOptimize(h.rowCount() + l.rowCount());
            });
        })
        .report(state, "open", "bare");
    // Checks the last opening, so that a window which shows too little cannot pass as a fast one.
    if (shown < kLines)
        state.SkipWithError("the bill does not show its 30 lines");
}

// Prepares a new bill without saving it, so that save30() can time the save alone. The caller has
// to close the window and remove the saved rows.
TfrmRootOrderBill *enter30(const Doc &d)
{
    TfrmRootOrderBill *f = openOn(d, QString());
    f->bAdd->trigger();
    qdb::DataSet &h = *f->dtsMain;
    h.fieldByName(d.party).setValue(d.partyNo);
    h.fieldByName(QStringLiteral("StoreNo")).setValue(QStringLiteral("S9"));
    qdb::DataSet &l = *f->dtsDetail;
    l.first();
    // Walks over detail rows that the window provides after bAdd, editing each in place; nothing
    // is appended here. Goods run from 7 to 1196 in steps of 41, so no goods number repeats.
    for (int i = 0; i < kLines; ++i, l.next()) {
        l.edit();
        l.fieldByName(QStringLiteral("GoodsNo")).setValue(goods(i * 41 + 7));
        for (const char *n : {"Quantity", "UnitQuantity"})
            l.fieldByName(QLatin1String(n)).setValue(3);
        for (const char *n : {"Price", "OrigPrice", "UnitPrice"})
            l.fieldByName(QLatin1String(n)).setValue(QStringLiteral("20.5"));
        // The amount before tax and the final amount are both 3 x 20.5 = 61.5, as the entered
        // lines carry no tax.
        for (const QString &n : {d.amount, QStringLiteral("Amount")})
            l.fieldByName(n).setValue(QStringLiteral("61.5"));
        l.post();
    }
    return f;
}

// The %1 is replaced by the table name while $1 stays in the text as the bound parameter. Lines
// are deleted before their headers, and the stored bill is spared, so open30() and audit30() still
// find it.
void removeNew(const Doc &d)
{
    db().execute(QStringLiteral("delete from %1 where OrderNo<>$1").arg(d.lines), {d.stored});
    db().execute(QStringLiteral("delete from %1 where OrderNo<>$1").arg(d.head), {d.stored});
}

void save30(benchmark::State &state, const Doc &d)
{
    prepare();
    Area area;
    int serial = 0;
    // For the delivery this becomes columns "OrderNo, OrderDate, ClientNo, StoreNo, Operator,
    // Amount, InOutTypeNo, CollateType, CKAmount" with values "$1, now(), 'C9', 'S9', '系统管理员',
    // 1845, 1, 0, 720". Passing all strings to one arg() call replaces them in a single pass, so
    // an inserted text is not searched for markers again. The text is built once, outside the
    // timer.
    const QString head = QStringLiteral("insert into %1 (OrderNo, OrderDate, %2, StoreNo, Operator, Amount%3) values "
                                        "($1, now(), '%4', 'S9', '系统管理员', 1845%5)")
                             .arg(d.head, d.party, d.headColumns, d.partyNo, d.headValues);
    const QString line = QStringLiteral("insert into %1 (OrderNo, SerialNo, GoodsNo, Unit, UnitRate, UnitQuantity, "
                                        "Quantity, OrigPrice, DisCount, Price, UnitPrice, %2, Amount) values "
                                        "($1,$2,$3,'个',1,3,3,20.5,100,20.5,20.5,61.5,61.5)")
                             .arg(d.lines, d.amount);
    bench::alternate(
        state,
        [&] {
            TfrmRootOrderBill *f = enter30(d);
            // Only the click counts; entry, closing and deletion are left out.
            const double s = bench::timed([&] { f->bSave->trigger(); });
            // A button still enabled means that the window stayed in editing, which is reported as
            // an error instead of a quick save.
            if (f->bSave->isEnabled())
                state.SkipWithError("the save failed");
            close(f);
            removeNew(d);
            return s;
        },
        [&] {
            // Numbers run Y1, Y2 and so on, so a bare bill does not clash with an earlier one.
            const QString no = QStringLiteral("Y%1").arg(++serial);
            const double s = bench::timed([&] {
                // The 31 inserts share one commit, otherwise the time would mostly tell the cost
                // of committing 31 times.
                qdb::inTransaction(db(), [&] {
                    db().execute(head, {no});
                    for (int i = 0; i < kLines; ++i)
                        db().execute(line, {no, i + 1, goods(i * 41 + 7)});
                });
            });
            removeNew(d);
            return s;
        })
        .report(state, "save", "inserts");
}

// The bill's own postings of a type-1 receipt / delivery: stock, then the
// payable / receivable.
void postBill(posting::Postings &post, const Doc &d, bool undo)
{
    // Undoing posts the same bill in the opposite direction, so the same lines that moved stock
    // one way move it back.
    const posting::InOut way = undo ? trade::flip(d.side.goodsIn) : d.side.goodsIn;
    post.UpdateCKStock(d.stored, d.head, way, d.side.cost, d.side.orderJX, posting::Marks::Keep, QString());
    // The fourth flag belongs to the audit and the third to taking it back; the two are not set
    // together.
    const posting::PayFlags flags = undo ? posting::PayFlags{0, 0, 1, 0, 0} : posting::PayFlags{0, 0, 0, 1, 0};
    // A purchase settles with a supplier and a sale with a client, so the side decides which of
    // the two pay postings runs.
    if (d.side.side == doc::Side::Purchase)
        post.UpdateJHPay(d.stored, flags, ProAndFunc::UserName);
    else
        post.UpdateXSPay(d.stored, flags, ProAndFunc::UserName);
}

// Keeps one window open over all repetitions, so opening it is not part of the audit's time.
void audit30(benchmark::State &state, const Doc &d)
{
    prepare();
    Area area;
    TfrmRootOrderBill *f = openOn(d, d.stored);
    posting::Postings post(db(), true, ProAndFunc::UserName);
    // Reverses the postings and clears the check fields in one transaction, so a failure cannot
    // leave the bill half taken back. It names the table through d.head and so serves receipts and
    // deliveries alike.
    const auto unaudit = [&] {
        qdb::inTransaction(db(), [&] {
            postBill(post, d, true);
            db().execute(QStringLiteral("update %1 set CheckFlag=0, CheckMan='', CheckDate=null where OrderNo=$1")
                             .arg(d.head),
                         {d.stored});
        });
    };
    // The helper receives the window by reference, together with the bare posting and the way
    // back, so f has to stay open until the report is made.
    bench::auditAgainstBare(state, *f, d.stored, db(), [&] { postBill(post, d, false); }, unaudit)
        .report(state, "audit", "procedures");
    close(f);
}

// These wrappers give every pairing of work and window a function of its own to register. The Doc
// is fetched inside the call, so no window data is built during static initialisation.
void BM_OpenDelivery30(benchmark::State &state) { open30(state, delivery()); }
void BM_SaveDelivery30(benchmark::State &state) { save30(state, delivery()); }
void BM_AuditDelivery30(benchmark::State &state) { audit30(state, delivery()); }
void BM_OpenBuyOrder30(benchmark::State &state) { open30(state, buyOrder()); }
void BM_SaveBuyOrder30(benchmark::State &state) { save30(state, buyOrder()); }
void BM_AuditReceipt30(benchmark::State &state) { audit30(state, receipt()); }
// Manual time takes the seconds reported by the measuring code and ignores the set-up and clean-up
// between them. The fixed counts keep the number of repetitions the same from run to run.
BENCHMARK(BM_OpenDelivery30)->Iterations(31)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveDelivery30)->Iterations(21)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AuditDelivery30)->Iterations(31)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenBuyOrder30)->Iterations(31)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveBuyOrder30)->Iterations(21)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AuditReceipt30)->Iterations(31)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
