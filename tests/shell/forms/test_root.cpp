/*
 * Runs windows built on TfrmRootMDI and TfrmRootSui against a PostgreSQL database and checks what
 * they show, log and ask. SetUp seeds operators, modules and rights. A typical test then picks an
 * operator with loginAs, builds a UiOrderForm under a form name and calls Show, which applies the
 * rights and runs IniForm. Log in before Show, because the result depends on the operator set at
 * that moment. Closing frees a module window only once settle has run, so the tests hold it in a
 * QPointer and look at that afterwards.
 */
#include "tests/shell/forms/FormsFixture.h"

#include "platform/ui/DBGrid.h"
#include "platform/ui/DataControls.h"
#include "shell/core/ProAndFunc.h"
#include "shell/forms/RootSui.h"
#include "shell/framework/Rights.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>

namespace {

// A module window with a grid of goods lines whose cost price the operator
// may or may not see.
class UiOrderForm : public TfrmRootMDI {
public:
    // The name ties the window to its rights: "frmUiOrder" is a ModuleNo that SetUp seeds, while
    // "frmUiLoose" has no module row.
    explicit UiOrderForm(const QString &name) : TfrmRootMDI(name)
    {
        setWindowTitle(QStringLiteral("测试订单"));
        grid = new qui::TDBGrid(this);
        lines = new qdb::DataSet(this);
        lines->addField(QStringLiteral("GoodsName"), qdb::FieldType::String);
        lines->addField(QStringLiteral("CostPrice"), qdb::FieldType::Float);
        // The dataset has no connection, so its rows live in memory only. They are posted but
        // never applied, and a freshly shown form must still report no unsaved work.
        lines->createDataSet();
        for (double price : {1.25, 2.25}) {
            lines->append();
            lines->setValue(QStringLiteral("GoodsName"), QStringLiteral("螺丝"));
            lines->setValue(QStringLiteral("CostPrice"), price);
            lines->post();
        }
        grid->setDataSet(lines);
        grid->setFooterVisible(true);
        grid->setFooter(QStringLiteral("GoodsName"), qui::FooterKind::Text, QStringLiteral("合计"));
        // The sum is taken over the raw prices, 1.25 + 2.25 = 3.5, and has to be hidden together
        // with the column.
        grid->setFooter(QStringLiteral("CostPrice"), qui::FooterKind::Sum);
    }
    void IniForm() override
    {
        TfrmRootMDI::IniForm();
        // Masking belongs here and not in the constructor: IniForm runs as part of Show, when the
        // operator whose rights decide is known.
        MaskCostPriceFields(*lines, QStringLiteral("CostPrice"));
        ++iniForms;
    }
    qui::TDBGrid *grid;
    qdb::DataSet *lines;
    // Lets a test prove that one Show runs the set-up exactly once, for a refused form too.
    int iniForms = 0;
};

class RootFormTest : public FormsTest {
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        // Earlier rows are removed before the inserts, so leftovers of a previous run cannot
        // collide with them. XTUserLog is emptied completely because tests compare its whole
        // content.
        exec("delete from JBUser where UserNo like 'UI%'");
        exec("delete from XTModule where ModuleId between 9100 and 9199");
        exec("delete from XTSysRight where RightTypeNo between 9100 and 9199");
        exec("delete from XTOPRight where UserNo like 'UI%'");
        exec("delete from XTUserLog");
        exec("insert into JBUser(UserNo, UserCode, UserName, SystemFlag) values "
             "('UI1','uiop','开单员',0), ('UI2','uiview','查看员',0), ('UI3','uinone','无权员',0)");
        // 9102 is no window but a switch: the view right (9100) on CostPriceView shows cost
        // prices. UI2 holds that pair and reads 1.25, UI1 does not and reads asterisks.
        exec("insert into XTModule(ModuleId, ModuleNo, ModuleName, IsMain) values "
             "(9101,'frmUiOrder','测试订单',1), (9102,'CostPriceView','成本价',0)");
        // AsRightName is close to the action names but not equal to them: the right bDelete (9103)
        // governs the action bDeleteOrder, as the "chosen rights" case shows.
        exec("insert into XTSysRight(RightTypeNo, RightTypeName, AsRightName, SysFlag) values "
             "(9100,'浏览','bView',1), (9101,'新增','bAdd',0), (9102,'修改','bEdit',0), (9103,'删除','bDelete',0),"
             "(9104,'打印','bPrint',0), (9105,'导出','bExcel',0), (9106,'审核','bCheck',0), (9107,'冲红','bRed',0),"
             "(9108,'反审核','bUnCheck',0)");
        // uiop: open, add, delete, print; uiview: open only, but sees cost prices
        exec("insert into XTOPRight(UserNo, ModuleId, RightTypeNo) values "
             "('UI1',9101,9100),('UI1',9101,9101),('UI1',9101,9103),('UI1',9101,9104),"
             "('UI2',9101,9100),('UI2',9102,9100)");
    }
};

} // namespace

