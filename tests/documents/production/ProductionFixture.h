#pragma once
// The production documents through their windows, on the firm of the stock
// tests (StockFixture.h: the combination goods G5 组合件 made of 2 G1 螺丝刀 and
// 3 G2 扳手 per unit, all at cost 10; store "001" 总仓 S1) with the workshop
// departments "01" 一车间 (D1) and "02" 二车间 (D2), 300 of G1 and of G2 in S1,
// and the numbering of the production bills. Stored bills are laid down by
// the helpers below.
#include "tests/documents/stock/StockFixture.h"

class ProductionTest : public StockTest {
protected:
    void SetUp() override
    {
        clearBills();
        StockTest::SetUp();
        clearBills(); // (the firm's production order too)
        exec("delete from JBDepartMent");
        exec("insert into JBDepartMent (DepartmentNo, DepartmentCode, DepartmentName) values ('D1','01','一车间'),"
             " ('D2','02','二车间')");
        exec("insert into JBBill (BillName, PreNo, OrderNo, BillLine, BillCount) values ('SCMPlan','JH',0,0,0),"
             " ('SCManuOrder','SC',0,0,0), ('SCTakeMaterial','LL',0,0,0), ('SCReturnMaterial','TL',0,0,0),"
             " ('SCInStoreOrder','CR',0,0,0) on conflict (BillName) do nothing");
        exec("update CKCurrStore set Quantity=300, Amount=3000 where StoreNo='S1' and GoodsNo in ('G1','G2')");
    }

    static void clearBills()
    {
        for (const char *t : {"SCInStoreOrder", "SCReturnMaterial", "SCTakeMaterial", "SCManuOrder"})
            testdb::conn().executeBatch(QStringLiteral("delete from %1Detail; delete from %1").arg(QLatin1String(t)));
        testdb::conn().executeBatch(QStringLiteral(
            "delete from SCMPlan; delete from SCMrpDetail; delete from SCMrp; delete from SCMrpPlanBala"));
    }
    // A stored plan of G5.
    static void plan(const char *no, int qty, int checked, int manu = 0)
    {
        insert("SCMPlan", {{"OrderNo", QLatin1String(no)}, {"OrderDate", QDate::currentDate()}, {"GoodsNo", "G5"},
                           {"Quantity", qty}, {"FinishDate", QDate::currentDate().addDays(10)}, {"CheckFlag", checked},
                           {"ManuQuantity", manu}, {"StopFlag", 0}, {"Operator", "张三"}});
    }
    // A stored production order of qty G5 for D1: line 1 G1 (2 per unit),
    // line 2 G2 (3 per unit), issued take1/take2, used used1/used2.
    static void order(const char *no, int qty, int checked, const char *plan = "", int take1 = 0, int take2 = 0,
                      int used1 = 0, int used2 = 0, int inAll = 0, int inStore = 0)
    {
        insert("SCManuOrder", {{"OrderNo", QLatin1String(no)}, {"OrderDate", QDate::currentDate()}, {"DepartmentNo", "D1"},
                               {"GoodsNo", "G5"}, {"Quantity", qty}, {"BeginDate", QDate::currentDate()},
                               {"EndDate", QDate::currentDate().addDays(5)}, {"MPlanOrderNo", QLatin1String(plan)},
                               {"CheckFlag", checked}, {"InAllFlag", inAll}, {"InStoreQty", inStore}, {"CKAmount", 0},
                               {"Operator", "张三"}});
        insert("SCManuOrderDetail", {{"OrderNo", QLatin1String(no)}, {"SerialNo", 1}, {"GoodsNo", "G1"},
                                     {"Quantity", 2 * qty}, {"CKPrice", 10}, {"TakeQuantity", take1}, {"UsedQty", used1}});
        insert("SCManuOrderDetail", {{"OrderNo", QLatin1String(no)}, {"SerialNo", 2}, {"GoodsNo", "G2"},
                                     {"Quantity", 3 * qty}, {"CKPrice", 10}, {"TakeQuantity", take2}, {"UsedQty", used2}});
    }
    // A stored issue or return (table) from S1 for D1 of G1 q1 and G2 q2 against
    // the order's lines 1 and 2.
    static void material(const char *table, const char *no, const char *order, int q1, int q2, int checked)
    {
        stockfix::goodsBill(table, no,
                            {{"OrderNo", QLatin1String(no)}, {"StoreNo", "S1"}, {"DepartmentNo", "D1"},
                             {"CKAmount", 10 * (q1 + q2)}},
                            {{"G1", q1}, {"G2", q2}});
        const QString detail = QLatin1String(table) + QStringLiteral("Detail");
        db().execute(QStringLiteral("update %1 set RelatedOrderNo=$1, OrderSerialNo=SerialNo where OrderNo=$2").arg(detail),
                     {QLatin1String(order), QLatin1String(no)});
        db().execute(QStringLiteral("update %1 set CheckFlag=$2 where OrderNo=$1").arg(QLatin1String(table)),
                     {QLatin1String(no), checked});
    }
    // A stored, unaudited receipt into S1 of qty G5 made by the order, consuming
    // q1 of G1 and q2 of G2 (at 10) from the order's lines 1 and 2.
    static void receipt(const char *no, const char *order, int qty, int q1, int q2)
    {
        stockfix::goodsBill("SCInStoreOrder", no,
                            {{"OrderNo", QLatin1String(no)}, {"StoreNo", "S1"}, {"DepartmentNo", "D1"}, {"GoodsNo", "G5"},
                             {"Quantity", qty}, {"ManuOrderNo", QLatin1String(order)}, {"CKAmount", 10 * (q1 + q2)},
                             {"CKPrice", QString::number(10.0 * (q1 + q2) / qty)}},
                            {{"G1", q1}, {"G2", q2}});
        db().execute(QStringLiteral("update SCInStoreOrderDetail set RelateOrderNo=$1, OrderSerialNo=SerialNo where OrderNo=$2"),
                     {QLatin1String(order), QLatin1String(no)});
    }
    // The issued and used quantities of an order's lines: "take/used take/used".
    static QString orderLines(const char *no)
    {
        return text("select string_agg(TakeQuantity::numeric(18,4)::text || '/' || UsedQty::numeric(18,4)::text, ' ' "
                    "order by SerialNo) from SCManuOrderDetail where OrderNo=$1",
                    {QLatin1String(no)});
    }
    static QString s1(const char *goods)
    {
        return text("select coalesce(sum(Quantity),0)::numeric(18,4)::text from CKCurrStore where StoreNo='S1' and GoodsNo=$1",
                    {QLatin1String(goods)});
    }
};
