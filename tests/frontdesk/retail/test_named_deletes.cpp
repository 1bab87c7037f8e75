// A base record that other base data or the stock rows name, deleted through
// its own list or tree as an operator deletes it: refused with the list's
// text for a record in use and what names it, everything rolled back; once
// nothing names it, deleted, with the rows that go with it.
#include "tests/frontdesk/retail/RetailFixture.h"

#include "basedata/forms/TypeDialogs.h"
#include "frontdesk/retail/RetailLists.h"
#include "shell/forms/RootBaseInfo.h"

#include <QTreeWidget>

namespace {

class NamedDeletesTest : public RetailTest {
protected:
    void SetUp() override
    {
        RetailTest::SetUp();
        cleanUp();
    }
    void TearDown() override
    {
        cleanUp();
        RetailTest::TearDown();
    }
    // this test's rows (keys ending in 9 or 8), what names first
    static void cleanUp()
    {
        for (const char *sql : {
                 "delete from QTADDCardAmount where AddCardNo='A9'", "delete from QTCards where CardNo='C9'",
                 "delete from JBUser where UserNo='U9'", "delete from JBClient where ClientNo='C9'",
                 "delete from JBSupplier where SupplierNo='P9'", "delete from JBStore where StoreNo='S8'",
                 "delete from JBEmployee where EmployeeNo in ('E9','E8','E7')",
                 "delete from QTCashier where CashierNo='K9'", "delete from QTShopTem where ShopTemNo in ('T9','T8')",
                 "delete from QTShop where ShopNo in ('P9','P8')",
                 "delete from CKCurrStore where StoreNo='S9' or GoodsNo='N9'",
                 "delete from JBStore where StoreNo='S9'", "delete from JBGoodsCombine where 'N9' in (GoodsNo, CGoodsNo)",
                 "delete from JBGoodsBarCode where GoodsNo='N9'", "delete from JBGoods where GoodsNo in ('N9','N8')",
                 "delete from JBBrand where BrandNo='B9'", "delete from JBDepartMent where DepartmentNo='D9'"})
            exec(QLatin1String(sql));
    }
    static int count(const QString &sql) { return db().scalar(sql).toInt(); }

    // A record deleted as its list or tree deletes it: true when deleted.
    bool deleteThrough(const char *list, const char *keyField, const char *key)
    {
        if (QString::fromUtf8(list) == QStringLiteral("部门")) {
            TfrmDepartMent tree(nullptr);
            QTreeWidgetItem *node = nullptr;
            for (QTreeWidgetItemIterator it(tree.suitreeBase); *it && !node; ++it)
                if ((*it)->text(0) == QStringLiteral("九部"))
                    node = *it;
            EXPECT_NE(node, nullptr);
            tree.suitreeBase->setCurrentItem(node);
            tree.bDeleteOrderExecute();
            return count(QStringLiteral("select count(*) from JBDepartMent where DepartmentNo='D9'")) == 0;
        }
        auto *form = open<TfrmRootBaseInfo>(QLatin1String(list));
        if (!form)
            return false;
        EXPECT_TRUE(form->dtsBaseData->locate(QLatin1String(keyField), QLatin1String(key)));
        const bool deleted = form->bDeleteOrderExecute();
        form->Close();
        return deleted;
    }
};

} // namespace

