// Auditing a 30-line purchase receipt (stock, cost price, last purchase price,
// order progress, payable, audit marks) through the posting procedures, against
// the same row changes written by hand as plain UPDATEs in one transaction, in
// the same run; and eight workstations auditing 30-line receipts at once against
// one workstation auditing as many alone.
#include "bench/support/Paired.h"
#include "documents/framework/Postings.h"
#include "platform/db/Connection.h"
#include "platform/db/SqlScript.h"
#include "tests/support/TestDb.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QSet>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <latch>
#include <thread>
#include <vector>

using bench::Clock;
using bench::seconds;
using namespace posting;

namespace {

const int kLines = 30;
int g_bill = 0;

// A firm of 2000 goods held in two stores and a supplier. Every receipt comes
// from a purchase order of its own, 30 lines over goods spread through the
// range, received in full.
const int kGoods = 2000;

void prepareFirm(qdb::Connection &c = testdb::conn())
{
    static QSet<QString> done;
    if (done.contains(c.params().database))
        return;
    c.executeBatch(QStringLiteral(
        "insert into JBGoods (GoodsNo, GoodsCode, GoodsName, CostPrice, StoreFlag) "
        "  select 'G' || lpad(i::text, 4, '0'), lpad(i::text, 5, '0'), '商品' || i, 10, 0 from generate_series(1, %1) i;"
        "insert into CKCurrStore (StoreNo, GoodsNo, Quantity, CostPrice, Amount, LoseQty) "
        "  select s, 'G' || lpad(i::text, 4, '0'), 1000, 10, 10000, 0 from generate_series(1, %1) i, unnest(array['S1','S2']) s;"
        "insert into JBSupplier (SupplierNo, NeedPay, AdvanceAmount) select 'P' || i, 0, 0 from generate_series(1, 8) i;"
        "analyze;").arg(kGoods));
    done.insert(c.params().database);
}

// A stored, unaudited 30-line receipt made from its own audited order: over
// goods spread through the range, or (sharedGoods) over the first 30 goods as
// every other such bill.
QString newReceipt(bool sharedGoods = false, qdb::Connection &c = testdb::conn(), const QString &supplier = QStringLiteral("P1"))
{
    ++g_bill;
    const QString no = QStringLiteral("R%1").arg(g_bill), order = QStringLiteral("O%1").arg(g_bill);
    c.execute(QStringLiteral(
        "with l as (select i, 'G' || lpad((case when $4 then i else (i * 67 + $3 * 13) % %1 + 1 end)::text, 4, '0') g, "
        "                  1 + mod(i + $3, 7) q, "
        "                  8 + mod(i * $3, 5) p from generate_series(1, 30) i), "
        "     h as (insert into JHOrder (OrderNo, SupplierNo, StoreNo, CheckFlag, FinishFlag) values ($2, $5, 'S1', 1, 0)), "
        "     o as (insert into JHOrderDetail (OrderNo, SerialNo, GoodsNo, Quantity, Price, InStoreQty) "
        "           select $2, i, g, q, p, 0 from l), "
        "     d as (insert into CKJHCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, Price, Amount, CKPrice, RelatedOrderNo, OrderSerialNo) "
        "           select $1, i, g, q, p, q * p, p, $2, i from l returning Amount) "
        "insert into CKJHCheck (OrderNo, OrderDate, SupplierNo, StoreNo, InOutTypeNo, Amount, CheckFlag, CheckMan, BillOrderNo, PostedFlag) "
        "select $1, now(), $5, 'S1', 1, sum(Amount), 0, '', $2, 0 from d").arg(kGoods),
                           {no, order, g_bill, sharedGoods, supplier});
    return no;
}

void auditByProcedures(qdb::Connection &c, const QString &no)
{
    Postings p(c, false, QStringLiteral("张三"));
    p.UpdateCKStock(no, QStringLiteral("CKJHCheck"), InOut::In, true, JX::Purchase, Marks::Keep, QString());
    p.UpdateJHPay(no, {0, 0, 0, 1, 0}, QStringLiteral("张三"));
}

// A receipt audited as its window audits it (the document base's action,
// docs/posting.md "Round trips"), in its two round trips and with the same
// statements: the first locks the bill and its order, writes the log line
// under a savepoint and reads the bill, its lines, the server's clock, the
// lines' versions and the order with what is open on its lines; the second
// sends the postings, the COMMIT and the window's reads of the audited bill.
// The goods are so held only for the server's time of the second, up to its
// COMMIT.
void auditAsWindow(qdb::Connection &c, const QString &no)
{
    const QString order = QStringLiteral("O") + no.mid(1); // (newReceipt's numbers)
    const Postings p(c, false, QStringLiteral("张三"));
    const QString versions =
        QStringLiteral("select string_agg(xmin::text, ',' order by SerialNo) from CKJHCheckDetail where OrderNo=?");
    std::vector<qdb::Connection::Statement> first =
        Postings::LockStatements(QStringLiteral("CKJHCheck"), no, {{QStringLiteral("JHOrder"), order}});
    const std::vector<qdb::Connection::Statement> reads{
        {QStringLiteral("savepoint doc_log"), {}},
        {QStringLiteral("insert into XTUserLog(UserNo,ActionDate,Computer,ActionContent) values(?,getdate(),?,?)"),
         {QStringLiteral("张三"), QStringLiteral("bench"), QString(QStringLiteral("审核单据") + no)}},
        {QStringLiteral("select * from CKJHCheck where OrderNo=?"), {no}},
        {QStringLiteral("select * from CKJHCheckDetail where OrderNo=? and GoodsNo is not null order by SerialNo"), {no}},
        {QStringLiteral("Select GetDate()"), {}},
        {versions, {no}},
        {QStringLiteral("select * from JHOrder where OrderNo in (?)"), {order}},
        {QStringLiteral("select OrderNo, SerialNo, (Abs(IsNull(Quantity,0))-Abs(IsNull(InStoreQty,0))) as Open "
                        "from JHOrderDetail where OrderNo in (?)"),
         {order}}};
    first.insert(first.end(), reads.begin(), reads.end());
    c.begin();
    try {
        c.queryAll(first);
        c.releaseSavepoint(QStringLiteral("doc_log"));
        for (const qdb::Connection::Statement &st :
             {p.UpdateCKStockStatement(no, QStringLiteral("CKJHCheck"), InOut::In, true, JX::Purchase, Marks::Keep, QString()),
              p.UpdateJHPayStatement(no, {0, 0, 0, 1, 0}, QStringLiteral("张三"))})
            c.executeLater(st.sql, st.params);
        c.commitThenRead({{QStringLiteral("select * from CKJHCheck where OrderNo=?"), {no}, true}, {versions, {no}, true}});
    } catch (...) {
        c.rollback();
        throw;
    }
}

// The same row changes, written by hand: stock, cost, last purchase price,
// order progress, finish flag, payable, audit marks; prepared once per
// connection, as the procedures' own statements are.
void auditByHand(qdb::Connection &c, const QString &no)
{
    const QVariantList p{no};
    c.execPrepared(QStringLiteral(
                  "update JBGoods g set CostPrice = (s.q * g.CostPrice + l.Quantity * l.Price) / (s.q + l.Quantity), "
                  "       LastBuyPrice = l.Price, LastBuyDate = now() "
                  "  from CKJHCheckDetail l, (select GoodsNo, sum(Quantity) q from CKCurrStore "
                  "                          where GoodsNo in (select GoodsNo from CKJHCheckDetail where OrderNo = $1) "
                  "                          group by GoodsNo) s "
                  " where l.OrderNo = $1 and g.GoodsNo = l.GoodsNo and s.GoodsNo = l.GoodsNo"),
              p);
    c.execPrepared(QStringLiteral("update CKCurrStore c set Quantity = c.Quantity + (case when c.StoreNo = 'S1' then l.Quantity else 0 end), "
                             "       CostPrice = g.CostPrice, Amount = (c.Quantity + (case when c.StoreNo = 'S1' then l.Quantity else 0 end)) * g.CostPrice "
                             "  from CKJHCheckDetail l, JBGoods g where l.OrderNo = $1 and c.GoodsNo = l.GoodsNo and g.GoodsNo = l.GoodsNo"),
              p);
    c.execPrepared(QStringLiteral("update JHOrderDetail d set InStoreQty = d.InStoreQty + l.Quantity from CKJHCheckDetail l "
                             " where l.OrderNo = $1 and d.OrderNo = l.RelatedOrderNo and d.SerialNo = l.OrderSerialNo"),
              p);
    c.execPrepared(QStringLiteral("update JHOrder h set FinishFlag = case when exists (select 1 from JHOrderDetail d "
                             "   where d.OrderNo = h.OrderNo and d.InStoreQty < d.Quantity) then 0 else 1 end "
                             " where h.OrderNo = (select BillOrderNo from CKJHCheck where OrderNo = $1)"),
              p);
    c.execPrepared(QStringLiteral("update JBSupplier set NeedPay = NeedPay + (select Amount from CKJHCheck where OrderNo = $1) where SupplierNo = 'P1'"),
              p);
    c.execPrepared(QStringLiteral("update CKJHCheck set CheckFlag = 1, CheckMan = '张三', CheckDate = now(), PostedFlag = 5 where OrderNo = $1"),
                    p);
}

// Each iteration audits one receipt each way, the two in turns first, so that
// the ratio of the medians is not bent by the other load on the server.
void BM_AuditReceipt30Lines(benchmark::State &state)
{
    prepareFirm();
    qdb::Connection &c = testdb::conn();
    std::vector<double> procedures, hand;
    bool procFirst = true;
    // the bills are stored first, and the statistics taken, so that both ways
    // run on the plans of a firm in use
    std::vector<QString> bills;
    for (benchmark::IterationCount i = 0; i < 2 * state.max_iterations; ++i)
        bills.push_back(newReceipt());
    c.execute(QStringLiteral("analyze"));
    size_t next = 0;
    for (auto _ : state) {
        const QString a = bills[next++], b = bills[next++];
        double tp = 0, th = 0;
        const auto byProcedures = [&] {
            const auto t0 = Clock::now();
            qdb::inTransaction(c, [&] { auditByProcedures(c, a); });
            tp = seconds(t0, Clock::now());
        };
        const auto byHand = [&] {
            const auto t0 = Clock::now();
            qdb::inTransaction(c, [&] { auditByHand(c, b); });
            th = seconds(t0, Clock::now());
        };
        if (procFirst) {
            byProcedures();
            byHand();
        } else {
            byHand();
            byProcedures();
        }
        procFirst = !procFirst;
        procedures.push_back(tp);
        hand.push_back(th);
        state.SetIterationTime(tp);
    }
    bench::Paired{procedures, hand}.report(state, "procedures", "plain_updates");
}
BENCHMARK(BM_AuditReceipt30Lines)->Iterations(300)->UseManualTime()->Unit(benchmark::kMillisecond);

// Where the server's backends of a run were found, sampled every 5 ms from
// pg_stat_activity while they post: on the processor (no wait event), waiting
// for another transaction's row (Lock:transactionid), for a tuple lock
// (Lock:tuple), for the write-ahead log (LWLock:WAL*, IO:WAL*), or elsewhere.
struct Waits {
    double cpu = 0, txLock = 0, tupleLock = 0, wal = 0, other = 0;
    double total() const { return cpu + txLock + tupleLock + wal + other; }
    void add(const Waits &w)
    {
        cpu += w.cpu, txLock += w.txLock, tupleLock += w.tupleLock, wal += w.wal, other += w.other;
    }
};

// Updates of a table's rows, and the HOT ones among them.
struct Updates {
    double all = 0, hot = 0;
    Updates operator-(const Updates &o) const { return {all - o.all, hot - o.hot}; }
    void add(const Updates &o) { all += o.all, hot += o.hot; }
    double hotPct() const { return all > 0 ? 100 * hot / all : 0; }
};

// The updates of the goods rows and of the stock rows so far (the server's
// statistics, as the backends that made them have reported them).
std::pair<Updates, Updates> goodsUpdates(qdb::Connection &db)
{
    db.execute(QStringLiteral("select pg_stat_clear_snapshot()"));
    const qdb::Result r = db.query(QStringLiteral("select relname::text, n_tup_upd, n_tup_hot_upd from pg_stat_user_tables "
                                                  "where relname in ('jbgoods', 'ckcurrstore')"));
    std::pair<Updates, Updates> u;
    for (int i = 0; i < r.rowCount(); ++i)
        (r.value(i, 0).toString() == QLatin1String("jbgoods") ? u.first : u.second) =
            Updates{r.value(i, 1).toDouble(), r.value(i, 2).toDouble()};
    return u;
}

// What a run of auditing gives: its bills per second, the processor time of
// its workstations' server processes per bill (read from /proc: the server
// runs on this machine; 0 where it cannot be read) and their waits.
struct RunFigures {
    double billsPerSecond = 0, cpuMsPerBill = 0;
    Waits waits;
    // row versions written to the goods rows and to the stock rows, and how
    // many of them stayed on their row's page (HOT: no index entry added)
    Updates goods, stock;
};

// Processor time (user + system) of a process in milliseconds, -1 unknown.
double processCpuMs(long long pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = f.readAll();
    // the fields after the command's name (which may hold blanks): state is the
    // third field, utime and stime the 14th and 15th
    const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (rest.size() < 13)
        return -1;
    return (rest[11].toDouble() + rest[12].toDouble()) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// Audits the bills by that many workstations at once, each its share in turn,
// on the database of params, as the window audits them.
RunFigures auditAll(const qdb::ConnectParams &params, const std::vector<QString> &nos, int workstations)
{
    const size_t each = nos.size() / size_t(workstations);
    std::latch ready(workstations + 1);
    std::atomic<int> failed{0};
    std::atomic<bool> done{false};
    std::vector<long long> pids(size_t(workstations), 0);
    std::vector<double> cpuEnd(size_t(workstations), -1); // read before its connection closes
    qdb::Connection stats;
    stats.open(params);
    const auto [goods0, stock0] = goodsUpdates(stats);
    std::vector<std::thread> ts;
    for (int w = 0; w < workstations; ++w)
        ts.emplace_back([&, w] {
            qdb::Connection db;
            db.open(params);
            pids[size_t(w)] = db.query(QStringLiteral("select pg_backend_pid()")).value(0, 0).toLongLong();
            ready.arrive_and_wait();
            for (size_t k = 0; k < each; ++k) {
                try {
                    auditAsWindow(db, nos[size_t(w) * each + k]);
                } catch (const qdb::DbError &) {
                    ++failed;
                }
            }
            cpuEnd[size_t(w)] = processCpuMs(pids[size_t(w)]);
        });
    ready.arrive_and_wait();
    QStringList pidList;
    double cpu0 = 0;
    for (long long pid : pids) {
        pidList << QString::number(pid);
        cpu0 += processCpuMs(pid);
    }
    RunFigures f;
    std::thread sampler([&] {
        qdb::Connection db;
        db.open(params);
        const QVariantList arg{QStringLiteral("{%1}").arg(pidList.join(QLatin1Char(',')))};
        while (!done) {
            const qdb::Result r = db.query(QStringLiteral("select coalesce(wait_event_type, ''), coalesce(wait_event, '') "
                                                          "from pg_stat_activity where pid = any($1::int[]) and state = 'active'"),
                                           arg);
            for (int i = 0; i < r.rowCount(); ++i) {
                const QString type = r.value(i, 0).toString(), event = r.value(i, 1).toString();
                if (type.isEmpty())
                    ++f.waits.cpu;
                else if (type == QLatin1String("Lock") && event == QLatin1String("transactionid"))
                    ++f.waits.txLock;
                else if (type == QLatin1String("Lock") && event == QLatin1String("tuple"))
                    ++f.waits.tupleLock;
                else if (event.startsWith(QLatin1String("WAL")))
                    ++f.waits.wal;
                else
                    ++f.waits.other;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    const auto t0 = Clock::now();
    for (auto &t : ts)
        t.join();
    const double s = seconds(t0, Clock::now());
    double cpu1 = 0;
    bool known = cpu0 >= 0;
    for (double ms : cpuEnd) {
        known = known && ms >= 0;
        cpu1 += ms;
    }
    done = true;
    sampler.join();
    if (failed)
        throw qdb::DbError(QStringLiteral("a posting failed"));
    // a backend reports its statistics when its session ends
    for (int i = 0; i < 200 && stats.query(QStringLiteral("select 1 from pg_stat_activity where pid = any($1::int[])"),
                                           {QStringLiteral("{%1}").arg(pidList.join(QLatin1Char(',')))})
                                       .rowCount() > 0;
         ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto [goods1, stock1] = goodsUpdates(stats);
    f.goods = goods1 - goods0;
    f.stock = stock1 - stock0;
    f.billsPerSecond = double(nos.size()) / s;
    f.cpuMsPerBill = known ? (cpu1 - cpu0) / double(nos.size()) : 0;
    return f;
}

// 200 receipts of 30 lines for the same store, stored on the database of c,
// over the same 30 goods (shared) or goods spread through the range; all for
// the same supplier, or (suppliers) each eighth of them for a supplier of its
// own, so that eight workstations share no balance.
std::vector<QString> storedReceipts(qdb::Connection &c, bool shared, bool suppliers = false, int bills = 200)
{
    prepareFirm(c);
    std::vector<QString> nos;
    for (int i = 0; i < bills; ++i)
        nos.push_back(newReceipt(shared, c, QStringLiteral("P%1").arg(suppliers ? i * 8 / bills + 1 : 1)));
    c.execute(QStringLiteral("analyze"));
    return nos;
}

// The server's figures of a side's runs as counters <prefix>…: processor ms
// per bill (median), where its processes were found (per cent of the samples
// of all runs) and the share of the goods and stock rows' updates that stayed
// on their page.
void reportRuns(benchmark::State &state, const std::string &prefix, const std::vector<RunFigures> &runs)
{
    std::vector<double> cpu;
    Waits w;
    Updates goods, stock;
    for (const RunFigures &f : runs) {
        cpu.push_back(f.cpuMsPerBill);
        w.add(f.waits);
        goods.add(f.goods);
        stock.add(f.stock);
    }
    const double n = std::max(1.0, w.total());
    state.counters[prefix + "cpu_ms_bill"] = bench::median(cpu);
    state.counters[prefix + "cpu_pct"] = 100 * w.cpu / n;
    state.counters[prefix + "txlock_pct"] = 100 * w.txLock / n;
    state.counters[prefix + "tuple_pct"] = 100 * w.tupleLock / n;
    state.counters[prefix + "wal_pct"] = 100 * w.wal / n;
    state.counters[prefix + "other_pct"] = 100 * w.other / n;
    state.counters[prefix + "goods_hot_pct"] = goods.hotPct();
    state.counters[prefix + "stock_hot_pct"] = stock.hotPct();
}

// Auditing 200 receipts of 30 lines each for the same supplier and store: by
// eight workstations at once, 25 each, against one workstation auditing 200
// bills of the same kind alone, in turns first in every repetition; the ratio
// is the bills per second of the eight over those of the one. Over goods of
// their own (argument 0) the eight should go about eight times as fast as the
// one, less what they share (the supplier's balance, the order numbering);
// all over the same 30 goods (1) they have to wait for each other and should
// not go slower than the one. Over goods and suppliers of their own (2) they
// share only the store and the machine.

void BM_EightWorkstationsAgainstOne(benchmark::State &state)
{
    const bool shared = state.range(0) == 1, suppliers = state.range(0) == 2;
    qdb::Connection &c = testdb::conn();
    std::vector<RunFigures> eight, one;
    try {
        // seconds per bill, so that the iteration's time is the eight's
        const auto run = [&](int workstations, std::vector<RunFigures> &runs) {
            runs.push_back(auditAll(c.params(), storedReceipts(c, shared, suppliers), workstations));
            return 1 / runs.back().billsPerSecond;
        };
        bench::alternate(state, [&] { return run(8, eight); }, [&] { return run(1, one); })
            .report(state, "eight_per_bill", "one_per_bill", true);
    } catch (const qdb::DbError &e) {
        state.SkipWithError(e.what());
        return;
    }
    reportRuns(state, "eight_", eight);
    reportRuns(state, "one_", one);
    state.SetLabel(shared ? "the same 30 goods" : suppliers ? "goods and suppliers of their own" : "goods of their own");
}
BENCHMARK(BM_EightWorkstationsAgainstOne)->Arg(0)->Arg(1)->Arg(2)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// 1, 2, 4 or 8 workstations (first argument) auditing 200 receipts on the same
// 30 goods (second argument 1) or goods of their own (0): bills per second,
// the server's processor time per bill, where its processes were found and
// how many of the goods' and stock rows' updates stayed on their page, this
// build ("now") against a set of an earlier build, in turns first in every
// repetition. The earlier set is this build's with the script named by
// QUENDO_BENCH_EARLIER_SQL run on it (an earlier build's posting procedures,
// say `git show <commit>:db/account/320_posting_core.sql`, after whatever drops
// the change of a signature needs; docs/latency.md "The keys as text in "C""
// pairs the keys citext so); without it, the machine-made keys text in the
// database's ICU collation (the collation alone, against "C").
void BM_PostingWorkstations(benchmark::State &state)
{
    const int workstations = int(state.range(0));
    const bool shared = state.range(1) == 1;
    qdb::Connection &c = testdb::conn();
    static qdb::Connection earlier;
    std::vector<RunFigures> now, before;
    try {
        if (!earlier.isOpen()) {
            earlier.open(testdb::server().params(testdb::createDatabase(QStringLiteral("earlier"))));
            const QString script = qEnvironmentVariable("QUENDO_BENCH_EARLIER_SQL");
            if (!script.isEmpty())
                earlier.executeBatch(qdb::readScriptFile(script));
            else
                earlier.execute(QStringLiteral("select P_SetColumnType(array['orderno', 'billorderno', 'relatedorderno', "
                                               "'relateorderno', 'returnorderno', 'payorderno', 'jhpayorderno', "
                                               "'xsreceiveorderno', 'ckjhcheckorderno', 'ckxscheckorderno', 'manuorderno', "
                                               "'mplanorderno', 'wholeorderno', 'pdorderno', 'pdrelateorderno', 'goodsno', "
                                               "'cgoodsno', 'storeno', 'instoreno', 'outstoreno', 'clientno', 'supplierno'], "
                                               "'text', 'default')"));
        }
        const auto side = [&](qdb::Connection &db, std::vector<RunFigures> &runs) {
            runs.push_back(auditAll(db.params(), storedReceipts(db, shared), workstations));
            return 1 / runs.back().billsPerSecond;
        };
        bench::alternate(state, [&] { return side(c, now); }, [&] { return side(earlier, before); })
            .report(state, "now_per_bill", "earlier_per_bill", true);
    } catch (const qdb::DbError &e) {
        state.SkipWithError(e.what());
        return;
    }
    state.counters["now_bills_s"] = 1000 / state.counters["now_per_bill_ms"];
    state.counters["earlier_bills_s"] = 1000 / state.counters["earlier_per_bill_ms"];
    reportRuns(state, "now_", now);
    reportRuns(state, "earlier_", before);
    state.SetLabel(shared ? "the same 30 goods" : "goods of their own");
}
BENCHMARK(BM_PostingWorkstations)
    ->ArgsProduct({{1, 2, 4, 8}, {1, 0}})
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
