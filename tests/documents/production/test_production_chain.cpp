// The production chain through its windows: a plan, a production order drawn
// on it, material issued and returned, the order completed and received, each
// audited, un-audited and reversed as the operator does; a new order dated
// today and the receipt's empty choice of orders saying why; the refusals of
// the chain as one table; two receipts at two workstations using one issue;
// the postings that fulfil orders leave what planning counts on as it was.
#include "documents/framework/RootSelectOrder.h"
#include "documents/production/SCInStoreOrder.h"
#include "documents/production/SCMPlan.h"
#include "documents/production/SCManuOrder.h"
#include "documents/production/SCMaterialBill.h"
#include "tests/documents/framework/Workstation.h"
#include "tests/documents/production/ProductionFixture.h"

#include <QMenu>
#include <atomic>
#include <thread>
#include <QToolButton>

namespace {

void setHeader(TfrmRootOrder *f, const char *field, const QVariant &v)
{
    f->dtsMain->edit();
    f->dtsMain->fieldByName(QLatin1String(field)).setValue(v);
}

// The department picked (its picker is the department tree): 一车间.
void department(TfrmRootOrder *f)
{
    const qdb::FieldEventsOff quiet{&f->dtsMain->fieldByName(QStringLiteral("DepartmentName"))};
    setHeader(f, "DepartmentNo", QStringLiteral("D1"));
    setHeader(f, "DepartmentName", QStringLiteral("一车间"));
}

QString header(TfrmRootOrder *f, const char *field) { return f->dtsMain->fieldByName(QLatin1String(field)).asString(); }

class ProductionChainTest : public ProductionTest {
protected:
    // What planning counts on, goods by goods: the stock of the planning stores
    // plus the supply less the demand still open on the documents
    // (P_MrpCalSCPlan).
    static QString planned()
    {
        return text(
            "select string_agg(g || '=' || ((select coalesce(sum(Quantity), 0) from P_MrpStock(array[g])) + (select "
            "coalesce(sum(case when InOutFlag = 0 then Quantity else -Quantity end), 0) from P_MrpCalSCPlan(g)))"
            "::numeric(18,4)::text, ' ' order by g) from unnest(array['G1','G2','G5']::citext[]) g");
    }
};

TEST_F(ProductionChainTest, APlanIsProducedIssuedReceivedAndReversed)
{
    // the plan: a header alone
    auto *p = open<TfrmSCMPlan>();
    EXPECT_TRUE(p->pnlDetail->isHidden());
    EXPECT_TRUE(p->suitbExcel->isHidden());
    EXPECT_TRUE(p->btAA->isHidden());
    EXPECT_FALSE(p->N16->isVisible());
    // the tool bar at the top, the header under it, at either size of a screen
    for (const auto &[w, h, name] : {std::tuple{1580, 880, "master_plan_1600"}, std::tuple{1000, 640, "master_plan_1024"}}) {
        p->resize(w, h);
        QApplication::processEvents();
        EXPECT_LE(p->suitbHead->geometry().top(), 4) << name;
        picture(p, name);
    }
    p->bAdd->trigger();
    type(child(p, "suidbGoodsName"), QStringLiteral("组合件"));
    EXPECT_EQ(header(p, "GoodsNo") + QLatin1Char('/') + header(p, "Quantity"), QStringLiteral("G5/1"));
    type(child(p, "suidbQuantity"), QStringLiteral("100"));
    setHeader(p, "FinishDate", QDate(2026, 12, 31));
    p->bSave->trigger();
    ASSERT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
    const QString planNo = p->dbOrderNo->text();
    p->bCheck->trigger();
    ASSERT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
    // 30 drawn already by another order
    exec("update SCMPlan set ManuQuantity=30");

    // the order takes the plan's open 70 and its components for 70
    auto *o = open<TfrmSCManuOrder>();
    o->bAdd->trigger();
    department(o);
    setHeader(o, "BeginDate", QDate(2026, 12, 1));
    chooseIn("frmSelectSCMPlan", planNo);
    o->btBB->click();
    EXPECT_EQ(header(o, "MPlanOrderNo") + QLatin1Char('/') + header(o, "GoodsNo"), planNo + QStringLiteral("/G5"));
    EXPECT_EQ(o->dtsMain->fieldByName(QStringLiteral("Quantity")).asDecimal(), qdb::Decimal::fromInteger(70));
    EXPECT_EQ(o->dtsMain->fieldByName(QStringLiteral("EndDate")).asDateTime().date(), QDate(2026, 12, 31));
    EXPECT_EQ(goodsLines(o), QStringLiteral("G1=140.0000 G2=210.0000"));
    // a quantity of 0 is pointed out and changes nothing; the next scales from 70
    messages.clear();
    type(child(o, "suidbQuantity"), QStringLiteral("0"));
    EXPECT_EQ(messages, QStringList{QStringLiteral("成品数量不能为0！")});
    EXPECT_EQ(goodsLines(o), QStringLiteral("G1=140.0000 G2=210.0000"));
    type(child(o, "suidbQuantity"), QStringLiteral("35"));
    EXPECT_EQ(goodsLines(o), QStringLiteral("G1=70.0000 G2=105.0000"));
    type(child(o, "suidbQuantity"), QStringLiteral("70"));
    EXPECT_EQ(goodsLines(o), QStringLiteral("G1=140.0000 G2=210.0000"));
    messages.clear();
    o->bSave->trigger();
    ASSERT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
    const QString orderNo = o->dbOrderNo->text();
    o->bCheck->trigger();
    ASSERT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
    EXPECT_EQ(text("select ManuQuantity::numeric(18,0)::text from SCMPlan"), QStringLiteral("100"));
    // the plan is no longer offered
    handlers[QStringLiteral("frmSelectSCMPlan")] = [&](TfrmRoot &form) {
        auto &f = dynamic_cast<TfrmRootSelectOrder &>(form);
        f.btQuery->click();
        EXPECT_FALSE(f.dtsMain->locate(QStringLiteral("OrderNo"), planNo));
        f.suiButton6->click();
    };
    auto *o2 = open<TfrmSCManuOrder>();
    o2->bAdd->trigger();
    o2->btBB->click();
    o2->bCancel->trigger();

    // the issue takes what is still to issue on the order's lines
    auto *i = open<TfrmSCTakeMaterial>();
    i->bAdd->trigger();
    type(child(i, "suidbStoreName"), QStringLiteral("001"));
    messages.clear();
    i->btBB->click();
    EXPECT_EQ(messages, QStringList{QStringLiteral("请选择部门车间！")});
    department(i);
    chooseIn("frmSelectSCManu", orderNo);
    i->btBB->click();
    EXPECT_EQ(goodsLines(i), QStringLiteral("G1=140.0000 G2=210.0000"));
    EXPECT_EQ(lineValues(*i->dtsDetail, "RelatedOrderNo").mid(0, 2), (QStringList{orderNo, orderNo}));
    messages.clear();
    i->btBB->click();
    EXPECT_EQ(messages, QStringList{QStringLiteral("该单已选过！")});
    messages.clear();
    i->bSave->trigger();
    ASSERT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
    i->bCheck->trigger();
    ASSERT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
    EXPECT_EQ(text("select string_agg(TakeQuantity::numeric(18,0)::text, ' ' order by SerialNo) from SCManuOrderDetail"),
              QStringLiteral("140 210"));
    EXPECT_EQ(s1("G1") + QLatin1Char(' ') + s1("G2"), QStringLiteral("160.0000 90.0000"));

    // a partial return
    auto *r = open<TfrmReturnMaterial>();
    r->bAdd->trigger();
    type(child(r, "suidbStoreName"), QStringLiteral("001"));
    department(r);
    r->btBB->click();
    EXPECT_EQ(goodsLines(r), QStringLiteral("G1=140.0000 G2=210.0000"));
    setCell(r, 0, "Quantity", 40);
    setCell(r, 1, "Quantity", 10);
    messages.clear();
    r->bSave->trigger();
    r->bCheck->trigger();
    ASSERT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
    EXPECT_EQ(text("select string_agg(TakeQuantity::numeric(18,0)::text, ' ' order by SerialNo) from SCManuOrderDetail"),
              QStringLiteral("100 200"));
    EXPECT_EQ(s1("G1") + QLatin1Char(' ') + s1("G2"), QStringLiteral("200.0000 100.0000"));

    // completed by hand
    o->ShowOrder(orderNo);
    messages.clear();
    o->btAA->click();
    EXPECT_EQ(messages, QStringList{QStringLiteral("确实要做完工处理吗？")});
    EXPECT_EQ(header(o, "InAllFlag"), QStringLiteral("1"));

    // the receipt of 40 of the open 70 consumes 40/70 of what is unused (10
    // made before are in stock at 50)
    exec("insert into CKCurrStore (StoreNo, GoodsNo, Quantity, CostPrice, Amount, LoseQty) values ('S1','G5',10,50,500,0)");
    auto *c = open<TfrmSCInStoreOrder>();
    c->bAdd->trigger();
    type(child(c, "suidbStoreName"), QStringLiteral("001"));
    department(c);
    c->btBB->click();
    EXPECT_EQ(header(c, "ManuOrderNo") + QLatin1Char('/') + header(c, "GoodsNo"), orderNo + QStringLiteral("/G5"));
    EXPECT_EQ(c->dtsMain->fieldByName(QStringLiteral("Quantity")).asDecimal(), qdb::Decimal::fromInteger(70));
    EXPECT_EQ(goodsLines(c), QStringLiteral("G1=100.0000 G2=200.0000"));
    type(child(c, "suidbQuantity"), QStringLiteral("40"));
    EXPECT_EQ(goodsLines(c), QStringLiteral("G1=57.1429 G2=114.2857"));
    messages.clear();
    c->bSave->trigger();
    ASSERT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
    const QString receiptNo = c->dbOrderNo->text();
    EXPECT_EQ(text("select CKAmount::text || '/' || CKPrice::text from SCInStoreOrder"),
              QStringLiteral("1714.29/42.85725000"));
    const QStringList before = rows(QStringLiteral("SCInStoreOrder"), receiptNo);
    c->bCheck->trigger();
    ASSERT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
    EXPECT_EQ(s1("G5"), QStringLiteral("50.0000"));
    // (500 + 1714.29) / 50
    EXPECT_EQ(fixture::cost(db(), "G5").rounded(4).toPlainString(), QStringLiteral("44.2858"));
    EXPECT_EQ(text("select InStoreQty::numeric(18,0)::text from SCManuOrder"), QStringLiteral("40"));
    EXPECT_EQ(text("select string_agg(UsedQty::numeric(18,4)::text, ' ' order by SerialNo) from SCManuOrderDetail"),
              QStringLiteral("57.1429 114.2857"));
    // un-audited: every table as before
    c->bUnCheck->trigger();
    ASSERT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
    EXPECT_EQ(rows(QStringLiteral("SCInStoreOrder"), receiptNo), before);
    // audited again and reversed: the red receipt nets it to zero
    c->bCheck->trigger();
    c->bRed->trigger();
    EXPECT_EQ(messages, QStringList{QStringLiteral("冲红后红单将保存，确认要冲红该单吗？")}) << joined(messages).toStdString();
    EXPECT_EQ(s1("G5"), QStringLiteral("10.0000"));
    EXPECT_EQ(fixture::cost(db(), "G5"), qdb::Decimal::fromInteger(50));
    EXPECT_EQ(text("select InStoreQty::numeric(18,4)::text || '/' || InAllFlag from SCManuOrder"),
              QStringLiteral("0.0000/1"));
    EXPECT_EQ(text("select string_agg(UsedQty::numeric(18,4)::text, ' ' order by SerialNo) from SCManuOrderDetail"),
              QStringLiteral("0.0000 0.0000"));
    EXPECT_EQ(text("select count(*) from SCInStoreOrder where RedFlag=1 and Quantity=-40"), QStringLiteral("1"));
}

// A new operator's production order and receipt: the order proposes today as
// both its dates and saves without more; the receipt's "选生产单" lists only
// completed orders and, while there are none, says so and how one gets there.
TEST_F(ProductionChainTest, TheOrderIsDatedTodayAndTheReceiptSaysWhichOrdersItOffers)
{
    const QDate today = scalar(QStringLiteral("select getdate()::date")).toDate();
    auto *o = open<TfrmSCManuOrder>();
    o->bAdd->trigger();
    EXPECT_EQ(o->dtsMain->fieldByName(QStringLiteral("BeginDate")).asDateTime(), QDateTime(today, QTime()));
    EXPECT_EQ(o->dtsMain->fieldByName(QStringLiteral("EndDate")).asDateTime(), QDateTime(today, QTime()));
    department(o);
    type(child(o, "suidbGoodsName"), QStringLiteral("组合件"));
    type(child(o, "suidbQuantity"), QStringLiteral("4"));
    messages.clear();
    o->bSave->trigger();
    ASSERT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
    picture(o, "production_order_dated");
    const QString orderNo = o->dbOrderNo->text();
    EXPECT_EQ(text("select BeginDate::date::text || ' ' || EndDate::date::text from SCManuOrder"),
              today.toString(Qt::ISODate) + QLatin1Char(' ') + today.toString(Qt::ISODate));
    o->bCheck->trigger();

    // audited, not completed: the receipt's list is empty and says why
    auto *c = open<TfrmSCInStoreOrder>();
    c->bAdd->trigger();
    type(child(c, "suidbStoreName"), QStringLiteral("001"));
    department(c);
    QString note;
    int listed = -1;
    handlers[QStringLiteral("frmSelectSCManu")] = [&](TfrmRoot &form) {
        auto &f = dynamic_cast<TfrmRootSelectOrder &>(form);
        f.btQuery->click();
        listed = f.dtsMain->recordCount();
        note = f.dbgMain->emptyText();
        picture(&f, "receipt_pick_empty");
        f.suiButton6->click();
    };
    c->btBB->click();
    EXPECT_EQ(listed, 0);
    EXPECT_TRUE(note.contains(QStringLiteral("“完工”"))) << note.toStdString();
    // completed: it is offered
    o->btAA->click();
    chooseIn("frmSelectSCManu", orderNo);
    c->btBB->click();
    EXPECT_EQ(header(c, "ManuOrderNo"), orderNo);
    c->bCancel->trigger();
}

// Each refusal of the chain on stored bills: the action, the message, nothing
// posted.
TEST_F(ProductionChainTest, TheChainRefusesWhatWouldBreakIt)
{
    const struct Case {
        const char *what;
        std::function<void()> lay;
        const char *form;
        const char *no;
        bool unAudit;
        const char *message;
    } cases[] = {
        {"a plan drawn on", [] { plan("P1", 100, 1, 30); }, "frmSCMPlan", "P1", true, "该单已加工，不能反审核！"},
        {"an order of a plan un-audited since", [] { plan("P1", 100, 0); order("M1", 10, 0, "P1"); }, "frmSCManuOrder",
         "M1", false, "主生产计划《P1》未审核！"},
        {"an order received", [] { order("M1", 10, 1, "", 20, 30, 20, 30, 1, 10); }, "frmSCManuOrder", "M1", true,
         "该单入库，不能反审核！"},
        {"an order with material issued", [] { order("M1", 10, 1, "", 5, 0); }, "frmSCManuOrder", "M1", true,
         "该单已领料，不能反审核！"},
        {"an issue for an order un-audited since",
         [] { order("M1", 10, 0); material("SCTakeMaterial", "I1", "M1", 5, 5, 0); }, "frmSCTakeMaterial", "I1", false,
         "生产单《M1》未审核！"},
        {"a return for an order un-audited since",
         [] { order("M1", 10, 0); material("SCReturnMaterial", "R1", "M1", 5, 5, 0); }, "frmReturnMaterial", "R1", false,
         "生产单《M1》未审核！"},
        {"a return beyond what was issued",
         [] { order("M1", 10, 1, "", 5, 5); material("SCReturnMaterial", "R1", "M1", 6, 1, 0); }, "frmReturnMaterial",
         "R1", false, "生产单《M1》第1行的领料数量不能小于已耗用数量！"},
        {"an issue taken back after a receipt used it",
         [] { order("M1", 10, 1, "", 20, 30, 0, 12); material("SCTakeMaterial", "I1", "M1", 20, 30, 1); },
         "frmSCTakeMaterial", "I1", true, "生产单《M1》第2行的领料数量不能小于已耗用数量！"},
        {"a receipt using more than was issued",
         [] { order("M1", 10, 1, "", 5, 5, 0, 0, 1); receipt("C1", "M1", 2, 6, 1); }, "frmSCInStoreOrder", "C1", false,
         "生产单《M1》第1行的领料数量不能小于已耗用数量！"},
        {"a receipt using what another receipt used",
         [] { order("M1", 10, 1, "", 5, 5, 4, 0, 1, 2); receipt("C1", "M1", 2, 2, 5); }, "frmSCInStoreOrder", "C1", false,
         "生产单《M1》第1行的领料数量不能小于已耗用数量！"},
        {"an issue beyond the stock",
         [] { order("M1", 200, 1); material("SCTakeMaterial", "I1", "M1", 301, 1, 0); }, "frmSCTakeMaterial", "I1",
         false, "商品\"螺丝刀\" 的出库数量可能使库存变为负数！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        clearBills();
        c.lay();
        const QStringList before = fixture::snapshot(
            db(), {QStringLiteral("CKCurrStore"), QStringLiteral("SCMPlan"), QStringLiteral("SCManuOrder"),
                   QStringLiteral("SCManuOrderDetail"), QStringLiteral("JBGoods")});
        TfrmRootOrder *f = openForm(c.form, QLatin1String(c.no));
        ASSERT_NE(f, nullptr);
        messages.clear();
        (c.unAudit ? f->bUnCheck : f->bCheck)->trigger();
        ASSERT_FALSE(messages.isEmpty());
        EXPECT_TRUE(messages.last().contains(QString::fromUtf8(c.message))) << messages.join('|').toStdString();
        EXPECT_EQ(fixture::snapshot(db(), {QStringLiteral("CKCurrStore"), QStringLiteral("SCMPlan"),
                                           QStringLiteral("SCManuOrder"), QStringLiteral("SCManuOrderDetail"),
                                           QStringLiteral("JBGoods")}),
                  before);
        delete f;
    }
}

// The receipt's cost is the material's over the quantity, which must be above
// 0 before anything is divided.
TEST_F(ProductionChainTest, TheReceiptCostsItsMaterialOverItsQuantity)
{
    order("M1", 10, 1, "", 3, 2, 0, 0, 1);
    exec("update JBGoods set CostPrice=12.5 where GoodsNo='G1'");
    exec("update JBGoods set CostPrice=4 where GoodsNo='G2'");
    auto *c = open<TfrmSCInStoreOrder>();
    c->bAdd->trigger();
    type(child(c, "suidbStoreName"), QStringLiteral("001"));
    department(c);
    chooseIn("frmSelectSCManu", QStringLiteral("M1"));
    c->btBB->click();
    EXPECT_EQ(goodsLines(c), QStringLiteral("G1=3.0000 G2=2.0000"));
    // (the lines left as they are)
    const qdb::FieldEventsOff quiet{&c->dtsMain->fieldByName(QStringLiteral("Quantity"))};
    for (const auto &[typed, refusal] : {std::pair{QVariant(), "入库数量不能为空！ "}, std::pair{QVariant(0), "入库数量必须大于0！"},
                                         std::pair{QVariant(-1), "入库数量必须大于0！"}}) {
        setHeader(c, "Quantity", typed);
        messages.clear();
        c->bSave->trigger();
        EXPECT_EQ(messages, QStringList{QString::fromUtf8(refusal)});
    }
    setHeader(c, "Quantity", 10);
    messages.clear();
    c->bSave->trigger();
    ASSERT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
    EXPECT_EQ(text("select CKAmount::text || '/' || CKPrice::text from SCInStoreOrder"), QStringLiteral("45.50/4.55000000"));
}

// A posting that fulfils part of an order moves the stock and the order's open
// quantity alike: receiving part of a purchase order, delivering part of a
// sales order, issuing material to a production order and receiving what it
// made, each audited through its window, leave stock + supply − demand of
// every goods unchanged.
TEST_F(ProductionChainTest, PostingsAgainstOrdersLeaveWhatPlanningCountsOnUnchanged)
{
    order("M1", 10, 1); // G5 of 20 G1 and 30 G2, nothing issued
    const struct Case {
        const char *what;
        std::function<void()> lay;
        const char *form, *no, *goods;
    } cases[] = {
        {"part of a purchase order received",
         [] { fixture::tradeBill(db(), "CKJHCheck", "R1", 1, {{"G1", 4, 10, "O1", 1}}); }, "frmCKJHOrder", "R1", "G1"},
        {"part of a sales order delivered",
         [] { fixture::tradeBill(db(), "CKXSCheck", "D1", 1, {{"G2", 3, 15, "SO1", 2}}); }, "frmCKXSOrder", "D1", "G2"},
        {"material issued", [] { material("SCTakeMaterial", "I1", "M1", 5, 6, 0); }, "frmSCTakeMaterial", "I1", "G1"},
        {"production received",
         [] {
             exec("update SCManuOrder set InAllFlag=1"); // completed: what was not issued is needed no more
             receipt("C1", "M1", 2, 4, 6);
         },
         "frmSCInStoreOrder", "C1", "G5"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.lay();
        const QString before = planned(), stockBefore = s1(c.goods);
        TfrmRootOrder *f = openForm(c.form, QLatin1String(c.no));
        ASSERT_NE(f, nullptr);
        messages.clear();
        f->bCheck->trigger();
        ASSERT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
        EXPECT_NE(s1(c.goods), stockBefore);
        EXPECT_EQ(planned(), before);
        delete f;
    }
}

// Two workstations receive from the same order line what was issued and not
// yet used: both receipts were filled before either was audited. The second
// audit waits for the first, then finds the material used and is refused;
// the finished goods carry only the material that left stock.
TEST_F(ProductionChainTest, TwoReceiptsCannotUseOneIssueTwice)
{
    order("M1", 10, 1, "", 10, 15, 0, 0, 1); // 10 G1 and 15 G2 issued, nothing used
    receipt("C1", "M1", 5, 10, 15);
    receipt("C2", "M1", 5, 10, 15);
    std::atomic<bool> holds{false};
    fixture::Workstation other([&](qdb::Connection &c) {
        qdb::inTransaction(c, [&] {
            posting::Postings p(c, false, QStringLiteral("李四"));
            p.LockBill(QStringLiteral("SCInStoreOrder"), QStringLiteral("C1"), {{QStringLiteral("SCManuOrder"), QStringLiteral("M1")}});
            p.UpdateCKStock(QStringLiteral("C1"), QStringLiteral("SCInStoreOrder"), posting::InOut::In, true,
                            posting::JX::Stock, posting::Marks::Audit, QStringLiteral("李四"));
            holds = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        });
    });
    while (!holds && !other.done)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    TfrmRootOrder *f = openForm("frmSCInStoreOrder", QStringLiteral("C2"));
    ASSERT_NE(f, nullptr);
    messages.clear();
    f->bCheck->trigger();
    other.join();
    EXPECT_EQ(other.error, QString());
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.last().contains(QStringLiteral("生产单《M1》第1行的领料数量不能小于已耗用数量！")))
        << joined(messages).toStdString();
    EXPECT_EQ(text("select string_agg(OrderNo || '=' || CheckFlag, ' ' order by OrderNo) from SCInStoreOrder"),
              QStringLiteral("C1=1 C2=0"));
    EXPECT_EQ(orderLines("M1"), QStringLiteral("10.0000/10.0000 15.0000/15.0000"));
    // 5 made of the 250 issued, in stock at 50
    EXPECT_EQ(s1("G5"), QStringLiteral("5.0000"));
    EXPECT_EQ(text("select Amount::text from CKCurrStore where StoreNo='S1' and GoodsNo='G5'"), QStringLiteral("250.00"));
    EXPECT_EQ(text("select InStoreQty::numeric(18,0)::text from SCManuOrder"), QStringLiteral("5"));
    delete f;
}

} // namespace