// The pairs a firm meets every week, each through the list's own delete: a
// goods in stock (and a component of other goods), a store holding stock or
// a shop's, a shop its cashiers, counter groups and employees work in, a
// counter group, an employee that clients, suppliers and stores name, a
// department of an operator, a card with top-ups, a brand its goods carry.
// Keys named in another letter case (citext) count as the program's joins
// count them. A goods' barcodes and own components and the stock rows
// holding nothing go with it.
TEST_F(NamedDeletesTest, ARecordOtherDataNamesStaysThroughItsListNamingWhatNamesIt)
{
    const struct {
        const char *list, *keyField, *key;
        const char *record; // statements making the record and what goes with it
        const char *naming; // ... and what names it
        const char *told;   // what the refusal names
        const char *unname; // what makes it name nothing
        const char *gone;   // rows that go with the record (counted: 0 after the delete)
    } cases[] = {
        {"frmGoodsInfo", "GoodsNo", "N9",
         "insert into JBGoods (GoodsNo, GoodsCode, GoodsName) values ('N9', 'N9', '新货');"
         "insert into JBGoodsBarCode (GoodsNo, BarCode, UnitType) values ('N9', 'B9', 1);"
         "insert into JBGoodsCombine (GoodsNo, CGoodsNo, Quantity) values ('N9', 'G1', 1)",
         "insert into CKCurrStore (StoreNo, GoodsNo, Quantity, Amount) values ('S1', 'N9', 5, 50.00)", "库存[ckcurrstore]",
         "update CKCurrStore set Quantity=0, Amount=0 where GoodsNo='N9'",
         "select (select count(*) from JBGoodsBarCode where GoodsNo='N9') + (select count(*) from JBGoodsCombine"
         " where GoodsNo='N9') + (select count(*) from CKCurrStore where GoodsNo='N9')"},
        {"frmGoodsInfo", "GoodsNo", "N9", "insert into JBGoods (GoodsNo, GoodsCode, GoodsName) values ('N9', 'N9', '新货')",
         "insert into JBGoodsCombine (GoodsNo, CGoodsNo, Quantity) values ('G1', 'N9', 1)", "商品组成[jbgoodscombine]",
         "delete from JBGoodsCombine where CGoodsNo='N9'", nullptr},
        {"frmStoreInfo", "StoreNo", "S9", "insert into JBStore (StoreNo, StoreCode, StoreName) values ('S9', 'S9', '九号仓')",
         "insert into CKCurrStore (StoreNo, GoodsNo, Quantity, Amount) values ('S9', 'G1', 7, 70.00)", "库存[ckcurrstore]",
         "update CKCurrStore set Quantity=0, Amount=null where StoreNo='S9'",
         "select count(*) from CKCurrStore where StoreNo='S9'"},
        {"frmStoreInfo", "StoreNo", "S9", "insert into JBStore (StoreNo, StoreCode, StoreName) values ('S9', 'S9', '九号仓')",
         "insert into QTShop (ShopNo, ShopCode, ShopName, StoreNo) values ('P8', 'P8', '八号店', 'S9')", "零售店[qtshop]",
         "delete from QTShop where ShopNo='P8'", nullptr},
        {"frmShopInfo", "ShopNo", "P9", "insert into QTShop (ShopNo, ShopCode, ShopName) values ('P9', 'P9', '九号店')",
         "insert into QTCashier (CashierNo, CashierCode, CashierName, ShopNo) values ('K9', 'K9', '九号', 'P9')",
         "收银员[qtcashier]", "delete from QTCashier where CashierNo='K9'", nullptr},
        {"frmShopInfo", "ShopNo", "P9", "insert into QTShop (ShopNo, ShopCode, ShopName) values ('P9', 'P9', '九号店')",
         "insert into QTShopTem (ShopTemNo, ShopTemCode, ShopTemName, ShopNo) values ('T9', 'T9', '九组', 'P9')",
         "柜组[qtshoptem]", "delete from QTShopTem where ShopTemNo='T9'", nullptr},
        {"frmShopInfo", "ShopNo", "P9", "insert into QTShop (ShopNo, ShopCode, ShopName) values ('P9', 'P9', '九号店')",
         "insert into JBEmployee (EmployeeNo, EmployeeCode, EmployeeName, ShopNo) values ('E9', 'E9', '九号', 'p9')",
         "职员[jbemployee]", "delete from JBEmployee where EmployeeNo='E9'", nullptr},
        {"frmShopTemInfo", "ShopTemNo", "T8",
         "insert into QTShopTem (ShopTemNo, ShopTemCode, ShopTemName) values ('T8', 'T8', '八组')",
         "insert into JBEmployee (EmployeeNo, EmployeeCode, EmployeeName, ShopTemNo) values ('E9', 'E9', '九号', 'T8')",
         "职员[jbemployee]", "delete from JBEmployee where EmployeeNo='E9'", nullptr},
        {"frmEmployeeInfo", "EmployeeNo", "E8",
         "insert into JBEmployee (EmployeeNo, EmployeeCode, EmployeeName) values ('E8', 'E8', '八号')",
         "insert into JBClient (ClientNo, ClientCode, ClientName, EmployeeNo) values ('C9', 'C9', '九号', 'E8')",
         "客户[jbclient]", "delete from JBClient where ClientNo='C9'", nullptr},
        {"frmEmployeeInfo", "EmployeeNo", "E8",
         "insert into JBEmployee (EmployeeNo, EmployeeCode, EmployeeName) values ('E8', 'E8', '八号')",
         "insert into JBSupplier (SupplierNo, SupplierCode, SupplierName, EmployeeNo) values ('P9', 'P9', '九号', 'e8')",
         "供应商[jbsupplier]", "delete from JBSupplier where SupplierNo='P9'", nullptr},
        {"frmEmployeeInfo", "EmployeeNo", "E8",
         "insert into JBEmployee (EmployeeNo, EmployeeCode, EmployeeName) values ('E8', 'E8', '八号')",
         "insert into JBStore (StoreNo, StoreCode, StoreName, EmployeeNo) values ('S8', 'S8', '八号仓', 'E8')",
         "仓库[jbstore]", "delete from JBStore where StoreNo='S8'", nullptr},
        {"部门", "DepartmentNo", "D9",
         "insert into JBDepartMent (DepartmentNo, DepartmentCode, DepartmentName, ParentNo, AutoCode)"
         " values ('D9', 'D9', '九部', '0', 'D9')",
         "insert into JBUser (UserNo, UserCode, UserName, DepartmentNo) values ('U9', 'u9', '九号', 'd9')",
         "操作员[jbuser]", "delete from JBUser where UserNo='U9'", nullptr},
        {"frmCardsInfo", "CardNo", "C9",
         "insert into QTCards (CardNo, CardsCode, HolderNAme, CardType, Amount) values ('C9', 'V9', '王九', '储值卡', 100)",
         "insert into QTADDCardAmount (AddCardNo, CardsCode, InAmount, Amount) values ('A9', 'v9', 100, 100)",
         "储值卡冲值[qtaddcardamount]", "delete from QTADDCardAmount where AddCardNo='A9'", nullptr},
        {"frmBrandInfo", "BrandNo", "B9", "insert into JBBrand (BrandNo, BrandCode, BrandName) values ('B9', 'B9', '九牌')",
         "insert into JBGoods (GoodsNo, GoodsCode, GoodsName, BrandNo) values ('N8', 'N8', '带牌', 'b9')",
         "商品[jbgoods]", "delete from JBGoods where GoodsNo='N8'", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.list) + " " + c.key + " named by " + c.told);
        const QString table = db().scalar(QStringLiteral("select split_part(?, ' ', 3)"), {QString::fromUtf8(c.record)})
                                  .toString();
        const QString kept = QStringLiteral("select count(*) from %1 where %2='%3'")
                                 .arg(table, QLatin1String(c.keyField), QLatin1String(c.key));
        const QString inUse = QString::fromUtf8(c.list) == QStringLiteral("部门")
                                  ? QStringLiteral("该结点已产生业务关系,不能删除！")
                                  : QStringLiteral("该记录可能已经发生业务关系！，不能删除");
        db().executeBatch(QString::fromUtf8(c.record));
        db().executeBatch(QString::fromUtf8(c.naming));
        const int goingWith = c.gone ? count(QLatin1String(c.gone)) : 0;

        messages.clear();
        EXPECT_FALSE(deleteThrough(c.list, c.keyField, c.key));
        EXPECT_TRUE(messages.contains(inUse + QStringLiteral("\n（已被") + QString::fromUtf8(c.told) +
                                      QStringLiteral("使用）")))
            << messages.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(count(kept), 1);
        if (c.gone) {
            EXPECT_EQ(count(QLatin1String(c.gone)), goingWith); // rolled back with the record's delete
        }

        db().executeBatch(QString::fromUtf8(c.unname));
        messages.clear();
        EXPECT_TRUE(deleteThrough(c.list, c.keyField, c.key)) << messages.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(count(kept), 0);
        if (c.gone) {
            EXPECT_EQ(count(QLatin1String(c.gone)), 0);
        }
        cleanUp();
    }
}

