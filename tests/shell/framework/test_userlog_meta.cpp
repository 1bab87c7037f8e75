/*
 * Checks the user log and the module metadata (SQL texts, column rows, rights and print templates)
 * against a real database. The log tests write lines, make one chosen text fail through a trigger,
 * and then query and clear the log. The metadata tests read and save the rows of the key fwList,
 * first directly and then through ModuleReadAhead, which serves the reads of one showing from a
 * single early read. The last tests call show() repeatedly while a second connection changes rows,
 * to tell kept metadata from fresh. Many of them depend on the order of their steps, since later
 * expectations build on rows changed earlier.
 */
#include "shell/framework/ModuleMeta.h"
#include "shell/framework/UserLog.h"
#include "tests/shell/framework/FwFixture.h"

#include "platform/db/DataSet.h"
#include "platform/db/SqlScript.h"
#include "shell/framework/Rights.h"
#include "shell/framework/SqlHelpers.h"

#include <functional>

namespace {

// Compared in full with the message told to the user, so the text has to match the one in the log
// code exactly.
const QString kLogError = "日志写入错误，连接服务器失败或日志已满！";

// Starts with an empty log and a trigger that refuses one particular text, so that a write can be
// made to fail on demand while other lines still go in.
class UserLogTest : public FwTest {
protected:
    void SetUp() override
    {
        FwTest::SetUp();
        exec("delete from XTUserLog");
        // a full log: this text cannot be written
        exec("create or replace function fw_log_full() returns trigger language plpgsql as $$ begin "
             "if new.ActionContent = '日志满' then raise exception 'log full'; end if; return new; end $$");
        // PostgreSQL refuses to create a trigger whose name already exists on the table, so one
        // left by an interrupted run is dropped first.
        exec("drop trigger if exists fw_log_full on XTUserLog");
        exec("create trigger fw_log_full before insert on XTUserLog for each row execute function fw_log_full()");
    }
    // The trigger sits on the real log table and would go on refusing that text in later tests.
    // The drop runs after FwTest::TearDown, so that call has to leave the connection usable.
    void TearDown() override
    {
        FwTest::TearDown();
        exec("drop trigger if exists fw_log_full on XTUserLog");
    }
    // Inserts directly instead of through WriteLog, so that a test can choose the time and the
    // computer of a line.
    static void logAt(const char *when, const char *user, const char *computer, const char *text)
    {
        exec("insert into XTUserLog(UserNo, ActionDate, Computer, ActionContent) values(?,?,?,?)",
             {user, when, computer, text});
    }
    // Returns the texts in the dataset's own order, so a comparison checks the sorting too. It
    // leaves the cursor at the end.
    static QStringList contents(qdb::DataSet &ds)
    {
        QStringList l;
        for (ds.first(); !ds.eof(); ds.next())
            l << ds.value("ActionContent").toString();
        return l;
    }
};

TEST_F(UserLogTest, AFailedWriteIsToldAndTheCallersTransactionGoesOn)
{
    EXPECT_TRUE(WriteLog("张三", "登陆系统"));
    EXPECT_EQ(scalar("select Computer from XTUserLog where UserNo='张三'").toString(), GetLocalComputerName());

    // After a failed statement PostgreSQL refuses further work in the transaction until it is
    // rolled back, at least to a savepoint. WriteLog therefore has to contain its own failure, or
    // the line "after" and the commit would be lost along with "before".
    db().begin();
    exec("insert into XTUserLog(UserNo, ActionContent) values('caller', 'before')");
    EXPECT_FALSE(WriteLog("张三", "日志满"));
    EXPECT_EQ(messages, QStringList{kLogError});
    EXPECT_TRUE(WriteLog("张三", "after"));
    db().commit();
    // Both lines around the failure must be there: 2 proves that neither the caller's earlier row
    // nor the later log line was undone.
    EXPECT_EQ(scalar("select count(*) from XTUserLog where ActionContent in ('before','after')").toInt(), 2);
    EXPECT_EQ(scalar("select count(*) from XTUserLog where ActionContent='日志满'").toInt(), 0);

    // outside a transaction the same
    messages.clear();
    EXPECT_FALSE(WriteLog("张三", "日志满"));
    EXPECT_EQ(messages, QStringList{kLogError});
}

TEST_F(UserLogTest, OpeningAndClosingAModule)
{
    LogModuleOpen("采购订单", "frmBuyOrder", "张三");
    EXPECT_TRUE(LogModuleClose("采购订单", "张三"));
    // inside the caller's transaction the line goes with it
    db().begin();
    // This line disappears with the rollback, so the sales order appears once in the log and the
    // total is three rows, not four.
    LogModuleOpen("销售订单", "frmSaleOrder", "李四");
    db().rollback();
    db().begin();
    LogModuleOpen("销售订单", "frmSaleOrder", "李四");
    db().commit();
    const qdb::Result r = db().query("select UserNo, Computer, ActionContent from XTUserLog order by LogID");
    // An ASSERT, because the checks below read rows 0 to 2.
    ASSERT_EQ(r.rowCount(), 3);
    EXPECT_EQ(r.value(0, 0).toString(), "张三");
    EXPECT_EQ(r.value(0, 1).toString(), GetLocalComputerName());
    EXPECT_EQ(r.value(0, 2).toString(), ModuleOpenLogText("采购订单"));
    // The spaces before the verb and before the last word belong to the stored text.
    EXPECT_EQ(r.value(0, 2).toString(), " 进入采购订单 模块");
    EXPECT_EQ(r.value(1, 2).toString(), " 退出采购订单 模块");
    EXPECT_EQ(r.value(2, 2).toString(), " 进入销售订单 模块");
    // the opening line's own commit does not change the connection's setting
    EXPECT_EQ(db().scalar("show synchronous_commit").toString(), "on");
}

TEST_F(UserLogTest, ViewerQueriesWholeDaysWithLiteralTextsAndClearsWhatItShows)
{
    // The times lie on the edges of the days: the first second of 1 March, the last of 2 March,
    // midnight of 3 March and the last second of 29 February.
    logAt("2024-03-01 00:00:00", "张三", "PC1", "50%折扣");
    logAt("2024-03-02 23:59:59", "张三", "PC1", "500折扣");
    logAt("2024-03-03 00:00:00", "李四", "PC2", "a_b");
    logAt("2024-02-29 23:59:59", "李四", "PC2", "前一天");

    qdb::DataSet ds;
    UserLogFilter f;
    f.from = QDate(2024, 3, 1);
    // The end day counts in full: 23:59:59 on 2 March is found, while midnight of 3 March is not.
    f.to = QDate(2024, 3, 2);
    ASSERT_TRUE(QueryUserLog(ds, f));
    EXPECT_EQ(contents(ds), (QStringList{"50%折扣", "500折扣"}));

    f.to = QDate(2024, 3, 3);
    // As a wildcard the percent sign would let "500折扣" through as well, since it also contains 50.
    f.content = "50%";
    ASSERT_TRUE(QueryUserLog(ds, f));
    EXPECT_EQ(contents(ds), QStringList{"50%折扣"});
    f.content = "a_";
    ASSERT_TRUE(QueryUserLog(ds, f));
    EXPECT_EQ(contents(ds), QStringList{"a_b"});
    f.content.clear();
    // A part of the name is enough, and pc finds PC2 whatever the case. The other line of the same
    // user falls outside the dates.
    f.userName = "李";
    f.computer = "pc";
    ASSERT_TRUE(QueryUserLog(ds, f));
    EXPECT_EQ(contents(ds), QStringList{"a_b"});

    f = UserLogFilter{QDate(2024, 3, 3), QDate(2024, 3, 1), {}, {}, {}};
    ASSERT_TRUE(QueryUserLog(ds, f));
    EXPECT_TRUE(ds.isEmpty()) << "a start after the end finds nothing";

    // A missing date is refused with a message, unlike reversed dates, which are a valid query
    // with an empty result.
    f.from = QDate();
    EXPECT_FALSE(QueryUserLog(ds, f));
    EXPECT_EQ(messages, QStringList{"请选择开始日期和结束日期"});

    // clearing after a query removes only the rows of that query
    f = UserLogFilter{QDate(2024, 3, 1), QDate(2024, 3, 2), {}, {}, "张三"};
    ASSERT_TRUE(QueryUserLog(ds, f));
    // The return value is the number of rows removed, here the two lines of 1 and 2 March.
    EXPECT_EQ(DeleteShownUserLog(ds), 2);
    EXPECT_TRUE(ds.isEmpty());
    OpenUserLog(ds);
    // The unfiltered list is sorted by time: the line of 29 February comes first although it was
    // inserted last.
    EXPECT_EQ(contents(ds), (QStringList{"前一天", "a_b"}));
}

// ---------------------------------------------------------------- module metadata

class ModuleMetaTest : public FwTest {
protected:
    // Client widths are one more than the developer's (81 against 80) and the captions differ, so
    // a result shows which set was read. Price is hidden only for the client. The key containing a
    // percent sign is there for the literal search.
    void SetUp() override
    {
        FwTest::SetUp();
        exec("delete from XTSqlField where DataNo like 'fwList%'");
        exec("delete from XTSqlData where DataNo like 'fwList%'");
        exec("insert into XTSqlData(DataNo, Name, DataType, DataSql) values "
             "('fwList','测试列表','基本资料','select * from JBGoods a where 1=1'),"
             "('fwList100%','百分','基本资料','select 1')");
        exec("insert into XTSqlField(DataNo, SerialNo, SqFieldName, SqCFieldName, FieldWidth, VisibleFlag, KeyFlag, "
             "CClientName, ClientWidth, ClientVisibleFlag) values "
             "('fwList',1,'GoodsNo','编号',80,1,1,'商品编号',81,1),"
             "('fwList',2,'GoodsName','名称',120,1,0,'商品名称',121,1),"
             "('fwList',3,'Price','单价',60,1,0,'价格',61,0),"
             "('fwList',4,'Memo','备注',90,1,0,'说明',91,1)");
        // Saving a layout is refused to anyone but an administrator, so the tests start logged in
        // as one.
        loginAs("001", "system", "系统管理员");
    }
    // SerialNo, field, caption, width of the key's rows in order
    static QStringList rows()
    {
        // Reads the table directly, so the tests compare what is stored and not what the module
        // functions hand out.
        const qdb::Result r = db().query(
            "select SerialNo, SqFieldName, CClientName, ClientWidth, ClientVisibleFlag from XTSqlField "
            "where DataNo='fwList' order by SerialNo");
        QStringList l;
        for (int i = 0; i < r.rowCount(); ++i)
            l << QString("%1 %2 %3 %4 %5")
                     .arg(r.value(i, 0).toString(), r.value(i, 1).toString(), r.value(i, 2).toString(),
                          r.value(i, 3).toString(), r.value(i, 4).toString());
        return l;
    }
};

TEST_F(ModuleMetaTest, ReadingTextsColumnsAndKeys)
{
    EXPECT_EQ(GetModuleSQL("fwList"), "select * from JBGoods a where 1=1");
    EXPECT_EQ(GetModuleKeyField("fwList"), "GoodsNo");
    EXPECT_TRUE(messages.isEmpty());

    EXPECT_EQ(GetModuleSQL("fwNone"), QString());
    EXPECT_EQ(GetModuleKeyField("fwNone"), QString());
    // Two reads leave three messages: a missing key is told as a missing SQL text and also as a
    // missing key field.
    EXPECT_EQ(messages, (QStringList{"该模块没有SQL语句！", "该模块没有SQL语句！", "该模块的SQL语句没有设置主键！"}));

    // The table name comes back in lower case. FromDate must not be taken for the keyword, a line
    // break and extra spaces may follow From, the first of several tables counts, and a text
    // without From gives an empty name.
    const struct {
        const char *sql, *table;
    } cases[] = {
        {"select * from JBGoods a where 1=1", "jbgoods"},
        {"Select FromDate, a.* From\r\n  JHOrder  a Left Join JBSupplier b on 1=1", "jhorder"},
        {"select x from V_Stock,JBStore", "v_stock"},
        {"select 1", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GetSqlTableName(c.sql), c.table) << c.sql;
}

TEST_F(ModuleMetaTest, SavingTheLayoutRenumbersInDisplayOrderAndKeepsTheRest)
{
    // the third column moved to the front and widened, a column added in code
    // (tag 0), the fourth column not in the grid
    QList<GridColumnLayout> cols{{3, 200}, {1, 80}, {0, 50}, {2, 125}};
    ASSERT_TRUE(SaveGridColumns("fwList", cols));
    EXPECT_EQ(rows(), (QStringList{"1 Price 价格 200 0", "2 GoodsNo 商品编号 80 1", "3 GoodsName 商品名称 125 1",
                                   "4 Memo 说明 91 1"}));
    // The save writes the new numbers back into the list, so that saving the same list again
    // addresses the right rows. The column added in code stays at 0.
    EXPECT_EQ(cols[0].tag, 1);
    EXPECT_EQ(cols[2].tag, 0);
    EXPECT_EQ(cols[3].tag, 3);
    // The key flag moved along with its row from 1 to 2; losing it would leave the module without
    // a key field.
    EXPECT_EQ(scalar("select KeyFlag from XTSqlField where DataNo='fwList' and SqFieldName='GoodsNo'").toInt(), 1);

    // a failure half-way through leaves the old rows
    exec("create or replace function fw_no_memo() returns trigger language plpgsql as $$ begin "
         "if new.SqFieldName = 'Memo' then raise exception 'disk full'; end if; return new; end $$");
    // The trigger fires on inserts, so the save fails while writing its rows anew, and the old
    // ones can only survive if the whole save is rolled back.
    exec("create trigger fw_no_memo before insert on XTSqlField for each row execute function fw_no_memo()");
    const QStringList before = rows();
    QList<GridColumnLayout> again{{4, 10}, {3, 10}};
    EXPECT_FALSE(SaveGridColumns("fwList", again));
    exec("drop trigger fw_no_memo on XTSqlField");
    EXPECT_EQ(rows(), before);
    ASSERT_EQ(messages.size(), 1);
    // Only the start is compared, because the database's own reason follows it.
    EXPECT_TRUE(messages[0].startsWith("保存列界面失败！原因：")) << messages[0].toStdString();

    // only an administrator saves
    messages.clear();
    loginAs("FWX", "nobody", "无名");
    EXPECT_FALSE(SaveGridColumns("fwList", cols));
    EXPECT_EQ(messages, QStringList{"对不起，只有系统管理员才拥有这个权限！"});
    EXPECT_EQ(rows(), before);
}

TEST_F(ModuleMetaTest, TheDevelopersSaveResetsTheOperatorColumns)
{
    qdb::DataSet texts, fields;
    OpenSqlDataList(texts, "基本资料", "100%");
    ASSERT_EQ(texts.recordCount(), 1) << "the search text is taken literally";
    OpenSqlDataList(texts, "基本资料", "fwList");
    ASSERT_EQ(texts.recordCount(), 2);
    // The search found two keys, so the cursor must be on fwList before the edit, or the other row
    // would be renamed.
    texts.locate("DataNo", "fwList");
    texts.edit();
    texts.setValue("Name", "改名");
    texts.post();

    // The last row is Memo. Deleting it and appending Unit with number 9 lets one save cover a
    // removal and an addition.
    OpenSqlFieldRows(fields, "fwList");
    fields.last();
    fields.deleteRecord();
    fields.append();
    fields.setValue("SerialNo", 9);
    fields.setValue("SqFieldName", "Unit");
    fields.setValue("SqCFieldName", "单位");
    fields.setValue("FieldWidth", 40);
    fields.setValue("VisibleFlag", 1);
    fields.post();
    ASSERT_TRUE(SaveSqlMade(texts, fields, "fwList"));
    // The client caption, width and visibility now equal the developer's: GoodsNo goes from 81
    // back to 80 and Price is visible again. The number 9 is kept as entered, not closed up to 4.
    EXPECT_EQ(rows(), (QStringList{"1 GoodsNo 编号 80 1", "2 GoodsName 名称 120 1", "3 Price 单价 60 1",
                                   "9 Unit 单位 40 1"}));
    EXPECT_EQ(scalar("select Name from XTSqlData where DataNo='fwList'").toString(), "改名");

    // a failed save is rolled back as a whole
    fields.first();
    fields.edit();
    fields.setValue("SerialNo", 2); // duplicates the next row's key
    fields.post();
    // A valid change beside the invalid one: the name must stay as it was, which shows that the
    // texts and the fields are saved in one transaction.
    texts.edit();
    texts.setValue("Name", "不该保存");
    texts.post();
    EXPECT_FALSE(SaveSqlMade(texts, fields, "fwList"));
    EXPECT_EQ(messages, QStringList{"保存数据失败！"});
    EXPECT_EQ(scalar("select Name from XTSqlData where DataNo='fwList'").toString(), "改名");

    ASSERT_TRUE(DeleteSqlMade("fwList"));
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_FALSE(scalar("select exists(select 1 from XTSqlData where DataNo='fwList')").toBool());
}

// A module window's show steps read its metadata once, ahead, with their
// first read: what they read then comes from that, their own writes are read
// at once, nothing is kept past the showing, and before login nothing is read
// ahead.
TEST_F(ModuleMetaTest, AShowingReadsItsMetadataOnceAhead)
{
    qdb::Connection other; // another workstation
    other.open(testdb::params());
    // Opens the columns afresh at each call and returns the first one's client width, or -1 when
    // they cannot be opened.
    const auto firstWidth = [] {
        qdb::DataSet cols;
        return OpenModuleFields("fwList", cols) ? cols.valueAt(0, cols.fieldIndex("ClientWidth")).toInt() : -1;
    };
    {
        // The read-ahead lasts until the end of this block, which stands for one showing of the
        // module window.
        const ModuleReadAhead ahead("frmFwList", {"fwList"});
        EXPECT_EQ(GetModuleKeyField("fwList"), "GoodsNo"); // the first read takes everything
        other.execute("update XTSqlData set DataSql='select 2' where DataNo='fwList'");
        other.execute("update XTSqlField set ClientWidth=5 where DataNo='fwList'");
        // The other workstation has already committed its changes, yet this showing keeps the old
        // text and width 81, so its steps agree with one another.
        EXPECT_EQ(GetModuleSQL("fwList"), "select * from JBGoods a where 1=1");
        EXPECT_EQ(firstWidth(), 81);
        EXPECT_EQ(GetModuleKeyField("fwList"), "GoodsNo");

        QList<GridColumnLayout> layout{{1, 90}, {2, 120}};
        ASSERT_TRUE(SaveGridColumns("fwList", layout));
        // The showing's own save must not be hidden by what was read ahead: the width is 90,
        // neither the early 81 nor the 5 written elsewhere.
        EXPECT_EQ(firstWidth(), 90);
    }
    // Once the block has ended, the next read goes to the database and finds the other
    // workstation's text.
    EXPECT_EQ(GetModuleSQL("fwList"), "select 2");

    loginAs("", "", "");
    {
        const ModuleReadAhead ahead("frmFwList", {"fwList"});
        other.execute("update XTSqlData set DataSql='select 3' where DataNo='fwList'");
        EXPECT_EQ(GetModuleSQL("fwList"), "select 3");
    }

    // a read-ahead that fails leaves each read to fail as it always did
    loginAs("001", "system", "系统管理员");
    // The failed statement leaves the transaction aborted, so the read-ahead and the read after it
    // both fail. The user must be told once, not twice.
    db().begin();
    EXPECT_THROW(db().execute("select 1/0"), qdb::DbError);
    {
        const ModuleReadAhead ahead("frmFwList", {"fwList"});
        EXPECT_EQ(GetModuleSQL("fwList"), QString());
    }
    EXPECT_EQ(messages, QStringList{"存取数据库错误！"});
}

// What a showing of the test module reads of its metadata.
struct Seen {
    QString sql, caption, reports;
    QStringList granted;
    // Serves only for comparing addresses: the same pointer in two showings means that the kept
    // rows were handed out again. It is not to be read through, since Seen does not own the
    // result.
    const PGresult *rows; // the column rows' result as handed out
};
// Plays one showing from start to end: SQL text, columns, print templates and rights are read
// while the read-ahead is alive. It ends with the return, so what a later call still shares was
// kept beyond the showing.
Seen show()
{
    const ModuleReadAhead ahead("frmFwList", {"fwList"});
    Seen s;
    s.sql = GetModuleSQL("fwList");
    qdb::DataSet cols;
    EXPECT_TRUE(OpenModuleFields("fwList", cols));
    s.caption = cols.valueAt(0, cols.fieldIndex("CClientName")).toString();
    s.rows = fw::read({"select * from XTSqlField where DataNo=? order by SerialNo", {"fwList"}}).raw();
    const qdb::Result r = GetModuleReports("frmFwList");
    for (int i = 0; i < r.rowCount(); ++i)
        s.reports += r.value(i, 1).toString() + ";";
    s.granted = GetModuleRights("frmFwList").granted;
    return s;
}

// The workstation keeps the metadata a showing read: a later showing gets the
// very rows it kept while nothing changed, and what another workstation
// changed (a SQL text, a column caption, a right, a print template, the
// operator made administrator) at its next showing, each in the showing's one
// round trip.
TEST_F(ModuleMetaTest, ALaterShowingGetsWhatChangedElsewhere)
{
    qdb::Connection other; // another workstation
    other.open(testdb::params());
    exec("delete from XTOPRight where UserNo='fw9'");
    exec("delete from XTReport where ModuleNo='frmFwList'");
    exec("delete from XTModule where ModuleNo='frmFwList'");
    exec("delete from JBUser where UserNo='fw9'");
    exec("insert into JBUser(UserNo, UserCode, UserName, SystemFlag) values ('fw9','fwclerk','店员九',0)");
    exec("insert into XTModule(ModuleId, GroupNo, ModuleNo, ModuleName, IsMain) values (90901, 909, 'frmFwList', '测试列表', 1)");
    // Right type 2 shows up as bAdd. Type 1 adds no action to the list, so once types 2 and 3 are
    // removed the granted list is empty.
    exec("insert into XTOPRight(UserNo, ModuleId, RightTypeNo) values ('fw9', 90901, 1), ('fw9', 90901, 2)");
    loginAs("fw9", "fwclerk", "店员九");

    const Seen first = show();
    EXPECT_EQ(first.sql, "select * from JBGoods a where 1=1");
    EXPECT_EQ(first.caption, "商品编号");
    EXPECT_EQ(first.granted, QStringList{"bAdd"});
    EXPECT_EQ(first.reports, "");
    const Seen again = show();
    // Equal texts would not tell a kept result from one read again; the pointer does.
    EXPECT_EQ(again.rows, first.rows) << "nothing changed: the kept rows";
    EXPECT_EQ(again.sql, first.sql);
    EXPECT_EQ(again.granted, first.granted);

    // The changes pile up, so their order matters: the fourth case removes the right that the
    // third added, and once the operator is an administrator all eight actions are granted. Each
    // check looks at the part that its own change touches.
    const struct {
        const char *change;
        std::function<bool(const Seen &)> shows;
    } cases[] = {
        {"update XTSqlData set DataSql='select 2' where DataNo='fwList'", [](const Seen &s) { return s.sql == "select 2"; }},
        {"update XTSqlField set CClientName='编码' where DataNo='fwList' and SerialNo=1",
         [](const Seen &s) { return s.caption == "编码"; }},
        {"insert into XTOPRight(UserNo, ModuleId, RightTypeNo) values ('fw9', 90901, 3)",
         [](const Seen &s) { return s.granted == QStringList{"bAdd", "bEdit"}; }},
        {"delete from XTOPRight where UserNo='fw9' and RightTypeNo in (2, 3)",
         [](const Seen &s) { return s.granted.isEmpty(); }},
        {"insert into XTReport(ReportName, ModuleNo, Report, IsDefault) values ('清单', 'frmFwList', 'x', 1)",
         [](const Seen &s) { return s.reports == "清单;"; }},
        {"update JBUser set SystemFlag=1 where UserNo='fw9'", [](const Seen &s) { return s.granted.size() == 8; }},
        {"update XTSqlField set CClientName='编号' where DataNo='fwList' and SerialNo=1",
         [](const Seen &s) { return s.caption == "编号"; }},
    };
    for (const auto &c : cases) {
        other.execute(c.change);
        const Seen s = show();
        EXPECT_TRUE(c.shows(s)) << c.change << ": " << s.sql.toStdString() << " / " << s.caption.toStdString()
                                << " / " << s.granted.join(',').toStdString() << " / " << s.reports.toStdString();
    }

    // a password changed moves nothing: the rows stay kept
    const Seen before = show();
    // The same table as the SystemFlag change above, but a column that the metadata does not
    // depend on, so nothing has to be read again.
    other.execute("update JBUser set Password='x' where UserNo='fw9'");
    EXPECT_EQ(show().rows, before.rows);
    // a change in a transaction not yet committed is not seen, nor kept past its commit
    other.begin();
    other.execute("update XTSqlData set DataSql='select 4' where DataNo='fwList'");
    // This showing falls between the change and its commit. It must not mark the old text as up to
    // date for the time after the commit, or "select 2" would be served from then on.
    EXPECT_EQ(show().sql, "select 2");
    other.commit();
    EXPECT_EQ(show().sql, "select 4");
}

// A set of an earlier build has no change counter: its showings read their
// metadata as before, nothing kept; the upgrade's table script gives it the
// counter (and run again changes nothing), and from the program's next start
// the rows are kept.
TEST_F(ModuleMetaTest, ASetWithoutTheCounterReadsAsBeforeUntilUpgraded)
{
    qdb::Connection other;
    other.open(testdb::params());
    const QString script =
        qdb::readScriptFile(qEnvironmentVariable("QUENDO_SOURCE_DIR") + "/db/account/910_meta_counter.sql");
    // Without the script the counter dropped below could not be put back, so the test stops before
    // it changes anything.
    ASSERT_FALSE(script.isEmpty());
    // CASCADE also drops the triggers that call this function; without it PostgreSQL would refuse
    // the drop.
    exec("drop function P_MetaChanged() cascade");
    exec("drop function P_MetaStamp()");
    exec("drop table XTMetaCounter");
    // Kept metadata lives in the process, so rows kept by earlier tests have to go before this one
    // can stand for a fresh start.
    fw::ReadAhead::dropKeptMetadata(); // a program just started

    EXPECT_EQ(show().sql, "select * from JBGoods a where 1=1");
    const Seen again = show();
    EXPECT_EQ(again.caption, "商品编号");
    other.execute("update XTSqlData set DataSql='select 5' where DataNo='fwList'");
    // With no counter to tell of changes, keeping rows would serve the old text here.
    EXPECT_EQ(show().sql, "select 5");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();

    qdb::runScript(db(), script);
    qdb::runScript(db(), script);
    // The script ran twice, and a second run must not add another counter row.
    EXPECT_EQ(scalar("select count(*) from XTMetaCounter").toInt(), 1);
    EXPECT_EQ(show().sql, "select 5");
    fw::ReadAhead::dropKeptMetadata(); // the program started again
    const Seen upgraded = show();
    // Kept rows are back after the restart, and the change below shows that the restored triggers
    // move the counter again.
    EXPECT_EQ(show().rows, upgraded.rows);
    other.execute("update XTSqlData set DataSql='select 6' where DataNo='fwList'");
    EXPECT_EQ(show().sql, "select 6");
}

} // namespace
