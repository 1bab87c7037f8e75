// What the account set holds for the front desk's receipts: the view of the
// open lines the data check reads, the viewer's and the finder's texts, and a
// module for every window of the front desk.
#include "tests/documents/framework/PostingFixture.h"

#include <gtest/gtest.h>

using fixture::insert;

namespace {

// Checks, against the database itself, the view of open receipt lines, the SQL texts stored in
// XTSqlData and the module and rights rows behind the front desk windows. SetUp lays down the firm
// and adds a shop and an employee, and receipt() writes a one-line receipt naming them. The tests
// then read the view, or fetch a stored text and run it with a condition on OrderNo added. The
// module test needs none of the receipts.
class ReceiptData : public fixture::PostingTest {
protected:
    void SetUp() override
    {
        // the receipts name goods and stores: they go before the firm is laid down again
        c.executeBatch(QStringLiteral("delete from QTSaleORderDetail; delete from QTSaleORder"));
        fixture::PostingTest::SetUp();
        // StoreCode is set equal to StoreNo so that a test can expect S1 as the code of store S1;
        // the shop's code 01 differs from its number SH1, which tells the two apart.
        c.executeBatch(QStringLiteral("delete from QTShop;"
                                      " delete from JBEmployee where EmployeeNo like 'E%';"
                                      " update JBStore set StoreCode=StoreNo"));
        insert(c, "QTShop", {{"ShopNo", QStringLiteral("SH1")}, {"ShopCode", QStringLiteral("01")},
                             {"ShopName", QStringLiteral("一店")}});
        insert(c, "JBEmployee", {{"EmployeeNo", QStringLiteral("E1")}, {"EmployeeCode", QStringLiteral("E1")},
                                 {"EmployeeName", QStringLiteral("王五")}});
    }
    // totalFlag is a QVariant so that a test can store null as well as 0 or 1. Shop SH1 and
    // employee E1 are fixed, so their rows from SetUp are what the joins find.
    void receipt(const char *no, const QVariant &totalFlag, const char *store, const char *goods)
    {
        insert(c, "QTSaleORder", {{"OrderNo", QLatin1String(no)}, {"OrderDate", QStringLiteral("2026-03-01 10:00")},
                                  {"StoreNo", QLatin1String(store)}, {"ShopNo", QStringLiteral("SH1")},
                                  {"EmployeeNo", QStringLiteral("E1")}, {"TotalFlag", totalFlag},
                                  {"Amount", 10}, {"RealAmount", 9}, {"AdjustAmount", 1}});
        insert(c, "QTSaleORderDetail", {{"OrderNo", QLatin1String(no)}, {"SerialNo", 1}, {"GoodsNo", QLatin1String(goods)},
                                        {"Quantity", 1}, {"Price", 10}, {"Amount", 10}});
    }
};

TEST_F(ReceiptData, OpenLinesWithTheCodesOfTheirRecordsNullWhenGone)
{
    receipt("R1", 0, "S1", "G1");
    // A receipt whose TotalFlag is null counts as open just like one with 0.
    receipt("R2", QVariant(), "S2", "G2");
    receipt("R3", 1, "S1", "G1"); // closed: not listed
    insert(c, "QTSaleORder", {{"OrderNo", QStringLiteral("R4")}, {"StoreNo", QStringLiteral("S1")}}); // no lines
    // The receipt is written with a real store and pointed afterwards at one that has no row, as
    // if the store had gone.
    c.execute(QStringLiteral("update QTSaleORder set StoreNo='GONE' where OrderNo='R2'"));
    const qdb::Result r = c.query(QStringLiteral(
        "select OrderNo, StoreCode, ShopCode, EmployeeCode, GoodsCode from V_QTSaleDetail order by OrderNo"));
    // R1 and R2 remain: R3 is left out for its flag, R4 for having no detail row.
    ASSERT_EQ(r.rowCount(), 2);
    EXPECT_EQ(r.value(0, 0).toString(), QStringLiteral("R1"));
    EXPECT_EQ(r.value(0, 1).toString(), QStringLiteral("S1"));
    EXPECT_EQ(r.value(0, 2).toString(), QStringLiteral("01"));
    EXPECT_EQ(r.value(0, 3).toString(), QStringLiteral("E1"));
    EXPECT_EQ(r.value(0, 4).toString(), QStringLiteral("G1"));
    EXPECT_EQ(r.value(1, 0).toString(), QStringLiteral("R2"));
    // The line of a vanished store still appears with a null code, which an inner join to the
    // stores would drop.
    EXPECT_TRUE(r.isNull(1, 1));
}

TEST_F(ReceiptData, ViewerAndFinderTextsNameShopCashierAndClose)
{
    receipt("R1", 1, "S1", "G1");
    const auto text = [&](const char *key) {
        return c.scalar(QStringLiteral("select DataSql from XTSqlData where DataNo=$1"), {QLatin1String(key)}).toString();
    };
    // The stored text has to accept a where clause at its end and know OrderNo by that name, since
    // the condition is simply appended.
    qdb::Result h = c.query(text("SQLQTSaleOrder") + QStringLiteral(" where OrderNo=$1"), {QStringLiteral("R1")});
    ASSERT_EQ(h.rowCount(), 1);
    // column() gives an index, so a value below 0 means the text lacks the field.
    for (const char *f : {"ShopName", "StoreName", "CashierName", "EmployeeName", "Amount", "RealAmount",
                          "AdjustAmount", "CardCode", "TotalFlag", "Memo", "Operator"})
        EXPECT_GE(h.column(QLatin1String(f)), 0) << f;
    EXPECT_EQ(h.value(0, QStringLiteral("ShopName")).toString(), QStringLiteral("一店"));
    EXPECT_EQ(c.query(text("SQLQTSaleOrderDetail") + QStringLiteral(" where OrderNo=$1"), {QStringLiteral("R1")})
                  .value(0, QStringLiteral("GoodsName")).toString(),
              QStringLiteral("商品G1"));

    const qdb::Result f = c.query(text("SQLSelectQTSaleOrder") + QStringLiteral(" where OrderNo=$1"), {QStringLiteral("R1")});
    EXPECT_EQ(f.value(0, QStringLiteral("TotalName")).toString(), QStringLiteral("是"));
    // Captions come from the rows marked visible, so a field present in the SQL but hidden is not
    // counted.
    const QStringList cols = [&] {
        QStringList out;
        const qdb::Result r = c.query(QStringLiteral("select SqCFieldName from XTSqlField where DataNo='SQLSelectQTSaleOrder'"
                                                     " and VisibleFlag=1 order by SerialNo"));
        for (int i = 0; i < r.rowCount(); ++i)
            out << r.value(i, 0).toString();
        return out;
    }();
    for (const char *caption : {"零售店", "收银员", "金额", "是否日结"})
        EXPECT_TRUE(cols.contains(QString::fromUtf8(caption))) << caption;
    EXPECT_FALSE(cols.contains(QStringLiteral("状态")));
}

TEST_F(ReceiptData, EveryFrontDeskWindowIsAModuleWithRights)
{
    // The count must be exactly 1: a module without a row, or whose group lacks the bDelete right,
    // gives 0, and a right joined twice gives 2.
    for (const char *m : {"frmShopInfo", "frmShopTemInfo", "frmCashierInfo", "frmSHOPSysSet", "frmQTWXVipSet",
                          "frmQTVoucherSet", "frmCardsInfo", "frmCardDiscount", "frmAddCardAmount", "frmVoucherInfo",
                          "frmQTDaySale_Total", "frmQTSaleOrder", "frmQTOnOverLog", "frmQryHTSaleTotal",
                          "frmQryShopSaleT", "frmQryQTXSGoodsTotal", "frmQryQTXSGoodsDetail", "frmQryQTXSCashierTotal",
                          "frmQryQTXSCashierDetail", "frmQryQTOverTotal", "frmQryQTXSEmployeeTotal",
                          "frmQryQTXSEmployeeDetail", "frmQryQTXSShopTemTotal", "frmQryQTXSShopTemDetail",
                          "frmQryQTCardTotal", "frmQryCardsDetail", "frmQryCardsTotal"})
        EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from XTModule m join XTGroupRight g on g.GroupNo=m.GroupNo"
                                          " join XTSysRight r on r.RightTypeNo=g.RightTypeNo"
                                          " where m.ModuleNo=$1 and r.AsRightName='bDelete'"),
                           {QLatin1String(m)})
                      .toInt(),
                  1)
            << m;
    EXPECT_GT(c.scalar(QStringLiteral("select count(*) from XTFCondition where ModuleNo='frmQTOnOverLog'")).toInt(), 0);
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from XTTables where TableName='QTOnOverORder'")).toInt(), 1);
}

} // namespace
