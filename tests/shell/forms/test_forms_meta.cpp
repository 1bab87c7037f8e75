/*
 * Runs the metadata-driven windows against real rows of XTSqlData, XTSqlField and XTUserLog. The
 * fixture seeds two SQL texts with their columns: one feeds the grid of a small list form, the
 * other is edited in the SQL editor. Tests act on the windows as an operator would, then query the
 * tables directly, so that what is stored is checked apart from what is shown. The recorded
 * messages tell a refused or failed action from a silent one, so they are cleared before a later
 * check on the whole list.
 */
#include "tests/shell/forms/FormsFixture.h"

#include "platform/ui/DBGrid.h"
#include "shell/forms/SQLMade.h"
#include "shell/forms/SystemLog.h"
#include "ui_TfrmSQLMade.h"
#include "ui_TfrmSystemLog.h"

#include <QPointer>

namespace {

// The smallest list window that can take its columns from metadata. Its name is the DataNo seeded
// by the fixture, which ties the window to those column rows. Grid and dataset are children of the
// form and go with it.
class UiListForm : public TfrmRootMDI {
public:
    UiListForm() : TfrmRootMDI(QStringLiteral("frmUiList"))
    {
        setWindowTitle(QStringLiteral("测试列表"));
        grid = new qui::TDBGrid(this);
        rows = new qdb::DataSet(&DMFM.PADOConnetion1, this);
        grid->setDataSet(rows);
    }
    void IniForm() override
    {
        TfrmRootMDI::IniForm();
        // One literal row, so the test does not depend on goods in the database. The dataset is
        // opened before the grid is set up, so its fields already exist when the columns are made.
        rows->open(QStringLiteral("select 'G1'::citext as GoodsNo, '001'::citext as GoodsCode, "
                                  "'螺丝'::citext as GoodsName, 1.5::float8 as Price"));
        initDbGrid(grid, strMDataSQL);
    }
    qui::TDBGrid *grid;
    qdb::DataSet *rows;
};

class MetaFormsTest : public FormsTest {
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        // Removes rows left under these two numbers, so the inserts start from a known state.
        exec("delete from XTSqlField where DataNo in ('frmUiList','UiMade')");
        exec("delete from XTSqlData where DataNo in ('frmUiList','UiMade')");
        exec("insert into XTSqlData(DataNo, Name, DataType, DataSql) values "
             "('frmUiList','测试列表','基本资料','select * from JBGoods where %s'),"
             "('UiMade','编辑器测试','报表','select 1')");
        // operator columns differ from the developer's; one width 0, one hidden
        exec("insert into XTSqlField(DataNo, SerialNo, SqFieldName, SqCFieldName, FieldWidth, ReadFlag, VisibleFlag,"
             " KeyFlag, CClientName, ClientWidth, ClientVisibleFlag) values "
             "('frmUiList',1,'GoodsNo','编号',60,1,0,1,'编号',60,0),"
             "('frmUiList',2,'GoodsCode','商品编码',80,0,1,0,'编码',0,1),"
             "('frmUiList',3,'GoodsName','商品名称',150,0,1,0,'名称',120,1),"
             "('frmUiList',4,'Price','单价',70,0,1,0,'价格',70,1),"
             "('UiMade',1,'A','甲',50,0,1,1,'操作员的甲',99,0),"
             "('UiMade',2,'B','乙',60,0,0,0,'操作员的乙',88,1)");
        // Saving a layout is reserved for administrators, so tests begin as one and switch where
        // they need a refusal.
        loginAs(QStringLiteral("001"), QStringLiteral("system"), QStringLiteral("系统管理员"));
    }
    // One stored column as the operator's layout sees it. The equality lets whole lists be
    // compared, and PrintTo makes googletest print readable rows when they differ.
    struct Row {
        int serial;
        QString field, caption;
        int width;
        bool operator==(const Row &o) const
        {
            return serial == o.serial && field == o.field && caption == o.caption && width == o.width;
        }
        friend void PrintTo(const Row &r, std::ostream *os)
        {
            *os << r.serial << ' ' << r.field.toStdString() << ' ' << r.caption.toStdString() << ' ' << r.width;
        }
    };
    // Reads the layout back from the table in SerialNo order, so the position in the list is the
    // stored column order, independent of the grid.
    static QList<Row> columnRows(const QString &dataNo)
    {
        QList<Row> out;
        const qdb::Result r = db().query(QStringLiteral("select SerialNo, SqFieldName, CClientName, ClientWidth "
                                                        "from XTSqlField where DataNo=? order by SerialNo"),
                                         {dataNo});
        for (int i = 0; i < r.rowCount(); ++i)
            out << Row{r.value(i, 0).toInt(), r.value(i, 1).toString(), r.value(i, 2).toString(), r.value(i, 3).toInt()};
        return out;
    }
};

} // namespace

