// The administrator's definitions: a report saved and deleted whole in one
// transaction, its columns in the grid's order, its text checked without
// running; the query rows' editors with their limits, lists and field-name
// check.
#include "platform/ui/DataControls.h"
#include "reports/user/Conditions.h"
#include "reports/user/ConfinedRunner.h"
#include "reports/user/Definitions.h"
#include "tests/reports/user/Shots.h"
#include "tests/shell/reports/ReportWindowTest.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Drives the administrator's forms as an operator would and checks the outcome in the database.
// Each test registers a handler in dialogs under the editor's form name, then triggers a button of
// the list; the handler runs when the editor opens, fills it in and clicks save. The handler must
// therefore be in place before the trigger. What the forms say collects in messages, which is
// cleared before a step whose exact messages matter. The results are read back with SQL rather
// than from the form, and the query-row tests add one stored report to the same base.
class DefinitionsTest : public ReportWindowTest {
protected:
    void SetUp() override
    {
        ReportWindowTest::SetUp();
        udr::EnsureConfined(testdb::conn());
        // Rows left from an earlier test would shift the numbers: the tests count on the first
        // saved report becoming SQLDE1 with module 20191.
        exec("delete from XTSqlData where DataType = '自定义报表'");
        exec("delete from XTSqlField where DataNo like 'SQLDE%'");
        exec("delete from XTJDQry where ModuleId like 'SQLDE%'");
        exec("delete from XTFCondition where ModuleNo like 'SQLDE%'");
        exec("delete from XTReport where ModuleNo like 'SQLDE%'");
        exec("delete from XTModule where GroupNo = 2019");
        // ModuleId is cast to text because like compares text; the prefix then covers 20191, 20192
        // and so on, whether or not a module row still exists for the right.
        exec("delete from XTOPRight where ModuleId::text like '2019%'");
        ProAndFunc::OrgDptNo = QStringLiteral("01");
    }
    void TearDown() override
    {
        // The save test leaves its trigger on XTModule, and a failed ASSERT can leave the delete
        // test's there too; without this drop each later write that fires it would raise
        // 'injected'. "if exists" serves the tests that create none.
        exec("drop trigger if exists ud_fail on XTModule");
        ReportWindowTest::TearDown();
    }

    // The report list, shown.
    TfrmUDeReport *list()
    {
        auto *l = open<TfrmUDeReport>(QStringLiteral("frmUDeReport"));
        settle();
        return l;
    }
    // What the editor does when it opens: fill is the operator's typing, then "保存[F5]".
    void onEditor(std::function<void(TfrmUDeReportEdit &)> fill)
    {
        // fill is captured by value since the handler runs after onEditor has returned. The
        // handler stays registered under the form's name until another replaces it, so what fill
        // itself captured by reference must live as long as the editor can still be opened.
        dialogs[QStringLiteral("frmUDeReportEdit")] = [fill](TfrmRoot &f) {
            auto &ed = static_cast<TfrmUDeReportEdit &>(f);
            fill(ed);
            ed.suibtSave->click();
            return 0;
        };
    }
    static void type(TfrmUDeReportEdit &ed, const QString &name, const QString &sql)
    {
        // Called before the values are set, as this helper serves both a new report and a stored
        // one opened for a change.
        ed.EditRecord();
        ed.dtsBaseInfo->setValue(QStringLiteral("Name"), name);
        ed.dtsBaseInfo->setValue(QStringLiteral("DataSql"), sql);
    }
    static void addColumn(TfrmUDeReportEdit &ed, const QString &field, int sum = 0)
    {
        ed.dtsDetail->append();
        ed.dtsDetail->setValue(QStringLiteral("SqFieldName"), field);
        // The caption is derived from the field, GoodsNo giving GoodsNo名, so that the text read
        // back shows a caption that went to the wrong column.
        ed.dtsDetail->setValue(QStringLiteral("SqCFieldName"), QString(field + QStringLiteral("名")));
        ed.dtsDetail->setValue(QStringLiteral("SumFlag"), sum);
        ed.dtsDetail->post();
    }
    // One text for the report's columns, such as "1:GoodsNo:GoodsNo名:1". CClientName and
    // ClientVisibleFlag are not set by addColumn, so comparing it also checks that they get filled
    // on the way to the table. A null in one of the parts makes that row's text null, and
    // string_agg leaves the row out; no rows give an empty string.
    static QString columns(const QString &dataNo)
    {
        return scalar(QStringLiteral("select string_agg(SerialNo || ':' || SqFieldName || ':' || CClientName || ':' ||"
                                     " ClientVisibleFlag, ',' order by SerialNo) from XTSqlField where DataNo = '%1'")
                          .arg(dataNo))
            .toString();
    }
    // Six counts in a fixed order: report, columns, module, simple query rows, advanced
    // conditions, layout. "1/1/1/1/1/1" is a report with one row in each table, "0/0/0/0/0/0" one
    // that is wholly gone. Rights are not among them, being stored by module number, and are
    // counted separately.
    static QString reportRows(const QString &dataNo)
    {
        return scalar(QStringLiteral("select (select count(*) from XTSqlData where DataNo = '%1') || '/' ||"
                                     " (select count(*) from XTSqlField where DataNo = '%1') || '/' ||"
                                     " (select count(*) from XTModule where ModuleNo = '%1') || '/' ||"
                                     " (select count(*) from XTJDQry where ModuleId = '%1') || '/' ||"
                                     " (select count(*) from XTFCondition where ModuleNo = '%1') || '/' ||"
                                     " (select count(*) from XTReport where ModuleNo = '%1')")
                          .arg(dataNo))
            .toString();
    }
};

