// The MRP run checked against a reference written from the rules alone and
// built another way (passes over all goods until nothing changes, its own
// levels and walk): on a firm through the window for the four settings of its
// boxes, then on seeded random bills of materials. On every case each
// suggestion is needed and enough: after each event of a goods its balance
// stays at 0 or above, and taking any suggestion away breaks that. What a run
// tells when done, and what refuses it.
#include "documents/production/MRPCalculate.h"
#include "documents/production/Planning.h"
#include "documents/production/PlanningForms.h"
#include "platform/db/DataSet.h"
#include "shell/core/Messages.h"
#include "shell/forms/RootReport.h"
#include "shell/framework/ModuleMeta.h"
#include "shell/menu/FormRegistry.h"
#include "tests/documents/production/ProductionFixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <random>

namespace {

using planning::Decimal;

// The parse result is dereferenced unchecked, so pass only literals that are valid numbers.
Decimal dec(const char *s) { return *Decimal::fromString(QString::fromLatin1(s)); }

// ---- the reference

struct RefEdge {
    // One line of a bill of materials: quantity is what one unit of the parent takes of the child,
    // loss is a percentage added on top when the loss box is ticked.
    QString parent, child;
    Decimal quantity, loss;
};
struct RefEvent {
    QDate date;
    QString name, no;
    // 0 adds to the balance; any other value takes from it.
    int inOut;
    Decimal quantity;
    // The plan a need goes back to, empty for the events of orders. It never reaches a compared
    // row, but it takes part in the sort and so can decide the order of needs on one day.
    QString plan = {};
};
// Everything one case needs, in a form both sides can take: reference() reads it directly and
// pure() turns it into the run's own input. Goods without an entry in stock or safety count as 0.
struct RefInput {
    std::vector<RefEdge> edges;
    std::vector<planning::Plan> plans;
    std::map<QString, Decimal> stock, safety;
    std::map<QString, std::vector<RefEvent>> events;
    bool useSafety = false, useLoss = false;
};
// goods|kind|date|quantity|level
using RefRows = QStringList;

// Both sides are compared as text made here, so quantities are rounded to 4 places first and a
// time of day never matters. Order numbers and plans are not part of the text, so a difference in
// them alone goes unnoticed.
QString row(const QString &goods, const QString &kind, const QDate &date, const Decimal &q, int level)
{
    return goods + QLatin1Char('|') + kind + QLatin1Char('|') + date.toString(Qt::ISODate) + QLatin1Char('|') +
           q.rounded(4).toPlainString() + QLatin1Char('|') + QString::number(level);
}

// Works out levels first, then recomputes every reachable goods from its parents' productions
// until a full pass changes nothing. The edges must be free of cycles: on a cycle the level loop
// would raise the levels without end.
RefRows reference(const RefInput &in, const QDate &today)
{
    std::map<QString, int> level;
    // Goods with a chosen plan start at 0 but can be raised below if they are also a component of
    // another planned goods.
    for (const planning::Plan &p : in.plans)
        level[p.goods] = 0;
    for (bool changed = true; changed;) {
        changed = false;
        // A level is the longest path from a planned goods, so it is raised whenever a parent sits
        // as deep or deeper. With A = B + C and B = C, C first gets 1 from A and ends at 2 through
        // B. Goods that no plan reaches get no level and no rows.
        for (const RefEdge &e : in.edges)
            if (level.count(e.parent) && (!level.count(e.child) || level[e.child] < level[e.parent] + 1)) {
                level[e.child] = level[e.parent] + 1;
                changed = true;
            }
    }
    const auto hasParts = [&](const QString &g) {
        return std::any_of(in.edges.begin(), in.edges.end(), [&](const RefEdge &e) { return e.parent == g; });
    };
    // the productions of each goods: date, quantity, the plan they come from
    std::map<QString, std::vector<std::tuple<QDate, Decimal, QString>>> made;
    std::map<QString, RefRows> rows;
    // The goods are visited in key order, not by level, so a component may be worked out before
    // its parent. Its rows are then built on old productions and put right in a later pass;
    // without cycles this settles.
    for (bool changed = true; changed;) {
        changed = false;
        for (const auto &[g, l] : level) {
            RefRows out;
            std::vector<std::tuple<QDate, Decimal, QString>> production;
            std::vector<RefEvent> events;
            for (const planning::Plan &p : in.plans)
                if (p.goods == g) {
                    // A chosen plan is both a production, whose components are needed on its
                    // finish date, and an incoming quantity of the goods itself. The second only
                    // affects the balance when the goods is also a component, at level 1 or
                    // deeper.
                    production.push_back({p.finish.date(), p.quantity, p.no});
                    events.push_back({p.finish.date(), planning::kPlanned, p.no, 0, p.quantity, p.no});
                }
            // At level 0 the plan is taken as it stands: no opening row, no stock or orders
            // counted and nothing suggested, only its components are needed in full.
            if (l == 0) {
                for (const RefEvent &e : events)
                    out << row(g, e.name, e.date, e.quantity, 0);
            } else {
                if (in.events.count(g))
                    events.insert(events.end(), in.events.at(g).begin(), in.events.at(g).end());
                for (const RefEdge &e : in.edges)
                    if (e.child == g)
                        for (const auto &[d, q, plan] : made[e.parent]) {
                            // Loss is added to the need as a percentage: 10 of A with 1 C each and
                            // 10 % loss need 10 × 110 / 100 = 11 of C. Without the box the factor
                            // is 100, so both cases pass through the same steps and end at 4
                            // places.
                            Decimal need = Decimal::mul(q, e.quantity, 8);
                            if (in.useLoss)
                                need = Decimal::mul(need, Decimal::fromInteger(100) + e.loss, 10);
                            else
                                need = Decimal::mul(need, Decimal::fromInteger(100), 10);
                            events.push_back({d, planning::kMaterial, QString(), 1,
                                              Decimal::div(need, Decimal::fromInteger(100), 4), plan});
                        }
                // On one day receipts come before issues, so a delivery covers a need of the same
                // date. The other keys matter because order decides how a shortage is split: with
                // 5 in stock, needs of 4 then 6 give one suggestion of 5, while 6 then 4 give two,
                // of 1 and 4.
                std::stable_sort(events.begin(), events.end(), [](const RefEvent &a, const RefEvent &b) {
                    return std::tie(a.date, a.inOut, a.name, a.no, a.plan, a.quantity) <
                           std::tie(b.date, b.inOut, b.name, b.no, b.plan, b.quantity);
                });
                const Decimal stock = in.stock.count(g) ? in.stock.at(g) : Decimal();
                // The safety stock is taken off the starting balance once, so a balance of 0 below
                // means the safety is just intact. The opening row still shows the full stock.
                Decimal balance = stock - (in.useSafety && in.safety.count(g) ? in.safety.at(g) : Decimal());
                out << row(g, planning::kOpening, today, stock, l);
                const QString kind = hasParts(g) ? planning::kProduce : planning::kBuy;
                for (const RefEvent &e : events) {
                    if (e.inOut == 0)
                        balance += e.quantity;
                    else
                        balance -= e.quantity;
                    // Tested after receipts too: when safety exceeds stock the balance starts
                    // below 0, and a first receipt too small to lift it to 0 also brings a
                    // suggestion. With no event at all nothing is suggested.
                    if (balance < Decimal()) {
                        // A suggestion covers exactly the shortage and is dated one day before the
                        // event that causes it, even if that falls before today. Its own
                        // components are then needed on that earlier date, so each level moves a
                        // day further forward.
                        out << row(g, kind, e.date.addDays(-1), -balance, l);
                        if (hasParts(g))
                            production.push_back({e.date.addDays(-1), -balance, e.plan});
                        // The suggestion has filled the gap, so the next event starts from 0;
                        // without this the same shortage would be suggested again.
                        balance = Decimal();
                    }
                    out << row(g, e.name, e.date, e.quantity, l);
                }
            }
            // The productions are compared as well as the rows, because components read them and
            // must be worked out again when only the plan behind a production has changed.
            if (out != rows[g] || production != made[g]) {
                rows[g] = out;
                made[g] = production;
                changed = true;
            }
        }
    }
    RefRows all;
    for (const auto &[g, r] : rows)
        all << r;
    all.sort();
    return all;
}

RefRows rowsOf(const std::vector<planning::MrpRow> &rows)
{
    RefRows out;
    for (const planning::MrpRow &r : rows)
        out << row(r.goods, r.row.name, r.row.date.date(), r.row.quantity, r.level);
    // Sorted like the reference, so only the contents are compared. Equal rows are kept, so a row
    // given twice by one side only still shows as a difference.
    out.sort();
    return out;
}

// Each goods' balance after each event stays at 0 or above (its safety, when
// deducted), and without any one suggestion it would not.
void checkSuggestions(const RefInput &in, const std::vector<planning::MrpRow> &rows)
{
    std::map<QString, std::vector<planning::Event>> byGoods;
    // Level 0 goods carry no opening row and no suggestions, so there is no balance to check.
    for (const planning::MrpRow &r : rows)
        if (r.level > 0)
            byGoods[r.goods].push_back(r.row);
    for (const auto &[g, events] : byGoods) {
        const Decimal safety = in.useSafety && in.safety.count(g) ? in.safety.at(g) : Decimal();
        // The lowest balance after any event that is not a suggestion, with the event at index
        // skip left out; -1 leaves out none. It walks the rows in the order the run gave them, so
        // that order must have the opening first and each suggestion ahead of the event it covers.
        const auto lowest = [&](int skip) {
            Decimal balance, low;
            bool first = true;
            for (int i = 0; i < int(events.size()); ++i) {
                const planning::Event &e = events[i];
                if (i == skip)
                    continue;
                if (e.name == planning::kOpening) {
                    balance = e.quantity - safety;
                    continue;
                }
                balance = e.inOut == 0 ? balance + e.quantity : balance - e.quantity;
                const bool suggestion = e.name == planning::kProduce || e.name == planning::kBuy;
                // A suggestion's own balance is not measured: if the start is below 0, the balance
                // may still be short until the event it was made for.
                if (!suggestion && (first || balance < low)) {
                    low = balance;
                    first = false;
                }
            }
            // With no event but the opening there is nothing to measure, and 0 passes the check
            // below.
            return first ? Decimal() : low;
        };
        // (a balance below 0 from the start is not made up before the first event)
        const Decimal start = (in.stock.count(g) ? in.stock.at(g) : Decimal()) - safety;
        EXPECT_GE(lowest(-1), std::min(start, Decimal())) << g.toStdString();
        for (int i = 0; i < int(events.size()); ++i)
            if (events[i].name == planning::kProduce || events[i].name == planning::kBuy) {
                // Each suggestion must lift the balance only as far as needed. If stock 5 meets a
                // need of 9, the suggestion is 4, and leaving it out gives -4 at that need.
                EXPECT_LT(lowest(i), Decimal()) << g.toStdString() << " suggestion " << i;
            }
    }
}

planning::MrpInput pure(const RefInput &in, const QDateTime &now)
{
    planning::MrpInput m;
    std::vector<planning::Edge> edges;
    for (const RefEdge &e : in.edges)
        edges.push_back({e.parent, e.child, e.quantity, e.loss});
    m.bom = planning::Bom(edges);
    m.plans = in.plans;
    m.stock = in.stock;
    m.safety = in.safety;
    // The event lists are handed over in the order they have in the input, so a caller who wants a
    // fixed order sorts them first. The date is taken at midnight and the last field stays empty.
    for (const auto &[g, list] : in.events)
        for (const RefEvent &e : list)
            m.events[g].push_back({QDateTime(e.date, QTime()), e.name, e.no, e.inOut, e.quantity, QString()});
    m.useSafety = in.useSafety;
    m.useLoss = in.useLoss;
    m.now = now;
    return m;
}

class MrpTest : public ProductionTest {
protected:
    void SetUp() override
    {
        // The base lays down the firm first; after it the sales and purchase orders are emptied,
        // since open ones count as events in the run and would add rows no test expects.
        ProductionTest::SetUp();
        exec("delete from SCMrpDetail; delete from SCMrp");
        exec("delete from XSOrderDetail; delete from XSOrder; delete from JHOrderDetail; delete from JHOrder");
        exec("insert into JBBill (BillName, PreNo, OrderNo, BillLine, BillCount) values ('MrpCal','MR',0,0,0) "
             "on conflict (BillName) do nothing");
    }
};

// A = 2 B + 1 C (C lost 10 %), B = 3 D + 1 C, E = 1 B: B under two parents,
// C on two levels, D stopped. Stock in the planning store S1 and more in S2,
// which does not count; an open purchase order of D, a production order with
// C still to issue, a sales order of C, a safety stock of C; plans of A and E
// chosen, one of B not.
TEST_F(MrpTest, TheRunStoresWhatTheReferenceWorksOut)
{
    // The date comes from the database, as the reference's opening row must carry the same day as
    // the stored one. The machine's date serves only if the query gives nothing.
    const QDate d = text("select current_date::text").isEmpty() ? QDate::currentDate()
                                                                 : QDate::fromString(text("select current_date::text"), Qt::ISODate);
    exec("insert into JBGoods (GoodsNo, GoodsCode, GoodsName, BaseUnit, CostPrice, StopFlag, CombineFlag, MinStorage) values"
         " ('PA','A','成品A','个',0,0,1,0), ('PB','B','部件B','个',0,0,1,0), ('PC','C','零件C','个',0,0,1,2),"
         " ('PD','D','零件D','个',0,1,1,0), ('PE','E','成品E','个',0,0,1,0)");
    exec("insert into JBGoodsCombine (GoodsNo, CGoodsNo, Quantity, LoseRate) values ('PA','PB',2,0), ('PA','PC',1,10),"
         " ('PB','PD',3,0), ('PB','PC',1,0), ('PE','PB',1,0)");
    // S2 is taken out of planning, so its 100 of C must not show up: the reference is given only
    // the 4 in S1.
    exec("update JBStore set MrpFlag=0 where StoreNo='S2'");
    exec("insert into CKCurrStore (StoreNo, GoodsNo, Quantity, CostPrice, Amount, LoseQty) values"
         " ('S1','PB',5,0,0,0), ('S1','PC',4,0,0,0), ('S1','PD',10,0,0,0), ('S2','PC',100,0,0,0)");
    db().execute(QStringLiteral("insert into JHOrder (OrderNo, OrderDate, DeliveryDate, CheckFlag, SupplierNo) values "
                                "('JO1', $1, $2, 1, 'P1')"),
                 {d, d.addDays(3)});
    // Only the undelivered part counts: 20 ordered less 5 received leaves 15 of D, on the delivery
    // date d+3.
    exec("insert into JHOrderDetail (OrderNo, SerialNo, GoodsNo, Quantity, InStoreQty) values ('JO1',1,'PD',20,5)");
    db().execute(QStringLiteral("insert into SCManuOrder (OrderNo, OrderDate, GoodsNo, Quantity, BeginDate, EndDate, CheckFlag,"
                                " InAllFlag, InStoreQty) values ('MO1', $1, 'G5', 2, $2, $3, 1, 0, 0)"),
                 {d, d.addDays(1), d.addDays(6)});
    // Still to issue are 6 - 2 = 4 of C, needed on the order's begin date d+1. The G5 the order
    // makes is under neither chosen plan, so it gives no row.
    exec("insert into SCManuOrderDetail (OrderNo, SerialNo, GoodsNo, Quantity, TakeQuantity, UsedQty) values"
         " ('MO1',1,'PC',6,2,0)");
    db().execute(QStringLiteral("insert into XSOrder (OrderNo, OrderDate, DeliveryDate, CheckFlag, ClientNo) values "
                                "('XO1', $1, $2, 1, 'C1')"),
                 {d, d.addDays(4)});
    exec("insert into XSOrderDetail (OrderNo, SerialNo, GoodsNo, Quantity, OutStoreQty) values ('XO1',1,'PC',3,0)");
    const auto plan = [&](const char *no, const char *goods, int qty, int days) {
        db().execute(QStringLiteral("insert into SCMPlan (OrderNo, OrderDate, GoodsNo, Quantity, FinishDate, CheckFlag, "
                                    "ManuQuantity, StopFlag) values ($1, $2, $3, $4, $5, 1, 0, 0)"),
                     {QLatin1String(no), d, QLatin1String(goods), qty, d.addDays(days)});
    };
    plan("PL1", "PA", 10, 10);
    plan("PL2", "PE", 4, 8);
    // This plan is left unticked below, so it is not exploded. It still counts as 3 of B coming in
    // on its finish date, which is why the reference has it among the events and not the plans.
    plan("PL3", "PB", 3, 9);

    // With both boxes off, B starts at 5, gives 4 to E on d+8, gets 3 from PL3 on d+9 and needs 20
    // for A on d+10: 16 are to be produced on d+9. D then has 10 + 15 = 25 against 16 × 3 = 48, so
    // 23 are bought for d+8.
    RefInput ref;
    ref.edges = {{"PA", "PB", dec("2"), dec("0")}, {"PA", "PC", dec("1"), dec("10")}, {"PB", "PD", dec("3"), dec("0")},
                 {"PB", "PC", dec("1"), dec("0")}, {"PE", "PB", dec("1"), dec("0")}};
    ref.plans = {{"PL1", "PA", dec("10"), QDateTime(d.addDays(10), QTime())},
                 {"PL2", "PE", dec("4"), QDateTime(d.addDays(8), QTime())}};
    ref.stock = {{"PB", dec("5")}, {"PC", dec("4")}, {"PD", dec("10")}};
    ref.safety = {{"PC", dec("2")}};
    ref.events["PD"] = {{d.addDays(3), "进货订单", "JO1", 0, dec("15")}};
    ref.events["PC"] = {{d.addDays(1), "加工单领料", "MO1", 1, dec("4")}, {d.addDays(4), "销售订单", "XO1", 1, dec("3")}};
    // C without safety: 4 - 4 = 0, then the sales order forces a purchase of 3. With the safety of
    // 2 it starts at 2, so 2 more are bought already for d+1. The loss box raises A's need of C
    // from 10 to 11.
    ref.events["PB"] = {{d.addDays(9), "主生产计划单", "PL3", 0, dec("3")}};

    for (const auto &[safety, loss] : {std::pair{false, false}, std::pair{true, false}, std::pair{false, true},
                                       std::pair{true, true}}) {
        SCOPED_TRACE((safety ? "safety " : "") + std::string(loss ? "loss" : ""));
        // Each setting starts with no earlier run stored, so its rows stand alone.
        exec("delete from SCMrpDetail; delete from SCMrp");
        auto *f = new TfrmMRPCalculate(host.get());
        f->Show();
        ASSERT_EQ(f->dtsMrpCalculate->recordCount(), 3);
        for (f->dtsMrpCalculate->first(); !f->dtsMrpCalculate->eof(); f->dtsMrpCalculate->next()) {
            const QString no = f->dtsMrpCalculate->fieldByName(QStringLiteral("OrderNo")).asString();
            f->dtsMrpCalculate->edit();
            // Every row is set outright, ticked or not, so the choice does not depend on what the
            // window shows at first.
            f->dtsMrpCalculate->fieldByName(QStringLiteral("btSelect")).setValue(no == QLatin1String("PL3") ? 0 : 1);
            f->dtsMrpCalculate->post();
        }
        f->suiCheckBox1->setChecked(safety);
        f->suiCheckBox2->setChecked(loss);
        messages.clear();
        const QString no = f->suiButton1Click();
        ASSERT_FALSE(no.isEmpty()) << joined(messages).toStdString();
        EXPECT_EQ(f->edtMrpOrder->text(), no);
        // The expected text is built by the window's own function, so this checks the count of
        // plans and the stopped goods handed to it, and that no other message came. The wording is
        // checked on the next line and in the tests below.
        EXPECT_EQ(messages, QStringList{TfrmMRPCalculate::RunSummary(no, 2, {QStringLiteral("《D》零件D（上级《B》）")})});
        EXPECT_TRUE(messages.value(0).contains(QStringLiteral("以下物料已停用，仍在物料清单中：\n《D》零件D（上级《B》）")));
        ref.useSafety = safety;
        ref.useLoss = loss;
        const RefRows expected = reference(ref, d);
        const qdb::Result stored = db().query(
            QStringLiteral("select GoodsNo, OrderName, WorkDate::date, Quantity, LevelNo from SCMrpDetail where OrderNo=$1"),
            {no});
        RefRows got;
        for (int i = 0; i < stored.rowCount(); ++i)
            got << row(stored.value(i, 0).toString(), stored.value(i, 1).toString(), stored.value(i, 2).toDate(),
                       *Decimal::fromVariant(stored.value(i, 3)), stored.value(i, 4).toInt());
        got.sort();
        EXPECT_EQ(got, expected);
        // Each material need must name the bill it comes from, which the row comparison above does
        // not cover.
        EXPECT_EQ(text("select count(*) from SCMrpDetail where OrderName='物料需求' and coalesce(BillOrderNo,'')=''"),
                  QStringLiteral("0"));
        // Draws a picture only when the environment variable names a folder; it checks nothing.
        if (const QString dir = qEnvironmentVariable("QUENDO_SHOT_DIR"); safety && loss && !dir.isEmpty()) {
            // the dialog with the notice over it, in the box its message shows in
            QMessageBox notice(f);
            notice.setWindowTitle(QStringLiteral("提示！"));
            notice.setIcon(QMessageBox::Information);
            notice.setTextFormat(Qt::PlainText);
            notice.setText(MessageDisplayText(messages.last()));
            notice.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
            notice.show();
            QApplication::processEvents();
            QPixmap shot = f->grab();
            const QPixmap box = notice.grab();
            QPainter paint(&shot);
            paint.drawPixmap((shot.width() - box.width()) / 2, (shot.height() - box.height()) / 2, box);
            paint.end();
            shot.save(dir + QStringLiteral("/mrp_run.png"));
        }
        // Done once, for the last setting, while its run is the only one stored.
        if (safety && loss) {
            // the material needs of the run
            TfrmRootReport *r = qobject_cast<TfrmRootReport *>(FormRegistry::global().create(QStringLiteral("frmQryMaterialAny"), host.get()));
            ASSERT_NE(r, nullptr);
            r->Show();
            r->suiBtQuery->click();
            EXPECT_EQ(r->dtsReport->recordCount(), 3); // B, C, D
            host->resize(1300, 600);
            r->resize(1280, 500);
            picture(r, "material_needs");
            delete r;
        }
        delete f;
    }
}

// 200 random bills of materials without cycles, with random stock, safety
// stock, orders and plans: the run gives what the reference gives.
TEST(MrpModel, RandomBillsOfMaterialsAgreeWithTheReference)
{
    // The fixed seed gives the same cases on each run with the same standard library, so a failing
    // case number can be run again.
    std::mt19937 rnd(32);
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rnd); };
    const QDate today(2026, 3, 1);
    for (int n = 0; n < 200; ++n) {
        SCOPED_TRACE(n);
        RefInput in;
        const int count = pick(2, 9);
        const auto key = [](int i) { return QStringLiteral("G%1").arg(i, 2, 10, QLatin1Char('0')); };
        for (int p = 0; p < count; ++p)
            for (int c = p + 1; c < count; ++c)
                if (pick(0, 3) == 0)
                    in.edges.push_back({key(p), key(c), Decimal::fromUnits(pick(1, 8) * 5, 1), Decimal::fromInteger(pick(0, 2) * 5)});
        for (int i = 0; i < count; ++i) {
            // Missing entries are left in on purpose of the case: about half the goods have no
            // stock, and a safety can be higher than the stock, which starts the balance below 0.
            if (pick(0, 1))
                in.stock[key(i)] = Decimal::fromInteger(pick(0, 30));
            if (pick(0, 2) == 0)
                in.safety[key(i)] = Decimal::fromInteger(pick(1, 6));
            // The name and the direction are drawn separately, so a sales order may come in. Only
            // the direction may decide the sign; the name counts just for sorting.
            for (int e = pick(0, 3); e > 0; --e)
                in.events[key(i)].push_back({today.addDays(pick(0, 20)), pick(0, 1) ? "销售订单" : "进货订单",
                                             QStringLiteral("O%1").arg(e), pick(0, 1), Decimal::fromInteger(pick(1, 12))});
        }
        // Plans may share a goods, or fall on a component of another plan, which then has a deeper
        // level and its own balance.
        for (int p = pick(1, 3); p > 0; --p)
            in.plans.push_back({QStringLiteral("P%1").arg(p), key(pick(0, count - 1)), Decimal::fromInteger(pick(1, 9)),
                                QDateTime(today.addDays(pick(3, 25)), QTime())});
        // The run gets its lists in this order. The numbers within one goods differ, so there are
        // no ties; the reference sorts again after adding plans and needs.
        for (auto &[g, list] : in.events)
            std::stable_sort(list.begin(), list.end(), [](const RefEvent &a, const RefEvent &b) {
                return std::tie(a.date, a.inOut, a.name, a.no) < std::tie(b.date, b.inOut, b.name, b.no);
            });
        in.useSafety = pick(0, 1);
        in.useLoss = pick(0, 1);
        const std::vector<planning::MrpRow> rows = planning::RunMrp(pure(in, QDateTime(today, QTime(9, 0))));
        const RefRows got = rowsOf(rows), expected = reference(in, today);
        if (got != expected) {
            // What is left on each side after taking off the other's rows one for one, so a row
            // that one side has twice is still shown once.
            QStringList a = got, b = expected;
            for (const QString &x : got)
                b.removeOne(x);
            for (const QString &x : expected)
                a.removeOne(x);
            FAIL() << "only the run: " << a.join(QStringLiteral(" | ")).toStdString()
                   << "\nonly the reference: " << b.join(QStringLiteral(" | ")).toStdString();
        }
        // Reached only when both agree. It needs the run's own order of rows, which the sorted
        // text has lost, and would catch a mistake that both sides share.
        checkSuggestions(in, rows);
    }
}

