#include "platform/ui/MdiHost.h"

#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QStyle>
#include <QTabBar>
#include <QTimer>

namespace qui {

MdiHost::MdiHost(QWidget *parent) : QMdiArea(parent)
{
    setTabsClosable(true);
    setTabsMovable(true);
    setTabPosition(QTabWidget::South);
    setTabShape(QTabWidget::Rounded);
    setDocumentMode(true);
    setTabbed(true);
    connect(this, &QMdiArea::subWindowActivated, this, [this] {
        // the tab of a new window appears after its activation
        QTimer::singleShot(0, this, &MdiHost::updateCloseButtons);
        updateCloseButtons();
    });
}

void MdiHost::setTabbed(bool on)
{
    const bool was = isTabbed();
    setViewMode(on ? TabbedView : SubWindowView);
    if (on)
        setUpTabBar();
    if (was != on)
        Q_EMIT tabbedChanged(on);
}

void MdiHost::setUpTabBar()
{
    QTabBar *bar = findChild<QTabBar *>(QString(), Qt::FindDirectChildrenOnly);
    if (!bar || bar == m_tabBar)
        return;
    m_tabBar = bar;
    bar->setExpanding(false);
    bar->setElideMode(Qt::ElideRight);
    bar->setUsesScrollButtons(true);
    bar->setStyleSheet(QStringLiteral("QTabBar::tab { width: %1px; }").arg(TabWidth));
    connect(bar, &QTabBar::currentChanged, this, &MdiHost::updateCloseButtons);
    connect(bar, &QTabBar::tabMoved, this, &MdiHost::updateCloseButtons);
}

QTabBar *MdiHost::tabBar() const { return isTabbed() ? m_tabBar : nullptr; }

QMdiSubWindow *MdiHost::windowOfTab(int index) const
{
    // the area keeps its windows in tab order, moves included
    const QList<QMdiSubWindow *> list = subWindowList(CreationOrder);
    return index >= 0 && index < list.size() ? list[index] : nullptr;
}

QMdiSubWindow *MdiHost::addForm(QWidget *form)
{
    QMdiSubWindow *sub = addSubWindow(form);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(form->windowTitle());
    connect(form, &QWidget::windowTitleChanged, sub, &QWidget::setWindowTitle);
    form->show();
    sub->showMaximized();
    setActiveSubWindow(sub);
    setUpTabBar();
    updateCloseButtons();
    return sub;
}

void MdiHost::updateCloseButtons()
{
    QTabBar *bar = tabBar();
    if (!bar)
        return;
    const auto side = QTabBar::ButtonPosition(
        bar->style()->styleHint(QStyle::SH_TabBar_CloseButtonPosition, nullptr, bar));
    for (int i = 0; i < bar->count(); ++i)
        if (QWidget *b = bar->tabButton(i, side))
            b->setVisible(i == bar->currentIndex());
}

MdiHost *mdiHostOf(const QWidget *w)
{
    for (QWidget *p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
        if (auto *h = qobject_cast<MdiHost *>(p))
            return h;
    return nullptr;
}

} // namespace qui
