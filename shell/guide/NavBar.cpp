/*
 * Draws the navigation window's side bar and keeps it in step with three pieces of state: the open
 * group, the collapsed flag and each group's visible flag. The setters change that state and then
 * call updateGroups, which works out what is shown, checked and stretched, so a new setter should
 * do the same. The layout runs from the title strip through the group buttons, each followed by
 * its content once made, to a stretch that has to stay last, since addGroup and updateGroups find
 * it by position. The painted parts hold references into m_colors, so a colour change needs only a
 * repaint.
 */
#include "shell/guide/NavBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStyleOptionToolButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
constexpr int kExpandedWidth = 210;
constexpr int kCollapsedWidth = 40;

const QColor kGround(0xEE, 0xF2, 0xF7);
const QColor kGroundBorder(0xC5, 0xD0, 0xDD);
const QColor kButtonLine(0xC9, 0xD3, 0xE0);
const QColor kButtonText(0x1F, 0x2D, 0x3D);

void fillGradient(QPainter &p, const QRect &r, const QColor (&colors)[2])
{
    // bottom() is the last row inside the rectangle, so 1 is added to end the gradient at the
    // lower edge: a button 32 high runs from 0 to 32.
    QLinearGradient g(0, r.top(), 0, r.bottom() + 1);
    g.setColorAt(0, colors[0]);
    g.setColorAt(1, colors[1]);
    p.fillRect(r, g);
}

QFont boldFont(const QFont &f)
{
    QFont bold = f;
    bold.setBold(true);
    return bold;
}

// The side bar draws its parts itself rather than through a style sheet,
// which would put every widget of the bar (the trees with their scroll bars
// among them) under a style that matches its rules to each one.

// The title strip: style 7's gradient.
class TitleStrip : public QWidget {
public:
    TitleStrip(QWidget *parent, const QColor (&colors)[2]) : QWidget(parent), m_colors(colors) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        fillGradient(p, rect(), m_colors);
    }

private:
    const QColor (&m_colors)[2];
};

// The collapse button of the title: white bold text on the strip, no frame.
class TitleButton : public QToolButton {
public:
    explicit TitleButton(QWidget *parent) : QToolButton(parent) { setFont(boldFont(font())); }

    // The padding is 6 pixels on each side and 2 above and below, so a text 14 high asks for 14 +
    // 4 + 3 = 21. paintEvent takes the same padding off again before it draws the label.
    QSize sizeHint() const override
    {
        const QFontMetrics fm = fontMetrics();
        const QSize text = fm.size(Qt::TextShowMnemonic, this->text());
        // as a tool button with a padding measures itself: its text, a space
        // either side, the padding and three pixels
        return QSize(text.width() + 2 * fm.horizontalAdvance(QLatin1Char(' ')) + 2 * kPadX + 3,
                     text.height() + 2 * kPadY + 3);
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QStyleOptionToolButton opt;
        initStyleOption(&opt);
        opt.rect = rect().adjusted(kPadX, kPadY, -kPadX, -kPadY);
        // A style may shift the label of a sunken or checked button; with both flags cleared the
        // text stays in place during a click.
        opt.state &= ~(QStyle::State_Sunken | QStyle::State_On);
        opt.palette.setColor(QPalette::ButtonText, Qt::white);
        style()->drawControl(QStyle::CE_ToolButtonLabel, &opt, &p, this);
    }

private:
    static constexpr int kPadX = 6, kPadY = 2;
};

// A group button: its state's gradient (0, 1 under the mouse, 5 open), a line
// below, the icon and the caption from the left, bold while open.
class GroupButton : public QToolButton {
public:
    GroupButton(QWidget *parent, const QColor (*colors)[2]) : QToolButton(parent), m_colors(colors)
    {
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The open state is tested first, so an open group keeps its colour under the mouse.
        const int state = isChecked() ? 5 : underMouse() ? 1 : 0;
        fillGradient(p, rect(), m_colors[state]);
        p.setPen(kButtonLine);
        p.drawLine(0, height() - 1, width() - 1, height() - 1);
        QStyleOptionToolButton opt;
        initStyleOption(&opt);
        opt.rect = rect().adjusted(kPadLeft, 0, 0, -1);
        opt.state &= ~(QStyle::State_Sunken | QStyle::State_On);
        opt.palette.setColor(QPalette::ButtonText, kButtonText);
        if (isChecked())
            opt.font = boldFont(opt.font);
        p.setFont(opt.font);
        style()->drawControl(QStyle::CE_ToolButtonLabel, &opt, &p, this);
    }
private:
    static constexpr int kPadLeft = 6;
    const QColor (*m_colors)[2];
};
} // namespace