// A run says what it did: its number, the plans it ran, the plans the list
// leaves out because they are not audited, and where its result is read.
TEST_F(MrpTest, ARunSaysWhatItRanAndWhatItLeftOut)
{
    exec("insert into JBGoods (GoodsNo, GoodsCode, GoodsName, BaseUnit, StopFlag, CombineFlag) values"
         " ('PA','A','甲','个',0,1), ('PB','B','乙','个',0,1)");
    exec("insert into JBGoodsCombine (GoodsNo, CGoodsNo, Quantity, LoseRate) values ('PA','PB',2,0)");
    // audited: PL1, PL2; not audited: PL3, PL4; stopped or made already: PL5, PL6
    exec("insert into SCMPlan (OrderNo, OrderDate, GoodsNo, Quantity, FinishDate, CheckFlag, ManuQuantity, StopFlag) values"
         " ('PL1', now(), 'PA', 5, now() + interval '3 days', 1, 0, 0), ('PL2', now(), 'PA', 2, now(), 1, 0, 0),"
         " ('PL3', now(), 'PA', 5, now(), 0, 0, 0), ('PL4', now(), 'PB', 5, now(), 0, 0, 0),"
         " ('PL5', now(), 'PA', 5, now(), 0, 0, 1), ('PL6', now(), 'PA', 5, now(), 0, 5, 0)");
    auto *f = new TfrmMRPCalculate(host.get());
    f->Show();
    // Only the audited PL1 and PL2 are listed. Just one of them is ticked, and the message speaks
    // of one plan run without mentioning the other.
    ASSERT_EQ(f->dtsMrpCalculate->recordCount(), 2);
    f->dtsMrpCalculate->first();
    f->dtsMrpCalculate->edit();
    f->dtsMrpCalculate->fieldByName(QStringLiteral("btSelect")).setValue(1);
    f->dtsMrpCalculate->post();
    messages.clear();
    f->suiButton1->click();
    const QString no = f->edtMrpOrder->text();
    ASSERT_FALSE(no.isEmpty());
    // The wording is written out in full here. PL5 and PL6 are unaudited too, but one is stopped
    // and the other has all 5 made, so the message counts 2 and names PL3 and PL4 alone.
    EXPECT_EQ(messages, QStringList{QStringLiteral("MRP运算完毕，运算单号：") + no + QStringLiteral("。\n"
                                                   "参加运算的主生产计划单：1张。\n"
                                                   "未参加运算：2张主生产计划单未审核（PL3、PL4），在“主生产计划”中审核后才能运算。\n"
                                                   "运算结果：请在“物料需求分析”中按单据编号 ") +
                                        no + QStringLiteral(" 查询。")});
    picture(f, "mrp_run_summary");
    delete f;
}

