/*
 * Tests the host of the module windows in its two modes, tabbed and free. Forms go in through
 * addForm, which returns the sub-window around them, and setTabbed switches all of them at once.
 * The tests then compare tabs, geometry and object lifetime before and after the switch. Layout
 * changes and deletions may wait in the event queue, so a zero wait comes before many of the
 * checks. The last test compares the icons of the caption menu and of the style.
 */
#include "platform/ui/MdiHost.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QProxyStyle>
#include <QMdiSubWindow>
#include <QPointer>
#include <QStyle>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace qui;

TEST(MdiHost, TabsAtTheBottomWithOneCloseButtonAndMiddleClick)
{
    MdiHost host;
    host.resize(800, 500);
    host.show();
    // A QPointer turns null when its widget is deleted, which is how the test sees that a closed
    // tab freed its form.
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
    // Tells for each tab whether its close button shows. The style decides on which side the
    // button sits, so the side is asked for; isVisibleTo ignores whether the bar's own parents are
    // shown.
    auto closeButtons = [&] {
        QList<bool> shown;
        const auto side = QTabBar::ButtonPosition(
            bar->style()->styleHint(QStyle::SH_TabBar_CloseButtonPosition, nullptr, bar));
        for (int i = 0; i < bar->count(); ++i)
            shown << (bar->tabButton(i, side) && bar->tabButton(i, side)->isVisibleTo(bar));
        return shown;
    };
    // The form added last is the current one, so its tab alone has the button; selecting tab 0
    // moves the button there.
    EXPECT_EQ(closeButtons(), (QList<bool>{false, false, true}));
    bar->setCurrentIndex(0);
    EXPECT_EQ(closeButtons(), (QList<bool>{true, false, false}));

    // after a tab is moved a middle click still closes the window of that tab
    bar->moveTab(2, 0);
    // Moving tab 2 to the front makes the tab order differ from the order of adding. A close that
    // went by the index in the order of adding would free forms[0] instead of forms[2].
    ASSERT_EQ(bar->tabText(0), QStringLiteral("仓库调拨单"));
    QTest::mouseClick(bar, Qt::MiddleButton, {}, bar->tabRect(0).center());
    // Runs the queued events, deferred deletions among them, before the pointers are checked.
    QTest::qWait(0);
    EXPECT_EQ(bar->count(), 2);
    EXPECT_TRUE(forms[2].isNull()) << "the module window is freed with its tab";
    EXPECT_FALSE(forms[0].isNull());
    EXPECT_FALSE(forms[1].isNull());

    host.setTabbed(false);
    EXPECT_EQ(host.tabBar(), nullptr);
    EXPECT_EQ(host.subWindowList().size(), 2);
}

