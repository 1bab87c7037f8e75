#pragma once
// The side bar of the navigation window: a title strip with a collapse button
// and a column of groups; the active group shows its tree below its button.
// Collapsed, the bar is a narrow strip of group icons. A group's content is
// made when the group is first opened (or asked for).
//
// Colour styles (two gradient colours each): 7 the title strip, 0 the group
// buttons, 1 a button under the mouse, 5 the pressed (active) button.
#include <QColor>
#include <QIcon>
#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;
class QVBoxLayout;

class TNavBar : public QWidget {
    Q_OBJECT
public:
    explicit TNavBar(QWidget *parent = nullptr);

    int addGroup(const QString &name, const QString &caption, std::function<QWidget *()> makeContent);
    int groupCount() const { return int(m_groups.size()); }
    QToolButton *groupButton(int index) const { return m_groups.value(index).button; }
    // The group's content; null while it has not been made.
    QWidget *groupContent(int index) const { return m_groups.value(index).content; }
    // The group's content, made now when not made yet.
    QWidget *ensureGroupContent(int index);
    void setGroupIcon(int index, const QIcon &icon);
    void setGroupVisible(int index, bool visible);
    bool isGroupVisible(int index) const;

    void setActiveGroup(int index);
    int activeGroup() const { return m_active; }

    void setCollapsed(bool collapsed);
    bool isCollapsed() const { return m_collapsed; }

    static constexpr int ImageSize = 24;
    void setStyleColors(int style, const QColor &first, const QColor &second);

signals:
    void groupClicked(int index);
    void collapsedChanged(bool collapsed);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    struct Group {
        QToolButton *button = nullptr;
        QWidget *content = nullptr;
        std::function<QWidget *()> make;
        bool visible = true;
    };
    void applyStyle();
    void updateGroups();

    QList<Group> m_groups;
    QWidget *m_title;
    QLabel *m_titleText;
    QToolButton *m_toggle;
    QVBoxLayout *m_layout;
    int m_active = -1;
    bool m_collapsed = false;
    QColor m_colors[8][2];
};