// Follows one grid through a successful save, a failing one and a refused one. The tag of a column
// holds the SerialNo of its row, which is how a save finds the row to update; each stage checks
// both the rows and the tags.
TEST_F(MetaFormsTest, GridColumnsFromMetadataAndTheLayoutSave)
{
    // The guarded pointer turns null if closing deletes the window.
    QPointer<UiListForm> f = new UiListForm;
    f->Show();
    qui::TDBGrid *g = f->grid;
    // The hidden column counts as well: it stays in the grid and keeps its place in the numbering.
    ASSERT_EQ(g->columnCount(), 4);
    EXPECT_EQ(g->column(1).caption, QStringLiteral("编码")) << "the operator's caption";
    EXPECT_EQ(g->column(1).width, 90) << "width 0 shows 90 wide";
    EXPECT_EQ(g->columnWidth(1), 90);
    EXPECT_TRUE(g->isColumnHidden(0));
    EXPECT_TRUE(g->column(0).readOnly);
    // Price was seeded with SerialNo 4.
    EXPECT_EQ(g->column(3).tag, 4);
    EXPECT_EQ(g->dataModel()->displayText(0, 2), QStringLiteral("螺丝"));

    // a column the form adds in code has no row of its own
    auto cols = g->dataModel()->columns();
    // Its last value, tag 0, marks it as having no row. It shares the field GoodsName with a real
    // column, so a save that matched by field name would hit the wrong row.
    cols.push_back({QStringLiteral("GoodsName"), QStringLiteral("附加"), 50, true, true, 0});
    g->setColumns(cols);

    // move the third column to the front, widen the price, save as administrator
    g->moveColumn(2, 0);
    g->setColumnWidth(3, 111);
    // Rows are renumbered by the position shown: GoodsName moves from 3 to 1, GoodsNo from 1 to 2,
    // GoodsCode from 2 to 3, and Price stays 4. GoodsCode is stored with the 90 it was shown at,
    // no longer 0.
    f->SaveGridColumns(g, QStringLiteral("frmUiList"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(columnRows(QStringLiteral("frmUiList")),
              (QList<Row>{{1, QStringLiteral("GoodsName"), QStringLiteral("名称"), 120},
                          {2, QStringLiteral("GoodsNo"), QStringLiteral("编号"), 60},
                          {3, QStringLiteral("GoodsCode"), QStringLiteral("编码"), 90},
                          {4, QStringLiteral("Price"), QStringLiteral("价格"), 111}}));
    // column(i) still counts in the order the columns were set, not as they are shown, so
    // GoodsName is at 2 here although it stands first on screen.
    EXPECT_EQ(g->column(2).tag, 1) << "the grid's tags follow the new numbers";
    EXPECT_EQ(g->column(0).tag, 2);
    EXPECT_EQ(g->column(4).tag, 0);

    // a failing write leaves the rows as they were
    exec("create or replace function uiboom() returns trigger language plpgsql as "
         "$$ begin if new.ClientWidth = 777 then raise exception '写入失败'; end if; return new; end $$");
    // The trigger rejects only the row with width 777, so other rows could be written before the
    // error; just a save that undoes them too passes the comparison below.
    exec("create trigger uiboom before insert or update on XTSqlField for each row execute function uiboom()");
    const QList<Row> before = columnRows(QStringLiteral("frmUiList"));
    // Moving Price to the front would renumber the other rows as well, so a half-done save would
    // be visible.
    g->moveColumn(3, 0);
    g->setColumnWidth(3, 777);
    f->SaveGridColumns(g, QStringLiteral("frmUiList"));
    // Dropped before the assertions, because a failing ASSERT leaves the test at once and would
    // skip it.
    exec("drop trigger uiboom on XTSqlField");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("保存列界面失败！原因："))) << messages[0].toStdString();
    EXPECT_EQ(columnRows(QStringLiteral("frmUiList")), before);
    // In the new order GoodsName would be second; a tag of 2 would no longer fit the stored rows,
    // and the next save would go to the wrong one.
    EXPECT_EQ(g->column(2).tag, 1) << "the grid keeps the tags of the rows that are still there";
    // The refusal below is compared with the whole list, so the earlier error must be gone.
    messages.clear();

    // an operator who is not an administrator cannot save a layout
    loginAs(QStringLiteral("UI1"), QStringLiteral("uiop"), QStringLiteral("开单员"));
    g->moveColumn(0, 3);
    f->SaveGridColumns(g, QStringLiteral("frmUiList"));
    EXPECT_EQ(messages, QStringList{QStringLiteral("对不起，只有系统管理员才拥有这个权限！")});
    EXPECT_EQ(columnRows(QStringLiteral("frmUiList")).first().field, QStringLiteral("GoodsName"));
    f->Close();
}