TEST_F(DefinitionsTest, SaveKeepsTheNumberAndTheGridOrder)
{
    TfrmUDeReport *l = list();
    ASSERT_NE(nullptr, l);
    // the two condition lists open from plain buttons: no drop-down offering the save and cancel they replace
    for (QToolButton *b : {l->suitbCancel, l->suitbSave})
        EXPECT_EQ(1, b->actions().size()) << b->text().toStdString();
    onEditor([](TfrmUDeReportEdit &ed) {
        // The columns are added in an order that sorting by name would turn round (GoodsCode,
        // GoodsName, GoodsNo), so the expected serial numbers can only come from the order in the
        // grid.
        type(ed, QStringLiteral("商品"), QStringLiteral("select GoodsNo, GoodsName, GoodsCode from JBGoods where %s"));
        for (const char *f : {"GoodsNo", "GoodsName", "GoodsCode"})
            addColumn(ed, QLatin1String(f));
        // every column of the grid in sight without scrolling
        QApplication::processEvents();
        // The widths are added up only after pending events have run, so that the layout has
        // caught up with the three new rows.
        int columns = 0;
        for (int i = 0; i < ed.DBGrid1->columnCount(); ++i)
            columns += ed.DBGrid1->columnWidth(i);
        EXPECT_GE(ed.DBGrid1->viewport()->width(), columns);
        SaveUserReportShot(&ed, "definition_editor");
    });
    l->bAdd->trigger();
    settle();
    EXPECT_TRUE(messages.contains(QStringLiteral("保存成功"))) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(QStringLiteral("1:GoodsNo:GoodsNo名:1,2:GoodsName:GoodsName名:1,3:GoodsCode:GoodsCode名:1"), columns("SQLDE1"));
    // The module number is the group 2019 followed by the report's own number: SQLDE1 gives 20191.
    EXPECT_EQ(QStringLiteral("20191/商品/1"),
              scalar("select ModuleId || '/' || ModuleName || '/' || IsMain from XTModule where ModuleNo = 'SQLDE1'").toString());

    // the server returns the rows in another order after an update; the first
    // column deleted; the name changed: the grid's order, one module row
    exec("update XTSqlField set FieldWidth = 99 where DataNo = 'SQLDE1' and SerialNo = 1");
    onEditor([](TfrmUDeReportEdit &ed) {
        EXPECT_EQ(QStringLiteral("SQLDE1"), ed.dtsBaseInfo->value(QStringLiteral("DataNo")).toString());
        // A failed ASSERT leaves only this lambda; the handler around it still clicks save, so the
        // checks after the trigger run all the same.
        ASSERT_EQ(3, ed.dtsDetail->recordCount());
        ed.dtsDetail->first();
        EXPECT_EQ(QStringLiteral("GoodsNo"), ed.dtsDetail->value(QStringLiteral("SqFieldName")).toString());
        ed.dtsDetail->deleteRecord();
        // GoodsNo goes from first to last, with the others moving up: GoodsName from 2 to 1,
        // GoodsCode from 3 to 2. The numbers must be given anew on saving, with no gap where the
        // deleted row was.
        addColumn(ed, QStringLiteral("GoodsNo"), 1);
        type(ed, QStringLiteral("商品一览"), ed.dtsBaseInfo->value(QStringLiteral("DataSql")).toString());
    });
    messages.clear();
    // Edit works on the list's current row, so the report has to be located first.
    l->dtsBaseData->locate(QStringLiteral("DataNo"), QStringLiteral("SQLDE1"));
    l->bEdit->trigger();
    settle();
    EXPECT_EQ(QStringList{QStringLiteral("保存成功")}, messages);
    EXPECT_EQ(QStringLiteral("1:GoodsName:GoodsName名:1,2:GoodsCode:GoodsCode名:1,3:GoodsNo:GoodsNo名:1"), columns("SQLDE1"));
    EXPECT_EQ(1, scalar("select count(*) from XTSqlData where DataType = '自定义报表'").toInt());
    SaveUserReportShot(host.get(), "definition_list");
    // Aggregated over the whole group and not by ModuleNo: a module row added for the new name,
    // instead of the old one being changed, would show as a second entry after a comma.
    EXPECT_EQ(QStringLiteral("20191/商品一览"),
              scalar("select string_agg(ModuleId || '/' || ModuleName, ',') from XTModule where GroupNo = 2019").toString());
}

