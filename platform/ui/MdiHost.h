#pragma once
// The area that holds the module windows: tabs along the bottom edge (width
// 100, a close button on the active tab only, a middle click closes a tab -
// the area's own tab bar does that -, tabs can be moved), or free child windows
// with their caption frames, each at its own size in the middle of the area.
#include <QMdiArea>

class QMdiSubWindow;
class QTabBar;

namespace qui {

class MdiHost : public QMdiArea {
    Q_OBJECT
public:
    explicit MdiHost(QWidget *parent = nullptr);

    // Puts a module window into the area, shows and activates it. The
    // sub-window is freed when it closes; so is the form inside it.
    QMdiSubWindow *addForm(QWidget *form);

    void setTabbed(bool on);
    bool isTabbed() const { return viewMode() == TabbedView; }
    QTabBar *tabBar() const;
    // The module window of a tab (null when there is none).
    QMdiSubWindow *windowOfTab(int index) const;

    static constexpr int TabWidth = 100;

Q_SIGNALS:
    void tabbedChanged(bool tabbed);

private:
    void setUpTabBar();
    // A free child window at its own size in the middle of the area.
    void placeFree(QMdiSubWindow *sub);
    void updateCloseButtons();
    QTabBar *m_tabBar = nullptr;
};

// The host a widget lives in (null when it is not in one).
MdiHost *mdiHostOf(const QWidget *w);

} // namespace qui
