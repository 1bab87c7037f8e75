// The windows of user reports: made from the rows of their DataNo, every
// opening ("刷新" included) confined, the footer from the summed columns.
#include "reports/user/ConfinedRunner.h"
#include "reports/user/UserReportMenu.h"
#include "reports/user/UserReportWindows.h"
#include "tests/reports/user/Shots.h"
#include "tests/shell/reports/ReportWindowTest.h"

#include <QApplication>
#include <QDateEdit>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QPointer>
#include <QToolButton>

namespace {

// Gives each test one report, SQLDE1, whose select yields GoodsNo, GoodsName and a constant Amount
// of 1.50 per row of JBGoods, so sums can be foretold. It starts without field rows and without
// query rows: a test calls fields() for the columns and inserts into XTJDQry itself, where
// ModuleId holds the report's DataNo.
class UserReportWindowTest : public ReportWindowTest {
protected:
    void SetUp() override
    {
        ReportWindowTest::SetUp();
        udr::EnsureConfined(testdb::conn());
        // The pattern also takes reports that single tests add, such as SQLDE2, so what an earlier
        // test left cannot turn up in a later one.
        exec("delete from XTSqlData where DataNo like 'SQLDE%'");
        exec("delete from XTSqlField where DataNo like 'SQLDE%'");
        exec("delete from XTJDQry where ModuleId like 'SQLDE%'");
        exec("insert into XTSqlData (DataNo, Name, DataType, DataSql) values"
             " ('SQLDE1', '商品一览', '自定义报表', 'select GoodsNo, GoodsName, 1.50::numeric(12,2) as Amount from JBGoods where %s')");
    }
    // Replaces the column rows of SQLDE1. Each spec must have all three parts, since p[2] is read
    // unchecked. The order of the specs becomes SerialNo, the second part ClientVisibleFlag and
    // the third SumFlag: "Amount:1:1" is a shown, summed column. VisibleFlag stays 1 even for
    // "GoodsNo:0:0".
    static void fields(const QString &specs) // "name:visible:sum,..."
    {
        // Cleared first, so a test may call this again for its next case.
        exec("delete from XTSqlField where DataNo = 'SQLDE1'");
        int n = 0;
        for (const QString &spec : specs.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QStringList p = spec.split(QLatin1Char(':'));
            // The single arg() fills %1 with the serial number; the three-text arg() then fills
            // the rest in one pass, with %2 standing for field name, caption and client name
            // alike.
            exec(QStringLiteral("insert into XTSqlField (DataNo, SerialNo, SqFieldName, SqCFieldName, FieldWidth, VisibleFlag,"
                                " ReadFlag, FixFlag, CClientName, ClientWidth, ClientVisibleFlag, SumFlag)"
                                " values ('SQLDE1', %1, '%2', '%2', 80, 1, 1, 0, '%2', 80, %3, %4)")
                     .arg(++n)
                     .arg(p[0], p[1], p[2]));
        }
    }
};

TEST_F(UserReportWindowTest, SumFieldsFromTheColumnRows)
{
    // The first shown column leads the list and the shown summed columns follow. Without any shown
    // summed column the list is empty, so a sum flag on a hidden Amount counts for nothing. In the
    // third case GoodsNo is hidden, so GoodsName leads. In the last GoodsNo both leads and is
    // summed, and therefore stands twice.
    struct Case {
        const char *specs, *sums;
    } cases[] = {
        {"GoodsNo:1:0,GoodsName:1:0,Amount:1:0", ""},
        {"GoodsNo:0:0,Amount:0:1", ""},
        {"GoodsNo:0:0,GoodsName:1:0,Amount:1:1", "GoodsName,Amount"},
        {"GoodsNo:1:1,Amount:1:1", "GoodsNo,GoodsNo,Amount"},
    };
    for (const Case &k : cases) {
        fields(QString::fromUtf8(k.specs));
        EXPECT_EQ(std::string(k.sums), udr::SumFields(testdb::conn(), QStringLiteral("SQLDE1")).join(QLatin1Char(',')).toStdString())
            << k.specs;
    }
    // in the window: the first column, summed, shows its sum where "合计" stood
    exec("update XTSqlData set DataSql = 'select 1.50::numeric(12,2) as Amount, ''G1''::text as GoodsNo where %s'"
         " where DataNo = 'SQLDE1'");
    // Amount is now the first column and summed at once, the case in which the leading cell has to
    // carry a number.
    fields(QStringLiteral("Amount:1:1,GoodsNo:1:0"));
    auto *form = new TfrmText1(QStringLiteral("SQLDE1"), host.get());
    form->Show();
    settle();
    // The changed select has no from clause and yields a single row, so the total equals that
    // row's 1.50.
    ASSERT_EQ(1, form->dtsReport->recordCount());
    // A prefix is compared, so "1.5" and "1.50" both pass.
    EXPECT_TRUE(form->dbgReport->footerText(0).startsWith(QStringLiteral("1.5"))) << form->dbgReport->footerText(0).toStdString();
}

TEST_F(UserReportWindowTest, EveryOpeningRunsConfined)
{
    fields(QStringLiteral("GoodsNo:1:0,GoodsName:1:0,Amount:1:1"));
    auto *form = new TfrmText1(QStringLiteral("SQLDE1"), host.get());
    form->Show();
    settle();
    EXPECT_EQ(QStringLiteral("SQLDE1"), form->property("Hint").toString());
    EXPECT_EQ(QStringLiteral("商品一览"), form->windowTitle());
    // Counted in the table, not written as a number: the count serves for the rows shown now and,
    // further down, as proof that nothing was deleted.
    const int goods = testdb::conn().scalar(QStringLiteral("select count(*) from JBGoods")).toInt();
    EXPECT_EQ(goods, form->dtsReport->recordCount());
    // GoodsNo is here as the first shown column, not because it is summed; its sum flag is 0.
    EXPECT_EQ((QStringList{QStringLiteral("GoodsNo"), QStringLiteral("Amount")}), form->slstSumFields);
    // a text changed behind the window: "刷新" refuses it and deletes nothing
    exec("update XTSqlData set DataSql = 'select 1 where %s; delete from JBGoods' where DataNo = 'SQLDE1'");
    // The window runs the text it holds in strReportSQL, so the changed row is copied there by
    // hand before the refresh.
    form->strReportSQL = testdb::conn().scalar(QStringLiteral("select DataSql from XTSqlData where DataNo='SQLDE1'")).toString();
    // Emptied here so that the comparison below sees the refresh's messages alone.
    messages.clear();
    form->bbtBB->click();
    settle();
    // The whole list is compared: the refusal has to come once and with no second message beside
    // it.
    EXPECT_EQ(QStringList{QString::fromUtf8(udr::kNotOneSelect)}, messages);
    EXPECT_EQ(goods, testdb::conn().scalar(QStringLiteral("select count(*) from JBGoods")).toInt());
    // A refusal must not leave the shared connection inside a transaction, or later statements
    // would run in it.
    EXPECT_FALSE(testdb::conn().inTransaction());
}

} // namespace