// The editor holds texts and their columns in two linked datasets, and one save writes both.
// Saving also overwrites the operator's caption, width and visibility with the developer's, which
// the seeded rows make visible by differing in each.
TEST_F(MetaFormsTest, SqlEditorSaveResetsTheOperatorColumns)
{
    TfrmSQLMade editor;
    editor.Show();
    EXPECT_EQ(editor.ui()->cmbType->currentText(), QStringLiteral("单据"));
    // The list shows one type at a time and opens on another, so the type has to be switched
    // before the text can be located.
    editor.ui()->cmbType->setCurrentText(QStringLiteral("报表"));
    ASSERT_TRUE(editor.dtsTexts->locate(QStringLiteral("DataNo"), QStringLiteral("UiMade")));
    EXPECT_EQ(editor.ui()->txtName->text(), QStringLiteral("编辑器测试"));
    // The column dataset follows the located text: A and B.
    ASSERT_EQ(editor.dtsFields->recordCount(), 2);

    // the developer renames a column in the grid and changes the text's SQL
    qui::TDBGrid *g = editor.ui()->dbgFields;
    // Goes through the grid's model, as typing in a cell does, while the SQL below is changed on
    // the dataset. Both edits are still pending when the save is clicked.
    ASSERT_TRUE(g->dataModel()->setData(g->dataModel()->index(0, g->columnByField(QStringLiteral("SqCFieldName"))),
                                        QStringLiteral("新甲")));
    editor.dtsTexts->edit();
    editor.dtsTexts->setValue(QStringLiteral("DataSql"), QStringLiteral("select 2"));
    ASSERT_TRUE(editor.btSaveClick());
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(scalar("select DataSql from XTSqlData where DataNo='UiMade'").toString(), QStringLiteral("select 2"));
    const qdb::Result r = db().query(QStringLiteral(
        "select CClientName, ClientWidth, ClientVisibleFlag from XTSqlField where DataNo='UiMade' order by SerialNo"));
    ASSERT_EQ(r.rowCount(), 2);
    // Column A goes from the operator's 操作员的甲, 99 wide and hidden, to the developer's 新甲, 50 wide
    // and visible. B turns from visible to hidden.
    EXPECT_EQ(r.value(0, 0).toString(), QStringLiteral("新甲"));
    EXPECT_EQ(r.value(0, 1).toInt(), 50);
    EXPECT_EQ(r.value(0, 2).toInt(), 1);
    EXPECT_EQ(r.value(1, 0).toString(), QStringLiteral("乙"));
    EXPECT_EQ(r.value(1, 2).toInt(), 0);

    // a column row added with its flags left empty shows the stored defaults,
    // and ticking its flags saves again
    editor.dtsFields->append();
    editor.dtsFields->setValue(QStringLiteral("SerialNo"), 3);
    editor.dtsFields->setValue(QStringLiteral("SqFieldName"), QStringLiteral("C"));
    ASSERT_TRUE(editor.btSaveClick());
    // The flag was never filled in, so this 1 is the default from the database, brought back into
    // the dataset after the save.
    EXPECT_EQ(editor.dtsFields->value(QStringLiteral("VisibleFlag")).toInt(), 1);
    editor.dtsFields->edit();
    editor.dtsFields->setValue(QStringLiteral("ReadFlag"), 1);
    editor.dtsFields->setValue(QStringLiteral("VisibleFlag"), 0);
    ASSERT_TRUE(editor.btSaveClick()) << messages.join(QLatin1Char('|')).toStdString();
    // Packs both flags into one number: ReadFlag 1 and VisibleFlag 0 give 1 * 10 + 0 = 10.
    EXPECT_EQ(scalar("select ReadFlag * 10 + VisibleFlag from XTSqlField where DataNo='UiMade' and SerialNo=3").toInt(), 10);

    // the search narrows the list; its wildcards are taken literally
    editor.ui()->suiEdit1->setText(QStringLiteral("Ui%"));
    editor.OpenTexts(true);
    EXPECT_EQ(editor.dtsTexts->recordCount(), 0);
    editor.ui()->suiEdit1->setText(QStringLiteral("iMad"));
    editor.OpenTexts(true);
    EXPECT_EQ(editor.dtsTexts->recordCount(), 1);

    // deleting removes the text and its columns
    editor.btDeleteClick();
    EXPECT_EQ(scalar("select count(*) from XTSqlField where DataNo='UiMade'").toInt(), 0);
    EXPECT_EQ(scalar("select count(*) from XTSqlData where DataNo='UiMade'").toInt(), 0);
    EXPECT_TRUE(logTexts(QStringLiteral("%SQL%")).isEmpty()) << "the editor writes no log";
}