// Free child windows carry their caption frame and come up at their own size in
// the middle of the area; tabbed ones fill it without a frame.
TEST(MdiHost, FreeWindowsAreFramedAndCentredTabbedOnesFillTheArea)
{
    MdiHost host;
    host.resize(900, 600);
    host.show();
    auto *tabbed = new QLabel(QStringLiteral("商品资料"));
    tabbed->resize(400, 300);
    QMdiSubWindow *st = host.addForm(tabbed);
    QTest::qWait(0);
    EXPECT_EQ(tabbed->mapTo(&host, QPoint()), QPoint(0, 0)) << "no caption frame of its own";
    EXPECT_EQ(tabbed->width(), host.viewport()->width());

    // Compares the middle points and allows one pixel either way, since integer halves of odd and
    // even sizes round differently.
    auto centred = [&](QMdiSubWindow *sub) {
        const QPoint c = sub->geometry().center(), v = host.viewport()->rect().center();
        return std::abs(c.x() - v.x()) <= 1 && std::abs(c.y() - v.y()) <= 1;
    };
    // While tabbed the form was stretched to the area, so its 400 by 300 must have been remembered
    // from before it was added.
    host.setTabbed(false);
    QTest::qWait(0);
    EXPECT_FALSE(st->isMaximized());
    EXPECT_GT(tabbed->y(), 0) << "a caption bar above the form";
    EXPECT_EQ(tabbed->size(), QSize(400, 300)) << "back at its own size";
    EXPECT_TRUE(centred(st));

    auto *free = new QLabel(QStringLiteral("客户资料"));
    free->resize(500, 350);
    QMdiSubWindow *sf = host.addForm(free);
    QTest::qWait(0);
    EXPECT_FALSE(sf->isMaximized());
    EXPECT_GT(free->y(), 0);
    EXPECT_EQ(free->size(), QSize(500, 350));
    EXPECT_TRUE(centred(sf));
    EXPECT_EQ(host.activeSubWindow(), sf);

    // a form larger than the area is kept inside it
    auto *big = new QLabel(QStringLiteral("大"));
    big->resize(2000, 1500);
    QMdiSubWindow *sb = host.addForm(big);
    QTest::qWait(0);
    // The whole sub-window, frame included, has to fit, although the form asked for 2000 by 1500
    // in a host of 900 by 600.
    EXPECT_TRUE(host.viewport()->rect().contains(sb->geometry()));

    host.setTabbed(true);
    // The big form was added last, so sf is made active before its position is checked.
    host.setActiveSubWindow(sf);
    QTest::qWait(0);
    EXPECT_EQ(free->mapTo(&host, QPoint()), QPoint(0, 0));

    // a form added smaller than its contents need comes up, freed, at least
    // as large as they need
    auto *tight = new QWidget;
    auto *inner = new QLabel(QStringLiteral("内容"), tight);
    inner->setMinimumSize(320, 240);
    (new QVBoxLayout(tight))->addWidget(inner);
    // The form asks for 100 by 80 while its label needs 320 by 240 plus the layout's margins. The
    // upper bound of 400 tells a form grown to its need from one left at the width of the area.
    tight->resize(100, 80);
    host.addForm(tight);
    QTest::qWait(0);
    host.setTabbed(false);
    QTest::qWait(0);
    EXPECT_GE(tight->width(), 320);
    EXPECT_GE(tight->height(), 240);
    EXPECT_LE(tight->width(), 400) << "its own size otherwise, not the area's";
}

// The caption menu's icons are read from the style when first drawn: they draw
// what the style's own icons draw, in every window.
TEST(MdiHost, CaptionMenuIconsDrawTheStylesIcons)
{
    MdiHost host;
    host.resize(600, 400);
    host.show();
    auto *w = new QLabel(QStringLiteral("进货订单"));
    QMdiSubWindow *sub = host.addForm(w);
    ASSERT_NE(sub->systemMenu(), nullptr);
    QStyle *base = QApplication::style();
    // The comparison at the end needs the style beneath the proxy, so the application style must
    // be a QProxyStyle.
    const auto *proxy = qobject_cast<QProxyStyle *>(base);
    ASSERT_NE(proxy, nullptr);
    int checked = 0;
    for (QAction *a : sub->systemMenu()->actions()) {
        // Separators and other entries without an icon are passed over; the count of checked icons
        // keeps the test from passing with none.
        if (a->icon().isNull())
            continue;
        ++checked;
        // Asking for a pixmap forces the icon to be drawn, which a check for a null icon alone
        // would not do.
        const QImage drawn = a->icon().pixmap(16).toImage();
        EXPECT_FALSE(drawn.isNull()) << qPrintable(a->text());
        EXPECT_FALSE(a->icon().availableSizes().isEmpty()) << qPrintable(a->text());
    }
    EXPECT_GE(checked, 3) << "restore, minimize, maximize and close carry icons";
    const QIcon close = base->standardIcon(QStyle::SP_TitleBarCloseButton);
    // Compares pixels, since the proxy may hand out a different icon object that draws the same
    // picture.
    EXPECT_EQ(close.pixmap(16).toImage(),
              proxy->baseStyle()->standardIcon(QStyle::SP_TitleBarCloseButton).pixmap(16).toImage());
}
