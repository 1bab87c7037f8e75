// The base-data tables and their metadata rows as the lists, pickers, editors
// and lookups use them.
#include "basedata/search/FragmentSearch.h"
#include "platform/db/DataSet.h"
#include "shell/framework/ModuleMeta.h"
#include "tests/support/NamingRows.h"
#include "tests/support/TestDb.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

using qdb::DataSet;
using qdb::DbError;

namespace {

// Every test runs in a transaction that is rolled back.
class Schema : public ::testing::Test {
protected:
    qdb::Connection &db = testdb::conn();
    void SetUp() override { db.begin(); }
    void TearDown() override { db.rollback(); }

    void exec(const QString &sql, const QVariantList &params = {}) { db.execute(sql, params); }
    int count(const QString &sql, const QVariantList &params = {}) { return db.scalar(sql, params).toInt(); }
    QString value(const QString &sql) { return db.scalar(sql).toString(); }

    // The SQLSTATE a statement fails with, "" when it succeeds; the transaction
    // stays usable. The server's text of the failure in refusal.
    QString failure(const QString &sql)
    {
        db.savepoint(QStringLiteral("t"));
        refusal.clear();
        try {
            db.execute(sql);
            db.releaseSavepoint(QStringLiteral("t"));
            return QString();
        } catch (const DbError &e) {
            db.rollbackToSavepoint(QStringLiteral("t"));
            refusal = e.message();
            return e.sqlState();
        }
    }
    QString refusal;

    QString text(const QString &dataNo)
    {
        return db.scalar(QStringLiteral("select DataSql from XTSqlData where DataNo=?"), {dataNo}).toString();
    }
};

struct TextCase {
    const char *dataNo;
    const char *table;
    const char *key;
};

const TextCase kTexts[] = {
    {"SQLClient", "jbclient", "ClientNo"},
    {"SQLSelectClient", "jbclient", "ClientNo"},
    {"SQLSupplier", "jbsupplier", "SupplierNo"},
    {"SQLSelectSupplier", "jbsupplier", "SupplierNo"},
    {"SQLEmployee", "jbemployee", "EmployeeNo"},
    {"SQLSelectEmployee", "jbemployee", "EmployeeNo"},
    {"SQLStore", "jbstore", "StoreNo"},
    {"SQLSelectStore", "jbstore", "StoreNo"},
    {"SQLBrand", "jbbrand", "BrandNo"},
    {"SQLClientLevel", "jbclientlevel", "ClientLevelNo"},
    {"SQLRePayTypeInfo", "jbaccountdetail", "AccSubjectNo"},
    {"SQLSelectRePay", "jbaccountdetail", "AccSubjectNo"},
    {"frmBalanceType", "jbaccountdetail", "AccSubjectNo"},
    {"SQLExpense", "jbexpense", "ExpenseNo"},
    {"SQLSelectExpense", "jbexpense", "ExpenseNo"},
    {"SQLSTInOutType", "jbstinouttype", "STInOutTypeNo"},
    {"SQLSelectGoods", "jbgoods", "GoodsNo"},
    {"SQLGoods", "jbgoods", "GoodsNo"},
};

} // namespace

// Each text opens the way its users open it (list condition, editor key, picker
// and tree conditions appended), names its main table first, and yields every
// grid column; its one key column is the table's primary key.
TEST_F(Schema, MetadataTextsServeListsEditorsAndPickers)
{
    for (const TextCase &c : kTexts) {
        SCOPED_TRACE(c.dataNo);
        const QString sql = text(QString::fromLatin1(c.dataNo));
        ASSERT_FALSE(sql.isEmpty());
        EXPECT_EQ(sql.count(QLatin1String("%s")), 1);
        EXPECT_TRUE(sql.endsWith(QLatin1String("Where %s")));
        EXPECT_EQ(GetSqlTableName(sql), QLatin1String(c.table));

        DataSet fields(&db);
        fields.open(QStringLiteral("select SqFieldName, KeyFlag from XTSqlField where DataNo=? order by SerialNo"),
                    {QString::fromLatin1(c.dataNo)});
        ASSERT_GT(fields.recordCount(), 1);
        const QString key = QString::fromLatin1(c.key);
        const QString firstColumn = fields.value(QStringLiteral("SqFieldName")).toString();

        QString formatted = sql;
        formatted.replace(QLatin1String("%s"), QLatin1String("1=1"));
        DataSet ds(&db);
        // the editor's key condition and a picker's keyword condition, unqualified
        ASSERT_NO_THROW(
            ds.open(formatted + QStringLiteral(" And %1='0' and (%2 like '%%')").arg(key, firstColumn)));
        if (sql.contains(QLatin1String("AutoCode"))) {
            EXPECT_NO_THROW(ds.open(formatted + QStringLiteral(" And AutoCode like '1%'")));
        }

        QStringList keys;
        for (fields.first(); !fields.eof(); fields.next()) {
            const QString name = fields.value(QStringLiteral("SqFieldName")).toString();
            EXPECT_NE(ds.findField(name), nullptr) << qPrintable(name);
            if (fields.value(QStringLiteral("KeyFlag")).toInt() == 1)
                keys << name;
        }
        EXPECT_EQ(keys, QStringList{key});
        EXPECT_EQ(db.tableInfo(QString::fromLatin1(c.table)).primaryKey,
                  std::vector<QString>{key.toLower()});
    }
}

