#include "platform/ui/MdiHost.h"
#include "shell/core/Messages.h"
#include "shell/forms/RootMDI.h"
#include "shell/forms/RootSui.h"
#include "shell/core/ProAndFunc.h"
#include "shell/menu/FormRegistry.h"
#include "shell/menu/MainMenu.h"
#include "shell/menu/Support.h"
#include "tests/support/TestDb.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTimer>
#include <gtest/gtest.h>
#include <map>

namespace {

// A module window that remembers what it was created with.
class DummyForm : public QWidget {
public:
    DummyForm(QWidget *owner, const FormArgs &args) : QWidget(owner), args(args)
    {
        setAttribute(Qt::WA_DeleteOnClose);
    }
    FormArgs args;
};

// A dialog that answers itself as soon as it runs.
class DummyDialog : public QDialog {
public:
    explicit DummyDialog(QWidget *owner) : QDialog(owner) { ++shown; }
    static inline int shown = 0;

protected:
    void showEvent(QShowEvent *e) override
    {
        QDialog::showEvent(e);
        QTimer::singleShot(0, this, &QDialog::accept);
    }
};

class MenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char *name : {"frmBuyOrder", "frmRePayTypeInfo", "frmEmployeeInfo", "frmJHExpense",
                                 "frmCardsInfo", "frmVoucherInfo", "frmUserInfo", "frmQryJHExpenseTotal"})
            registry.add(QString::fromLatin1(name), [](QWidget *owner, const FormArgs &args) {
                return new DummyForm(owner, args);
            });
        registry.add(QStringLiteral("frmOrgan"), [](QWidget *owner, const FormArgs &) {
            return new DummyDialog(owner);
        });
        // a message box would wait for an operator: record it instead
        setMessageHandler([this](const MessageRequest &r) {
            messages.append(r.text);
            return MsgResult::Ok;
        });
        window.setCentralWidget(area);
        menu = new MainMenu(&window, registry);
        window.resize(900, 600);
        window.show();
    }
    void TearDown() override
    {
        setMessageHandler({});
        EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
        ProAndFunc::USeOA = false;
        ProAndFunc::PinyinFlag = 0;
        ProAndFunc::DrillQuerystr.clear();
    }
    // the module windows in the MDI area
    QList<DummyForm *> forms(const QString &name) const
    {
        QList<DummyForm *> list;
        for (QMdiSubWindow *s : area->subWindowList())
            if (s->widget() && s->widget()->objectName() == name)
                list.append(static_cast<DummyForm *>(s->widget()));
        return list;
    }
    static void settle()
    {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }

    QStringList messages;
    FormRegistry registry;
    QMainWindow window;
    QMdiArea *area = new QMdiArea;
    MainMenu *menu = nullptr;
};

} // namespace

// module windows and dialogs of the form framework (stand-ins of their own:
// the program's forms of these names are linked in as well)
namespace {
class TfrmCKMove : public TfrmRootMDI {
public:
    explicit TfrmCKMove(QWidget *owner) : TfrmRootMDI(QStringLiteral("frmCKMove"), owner) {}
};
class TfrmChangePasswoed : public TfrmRootDialog {
public:
    explicit TfrmChangePasswoed(QWidget *owner) : TfrmRootDialog(QStringLiteral("frmChangePasswoed"), owner) {}
    static inline int shown = 0;

protected:
    void FormShow() override
    {
        TfrmRootDialog::FormShow();
        ++shown;
        QTimer::singleShot(0, this, [this] { setModalResult(1); });
    }
};
} // namespace

// the one line a form's unit adds
class TfrmRegisteredHere : public QWidget {
public:
    explicit TfrmRegisteredHere(QWidget *owner) : QWidget(owner) {}
};
QUENDO_REGISTER_FORM(TfrmRegisteredHere);