TEST_F(DefinitionsTest, SaveRefusesABadTextAndWritesNothingOnFailure)
{
    TfrmUDeReport *l = list();
    const QString bad = QStringLiteral("SQL语句有误：");
    // Each case has one thing wrong. A second statement and a delete get the same refusal. In
    // '%s%' the mark stands inside a quoted string and is reported as missing, so only one outside
    // quotes counts as the place for the conditions.
    struct Case {
        const char *name, *sql;
        const char *expected; // the message, or its beginning
    } cases[] = {
        {"", "select 1 where %s", "模块名称不能为空"},
        {"a", "", "SQL语句名称不能为空"},
        {"a", "select GoodsNo from JBGoods; delete from JBGoods where %s", "SQL语句有误：自定义报表只能是一条SELECT查询语句！"},
        {"a", "delete from JBGoods where %s", "SQL语句有误：自定义报表只能是一条SELECT查询语句！"},
        {"a", "select GoodsNo from JBGoods where GoodsName like '%s%'", "SQL语句有误：缺少条件位置%s"},
        {"a", "select GoodsNo from JBGoods where %s and %s", "SQL语句有误：条件位置%s只能有一个"},
        {"a", "select NoSuchColumn from JBGoods where %s", "SQL语句有误："},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.sql);
        // Capturing k by reference holds because the editor opens within the same pass of the
        // loop, and the next pass or the case after the loop replaces the handler before it opens
        // again.
        onEditor([&](TfrmUDeReportEdit &ed) {
            type(ed, QString::fromUtf8(k.name), QString::fromUtf8(k.sql));
            // A column is always given, so that the refusal can only be about the name or the
            // text.
            addColumn(ed, QStringLiteral("GoodsNo"));
        });
        messages.clear();
        l->bAdd->trigger();
        settle();
        // Fatal, because first() may not be called on an empty list.
        ASSERT_FALSE(messages.isEmpty());
        EXPECT_TRUE(messages.first().startsWith(QString::fromUtf8(k.expected))) << messages.first().toStdString();
        // For the unknown column only the beginning of the message is fixed. The length check
        // makes sure that a reason follows it.
        if (QString::fromUtf8(k.expected) == bad) {
            EXPECT_GT(messages.first().size(), bad.size());
        }
        EXPECT_EQ(0, scalar("select count(*) from XTSqlData where DataType = '自定义报表'").toInt());
    }
    // no column
    onEditor([](TfrmUDeReportEdit &ed) { type(ed, QStringLiteral("a"), QStringLiteral("select 1 as one where %s")); });
    messages.clear();
    l->bAdd->trigger();
    settle();
    // value(0) gives an empty string when there is no message, so the comparison fails instead of
    // reading past the end.
    EXPECT_EQ(QStringLiteral("显示列设置不能为空"), messages.value(0));

    // a failure at the module's row: nothing written, the editor keeps what was typed
    exec("create or replace function pg_temp.ud_fail() returns trigger language plpgsql as"
         " $$ begin raise exception 'injected'; end $$");
    // Raises on the write to the module table, so a save that had already stored the report or its
    // columns has to undo them.
    exec("create trigger ud_fail before insert or update on XTModule for each row execute function pg_temp.ud_fail()");
    QString kept;
    onEditor([](TfrmUDeReportEdit &ed) {
        type(ed, QStringLiteral("留下"), QStringLiteral("select GoodsNo from JBGoods where %s"));
        addColumn(ed, QStringLiteral("GoodsNo"));
    });
    // Wraps the handler registered just above. The init capture copies the old handler before the
    // assignment replaces it; held by reference, it would call itself. The copy types and clicks
    // save, and the rest then looks at the editor after the failed save.
    dialogs[QStringLiteral("frmUDeReportEdit")] = [&, fill = dialogs[QStringLiteral("frmUDeReportEdit")]](TfrmRoot &f) {
        fill(f);
        auto &ed = static_cast<TfrmUDeReportEdit &>(f);
        EXPECT_TRUE(ed.isVisible());
        // Any state but Browse means the record is still being edited, so the typed values have
        // not been dropped.
        EXPECT_NE(qdb::DataSet::Browse, ed.dtsBaseInfo->state());
        // Read while the editor is open; the comparison after the trigger expects the name and one
        // column, "留下/1".
        kept = ed.dtsBaseInfo->value(QStringLiteral("Name")).toString() + QLatin1Char('/') +
               QString::number(ed.dtsDetail->recordCount());
        return 0;
    };
    messages.clear();
    answer = MsgResult::Yes;
    l->bAdd->trigger();
    settle();
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.first().startsWith(QStringLiteral("保存失败,原因："))) << messages.first().toStdString();
    EXPECT_TRUE(messages.first().contains(QStringLiteral("injected")));
    EXPECT_EQ(QStringLiteral("留下/1"), kept);
    EXPECT_EQ(QStringLiteral("0/0/0/0/0/0"), reportRows(QStringLiteral("SQLDE1")));
    // After an error PostgreSQL refuses every statement until the rollback, so a transaction left
    // open would break whatever this connection does next.
    EXPECT_FALSE(testdb::conn().inTransaction());
}

