// Several workstations posting at the same time.
#include "tests/documents/framework/Bills.h"
#include "tests/documents/framework/Workstation.h"

#include <atomic>
#include <chrono>
#include <latch>
#include <mutex>
#include <thread>

using namespace fixture;
using namespace posting;
using namespace std::chrono_literals;

namespace {
const QString op = QStringLiteral("张三");

// Posts an unsettled receipt with the same values as the documents: stock, then payable. It opens
// no transaction, so a caller that needs the locks held across both calls must wrap it in one.
void auditReceipt(qdb::Connection &db, const QString &no)
{
    Postings p(db, false, op);
    p.UpdateCKStock(no, QStringLiteral("CKJHCheck"), InOut::In, true, JX::Purchase, Marks::Keep, {});
    p.UpdateJHPay(no, {0, 0, 0, 1, 0}, op);
}
} // namespace

// The second audit waits for the first and then finds the bill posted: stock,
// order progress and payable move once.
TEST_F(PostingTest, TwoWorkstationsAuditingOneBillPostItOnce)
{
    tradeBill(c, "CKJHCheck", "R1", 1, {{"G1", 10, 12, "O1", 1}, {"G2", 5, 20, "O1", 2}});
    // Atomic because the other thread writes it while this one polls it.
    std::atomic<bool> firstHolds{false};
    Workstation first([&](qdb::Connection &db) {
        qdb::inTransaction(db, [&] {
            auditReceipt(db, QStringLiteral("R1"));
            // Set only after the posting is done and before the commit, so the second workstation
            // starts while the first still holds its locks.
            firstHolds = true;
            std::this_thread::sleep_for(300ms); // still in the transaction
        });
    });
    // done ends the wait when the first workstation failed before it could raise the flag.
    while (!firstHolds && !first.done)
        std::this_thread::sleep_for(1ms);
    Workstation second([&](qdb::Connection &db) { qdb::inTransaction(db, [&] { auditReceipt(db, QStringLiteral("R1")); }); });
    // The error texts are plain strings written by the threads, so they may be read only after the
    // joins.
    first.join();
    second.join();
    EXPECT_TRUE(first.error.isEmpty()) << first.error.toStdString();
    // The refusal comes from the database; Workstation appends the SQLSTATE in brackets, and P0001
    // is PostgreSQL's code for an exception raised by a procedure.
    EXPECT_EQ(second.error, QStringLiteral("该单已审核，不能再次审核。 (P0001)"));
    EXPECT_EQ(stock(c, "S1", "G1"), 110);
    // The supplier starts at 100 and the bill is worth 10 x 12 + 5 x 20 = 220; posting it twice
    // would give 540.
    EXPECT_EQ(value(c, QStringLiteral("select NeedPay from JBSupplier")), 100 + 220);
    EXPECT_EQ(value(c, QStringLiteral("select InStoreQty from JHOrderDetail where OrderNo='O1' and SerialNo=1")), 10);

    // the documents' own state check: the bill read under a row lock
    std::atomic<bool> locked{false};
    // -1 is not a state of a bill, so a second workstation that never read the flag fails the
    // check.
    int seen = -1;
    Workstation a([&](qdb::Connection &db) {
        qdb::inTransaction(db, [&] {
            Postings p(db, false, op);
            if (p.LockBill(QStringLiteral("JHOrder"), QStringLiteral("O1")).checkFlag == 1)
                db.execute(QStringLiteral("update JHOrder set CheckFlag=0 where OrderNo='O1'"));
            // Raised after the update but before the commit: b must wait for the row lock to see
            // the new flag.
            locked = true;
            std::this_thread::sleep_for(300ms);
        });
    });
    while (!locked && !a.done)
        std::this_thread::sleep_for(1ms);
    Workstation b([&](qdb::Connection &db) {
        qdb::inTransaction(db, [&] { seen = Postings(db, false, op).LockBill(QStringLiteral("JHOrder"), QStringLiteral("O1")).checkFlag; });
    });
    a.join();
    b.join();
    EXPECT_EQ(seen, 0) << "the second workstation read the state before the first committed";
}