// A counter group saved while another workstation deletes its shop: refused
// naming the shop, nothing stored; with a shop that is there it is saved.
TEST_F(NamedDeletesTest, ARecordSavedNamingOneDeletedMeanwhileIsRefusedNamingIt)
{
    exec("insert into QTShop (ShopNo, ShopCode, ShopName) values ('P9', 'P9', '九号店')");
    TfrmShopTemEdit ed(host.get());
    openEditor(ed, QStringLiteral("SQLShopTemInfo"), QStringLiteral("QTShopTem"), QStringLiteral("ShopTemNo"), 1);
    ed.EditRecord();
    ed.dtsBaseInfo->setValue(QStringLiteral("ShopTemCode"), QStringLiteral("T9"));
    ed.dtsBaseInfo->setValue(QStringLiteral("ShopTemName"), QStringLiteral("九组"));
    ed.dtsBaseInfo->setValue(QStringLiteral("ShopNo"), QStringLiteral("P9"));
    ed.dtsBaseInfo->setValue(QStringLiteral("ShopName"), QStringLiteral("九号店"));
    qdb::Connection other;
    other.open(testdb::params());
    other.execute(QStringLiteral("delete from QTShop where ShopNo='P9'"));
    messages.clear();
    ed.suibtSaveClick();
    EXPECT_EQ(messages, QStringList{QStringLiteral("以下资料已在其他工作站删除，不能保存，请重新选择：\n零售店“九号店”")});
    EXPECT_EQ(db().scalar("select count(*) from QTShopTem where ShopTemCode='T9'").toInt(), 0);

    exec("insert into QTShop (ShopNo, ShopCode, ShopName) values ('P8', 'P8', '八号店')");
    ed.dtsBaseInfo->setValue(QStringLiteral("ShopNo"), QStringLiteral("P8"));
    messages.clear();
    ed.suibtSaveClick();
    EXPECT_EQ(messages, QStringList{QStringLiteral("保存成功")});
    EXPECT_EQ(db().scalar("select ShopNo from QTShopTem where ShopTemCode='T9'").toString(), QStringLiteral("P8"));
    exec("delete from QTShopTem where ShopTemCode='T9'");
}
