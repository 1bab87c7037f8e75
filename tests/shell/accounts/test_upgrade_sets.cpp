// Sets made by earlier builds, opened with this one: the shipped package
// brings each to exactly the current schema, keeps every row of the firm and
// lets a bill be audited by the current rules.
//
// The fixtures under sets/ are the account-set templates two earlier builds
// made (mktemplate on the revision's db/account), dumped as SQL with their
// rows but those of the metadata an upgrade replaces:
//   set_35e80fa.sql.gz  main at 35e80fa
//   set_e24e0e1.sql.gz  main at e24e0e1: keys citext, no CKRevalue, no
//                       XTMetaCounter, row-level delete guards
// made with
//   pg_dump --no-owner --inserts
//     --exclude-table-data='xt(sqldata|sqlfield|fcondition|module|modulegroup|groupright|sysright|report)'
//     <template> | grep -v '^\\' | gzip -9n
#include "AccountsFixture.h"
#include "Catalog.h"

#include "documents/trade/SaleDelivery.h"
#include "platform/db/SqlScript.h"
#include "platform/sqlite/LocalDb.h"
#include "platform/ui/MdiHost.h"
#include "shell/accounts/Upgrade.h"
#include "shell/admin/PgTools.h"
#include "shell/core/ServerConfig.h"
#include "shell/forms/RootMDI.h"

#include <QRegularExpression>
#include <zlib.h>

using namespace attest;