// Each filter gets a value that would give another count if it were pasted into the SQL or read as
// a pattern. The test ends by clearing, which must follow the last query and spare the rest of the
// log.
TEST_F(MetaFormsTest, LogViewerFiltersAreBoundAndClearRemovesOnlyTheShownRows)
{
    // The counts below are exact, so the log must start empty.
    exec("delete from XTUserLog");
    // 打折100% and 打折1000 differ in one character: with % as a wildcard the search for 100% would
    // find both. The doubled apostrophe stores a single one.
    exec("insert into XTUserLog(UserNo, ActionDate, Computer, ActionContent) values "
         "('张三','2024-03-01 09:00','PC-1','打折100%完毕'),"
         "('张三','2024-03-02 10:00','PC-1','打折1000完毕'),"
         "('李四','2024-03-02 11:00','PC-2','O''Brien 修改完毕'),"
         "('李四','2024-03-05 08:00','PC-2','删除完毕')");
    TfrmSystemLog viewer;
    viewer.Show();
    // Four inserted rows plus the one written when the viewer opens.
    const int all = viewer.dtsLog->recordCount();
    EXPECT_EQ(all, 5) << "every row, the viewer's own opening included";
    EXPECT_EQ(viewer.ui()->gdSystemLog->column(0).caption, QStringLiteral("发生时间"));
    EXPECT_EQ(viewer.ui()->gdSystemLog->rowNoTitle(), QStringLiteral("序号"));

    // Sets all five filters on every call, so nothing carries over from the previous query.
    auto query = [&](const QDate &from, const QDate &to, const QString &computer, const QString &content,
                     const QString &user) {
        viewer.ui()->dtStart->setValue(from);
        viewer.ui()->dtEnd->setValue(to);
        viewer.ui()->txtComputer->setText(computer);
        viewer.ui()->txtContent->setText(content);
        viewer.ui()->txtUser->setText(user);
        viewer.btQueryClick();
        return viewer.dtsLog->recordCount();
    };
    const QDate d1(2024, 3, 1), d2(2024, 3, 2), d5(2024, 3, 5);
    EXPECT_EQ(query(d1, d5, QString(), QStringLiteral("100%"), QString()), 1) << "% is a character";
    EXPECT_EQ(query(d1, d5, QString(), QStringLiteral("O'Brien"), QString()), 1);
    // The same day at both ends still finds the rows of 10:00 and 11:00, so the end date covers
    // its whole day. Lower-case pc- matches both computers.
    EXPECT_EQ(query(d2, d2, QStringLiteral("pc-"), QString(), QString()), 2) << "whole days, letter case ignored";
    EXPECT_EQ(query(d5, d1, QString(), QString(), QString()), 0) << "start after end";
    EXPECT_EQ(query(QDate(), d5, QString(), QString(), QString()), 0);
    // Just one message for the last two queries: a missing date is reported, whereas a start after
    // the end simply finds nothing.
    EXPECT_EQ(messages, QStringList{QStringLiteral("请选择开始日期和结束日期")});

    // clearing after a query removes the rows of that query only
    EXPECT_EQ(query(d1, d5, QString(), QString(), QStringLiteral("张")), 2);
    viewer.btClearClick();
    EXPECT_EQ(scalar("select count(*) from XTUserLog where UserNo='张三'").toInt(), 0);
    // Of five rows two are gone. The two of the other user and the viewer's own opening remain,
    // and clearing adds no row of its own.
    EXPECT_EQ(scalar("select count(*) from XTUserLog").toInt(), 3);
    EXPECT_EQ(viewer.dtsLog->recordCount(), 0);
}