TEST_F(MenuTest, SingleNewAndModalItemsAndTwins)
{
    // M: the second click brings the open window forward and creates nothing
    EXPECT_TRUE(menu->click(QStringLiteral("NJHORder")));
    EXPECT_TRUE(menu->click(QStringLiteral("NJHORder")));
    ASSERT_EQ(forms(QStringLiteral("frmBuyOrder")).size(), 1);
    EXPECT_EQ(area->activeSubWindow()->widget()->objectName(), QStringLiteral("frmBuyOrder"));
    // once closed, the next click makes a new one
    area->activeSubWindow()->close();
    settle();
    EXPECT_EQ(FindOpenForm(QStringLiteral("frmBuyOrder")), nullptr);
    menu->click(QStringLiteral("NJHORder"));
    EXPECT_EQ(forms(QStringLiteral("frmBuyOrder")).size(), 1);
    // a minimised module window is still open
    area->activeSubWindow()->showMinimized();
    EXPECT_NE(FindOpenForm(QStringLiteral("frmBuyOrder")), nullptr);
    EXPECT_EQ(FindOpenForm(QStringLiteral("frmbuyorder")), nullptr) << "letter case counts";

    // N: a new window on every click
    menu->click(QStringLiteral("NJBPayType"));
    menu->click(QStringLiteral("NJBPayType"));
    EXPECT_EQ(forms(QStringLiteral("frmRePayTypeInfo")).size(), 2);
    menu->click(QStringLiteral("NXTUser"));
    menu->click(QStringLiteral("NXTUser"));
    EXPECT_EQ(forms(QStringLiteral("frmUserInfo")).size(), 2);

    // D: a modal dialog, freed when it returns
    DummyDialog::shown = 0;
    menu->click(QStringLiteral("NJBCompany"));
    settle();
    EXPECT_EQ(DummyDialog::shown, 1);
    EXPECT_TRUE(window.findChildren<QDialog *>().isEmpty());

    // twins lead to one and the same window
    menu->click(QStringLiteral("NJBEmployee"));
    menu->click(QStringLiteral("NQTEmployee"));
    EXPECT_EQ(forms(QStringLiteral("frmEmployeeInfo")).size(), 1);
    menu->click(QStringLiteral("NCWJHExpense"));
    menu->click(QStringLiteral("NJHExpense"));
    EXPECT_EQ(forms(QStringLiteral("frmJHExpense")).size(), 1);
    menu->click(QStringLiteral("N148"));
    menu->click(QStringLiteral("N103"));
    EXPECT_EQ(forms(QStringLiteral("frmQryJHExpenseTotal")).size(), 1);
}

TEST_F(MenuTest, ItemsWithoutTheirFormAreDisabledUntilItIsRegistered)
{
    QAction *sale = menu->item(QStringLiteral("NXSOrder"));
    ASSERT_NE(sale, nullptr);
    EXPECT_FALSE(sale->isEnabled());
    EXPECT_EQ(sale->text(), QStringLiteral("销售订单"));
    EXPECT_FALSE(menu->click(QStringLiteral("NXSOrder")));
    registry.add(QStringLiteral("frmSaleOrder"), [](QWidget *o, const FormArgs &a) { return new DummyForm(o, a); });
    EXPECT_TRUE(sale->isEnabled());
    EXPECT_TRUE(menu->click(QStringLiteral("NXSOrder")));
    EXPECT_EQ(forms(QStringLiteral("frmSaleOrder")).size(), 1);

    // a submenu none of whose items can be opened is disabled (and so its tile
    // and its node), until one of them can
    QAction *reports = menu->item(QStringLiteral("NJHReport"));
    ASSERT_TRUE(menu->isSubmenu(reports));
    QList<QAction *> items;
    for (QAction *a : menu->items(reports))
        if (!a->isSeparator() && !menu->isSubmenu(a))
            items << a;
    ASSERT_FALSE(items.isEmpty());
    for (QAction *a : std::as_const(items))
        ASSERT_FALSE(a->isEnabled()) << qPrintable(a->objectName());
    EXPECT_FALSE(reports->isEnabled());
    registry.add(menu->definition(items.last()->objectName())->formName(),
                 [](QWidget *o, const FormArgs &a) { return new DummyForm(o, a); });
    EXPECT_TRUE(items.last()->isEnabled());
    EXPECT_TRUE(reports->isEnabled());

    // commands of the main window are disabled until it binds them
    QAction *changeUser = menu->item(QStringLiteral("NXTChangeUeser"));
    EXPECT_FALSE(changeUser->isEnabled());
    int calls = 0;
    menu->setCommand(QStringLiteral("NXTChangeUeser"), [&calls] { ++calls; });
    EXPECT_TRUE(menu->click(QStringLiteral("nxtchangeueser")));
    EXPECT_EQ(calls, 1);
}