namespace {

QString fixtureText(const QString &file)
{
    const QString path = qEnvironmentVariable("QUENDO_SOURCE_DIR") + QStringLiteral("/tests/shell/accounts/sets/") + file;
    gzFile f = gzopen(QFile::encodeName(path).constData(), "rb");
    if (!f)
        return QString();
    QByteArray out;
    char buf[65536];
    for (int n; (n = gzread(f, buf, sizeof buf)) > 0;)
        out.append(buf, n);
    gzclose(f);
    return QString::fromUtf8(out);
}

// A set as the build of the fixture made it, under a name of the test's.
void loadFixture(const QString &db, const QString &file)
{
    QString sql = fixtureText(file);
    ASSERT_FALSE(sql.isEmpty()) << file.toStdString();
    sql.remove(QRegularExpression(QStringLiteral(R"(^\\\S+.*$)"), QRegularExpression::MultilineOption));
    sutest::dropDatabase(db);
    qdb::Connection server;
    server.open(sutest::paramsFor(QStringLiteral("postgres")));
    server.execute(QStringLiteral("create database ") + db + accountDatabaseOptions(server));
    qdb::Connection c;
    c.open(sutest::paramsFor(db));
    c.executeBatch(sql);
}

// A set restored from the shipped template as the program restores one, its
// grants kept.
void restoreTemplate(const QString &db)
{
    sutest::dropDatabase(db);
    qdb::Connection server;
    server.open(sutest::paramsFor(QStringLiteral("postgres")));
    server.execute(QStringLiteral("create database ") + db + accountDatabaseOptions(server));
    QString error;
    ASSERT_TRUE(RunPgTool(QStringLiteral("pg_restore"),
                          {QStringLiteral("--no-owner"), QStringLiteral("--exit-on-error"), QStringLiteral("-d"),
                           ToolDbArg(db), programFile(QStringLiteral("Data/Tova.dat"))},
                          sutest::paramsFor(db), {}, &error))
        << error.toStdString();
}

// A small firm written as the earlier build's SQL: goods G1 (13 in store S1 at
// 12.33692308 from an audited purchase receipt) and G2, the receipt paid 100
// of by an audited payment, a delivery of 2 G1 typed at its old cost 12.56 and
// not yet audited, a user report of an operator, the mobile report's lines
// set to 77, the front desk's receipt header, the deliveries numbered to 41;
// the client names an employee and G2 a brand deleted long ago.
void addFirm(qdb::Connection &c)
{
    c.executeBatch(QStringLiteral(R"(
insert into JBStore (StoreNo, StoreCode, StoreName) values ('S1', '01', '总仓');
insert into JBGoods (GoodsNo, GoodsCode, GoodsName, BaseUnit, CostPrice, SRefPrice) values
  ('G1', '001', '笔', '支', 12.33692308, 20), ('G2', '002', '纸', '包', 5, 8);
insert into JBSupplier (SupplierNo, SupplierCode, SupplierName, NeedPay) values ('P1', '0001', '东方五金', 110.38);
insert into JBClient (ClientNo, ClientCode, ClientName, NeedRecive) values ('C1', '0001', '华联商场', 0);
insert into CKCurrStore (StoreNo, GoodsNo, Quantity, CostPrice, Amount) values
  ('S1', 'G1', 13, 12.33692308, 160.38), ('S1', 'G2', 10, 5, 50);
insert into CKJHCheck (OrderNo, OrderDate, StoreNo, SupplierNo, InOutTypeNo, CheckFlag, CheckMan, CheckDate,
                       Amount, CKAmount, PayAmount) values
  ('JH1', '2024-11-05', 'S1', 'P1', 1, 1, '系统管理员', '2024-11-05', 210.38, 210.38, 100);
insert into CKJHCheckDetail (OrderNo, SerialNo, GoodsNo, Unit, UnitRate, Quantity, Price, CKPrice, CKAmount, Amount) values
  ('JH1', 1, 'G1', '支', 1, 13, 12.33692308, 12.33692308, 160.38, 160.38), ('JH1', 2, 'G2', '包', 1, 10, 5, 5, 50, 50);
insert into JHPay (OrderNo, OrderDate, SupplierNo, CheckFlag, CheckMan, CheckDate, PayType, Amount, RePayType) values
  ('FK1', '2024-11-20', 'P1', 1, '系统管理员', '2024-11-20', 1, 100, '001');
insert into JHPayDetail (OrderNo, SerialNo, PayOrderNo, TableType, NowCollated, Adjust, Amount) values
  ('FK1', 1, 'JH1', 1, 100, 0, 100);
update JBAccountDetail set Amount = coalesce(Amount, 0) - 100 where AccSubjectNo = '001';
insert into CKXSCheck (OrderNo, OrderDate, StoreNo, ClientNo, InOutTypeNo, CheckFlag, Amount) values
  ('XS1', '2024-12-02', 'S1', 'C1', 1, 0, 40);
insert into CKXSCheckDetail (OrderNo, SerialNo, GoodsNo, Unit, UnitRate, Quantity, CKPrice, CKAmount, OrigPrice, DisCount,
                             Price, TaxRate, Amount) values
  ('XS1', 1, 'G1', '支', 1, 2, 12.56, 25.12, 20, 100, 20, 0, 40);
insert into XTSqlData (DataNo, Name, DataType, DataSql) values ('SQLDE1', '我的报表', '自定义报表', 'select 1 where %s');
insert into XTModule (ModuleId, GroupNo, ModuleNo, ModuleName, IsMain) values (20191, 2019, 'SQLDE1', '我的报表', 1);
update MB_SysSet set RptLines = 77;
insert into QTSysSet (SetNo, Header) values (1, '欢迎光临');
update JBBill set OrderNo = 41 where BillName = 'CKXSCheck';
update JBClient set EmployeeNo = 'E404' where ClientNo = 'C1';
update JBGoods set BrandNo = 'B404' where GoodsNo = 'G2';
)"));
}

// The columns of every table the set has, as the current schema types them
// (a value is the same value whatever type an earlier build gave its column),
// but those of the metadata an upgrade replaces and of the counter it moves:
// table -> "column::type".
QMap<QString, QStringList> firmColumns(qdb::Connection &set, qdb::Connection &current)
{
    static const QStringList replaced = {"xtfcondition", "xtsqlfield", "xtsqldata", "xtmodule", "xtgroupright",
                                         "xtsysright", "xtmodulegroup", "xttables", "xtupgrade", "xtreport",
                                         "xtmetacounter"};
    const qdb::Result cols = current.query(QStringLiteral(
        "select c.relname, quote_ident(a.attname), format_type(a.atttypid, a.atttypmod) from pg_attribute a "
        "join pg_class c on c.oid = a.attrelid where c.relnamespace = 'public'::regnamespace and c.relkind = 'r' "
        "and a.attnum > 0 and not a.attisdropped order by c.relname, a.attnum"));
    const QStringList have = rowsOf(set, QStringLiteral(
        "select c.relname || '.' || quote_ident(a.attname) from pg_attribute a join pg_class c on c.oid = a.attrelid "
        "where c.relnamespace = 'public'::regnamespace and c.relkind = 'r' and a.attnum > 0 and not a.attisdropped"));
    const QSet<QString> present(have.begin(), have.end());
    QMap<QString, QStringList> out;
    for (int i = 0; i < cols.rowCount(); ++i) {
        const QString table = cols.value(i, 0).toString(), column = cols.value(i, 1).toString();
        if (!replaced.contains(table) && present.contains(table + QLatin1Char('.') + column))
            out[table] << column + QStringLiteral("::") + cols.value(i, 2).toString();
    }
    return out;
}

// Every row of those tables in those columns: table -> rows.
QMap<QString, QStringList> firmRows(qdb::Connection &set, const QMap<QString, QStringList> &columns)
{
    QMap<QString, QStringList> out;
    for (auto it = columns.cbegin(); it != columns.cend(); ++it)
        out[it.key()] = rowsOf(set, QStringLiteral("select row(%1)::text from %2 order by 1")
                                        .arg(it.value().join(QStringLiteral(", ")), it.key()));
    return out;
}

// The rows of before missing in after, as "table: row".
QStringList lostRows(const QMap<QString, QStringList> &before, const QMap<QString, QStringList> &after)
{
    QStringList out;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        QStringList left = after.value(it.key());
        for (const QString &row : it.value())
            if (!left.removeOne(row))
                out << it.key() + QStringLiteral(": ") + row;
    }
    return out;
}

class EarlierBuildSet : public AccountsTest, public ::testing::WithParamInterface<const char *> {
protected:
    void SetUp() override
    {
        const QString real = programDir();
        AccountsTest::SetUp();
        QFile::link(real + QStringLiteral("/Upgrade.dat"), programFile(QStringLiteral("Upgrade.dat")));
        fresh = willMake(QStringLiteral("fresh"));
        restoreTemplate(fresh);
        old = willMake(QStringLiteral("old"));
        loadFixture(old, QLatin1String(GetParam()));
        qdb::Connection c;
        open(c, old);
        addFirm(c);
    }
    QString fresh, old;
};

// A delivery of the set audited through its window, as an operator audits it.
QStringList auditDelivery(const QString &no)
{
    qui::MdiHost host;
    TfrmRootMDI::setMainHost(&host);
    ProAndFunc::DrillOrderNo = no;
    Boxes boxes;
    {
        auto *f = new TfrmCKXSOrder(&host);
        f->Show();
        f->bCheck->trigger();
        delete f;
    }
    TfrmRootMDI::setMainHost(nullptr);
    ProAndFunc::DrillOrderNo.clear();
    return boxes.texts();
}

} // namespace