// Eight workstations audit 30-line receipts over the same goods, store, order
// and supplier, lines in different orders; then deliver through the client loop.
// Nobody sees a deadlock, and stock, cost, progress and payable are exact.
TEST_F(PostingTest, EightWorkstationsPostingTheSameGoodsEndExact)
{
    const char *goods[] = {"G1", "G2", "G3"};
    const int workstations = 8, billsEach = 3, lineCount = 30;
    // The opening stock over both stores, 110, 55 and 20 pieces, all at a cost of 10. The loop
    // below adds every line to these books, and the results are compared with them.
    std::map<QString, qdb::Decimal> qty, value0{{"G1", 1100}, {"G2", 550}, {"G3", 200}},
        held{{"G1", 110}, {"G2", 55}, {"G3", 20}};
    qdb::Decimal payable = 100;
    for (int b = 0; b < workstations * billsEach; ++b) {
        std::vector<Line> ls;
        for (int i = 0; i < lineCount; ++i) {
            const int g = (i * (b % 5 + 1) + b) % 3; // each bill meets the goods in another order
            // Quantities run from 1 to 5 and prices from 8 to 14, so the average cost really moves
            // from bill to bill.
            const int q = 1 + (i * 7 + b) % 5, p = 8 + (i + b) % 7;
            ls.push_back({goods[g], q, p, g < 2 ? "O1" : nullptr, g + 1});
            qty[QLatin1String(goods[g])] += q;
            value0[QLatin1String(goods[g])] += q * p;
            payable += q * p;
        }
        tradeBill(c, "CKJHCheck", QByteArray("R" + QByteArray::number(b)).constData(), 1, ls);
    }

    // Declared before the workstations, so it is destroyed after them: their destructors join
    // threads that still use the gate.
    StartGate start(workstations);
    // Held by pointer because each thread keeps the address of its Workstation, which must not
    // move when the vector grows.
    std::vector<std::unique_ptr<Workstation>> ws;
    for (int w = 0; w < workstations; ++w)
        ws.push_back(std::make_unique<Workstation>([&, w](qdb::Connection &db) {
            // The connection is already open here, so the time it takes to connect does not spread
            // the start.
            start.arrive_and_wait();
            // Every bill is audited exactly once: workstation 3, for example, takes R3, R11 and
            // R19, each in its own transaction.
            for (int k = 0; k < billsEach; ++k)
                qdb::inTransaction(db, [&] { auditReceipt(db, QStringLiteral("R%1").arg(w + k * workstations)); });
        }, &start));
    for (auto &w : ws) {
        w->join();
        EXPECT_TRUE(w->error.isEmpty()) << w->error.toStdString();
    }
    for (const char *g : goods) {
        const QString k = QLatin1String(g);
        EXPECT_EQ(stock(c, "S1", g) + stock(c, "S2", g), held[k] + qty[k]) << g;
        // each receipt rounds the average once, by at most half a unit of the
        // eighth decimal, whatever order the workstations posted in
        const qdb::Decimal exact = qdb::Decimal::div(value0[k], held[k] + qty[k], 12);
        // With 24 receipts the allowed difference is 24 x 0.000000005 = 0.00000012.
        EXPECT_LE((cost(c, g) - exact).abs(), qdb::Decimal::mul(workstations * billsEach, 0.000000005_dec, 9)) << g;
    }
    EXPECT_EQ(value(c, QStringLiteral("select NeedPay from JBSupplier")), payable);
    EXPECT_EQ(value(c, QStringLiteral("select InStoreQty from JHOrderDetail where OrderNo='O1' and SerialNo=1")), qty["G1"]);

    // the client loop (red reversals, return orders): each workstation takes
    // goods out line by line, its lines in its own order
    const qdb::Decimal before[] = {stock(c, "S1", "G1"), stock(c, "S1", "G2"), stock(c, "S1", "G3")};
    StartGate go(workstations);
    std::vector<std::unique_ptr<Workstation>> ws2;
    for (int w = 0; w < workstations; ++w)
        ws2.push_back(std::make_unique<Workstation>([&, w](qdb::Connection &db) {
            go.arrive_and_wait();
            qdb::DataSet ls;
            ls.addField(QStringLiteral("GoodsNo"), qdb::FieldType::String);
            ls.addField(QStringLiteral("Quantity"), qdb::FieldType::Decimal, 0, 4);
            ls.createDataSet();
            for (int i = 0; i < lineCount; ++i) {
                ls.append();
                // The start is shifted by the workstation's number, yet 30 lines over three goods
                // always give 10 pieces of each.
                ls.setValue(QStringLiteral("GoodsNo"), QLatin1String(goods[(i + w) % 3]));
                ls.setValue(QStringLiteral("Quantity"), 1);
                ls.post();
            }
            // All 30 lines are posted in one transaction, so the locks taken for them last to its
            // end and the workstations really get in each other's way.
            qdb::inTransaction(db, [&] { Postings(db, false, op).PostLinesStock(ls, QStringLiteral("S1"), InOut::Out, false); });
        }, &go));
    for (auto &w : ws2) {
        w->join();
        EXPECT_TRUE(w->error.isEmpty()) << w->error.toStdString();
    }
    // Each goods loses 8 x 30 / 3 = 80 pieces.
    for (int g = 0; g < 3; ++g)
        EXPECT_EQ(stock(c, "S1", goods[g]), before[g] - workstations * lineCount / 3) << goods[g];
}