TEST_F(DefinitionsTest, DeleteTakesTheWholeReportAndItsRights)
{
    // Stores a report directly, one row in each of the six tables that reportRows counts, plus a
    // right for user 002. arg() replaces only a % followed by a digit, so the %s in the report's
    // text stays as it is.
    auto report = [](const char *dataNo, int moduleId) {
        exec(QStringLiteral("insert into XTSqlData (DataNo, Name, DataType, DataSql) values ('%1', '%1', '自定义报表',"
                            " 'select GoodsNo from JBGoods where %s')")
                 .arg(QLatin1String(dataNo)));
        exec(QStringLiteral("insert into XTSqlField (DataNo, SerialNo, SqFieldName) values ('%1', 1, 'GoodsNo')").arg(QLatin1String(dataNo)));
        // The first arg() fills the lowest number, %1, wherever it stands, and the second fills
        // %2: the module number comes last here though it is first in the text.
        exec(QStringLiteral("insert into XTModule (ModuleId, GroupNo, ModuleNo, ModuleName, IsMain) values (%2, 2019, '%1', '%1', 1)")
                 .arg(QLatin1String(dataNo))
                 .arg(moduleId));
        exec(QStringLiteral("insert into XTJDQry (QryId, ModuleId, FileName, Helpkeyword, Tag) values ('%1', '%1', 'GoodsNo', '编号', 21)")
                 .arg(QLatin1String(dataNo)));
        exec(QStringLiteral("insert into XTFCondition (ModuleNo, FieldsName, CFieldName, DataType, TypeValue) values ('%1', 'GoodsNo', '编号', 1, 1)")
                 .arg(QLatin1String(dataNo)));
        exec(QStringLiteral("insert into XTReport (ReportName, ModuleNo, Report) values ('%1', '%1', '\\x00')").arg(QLatin1String(dataNo)));
        // The right hangs on the module number alone. Left behind, it would apply to whichever
        // report gets that number next.
        exec(QStringLiteral("insert into XTOPRight (UserNo, ModuleId, RightTypeNo) values ('002', %1, 1)").arg(moduleId));
    };
    report("SQLDE1", 20191);
    report("SQLDE2", 20192);
    TfrmUDeReport *l = list();
    ASSERT_EQ(2, l->dtsBaseData->recordCount());

    // a failed delete changes nothing
    exec("create or replace function pg_temp.ud_fail() returns trigger language plpgsql as"
         " $$ begin raise exception 'injected'; end $$");
    // Lets the delete fail at the module row; the other five tables and the right must then still
    // hold their rows.
    exec("create trigger ud_fail before delete on XTModule for each row execute function pg_temp.ud_fail()");
    l->dtsBaseData->locate(QStringLiteral("DataNo"), QStringLiteral("SQLDE2"));
    messages.clear();
    l->bDeleteOrder->trigger();
    settle();
    EXPECT_EQ(QStringLiteral("确实要删除该资料吗？"), messages.value(0));
    // The question and one message after it; the wording of the second is not compared.
    EXPECT_EQ(2, messages.size());
    EXPECT_EQ(QStringLiteral("1/1/1/1/1/1"), reportRows(QStringLiteral("SQLDE2")));
    EXPECT_EQ(1, scalar("select count(*) from XTOPRight where ModuleId = 20192").toInt());
    // Dropped here and not left to TearDown, since the same delete has to succeed next.
    exec("drop trigger ud_fail on XTModule");

    // the newest deleted whole: the next report gets its numbers, not its rights
    l->dtsBaseData->locate(QStringLiteral("DataNo"), QStringLiteral("SQLDE2"));
    l->bDeleteOrder->trigger();
    settle();
    EXPECT_EQ(QStringLiteral("0/0/0/0/0/0"), reportRows(QStringLiteral("SQLDE2")));
    EXPECT_EQ(0, scalar("select count(*) from XTOPRight where ModuleId = 20192").toInt());
    EXPECT_EQ(QStringLiteral("1/1/1/1/1/1"), reportRows(QStringLiteral("SQLDE1")));
    EXPECT_EQ(1, l->dtsBaseData->recordCount());
    onEditor([](TfrmUDeReportEdit &ed) {
        type(ed, QStringLiteral("新"), QStringLiteral("select GoodsNo from JBGoods where %s"));
        addColumn(ed, QStringLiteral("GoodsNo"));
    });
    l->bAdd->trigger();
    settle();
    // With SQLDE1 still there, the new report takes the number just freed, SQLDE2 and 20192. That
    // makes the next check meaningful: a right that had survived the delete would be counted for
    // the new report.
    EXPECT_EQ(QStringLiteral("20192"), scalar("select ModuleId::text from XTModule where ModuleNo = 'SQLDE2'").toString());
    EXPECT_EQ(0, scalar("select count(*) from XTOPRight where ModuleId = 20192").toInt());
}

