// The data upgrade and the package builder.
#include "AccountsFixture.h"

#include "db/builder/UpgradeVersions.h"

#include "platform/db/SqlScript.h"
#include "platform/sqlite/LocalDb.h"
#include "shell/accounts/CreateAccount.h"
#include "shell/accounts/Upgrade.h"
#include "ui_TfrmCreateAccount.h"
#include "ui_TfrmVesionInput.h"

#include <QTemporaryDir>

using namespace attest;

namespace {

// The place where the program looks for its upgrade file; the tests write, damage and remove it
// there.
QString package() { return programFile(QStringLiteral("Upgrade.dat")); }

// The set at version 3.25 with an operator's report and template beside the
// system's; a package made from it with the versions given (version, table
// script, procedure script).
void preparePackage(const std::vector<std::tuple<double, QString, QString>> &versions)
{
    // Works in two halves: first the set is brought to a known state, then a package is exported
    // from it and altered. The set is changed as well, so a test that wants fingerprints has to
    // take them after this call.
    qdb::Connection &c = DMFM.PADOConnetion1;
    // The deletes come first so that this can run twice in one test, as the failure test does. The
    // key SQLDE1 ties the operator's report together across the tables, with module 20191 and one
    // granted right. Of the two templates, IsDefault 1 marks the system's and 0 the operator's
    // own.
    c.execute(QStringLiteral(R"(
delete from XTSqlData where DataNo='SQLDE1'; delete from XTSqlField where DataNo='SQLDE1';
delete from XTModule where ModuleId=20191; delete from XTReport where ModuleNo='frmCKMove';
delete from XTFCondition where ModuleNo='SQLDE1'; delete from XTJDQry where ModuleId='SQLDE1';
delete from XTOPRight where ModuleId=20191;
delete from XTUpgrade where UpgradeID<>1; update XTUpgrade set CurrVersion=3.25;
insert into XTSqlData (DataNo, Name, DataType, DataSql) values ('SQLDE1','我的报表','自定义报表','select 1 where %s');
insert into XTSqlField (DataNo, SerialNo, SqFieldName, SqCFieldName) values ('SQLDE1',1,'a','甲');
insert into XTModule (ModuleId, GroupNo, ModuleNo, ModuleName, IsMain) values (20191, 2019, 'SQLDE1', '我的报表', 1);
insert into XTFCondition (ModuleNo, FieldsName, CFieldName, DataType, TypeValue) values ('SQLDE1', 'a', '甲', 1, 21);
insert into XTJDQry (QryId, ModuleId, FileName, Helpkeyword, Tag) values ('900001', 'SQLDE1', 'a', '甲', 21);
insert into XTOPRight (UserNo, ModuleId, RightTypeNo) values ('002', 20191, 1);
insert into XTReport (ReportName, ModuleNo, Report, IsDefault) values
  ('出库单', 'frmCKMove', 'old system', 1), ('我的出库单', 'frmCKMove', 'mine', 0);
)"));
    // The export starts from nothing, so no rows of a package made before can linger.
    QFile::remove(package());
    admin::ExportUpgradeTables(c, package());
    qlocal::LocalDb file;
    file.open(package(), qlocal::LocalDb::ReadWrite);
    // the package as the developer's set would give it: no operator rows,
    // a changed system text, new system templates
    file.execute(QStringLiteral("delete from XTSqlData where DataType='自定义报表'"));
    file.execute(QStringLiteral("delete from XTSqlField where DataNo='SQLDE1'"));
    file.execute(QStringLiteral("delete from XTModule where GroupNo=2019"));
    file.execute(QStringLiteral("delete from XTFCondition where ModuleNo='SQLDE1'"));
    file.execute(QStringLiteral("update XTSqlData set Name='操作员资料（新）' where DataNo='SQLUser'"));
    file.execute(QStringLiteral("delete from XTReport"));
    // The second template has the same name as the operator's own but other content. An upgrade
    // that replaced templates by name alone would turn 'mine' into 'theirs'.
    file.execute(QStringLiteral("insert into XTReport (ReportName, ModuleNo, Report, IsDefault) values "
                                "('出库单','frmCKMove','new system',1), ('我的出库单','frmCKMove','theirs',1)"));
    // The exported history gives way to the versions asked for, numbered from 1 in the order
    // given.
    file.execute(QStringLiteral("delete from XTUpgrade"));
    int id = 1;
    for (const auto &[v, table, proc] : versions)
        file.execute(QStringLiteral("insert into XTUpgrade (UpgradeID, CurrVersion, TableSQL, ProceViewSQL) "
                                    "values (?, ?, ?, ?)"),
                     {id++, v, table, proc});
}

// GO on its own line separates the batches. The table is made by 3.30 and used by 3.40, so running
// 3.40 first, or without 3.30, would fail.
const QString kTable330 = QStringLiteral("create table t_upg (v text)\nGO\ninsert into t_upg values ('3.30')\n");
const QString kTable340 = QStringLiteral("insert into t_upg values ('3.40')");
const QString kProc340 = QStringLiteral("create or replace function f_upg() returns integer language sql as $$\n"
                                        "select 340\n$$\nGO\n");

// Whole hundredths, so 3.40 gives 340 and compares as an integer. qRound() is needed because such
// products can fall just beside the whole number: 1.1 * 100 is not exactly 110 in floating point.
int version() { return qRound(GetDBVersion(DMFM.PADOConnetion1).toDouble() * 100); }

// The set a rebuild asks for is made under the name db.
void makesTheNewSet(const QString &db)
{
    // Stands in for the user at modal dialogs, so it has to be set before the upgrade that opens
    // one. The name is captured by value because the runner is called after this function has
    // returned.
    FormServices::SetModalRunner([db](TfrmRoot &form) {
        auto *dlg = qobject_cast<TfrmCreateAccount *>(&form);
        // Another form gives a null pointer here and is answered with 0, untouched.
        if (!dlg)
            return 0;
        dlg->ui()->suiedtAccountName->setText(QStringLiteral("升级帐套"));
        dlg->ui()->suiedtDBName->setText(db);
        dlg->ui()->suibtNext->click();
        return 1;
    });
}

} // namespace

// 3.30 and 3.40 over 3.25: both run, in order, with the metadata; the
// operators' rows and templates stay; a bill kind new to the set gets its
// numbering, the set's counters stay; a second start has nothing to do.
TEST_F(AccountsTest, UpgradeInPlace)
{
    // The set stands at 3.25, so the first entry has nothing to add and the other two are due.
    preparePackage({{3.25, {}, {}}, {3.30, kTable330, {}}, {3.40, kTable340, kProc340}});
    // Set after the export, so the package still holds the former counter. Copying the package's
    // numbering over the set's would lose the 41.
    conn().execute(QStringLiteral("update JBBill set OrderNo=41 where BillName='CKXSCheck'"));
    {
        qlocal::LocalDb file;
        file.open(package(), qlocal::LocalDb::ReadWrite);
        // A kind the set does not have, with a counter of its own: it must arrive with the 7,
        // beside a CKXSCheck that keeps its 41.
        file.execute(QStringLiteral("insert into JBBill (BillName, PreNo, OrderNo) values ('QNewKind', 'QN', 7)"));
    }
    {
        Boxes boxes;
        // The results seen in these tests: 2 when the data were upgraded, 1 when nothing was done
        // (up to date, declined, not allowed, no file), 0 when the upgrade failed.
        EXPECT_EQ(admin::UpdateOldAccount(nullptr), 2) << boxes.texts().join('|').toStdString();
        EXPECT_EQ(boxes.seen.size(), 1u) << "the question only";
    }
    EXPECT_EQ(rowsOf(conn(), QStringLiteral("select v from t_upg")),
              (QStringList{QStringLiteral("3.30"), QStringLiteral("3.40")}));
    EXPECT_EQ(conn().scalar(QStringLiteral("select f_upg()")).toInt(), 340);
    EXPECT_EQ(version(), 340);
    EXPECT_EQ(conn().scalar(QStringLiteral("select Name from XTSqlData where DataNo='SQLUser'")).toString(),
              QStringLiteral("操作员资料（新）"));
    // These rows were deleted from the package, so replacing the tables wholesale would drop them.
    // SQLDE11 is the report's number SQLDE1 joined to its field number 1.
    EXPECT_EQ(rowsOf(conn(), QStringLiteral("select DataNo from XTSqlData where DataType='自定义报表' union all "
                                            "select DataNo||SerialNo from XTSqlField where DataNo='SQLDE1' union all "
                                            "select ModuleNo from XTModule where GroupNo=2019")),
              (QStringList{QStringLiteral("SQLDE1"), QStringLiteral("SQLDE11"), QStringLiteral("SQLDE1")}));
    // the report's conditions and the rights granted on it stay too
    EXPECT_EQ(rowsOf(conn(), QStringLiteral("select FieldsName from XTFCondition where ModuleNo='SQLDE1' union all "
                                            "select FileName from XTJDQry where ModuleId='SQLDE1' union all "
                                            "select UserNo from XTOPRight where ModuleId=20191")),
              (QStringList{QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("002")}));
    // The report column holds bytes, hence convert_from(). The system's template takes the new
    // content, while the operator's keeps its own despite the package's template of the same name.
    EXPECT_EQ(rowsOf(conn(), QStringLiteral("select ReportName||':'||convert_from(Report,'UTF8') from XTReport "
                                            "where ModuleNo='frmCKMove' order by 1")),
              (QStringList{QStringLiteral("出库单:new system"), QStringLiteral("我的出库单:mine")}));
    EXPECT_EQ(rowsOf(conn(), QStringLiteral("select BillName||':'||OrderNo from JBBill "
                                            "where BillName in ('CKXSCheck', 'QNewKind') order by 1")),
              (QStringList{QStringLiteral("CKXSCheck:41"), QStringLiteral("QNewKind:7")}));

    const auto after = tableFingerprints(conn());
    Boxes again;
    // The second start asks nothing and writes nothing: the fingerprints taken after the first
    // upgrade must still fit.
    EXPECT_EQ(admin::UpdateOldAccount(nullptr), 1);
    EXPECT_TRUE(again.seen.empty());
    EXPECT_EQ(changedTables(tableFingerprints(conn()), after), QStringList());
}

// A failing script, a damaged file, a non-administrator, a declined question:
// the set stays as it was.
TEST_F(AccountsTest, UpgradeFailuresChangeNothing)
{
    // The first script is good and the second fails, so the failure comes when 3.30 has already
    // made its table. That table has to go again along with the rest.
    preparePackage({{3.30, kTable330, {}}, {3.40, QStringLiteral("insert into no_such_table values (1)"), {}}});
    const auto before = tableFingerprints(conn());
    {
        Boxes boxes;
        EXPECT_EQ(admin::UpdateOldAccount(nullptr), 0);
        EXPECT_EQ(boxes.texts().last(), QStringLiteral("升级失败！失败原因：升级表结构时发生错误！"));
    }
    EXPECT_EQ(changedTables(tableFingerprints(conn()), before), QStringList());

    // A package that would succeed, so that in the next two attempts the answer and the operator
    // are what stops the upgrade. The fingerprints follow it because preparing rewrites rows of
    // the set.
    preparePackage({{3.30, kTable330, {}}});
    const auto ready = tableFingerprints(conn());
    {
        Boxes boxes;
        // The question is answered No; the result is 1, nothing done, and not the 0 of a failure.
        boxes.defaultAnswer = MsgResult::No;
        EXPECT_EQ(admin::UpdateOldAccount(nullptr), 1);
    }
    // Any user code but the administrator's would do here. The message names both versions, the
    // set's 3.25 and the package's 3.30.
    ProAndFunc::UserCode = QStringLiteral("zs");
    {
        Boxes boxes;
        EXPECT_EQ(admin::UpdateOldAccount(nullptr), 1);
        // and that the set waits for an administrator before the day's work
        EXPECT_EQ(boxes.texts().last(),
                  QStringLiteral("对不起，只有系统管理员才可以升级！\r\n"
                                 "该帐套（数据版本 3.25）须由系统管理员登录，升级到数据版本 3.30 后，才能进行日常业务。"));
    }
    // The administrator again, so that what follows fails because of the file and not for lack of
    // rights.
    ProAndFunc::UserCode = QStringLiteral("system");
    // cut short: a failed upgrade, the file left as it is
    QFile f(package());
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.resize(f.size() / 2);
    f.close();
    // Noted after the cut, to show below that trying to open the damaged file neither repairs nor
    // rewrites it.
    const qint64 size = QFileInfo(package()).size();
    {
        Boxes boxes;
        EXPECT_EQ(admin::UpdateOldAccount(nullptr), 0);
        // A single box: the damage is found before the upgrade question is asked. Just the
        // beginning of the text is compared, since the reason after it comes from reading the
        // file.
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_TRUE(boxes.seen[0].text.startsWith(QStringLiteral("升级失败！失败原因：")));
    }
    EXPECT_EQ(QFileInfo(package()).size(), size);
    // no file: nothing to upgrade, and no empty file made
    QFile::remove(package());
    {
        Boxes boxes;
        EXPECT_EQ(admin::UpdateOldAccount(nullptr), 1);
        EXPECT_TRUE(boxes.seen.empty());
    }
    // SQLite creates a database that is not there when it is opened for writing, so the upgrade
    // has to look for the file before opening it.
    EXPECT_FALSE(QFile::exists(package()));
    // One comparison for the four attempts since the fingerprints were taken: declined, not
    // allowed, damaged and no file.
    EXPECT_EQ(changedTables(tableFingerprints(conn()), ready), QStringList());
}

// A set of an earlier build, its machine-made keys citext in the database's
// (ICU) collation, upgraded by a package whose table script is the template's
// db/account/900_key_collation.sql: the keys are text in "C" again, every
// view over them is back as it was, the rows stay, codes and names stay
// citext in the database's collation (a code typed in the other letter case
// still finds its rows); the script run again has nothing to change.
TEST_F(AccountsTest, UpgradeDeclaresMachineKeysTextInC)
{
    qdb::Connection &c = conn();
    // An SQL array literal, put into the statements as text and not bound. The names are in lower
    // case because the query compares them with lower(attname).
    const QString keys = QStringLiteral("array['orderno', 'billorderno', 'goodsno', 'storeno', 'clientno', 'supplierno']");
    // Gives the distinct pairs of type and collation over the tables' columns of these names, so a
    // one-element result means that they all agree. Columns without a collation, numbers for
    // instance, are left out.
    const auto types = [&](const QString &names) {
        return rowsOf(c, QStringLiteral("select distinct format_type(a.atttypid, null) || ' ' || "
                                        "a.attcollation::regcollation::text from pg_attribute a "
                                        "join pg_class t on t.oid = a.attrelid "
                                        "where t.relnamespace = 'public'::regnamespace and t.relkind = 'r' "
                                        "and lower(a.attname) = any(%1) and a.attcollation <> 0")
                             .arg(names));
    };
    // the views and their columns' types (their texts as the server writes
    // them back may differ in a column alias of a union's later branch)
    const auto views = [&] {
        return rowsOf(c, QStringLiteral("select v.relname || '.' || a.attname || ' ' || format_type(a.atttypid, a.atttypmod) "
                                        "from pg_class v join pg_attribute a on a.attrelid = v.oid and a.attnum > 0 "
                                        "where v.relnamespace = 'public'::regnamespace and v.relkind = 'v' order by 1"));
    };
    // Taken while the set is still as the template made it: this is the state the upgrade has to
    // bring back.
    const QStringList viewsNow = views();
    ASSERT_GT(viewsNow.size(), 100);
    // Puts the set into the earlier state by turning the key columns into citext. The function
    // returns how many columns it changed; more than 100 shows that it really reached them.
    ASSERT_GT(c.scalar(QStringLiteral("select P_SetColumnType(%1, 'citext', 'default')").arg(keys)).toInt(), 100);
    // Proves that the comparison notices the change. Without it, equal views at the end could
    // simply mean that the types of their columns were not seen.
    ASSERT_NE(views(), viewsNow);
    ASSERT_EQ(types(keys), QStringList{QStringLiteral("citext \"default\"")});
    // Inserted while the keys are citext, so the upgrade has to convert columns that hold data.
    c.execute(QStringLiteral("insert into JBStore (StoreNo, StoreCode, StoreName) values ('sx1', 'SX', '北库');"
                             "insert into JBGoods (GoodsNo, GoodsCode, GoodsName) values ('gx01', 'ab-1', '甲');"
                             "insert into CKCurrStore (StoreNo, GoodsNo, Quantity, CostPrice, Amount, LoseQty) "
                             "values ('sx1', 'gx01', 5, 2, 10, 0)"));

    // The script is read from the source tree, so the test covers the very file that new sets are
    // built with; the variable has to be set.
    const QString source = qEnvironmentVariable("QUENDO_SOURCE_DIR");
    ASSERT_FALSE(source.isEmpty());
    // Called after the change to citext and the inserts, so the package is made from the set in
    // its earlier state.
    preparePackage({{3.25, {}, {}},
                    {3.30, qdb::readScriptFile(source + QStringLiteral("/db/account/900_key_collation.sql")), {}}});
    {
        Boxes boxes;
        EXPECT_EQ(admin::UpdateOldAccount(nullptr), 2) << boxes.texts().join('|').toStdString();
    }
    EXPECT_EQ(types(keys), QStringList{QStringLiteral("text \"C\"")});
    // Codes and names are not in the list of keys and must have kept their type and collation.
    EXPECT_EQ(types(QStringLiteral("array['goodscode', 'goodsname', 'pinyincode', 'storename', 'clientcode']")),
              QStringList{QStringLiteral("citext \"default\"")});
    EXPECT_EQ(views(), viewsNow);
    // The goods are stored as ab-1 and asked for as AB-1, which matches because GoodsCode is still
    // citext. The join and the two key comparisons now run on text and need the exact spelling.
    EXPECT_EQ(rowsOf(c, QStringLiteral("select g.GoodsName from JBGoods g "
                                       "join CKCurrStore s on s.GoodsNo = g.GoodsNo "
                                       "where g.GoodsNo = $1 and s.StoreNo = $2 and g.GoodsCode = $3"),
                     {QStringLiteral("gx01"), QStringLiteral("sx1"), QStringLiteral("AB-1")}),
              QStringList{QStringLiteral("甲")});
    // The function returns the number of columns it changed, so 0 means that the script had left
    // none to do.
    EXPECT_EQ(c.scalar(QStringLiteral("select P_SetColumnType(%1, 'text', 'C')").arg(keys)).toInt(), 0);
}

// A new major version makes a new set with the old one's data; the old set is
// untouched.
TEST_F(AccountsTest, UpgradeToANewMajorVersionRebuilds)
{
    addBooks(conn());
    // From 3.25 to 4.00 the whole number before the point changes, and that is what leads to a new
    // set where 3.30 was applied in place.
    preparePackage({{3.25, {}, {}}, {4.00, QStringLiteral("select 1"), {}}});
    const auto before = tableFingerprints(conn());
    const QString db = willMake(QStringLiteral("v4"));
    // Has to be in place before the upgrade starts, because the dialog for the new set opens
    // within that call.
    makesTheNewSet(db);
    {
        Boxes boxes;
        // Declines the options of the new set, which would open another dialog.
        boxes.answer(QStringLiteral("是否设置该帐套参数选项目"), MsgResult::No);
        EXPECT_EQ(admin::UpdateOldAccount(nullptr), 2) << boxes.texts().join('|').toStdString();
        EXPECT_TRUE(boxes.saw(QStringLiteral("升级后请使用新帐套")));
    }
    // Checked before the new set is looked at: conn() is still the old one, and not even its
    // version may have moved.
    EXPECT_EQ(changedTables(tableFingerprints(conn()), before), QStringList());
    qdb::Connection made;
    // A connection of its own, so that old and new set can be read side by side below.
    open(made, db);
    // One table of each sort: goods, document lines, clients and current stock must have the same
    // number of rows in both sets.
    for (const char *t : {"JBGoods", "CKJHCheckDetail", "JBClient", "CKCurrStore"})
        EXPECT_EQ(made.scalar(QStringLiteral("select count(*) from ") + QLatin1String(t)).toInt(),
                  conn().scalar(QStringLiteral("select count(*) from ") + QLatin1String(t)).toInt())
            << t;
    // The operator's report is not in the package, so it can have come only from the old set.
    EXPECT_EQ(made.scalar(QStringLiteral("select count(*) from XTSqlData where DataNo='SQLDE1'")).toInt(), 1);
    EXPECT_EQ(qRound(GetDBVersion(made).toDouble() * 100), 400);
}

// The builder's version checks, and the package it gathers.
TEST_F(AccountsTest, PackageBuilder)
{
    struct Case {
        QString typed, message;
        bool dateEmptied = false;
    };
    // Measured against a last version of 1.0. 1.00 is equal and 0.5 below, so both get the same
    // refusal; 1.005 is above it but has three decimals; 1.10 fails just for want of a date, and
    // with the date left in it passes.
    const Case cases[] = {
        {QString(), QStringLiteral("版本号不能为空！")},
        {QStringLiteral("3.x"), QStringLiteral("版本号请输入数字！")},
        {QStringLiteral("1.00"), QStringLiteral("本次版本号必须大于上一次版本号！")},
        {QStringLiteral("0.5"), QStringLiteral("本次版本号必须大于上一次版本号！")},
        {QStringLiteral("1.005"), QStringLiteral("版本号最多只能用2位小数表示！")},
        {QStringLiteral("1.10"), QStringLiteral("日期不能为空！"), true},
        {QStringLiteral("1.10"), QString()},
    };
    for (const Case &c : cases) {
        TfrmVesionInput input;
        input.fltLastVersion = 1.0;
        input.Show();
        input.ui()->edtNewVersion->setText(c.typed);
        if (c.dateEmptied)
            input.ui()->DateTimePicker1->clearValue();
        Boxes boxes;
        input.btOKClick();
        EXPECT_EQ(boxes.texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message}) << c.typed.toStdString();
        // The flag tells the caller whether the input was accepted, so it must stay false after
        // each refusal and be true for the one clean entry.
        EXPECT_EQ(input.blnSave, c.message.isEmpty());
    }