TNavBar::TNavBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ZCDHMain"));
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
    m_title = new TitleStrip(this, m_colors[7]);
    m_title->setObjectName(QStringLiteral("navTitle"));
    auto *tl = new QHBoxLayout(m_title);
    tl->setContentsMargins(8, 4, 4, 4);
    m_titleText = new QLabel(QStringLiteral("功能导航"), m_title);
    m_titleText->setObjectName(QStringLiteral("navTitleText"));
    m_titleText->setFont(boldFont(m_titleText->font()));
    QPalette white = m_titleText->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    m_titleText->setPalette(white);
    m_toggle = new TitleButton(m_title);
    m_toggle->setObjectName(QStringLiteral("navToggle"));
    m_toggle->setAutoRaise(true);
    m_toggle->setCursor(Qt::PointingHandCursor);
    connect(m_toggle, &QToolButton::clicked, this, [this] { setCollapsed(!m_collapsed); });
    tl->addWidget(m_titleText, 1);
    tl->addWidget(m_toggle);
    m_layout->addWidget(m_title);
    m_layout->addStretch(1);
    setFixedWidth(kExpandedWidth);
    updateGroups();
}

void TNavBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), kGround);
    // the border shows where no button or tree covers the bar
    p.setPen(kGroundBorder);
    p.drawLine(width() - 1, 0, width() - 1, height() - 1);
}

// Appends a group and returns its index, which stays good because groups are never removed or
// reordered. makeContent is only stored here; it runs when the group is first shown or when
// ensureGroupContent asks for it.
int TNavBar::addGroup(const QString &name, const QString &caption, std::function<QWidget *()> makeContent)
{
    Group g;
    g.button = new GroupButton(this, m_colors);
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
    // The lambda holds the index rather than a reference to the Group, which could go stale when
    // the list grows. A click on the open group makes the checkable button uncheck itself, and
    // setActiveGroup checks it again, so the group stays open. The bar is up to date before
    // groupClicked goes out.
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

// Makes the content at most once; later calls return the stored widget. The result is null for an
// index out of range or a group without a maker.
QWidget *TNavBar::ensureGroupContent(int index)
{
    if (index < 0 || index >= m_groups.size())
        return nullptr;
    Group &g = m_groups[index];
    if (g.content || !g.make)
        return g.content;
    g.content = g.make();
    g.content->setParent(this);
    if (auto *tree = qobject_cast<QTreeWidget *>(g.content)) {
        tree->setFrameShape(QFrame::NoFrame);
        QPalette pal = tree->palette();
        pal.setColor(QPalette::Base, Qt::white);
        tree->setPalette(pal);
    }
    // An explicit hide keeps the layout from showing the new child by itself; updateGroups shows
    // it if its group is open.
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

// Hiding the open group leaves m_active alone, so its tree comes back when the group is shown
// again.
void TNavBar::setGroupVisible(int index, bool visible)
{
    if (index < 0 || index >= m_groups.size())
        return;
    m_groups[index].visible = visible;
    updateGroups();
}

bool TNavBar::isGroupVisible(int index) const { return m_groups.value(index).visible; }

// The index is not checked: -1, or one that no group has, leaves every group closed. No signal is
// sent from here; groupClicked comes from the buttons.
void TNavBar::setActiveGroup(int index)
{
    m_active = index;
    updateGroups();
}

void TNavBar::setCollapsed(bool collapsed)
{
    // An unchanged state returns here, so collapsedChanged reports only real changes and a handler
    // that sets the same state again does not loop.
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
        // While collapsed, the open group stays checked but its tree is hidden; expanding the bar
        // brings it back without another click.
        const bool show = g.visible && !m_collapsed && i == m_active;
        if (show)
            ensureGroupContent(i);
        if (g.content)
            g.content->setVisible(show);
        // The open tree has stretch 1, so the last stretch drops to 0 below to leave it all the
        // spare height.
        contentShown = contentShown || show;
    }
    // with no tree open the buttons sit at the top
    m_layout->setStretch(m_layout->count() - 1, contentShown ? 0 : 1);
}

void TNavBar::setStyleColors(int style, const QColor &first, const QColor &second)
{
    if (style < 0 || style > 7)
        return;
    // An invalid colour leaves the present one as it is, so one end of a gradient can be changed
    // alone.
    if (first.isValid())
        m_colors[style][0] = first;
    if (second.isValid())
        m_colors[style][1] = second;
    applyStyle();
}

void TNavBar::applyStyle()
{
    // the colours are drawn from m_colors
    update();
    m_title->update();
    for (const Group &g : m_groups)
        g.button->update();
}