TEST_F(DefinitionsTest, OnlyAnAdministratorKeepsTheListOpen)
{
    // The user may already be in the table, and then the stored row is kept.
    exec("insert into JBUser (UserNo, UserCode, UserName, Password, StopFlag, SystemFlag) values"
         " ('002','zhang','张三','',0,0) on conflict do nothing");
    loginAs(QStringLiteral("002"), QStringLiteral("zhang"), QStringLiteral("张三"));
    // QPointer turns null when the form is deleted, so the last check accepts a form that is gone
    // as well as one that is only hidden. list() is not used, as it hands back a plain pointer
    // after settle().
    QPointer<QWidget> guard(open<TfrmUDeReport>(QStringLiteral("frmUDeReport")));
    EXPECT_TRUE(messages.contains(QStringLiteral("对不起，只有系统管理员才拥有此权限！")));
    settle();
    EXPECT_TRUE(guard.isNull() || !guard->isVisible());
}

// ---------------------------------------------------------------- the query rows

class QueryRowsTest : public DefinitionsTest {
protected:
    void SetUp() override
    {
        // The base runs first: its deletes would otherwise take away the rows added below.
        DefinitionsTest::SetUp();
        exec("insert into XTSqlData (DataNo, Name, DataType, DataSql) values ('SQLDE1', '销售', '自定义报表',"
             " 'select OrderNo, OrderDate from CKXSCheck a where %s')");
        // These two names, in this order, are what the editor's field box is expected to offer.
        exec("insert into XTSqlField (DataNo, SerialNo, SqFieldName) values ('SQLDE1', 1, 'OrderNo'), ('SQLDE1', 2, 'OrderDate')");
        exec("insert into XTModule (ModuleId, GroupNo, ModuleNo, ModuleName, IsMain) values (20191, 2019, 'SQLDE1', '销售', 1)");
    }
    template <class List> List *conditionList(const char *name)
    {
        auto *l = open<List>(QLatin1String(name));
        settle();
        return l;
    }
    // The tree's node of report dataNo chosen.
    static void choose(TfrmRootBaseInfo *l, const QString &dataNo)
    {
        // Looks through the root's direct children and compares the stored report number, not the
        // caption. setCurrentItem does not count as a click in Qt, so the click handler is called
        // as well. If no node matches, nothing is chosen and no failure is reported here.
        QTreeWidgetItem *root = TreeRoot(l->treeType);
        for (int i = 0; i < root->childCount(); ++i) {
            TNodeData d;
            if (NodeData(root->child(i), &d) && d.AutoValue == dataNo) {
                l->treeType->setCurrentItem(root->child(i));
                l->TypeTreeClick(root->child(i));
            }
        }
    }
};