    // Any package left at the program's own place goes first; the builder writes to the Pack
    // folder, which is read below.
    QFile::remove(package());
    TfrmCreateUpgrade builder;
    builder.Show();
    {
        Boxes boxes;
        builder.btCreateClick();
        EXPECT_EQ(boxes.texts().last(), QStringLiteral("制作升级程序完成！"));
    }
    EXPECT_EQ(ended, 1);
    qlocal::LocalDb file;
    file.open(programFile(QStringLiteral("Pack/Upgrade.dat")), qlocal::LocalDb::ReadOnly);
    // The list comes from the program, so a table added to the upgrade is checked here without a
    // change to the test.
    for (const QString &t : admin::UpgradeTables())
        EXPECT_TRUE(file.tableExists(t)) << t.toStdString();
    EXPECT_EQ(file.query(QStringLiteral("select count(*) from XTSqlData")).rows[0][0].toInt(),
              conn().scalar(QStringLiteral("select count(*) from XTSqlData")).toInt());
    // The size tells a real data file from an empty one; beside it the package must hold the
    // running program itself, under its own file name.
    EXPECT_TRUE(QFileInfo(programFile(QStringLiteral("Pack/Data/Tova.dat"))).size() > 1000);
    EXPECT_TRUE(QFile::exists(programFile(QStringLiteral("Pack/") +
                                          QFileInfo(QCoreApplication::applicationFilePath()).fileName())));
}