TEST_F(RootFormTest, RightsTableAgainstEnabledActions)
{
    const QStringList all = RightActionNames;
    // The enabled list is compared as an ordered list, so its names must stand in the order of
    // RightActionNames.
    struct Case {
        const char *what, *user, *code, *name, *form;
        QStringList enabled;
        bool masked;
    };
    // A form without a module row is not restricted at all, yet its cost price stays masked for
    // UI1, since that depends on the operator and not on the form. An empty list means the form
    // opens with every rights action off.
    const Case cases[] = {
        {"administrator", "001", "system", "系统管理员", "frmUiOrder", all, false},
        {"unregistered form", "UI1", "uiop", "开单员", "frmUiLoose", all, true},
        {"view right only", "UI2", "uiview", "查看员", "frmUiOrder", {}, false},
        {"chosen rights", "UI1", "uiop", "开单员", "frmUiOrder", {"bAdd", "bDeleteOrder", "bPrint"}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        loginAs(QString::fromUtf8(c.user), QString::fromUtf8(c.code), QString::fromUtf8(c.name));
        QPointer<UiOrderForm> f = new UiOrderForm(QString::fromLatin1(c.form));
        // These two actions are outside RightActionNames. They are given opposite states before
        // Show, so a rights pass that switched everything on or everything off would be caught.
        f->bDeleteLine->setEnabled(true);
        f->bSave->setEnabled(false);
        f->Show();
        // A refused form closes only when pending events run, so the check that the window
        // survived means something only after this.
        settle();
        ASSERT_FALSE(f.isNull()) << "the form stays open";
        EXPECT_FALSE(f->OpNoViewRight);
        QStringList enabled;
        for (const QString &name : RightActionNames) {
            qui::TAction *a = f->action(name);
            if (a->isEnabled())
                enabled << name;
            // Tag repeats the outcome of the rights check as a number, 1 for granted and 0 for
            // denied, and must not drift from the enabled state.
            EXPECT_EQ(a->Tag, a->isEnabled() ? 1 : 0) << name.toStdString();
        }
        EXPECT_EQ(enabled, c.enabled);
        EXPECT_TRUE(f->bDeleteLine->isEnabled()) << "rights leave the other actions alone";
        EXPECT_FALSE(f->bSave->isEnabled());
        EXPECT_EQ(f->iniForms, 1);

        // the cost column and its sum are masked alike
        const QString cell = f->grid->dataModel()->displayText(0, f->grid->columnByField(QStringLiteral("CostPrice")));
        const QString sum = f->grid->footerText(f->grid->columnByField(QStringLiteral("CostPrice")));
        EXPECT_EQ(cell, c.masked ? QStringLiteral("******") : QStringLiteral("1.25"));
        EXPECT_EQ(sum, c.masked ? QStringLiteral("******") : QStringLiteral("3.5"));
        // Footer index 1 is CostPrice, the second field added. The table handed out by the grid
        // must carry the masked text too, not the real sum.
        EXPECT_EQ(f->grid->displayedTable().footer.value(1), sum);
        f->Close();
        settle();
        EXPECT_TRUE(f.isNull()) << "a module window is freed when closed";
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();

    // before anybody has logged in the actions keep their design state
    loginAs(QString(), QString(), QString());
    QPointer<UiOrderForm> f = new UiOrderForm(QStringLiteral("frmUiOrder"));
    // One action is switched off beforehand; with no operator set, Show must neither enable it nor
    // disable the others.
    f->bCheck->setEnabled(false);
    f->Show();
    for (const QString &name : RightActionNames)
        EXPECT_EQ(f->action(name)->isEnabled(), name != QLatin1String("bCheck")) << name.toStdString();
    f->Close();
}

TEST_F(RootFormTest, RefusedFormLogsItsOpeningButNotItsClosing)
{
    // UI3 exists as a user but has no row in XTOPRight, so even the view right is missing.
    loginAs(QStringLiteral("UI3"), QStringLiteral("uinone"), QStringLiteral("无权员"));
    QPointer<UiOrderForm> refused = new UiOrderForm(QStringLiteral("frmUiOrder"));
    refused->Show();
    EXPECT_TRUE(refused->OpNoViewRight);
    EXPECT_EQ(refused->iniForms, 1) << "set-up still runs";
    // Comparing the whole list also proves that only one box appeared.
    EXPECT_EQ(messages, QStringList{QStringLiteral("对不起！您没有权限使用该功能，请与系统管理员联系!")});
    settle();
    EXPECT_TRUE(refused.isNull()) << "the refused form closes after being shown";
    EXPECT_EQ(logTexts(), QStringList{QStringLiteral(" 进入测试订单 模块")});

    // an allowed form logs both, with the caption it had when shown
    loginAs(QStringLiteral("UI2"), QStringLiteral("uiview"), QStringLiteral("查看员"));
    QPointer<UiOrderForm> allowed = new UiOrderForm(QStringLiteral("frmUiOrder"));
    allowed->Show();
    EXPECT_TRUE(IsFormOpen(QStringLiteral("frmUiOrder")));
    EXPECT_FALSE(IsFormOpen(QStringLiteral("frmuiorder"))) << "the Name is compared exactly";
    // The caption is changed between opening and closing, so the closing line can only match if
    // the form kept the caption it was shown with.
    allowed->setWindowTitle(QStringLiteral("改过的标题"));
    allowed->Close();
    settle();
    EXPECT_FALSE(IsFormOpen(QStringLiteral("frmUiOrder")));
    // The log now holds three rows: 0 is the refused opening, 1 the allowed opening and 2 its
    // closing. The UserNo column receives the operator's name, 查看员, and not UI2.
    const qdb::Result r = db().query(QStringLiteral("select UserNo, ActionContent from XTUserLog order by LogID"));
    ASSERT_EQ(r.rowCount(), 3);
    EXPECT_EQ(r.value(1, 0).toString(), QStringLiteral("查看员"));
    EXPECT_EQ(r.value(2, 1).toString(), QStringLiteral(" 退出测试订单 模块"));

    // the main window logs neither
    exec("delete from XTUserLog");
    auto *main = new TfrmRootSui(QStringLiteral("frmMain"));
    main->Show();
    main->Close();
    delete main;
    EXPECT_TRUE(logTexts().isEmpty());
}

TEST_F(RootFormTest, AWindowWhoseOpeningCannotBeLoggedStillOpens)
{
    loginAs(QStringLiteral("UI2"), QStringLiteral("uiview"), QStringLiteral("查看员"));
    exec("create function t_refuse_log() returns trigger language plpgsql as $$ begin raise exception '日志已满'; end $$");
    // The trigger makes the server reject every insert into the log, so the failure comes from a
    // real SQL error on the shared connection.
    exec("create trigger t_refuse_log before insert on XTUserLog for each row execute function t_refuse_log()");
    QPointer<UiOrderForm> f = new UiOrderForm(QStringLiteral("frmUiOrder"));
    f->Show();
    // Dropped before the checks and before Close, so the closing line can be written again. The
    // trigger goes first because PostgreSQL will not drop a function that a trigger still uses.
    // Both statements would also fail if Show had left an aborted transaction behind.
    exec("drop trigger t_refuse_log on XTUserLog");
    exec("drop function t_refuse_log()");
    EXPECT_EQ(messages, QStringList{QStringLiteral("日志写入错误，连接服务器失败或日志已满！")});
    EXPECT_TRUE(IsFormOpen(QStringLiteral("frmUiOrder")));
    EXPECT_EQ(f->iniForms, 1);
    f->Close();
    settle();
    EXPECT_EQ(logTexts(), QStringList{QStringLiteral(" 退出测试订单 模块")}) << "the connection goes on";
}

TEST_F(RootFormTest, ClearInputControlsEmptiesCriteriaButKeepsChoices)
{
    // Neither Show nor a login is needed: the controls are found through the form they are created
    // on.
    TfrmRootSui form(QStringLiteral("frmUiCriteria"));
    auto *edit = new QLineEdit(QStringLiteral("螺丝"), &form);
    auto *combo = new QComboBox(&form);
    combo->addItems({QStringLiteral("已审核"), QStringLiteral("未审核")});
    combo->setCurrentIndex(1);
    auto *editable = new QComboBox(&form);
    editable->setEditable(true);
    editable->setEditText(QStringLiteral("总仓"));
    auto *date = new qui::DateEdit(&form);
    date->setValue(QDate(2024, 3, 1));
    // A list widget loses its items, while a combo box keeps them and only loses its selection
    // (index -1).
    auto *list = new QListWidget(&form);
    list->addItem(QStringLiteral("甲"));
    form.ClearInputControls();
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_EQ(combo->currentIndex(), -1);
    EXPECT_EQ(combo->count(), 2) << "the choices stay";
    EXPECT_TRUE(editable->currentText().isEmpty());
    EXPECT_TRUE(date->isEmpty());
    EXPECT_EQ(list->count(), 0);
}

// What closing asks about (HasUnsavedWork): a row being inserted once it
// holds a value, a value edited to another (set back: none), a row deleted,
// also while a further row is being inserted; a new row left blank is none,
// in a dataset read from a table and in one holding unsaved rows when shown.
TEST_F(RootFormTest, WhatClosingAsksAbout)
{
    loginAs(QStringLiteral("UI2"), QStringLiteral("uiview"), QStringLiteral("查看员"));
    QPointer<UiOrderForm> f = new UiOrderForm(QStringLiteral("frmUiOrder"));
    // Having the form as parent is all that links this dataset to it, and HasUnsavedWork still
    // takes it into account.
    auto *users = new qdb::DataSet(&DMFM.PADOConnetion1, f);
    users->open(QStringLiteral("select UserNo, UserName from JBUser where UserNo like 'UI%' order by UserNo"));
    f->Show();
    EXPECT_FALSE(f->HasUnsavedWork());
    // The same steps run on a dataset read from a table and on the one in memory. The cancel at
    // the end drops the new row, so the second round starts with nothing unsaved.
    for (qdb::DataSet *ds : {users, f->lines}) {
        ds->append();
        EXPECT_FALSE(f->HasUnsavedWork()) << "a blank new row";
        ds->setValue(QString::fromLatin1(ds == users ? "UserName" : "GoodsName"), QStringLiteral("新"));
        EXPECT_TRUE(f->HasUnsavedWork());
        ds->cancel();
        EXPECT_FALSE(f->HasUnsavedWork());
    }
    // The query sorts by UserNo, so this is UI1, whose stored name 开单员 is the value put back
    // below.
    users->first();
    users->edit();
    users->setValue(QStringLiteral("UserName"), QStringLiteral("改名"));
    EXPECT_TRUE(f->HasUnsavedWork());
    users->setValue(QStringLiteral("UserName"), QStringLiteral("开单员"));
    EXPECT_FALSE(f->HasUnsavedWork()) << "set back as it was";
    users->cancel();
    users->deleteRecord();
    EXPECT_TRUE(f->HasUnsavedWork());
    users->append();
    EXPECT_TRUE(f->HasUnsavedWork()) << "a row deleted, a blank one being inserted";
    users->cancel();
    // cancel only drops the row being inserted; the deletion stays pending until cancelUpdates
    // takes it back. Nothing is ever applied, so JBUser keeps its rows.
    users->cancelUpdates();
    EXPECT_FALSE(f->HasUnsavedWork());
    f->Close();
    settle();
}
