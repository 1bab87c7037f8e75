// Esc in the editors whose lines are typed into a grid, as the operator meets
// it: a value typed into a cell and not yet written (no Enter) is a change,
// asked about with the editor's own question; "否" keeps the editor with the
// value still in its cell, "是" gives it up and nothing is stored. A cell
// opened and left as it was is no change.
#include "tests/program/ProgramFixture.h"

#include "basedata/crm/SaleChance.h"
#include "documents/production/SCBom.h"
#include "tests/support/GridKeys.h"

#include <QPointer>
#include <QPushButton>
#include <QTabWidget>

namespace {

// Brings the page holding w to the front of its tab widgets.
void showPageOf(QWidget *w)
{
    for (QWidget *c = w; c && c->parentWidget(); c = c->parentWidget())
        if (auto *tabs = qobject_cast<QTabWidget *>(c->parentWidget()->parentWidget()); tabs && tabs->indexOf(c) >= 0)
            tabs->setCurrentWidget(c);
}

struct EditorCase {
    const char *what;
    const char *grid, *field;
    const char *question;
    bool asksUntouched; // a bill being edited asks whatever was typed
    const char *stored; // what the tables hold, unchanged by a cell given up
};

const EditorCase kEditors[] = {
    {"商品资料编辑: 商品组成", "dbgCombine", "Quantity", "基本资料未保存,是否要退出吗？", false,
     "select string_agg(CGoodsNo || ':' || Quantity, ',' order by CGoodsNo) from JBGoodsCombine where GoodsNo='G3'"},
    {"物料清单维护", "dbgGoodsCombine", "Quantity", "物料清单没有保存，确实要退出吗？", false,
     "select string_agg(CGoodsNo || ':' || Quantity, ',' order by CGoodsNo) from JBGoodsCombine where GoodsNo='G3'"},
    {"自定义报表编辑: 列", "DBGrid1", "SqFieldName", "基本资料未保存,是否要退出吗？", false,
     "select count(*) from XTSqlData where DataType='自定义报表'"},
    {"销售机会: 商品", "dbgDetail", "Quantity", "基本资料未保存,是否要退出吗？", false,
     "select string_agg(GoodsNo || ':' || Quantity, ',' order by GoodsNo) from KHSaleChanceDetail"},
    {"采购入库单: 明细", "dbgDetail", "Quantity", "数据没有保存，确实要退出吗？", true,
     "select count(*) from CKJHCheck"},
};

class EditorEscTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        exec("update JBGoods set CombineFlag=1 where GoodsNo in ('G1','G2','G3')");
        exec("delete from JBGoodsCombine");
        exec("insert into JBGoodsCombine (GoodsNo, CGoodsNo, Quantity, LoseRate) values ('G3','G1',2,0), ('G3','G2',3,0)");
        exec("delete from KHSaleChanceDetail; delete from KHSaleChance");
        exec("insert into KHSaleChance (SaleChanceNo, ClientNo, Theme, ChanceLevelNo, DiffAmount) values"
             " ('1001000001','C1','年度采购','001',0)");
        exec("insert into KHSaleChanceDetail (SaleChanceNo, GoodsNo, CPrice, Quantity, CAmount) values"
             " ('1001000001','G1',2,1,2)");
    }
    // the chance and the combination name the goods the next test's firm
    // replaces: they go with the test that made them
    void TearDown() override
    {
        exec("delete from KHSaleChanceDetail; delete from KHSaleChance; delete from JBGoodsCombine");
        ProgramTest::TearDown();
    }
    // The editor of the case shown as its opener shows it, its grid on a line.
    TfrmRoot *openEditor(const EditorCase &c)
    {
        const QString what = QString::fromUtf8(c.what);
        TfrmRoot *ed = nullptr;
        if (what.startsWith(QStringLiteral("商品资料编辑"))) {
            auto *goods = qobject_cast<TfrmRootSet *>(FormRegistry::global().create(QStringLiteral("frmGoodsEdit"), host.get()));
            FormsTest::openEditor(*goods, QStringLiteral("SQLGoods"), QStringLiteral("JBGoods"), QStringLiteral("GoodsNo"), 2,
                                  QStringLiteral("G3"));
            ed = goods;
        } else if (what.startsWith(QStringLiteral("物料清单维护"))) {
            auto *bom = new TfrmSetBom(host.get());
            bom->strGoodsNo = QStringLiteral("G3");
            bom->strGoodsCode = QStringLiteral("G3");
            bom->strGoodsName = QStringLiteral("锤子");
            bom->Show();
            ed = bom;
        } else if (what.startsWith(QStringLiteral("自定义报表编辑"))) {
            auto *report =
                qobject_cast<TfrmRootSet *>(FormRegistry::global().create(QStringLiteral("frmUDeReportEdit"), host.get()));
            FormsTest::openEditor(*report, QStringLiteral("SQLUDeReport"), QStringLiteral("XTSqlData"),
                                  QStringLiteral("DataNo"), 1);
            report->findChild<QPushButton *>(QStringLiteral("btAddColumn"))->click(); // a column to type into
            ed = report;
        } else if (what.startsWith(QStringLiteral("销售机会"))) {
            auto *chance = new TfrmKHSaleChance(host.get());
            chance->strClientNo = QStringLiteral("C1");
            FormsTest::openEditor(*chance, QStringLiteral("KH_SQLSaleChance"), QStringLiteral("KHSaleChance"),
                                  QStringLiteral("SaleChanceNo"), 2, QStringLiteral("1001000001"));
            ed = chance;
        } else {
            auto *bill = qobject_cast<TfrmRootOrder *>(FormRegistry::global().create(QStringLiteral("frmCKJHOrder"), host.get()));
            bill->Show();
            bill->bAdd->trigger();
            ed = bill;
        }
        auto *grid = ed->findChild<qui::TDBGrid *>(QLatin1String(c.grid));
        EXPECT_NE(grid, nullptr) << c.grid;
        showPageOf(grid);
        return ed;
    }
    static bool shown(const QPointer<TfrmRoot> &ed) { return ed && ed->isVisible(); }
};

} // namespace