// A new major version carries what the firm set: every settings table's rows
// replace the new set's.
TEST_F(AccountsTest, ANewMajorVersionCarriesTheFirmsSettings)
{
    // For each table: the statement that makes the firm's setting in the old set, the query that
    // reads it back, and the text that query must give in the new set.
    struct Case {
        const char *table, *set, *read, *carried;
    };
    // Most queries have no condition, so a row the new set came with would show as a second
    // result: the old rows must replace it, not join it. XTJDQry uses SQLDE2 because
    // preparePackage() deletes the rows of SQLDE1 and would take the setting with them.
    const Case cases[] = {
        {"QTSysSet", "insert into QTSysSet (SetNo, Header) values (1, '欢迎光临') "
                     "on conflict (SetNo) do update set Header = excluded.Header",
         "select Header from QTSysSet", "欢迎光临"},
        {"SMSet", "insert into SMSet (Sign, CmpName, CmpPassword) values ('甲公司', 'acct', 'pw')",
         "select Sign || '/' || CmpName from SMSet", "甲公司/acct"},
        {"XTSetField", "insert into XTSetField (ModuleNo, FieldName, SetValue) values ('frmCKMove', 'Price', '1')",
         "select ModuleNo || '.' || FieldName || '=' || SetValue from XTSetField", "frmCKMove.Price=1"},
        {"XTBackUp", "insert into XTBackUp (PathFile, BackType, BackNum, used) values ('/var/backups/quendo/', 8, 2, 1)",
         "select BackType || '/' || BackNum from XTBackUp", "8/2"},
        {"XTJDQry", "insert into XTJDQry (QryId, ModuleId, FileName, Helpkeyword, Tag) values ('900002', 'SQLDE2', 'b', '乙', 21)",
         "select ModuleId || '.' || FileName from XTJDQry where QryId = '900002'", "SQLDE2.b"},
        {"MB_SysSet", "update MB_SysSet set RptLines = 77", "select RptLines from MB_SysSet", "77"},
        {"WXSysSet", "insert into WXSysSet (WXNo, QryK) values ('wx01', 1)", "select WXNo || '/' || QryK from WXSysSet",
         "wx01/1"},
        {"QTVoucherSet", "insert into QTVoucherSet (WXNo, BeginCode, Amount) values ('wx01', 'Q1', 50)",
         "select WXNo || '/' || BeginCode || '/' || Amount from QTVoucherSet", "wx01/Q1/50.00"},
        {"QTWXVipSet", "insert into QTWXVipSet (WXNo, CardType) values ('wx01', '金卡')",
         "select WXNo || '/' || CardType from QTWXVipSet", "wx01/金卡"},
        {"JBAccountObj", "insert into JBAccountObj (TypeNo, TypeCode, TypeName) values ('T9', '9001', '租金收入')",
         "select TypeName from JBAccountObj where TypeNo = 'T9'", "租金收入"},
    };
    QStringList tables;
    for (const Case &k : cases) {
        tables << QLatin1String(k.table);
        // The literals hold Chinese text in UTF-8, which fromUtf8() decodes.
        conn().execute(QString::fromUtf8(k.set));
    }
    tables.sort(Qt::CaseInsensitive);
    // The program's list must match the table of cases exactly. A settings table added there
    // without a case here fails the test, and so does one dropped from it. Sorting both sides
    // leaves order out of the comparison.
    QStringList listed = admin::SettingsTables(conn());
    listed.sort(Qt::CaseInsensitive);
    EXPECT_EQ(listed, tables);

    // The scripts are empty: the jump from 3.25 to 4.00 is enough to call for a new set.
    preparePackage({{3.25, {}, {}}, {4.00, {}, {}}});
    const QString db = willMake(QStringLiteral("v4s"));
    makesTheNewSet(db);
    {
        Boxes boxes;
        boxes.answer(QStringLiteral("是否设置该帐套参数选项目"), MsgResult::No);
        ASSERT_EQ(admin::UpdateOldAccount(nullptr), 2) << boxes.texts().join('|').toStdString();
    }
    qdb::Connection made;
    open(made, db);
    for (const Case &k : cases) {
        SCOPED_TRACE(k.table);
        const QString read = QString::fromUtf8(k.read);
        EXPECT_EQ(rowsOf(made, read), rowsOf(conn(), read));
        // Equality of the two sets alone would also hold if both were empty, or if the setting had
        // been lost on both sides; the literal pins down the value.
        EXPECT_EQ(rowsOf(made, read), QStringList{QString::fromUtf8(k.carried)});
    }
    // The query above picks out the one new row, so the count makes sure that the other rows of
    // the table came along and none was doubled.
    EXPECT_EQ(made.scalar(QStringLiteral("select count(*) from JBAccountObj")).toInt(),
              conn().scalar(QStringLiteral("select count(*) from JBAccountObj")).toInt());
}