namespace {

// The menu's click: the open window of the report to the front, a new one
// after it closed, two reports side by side.
TEST_F(UserReportWindowTest, OneWindowPerReport)
{
    fields(QStringLiteral("GoodsNo:1:0"));
    exec("insert into XTSqlData (DataNo, Name, DataType, DataSql) values"
         " ('SQLDE2', '第二', '自定义报表', 'select GoodsNo from JBGoods where %s')");
    exec("insert into XTSqlField (DataNo, SerialNo, SqFieldName, SqCFieldName, FieldWidth, VisibleFlag, ClientVisibleFlag)"
         " values ('SQLDE2', 1, 'GoodsNo', '编号', 80, 1, 1)");
    QWidget *first = udr::OpenUserReport(QStringLiteral("SQLDE1"), host.get());
    settle();
    // The same pointer is expected, so the second click made no new window.
    EXPECT_EQ(first, udr::OpenUserReport(QStringLiteral("SQLDE1"), host.get()));
    QWidget *second = udr::OpenUserReport(QStringLiteral("SQLDE2"), host.get());
    EXPECT_NE(first, second);
    EXPECT_EQ(QStringLiteral("第二"), second->windowTitle());
    QPointer<QWidget> gone(first);
    first->close();
    settle();
    // Checked by visibility and Hint, not by comparing it with first: once a window is deleted, a
    // new one may get the same address.
    QWidget *again = udr::OpenUserReport(QStringLiteral("SQLDE1"), host.get());
    ASSERT_NE(nullptr, again);
    EXPECT_TRUE(again->isVisible());
    EXPECT_EQ(QStringLiteral("SQLDE1"), again->property("Hint").toString());
}

} // namespace