// Every menu of the bar is on the bar, none behind its "»", whatever the
// width of the screen: where the whole captions do not fit they are drawn in
// fewer characters; the items keep their captions (and keys) all the same.
TEST_F(MenuTest, EveryMenuFitsTheBarAtEachScreenWidth)
{
    QMenuBar *bar = window.menuBar();
    QAction *crm = menu->item(QStringLiteral("NKH"));
    std::map<int, int> crmWidth;
    for (int width : {1600, 1024, 1600}) {
        SCOPED_TRACE(width);
        window.resize(width, 600);
        settle();
        for (QAction *a : bar->actions()) {
            const QRect r = bar->actionGeometry(a);
            EXPECT_FALSE(r.isEmpty()) << a->objectName().toStdString();
            EXPECT_LE(r.right(), bar->width()) << a->objectName().toStdString();
        }
        crmWidth[width] = bar->actionGeometry(crm).width();
        EXPECT_EQ(crm->text(), QStringLiteral("客户关系管理(&G)"));
    }
    EXPECT_LT(crmWidth[1024], crmWidth[1600]) << "drawn shorter where the bar is narrow";
    EXPECT_EQ(NarrowCaption(QStringLiteral("客户关系管理(&G)")), QStringLiteral("客户关系(&G)"));
    EXPECT_EQ(NarrowCaption(QStringLiteral("帮助(&M)")), QStringLiteral("帮助(&M)"));
}

TEST_F(MenuTest, StructureNamesAndCaptions)
{
    const QStringList expected = {"NJB", "NQT", "NJH", "NXS", "NCK", "NSC", "NKH",
                                  "NCW", "NReport", "Nwl", "NMobile", "NFZ", "NXT", "NHelp"};
    QStringList top;
    for (QAction *a : window.menuBar()->actions())
        top.append(a->objectName());
    EXPECT_EQ(top, expected);
    EXPECT_EQ(menu->item(QStringLiteral("NJB"))->text(), QStringLiteral("资料管理(&A)"));
    // found without regard to letter case, as the tiles name them ("nqt")
    EXPECT_EQ(menu->item(QStringLiteral("nqt")), menu->item(QStringLiteral("NQT")));
    // the path of an item inside its menu
    QAction *employee = menu->item(QStringLiteral("NJBEmployee"));
    QAction *parent = menu->parentItem(employee);
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(parent->objectName(), QStringLiteral("N25"));
    EXPECT_EQ(menu->parentItem(parent)->objectName(), QStringLiteral("N28"));
    EXPECT_EQ(menu->parentItem(menu->parentItem(parent)), menu->item(QStringLiteral("NJB")));
    EXPECT_EQ(menu->parentItem(menu->item(QStringLiteral("NJB"))), nullptr);
    // the window submenu takes the captions of the window commands
    EXPECT_EQ(menu->item(QStringLiteral("H2"))->text(), QStringLiteral("水平平铺(&H)"));
    EXPECT_EQ(PlainCaption(QStringLiteral("关闭窗口(&l)")), QStringLiteral("关闭窗口"));
    EXPECT_EQ(PlainCaption(QStringLiteral("R&&D")), QStringLiteral("R&D"));
    EXPECT_EQ(PlainCaption(QStringLiteral("网络营销(W)")), QStringLiteral("网络营销"));
    EXPECT_EQ(PlainCaption(QStringLiteral("在线客服(QQ)")), QStringLiteral("在线客服(QQ)"));
    // every form item names its class; the twins name a real item
    for (const MenuItemDef &d : mainMenuTable()) {
        if (d.kind == MenuKind::Module || d.kind == MenuKind::NewModule || d.kind == MenuKind::Dialog) {
            EXPECT_TRUE(d.formName().startsWith(QStringLiteral("frm"))) << d.name;
        }
        if (d.shares) {
            EXPECT_NE(menu->item(QString::fromLatin1(d.shares)), nullptr) << d.name;
        }
    }
}

namespace {
// The menu as its items list it ("name" or "-", a submenu's items in brackets).
QStringList listed(MainMenu &menu, const QAction *submenu = nullptr)
{
    QStringList out;
    for (QAction *a : menu.items(submenu)) {
        out << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
        if (menu.isSubmenu(a))
            out << QStringLiteral("[") << listed(menu, a) << QStringLiteral("]");
    }
    return out;
}
// The same from the QMenus, each opened as the operator opens it.
QStringList opened(const QList<QAction *> &actions)
{
    QStringList out;
    for (QAction *a : actions) {
        out << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
        if (QMenu *sub = a->menu()) {
            Q_EMIT sub->aboutToShow();
            out << QStringLiteral("[") << opened(sub->actions()) << QStringLiteral("]");
        }
    }
    return out;
}
} // namespace