// The set opens into the current schema with every row and audits by the
// current rules; a kill in the middle, a refused operator and a second
// opening change nothing.
TEST_P(EarlierBuildSet, OpensIntoTheCurrentSchemaWithEveryRow)
{
    qdb::Connection current, set;
    open(current, fresh);
    open(set, old);
    const QStringList oldCatalog = catalogOf(set), freshCatalog = catalogOf(current);
    const auto columns = firmColumns(set, current);
    const auto rowsBefore = firmRows(set, columns);
    const qlonglong stamp = set.scalar(QStringLiteral("select case when to_regclass('xtmetacounter') is null "
                                                      "then -1 end")).isNull()
                                ? set.scalar(QStringLiteral("select Counter from XTMetaCounter")).toLongLong()
                                : -1;
    const int before = int(catalogDifferences(oldCatalog, freshCatalog).size());
    RecordProperty("catalog_differences_before", before);
    std::cout << GetParam() << ": " << before << " catalog differences from a fresh set before the upgrade\n";

    // killed while the new schema is being made: everything rolled back
    {
        qdb::Connection victim, killer;
        open(victim, old);
        open(killer, old);
        qlocal::LocalDb package;
        package.open(programFile(QStringLiteral("Upgrade.dat")), qlocal::LocalDb::ReadOnly);
        bool killed = false;
        EXPECT_THROW(qdb::inTransaction(victim, [&] {
                         admin::RebuildSetSchema(victim, package, {}, [&] {
                             if (!std::exchange(killed, true))
                                 killer.query(QStringLiteral("select pg_terminate_backend(?)"), {victim.backendPid()});
                         });
                     }),
                     qdb::DbError);
        EXPECT_TRUE(killed);
    }
    EXPECT_EQ(catalogDifferences(oldCatalog, catalogOf(set)), QStringList());

    openSet(old, 2, QStringLiteral("旧帐套"));
    ProAndFunc::UserCode = QStringLiteral("zs");
    {
        Boxes boxes;
        EXPECT_EQ(admin::UpdateOldAccount(nullptr), 1);
        EXPECT_EQ(boxes.texts().last(), QStringLiteral("对不起，只有系统管理员才可以升级！"));
    }
    EXPECT_EQ(catalogDifferences(oldCatalog, catalogOf(set)), QStringList());
    ProAndFunc::UserCode = QStringLiteral("system");
    {
        Boxes boxes;
        EXPECT_EQ(admin::UpdateOldAccount(nullptr), 2) << boxes.texts().join('|').toStdString();
        EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("系统检测到新版本，将升级到新版本。\r\n 强烈建议您升级前先备份该帐套数据！\r\n是否需要升级？")});
    }

    const QStringList upgraded = catalogOf(set);
    const QStringList differences = catalogDifferences(upgraded, freshCatalog);
    EXPECT_EQ(differences.mid(0, 20), QStringList()) << differences.size() << " differences";
    RecordProperty("catalog_differences_after", int(differences.size()));
    EXPECT_EQ(lostRows(rowsBefore, firmRows(set, columns)), QStringList());
    EXPECT_EQ(GetDBVersion(set), GetDBVersion(current));
    // the workstations read the metadata again
    EXPECT_GT(set.scalar(QStringLiteral("select Counter from XTMetaCounter")).toLongLong(), stamp);
    // the operator's report, the firm's counters and settings as they were
    EXPECT_EQ(rowsOf(set, QStringLiteral("select DataNo from XTSqlData where DataType='自定义报表' union all "
                                         "select ModuleNo from XTModule where GroupNo=2019 union all "
                                         "select OrderNo::text from JBBill where BillName='CKXSCheck' union all "
                                         "select RptLines::text from MB_SysSet")),
              (QStringList{QStringLiteral("SQLDE1"), QStringLiteral("SQLDE1"), QStringLiteral("41"), QStringLiteral("77")}));
    // the system's metadata is the package's
    EXPECT_EQ(set.scalar(QStringLiteral("select count(*) from XTSqlData where DataType<>'自定义报表'")).toInt(),
              current.scalar(QStringLiteral("select count(*) from XTSqlData")).toInt());

    // a delivery typed at its old cost goes out at the goods' cost as the
    // current audit takes it, and the stock row agrees with its movements
    EXPECT_EQ(auditDelivery(QStringLiteral("XS1")), QStringList());
    EXPECT_EQ(rowsOf(set, QStringLiteral("select CheckFlag || ' ' || d.CKPrice || ' ' || d.CKAmount from CKXSCheck h "
                                         "join CKXSCheckDetail d on d.OrderNo = h.OrderNo where h.OrderNo = 'XS1'")),
              QStringList{QStringLiteral("1 12.33692308 24.67")});
    EXPECT_EQ(rowsOf(set, QStringLiteral("select Quantity || ' ' || CostPrice || ' ' || Amount from CKCurrStore "
                                         "where StoreNo = 'S1' and GoodsNo = 'G1'")),
              QStringList{QStringLiteral("11.0000 12.33692308 135.71")});
    EXPECT_EQ(set.scalar(QStringLiteral("select NeedRecive from JBClient where ClientNo = 'C1'")).toString(),
              QStringLiteral("40.00"));
    // names an earlier build left pointing at nothing stay as they were: the
    // upgrade guards the deletes to come and checks no row it keeps
    EXPECT_EQ(rowsOf(set, QStringLiteral("select EmployeeNo from JBClient where ClientNo = 'C1' union all "
                                         "select BrandNo from JBGoods where GoodsNo = 'G2'")),
              (QStringList{QStringLiteral("E404"), QStringLiteral("B404")}));

    // the next opening has nothing to do
    const auto after = tableFingerprints(set);
    {
        Boxes boxes;
        EXPECT_EQ(admin::UpdateOldAccount(nullptr), 1);
        EXPECT_TRUE(boxes.seen.empty());
    }
    EXPECT_EQ(changedTables(tableFingerprints(set), after), QStringList());
    EXPECT_EQ(catalogOf(set), upgraded);
}

INSTANTIATE_TEST_SUITE_P(Builds, EarlierBuildSet, ::testing::Values("set_35e80fa.sql.gz", "set_e24e0e1.sql.gz"),
                         [](const auto &info) { return QString::fromLatin1(info.param).section(QLatin1Char('.'), 0, 0).toStdString(); });
