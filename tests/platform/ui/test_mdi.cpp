#include "platform/ui/MdiHost.h"

#include <QLabel>
#include <QMdiSubWindow>
#include <QPointer>
#include <QStyle>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace qui;

TEST(MdiHost, TabsAtTheBottomWithOneCloseButtonAndMiddleClick)
{
    MdiHost host;
    host.resize(800, 500);
    host.show();
    QList<QPointer<QWidget>> forms;
    for (const char *t : {"进货订单", "销售订单", "仓库调拨单"}) {
        auto *w = new QLabel(QString::fromUtf8(t));
        w->setWindowTitle(QString::fromUtf8(t));
        host.addForm(w);
        forms << w;
    }
    QTest::qWait(0);
    QTabBar *bar = host.tabBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(host.tabPosition(), QTabWidget::South);
    ASSERT_EQ(bar->count(), 3);
    EXPECT_EQ(bar->tabRect(0).width(), MdiHost::TabWidth);
    EXPECT_TRUE(bar->isMovable());
    auto closeButtons = [&] {
        QList<bool> shown;
        const auto side = QTabBar::ButtonPosition(
            bar->style()->styleHint(QStyle::SH_TabBar_CloseButtonPosition, nullptr, bar));
        for (int i = 0; i < bar->count(); ++i)
            shown << (bar->tabButton(i, side) && bar->tabButton(i, side)->isVisibleTo(bar));
        return shown;
    };
    EXPECT_EQ(closeButtons(), (QList<bool>{false, false, true}));
    bar->setCurrentIndex(0);
    EXPECT_EQ(closeButtons(), (QList<bool>{true, false, false}));

    // after a tab is moved a middle click still closes the window of that tab
    bar->moveTab(2, 0);
    ASSERT_EQ(bar->tabText(0), QStringLiteral("仓库调拨单"));
    QTest::mouseClick(bar, Qt::MiddleButton, {}, bar->tabRect(0).center());
    QTest::qWait(0);
    EXPECT_EQ(bar->count(), 2);
    EXPECT_TRUE(forms[2].isNull()) << "the module window is freed with its tab";
    EXPECT_FALSE(forms[0].isNull());
    EXPECT_FALSE(forms[1].isNull());

    host.setTabbed(false);
    EXPECT_EQ(host.tabBar(), nullptr);
    EXPECT_EQ(host.subWindowList().size(), 2);
}