// Red reversals posted from the client (stock, payable, then the source order's
// progress) while other workstations audit receipts of the same order through
// the procedures (order, stock, then payable). Each reversal locks its bill and
// the order first; nobody meets a deadlock and the books are exact.
TEST_F(PostingTest, RedReversalsBesideAuditsOfTheSameOrderEndExact)
{
    const int pairs = 4, lineCount = 30;
    const char *goods[] = {"G1", "G2"};
    qdb::Decimal qtyIn[2] = {0, 0}, payable = 100;
    // Stores a receipt of 30 lines alternating between G1 at 10 and G2 at 11, and returns its
    // worth. b decides which goods comes first; either way it holds 30 pieces of each, worth 630.
    const auto bill = [&](const QString &no, int b) {
        std::vector<Line> ls;
        qdb::Decimal amount;
        for (int i = 0; i < lineCount; ++i) {
            const int g = (i + b) % 2;
            ls.push_back({goods[g], 1 + i % 3, 10 + g, "O1", g + 1});
            amount += qdb::Decimal::mul(ls.back().qty, ls.back().price, 2);
        }
        tradeBill(c, "CKJHCheck", no.toUtf8().constData(), 1, ls);
        return amount;
    };
    for (int w = 0; w < pairs; ++w) {
        bill(QStringLiteral("RA%1").arg(w), w); // audited now, reversed below: nets to nothing
        auditReceipt(c, QStringLiteral("RA%1").arg(w));
        payable += bill(QStringLiteral("RB%1").arg(w), w + 1); // audited below
        // Repeats the pattern of RB, which was stored with b = w + 1; the two must be changed
        // together.
        for (int i = 0; i < lineCount; ++i)
            qtyIn[(i + w + 1) % 2] += 1 + i % 3;
    }
    // Read after the RA receipts were audited, so their goods are included and must leave again.
    const qdb::Decimal start[] = {stock(c, "S1", "G1"), stock(c, "S1", "G2")};
    const qdb::Decimal startIn[] = {value(c, QStringLiteral("select InStoreQty from JHOrderDetail where OrderNo='O1' and SerialNo=1")),
                              value(c, QStringLiteral("select InStoreQty from JHOrderDetail where OrderNo='O1' and SerialNo=2"))};

    // One place for each reversing and each auditing workstation; a smaller count would let some
    // start early.
    StartGate go(2 * pairs);
    std::vector<std::unique_ptr<Workstation>> ws;
    for (int w = 0; w < pairs; ++w) {
        ws.push_back(std::make_unique<Workstation>([&, w](qdb::Connection &db) {
            const QString no = QStringLiteral("RA%1").arg(w);
            qdb::DataSet red(&db);
            red.open(QStringLiteral("select GoodsNo, -Quantity as Quantity, Price, RelatedOrderNo, OrderSerialNo "
                                    "from CKJHCheckDetail where OrderNo=$1 order by SerialNo"),
                     {no});
            // Negative like the quantities, so adding it to the payable further down lowers the
            // balance.
            const qdb::Decimal amount = -value(db, QStringLiteral("select Amount from CKJHCheck where OrderNo=$1"), {no});
            go.arrive_and_wait();
            qdb::inTransaction(db, [&] {
                Postings p(db, false, op);
                // the source orders and the goods of the lines
                std::vector<BillRef> sources;
                QStringList goods;
                // One entry for each line, so O1 and the goods are repeated in the lists handed to
                // the locking calls.
                for (int r = 0; r < red.recordCount(); ++r) {
                    sources.push_back({QStringLiteral("JHOrder"), red.valueAt(r, red.fieldIndex(QStringLiteral("RelatedOrderNo"))).toString()});
                    goods << red.valueAt(r, red.fieldIndex(QStringLiteral("GoodsNo"))).toString();
                }
                EXPECT_EQ(p.LockBill(QStringLiteral("CKJHCheck"), no, sources).hasRed, 0);
                // Goods and then balances are locked before anything is posted. The audits beside
                // it go through order, stock and payable in that order, and taking locks in one
                // common order is what keeps two transactions from waiting for each other.
                p.LockGoods(goods);
                p.LockBalances({QStringLiteral("P1")}, {}, {});
                // The direction stays In; the negated quantities take the goods out.
                p.PostLinesStock(red, QStringLiteral("S1"), InOut::In, true);
                p.UpdateSupplierBalance(QStringLiteral("P1"), Balance::Payable, amount, Sign::Add);
                p.UpdateOrderFinish(red, 0, JX::Purchase, OrderLine::Source);
                p.UpdateLastBuyPrice(red, QDateTime(QDate(2026, 3, 2), QTime(10, 0)));
                // Marked in the same transaction and under the bill's lock, so a later reversal
                // would find the mark.
                db.execute(QStringLiteral("update CKJHCheck set HasRed=1 where OrderNo=$1"), {no});
            });
        }, &go));
        ws.push_back(std::make_unique<Workstation>([&, w](qdb::Connection &db) {
            go.arrive_and_wait();
            qdb::inTransaction(db, [&] { auditReceipt(db, QStringLiteral("RB%1").arg(w)); });
        }, &go));
    }
    for (auto &w : ws) {
        w->join();
        EXPECT_TRUE(w->error.isEmpty()) << w->error.toStdString();
    }
    // The RA bills were stored with b = w, hence (i + w) here. Both totals come to 4 x 30 = 120
    // for each goods, so stock and progress end where they started.
    for (int g = 0; g < 2; ++g) {
        qdb::Decimal reversed;
        for (int w = 0; w < pairs; ++w)
            for (int i = 0; i < lineCount; ++i)
                if ((i + w) % 2 == g)
                    reversed += 1 + i % 3;
        EXPECT_EQ(stock(c, "S1", goods[g]), start[g] - reversed + qtyIn[g]) << goods[g];
        EXPECT_EQ(value(c, QStringLiteral("select InStoreQty from JHOrderDetail where OrderNo='O1' and SerialNo=$1"), {g + 1}),
                  startIn[g] - reversed + qtyIn[g])
            << goods[g];
    }
    // Only the RB bills remain: 100 + 4 x 630 = 2620.
    EXPECT_EQ(value(c, QStringLiteral("select NeedPay from JBSupplier")), payable);
}
