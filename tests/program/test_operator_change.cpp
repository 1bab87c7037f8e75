// Another operator logs in at a workstation whose windows were opened for the
// one before him.
#include "tests/program/ProgramFixture.h"

#include "shell/startup/UseAccount.h"
#include "ui_TfrmUseAccount.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>

namespace {

class OperatorChangeTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // 王五 may browse, add and edit sales orders, nothing else
        removeOperator();
        exec("insert into JBUser (UserNo, UserCode, UserName, Password, StopFlag, SystemFlag)"
             " values ('203','ww','王五','',0,0)");
        exec("insert into XTOPRight (UserNo, ModuleId, RightTypeNo) select '203', m.ModuleId, r.RightTypeNo"
             " from XTModule m, XTSysRight r where m.ModuleNo='frmSaleOrder' and r.AsRightName in ('bView','bAdd','bEdit')");
        setMessageHandler([this](const MessageRequest &r) {
            messages << r.text;
            if (r.buttons != MsgButtons::Ok)
                defaults << r.defaultButton;
            return r.buttons == MsgButtons::Ok ? MsgResult::Ok : answer;
        });
    }
    void TearDown() override
    {
        ProgramTest::TearDown();
        removeOperator();
    }
    static void removeOperator() { exec("delete from XTOPRight where UserNo='203'; delete from JBUser where UserNo='203'"); }
    // 切换操作员: the name chosen and "确定" on the login page (left with
    // "取消" when it stays open).
    void changeOperator(const QString &name)
    {
        sutest::Driver d(QStringLiteral("frmUseAccount"), [name](TfrmRoot &f) {
            auto &w = static_cast<TfrmUseAccount &>(f);
            EXPECT_EQ(w.activePage(), int(TfrmUseAccount::PageLogin));
            w.ui()->suicmbName->setCurrentText(name);
            w.ui()->suidbPassWord->clear();
            w.ui()->suibtLogin->click();
            if (w.isVisible())
                w.ui()->suiLgCancel->click();
        });
        click("NXTChangeUeser");
        ASSERT_EQ(d.runs(), 1);
    }
    QStringList openWindows() const
    {
        QStringList out;
        for (QMdiSubWindow *sub : main->MDIArea->subWindowList())
            if (sub->widget() && !sub->isHidden())
                out << sub->widget()->objectName();
        out.sort();
        return out;
    }
    QList<MsgResult> defaults;
};

} // namespace

// The administrator has the operators and a purchase order with a bill being
// entered. 王五 logs in: the question about the bill defaults to No, and No
// leaves everything as it was; Yes closes every window the administrator
// opened, nothing of the bill is stored, and windows opened afresh apply
// 王五's rights.
TEST_F(OperatorChangeTest, WindowsCloseWhenAnotherOperatorLogsIn)
{
    ASSERT_TRUE(click("NXTUser"));
    ASSERT_TRUE(click("NJHORder"));
    QPointer<QWidget> users = FindOpenForm(QStringLiteral("frmUserInfo"));
    QPointer<TfrmBuyOrder> order = qobject_cast<TfrmBuyOrder *>(FindOpenForm(QStringLiteral("frmBuyOrder")));
    ASSERT_TRUE(users && order);
    order->bAdd->trigger();
    enterTwoLines(order);
    const QString adminClients = ProAndFunc::ClientRightFilter;
    const QString stored = text(QStringLiteral("select (select count(*) from JBUser) || '/' || (select count(*) from JHOrder)"));
    const QString question = QStringLiteral("“%1”中有未保存的修改，切换操作员将关闭该窗口并放弃这些修改。\n确实要切换操作员吗？")
                                 .arg(order->windowTitle());

    // No: the administrator stays, with his windows and his bill
    messages.clear();
    answer = MsgResult::No;
    changeOperator(QStringLiteral("王五"));
    EXPECT_EQ(messages, QStringList{question});
    EXPECT_EQ(defaults, QList<MsgResult>{MsgResult::No});
    EXPECT_TRUE(users && order);
    EXPECT_TRUE(order && order->bSave->isEnabled());
    EXPECT_EQ(ProAndFunc::UserNo, QStringLiteral("001"));
    EXPECT_EQ(ProAndFunc::ClientRightFilter, adminClients);
    EXPECT_EQ(main->panelText(2), QStringLiteral("当前用户：系统管理员"));

    // Yes: the windows of the administrator close, the bill is given up
    messages.clear();
    answer = MsgResult::Yes;
    changeOperator(QStringLiteral("王五"));
    EXPECT_EQ(messages, QStringList{question});
    EXPECT_FALSE(users);
    EXPECT_FALSE(order);
    EXPECT_EQ(ProAndFunc::UserNo, QStringLiteral("203"));
    EXPECT_EQ(main->panelText(2), QStringLiteral("当前用户：王五"));
    EXPECT_EQ(openWindows(), (QStringList{QStringLiteral("frmGuidForm"), QStringLiteral("frmMainDock")}));
    EXPECT_EQ(text(QStringLiteral("select (select count(*) from JBUser) || '/' || (select count(*) from JHOrder)")), stored);
    holdOn("operator_changed");

    // opened afresh, the purchase order and the operators refuse him; his
    // sales order opens without the audit he has no right to
    messages.clear();
    click("NJHORder");
    click("NXTUser");
    EXPECT_EQ(messages, QStringList(2, QStringLiteral("对不起！您没有权限使用该功能，请与系统管理员联系!")));
    EXPECT_EQ(FindOpenForm(QStringLiteral("frmBuyOrder")), nullptr);
    EXPECT_EQ(FindOpenForm(QStringLiteral("frmUserInfo")), nullptr);
    ASSERT_TRUE(click("NXSOrder"));
    auto *sales = qobject_cast<TfrmRootOrder *>(FindOpenForm(QStringLiteral("frmSaleOrder")));
    ASSERT_NE(sales, nullptr);
    EXPECT_TRUE(sales->bAdd->isEnabled());
    EXPECT_FALSE(sales->bCheck->isEnabled());

    // the same operator again: nothing to close, nothing asked
    messages.clear();
    changeOperator(QStringLiteral("王五"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_NE(FindOpenForm(QStringLiteral("frmSaleOrder")), nullptr);
}
