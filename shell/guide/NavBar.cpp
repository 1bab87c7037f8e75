#include "shell/guide/NavBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int kExpandedWidth = 210;
constexpr int kCollapsedWidth = 40;

QString gradient(const QColor &a, const QColor &b)
{
    return QStringLiteral("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2)").arg(a.name(), b.name());
}
} // namespace

TNavBar::TNavBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ZCDHMain"));
    setAttribute(Qt::WA_StyledBackground);
    m_colors[7][0] = QColor(0x2A, 0x5C, 0x9A);
    m_colors[7][1] = QColor(0x1E, 0x46, 0x7A);
    m_colors[0][0] = QColor(0xF7, 0xF9, 0xFC);
    m_colors[0][1] = QColor(0xE1, 0xE8, 0xF1);
    m_colors[1][0] = QColor(0xFF, 0xF4, 0xD6);
    m_colors[1][1] = QColor(0xFC, 0xE2, 0xA4);
    m_colors[5][0] = QColor(0xFC, 0xDB, 0x94);
    m_colors[5][1] = QColor(0xF5, 0xBE, 0x5C);

    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_title = new QWidget(this);
    m_title->setObjectName(QStringLiteral("navTitle"));
    m_title->setAttribute(Qt::WA_StyledBackground);
    auto *tl = new QHBoxLayout(m_title);
    tl->setContentsMargins(8, 4, 4, 4);
    m_titleText = new QLabel(QStringLiteral("功能导航"), m_title);
    m_titleText->setObjectName(QStringLiteral("navTitleText"));
    m_toggle = new QToolButton(m_title);
    m_toggle->setObjectName(QStringLiteral("navToggle"));
    m_toggle->setAutoRaise(true);
    m_toggle->setCursor(Qt::PointingHandCursor);
    connect(m_toggle, &QToolButton::clicked, this, [this] { setCollapsed(!m_collapsed); });
    tl->addWidget(m_titleText, 1);
    tl->addWidget(m_toggle);
    m_layout->addWidget(m_title);
    m_layout->addStretch(1);
    setFixedWidth(kExpandedWidth);
    applyStyle();
    updateGroups();
}

int TNavBar::addGroup(const QString &name, const QString &caption, std::function<QWidget *()> makeContent)
{
    Group g;
    g.button = new QToolButton(this);
    g.button->setObjectName(name);
    g.button->setText(caption);
    g.button->setToolTip(caption);
    g.button->setCheckable(true);
    g.button->setAutoRaise(false);
    g.button->setCursor(Qt::PointingHandCursor);
    g.button->setIconSize(QSize(ImageSize, ImageSize));
    g.button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    g.button->setFixedHeight(32);
    g.make = std::move(makeContent);
    const int index = int(m_groups.size());
    connect(g.button, &QToolButton::clicked, this, [this, index] {
        setActiveGroup(index);
        emit groupClicked(index);
    });
    // before the stretch at the end
    m_layout->insertWidget(m_layout->count() - 1, g.button);
    m_groups.append(g);
    updateGroups();
    return index;
}

QWidget *TNavBar::ensureGroupContent(int index)
{
    if (index < 0 || index >= m_groups.size())
        return nullptr;
    Group &g = m_groups[index];
    if (g.content || !g.make)
        return g.content;
    g.content = g.make();
    g.content->setParent(this);
    g.content->hide();
    // below its button
    m_layout->insertWidget(m_layout->indexOf(g.button) + 1, g.content, 1);
    return g.content;
}

void TNavBar::setGroupIcon(int index, const QIcon &icon)
{
    if (index >= 0 && index < m_groups.size())
        m_groups[index].button->setIcon(icon);
}

void TNavBar::setGroupVisible(int index, bool visible)
{
    if (index < 0 || index >= m_groups.size())
        return;
    m_groups[index].visible = visible;
    updateGroups();
}

bool TNavBar::isGroupVisible(int index) const { return m_groups.value(index).visible; }

void TNavBar::setActiveGroup(int index)
{
    m_active = index;
    updateGroups();
}

void TNavBar::setCollapsed(bool collapsed)
{
    if (m_collapsed == collapsed)
        return;
    m_collapsed = collapsed;
    setFixedWidth(collapsed ? kCollapsedWidth : kExpandedWidth);
    updateGroups();
    emit collapsedChanged(collapsed);
}

void TNavBar::updateGroups()
{
    m_titleText->setVisible(!m_collapsed);
    m_toggle->setText(m_collapsed ? QStringLiteral("»") : QStringLiteral("«"));
    m_toggle->setToolTip(m_collapsed ? QStringLiteral("展开导航栏") : QStringLiteral("收起导航栏"));
    bool contentShown = false;
    for (int i = 0; i < m_groups.size(); ++i) {
        Group &g = m_groups[i];
        g.button->setVisible(g.visible);
        g.button->setChecked(i == m_active);
        g.button->setToolButtonStyle(m_collapsed ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
        const bool show = g.visible && !m_collapsed && i == m_active;
        if (show)
            ensureGroupContent(i);
        if (g.content)
            g.content->setVisible(show);
        contentShown = contentShown || show;
    }
    // with no tree open the buttons sit at the top
    m_layout->setStretch(m_layout->count() - 1, contentShown ? 0 : 1);
}

void TNavBar::setStyleColors(int style, const QColor &first, const QColor &second)
{
    if (style < 0 || style > 7)
        return;
    if (first.isValid())
        m_colors[style][0] = first;
    if (second.isValid())
        m_colors[style][1] = second;
    applyStyle();
}

void TNavBar::applyStyle()
{
    setStyleSheet(QStringLiteral(
        "#ZCDHMain { background: #EEF2F7; border-right: 1px solid #C5D0DD; }"
        "#navTitle { background: %1; }"
        "#navTitleText { color: white; font-weight: bold; }"
        "#navToggle { color: white; font-weight: bold; border: none; padding: 2px 6px; }"
        "#ZCDHMain > QToolButton { text-align: left; padding-left: 6px; border: none;"
        "  border-bottom: 1px solid #C9D3E0; background: %2; color: #1F2D3D; }"
        "#ZCDHMain > QToolButton:hover { background: %3; }"
        "#ZCDHMain > QToolButton:checked { background: %4; font-weight: bold; }"
        "#ZCDHMain > QTreeWidget { border: none; background: white; }")
                      .arg(gradient(m_colors[7][0], m_colors[7][1]), gradient(m_colors[0][0], m_colors[0][1]),
                           gradient(m_colors[1][0], m_colors[1][1]), gradient(m_colors[5][0], m_colors[5][1])));
}
