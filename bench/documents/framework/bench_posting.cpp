// Auditing a 30-line purchase receipt (stock, cost price, last purchase price,
// order progress, payable, audit marks) through the posting procedures, against
// the same row changes written by hand as plain UPDATEs in one transaction, in
// the same run; and eight workstations auditing 30-line receipts at once.
#include "documents/framework/Postings.h"
#include "platform/db/Connection.h"
#include "tests/support/TestDb.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;
using namespace posting;

namespace {

const int kLines = 30;
int g_bill = 0;

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// 30 goods held in two stores, a supplier, and a purchase order of 30 lines
// that the receipts make progress on.
void prepareFirm()
{
    static bool done = false;
    if (done)
        return;
    qdb::Connection &c = testdb::conn();
    c.executeBatch(QStringLiteral(
        "insert into JBGoods (GoodsNo, GoodsName, CostPrice, StoreFlag) "
        "  select 'G' || lpad(i::text, 2, '0'), '商品' || i, 10, 0 from generate_series(1, 30) i;"
        "insert into CKCurrStore (StoreNo, GoodsNo, Quantity, CostPrice, Amount, LoseQty) "
        "  select s, 'G' || lpad(i::text, 2, '0'), 1000, 10, 10000, 0 from generate_series(1, 30) i, unnest(array['S1','S2']) s;"
        "insert into JBSupplier (SupplierNo, NeedPay, AdvanceAmount) values ('P1', 0, 0);"
        "insert into JHOrder (OrderNo, SupplierNo, StoreNo, CheckFlag, FinishFlag) values ('O1', 'P1', 'S1', 1, 0);"
        "insert into JHOrderDetail (OrderNo, SerialNo, GoodsNo, Quantity, InStoreQty) "
        "  select 'O1', i, 'G' || lpad(i::text, 2, '0'), 1e9, 0 from generate_series(1, 30) i;"
        "analyze;"));
    done = true;
}

// A stored, unaudited 30-line receipt made from the order.
QString newReceipt()
{
    const QString no = QStringLiteral("R%1").arg(++g_bill);
    testdb::conn().execute(QStringLiteral(
        "with l as (select $1::citext o, i, 'G' || lpad(i::text, 2, '0') g, 1 + (i + $2) % 7 q, 8 + (i * $2) % 5 p "
        "             from generate_series(1, 30) i), "
        "     d as (insert into CKJHCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, Price, Amount, CKPrice, RelatedOrderNo, OrderSerialNo) "
        "           select o, i, g, q, p, q * p, p, 'O1', i from l returning Amount) "
        "insert into CKJHCheck (OrderNo, OrderDate, SupplierNo, StoreNo, InOutTypeNo, Amount, CheckFlag, CheckMan, PostedFlag) "
        "select $1, now(), 'P1', 'S1', 1, sum(Amount), 0, '', 0 from d"),
                           {no, g_bill});
    return no;
}

void auditByProcedures(qdb::Connection &c, const QString &no)
{
    Postings p(c, false, QStringLiteral("张三"));
    p.UpdateCKStock(no, QStringLiteral("CKJHCheck"), InOut::In, true, JX::Purchase, Marks::Keep, QString());
    p.UpdateJHPay(no, {0, 0, 0, 1, 0}, QStringLiteral("张三"));
}

// The same row changes, written by hand: stock, cost, last purchase price,
// order progress, finish flag, payable, audit marks.
void auditByHand(qdb::Connection &c, const QString &no)
{
    const QVariantList p{no};
    c.execute(QStringLiteral(
                  "update JBGoods g set CostPrice = (s.q * g.CostPrice + l.Quantity * l.Price) / (s.q + l.Quantity), "
                  "       LastBuyPrice = l.Price, LastBuyDate = now() "
                  "  from CKJHCheckDetail l, (select GoodsNo, sum(Quantity) q from CKCurrStore group by GoodsNo) s "
                  " where l.OrderNo = $1 and g.GoodsNo = l.GoodsNo and s.GoodsNo = l.GoodsNo"),
              p);
    c.execute(QStringLiteral("update CKCurrStore c set Quantity = c.Quantity + (case when c.StoreNo = 'S1' then l.Quantity else 0 end), "
                             "       CostPrice = g.CostPrice, Amount = (c.Quantity + (case when c.StoreNo = 'S1' then l.Quantity else 0 end)) * g.CostPrice "
                             "  from CKJHCheckDetail l, JBGoods g where l.OrderNo = $1 and c.GoodsNo = l.GoodsNo and g.GoodsNo = l.GoodsNo"),
              p);
    c.execute(QStringLiteral("update JHOrderDetail d set InStoreQty = d.InStoreQty + l.Quantity from CKJHCheckDetail l "
                             " where l.OrderNo = $1 and d.OrderNo = l.RelatedOrderNo and d.SerialNo = l.OrderSerialNo"),
              p);
    c.execute(QStringLiteral("update JHOrder h set FinishFlag = case when exists (select 1 from JHOrderDetail d "
                             "   where d.OrderNo = h.OrderNo and d.InStoreQty < d.Quantity) then 0 else 1 end where h.OrderNo = 'O1'"));
    c.execute(QStringLiteral("update JBSupplier set NeedPay = NeedPay + (select Amount from CKJHCheck where OrderNo = $1) where SupplierNo = 'P1'"),
              p);
    c.execute(QStringLiteral("update CKJHCheck set CheckFlag = 1, CheckMan = '张三', CheckDate = now(), PostedFlag = 5 where OrderNo = $1"), p);
}

void BM_AuditReceipt30Lines(benchmark::State &state)
{
    prepareFirm();
    qdb::Connection &c = testdb::conn();
    double procedures = 0, hand = 0;
    for (auto _ : state) {
        const QString a = newReceipt(), b = newReceipt();
        auto t0 = Clock::now();
        qdb::inTransaction(c, [&] { auditByProcedures(c, a); });
        auto t1 = Clock::now();
        qdb::inTransaction(c, [&] { auditByHand(c, b); });
        auto t2 = Clock::now();
        procedures += seconds(t0, t1);
        hand += seconds(t1, t2);
        state.SetIterationTime(seconds(t0, t1));
    }
    const double n = double(state.iterations());
    state.counters["procedures_ms"] = procedures * 1000 / n;
    state.counters["plain_updates_ms"] = hand * 1000 / n;
    state.counters["ratio"] = procedures / hand;
}
BENCHMARK(BM_AuditReceipt30Lines)->Iterations(300)->UseManualTime()->Unit(benchmark::kMillisecond);

// Eight workstations, each auditing its own 30-line receipts over the same
// goods, store, order and supplier.
void BM_EightWorkstationsAudit30Lines(benchmark::State &state)
{
    prepareFirm();
    const int workstations = 8, billsEach = 25;
    double bills = 0, wall = 0;
    for (auto _ : state) {
        std::vector<QString> nos;
        for (int i = 0; i < workstations * billsEach; ++i)
            nos.push_back(newReceipt());
        std::latch ready(workstations + 1);
        std::atomic<int> failed{0};
        std::vector<std::thread> ts;
        for (int w = 0; w < workstations; ++w)
            ts.emplace_back([&, w] {
                qdb::Connection db;
                db.open(testdb::params());
                ready.arrive_and_wait();
                for (int k = 0; k < billsEach; ++k) {
                    try {
                        qdb::inTransaction(db, [&] { auditByProcedures(db, nos[size_t(w * billsEach + k)]); });
                    } catch (const qdb::DbError &) {
                        ++failed;
                    }
                }
            });
        ready.arrive_and_wait();
        const auto t0 = Clock::now();
        for (auto &t : ts)
            t.join();
        const double s = seconds(t0, Clock::now());
        state.SetIterationTime(s);
        wall += s;
        bills += workstations * billsEach - failed;
        if (failed)
            state.SkipWithError("a posting failed");
    }
    state.counters["bills_per_s"] = bills / wall;
    state.counters["ms_per_bill_per_workstation"] = wall * 1000 * workstations / bills;
}
BENCHMARK(BM_EightWorkstationsAudit30Lines)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