namespace {

// The date row's period presets the dates on the server's clock.
TEST_F(UserReportWindowTest, DateRowPresetsThePeriod)
{
    // The expected dates below hold only for this fixed clock, 4 March 2026.
    SetServerDate(QStringLiteral("2026-03-04 10:00:00"));
    // The select must offer OrderDate, as the date row inserted below names that field for its
    // condition.
    exec("update XTSqlData set DataSql = 'select OrderNo, OrderDate from CKXSCheck where %s' where DataNo = 'SQLDE1'");
    fields(QStringLiteral("OrderNo:1:0,OrderDate:1:0"));
    // With the clock on 4 March, "今天" gives that one day, "本月" 1 to 31 March and "上年" the whole of
    // 2025. "明年" is no known period here: it falls back to the current month, and the explanation
    // then reads "本月" as well.
    struct Case {
        const char *memo, *begin, *end, *explain;
    } cases[] = {
        {"今天", "2026-03-04", "2026-03-04", "今天"},
        {"本月", "2026-03-01", "2026-03-31", "本月"},
        {"上年", "2025-01-01", "2025-12-31", "上年"},
        {"明年", "2026-03-01", "2026-03-31", "本月"},
    };
    for (const Case &k : cases) {
        exec("delete from XTJDQry where ModuleId = 'SQLDE1'");
        exec(QStringLiteral("insert into XTJDQry (QryId, ModuleId, FileName, Helpkeyword, Tag, DateFlag, dtMemo, StopFlag)"
                            " values ('900001', 'SQLDE1', 'OrderDate', '日期', 31, 1, '%1', 0)")
                 .arg(QString::fromUtf8(k.memo)));
        ASSERT_TRUE(udr::HasDateRow(QStringLiteral("SQLDE1")));
        // Never shown: dates, explanation and condition are all expected right after construction.
        // As a local it is destroyed at the end of each round, before the next date row is
        // written.
        TfrmText form(QStringLiteral("SQLDE1"), host.get());
        auto *b = form.findChild<QDateEdit *>(QStringLiteral("dtBeginDate"));
        auto *e = form.findChild<QDateEdit *>(QStringLiteral("dtEndDate"));
        // Stops the test before a missing box is dereferenced below.
        ASSERT_TRUE(b && e) << k.memo;
        EXPECT_EQ(QString::fromUtf8(k.begin), b->date().toString(QStringLiteral("yyyy-MM-dd"))) << k.memo;
        EXPECT_EQ(QString::fromUtf8(k.end), e->date().toString(QStringLiteral("yyyy-MM-dd"))) << k.memo;
        EXPECT_EQ(QStringLiteral("【 时间段:") + QString::fromUtf8(k.explain) + QStringLiteral(" 】"), form.strQueryExplain) << k.memo;
        EXPECT_TRUE(form.strQuerystr.contains(QStringLiteral("OrderDate"))) << k.memo;
    }
    // a stopped date row: the window without dates
    exec("update XTJDQry set StopFlag = 1 where ModuleId = 'SQLDE1'");
    // The row is still in the table with its DateFlag; StopFlag alone makes the answer false.
    EXPECT_FALSE(udr::HasDateRow(QStringLiteral("SQLDE1")));
}

} // namespace

