// Sets made by earlier builds, opened with this one: the shipped package
// brings each to exactly the current schema, keeps every row of the firm and
// everything it made itself, and lets a bill be audited by the current rules
// (the fixtures: EarlierSets.h).
#include "AccountsFixture.h"
#include "Catalog.h"
#include "EarlierSets.h"

#include "documents/trade/SaleDelivery.h"
#include "platform/db/SqlScript.h"
#include "platform/sqlite/LocalDb.h"
#include "platform/ui/MdiHost.h"
#include "shell/accounts/Upgrade.h"
#include "shell/admin/PgTools.h"
#include "shell/core/ServerConfig.h"
#include "shell/forms/RootMDI.h"

#include <QRegularExpression>
#include <QTimer>

using namespace attest;

namespace {

// A set as the build of the fixture made it, under a name of the test's.
void loadFixture(const QString &db, const QString &file)
{
    try {
        earlier::LoadSet(db, file);
    } catch (const qdb::DbError &e) {
        FAIL() << file.toStdString() << ": " << e.message().toStdString();
    }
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

// The columns of every table the set has, as the current schema types them
// (a value is the same value whatever type an earlier build gave its column),
// but those of the metadata an upgrade replaces and of the counter it moves:
// table -> "column::type".
QMap<QString, QStringList> firmColumns(qdb::Connection &set, qdb::Connection &current)
{
    static const QStringList replaced = {"xtfcondition", "xtsqlfield", "xtsqldata", "xtmodule", "xtgroupright",
                                         "xtsysright", "xtmodulegroup", "xttables", "xtupgrade", "xtreport",
                                         "xtmetacounter", "xtsystemobjects"};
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
        earlier::AddFirm(c);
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
        // told that the set waits for the administrator before the day's work
        const QString told = boxes.texts().last();
        EXPECT_TRUE(told.startsWith(QStringLiteral("对不起，只有系统管理员才可以升级！"))) << told.toStdString();
        EXPECT_TRUE(told.contains(QStringLiteral("须由系统管理员登录")) && told.contains(QStringLiteral("日常业务")) &&
                    told.contains(GetDBVersion(current)))
            << told.toStdString();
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
        EXPECT_TRUE(boxes.seen.empty()) << boxes.texts().join('|').toStdString();
    }
    EXPECT_EQ(changedTables(tableFingerprints(set), after), QStringList());
    EXPECT_EQ(catalogOf(set), upgraded);
}

INSTANTIATE_TEST_SUITE_P(Builds, EarlierBuildSet, ::testing::Values("set_35e80fa.sql.gz", "set_e24e0e1.sql.gz"),
                         [](const auto &info) { return QString::fromLatin1(info.param).section(QLatin1Char('.'), 0, 0).toStdString(); });

// What the firm made itself comes along into the new schema with its rows and
// values, and works there; what cannot come is named before anything
// commits: refused, nothing changes; accepted, it stays in a schema of its
// own with the old rows it reads, and nothing else of the firm's is left
// behind or lost.
TEST_P(EarlierBuildSet, TheFirmsOwnObjectsComeAlongOrAreNamed)
{
    qdb::Connection current, set;
    open(current, fresh);
    open(set, old);
    earlier::AddFirmObjects(set);
    const QStringList freshCatalog = catalogOf(current), oldCatalog = catalogOf(set);
    const QString plainTable = set.scalar(QStringLiteral("select 'firmrpt.plain'::regclass::oid::text")).toString();
    openSet(old, 2, QStringLiteral("旧帐套"));

    const QString kept = QStringLiteral("不能带入新版本的数据库结构");
    // refused: nothing changes
    {
        Boxes boxes;
        boxes.answer(kept, MsgResult::No);
        EXPECT_EQ(admin::UpdateOldAccount(nullptr), 0);
        ASSERT_EQ(boxes.seen.size(), 3u) << boxes.texts().join('|').toStdString();
        EXPECT_TRUE(boxes.texts().last().contains(QStringLiteral("升级已取消"))) << boxes.texts().last().toStdString();
    }
    EXPECT_EQ(catalogDifferences(oldCatalog, catalogOf(set)), QStringList());

    // accepted: the question names each object kept, and why
    QString question;
    {
        Boxes boxes;
        EXPECT_EQ(admin::UpdateOldAccount(nullptr), 2) << boxes.texts().join('|').toStdString();
        ASSERT_EQ(boxes.seen.size(), 2u) << boxes.texts().join('|').toStdString();
        question = boxes.texts().last();
    }
    EXPECT_TRUE(question.contains(kept)) << question.toStdString();
    EXPECT_TRUE(question.contains(QStringLiteral("聚合函数 public.firm_concat(pg_catalog.text)（此类对象不能自动带入新结构）")))
        << question.toStdString();
    EXPECT_TRUE(question.contains(QStringLiteral("视图 public.v_firm_names（")) && question.contains(QStringLiteral("firm_concat")))
        << question.toStdString();
    const QStringList keptSchema = rowsOf(set, QStringLiteral("select nspname from pg_namespace where nspname ~ '^qkept_'"));
    ASSERT_EQ(keptSchema.size(), 1);
    EXPECT_TRUE(question.contains(keptSchema[0]));
    EXPECT_EQ(question.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^  \\S"))).size(), 2)
        << question.toStdString(); // those two, no other

    // the catalog is a fresh set's and the firm's own, nothing else
    QStringList others;
    for (const QString &d : catalogDifferences(catalogOf(set), freshCatalog))
        if (!d.contains(QStringLiteral("firm")) && !d.contains(keptSchema[0]))
            others << d;
    EXPECT_EQ(others.mid(0, 20), QStringList()) << others.size() << " other differences";
    EXPECT_EQ(rowsOf(set, QStringLiteral("select nspname from pg_namespace where nspname ~ '^qold_'")), QStringList());

    // every row and value, each object at work
    EXPECT_EQ(rowsOf(set, QStringLiteral("select Id || ' ' || GoodsNo || ' ' || Note || ' ' || (Made is not null) "
                                         "from firm_notes order by Id")),
              (QStringList{"1 G1 靠窗 true", "2 G2 易碎 true", "3 G1 补货 true"}));
    EXPECT_EQ(rowsOf(set, QStringLiteral("select GoodsNo || ' ' || coalesce(FirmShelf, '-') from JBGoods order by GoodsNo")),
              (QStringList{"G1 A001", "G2 A002", "G3 A003", "G4 A004"}));
    set.execute(QStringLiteral("insert into firm_notes (GoodsNo, Note) values ('G3', '新')"));
    set.execute(QStringLiteral("insert into firm_visits (NoteId, Visited, Amount) values (4, '2025-01-02', 3)"));
    EXPECT_EQ(rowsOf(set, QStringLiteral("select max(Id)::text from firm_notes union all select max(VisitNo)::text "
                                         "from firm_visits union all select nextval('firm_seq')::text")),
              (QStringList{"4", "3", "4"}));
    EXPECT_THROW(set.execute(QStringLiteral("insert into firm_visits (NoteId, Visited, Amount) values (9, '2025-01-02', 1)")),
                 qdb::DbError); // its key
    EXPECT_THROW(set.execute(QStringLiteral("insert into firm_visits (NoteId, Visited, Amount) values (1, '2025-01-02', -1)")),
                 qdb::DbError); // its check
    set.execute(QStringLiteral("insert into JBGoods (GoodsNo, GoodsCode, GoodsName) values ('G5', '005', '胶')"));
    EXPECT_EQ(rowsOf(set, QStringLiteral("select FirmShelf from JBGoods where GoodsNo = 'G5' union all "
                                         "select count(*)::text from v_firm_goods union all "
                                         "select firm_margin(20, 12.5)::text union all "
                                         "select count(*)::text from firmrpt.goods_list union all "
                                         "select obj_description('firm_notes'::regclass, 'pg_class') union all "
                                         "select has_table_privilege('public', 'v_firm_goods', 'select')::text union all "
                                         "select indexrelid::regclass::text from pg_index "
                                         "where indexrelid = 'ix_firm_goodsname'::regclass and indrelid = 'jbgoods'::regclass")),
              (QStringList{"A0", "4", "7.5", "5", "商品备注", "true", "ix_firm_goodsname"}));
    // the firm's table that depends on nothing was never touched
    EXPECT_EQ(set.scalar(QStringLiteral("select 'firmrpt.plain'::regclass::oid::text")).toString(), plainTable);
    // what stayed behind reads the goods as they were
    EXPECT_EQ(set.scalar(QStringLiteral("select Names from %1.v_firm_names").arg(keptSchema[0])).toString(),
              QStringLiteral("笔纸墨尺"));

    // the next opening has nothing to do
    {
        Boxes boxes;
        EXPECT_EQ(admin::UpdateOldAccount(nullptr), 1);
        EXPECT_TRUE(boxes.seen.empty());
    }
}

// Two workstations open one old set at once: the second waits for the first's
// upgrade, then finds it done and does not do it again.
TEST_P(EarlierBuildSet, TheSecondWorkstationFindsTheUpgradeDone)
{
    openSet(old, 2, QStringLiteral("旧帐套"));
    NoteDBVersion(conn(), GetDBVersion(conn())); // as its login page read it
    qdb::Connection first;
    open(first, old);
    qlocal::LocalDb package;
    package.open(programFile(QStringLiteral("Upgrade.dat")), qlocal::LocalDb::ReadOnly);
    const auto versions = admin::NewerVersions(package, GetDBVersion(first).toDouble());
    ASSERT_FALSE(versions.empty());
    // the first workstation holds the upgrade when the second asks for it,
    // and does it while the second waits
    first.begin();
    admin::LockSetForUpgrade(first);
    QString tables; // what the first made
    bool firstDone = false;
    const auto madeTables = [&] {
        return first.scalar(QStringLiteral("select string_agg(oid::text, ',' order by relname) from pg_class "
                                           "where relnamespace = 'public'::regnamespace and relkind = 'r'")).toString();
    };
    const QString before = madeTables();
    QTimer::singleShot(300, [&] {
        firstDone = admin::UpgradeInPlace(first, package, versions);
        first.commit();
        tables = madeTables();
    });
    {
        Boxes boxes;
        EXPECT_EQ(admin::UpdateOldAccount(nullptr), 2) << boxes.texts().join('|').toStdString();
        EXPECT_EQ(boxes.seen.size(), 1u) << boxes.texts().join('|').toStdString(); // the question only
    }
    EXPECT_TRUE(firstDone);
    ASSERT_FALSE(tables.isEmpty());
    EXPECT_NE(tables, before);
    // the second made nothing again: the tables are the first's own
    EXPECT_EQ(madeTables(), tables);
    EXPECT_EQ(first.scalar(QStringLiteral("select count(*) from XTUpgrade")).toInt(),
              int(package.query(QStringLiteral("select count(*) from XTUpgrade")).rows.front().value(0).toInt()));
}