TEST_F(EditorEscTest, ACellBeingTypedIsAChangeAskedAboutOnEsc)
{
    for (const EditorCase &c : kEditors) {
        SCOPED_TRACE(c.what);
        const QString stored = text(QString::fromUtf8(c.stored));
        const QStringList question{QString::fromUtf8(c.question)};
        QPointer<TfrmRoot> ed = openEditor(c);
        ASSERT_TRUE(ed);
        qui::TDBGrid *grid = ed->findChild<qui::TDBGrid *>(QLatin1String(c.grid));
        ASSERT_NE(grid, nullptr);
        const QModelIndex cell = grid->model()->index(0, grid->columnByField(QLatin1String(c.field)));

        // a cell opened and left as it was
        gridkeys::focus(grid);
        grid->setCurrentIndex(cell);
        gridkeys::press(grid, Qt::Key_F2);
        answer = MsgResult::No;
        messages.clear();
        gridkeys::press(grid, Qt::Key_Escape);
        EXPECT_EQ(messages, c.asksUntouched ? question : QStringList());
        EXPECT_EQ(shown(ed), c.asksUntouched);
        if (!shown(ed)) {
            ed = openEditor(c);
            grid = ed->findChild<qui::TDBGrid *>(QLatin1String(c.grid));
        }

        // a value typed, no Enter: asked; 否 keeps it in its cell
        gridkeys::type(grid, 0, c.field, QStringLiteral("7"), false);
        ASSERT_TRUE(grid->editorChanged());
        messages.clear();
        gridkeys::press(grid, Qt::Key_Escape);
        EXPECT_EQ(messages, question);
        ASSERT_TRUE(shown(ed));
        EXPECT_TRUE(grid->editorChanged()) << "the value typed is still in its cell";

        // 是 gives it up: nothing stored
        answer = MsgResult::Yes;
        messages.clear();
        gridkeys::press(grid, Qt::Key_Escape);
        EXPECT_EQ(messages, question);
        EXPECT_FALSE(shown(ed));
        EXPECT_EQ(text(QString::fromUtf8(c.stored)), stored);
        delete ed.data();
        sutest::settle();
    }
}