// With no plan to run, "运  算" runs nothing and says why: the plans still to
// be audited and where, or that there are none.
TEST_F(MrpTest, AnEmptyListSaysWhyNothingRuns)
{
    exec("insert into JBGoods (GoodsNo, GoodsCode, GoodsName, BaseUnit, StopFlag, CombineFlag) values"
         " ('PA','A','甲','个',0,1)");
    const struct {
        const char *plans;
        const char *message;
    } cases[] = {
        {"('PL3', now(), 'PA', 5, now(), 0, 0, 0), ('PL4', now(), 'PA', 5, now(), 0, 0, 0),"
         " ('PL5', now(), 'PA', 5, now(), 0, 0, 1)",
         "没有可运算的主生产计划单：2张主生产计划单未审核（PL3、PL4），在“主生产计划”中审核后才能运算。"},
        {"", "没有可运算的主生产计划单：请先在“主生产计划”中录入并审核主生产计划单。"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        exec("delete from SCMPlan");
        if (*c.plans)
            exec(QStringLiteral("insert into SCMPlan (OrderNo, OrderDate, GoodsNo, Quantity, FinishDate, CheckFlag, "
                                "ManuQuantity, StopFlag) values ") +
                 QString::fromUtf8(c.plans));
        // The numbering is read before and after the click: a refused run must not use up a
        // number.
        const QString numbering = text("select BillLine || '/' || coalesce(BillDate::text, '') from JBBill where BillName='MrpCal'");
        auto *f = new TfrmMRPCalculate(host.get());
        f->Show();
        EXPECT_EQ(f->dtsMrpCalculate->recordCount(), 0);
        messages.clear();
        f->suiButton1->click();
        EXPECT_EQ(messages, QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(text("select count(*) from SCMrp"), QStringLiteral("0"));
        EXPECT_EQ(text("select BillLine || '/' || coalesce(BillDate::text, '') from JBBill where BillName='MrpCal'"), numbering);
        delete f;
    }
}

// What the run cannot plan refuses it before a number is drawn, nothing
// stored: a cycle anywhere below the chosen plans (its path named), a
// component that does not exist, an open document without the date it is
// placed by (named). The explosion and the where-used report end on every
// shape, the cycle marked.
TEST_F(MrpTest, ACycleRefusesTheRunAndStoresNothing)
{
    exec("insert into JBGoods (GoodsNo, GoodsCode, GoodsName, BaseUnit, StopFlag, CombineFlag) values"
         " ('PA','A','甲','个',0,1), ('PB','B','乙','个',0,1), ('PZ','Z','丙','个',0,1), ('PS','S','丁','个',0,1),"
         " ('P1','W1','戊','个',0,1), ('P2','W2','己','个',0,1), ('P3','W3','庚','个',0,1), ('P4','W4','辛','个',0,1)");
    const struct {
        const char *edges;
        const char *plan;
        const char *message;
        // Run after the plan is stored, so it can also change the plan, as the last case does by
        // clearing its finish date.
        const char *more = ""; // further rows of the firm
    } cases[] = {
        {"('PA','PB',1,0), ('PB','PA',1,0)", "PA", "物料清单存在循环：《A》→《B》→《A》，请先修改物料清单！"},
        {"('PZ','PZ',1,0)", "PZ", "物料清单存在循环：《Z》→《Z》，请先修改物料清单！"},
        {"('PS','P1',1,0), ('P1','P2',1,0), ('P2','P3',1,0), ('P3','P4',1,0), ('P4','P1',1,0)", "PS",
         "物料清单存在循环：《W1》→《W2》→《W3》→《W4》→《W1》，请先修改物料清单！"},
        {"('PA','PX',1,0)", "PA", "物料清单中的物料《PX》不存在！"},
        {"('PA','PB',1,0)", "PA", "加工单《MO2》没有完工日期，加工单《MO1》没有开工日期，不能运算，请先补上日期！",
         "insert into SCManuOrder (OrderNo, OrderDate, GoodsNo, Quantity, EndDate, CheckFlag, InAllFlag,"
         " InStoreQty) values ('MO1',now(),'PA',2,now(),1,0,0); insert into SCManuOrderDetail (OrderNo, SerialNo, GoodsNo, Quantity, TakeQuantity,"
         " UsedQty) values ('MO1',1,'PB',2,0,0); insert into SCManuOrder (OrderNo, OrderDate, GoodsNo, Quantity,"
         " BeginDate, CheckFlag, InAllFlag, InStoreQty) values ('MO2',now(),'PB',2,now(),1,0,0)"},
        {"('PA','PB',1,0)", "PA", "主生产计划单《PL1》没有计划完工日期，不能运算，请先补上日期！",
         "update SCMPlan set FinishDate=null"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        exec("delete from JBGoodsCombine; delete from SCMPlan; delete from SCManuOrderDetail; delete from SCManuOrder");
        exec(("insert into JBGoodsCombine (GoodsNo, CGoodsNo, Quantity, LoseRate) values " + std::string(c.edges)).c_str());
        db().execute(QStringLiteral("insert into SCMPlan (OrderNo, OrderDate, GoodsNo, Quantity, FinishDate, CheckFlag, "
                                    "ManuQuantity, StopFlag) values ('PL1', now(), $1, 5, now(), 1, 0, 0)"),
                     {QLatin1String(c.plan)});
        // A batch, since the text may hold several statements.
        if (*c.more)
            db().executeBatch(QString::fromUtf8(c.more));
        const QString numbering = text("select BillLine || '/' || coalesce(BillDate::text, '') from JBBill where BillName='MrpCal'");
        auto *f = new TfrmMRPCalculate(host.get());
        f->Show();
        // Every listed plan is ticked, so the refusal comes from the data and not from an empty
        // choice.
        planning::TickAll(*f->dtsMrpCalculate, true);
        messages.clear();
        EXPECT_EQ(f->suiButton1Click(), QString());
        EXPECT_EQ(messages, QStringList{QStringLiteral("MRP运算失败！原因：") + QString::fromUtf8(c.message)});
        EXPECT_EQ(text("select count(*) from SCMrp"), QStringLiteral("0"));
        EXPECT_EQ(text("select BillLine || '/' || coalesce(BillDate::text, '') from JBBill where BillName='MrpCal'"), numbering);
        delete f;
        // the explosion and the where-used report end, the cycle marked
        exec("set statement_timeout = 10000");
        // A marked row is expected exactly when the message tells of a cycle; the missing goods
        // and missing dates must leave no mark.
        EXPECT_EQ(text("select (count(*) filter (where CycleFlag = 1) > 0)::text from Expand('', '')"),
                  QLatin1String(QByteArray(c.message).startsWith("物料清单存在循环") ? "true" : "false"));
        EXPECT_GT(text("select count(*) from (" + GetModuleSQL(QStringLiteral("SQLQryCSCBOM")) + ") x").toInt(), 0);
        exec("set statement_timeout = 0");
    }
}

} // namespace