TEST_F(MenuTest, SubmenusAreMadeWhenOpenedAndHoldWhatTheTableSays)
{
    // the bar's menus are there, empty until opened; deeper ones are not made
    QAction *base = menu->item(QStringLiteral("NJB"));
    QAction *other = menu->item(QStringLiteral("N28"));
    ASSERT_NE(base->menu(), nullptr);
    EXPECT_TRUE(base->menu()->actions().isEmpty());
    EXPECT_EQ(other->menu(), nullptr);
    EXPECT_TRUE(menu->isSubmenu(other));
    EXPECT_EQ(base->menu()->title(), QStringLiteral("资料管理(&A)"));

    // an item of a submenu never opened is clicked as any other
    EXPECT_TRUE(menu->click(QStringLiteral("NJBEmployee")));
    EXPECT_EQ(forms(QStringLiteral("frmEmployeeInfo")).size(), 1);
    EXPECT_FALSE(menu->click(QStringLiteral("N28"))) << "a submenu is opened, not clicked";

    // opened, a menu holds its items and the menus of its submenus (not theirs)
    Q_EMIT base->menu()->aboutToShow();
    EXPECT_EQ(base->menu()->actions(), menu->items(base));
    ASSERT_NE(other->menu(), nullptr);
    EXPECT_EQ(other->menu()->parent(), base->menu());
    EXPECT_TRUE(other->menu()->actions().isEmpty());
    EXPECT_EQ(menu->item(QStringLiteral("N25"))->menu(), nullptr);

    // an item put in before the menu is made and one put in after it both show
    QAction *early = new QAction(QStringLiteral("早"), &window);
    menu->insertItem(menu->item(QStringLiteral("NJBEmployee")), early);
    auto *late = new QAction(QStringLiteral("晚"), &window);
    menu->insertItem(menu->item(QStringLiteral("NJBCompany")), late);
    EXPECT_EQ(menu->parentItem(early), menu->item(QStringLiteral("N25")));
    EXPECT_EQ(base->menu()->actions().value(0), late);
    QMenu *enterprise = menu->submenu(QStringLiteral("N25"));
    ASSERT_NE(enterprise, nullptr);
    EXPECT_EQ(enterprise->actions().value(0), early);
    EXPECT_EQ(enterprise->parent(), other->menu());
    // taken out, or destroyed, it leaves the list and the menu
    menu->removeItem(late);
    EXPECT_FALSE(base->menu()->actions().contains(late));
    EXPECT_FALSE(menu->items(base).contains(late));
    delete early;
    EXPECT_EQ(menu->items(menu->item(QStringLiteral("N25"))).size(), 2);
    EXPECT_EQ(enterprise->actions().size(), 2);

    // every menu, opened, holds what the items list, in the table's order
    const QStringList fromItems = listed(*menu);
    EXPECT_EQ(opened(window.menuBar()->actions()), fromItems);
    QStringList fromTable;
    int level = 0;
    for (const MenuItemDef &d : mainMenuTable()) {
        for (; level > d.level; --level)
            fromTable << QStringLiteral("]");
        fromTable << (d.kind == MenuKind::Separator ? QStringLiteral("-") : QString::fromUtf8(d.name));
        if (d.kind == MenuKind::Submenu)
            fromTable << QStringLiteral("["), ++level;
    }
    for (; level > 0; --level)
        fromTable << QStringLiteral("]");
    EXPECT_EQ(fromItems, fromTable);

    // a submenu popped up by its name (a tile's) is made with the menus above it
    MainMenu fresh(&window, registry);
    ASSERT_TRUE(fresh.popupSubmenu(QStringLiteral("N25"), QPoint(10, 10)));
    QMenu *popped = fresh.item(QStringLiteral("N25"))->menu();
    ASSERT_NE(popped, nullptr);
    EXPECT_TRUE(popped->isVisible());
    EXPECT_EQ(popped->actions(), fresh.items(fresh.item(QStringLiteral("N25"))));
    EXPECT_EQ(popped->parent(), fresh.item(QStringLiteral("N28"))->menu());
    popped->close();
}