namespace {

// The criteria of a report's simple-query rows: n triples shown, three a row
// (the dates first in TfrmText), the panel as high as the rows in use.
TEST_F(UserReportWindowTest, CriteriaThreeARow)
{
    fields(QStringLiteral("GoodsNo:1:0,GoodsName:1:0,Amount:1:1"));
    // Counts the distinct grid rows that hold at least one widget not hidden. A panel without a
    // grid layout gives 0.
    auto rowsInUse = [](TfrmRootReport &form) {
        QSet<int> rows;
        auto *grid = qobject_cast<QGridLayout *>(form.pnlCriteria->layout());
        for (int i = 0; grid && i < grid->count(); ++i) {
            int row, col, rs, cs;
            grid->getItemPosition(i, &row, &col, &rs, &cs);
            // isHidden() asks for the widget's own state, whereas isVisible() would be false for
            // every widget of a hidden panel. Items without a widget, such as spacers, are passed
            // over.
            if (grid->itemAt(i)->widget() && !grid->itemAt(i)->widget()->isHidden())
                rows.insert(row);
        }
        return int(rows.size());
    };
    // The dates take the room of two triples, so a dated form needs (criteria + 2) / 3 rows,
    // rounded up: 4 criteria make 2 rows, 5 make 3. Without dates 6 make 2 and 8 make 3. The case
    // of 9 stays at 3 rows because TfrmText has only seven triples.
    struct Case {
        bool dated;
        int criteria, rows;
    } cases[] = {{true, 0, 1}, {true, 1, 1}, {true, 4, 2}, {true, 5, 3}, {true, 7, 3}, {true, 9, 3},
                 {false, 0, 0}, {false, 3, 1}, {false, 6, 2}, {false, 8, 3}};
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << (k.dated ? "TfrmText " : "TfrmText1 ") << k.criteria);
        exec("delete from XTJDQry where ModuleId = 'SQLDE1'");
        if (k.dated)
            exec("insert into XTJDQry (QryId, ModuleId, FileName, Helpkeyword, Tag, DateFlag, dtMemo) values"
                 " ('800000', 'SQLDE1', 'OrderDate', '日期', 31, 1, '本月')");
        // For i = 1 the row is QryId 800001 with caption "名称1" and btFlag 1. Odd rows get a button
        // and even ones none, which the loop over the triples relies on.
        for (int i = 1; i <= k.criteria; ++i)
            exec(QStringLiteral("insert into XTJDQry (QryId, ModuleId, FileName, Helpkeyword, Tag, btFlag, HelpContext)"
                                " values ('8000%1', 'SQLDE1', 'GoodsName', '名称%2', 23, %3, 7)")
                     .arg(i, 2, 10, QLatin1Char('0'))
                     .arg(i)
                     .arg(i % 2));
        // a stopped row is no criterion
        exec("insert into XTJDQry (QryId, ModuleId, FileName, Helpkeyword, Tag, StopFlag) values"
             " ('899999', 'SQLDE1', 'GoodsCode', '停用', 21, 1)");
        // The cast gives both branches of the conditional one pointer type, the common base.
        TfrmRootReport *form = k.dated ? static_cast<TfrmRootReport *>(new TfrmText(QStringLiteral("SQLDE1"), host.get()))
                                       : new TfrmText1(QStringLiteral("SQLDE1"), host.get());
        form->Show();
        settle();
        const int triples = k.dated ? 7 : 8;
        // Runs over all triples of the form, also those beyond the criteria: they must exist and
        // be hidden.
        for (int n = 1; n <= triples; ++n) {
            auto *lbl = form->findChild<QLabel *>(QStringLiteral("lbl%1").arg(n));
            auto *edit = form->findChild<QLineEdit *>(QStringLiteral("suiEdt%1").arg(n));
            auto *bt = form->findChild<QToolButton *>(QStringLiteral("bt%1").arg(n));
            ASSERT_TRUE(lbl && edit && bt) << n;
            EXPECT_EQ(n <= k.criteria, edit->isVisible()) << n;
            EXPECT_EQ(n <= k.criteria && n % 2 == 1, bt->isVisible()) << n;
            if (n <= k.criteria) {
                EXPECT_EQ(QStringLiteral("名称%1").arg(n), lbl->text());
                EXPECT_EQ(QStringLiteral("GoodsName"), edit->property("Hint").toString());
                EXPECT_EQ(23, edit->property("Tag").toInt());
            }
        }
        EXPECT_EQ(k.dated, form->findChild<QWidget *>(QStringLiteral("dtBeginDate")) != nullptr);
        EXPECT_EQ(k.rows, rowsInUse(*form));
        // Without dates and criteria the panel itself disappears, not just its contents.
        EXPECT_EQ(k.rows > 0, form->pnlCriteria->isVisible());
        // Seven criteria with the dates fill all three rows, the fullest state of this form.
        if (k.dated && k.criteria == 7) {
            host->resize(1100, 600);
            SaveUserReportShot(host.get(), "text_seven_criteria");
        }
        form->Close();
        settle();
    }
}

// A criterion with a lookup kind and no button picks on Enter; a criterion
// typed narrows the report as the base narrows every report.
TEST_F(UserReportWindowTest, ALookupWithoutButtonPicksOnEnter)
{
    fields(QStringLiteral("GoodsNo:1:0,GoodsName:1:0"));
    exec("insert into XTJDQry (QryId, ModuleId, FileName, Helpkeyword, Tag, btFlag, HelpContext) values"
         " ('800001', 'SQLDE1', 'GoodsName', '商品类别', 21, 0, 10)");
    auto *form = new TfrmText1(QStringLiteral("SQLDE1"), host.get());
    form->Show();
    settle();
    auto *edit = form->findChild<QLineEdit *>(QStringLiteral("suiEdt1"));
    ASSERT_NE(nullptr, edit);
    // btFlag 0 hides the button although the row has a lookup, so Enter is the way left to it.
    EXPECT_FALSE(form->findChild<QToolButton *>(QStringLiteral("bt1"))->isVisible());
    edit->setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent() delivers at once and does not take ownership, so the event may live on the
    // stack.
    QApplication::sendEvent(edit, &enter);
    EXPECT_EQ(1, shown[QStringLiteral("frmGoodsType")]);
}