TEST_F(QueryRowsTest, SimpleRowsAtMostEightWithTheDateRow)
{
    auto *l = conditionList<TfrmJDQueryInfo>("frmJDQueryInfo");
    ASSERT_NE(nullptr, l);
    EXPECT_EQ(QStringLiteral("模块名"), TreeRoot(l->treeType)->text(0));
    ASSERT_EQ(1, TreeRoot(l->treeType)->childCount());
    EXPECT_EQ(QStringLiteral("销售"), TreeRoot(l->treeType)->child(0)->text(0));
    // nothing chosen: no editor
    messages.clear();
    l->bAdd->trigger();
    EXPECT_EQ(QStringList{QStringLiteral("请在右侧中选择新增简单查询的模块！")}, messages);
    EXPECT_EQ(0, shown[QStringLiteral("frmJDQueryEdit")]);

    choose(l, QStringLiteral("SQLDE1"));
    // The first four rows are refused, each for its own reason, and the last two are saved. An
    // empty QVariant stands for a box left blank: the fourth row has the button box checked but no
    // lookup kind, the sixth is the same row with one.
    struct Row {
        const char *field;
        QVariant tag, btFlag, lookup;
        const char *expected; // first message
    } rows[] = {
        {"", 21, 0, QVariant(), "查询字段名不能为空！"},
        {"OrderNo) or (1=1", 21, 0, QVariant(), "字段名只能是数据列名，例如 a.OrderNo！"},
        {"a.OrderNo", QVariant(), 0, QVariant(), "字段数据类型不能为空！"},
        {"a.OrderNo", 21, 1, QVariant(), "按钮属性选择类型不能为空！"},
        {"OrderDate", 31, 0, QVariant(), "保存成功"},
        {"a.OrderNo", 21, 1, 7, "保存成功"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.field);
        dialogs[QStringLiteral("frmJDQueryEdit")] = [&](TfrmRoot &f) {
            auto &ed = static_cast<TfrmJDQueryEdit &>(f);
            qdb::DataSet &ds = *ed.dtsBaseInfo;
            EXPECT_EQ(QStringLiteral("SQLDE1"), ds.value(QStringLiteral("ModuleId")).toString());
            EXPECT_EQ(QStringLiteral("销售"), ed.findChild<QLineEdit *>(QStringLiteral("suiEditModuleName"))->text());
            auto *fields = ed.findChild<QComboBox *>(QStringLiteral("suiDBComboBox1"));
            // The box offers the plain column names, while the rows also save a.OrderNo: a name
            // with a table alias may be entered though it is not in the list.
            EXPECT_EQ((QStringList{QStringLiteral("OrderNo"), QStringLiteral("OrderDate")}),
                      (QStringList{fields->itemText(0), fields->itemText(1)}));
            ds.setValue(QStringLiteral("FileName"), QString::fromUtf8(r.field));
            ds.setValue(QStringLiteral("Helpkeyword"), QStringLiteral("单号"));
            ds.setValue(QStringLiteral("Tag"), r.tag);
            ds.setValue(QStringLiteral("btFlag"), r.btFlag);
            ds.setValue(QStringLiteral("HelpContext"), r.lookup);
            // the lookup kind is chosen exactly while the box is checked
            EXPECT_EQ(r.btFlag.toInt() == 1, ed.findChild<QWidget *>(QStringLiteral("suidbHelpContext"))->isEnabled());
            ed.suibtSave->click();
            return 0;
        };
        messages.clear();
        l->bAdd->trigger();
        settle();
        EXPECT_EQ(QString::fromUtf8(r.expected), messages.value(0));
        // Must be empty after a refusal as after a save, so that no report number is carried into
        // the next opening.
        EXPECT_TRUE(ProAndFunc::UDReportDataNo.isEmpty());
    }
    // The handler sets neither DateFlag nor dtMemo; the save gives the date row 1 and 本月, the
    // other row 0 and nothing. coalesce keeps a row with a null memo in the text, which string_agg
    // would otherwise skip. The closing comma is added to both sides.
    EXPECT_EQ(QStringLiteral("OrderDate:31:1:本月,a.OrderNo:21:0:,"),
              scalar("select string_agg(FileName || ':' || Tag || ':' || DateFlag || ':' || coalesce(dtMemo, ''), ',' order by QryId)"
                     " from XTJDQry where ModuleId = 'SQLDE1'")
                      .toString() +
                  QLatin1Char(','));
    EXPECT_EQ(7, scalar("select btHelpContext from XTJDQry where FileName = 'a.OrderNo'").toInt());
    EXPECT_EQ(2, l->dtsBaseData->recordCount());

    // eight with the date row: the ninth refused, changing a row allowed
    for (int i = 3; i <= 8; ++i)
        exec(QStringLiteral("insert into XTJDQry (QryId, ModuleId, FileName, Helpkeyword, Tag) values ('9%1', 'SQLDE1', 'OrderNo', 'n', 21)")
                 .arg(i, 5, 10, QLatin1Char('0')));
    // One handler for both the refused ninth row and the allowed change. Its values are valid, so
    // only the limit can refuse them.
    dialogs[QStringLiteral("frmJDQueryEdit")] = [&](TfrmRoot &f) {
        auto &ed = static_cast<TfrmJDQueryEdit &>(f);
        // (what typing into a box does first: a stored row opens unchanged)
        ed.dtsBaseInfo->edit();
        ed.dtsBaseInfo->setValue(QStringLiteral("FileName"), QStringLiteral("OrderNo"));
        ed.dtsBaseInfo->setValue(QStringLiteral("Tag"), 22);
        ed.suibtSave->click();
        return 0;
    };
    messages.clear();
    l->bAdd->trigger();
    settle();
    EXPECT_EQ(QStringLiteral("每个模块的简单查询不能大于8项！"), messages.value(0));
    // Two rows saved through the editor and six inserted for i = 3 to 8 make eight; the ninth must
    // not have been stored.
    EXPECT_EQ(8, scalar("select count(*) from XTJDQry where ModuleId = 'SQLDE1'").toInt());
    // The six rows were inserted behind the list's back, so it is read again with a condition true
    // for every row before one of them can be located. i = 3, padded to five digits after the 9,
    // is 900003.
    l->OpenBaseData(QStringLiteral("1=1"));
    l->dtsBaseData->locate(QStringLiteral("QryId"), QStringLiteral("900003"));
    messages.clear();
    l->bEdit->trigger();
    settle();
    EXPECT_EQ(QStringList{QStringLiteral("保存成功")}, messages);
    EXPECT_EQ(22, scalar("select Tag from XTJDQry where QryId = '900003'").toInt());
}