// The captions without accelerators, against the rules written as a regular
// expression: every caption of the menu and the odd ones.
TEST(PlainCaptionTest, AsTheRulesSay)
{
    const auto byExpression = [](QString text) {
        static const QRegularExpression accel(QStringLiteral("\\(&.\\)|\\([A-Za-z]\\)$"));
        text.remove(accel);
        text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
        text.remove(QLatin1Char('&'));
        text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
        return text.trimmed();
    };
    QStringList captions = {"资料管理(&A)", "A(&B)(C)", "X(Y)(&Z)", "&(&A)&", "(&&)x", "R&&&D", " 窗口 ", "网络营销(1)",
                            "(W)", "(&)", "(&))", "a(&b", "a(b)c", "报表(Ab)", "统计(I)\n", "&", "", "(&\n)"};
    for (const MenuItemDef &d : mainMenuTable())
        captions << QString::fromUtf8(d.caption);
    for (const QString &c : std::as_const(captions))
        EXPECT_EQ(PlainCaption(c), byExpression(c)) << qPrintable(c);
}

TEST_F(MenuTest, VisibilityRules)
{
    QAction *oa = menu->item(QStringLiteral("NFZOA"));
    QAction *pinyin = menu->item(QStringLiteral("NPinyin"));
    QAction *design = menu->item(QStringLiteral("NDesign"));
    EXPECT_FALSE(oa->isVisible());
    EXPECT_FALSE(pinyin->isVisible());
    EXPECT_FALSE(design->isVisible());
    // the OA items are not shown while their submenu is hidden
    EXPECT_TRUE(menu->item(QStringLiteral("NOASend"))->isVisible());
    EXPECT_FALSE(menu->isItemShown(QStringLiteral("NOASend")));
    menu->applyAccountVisibility(true, 2);
    EXPECT_TRUE(oa->isVisible());
    EXPECT_TRUE(menu->isItemShown(QStringLiteral("NOASend")));
    EXPECT_TRUE(menu->isItemShown(QStringLiteral("NFZOA")));
    EXPECT_TRUE(pinyin->isVisible());
    menu->applyAccountVisibility(false, 0);
    EXPECT_FALSE(oa->isVisible());
    EXPECT_FALSE(pinyin->isVisible());
    // F2 shows the developer menu and hides it again
    ToggleDesignMenu();
    EXPECT_TRUE(design->isVisible());
    ToggleDesignMenu();
    EXPECT_FALSE(design->isVisible());
    // hidden items stay hidden and can still be reached by their handler
    EXPECT_FALSE(menu->item(QStringLiteral("NJHExpense"))->isVisible());
    EXPECT_TRUE(menu->item(QStringLiteral("NCWJHExpense"))->isVisible());
}

TEST_F(MenuTest, DrillConditionGoesToTheFormItOpensAndNoFurther)
{
    // N77 hands its condition, a string literal, to the card list it creates
    menu->click(QStringLiteral("N77"));
    ASSERT_EQ(forms(QStringLiteral("frmCardsInfo")).size(), 1);
    EXPECT_EQ(forms(QStringLiteral("frmCardsInfo")).first()->args.drillQuery, QStringLiteral("SendOperator='微信'"));
    EXPECT_TRUE(ProAndFunc::DrillQuerystr.isEmpty());
    area->closeAllSubWindows();
    settle();

    // the card list already open: N77 brings it forward, and its condition
    // does not wait for the next form that opens
    menu->click(QStringLiteral("NQTCards"));
    menu->click(QStringLiteral("N77"));
    ASSERT_EQ(forms(QStringLiteral("frmCardsInfo")).size(), 1);
    EXPECT_TRUE(forms(QStringLiteral("frmCardsInfo")).first()->args.isEmpty());
    menu->click(QStringLiteral("N74"));
    ASSERT_EQ(forms(QStringLiteral("frmVoucherInfo")).size(), 1);
    EXPECT_TRUE(forms(QStringLiteral("frmVoucherInfo")).first()->args.isEmpty());
    EXPECT_TRUE(ProAndFunc::DrillQuerystr.isEmpty());
    area->closeAllSubWindows();
    settle();
    menu->click(QStringLiteral("N81"));
    EXPECT_EQ(forms(QStringLiteral("frmVoucherInfo")).first()->args.drillQuery, QStringLiteral("IsNull(IsWXTake,0)=1"));
}