// A record editor adds a row through the list's text, writes it back to the
// main table and reads it again with the joined names; the tree filter and the
// lookups' conditions select it.
TEST_F(Schema, EditorRoundTripThroughTheClientText)
{
    exec(QStringLiteral("insert into JBClientType (TypeNo, TypeCode, TypeName, ParentNo, AutoCode) values"
                        " ('10010001','001','批发','0','10010001'),"
                        " ('10010002','002','华东批发','10010001','1001000110010002')"));
    exec(QStringLiteral("insert into JBEmployee (EmployeeNo, EmployeeCode, EmployeeName, StopFlag) values"
                        " ('1001000001','001','张三',1)"));
    const QString sql = text(QStringLiteral("SQLClient"));

    DataSet ds(&db);
    ds.open(QString(sql).replace(QLatin1String("%s"), QLatin1String("1=2")) + QStringLiteral(" and 1=2"));
    ds.append();
    ds.setValue(QStringLiteral("ClientNo"), QStringLiteral("1001000001"));
    ds.setValue(QStringLiteral("ClientCode"), QStringLiteral("0001"));
    ds.setValue(QStringLiteral("ClientName"), QStringLiteral("上海华联"));
    ds.setValue(QStringLiteral("TypeNo"), QStringLiteral("10010002"));
    ds.setValue(QStringLiteral("EmployeeNo"), QStringLiteral("1001000001"));
    ds.post();
    EXPECT_EQ(ds.applyUpdates(), 1);

    const QString byKey = QString(sql).replace(QLatin1String("%s"), QLatin1String("1=1"));
    ds.open(byKey + QStringLiteral(" And ClientNo='1001000001'"));
    ASSERT_EQ(ds.recordCount(), 1);
    EXPECT_EQ(ds.value(QStringLiteral("TypeName")).toString(), QStringLiteral("华东批发"));
    EXPECT_EQ(ds.value(QStringLiteral("EmployeeName")).toString(), QStringLiteral("张三"));
    EXPECT_EQ(ds.value(QStringLiteral("StopFlag")).toInt(), 0);

    const QString pick = text(QStringLiteral("SQLSelectClient"));
    struct {
        const char *where;
        int rows;
    } conditions[] = {
        {" AutoCode like '10010001%'", 1},  // the parent's subtree
        {" AutoCode like '10010003%'", 0},
        {" a.StopFlag=0 ", 1},              // lookups qualify the main table
        {" StopFlag=0 and ClientName like '%华联%'", 1},
    };
    for (const auto &c : conditions) {
        ds.open(QString(pick).replace(QLatin1String("%s"), QString::fromUtf8(c.where)));
        EXPECT_EQ(ds.recordCount(), c.rows) << c.where;
    }
}

