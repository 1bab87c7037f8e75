// Planning windows on large firms, each against its bare baseline in turns
// first in every repetition (bench/support/Paired.h):
//   - "物料清单" on 300 finished goods whose trees hold 30,000 nodes (five
//     levels, parts shared between parents): "查 询" to the filled tree against
//     one recursive query returning the nodes in tree order plus building the
//     same items;
//   - "MRP运算" of 200 plans over a six-level bill of 5,000 goods with stock and
//     open orders: "运  算" to its commit against one read each of the edges,
//     the stock and the events plus the one insert of the same rows under a
//     number drawn as the run draws it;
//   - "销售订单需求整合" of 2,000 chosen lines over 500 goods: "下一步" to page 2
//     against one read each of the stock, the safety stock and the events plus
//     replacing the goods' rows by the same rows in one insert.
#include "bench/support/BenchLogin.h"
#include "bench/support/ModuleArea.h"
#include "bench/support/Paired.h"
#include "documents/production/MRPCalculate.h"
#include "documents/production/PlanningForms.h"
#include "documents/production/SCBom.h"
#include "documents/production/SCSOmrpBala.h"
#include "platform/db/DataSet.h"
#include "shell/core/ProAndFunc.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <benchmark/benchmark.h>

namespace {

// Times three planning windows through their own click handlers and sets each against hand-written
// SQL that does comparable database work on the same data. Each benchmark first loads its firm
// once per process, then opens the window in a module area and hands two closures to
// bench::alternate, one for the window and one for the baseline. The MRP and consolidation
// benchmarks run the window once untimed and keep the rows it stored, so that the baseline can
// insert the same rows. All three share this one connection, and so its session, temporary tables
// and data. Only the closures' bench::timed parts are measured; counting, deleting and resetting
// stay outside.
qdb::Connection &db() { return DMFM.PADOConnetion1; }

// The values one per line, for string_to_array(?, chr(10)).
QString lines(const QStringList &v) { return v.join(QLatin1Char('\n')); }

// ---------------------------------------------------------------- the tree

// 300 finished goods P0001.. (codes with a P; the parts' have none), each of
// three of 150 assemblies, each of those of two of 200 subassemblies, of three
// of 300 parts, of four of 400 raw materials: 100 nodes under every finished
// goods, 30,000 in all, every part under several parents.
void prepareTree()
{
    // The benchmark function is entered again for each repetition, while the data stays in the
    // database. A second load would fail on the existing temporary table lv, so the flag lets the
    // batch run once per process.
    static bool done = false;
    if (done)
        return;
    BenchLogIn();
    // In lv, l is the level, n the goods on it, k the children of each and pre the code's prefix.
    // Child j of goods i is (i * 7 + j) % c.n + 1, which stays within 1..c.n: P0001 gets
    // assemblies 8, 9 and 10 in quantities 1, 2 and 3. The 900 edges of the top level fall on 150
    // assemblies, six parents each. One tree counts 1 + 3 + 6 + 18 + 72 = 100 nodes. The raw
    // materials need no edges, as no level 5 exists to join.
    db().executeBatch(QStringLiteral(
        "create temp table lv (l int, n int, k int, pre text);"
        "insert into lv values (0, 300, 3, 'P'), (1, 150, 2, 'A'), (2, 200, 3, 'B'), (3, 300, 4, 'C'), (4, 400, 0, 'R');"
        "insert into JBGoods (GoodsNo, GoodsCode, GoodsName, Model, BaseUnit, CostPrice, StopFlag, CombineFlag)"
        " select 'T' || l || '-' || i, pre || lpad(i::text, 4, '0'), '物料' || pre || i, 'M' || i, '个', 1, 0, 1"
        " from lv, generate_series(1, n) i;"
        "insert into JBGoodsCombine (GoodsNo, CGoodsNo, Quantity, LoseRate)"
        " select 'T' || p.l || '-' || i, 'T' || c.l || '-' || ((i * 7 + j) % c.n + 1), j + 1, 0"
        " from lv p join lv c on c.l = p.l + 1, generate_series(1, p.n) i, generate_series(0, p.k - 1) j;"
        "analyze JBGoods; analyze JBGoodsCombine;"));
    done = true;
}

// The items of the tree from rows in tree order: level, name, model, quantity
// per unit of the parent, unit.
void build(QTreeWidget &tree, const qdb::Result &r)
{
    // Clearing deletes the items of the previous turn, and since build runs inside the timed part,
    // that cost counts towards the baseline.
    tree.clear();
    // Holds the open branch, from the root down to the item added last. The pointers are borrowed:
    // the tree owns the items through their parents.
    std::vector<QTreeWidgetItem *> path;
    for (int i = 0; i < r.rowCount(); ++i) {
        const int level = r.value(i, 0).toInt();
        const QString text = level == 0 ? QString(r.value(i, 1).toString() + QStringLiteral("  ") + r.value(i, 2).toString())
                                        : QString(r.value(i, 1).toString() + QLatin1Char(' ') + r.value(i, 2).toString() +
                                                  QStringLiteral("  ") + r.value(i, 3).toString() + QLatin1Char(' ') +
                                                  r.value(i, 4).toString());
        // Cutting the branch to the row's level leaves its parent at the back. With levels 0, 1,
        // 2, 1 the last row finds three entries, cuts them to one and hangs under the root. This
        // needs rows in tree order whose level rises by at most one; a skipped level would fill
        // the gap with null pointers and give a null parent.
        path.resize(level);
        auto *item = level == 0 ? new QTreeWidgetItem(&tree) : new QTreeWidgetItem(path.back());
        item->setText(0, text);
        // Column 5 is the goods number, kept with the item because the visible text shows only
        // name, model, quantity and unit.
        item->setData(0, Qt::UserRole, r.value(i, 5));
        path.push_back(item);
    }
    tree.expandAll();
}

// The sort key sk collects the goods codes from the root down. PostgreSQL sorts an array before
// the longer arrays it begins, so a parent comes right before its subtree, the order build relies
// on. Siblings need distinct codes, or their subtrees would mix. Only the finished goods' codes
// hold a P, so parts do not become roots of their own. The recursion ends where a goods has no
// parts; a bill containing itself would never end, as union all drops no repeats.
const QString kTreeQuery = QStringLiteral(
    "with recursive t(lvl, sk, g, qty) as ("
    " select 0, array[j.GoodsCode::text], j.GoodsNo, null::numeric from JBGoods j"
    "  where j.GoodsNo in (select GoodsNo from JBGoodsCombine) and strpos(j.GoodsCode::text, $1::text) > 0"
    " union all"
    " select t.lvl + 1, t.sk || j.GoodsCode::text, c.CGoodsNo, c.Quantity from t"
    "  join JBGoodsCombine c on c.GoodsNo = t.g join JBGoods j on j.GoodsNo = c.CGoodsNo)"
    " select t.lvl, j.GoodsName, j.Model, t.qty::numeric(18,0), j.BaseUnit, t.g from t join JBGoods j on j.GoodsNo = t.g"
    " order by t.sk");

// The window's tree and the bare tree are both rebuilt in every turn, and the node counts of the
// last turn decide whether the result stands.
void BM_BomTree30000(benchmark::State &state)
{
    prepareTree();
    bench::ModuleArea area;
    auto *f = new TfrmSCBom(&area.host);
    // The code filter has to match the baseline's parameter, otherwise the two sides would build
    // different trees.
    f->suiEdtOrderNo->setText(QStringLiteral("P"));
    f->Show();
    QTreeWidget bare;
    int nodes = 0, bareNodes = 0;
    const auto count = [](QTreeWidget &t) {
        int n = 0;
        // The iterator walks the whole tree depth first, children included, so the count covers
        // all levels and not just the 300 roots.
        for (QTreeWidgetItemIterator it(&t); *it; ++it)
            ++n;
        return n;
    };
    bench::alternate(
        state,
        [&] {
            // The click covers query and tree building together. Counting 30,000 items follows
            // after the clock has stopped.
            const double s = bench::timed([&] { f->suiBtQuery->click(); });
            nodes = count(*f->suitreeBase);
            return s;
        },
        [&] {
            // The query is evaluated as build's argument within the timed lambda, so reading and
            // item creation are both measured, as they are for the click.
            const double s = bench::timed([&] { build(bare, db().query(kTreeQuery, {QStringLiteral("P")})); });
            bareNodes = count(bare);
            return s;
        })
        .report(state, "tree", "query");
    state.counters["nodes"] = nodes;
    if (nodes != 30000 || bareNodes != 30000)
        state.SkipWithError("the trees do not hold the 30,000 nodes");
    f->Close();
    bench::settle();
}

// ---------------------------------------------------------------- the MRP run

// 5,000 goods on six levels (200, 400, 600, 900, 1,300 and 1,600 goods), every
// goods above the last made of three of the level below, shared; each goods
// 50 in the planning store; an open purchase-order line for every raw
// material, an open sales-order line for every goods of level 1; an audited
// plan of 100 for each of the 200 finished goods.
void prepareMrp()
{
    // Guards the load as in prepareTree. The temporary table is called mv because lv may already
    // exist in the same session.
    static bool done = false;
    if (done)
        return;
    BenchLogIn();
    // Child j of goods i is (i * 5 + j * 3) % c.n + 1: M0-1 is made of M1-6, M1-9 and M1-12 in
    // quantities 1, 2 and 3, each with a LoseRate of 2. The five upper levels hold 3,400 goods and
    // so give 10,200 edges. Order lines are dealt out by modulo, ten to each of the 160 purchase
    // orders and ten to each of the 40 sales orders. The plans finish 10 to 29 days from now, so
    // the dates move with the day of the run.
    db().executeBatch(QStringLiteral(
        "create temp table mv (l int, n int);"
        "insert into mv values (0, 200), (1, 400), (2, 600), (3, 900), (4, 1300), (5, 1600);"
        "insert into JBGoods (GoodsNo, GoodsCode, GoodsName, BaseUnit, CostPrice, StopFlag, CombineFlag, MinStorage)"
        " select 'M' || l || '-' || i, 'm' || l || lpad(i::text, 5, '0'), '料' || l || '-' || i, '个', 1, 0, 1, 5"
        " from mv, generate_series(1, n) i;"
        "insert into JBGoodsCombine (GoodsNo, CGoodsNo, Quantity, LoseRate)"
        " select 'M' || p.l || '-' || i, 'M' || c.l || '-' || ((i * 5 + j * 3) % c.n + 1), j + 1, 2"
        " from mv p join mv c on c.l = p.l + 1, generate_series(1, p.n) i, generate_series(0, 2) j;"
        "insert into JBStore (StoreNo, StoreCode, StoreName, MrpFlag) values ('MS', 'MS', '计划仓', 1);"
        "insert into CKCurrStore (StoreNo, GoodsNo, Quantity, CostPrice, Amount, LoseQty)"
        " select 'MS', 'M' || l || '-' || i, 50, 1, 50, 0 from mv, generate_series(1, n) i;"
        "insert into JHOrder (OrderNo, OrderDate, DeliveryDate, CheckFlag)"
        " select 'MJ' || i, now(), now() + i * interval '1 hour', 1 from generate_series(1, 160) i;"
        "insert into JHOrderDetail (OrderNo, SerialNo, GoodsNo, Quantity, InStoreQty)"
        " select 'MJ' || (i % 160 + 1), i, 'M5-' || i, 500, 0 from generate_series(1, 1600) i;"
        "insert into XSOrder (OrderNo, OrderDate, DeliveryDate, CheckFlag)"
        " select 'MX' || i, now(), now() + i * interval '1 day', 1 from generate_series(1, 40) i;"
        "insert into XSOrderDetail (OrderNo, SerialNo, GoodsNo, Quantity, OutStoreQty, PlanFlag)"
        " select 'MX' || (i % 40 + 1), i, 'M1-' || i, 30, 0, 0 from generate_series(1, 400) i;"
        "insert into SCMPlan (OrderNo, OrderDate, GoodsNo, Quantity, FinishDate, CheckFlag, ManuQuantity, StopFlag)"
        " select 'MP' || lpad(i::text, 4, '0'), now(), 'M0-' || i, 100, now() + (10 + i % 20) * interval '1 day', 1, 0, 0"
        " from generate_series(1, 200) i;"
        "analyze JBGoods; analyze JBGoodsCombine; analyze CKCurrStore; analyze JHOrderDetail; analyze XSOrderDetail;"
        " analyze SCMPlan;"));
    done = true;
}

// The untimed first run supplies the rows the baseline inserts and the row count the timed runs
// are checked against. Each run is deleted again, so both sides meet the tables in the same state.
void BM_MrpRun200(benchmark::State &state)
{
    prepareMrp();
    bench::ModuleArea area;
    auto *f = new TfrmMRPCalculate(&area.host);
    f->Show();
    planning::TickAll(*f->dtsMrpCalculate, true);
    f->suiCheckBox1->setChecked(true);
    f->suiCheckBox2->setChecked(true);
    // the rows of one run, for the baseline to store again
    const QString first = f->suiButton1Click();
    // SerialNo order matters, because the baseline numbers its rows by their position. All values
    // are read as text so that they can travel as joined lines; an absent BillOrderNo becomes an
    // empty line here and is turned back into null by the insert.
    const qdb::Result stored = db().query(
        QStringLiteral("select GoodsNo, Quantity::text, OrderName, coalesce(BillOrderNo, ''), WorkDate::text, InOutFlag::text,"
                       " LevelNo::text from SCMrpDetail where OrderNo = ? order by SerialNo"),
        {first});
    // Turns the rows into seven parallel columns, entry i of each belonging to row i. A value
    // holding a line break would shift its column against the others.
    std::vector<QStringList> cols(7);
    for (int i = 0; i < stored.rowCount(); ++i)
        for (int c = 0; c < 7; ++c)
            cols[c] << stored.value(i, c).toString();
    QStringList goods, plans;
    for (int r = 0; r < f->dtsMrpCalculate->recordCount(); ++r)
        plans << f->dtsMrpCalculate->valueAt(r, f->dtsMrpCalculate->fieldIndex(QStringLiteral("OrderNo"))).toString();
    // The underscore stands for the level digit, so the pattern takes M0-1 to M5-1600 and passes
    // over the T and K goods of the other two benchmarks.
    const qdb::Result all = db().query(QStringLiteral("select GoodsNo from JBGoods where GoodsNo like 'M_-%'"));
    for (int i = 0; i < all.rowCount(); ++i)
        goods << all.value(i, 0).toString();
    const auto drop = [](const QString &no) {
        db().execute(QStringLiteral("delete from SCMrpDetail where OrderNo = ?"), {no});
        db().execute(QStringLiteral("delete from SCMrp where OrderNo = ?"), {no});
    };
    // The first run's rows are already in memory. Removing them here keeps them from weighing on
    // the timed turns.
    drop(first);
    // Each use of this text adds one placeholder, so the number of uses in a statement must agree
    // with the joined lists bound to it, in the same order.
    const QString arr = QStringLiteral("string_to_array(?, chr(10))");
    int rows = 0;
    bench::alternate(
        state,
        [&] {
            QString no;
            // Only the run itself is timed. The number it returns is then used to count its rows
            // and to delete them, which must happen in that order.
            const double s = bench::timed([&] { no = f->suiButton1Click(); });
            rows = db().scalar(QStringLiteral("select count(*) from SCMrpDetail where OrderNo = ?"), {no}).toInt();
            drop(no);
            return s;
        },
        [&] {
            QString no;
            const double s = bench::timed([&] {
                // One transaction gives the baseline a single commit for drawing the number,
                // reading and inserting. The draw comes first because both inserts need the
                // number.
                qdb::inTransaction(db(), [&] {
                    // a number drawn as the run draws it (the rows' keys follow the last run's)
                    no = planning::DrawNumber(db(), QStringLiteral("MrpCal"));
                    // Taking the row count and passing it to DoNotOptimize keeps the otherwise
                    // unused result from being discarded by the compiler.
                    benchmark::DoNotOptimize(
                        db().query(QStringLiteral("select GoodsNo, CGoodsNo, Quantity, LoseRate from JBGoodsCombine")).rowCount());
                    benchmark::DoNotOptimize(db().query(QStringLiteral("select GoodsNo, Quantity from P_MrpStock(") + arr +
                                                            QStringLiteral("::citext[])"),
                                                        {lines(goods)})
                                                 .rowCount());
                    benchmark::DoNotOptimize(db().query(QStringLiteral("select * from P_MrpEvents(") + arr +
                                                            QStringLiteral("::citext[], ") + arr +
                                                            QStringLiteral("::citext[], false)"),
                                                        {lines(goods), lines(plans)})
                                                 .rowCount());
                    db().execute(QStringLiteral("insert into SCMrp (OrderNo, OrderDate) values (?, now())"), {no});
                    // The first placeholder takes the run's number and the seven arrays take the
                    // columns in the order of the select that filled them. Unnesting them side by
                    // side rebuilds the rows, and the ordinality n becomes SerialNo, starting at
                    // 1.
                    db().execute(QStringLiteral("insert into SCMrpDetail (OrderNo, SerialNo, GoodsNo, Quantity, OrderName, "
                                                "BillOrderNo, WorkDate, InOutFlag, LevelNo) select ?, n, g, q::numeric, "
                                                "o, nullif(b, ''), d::timestamp, f::smallint, l::integer from unnest(") +
                                     QStringList(7, arr).join(QStringLiteral(", ")) +
                                     QStringLiteral(") with ordinality as u(g, q, o, b, d, f, l, n)"),
                                 {no, lines(cols[0]), lines(cols[1]), lines(cols[2]), lines(cols[3]), lines(cols[4]),
                                  lines(cols[5]), lines(cols[6])});
                });
            });
            drop(no);
            return s;
        })
        .report(state, "run", "bare");
    state.counters["rows"] = rows;
    // Compares the last timed run with the first one. The test for zero catches the case where
    // both stored nothing and would otherwise agree.
    if (rows == 0 || rows != stored.rowCount())
        state.SkipWithError("the run stored other rows than the first");
    f->Close();
    bench::settle();
}

// ---------------------------------------------------------------- the consolidation

// 500 combination goods, 20 in the planning store each, a safety stock of 5
// and an open purchase-order line each; 200 audited sales orders of 10 lines
// (2,000 lines, four per goods), delivery spread over 200 days.
void prepareConsolidation()
{
    static bool done = false;
    if (done)
        return;
    BenchLogIn();
    db().executeBatch(QStringLiteral(
        "insert into JBGoods (GoodsNo, GoodsCode, GoodsName, BaseUnit, CostPrice, StopFlag, CombineFlag, MinStorage)"
        " select 'K' || i, 'k' || lpad(i::text, 4, '0'), '成品' || i, '个', 1, 0, 1, 5 from generate_series(1, 500) i;"
        "insert into JBStore (StoreNo, StoreCode, StoreName, MrpFlag) values ('KS', 'KS', '成品仓', 1);"
        "insert into CKCurrStore (StoreNo, GoodsNo, Quantity, CostPrice, Amount, LoseQty)"
        " select 'KS', 'K' || i, 20, 1, 20, 0 from generate_series(1, 500) i;"
        "insert into JHOrder (OrderNo, OrderDate, DeliveryDate, CheckFlag)"
        " select 'KJ' || i, now(), now() + i * interval '1 day', 1 from generate_series(1, 50) i;"
        "insert into JHOrderDetail (OrderNo, SerialNo, GoodsNo, Quantity, InStoreQty)"
        " select 'KJ' || (i % 50 + 1), i, 'K' || i, 15, 0 from generate_series(1, 500) i;"
        "insert into XSOrder (OrderNo, OrderDate, DeliveryDate, CheckFlag)"
        " select 'KX' || lpad(i::text, 4, '0'), now(), now() + i * interval '1 day', 1 from generate_series(1, 200) i;"
        "insert into XSOrderDetail (OrderNo, SerialNo, GoodsNo, Quantity, OutStoreQty, PlanFlag)"
        " select 'KX' || lpad(i::text, 4, '0'), k, 'K' || ((i * 10 + k) % 500 + 1), 8, 0, 0"
        " from generate_series(1, 200) i, generate_series(1, 10) k;"
        "analyze JBGoods; analyze CKCurrStore; analyze JHOrderDetail; analyze XSOrderDetail;"));
    done = true;
}

// Choosing the lines and one untimed pass come first, so that the planning rows exist before the
// turns begin. From then on both sides replace the rows of the same goods, and the table does not
// grow from turn to turn.
void BM_Consolidation2000(benchmark::State &state)
{
    prepareConsolidation();
    bench::ModuleArea area;
    auto *f = new TfrmSCSOmrpBala(&area.host);
    f->Show();
    // only this firm's lines (the MRP firm's, when it ran first, left unchosen)
    QStringList goods;
    for (int r = 0; r < f->dtsAutoPlan->recordCount(); ++r) {
        const QString g = f->dtsAutoPlan->valueAt(r, f->dtsAutoPlan->fieldIndex(QStringLiteral("GoodsNo"))).toString();
        if (!g.startsWith(QLatin1Char('K')))
            continue;
        // The record is made current before it is edited, since fieldByName writes to the current
        // record while valueAt above reads by row index.
        f->dtsAutoPlan->setRecNo(r);
        f->dtsAutoPlan->edit();
        f->dtsAutoPlan->fieldByName(QStringLiteral("btSelect")).setValue(1);
        f->dtsAutoPlan->post();
        // A goods turns up on four lines but is listed once: 2,000 lines give 500 entries, the
        // list the baseline's reads and its delete work on.
        if (!goods.contains(g))
            goods << g;
    }
    f->suiChkIsSave->setChecked(true);
    f->suiBtNextClick();
    // Ordering by ID keeps the sequence in which the rows were stored, and the baseline inserts
    // them again in that sequence.
    const qdb::Result stored = db().query(
        QStringLiteral("select GoodsNo, WorkDate::text, OrderName, OrderNo, InOutFlag::text, Quantity::text from SCMrpPlanBala"
                       " where IsZhengHe = 0 and GoodsNo like 'K%' order by ID"));
    std::vector<QStringList> cols(6);
    for (int i = 0; i < stored.rowCount(); ++i)
        for (int c = 0; c < 6; ++c)
            cols[c] << stored.value(i, c).toString();
    const QString arr = QStringLiteral("string_to_array(?, chr(10))");
    const QString list = lines(goods);
    int chosen = planning::Ticked(*f->dtsAutoPlan).size(), suggested = 0;
    bench::alternate(
        state,
        [&] {
            // The window is put back on its first page before the clock starts, so that reaching
            // index 1 afterwards shows that this very click got through.
            f->PageCntrol1->setCurrentIndex(0);
            const double s = bench::timed([&] { f->suiBtNext->click(); });
            if (f->PageCntrol1->currentIndex() != 1)
                state.SkipWithError("the run failed");
            suggested = f->dtsSCSuggest->recordCount();
            return s;
        },
        [&] {
            return bench::timed([&] {
                qdb::inTransaction(db(), [&] {
                    // The advisory lock is held until the transaction ends, so another session
                    // asking for the same key waits until the delete and the insert are committed.
                    db().execute(QStringLiteral("select pg_advisory_xact_lock(hashtext('SCMrpPlanBala'))"));
                    benchmark::DoNotOptimize(db().query(QStringLiteral("select GoodsNo, Quantity from P_MrpStock(") + arr +
                                                            QStringLiteral("::citext[])"),
                                                        {list})
                                                 .rowCount());
                    benchmark::DoNotOptimize(db().query(QStringLiteral("select GoodsNo, MinStorage from JBGoods where "
                                                                       "GoodsNo = any(") +
                                                            arr + QStringLiteral("::citext[])"),
                                                        {list})
                                                 .rowCount());
                    benchmark::DoNotOptimize(
                        db().query(QStringLiteral("select * from P_MrpEvents(") + arr + QStringLiteral("::citext[])"), {list})
                            .rowCount());
                    // The goods' rows go before the same rows are inserted; without this, each
                    // baseline turn would add another copy.
                    db().execute(QStringLiteral("delete from SCMrpPlanBala where IsZhengHe = 0 and GoodsNo = any(") + arr +
                                     QStringLiteral("::citext[])"),
                                 {list});
                    // Six arrays match the six columns read earlier, while IsZhengHe, IsSafe and
                    // RunID are constants. Sorting by the ordinality i keeps the rows in their
                    // stored order.
                    db().execute(QStringLiteral("insert into SCMrpPlanBala (GoodsNo, WorkDate, OrderName, OrderNo, IsZhengHe, "
                                                "InOutFlag, Quantity, IsSafe, RunID) select g, d::timestamp, n, o, 0, "
                                                "f::smallint, q::numeric, 1, 0 from unnest(") +
                                     QStringList(6, arr).join(QStringLiteral(", ")) +
                                     QStringLiteral(") with ordinality u(g, d, n, o, f, q, i) order by i"),
                                 {lines(cols[0]), lines(cols[1]), lines(cols[2]), lines(cols[3]), lines(cols[4]),
                                  lines(cols[5])});
                });
            });
        })
        .report(state, "next", "bare");
    state.counters["lines"] = chosen;
    state.counters["suggestions"] = suggested;
    // Guards the size of the work: a line left unticked or a goods missing from the list would
    // make the times incomparable with other runs.
    if (chosen != 2000 || goods.size() != 500)
        state.SkipWithError("not the 2,000 lines over 500 goods");
    f->Close();
    bench::settle();
}

// The iteration count is fixed, so the library makes no trial runs to find one, and manual time
// makes it report the durations handed to it instead of its own clock. Benchmarks run in the order
// registered here, which is why the consolidation can find the MRP firm's sales lines in its grid.
BENCHMARK(BM_BomTree30000)->Iterations(11)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MrpRun200)->Iterations(11)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Consolidation2000)->Iterations(11)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