TEST_F(MenuTest, RegistrarLineAndFormsWithoutArgumentConstructor)
{
    // a form class that takes only its owner gets the condition as properties
    struct PlainForm : QWidget {
        explicit PlainForm(QWidget *owner) : QWidget(owner) {}
    };
    FormRegistry local;
    local.add(QStringLiteral("frmPlain"), &formreg_detail::make<PlainForm>);
    EXPECT_FALSE(local.add(QStringLiteral("frmPlain"), &formreg_detail::make<PlainForm>)) << "first one stays";
    QWidget *form = local.create(QStringLiteral("frmPlain"), nullptr, FormArgs{QStringLiteral(" AfficheNo='7'"), {}});
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->objectName(), QStringLiteral("frmPlain"));
    EXPECT_EQ(FormCreationArgs(form).drillQuery, QStringLiteral(" AfficheNo='7'"));
    delete form;
    EXPECT_TRUE(FormRegistry::global().contains(QStringLiteral("frmRegisteredHere")));
    // a program linked with the form libraries holds the forms they register,
    // those of the base-form library included
    for (const char *name : {"frmGuidForm", "frmSystemLog", "frmSQLMade", "frmSupplierInfo", "frmDepartMent", "frmMobileSet"})
        EXPECT_TRUE(FormRegistry::global().contains(QString::fromLatin1(name))) << name;
    // and the program's menu opens them: the mobile settings among them
    QMainWindow programWindow;
    MainMenu programMenu(&programWindow);
    ASSERT_NE(programMenu.item(QStringLiteral("N54")), nullptr);
    EXPECT_TRUE(programMenu.item(QStringLiteral("N54"))->isEnabled());
}

TEST_F(MenuTest, FrameworkFormsShowThemselvesInTheModuleArea)
{
    // their show steps read rights and write the user log
    DMFM.PADOConnetion1.open(testdb::params());
    QMainWindow main;
    auto *host = new qui::MdiHost;
    main.setCentralWidget(host);
    TfrmRootMDI::setMainHost(host);
    MainMenu mainMenu(&main, registry);
    main.show();
    registry.add(QStringLiteral("frmCKMove"), &formreg_detail::make<TfrmCKMove>);
    registry.add(QStringLiteral("frmChangePasswoed"), &formreg_detail::make<TfrmChangePasswoed>);

    mainMenu.click(QStringLiteral("NCKMove"));
    mainMenu.click(QStringLiteral("NCKMove"));
    ASSERT_EQ(host->subWindowList().size(), 1);
    EXPECT_TRUE(IsFormOpen(QStringLiteral("frmCKMove")));
    host->subWindowList().first()->close();
    settle();
    EXPECT_FALSE(IsFormOpen(QStringLiteral("frmCKMove")));
    mainMenu.click(QStringLiteral("NCKMove"));
    EXPECT_EQ(host->subWindowList().size(), 1);

    TfrmChangePasswoed::shown = 0;
    mainMenu.click(QStringLiteral("NXTChangePSW"));
    settle();
    EXPECT_EQ(TfrmChangePasswoed::shown, 1);
    EXPECT_FALSE(IsFormOpen(QStringLiteral("frmChangePasswoed"))) << "freed when it returns";
    TfrmRootMDI::setMainHost(nullptr);
}

TEST_F(MenuTest, WindowCommands)
{
    menu->click(QStringLiteral("NJHORder"));
    menu->click(QStringLiteral("NJBPayType"));
    area->setViewMode(QMdiArea::SubWindowView);
    menu->click(QStringLiteral("T1")); // side by side
    const auto subs = area->subWindowList();
    ASSERT_EQ(subs.size(), 2);
    EXPECT_EQ(subs[0]->geometry().top(), subs[1]->geometry().top());
    EXPECT_NE(subs[0]->geometry().left(), subs[1]->geometry().left());
    menu->click(QStringLiteral("H2")); // one above the other
    EXPECT_EQ(subs[0]->geometry().left(), subs[1]->geometry().left());
    menu->click(QStringLiteral("C2"));
    EXPECT_TRUE(subs[0]->isMinimized() && subs[1]->isMinimized());
    menu->click(QStringLiteral("N88")); // tabs on
    EXPECT_EQ(area->viewMode(), QMdiArea::TabbedView);
    area->setActiveSubWindow(subs[0]);
    menu->click(QStringLiteral("l1"));
    settle();
    EXPECT_EQ(area->subWindowList().size(), 1);
}

TEST(MenuSupport, TheHelpFileIsInTheProgramFolder)
{
    // "帮助说明" opens it with the desktop's handler for pages
    const QString help = HelpFilePath();
    EXPECT_TRUE(help.endsWith(QStringLiteral("Olvan说明书.html"))) << help.toStdString();
}