// Codes are unique per table without regard to letter case; a type, department
// or level in use cannot be deleted; keys of in/out types are numbers.
TEST_F(Schema, CodesAndReferences)
{
    exec(QStringLiteral("insert into JBClientType (TypeNo, TypeCode, TypeName) values ('10010001','001','零售')"));
    exec(QStringLiteral("insert into JBClientLevel (ClientLevelNo, LevelCode, LevelName) values ('10010001','A','金牌')"));
    exec(QStringLiteral("insert into JBDepartMent (DepartmentNo, DepartmentCode, DepartmentName) values ('10010001','001','销售部')"));
    exec(QStringLiteral("insert into JBClient (ClientNo, ClientCode, ClientName, TypeNo, ClientLevelNo)"
                        " values ('1001000001','C01','甲','10010001','10010001')"));
    exec(QStringLiteral("insert into JBEmployee (EmployeeNo, EmployeeCode, EmployeeName, DepartmentNo)"
                        " values ('1001000001','001','李四','10010001')"));

    struct {
        const char *sql;
        const char *state;
    } cases[] = {
        {"insert into JBClient (ClientNo, ClientCode) values ('1001000002','c01')", "23505"},
        {"insert into JBClientType (TypeNo, TypeCode) values ('10010002','001')", "23505"},
        {"insert into JBEmployee (EmployeeNo, EmployeeCode) values ('1001000002','001')", "23505"},
        {"insert into JBStore (StoreNo, StoreCode) values ('1',''),('2','')", "23505"},
        {"delete from JBClientType where TypeNo='10010001'", "23503"},
        {"delete from JBClientLevel where ClientLevelNo='10010001'", "23503"},
        {"delete from JBDepartMent where DepartmentNo='10010001'", "23503"},
        {"delete from JBAccountObj where TypeNo='21120016'", "23503"},
        {"insert into JBClient (ClientNo, TypeNo) values ('1001000003','99999999')", "23503"},
        {"insert into JBSTInOutType (STInOutTypeNo, Name, InOutFlag) values (1,'盘盈入库',0)", ""},
        {"insert into JBSTInOutType (STInOutTypeNo, Name) values ('A','x')", "22P02"},
        {"insert into JBClient (ClientNo, ClientCode) values ('1001000004', null), ('1001000005', null)", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(failure(QString::fromUtf8(c.sql)), QLatin1String(c.state)) << c.sql;
}

// The shipped rows: cash and bank below 货币资金 with their two accounts, and
// the income type before the expense type.
TEST_F(Schema, DefaultRows)
{
    DataSet ds(&db);
    ds.open(QStringLiteral("Select * From JBAccountObj Where ParentNo In( Select TypeNo From JBAccountObj Where "
                           "TypeName='货币资金') order by TypeCode"));
    ASSERT_EQ(ds.recordCount(), 2);
    EXPECT_EQ(ds.value(QStringLiteral("TypeName")).toString(), QStringLiteral("现金"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from JBAccountDetail a join JBAccountObj b on b.TypeNo=a.TypeNo"
                                   " where a.SysFlag=1")),
              2);
    ds.open(QStringLiteral("select TypeName from JBExpenseType where ParentNo='0' order by AutoCode"));
    ASSERT_EQ(ds.recordCount(), 2);
    EXPECT_EQ(ds.value(QStringLiteral("TypeName")).toString(), QStringLiteral("收入类"));
}

// A fragment finds goods by name, code or pinyin code, ignoring letter case and
// taking wildcards and quotes literally, and the trigram indexes serve it.
TEST_F(Schema, FragmentSearch)
{
    exec(QStringLiteral("insert into JBGoods (GoodsNo, GoodsCode, GoodsName, PinyinCode) values"
                        " ('1001000001','00012','联想笔记本电脑','LXBJBDN'),"
                        " ('1001000002','00013','华为笔记本','HWBJB'),"
                        " ('1001000003','00120','50%折扣券','50ZKQ'),"
                        " ('1001000004','A_001','O''Neil 皮鞋','ONEILPX'),"
                        " ('1001000005','00501','5000折扣','5000ZK')"));
    const QStringList columns = {QStringLiteral("a.GoodsCode"), QStringLiteral("a.GoodsName"),
                                 QStringLiteral("a.PinyinCode")};
    const QString base = QStringLiteral("select count(*) from JBGoods a where ");
    struct {
        const char *fragment;
        int rows;
    } cases[] = {
        {"笔记本", 2}, {"bjb", 2}, {"0012", 2}, {"50%", 1}, {"A_0", 1}, {"a_0", 1}, {"_", 1}, {"o'neil", 1},
        {"不存在", 0}, {"", 5},
        // one or two characters: found through the index of characters and pairs
        {"记", 2}, {"笔记", 2}, {"LX", 1}, {"lx", 1}, {"Ne", 1}, {"5", 2}, {"%", 1}, {"%折", 1}, {"'N", 1},
        {"鑫", 0}, {"qq", 0},
    };
    for (const auto &c : cases) {
        QVariantList params;
        const QString condition = FragmentCondition(columns, QString::fromUtf8(c.fragment), params);
        EXPECT_EQ(count(base + condition, params), c.rows) << c.fragment;
    }

    exec(QStringLiteral("set local enable_seqscan = off"));
    QVariantList params;
    const QString condition = FragmentCondition(columns, QStringLiteral("记本电"), params);
    DataSet plan(&db);
    plan.open(QStringLiteral("explain select * from JBGoods a where ") + condition, params);
    QString lines;
    for (plan.first(); !plan.eof(); plan.next())
        lines += plan.field(0).asString() + QLatin1Char('\n');
    for (const char *index : {"jbgoods_goodsname_trgm", "jbgoods_goodscode_trgm", "jbgoods_pinyincode_trgm"})
        EXPECT_TRUE(lines.contains(QLatin1String(index))) << qPrintable(lines);
    // two characters have no trigram: the pairs' index serves them
    params.clear();
    plan.open(QStringLiteral("explain select * from JBGoods a where ") +
                  FragmentCondition(columns, QStringLiteral("Bj"), params),
              params);
    lines.clear();
    for (plan.first(); !plan.eof(); plan.next())
        lines += plan.field(0).asString() + QLatin1Char('\n');
    for (const char *index : {"jbgoods_goodsname_grams", "jbgoods_goodscode_grams", "jbgoods_pinyincode_grams"})
        EXPECT_TRUE(lines.contains(QLatin1String(index))) << qPrintable(lines);

    // exact pinyin lookups ignore letter case
    EXPECT_EQ(count(QStringLiteral("select count(*) from JBGoods a where PinyinCode=?"), {QStringLiteral("hwbjb")}), 1);
}

TEST_F(Schema, ARecordNamedByADocumentCannotBeDeleted)
{
    exec("insert into JBSupplier (SupplierNo, SupplierCode, SupplierName) values ('1001000001','0001','甲'),('1001000002','0002','乙')");
    exec("insert into JBStore (StoreNo, StoreCode, StoreName) values ('1001000001','001','总仓'),('1001000002','002','分仓')");
    exec("insert into JHOrder (OrderNo, SupplierNo, StoreNo) values ('JH001','1001000001','1001000001')");
    exec("insert into CKMove (OrderNo, OutStoreNo, InStoreNo) values ('DB001','1001000002','1001000001')");
    EXPECT_EQ(failure(QStringLiteral("delete from JBSupplier where SupplierNo='1001000001'")), QStringLiteral("23503"));
    EXPECT_EQ(failure(QStringLiteral("delete from JBStore where StoreNo='1001000002'")), QStringLiteral("23503"));
    EXPECT_EQ(failure(QStringLiteral("delete from JBSupplier where SupplierNo='1001000002'")), QString());
    EXPECT_EQ(count(QStringLiteral("select count(*) from JBSupplier")), 1);
    // expense items and settlement accounts named by money lines
    exec("insert into JBExpense (ExpenseNo, ExpenseCode, ExpenseName, TypeNo) values ('1001000001','01','运费','10002')");
    exec("insert into CWExpenseDetail (OrderNo, SerialNo, ExpenseNo) values ('FY001',1,'1001000001')");
    exec("insert into CWBankDetail (OrderNo, SerialNo, OutRePayType, InRePayType) values ('YH001',1,'001','002')");
    EXPECT_EQ(failure(QStringLiteral("delete from JBExpense where ExpenseNo='1001000001'")), QStringLiteral("23503"));
    EXPECT_EQ(failure(QStringLiteral("delete from JBAccountDetail where AccSubjectNo='002'")), QStringLiteral("23503"));
}

// Every base record a row names stays, whatever its kind and whatever names
// it (a document, other base data, a stock row): for each column that names
// one, the record is refused while a row names it (kept, what names it named
// in the refusal) and deleted once that row is gone; the rows that go with a
// record (a goods' barcodes and own components, a cashier's rights, a stock
// row holding nothing) go with it, a stock row holding something keeps it. A
// key written in another letter case is refused exactly where the program's
// own join of the naming row to the record finds it (citext keys in any
// case, the machine-made keys byte for byte).
TEST_F(Schema, ARecordAnyRowNamesStaysWhateverItsKind)
{
    const std::vector<naming::Pair> all = naming::pairs(db);
    // the kinds and names rows use, beside the keys' own names
    QStringList pairs;
    for (const naming::Pair &g : all)
        pairs << g.base + QLatin1Char('<') + g.table + QLatin1Char('.') + g.column;
    for (const char *p :
         {"jbdepartment<xsreceive.departmentno", "jbdepartment<ckmove.departmentno", "qtcashier<qtsaleorder.cashierno",
          "qtcashier<qtonoverorder.cashierno", "jbbank<jhpay.bankno", "jbstinouttype<ckotherinout.inouttypeno",
          "jbstore<ckmove.outstoreno", "jbstore<ckmove.instoreno", "jbaccountdetail<cwbankdetail.inrepaytype",
          "jbaccountdetail<xsorder.repaytype", "qtshop<qtsaleorder.shopno", "qtcards<qtsaleorder.cardcode",
          "jbgoods<ckcombine.goodsno", "jbemployee<qtsaleorder.employeeno", "jbexpense<cwincomedetail.expenseno",
          // other base data and the stock rows
          "jbgoods<ckcurrstore.goodsno", "jbstore<ckcurrstore.storeno", "jbstore<qtshop.storeno",
          "qtshop<qtcashier.shopno", "qtshop<qtshoptem.shopno", "qtshop<jbemployee.shopno",
          "qtshoptem<jbemployee.shoptemno", "jbemployee<jbclient.employeeno", "jbemployee<jbsupplier.employeeno",
          "jbemployee<jbstore.employeeno", "jbdepartment<jbuser.departmentno", "qtcards<qtaddcardamount.cardscode",
          "jbbrand<jbgoods.brandno", "jbgoods<jbgoodscombine.cgoodsno"})
        EXPECT_TRUE(pairs.contains(QLatin1String(p))) << p;
    // a receipt's direction is not an in/out type, a client's bank account
    // number no bank, the carry-forward's scratch list no goods
    for (const char *p : {"jbstinouttype<ckjhcheck.inouttypeno", "jbbank<jbclient.bankno", "jbgoods<aa.goodsno"})
        EXPECT_FALSE(pairs.contains(QLatin1String(p))) << p;

    int folded = 0, held = 0;
    for (const naming::Pair &g : all) {
        SCOPED_TRACE(
            QString(g.base + QStringLiteral(" named by ") + g.table + QLatin1Char('.') + g.column).toStdString());
        if (naming::heldByForeignKey(db, g)) {
            ++held; // refused by the key (the client-relations records, an employee's department)
            continue;
        }
        const QString key = naming::keyFor(db, g, QStringLiteral("Gk7"), QStringLiteral("9001"));
        const bool number = key == QLatin1String("9001");
        const QString addRecord = naming::insertRow(db, g.base, g.key, key);
        const auto addNaming = [&](const QString &named) { exec(naming::insertRow(db, g.table, g.column, named)); };
        const QString remove = QStringLiteral("delete from %1 where %2 = '%3'").arg(g.base, g.key, key);
        const auto kept = [&] {
            return count(QStringLiteral("select count(*) from %1 where %2 = '%3'").arg(g.base, g.key, key));
        };
        const auto naming = [&] {
            return count(QStringLiteral("select count(*) from %1 where %2 = '%3'").arg(g.table, g.column, key));
        };

        db.savepoint(QStringLiteral("pair"));
        exec(addRecord);
        addNaming(key);
        if (g.goesWith == QLatin1String("true")) {
            // goes with the record
            EXPECT_EQ(failure(remove), QString()) << refusal.toStdString();
            EXPECT_EQ(kept(), 0);
            EXPECT_EQ(naming(), 0);
            db.rollbackToSavepoint(QStringLiteral("pair"));
            db.releaseSavepoint(QStringLiteral("pair"));
            continue;
        }
        if (!g.goesWith.isEmpty()) // a stock row: holding 5, it keeps the record
            exec(QStringLiteral("update %1 set Quantity = 5, Amount = 50 where %2 = '%3'").arg(g.table, g.column, key));
        EXPECT_EQ(failure(remove), QStringLiteral("23503"));
        EXPECT_TRUE(refusal.contains(QStringLiteral("该记录已被%1[%2]使用，不能删除").arg(g.word, g.table)))
            << refusal.toStdString();
        EXPECT_EQ(g.document, g.word == QStringLiteral("单据"));
        EXPECT_EQ(kept(), 1);
        if (!g.goesWith.isEmpty()) {
            // holding nothing, it goes with it
            exec(QStringLiteral("update %1 set Quantity = 0, Amount = null where %2 = '%3'").arg(g.table, g.column, key));
            EXPECT_EQ(failure(remove), QString()) << refusal.toStdString();
            EXPECT_EQ(naming(), 0);
        } else {
            exec(QStringLiteral("delete from %1 where %2 = '%3'").arg(g.table, g.column, key));
            EXPECT_EQ(failure(remove), QString()) << refusal.toStdString();
        }
        EXPECT_EQ(kept(), 0);
        db.rollbackToSavepoint(QStringLiteral("pair"));
        if (number) {
            db.releaseSavepoint(QStringLiteral("pair"));
            continue;
        }
        // the key in another letter case
        exec(addRecord);
        addNaming(QStringLiteral("gK7"));
        if (!g.goesWith.isEmpty())
            exec(QStringLiteral("update %1 set Quantity = 5 where %2 = 'gK7'").arg(g.table, g.column));
        const bool joined = db.scalar(QStringLiteral("select exists (select 1 from %1 d join %2 b on d.%3 = b.%4)")
                                          .arg(g.table, g.base, g.column, g.key))
                                .toBool();
        folded += joined ? 1 : 0;
        EXPECT_EQ(failure(remove) == QLatin1String("23503"), joined);
        db.rollbackToSavepoint(QStringLiteral("pair"));
        db.releaseSavepoint(QStringLiteral("pair"));
    }
    // employees, departments, accounts, expense items, shops ... match in any case
    EXPECT_GT(folded, 60);
    EXPECT_GT(held, 5);
}

// A table added later that names a record is guarded from its first row,
// listed nowhere: the delete is refused naming it, and the saves find its
// column among those that name records.
TEST_F(Schema, ATableAddedLaterIsGuardedWithoutBeingListed)
{
    exec("create table QTShopNotes (NoteNo integer primary key, ShopNo citext, OutStoreNo text collate \"C\", Memo citext)");
    exec("insert into QTShop (ShopNo, ShopCode, ShopName) values ('P9', 'P9', '九号店')");
    exec("insert into JBStore (StoreNo, StoreCode, StoreName) values ('S9', 'S9', '九号仓')");
    exec("insert into QTShopNotes values (1, 'p9', 'S9', '备注')");
    EXPECT_EQ(failure(QStringLiteral("delete from QTShop where ShopNo='P9'")), QStringLiteral("23503"));
    EXPECT_TRUE(refusal.contains(QStringLiteral("该记录已被资料[qtshopnotes]使用，不能删除"))) << refusal.toStdString();
    EXPECT_EQ(failure(QStringLiteral("delete from JBStore where StoreNo='S9'")), QStringLiteral("23503"));
    EXPECT_EQ(value(QStringLiteral("select string_agg(DocColumn || '>' || BaseTable || ' ' || Word, ',' order by 1)"
                                  " from P_NamedColumns('{qtshopnotes}')")),
              QStringLiteral("outstoreno>jbstore 仓库,shopno>qtshop 零售店"));
    exec("delete from QTShopNotes");
    EXPECT_EQ(failure(QStringLiteral("delete from QTShop where ShopNo='P9'")), QString());
}

// Tables emptied as a whole go in any order, though they name each other
// round about (a store's keeper works in a shop of that store); what goes
// with their rows still goes, the rows kept forget what was emptied (an
// operator kept keeps no department), and deletes are guarded again after.
TEST_F(Schema, TablesEmptiedTogetherGoInAnyOrder)
{
    exec("insert into JBDepartMent (DepartmentNo, DepartmentCode, DepartmentName) values ('D9', 'D9', '九部')");
    exec("insert into JBStore (StoreNo, StoreCode, StoreName, EmployeeNo) values ('S9', 'S9', '九号仓', 'E9')");
    exec("insert into QTShop (ShopNo, ShopCode, ShopName, StoreNo) values ('P9', 'P9', '九号店', 'S9')");
    exec("insert into JBEmployee (EmployeeNo, EmployeeCode, EmployeeName, ShopNo) values ('E9', 'E9', '九号', 'P9')");
    exec("insert into QTCashier (CashierNo, CashierCode, CashierName, ShopNo) values ('K9', 'K9', '九号', 'P9')");
    exec("insert into QTCashierRight (CashierNo, RightID) values ('K9', 1)");
    exec("insert into JBUser (UserNo, UserCode, UserName, DepartmentNo) values ('U9', 'u9', '九号', 'D9')");
    exec("insert into JBClient (ClientNo, ClientCode, ClientName) values ('C9', 'C9', '九号')");
    exec("insert into JBEmployee (EmployeeNo, EmployeeCode, EmployeeName) values ('E8', 'E8', '八号')");
    exec("insert into JBClient (ClientNo, ClientCode, ClientName, EmployeeNo) values ('C8', 'C8', '八号', 'E8')");
    // one after another, each refused while the next names it
    EXPECT_EQ(failure(QStringLiteral("delete from JBStore where StoreNo='S9'")), QStringLiteral("23503"));
    exec("select P_EmptyingTables(true)");
    for (const char *table : {"JBStore", "QTShop", "QTCashier", "JBEmployee", "JBDepartMent"})
        EXPECT_EQ(failure(QStringLiteral("delete from %1").arg(QLatin1String(table))), QString()) << table;
    EXPECT_EQ(count(QStringLiteral("select count(*) from QTCashierRight where CashierNo='K9'")), 0);
    EXPECT_EQ(count(QStringLiteral("select P_EmptyingTables(false, '{JBStore,QTShop,QTCashier,JBEmployee,JBDepartMent}')")),
              2);
    EXPECT_EQ(value(QStringLiteral("select coalesce(DepartmentNo, '-') from JBUser where UserNo='U9'")), QStringLiteral("-"));
    EXPECT_EQ(value(QStringLiteral("select coalesce(EmployeeNo, '-') from JBClient where ClientNo='C8'")), QStringLiteral("-"));
    exec("insert into JBEmployee (EmployeeNo, EmployeeCode, EmployeeName) values ('E7', 'E7', '七号')");
    exec("update JBClient set EmployeeNo='E7' where ClientNo='C9'");
    EXPECT_EQ(failure(QStringLiteral("delete from JBEmployee where EmployeeNo='E7'")), QStringLiteral("23503"));
}

// Every column of a document whose name says it holds a key, a kind or a
// code is guarded as naming a base record, or is one of these, which hold
// something else; a new one fails here by its name until it is either.
TEST_F(Schema, EveryDocumentColumnThatMayNameABaseRecordIsGuarded)
{
    const QStringList otherThings = {
        // how a bill settles or pays, which bill a line pays, how a message goes
        "collatetype", "paytype", "tabletype", "sendtype",
        "expensetype",    // who bears an expense (对方垫付, 我方垫付, 自营费用)
        "levelno",        // an MRP line's level
        "preno",          // the prefix of a bill number
        "smorder.typeno", // how a message is sent (即时发送, 定时发送)
    };
    const qdb::Result r = db.query(QStringLiteral(
        "select c.relname || '.' || a.attname, a.attname::text from pg_class c"
        "  join pg_attribute a on a.attrelid = c.oid and a.attnum > 0 and not a.attisdropped"
        " where c.relnamespace = to_regnamespace(current_schema()) and c.relkind in ('r', 'p')"
        "   and exists (select 1 from pg_attribute o where o.attrelid = c.oid and o.attname = 'orderno')"
        "   and a.attname ~ '(no|type|code)$' and a.attname !~ '(orderno|serialno)$'"
        "   and not exists (select 1 from P_GuardedColumns() g"
        "                    where g.DocTable = c.relname and g.DocColumn = a.attname)"
        "   and not exists (select 1 from P_GuardedKinds() k where c.relname || '.' || a.attname = any(k.LookAlikes))"
        " order by 1"));
    QStringList unguarded;
    for (int i = 0; i < r.rowCount(); ++i)
        if (!otherThings.contains(r.value(i, 0).toString()) && !otherThings.contains(r.value(i, 1).toString()))
            unguarded << r.value(i, 0).toString();
    EXPECT_EQ(unguarded.join(QStringLiteral(", ")).toStdString(), "");
}

// A delete that waits for a transaction writing a document reads that
// document once it is committed: a save that holds the record's row until it
// commits (as a save that checks what its lines name does) and a delete of
// the record do not both succeed.
TEST(DeleteGuard, ADeleteThatWaitedForASaveSeesWhatItCommitted)
{
    qdb::Connection &db = testdb::conn();
    db.execute(QStringLiteral("insert into JBDepartMent (DepartmentNo, DepartmentCode, DepartmentName)"
                              " values ('W1', 'W1', '等待部')"));
    qdb::Connection save;
    save.open(testdb::params());
    save.begin();
    save.query(QStringLiteral("select 1 from JBDepartMent where DepartmentNo='W1' for key share"));
    save.execute(QStringLiteral("insert into XSReceive (OrderNo, DepartmentNo) values ('WAIT1', 'W1')"));
    QString deleted = QStringLiteral("not run");
    std::thread other([&deleted] {
        qdb::Connection d;
        try {
            d.open(testdb::params());
            d.execute(QStringLiteral("delete from JBDepartMent where DepartmentNo='W1'"));
            deleted.clear();
        } catch (const DbError &e) {
            deleted = e.sqlState();
        }
    });
    const auto waits = [&] {
        return db.scalar(QStringLiteral("select count(*) from pg_stat_activity where datname=current_database()"
                                        " and wait_event_type = 'Lock'"
                                        " and query ilike '%delete from JBDepartMent%'"))
                   .toInt() > 0;
    };
    for (int i = 0; i < 2000 && !waits(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(waits());
    save.commit();
    other.join();
    EXPECT_EQ(deleted.toStdString(), "23503");
    db.execute(QStringLiteral("delete from XSReceive where OrderNo='WAIT1'"));
    db.execute(QStringLiteral("delete from JBDepartMent where DepartmentNo='W1'"));
}

// A fragment of one or two characters that many goods hold (the statistics
// of the pairs' index say so) is asked by the plain LIKE, which lets a picker
// walk the key; a rare or absent one, and any inside a transaction, asks the
// pairs' index. Either way the rows are those of the LIKE. In a set of its
// own: its 10,500 goods would take a minute of the foreign keys' checks to go.
TEST(FragmentStatistics, ACommonFragmentKeepsThePlainLikeWithItsRows)
{
    qdb::ConnectParams own = testdb::params();
    own.database = testdb::createDatabase(QStringLiteral("fragments"));
    qdb::Connection db;
    db.open(own);
    db.execute(QStringLiteral(
        "insert into JBGoods (GoodsNo, GoodsCode, GoodsName, PinyinCode) select 'FS' || lpad(i::text, 6, '0'),"
        " 'FS' || i, case when i % 2 = 0 then '通用品' || i when i % 5000 = 1 then '稀有件' || i else '其他' || i end,"
        " case when i % 2 = 0 then 'TYP' else 'QT' end from generate_series(1, 10500) i"));
    db.execute(QStringLiteral("analyze JBGoods"));
    ForgetFragmentStatistics();
    const QStringList columns = {QStringLiteral("a.GoodsCode"), QStringLiteral("a.GoodsName"),
                                 QStringLiteral("a.PinyinCode")};
    const auto likeRows = [&](const QString &fragment) {
        return db.scalar(QStringLiteral("select count(*) from JBGoods a where a.GoodsCode::text ilike $1 or "
                                        "a.GoodsName::text ilike $1 or a.PinyinCode::text ilike $1"),
                         {QString(QLatin1Char('%') + fragment + QLatin1Char('%'))})
            .toInt();
    };
    const struct {
        const char *fragment;
        bool common;
    } cases[] = {{"通用", true}, {"通", true}, {"ty", true}, {"稀有", false}, {"鑫鑫", false}, {"鑫", false}};
    for (const auto &c : cases) {
        const QString fragment = QString::fromUtf8(c.fragment);
        QVariantList params;
        const QString condition = FragmentCondition(db, columns, fragment, params);
        EXPECT_EQ(!condition.contains(QLatin1String("P_Grams(")), c.common) << c.fragment;
        EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from JBGoods a where ") + condition, params).toInt(),
                  likeRows(fragment))
            << c.fragment;
    }
    // read nowhere inside a transaction: the index answers
    ForgetFragmentStatistics();
    db.begin();
    QVariantList params;
    EXPECT_TRUE(FragmentCondition(db, columns, QStringLiteral("通用"), params).contains(QLatin1String("P_Grams(")));
    db.rollback();
    ForgetFragmentStatistics();
}