// Every change of the account scripts comes with its data version: the last
// line of db/upgrade/versions records the scripts as they are, and the
// template is at that version.
TEST_F(AccountsTest, TheLastDataVersionRecordsTheScripts)
{
    const QString source = qEnvironmentVariable("QUENDO_SOURCE_DIR");
    ASSERT_FALSE(source.isEmpty());
    QString error;
    // Errors come back through the string, with an empty list, so both are checked before back()
    // is used below.
    const auto versions = upgradeversions::Read(source + QStringLiteral("/db/upgrade/versions"), &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_FALSE(versions.empty());
    const QString sum = upgradeversions::ScriptsChecksum(source + QStringLiteral("/db/account"));
    // When the scripts have changed, the failure message prints the line to add, with the next
    // version number, today's date and the new checksum; its description is left to be filled in.
    EXPECT_EQ(versions.back().checksum, sum)
        << "db/account changed since data version " << versions.back().text.toStdString()
        << ": add to db/upgrade/versions the line\n"
        << upgradeversions::NextLine(versions, sum, QDate::currentDate()).toStdString();
    // The set as the fixture opens it, with nothing upgraded in this test, so its version is the
    // template's. Both sides are in hundredths.
    EXPECT_EQ(version(), versions.back().hundredths);
}

// What the version list refuses, naming the line.
TEST(UpgradeVersionList, RefusesALineThatIsNoVersion)
{
    struct Case {
        const char *lines, *refusal;
    };
    const Case cases[] = {
        {"2.01 2026-12-14 0123456789abcdef - 甲\n2.01 2026-12-15 0123456789abcdef - 乙\n", ":2: the version must be above 2.01"},
        {"2.00 2026-12-14 0123456789abcdef - 甲\n", ":1: the version must be above 2"},
        {"2.001 2026-12-14 0123456789abcdef - 甲\n", ":1: expected"},
        {"2.02 2026-02-30 0123456789abcdef - 甲\n", ":1: no such date"},
        {"2.02 2026-12-14 0123456789abcdef convert.sql 甲\n", ":1: no conversion script convert.sql"},
        {"2.02 2026-12-14 0123456789abcdef -\n", ":1: expected"},
        {"# a comment\n\n2.02 2026-12-14 0123456789abcdef - 甲\n2.1 2026-12-15 0123456789abcdef - 乙\n", nullptr},
    };
    QTemporaryDir dir;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.lines);
        QFile f(dir.filePath(QStringLiteral("versions")));
        // The same file serves every case, so it is emptied on opening; a rest of a longer list
        // would otherwise be read along.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(k.lines);
        // Closing writes out what is still buffered, before Read() opens the file by its name.
        f.close();
        QString error;
        const auto versions = upgradeversions::Read(f.fileName(), &error);
        if (k.refusal) {
            EXPECT_TRUE(error.contains(QString::fromUtf8(k.refusal))) << error.toStdString();
            EXPECT_TRUE(versions.empty());
        } else {
            EXPECT_EQ(error, QString());
            // Four lines, two versions: the comment and the blank line do not count.
            ASSERT_EQ(versions.size(), 2u);
            // "2.1" means 2.10 and not 2.01, so it is 210 hundredths and comes properly after
            // 2.02.
            EXPECT_EQ(versions[1].hundredths, 210);
            // The next version is one hundredth on, 210 + 1, written with two decimals as 2.11.
            // The dash stands where a conversion script would be named.
            EXPECT_EQ(upgradeversions::NextLine(versions, QStringLiteral("fedcba9876543210"), QDate(2027, 1, 2)),
                      QStringLiteral("2.11 2027-01-02 fedcba9876543210 - <what changed>"));
        }
    }
}