// The report's module decides: without its open right an operator is
// refused; a report without its text says so and shows nothing.
TEST_F(UserReportWindowTest, RightsAndAMissingText)
{
    fields(QStringLiteral("GoodsNo:1:0"));
    exec("delete from XTModule where GroupNo = 2019");
    exec("insert into XTModule (ModuleId, GroupNo, ModuleNo, ModuleName, IsMain) values (20191, 2019, 'SQLDE1', '商品一览', 1)");
    exec("delete from XTOPRight where ModuleId = 20191");
    exec("insert into JBUser (UserNo, UserCode, UserName, Password, StopFlag, SystemFlag) values"
         " ('002','zhang','张三','',0,0) on conflict do nothing");
    loginAs(QStringLiteral("002"), QStringLiteral("zhang"), QStringLiteral("张三"));
    messages.clear();
    // A refused window may delete itself; the QPointer then turns null where a plain pointer would
    // dangle.
    QPointer<TfrmText1> refused(new TfrmText1(QStringLiteral("SQLDE1"), host.get()));
    refused->Show();
    settle();
    // value(0) yields an empty text when there is no message, so the check fails instead of
    // reading past the list.
    EXPECT_EQ(QStringLiteral("对不起！您没有权限使用该功能，请与系统管理员联系!"), messages.value(0));
    EXPECT_TRUE(refused.isNull() || !refused->isVisible());
    // granted the open right: it opens
    exec("insert into XTOPRight (UserNo, ModuleId, RightTypeNo) select '002', 20191, RightTypeNo from XTSysRight where SysFlag = 1");
    messages.clear();
    // A new window under the same login: the granted right has to work without logging in again.
    auto *granted = new TfrmText1(QStringLiteral("SQLDE1"), host.get());
    granted->Show();
    settle();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(granted->dtsReport->active());
    // Back to the administrator, so that the next message is about the missing text and not about
    // rights.
    loginAs(QStringLiteral("001"), QStringLiteral("system"), QStringLiteral("系统管理员"));

    messages.clear();
    // SQLDE9 has no row in XTSqlData; SetUp removed any that might have been there.
    auto *missing = new TfrmText1(QStringLiteral("SQLDE9"), host.get());
    missing->Show();
    settle();
    EXPECT_EQ(QStringList{QStringLiteral("该模块没有SQL语句！")}, messages);
    EXPECT_FALSE(missing->dtsReport->active());
}

} // namespace

namespace {

// The advanced find of a report window offers the report's own fields.
TEST_F(UserReportWindowTest, TheAdvancedFindOffersTheReportsFields)
{
    fields(QStringLiteral("GoodsNo:1:0,GoodsName:1:0"));
    exec("delete from XTFCondition where ModuleNo = 'SQLDE1'");
    exec("insert into XTFCondition (ModuleNo, FieldsName, CFieldName, DataType, TypeValue) values"
         " ('SQLDE1', 'GoodsName', '商品名称', 1, 1)");
    auto *form = new TfrmText1(QStringLiteral("SQLDE1"), host.get());
    form->Show();
    settle();
    QStringList offered;
    // Runs in place of the dialog's operator and notes the fields on offer. It refers to the local
    // list, so it is valid only while this test's body runs.
    dialogs[QStringLiteral("frmFilterCondition")] = [&](TfrmRoot &f) {
        // The cast is unchecked and rests on the name the hook is filed under.
        qdb::DataSet *rows = static_cast<TfrmFilterCondition &>(f).dtsFields;
        for (int r = 0; rows && r < rows->recordCount(); ++r)
            offered << rows->valueAt(r, rows->fieldIndex(QStringLiteral("FieldsName"))).toString();
        return 0;
    };
    form->N9Click();
    // The report shows GoodsNo and GoodsName, but only GoodsName has a row in XTFCondition; the
    // offer follows that table, not the columns.
    EXPECT_EQ(QStringList{QStringLiteral("GoodsName")}, offered);
}

} // namespace