TEST_F(QueryRowsTest, AdvancedFieldsOfferTheirTypeValuesAndCheckTheName)
{
    // the field names a condition may hold
    struct Name {
        // Accepted are a single name, Chinese characters included, and a name with one prefix
        // before a dot. Brackets, a semicolon, a function call, a second dot and an empty text are
        // refused.
        const char *name;
        bool ok;
    } names[] = {{"a.OrderNo", true},  {"OrderDate", true}, {"单号", true}, {"OrderDate) or (1=1", false},
                 {"x;delete from JBGoods", false}, {"datediff(dd,OrderDate,Getdate())", false}, {"a.b.c", false}, {"", false}};
    for (const Name &n : names)
        EXPECT_EQ(n.ok, udr::IsFieldName(QString::fromUtf8(n.name))) << n.name;
    // the value kinds of each data type
    const std::pair<int, QList<int>> kinds[] = {{1, {1, 10, 11, 12, 13, 14, 15, 16, 31, 32, 33}}, {2, {1, 34}}, {3, {2}},
                                                {4, {20, 21, 22, 23, 25, 26}},           {5, {17}},     {6, {35, 36, 34}},
                                                {7, {}}};
    // Codes are compared in their order as well as their number, the captions being left out. A
    // type without values, 7 here, must give an empty list.
    for (const auto &[type, codes] : kinds) {
        QList<int> got;
        for (const auto &c : udr::TypeValueChoices(type))
            got << c.first;
        EXPECT_EQ(codes, got) << type;
    }

    auto *l = conditionList<TfrmXTFConditionInfo>("frmXTFConditionInfo");
    ASSERT_NE(nullptr, l);
    EXPECT_EQ(QStringLiteral("模块"), TreeRoot(l->treeType)->text(0));
    messages.clear();
    // The root stands for no module, so a click on it must leave adding refused just as if nothing
    // were chosen.
    l->TypeTreeClick(TreeRoot(l->treeType));
    l->bAdd->trigger();
    EXPECT_EQ(QStringList{QStringLiteral("请在右侧中选择新增高级查询的模块！")}, messages);
    choose(l, QStringLiteral("SQLDE1"));
    dialogs[QStringLiteral("frmXTFConditionEdit")] = [&](TfrmRoot &f) {
        auto &ed = static_cast<TfrmXTFConditionEdit &>(f);
        qdb::DataSet &ds = *ed.dtsBaseInfo;
        auto *values = ed.findChild<QComboBox *>(QStringLiteral("suidbTypeValue"));
        // Each change of the data type refills the value box: type 4 has the six codes listed
        // above, type 3 just one.
        ds.setValue(QStringLiteral("DataType"), 4);
        EXPECT_EQ(6, values->count());
        ds.setValue(QStringLiteral("DataType"), 3);
        EXPECT_EQ(QStringLiteral("日期选择"), values->itemText(0));
        // Everything else in the row is valid, value 2 being the one that type 3 offers, so the
        // refusal can only come from the field name.
        ds.setValue(QStringLiteral("FieldsName"), QStringLiteral("x;delete from JBGoods"));
        ds.setValue(QStringLiteral("CFieldName"), QStringLiteral("日期"));
        ds.setValue(QStringLiteral("TypeValue"), 2);
        messages.clear();
        ed.suibtSave->click();
        EXPECT_EQ(QStringList{QString::fromUtf8(udr::kBadFieldName)}, messages);
        // F12: the field may be attached to another module
        auto *module = ed.findChild<qui::DBEdit *>(QStringLiteral("suidbModuNo"));
        EXPECT_FALSE(module->isEnabled());
        auto *caption = ed.findChild<QWidget *>(QStringLiteral("suidbCFieldName"));
        // (offscreen the editor's window is not made active: no other box holds the focus)
        if (QWidget *other = QApplication::focusWidget(); other && other->window() != &ed)
            other->clearFocus();
        // The key goes to the caption box and not to the module box, which is still disabled at
        // this point.
        QTest::keyClick(caption, Qt::Key_F12);
        EXPECT_TRUE(module->isEnabled());
        EXPECT_FALSE(module->isReadOnly());
        ds.setValue(QStringLiteral("FieldsName"), QStringLiteral("a.OrderDate"));
        // The second save in the same opening: the refusal left the editor usable, and correcting
        // the name is enough.
        ed.suibtSave->click();
        return 0;
    };
    l->bAdd->trigger();
    settle();
    // Looked for among the messages, as the refusal from the first click is still in the list.
    EXPECT_TRUE(messages.contains(QStringLiteral("保存成功")));
    EXPECT_EQ(QStringLiteral("SQLDE1/a.OrderDate/3/2"),
              scalar("select ModuleNo || '/' || FieldsName || '/' || DataType || '/' || TypeValue from XTFCondition"
                     " where ModuleNo = 'SQLDE1'")
                  .toString());
    // edited: its data type's values at once
    dialogs[QStringLiteral("frmXTFConditionEdit")] = [&](TfrmRoot &f) {
        auto *values = f.findChild<QComboBox *>(QStringLiteral("suidbTypeValue"));
        // The type is not touched in this opening, so the single value shows that the box is
        // filled from the stored type 3 when the editor opens.
        EXPECT_EQ(1, values->count());
        EXPECT_EQ(QStringLiteral("日期选择"), values->currentText());
        return 0;
    };
    l->bEdit->trigger();
    settle();
    // Opened twice in all, once for the new row and once for this edit, so 2 - 1 = 1. An editor
    // opened by the refused add on the root would make it 2.
    EXPECT_EQ(1, shown[QStringLiteral("frmXTFConditionEdit")] - 1);
}

} // namespace
