// The retail day close of a month of receipts (20,000 receipts, 100,000
// lines, three stores, five shop assistants and none, 2,000 goods, a
// twentieth of the lines returned) against a hand-written set-based close of
// the same receipts in one transaction (INSERT … SELECT of the bills and their
// lines, one UPDATE of the stock, the account and the flags), in turns first
// in every repetition (bench/support/Paired.h). Between the runs the receipts
// are opened again and the bills, stock and account put back (not timed).
#include "bench/support/BenchLogin.h"
#include "bench/support/Paired.h"
#include "frontdesk/retail/DayClose.h"
#include "shell/core/ProAndFunc.h"

#include <benchmark/benchmark.h>

namespace {

// Times the close of one seeded month done in two ways and reports both side by side. prepare()
// fills the tables once, and reset() brings them back to the same start before each close, outside
// the timed part. The benchmark then runs either retail::RunDayClose or bareClose(), which groups
// the open receipts into a temporary table and derives bills, receivables, stock and account from
// it. Both sides work on the same tables, and reset() finds the bills to delete by their operator
// name.
qdb::Connection &db() { return DMFM.PADOConnetion1; }

// Statements using this must give QTSaleORder the alias h. A null flag counts as open, just like
// 0.
const char *kOpen = "coalesce(h.TotalFlag,0)=0";

void prepare()
{
    static bool done = false;
    if (done)
        return;
    BenchLogIn();
    ProAndFunc::OrgDptNo = QStringLiteral("1001");
    // The time of day is at most 599 minutes past midnight, so a receipt stays within the day
    // picked by i % 30. Freshly loaded tables have no planner statistics yet, hence the analyze at
    // the end.
    db().executeBatch(QStringLiteral(
        "insert into JBStore (StoreNo, StoreCode, StoreName) select 'BS'||s, 'BS'||s, '门店'||s from generate_series(1,3) s;"
        "insert into JBEmployee (EmployeeNo, EmployeeCode, EmployeeName, QTEmployeeFlag)"
        " select 'BE'||e, 'BE'||e, '导购'||e, 1 from generate_series(1,5) e;"
        "insert into JBGoods (GoodsNo, GoodsCode, GoodsName, CostPrice, StoreFlag)"
        " select 'BG'||g, 'BG'||g, '商品'||g, 5 + g % 10, 0 from generate_series(1,2000) g;"
        "insert into CKCurrStore (StoreNo, GoodsNo, Quantity, CostPrice, Amount, LoseQty)"
        " select 'BS'||s, 'BG'||g, 100000, 5 + g % 10, 100000 * (5 + g % 10), 0"
        " from generate_series(1,3) s cross join generate_series(1,2000) g;"
        "insert into QTSaleORder (OrderNo, OrderDate, StoreNo, EmployeeNo, Amount, RealAmount, AdjustAmount, TotalFlag, Memo)"
        " select 'BR'||lpad(i::text,6,'0'), timestamp '2026-01-01' + (i % 30) * interval '1 day' + (i % 600) * interval '1 minute',"
        "        'BS'||(1 + (i / 7) % 3), case when (i / 13) % 6 = 0 then null else 'BE'||(1 + (i / 11) % 5) end, 0, 0,"
        "        (i % 10) / 10.0, 0, ''"
        " from generate_series(1,20000) i;"
        "insert into QTSaleORderDetail (OrderNo, SerialNo, GoodsNo, Quantity, Price, Discount, Amount, CKPrice)"
        " select 'BR'||lpad(i::text,6,'0'), k, 'BG'||(1 + (i * 7 + k * 131) % 2000),"
        "        case when (i + k) % 20 = 0 then -1 else 1 + (i + k) % 3 end, 10 + (i * 7 + k * 131) % 50, 100,"
        "        (case when (i + k) % 20 = 0 then -1 else 1 + (i + k) % 3 end) * (10 + (i * 7 + k * 131) % 50), 5"
        " from generate_series(1,20000) i cross join generate_series(1,5) k;"
        "insert into JBClient (ClientNo, ClientCode, ClientName) values ('0','RetailClient-999','零售顾客')"
        " on conflict do nothing;"
        "insert into JBAccountDetail (AccSubjectNo, AccSubjectCode, AccSubjectName, TypeNo)"
        " values ('003','003','零售帐户','21120015') on conflict do nothing;"
        "analyze QTSaleORder; analyze QTSaleORderDetail; analyze JBGoods; analyze CKCurrStore;"));
    // Set only after the batch has gone through: if it throws, the next call tries again.
    done = true;
}

// The receipts open again, the close's bills gone, stock and account as before.
void reset()
{
    // Details go before their headers, since the subselects find them through the header's
    // operator. The stock update skips rows already at 100,000 to avoid writing new versions of
    // them. The account's 0 also gives the close a number to add to, as null plus a sum stays
    // null.
    db().executeBatch(QStringLiteral(
        "delete from XSReceiveDetail where OrderNo in (select OrderNo from XSReceive where Operator='零售收银员');"
        "delete from XSReceive where Operator='零售收银员';"
        "delete from CKXSCheckDetail where OrderNo in (select OrderNo from CKXSCheck where Operator='零售收银员');"
        "delete from CKXSCheck where Operator='零售收银员';"
        "update CKCurrStore set Quantity=100000 where StoreNo like 'BS%' and Quantity<>100000;"
        "update JBAccountDetail set Amount=0 where AccSubjectNo='003';"
        "update QTSaleORder set TotalFlag=0, Memo='';"));
    // Each reset rewrites all 20,000 receipts and leaves dead row versions behind, which would
    // slow later repetitions. VACUUM cannot run inside a transaction block, so it is issued table
    // by table, apart from the batch.
    for (const char *t : {"QTSaleORder", "CKXSCheck", "CKXSCheckDetail", "XSReceive", "CKCurrStore"})
        db().execute(QStringLiteral("vacuum analyze ") + QLatin1String(t));
}

// The same close, written once by hand, set-based: numbers made from the
// group's position, every statement over the whole month.
void bareClose(int run)
{
    // The quotes belong to the value, which is pasted into the SQL as a literal: in run 2,
    // %1||'C'||g gives L2-C1 for group 1.
    const QString prefix = QStringLiteral("'L%1-'").arg(run);
    // The temporary table is dropped on commit, so it lives just as long as this transaction, and
    // its name is free again for the next run.
    qdb::inTransaction(db(), [&] {
        // Each row is a future bill line: g numbers its bill and n its place there. dense_rank
        // gives all rows of a bill the same g, and the window functions run after group by, so n
        // counts merged lines. Returned pieces get Dir 1 and so bills of their own, with abs()
        // making their totals positive. Receipts without an employee form groups too.
        db().execute(QStringLiteral(
            "create temp table bl on commit drop as"
            " select dense_rank() over (order by Dir, Day, StoreNo, EmployeeNo nulls first) as g,"
            "        row_number() over (partition by Dir, Day, StoreNo, EmployeeNo order by GoodsNo, Price, Discount, Memo) as n,"
            "        Dir, Day, StoreNo, EmployeeNo, GoodsNo, Price, Discount, Memo,"
            "        abs(sum(Quantity)) as Quantity, abs(sum(Amount)) as Amount"
            "   from (select case when d.Quantity < 0 then 1 else 0 end as Dir, h.OrderDate::date as Day, h.StoreNo,"
            "                h.EmployeeNo, d.GoodsNo, d.Price, coalesce(d.Discount,100) as Discount,"
            "                coalesce(d.Memo,'') as Memo, d.Quantity, d.Amount"
            "           from QTSaleORder h join QTSaleORderDetail d on d.OrderNo=h.OrderNo where ") +
            QLatin1String(kOpen) + QStringLiteral(") x group by Dir, Day, StoreNo, EmployeeNo, GoodsNo, Price, Discount, Memo"));
        // Dir + 1 yields type 1 for sales and 2 for returns. Bill and receivable share g, so each
        // can name the other's number without reading it back.
        db().execute(QStringLiteral(
            "insert into CKXSCheck (OrderNo, OrderDate, ClientNo, StoreNo, InOutTypeNo, CollateType, EmployeeNo, Operator,"
            " Amount, CKAmount, PayAmount, AdjustAmount, CheckFlag, CheckDate, CheckMan, RePayType, Memo, XSReceiveOrderNo)"
            " select %1||'C'||g, Day, '0', StoreNo, Dir+1, 1, EmployeeNo, '零售收银员', sum(Amount), 0, sum(Amount), 0, 1,"
            "        current_date, '系统管理员', '003', '日结', %1||'S'||g"
            "   from bl group by g, Dir, Day, StoreNo, EmployeeNo").arg(prefix));
        // The cost comes from the goods table, not from the receipt line's CKPrice: three pieces
        // of BG139 cost 3 * (5 + 139 % 10) = 42.
        db().execute(QStringLiteral(
            "insert into CKXSCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, Price, DisCount, SaleAmount, TaxAmount,"
            " Amount, CKPrice, CKAmount, UnitRate, OrderSerialNo, Memo)"
            " select %1||'C'||l.g, l.n, l.GoodsNo, l.Quantity, l.Price, l.Discount, l.Amount, 0, l.Amount, j.CostPrice,"
            "        j.CostPrice * l.Quantity, 1, l.n, l.Memo from bl l join JBGoods j on j.GoodsNo=l.GoodsNo").arg(prefix));
        db().execute(QStringLiteral(
            "insert into XSReceive (OrderNo, OrderDate, ClientNo, EmployeeNo, Operator, PayType, RePayType, CheckFlag,"
            " CheckMan, CheckDate, LastAmount, Amount, TAdjustAmount, RecordCount, Memo, BillOrderNo)"
            " select %1||'S'||g, Day, '0', EmployeeNo, '零售收银员', 1, '003', 1, '系统管理员', current_date, 0,"
            "        sum(Amount), 0, 1, '日结', %1||'C'||g from bl group by g, Day, EmployeeNo").arg(prefix));
        db().execute(QStringLiteral(
            "insert into XSReceiveDetail (OrderNo, SerialNo, PayOrderNo, TableType, NowCollated, Adjust, Amount)"
            " select %1||'S'||g, 1, %1||'C'||g, 1, sum(Amount), 0, sum(Amount) from bl group by g").arg(prefix));
        // Summed per store and good first, because UPDATE with FROM changes a target row only once
        // even when several rows match. Dir restores the sign that abs() removed: 5 sold and 1
        // returned make q = 4, and 100,000 becomes 99,996.
        db().execute(QStringLiteral(
            "update CKCurrStore c set Quantity=c.Quantity-m.q from"
            " (select StoreNo, GoodsNo, sum(case Dir when 0 then Quantity else -Quantity end) as q from bl"
            "  group by StoreNo, GoodsNo) m where c.StoreNo=m.StoreNo and c.GoodsNo=m.GoodsNo"));
        // Adjustments are not in bl, so they are summed from the open receipts, here 2,000 * 4.5 =
        // 9,000. This must run before the flags are set, or the condition finds no receipt and the
        // null sum turns the account null.
        db().execute(QStringLiteral(
            "update JBAccountDetail set Amount=Amount+(select sum(case Dir when 0 then Amount else -Amount end) from bl)"
            " - (select sum(AdjustAmount) from QTSaleORder h where %1) where AccSubjectNo='003'").arg(QLatin1String(kOpen)));
        db().execute(QStringLiteral("update QTSaleORder h set TotalFlag=1, Memo='' where ") + QLatin1String(kOpen));
    });
}

void BM_DayClose20000Receipts(benchmark::State &state)
{
    prepare();
    int run = 0;
    QString failure;
    int bills = 0;
    bench::alternate(
        state,
        [&] {
            reset();
            retail::DayCloseRun r;
            r.userName = QStringLiteral("系统管理员");
            r.unattended = true;
            // Any message from the close counts as a failure; the last one is kept.
            r.message = [&](const QString &text, retail::DayCloseNote) { failure = text; };
            const double s = bench::timed([&] {
                // An empty failure means success below, so an outcome without a message still
                // needs a text.
                if (retail::RunDayClose(db(), r) != retail::DayCloseOutcome::Closed && failure.isEmpty())
                    failure = QStringLiteral("nothing closed");
            });
            // Counted here because the bare side's reset deletes these bills and then writes its
            // own under the same operator.
            bills = db().scalar(QStringLiteral("select count(*) from CKXSCheck where Operator='零售收银员'")).toInt();
            return s;
        },
        [&] {
            reset();
            ++run;
            return bench::timed([&] { bareClose(run); });
        })
        .report(state, "close", "bare");
    reset();
    state.counters["bills"] = bills; // per day, store, shop assistant and direction
    if (!failure.isEmpty())
        state.SkipWithError(failure.toStdString().c_str());
}
BENCHMARK(BM_DayClose20000Receipts)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
