#include "platform/ui/MdiHost.h"

#include <QApplication>
#include <QHash>
#include <QIconEngine>
#include <QLayout>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QProxyStyle>
#include <QStyle>
#include <QTabBar>
#include <QTimer>

#include <functional>
#include <memory>

namespace qui {

namespace {

// A title-bar icon read from its files when it is first drawn: a sub-window
// puts them on its caption menu, which is seldom opened, and its title bar,
// which a tab does not show.
class DeferredIcon : public QIconEngine {
public:
    explicit DeferredIcon(std::function<QIcon()> read) : m_icon(std::make_shared<Icon>())
    {
        m_icon->read = std::move(read);
    }
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    // the style has every title-bar icon
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("quiDeferredIcon"); }
    QIconEngine *clone() const override { return new DeferredIcon(*this); }

private:
    struct Icon {
        std::function<QIcon()> read;
        QIcon icon;
    };
    QIcon &icon() const
    {
        if (m_icon->read) {
            m_icon->icon = m_icon->read();
            m_icon->read = nullptr;
        }
        return m_icon->icon;
    }
    std::shared_ptr<Icon> m_icon; // shared by the copies of the icon
};

// Every sub-window builds its caption menu from the title-bar icons, and the
// stock style reads them from their image files each time: they are read once,
// when first drawn.
class TitleIconStyle : public QProxyStyle {
public:
    explicit TitleIconStyle(QStyle *base) : QProxyStyle(base) {}

    QIcon standardIcon(StandardPixmap sp, const QStyleOption *opt, const QWidget *widget) const override
    {
        if (opt || sp < SP_TitleBarMenuButton || sp > SP_TitleBarContextHelpButton)
            return QProxyStyle::standardIcon(sp, opt, widget);
        auto it = m_icons.constFind(sp);
        if (it == m_icons.constEnd()) {
            QPointer<QStyle> base = baseStyle();
            it = m_icons.insert(sp, QIcon(new DeferredIcon([base, sp] {
                                    return base ? base->standardIcon(sp) : QIcon();
                                })));
        }
        return *it;
    }

private:
    mutable QHash<int, QIcon> m_icons;
};

// Puts the icon cache over the application's style once; not over a style
// the program chose itself (a style sheet is no style and keeps working).
void cacheTitleIcons()
{
    static QPointer<QStyle> installed;
    QStyle *current = QApplication::style();
    if (!current || current == installed || qobject_cast<QProxyStyle *>(current))
        return;
    installed = new TitleIconStyle(current);
    QApplication::setStyle(installed);
}

} // namespace

MdiHost::MdiHost(QWidget *parent) : QMdiArea(parent)
{
    cacheTitleIcons();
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

namespace {
const char *kOwnSize = "quiOwnSize";
}

void MdiHost::setTabbed(bool on)
{
    const bool was = isTabbed();
    QMdiSubWindow *active = activeSubWindow();
    setViewMode(on ? TabbedView : SubWindowView);
    if (on)
        setUpTabBar();
    if (was && !on) {
        // the tabs held every window maximized: each comes back at its own size
        for (QMdiSubWindow *sub : subWindowList(StackingOrder))
            placeFree(sub);
        if (active)
            setActiveSubWindow(active);
    }
    if (was != on)
        Q_EMIT tabbedChanged(on);
}

void MdiHost::placeFree(QMdiSubWindow *sub)
{
    sub->showNormal();
    QSize own = sub->property(kOwnSize).toSize();
    if (own.isValid() && sub->widget())
        own = own.expandedTo(sub->widget()->minimumSizeHint());
    else if (sub->widget())
        own = sub->widget()->sizeHint();
    // the caption bar and the frame around the form
    QMargins frame = sub->contentsMargins();
    if (sub->layout())
        frame += sub->layout()->contentsMargins();
    QSize size = own.grownBy(frame).expandedTo(sub->minimumSizeHint());
    size = size.boundedTo(viewport()->size());
    QRect r(QPoint(), size);
    r.moveCenter(viewport()->rect().center());
    r.moveTopLeft(QPoint(std::max(0, r.left()), std::max(0, r.top())));
    sub->setGeometry(r);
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
    // the form's own size, for the times it is a free window
    const QSize own = form->size(); // (at least its minimum: measured when it is freed)
    QMdiSubWindow *sub = addSubWindow(form);
    sub->setProperty(kOwnSize, own);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(form->windowTitle());
    connect(form, &QWidget::windowTitleChanged, sub, &QWidget::setWindowTitle);
    // (showing the form shows its sub-window: a tab's window is laid out
    // from the start at about the size it gets maximized)
    if (isTabbed())
        sub->setGeometry(viewport()->rect());
    form->show();
    if (isTabbed())
        sub->showMaximized();
    else
        placeFree(sub);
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
