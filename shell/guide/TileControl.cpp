/*
 * Lays out a page of clickable tiles and opens a tile's detail widget in its place. A tile tells
 * its control when its visibility changes, and relayout then places all tiles anew; a click ends
 * in showDetail, which swaps the tile page for the detail page. A detail may hold a tile control
 * of its own: the controls find each other through the widget tree, and the outermost one carries
 * the title and the back button for all. Layout waits until the page is shown, and pictures from
 * files and wrapped captions wait until a tile is painted.
 */
#include "shell/guide/TileControl.h"
#include "platform/ui/PictureFiles.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QColor kFocused(0x2F, 0x7B, 0xD8);
const QColor kBgBegin(0xFF, 0xFF, 0xFF);
const QColor kBgEnd(0xE6, 0xED, 0xF5);
constexpr int kMargin = 20;
constexpr int kGroupGap = 36;
constexpr int kGlyph = 48;

// A caption too wide for one line breaks into two lines of about equal width
// (after a "/" where that fits), not one full line and a last character.
QString wrapCaption(const QString &text, const QFontMetrics &fm, int width)
{
    if (fm.horizontalAdvance(text) <= width || text.contains(QLatin1Char(' ')))
        return text;
    // Starting at width + 1 accepts only breaks whose two halves both fit. Seven characters of 12
    // pixels in a width of 60 give 60 for a break after two and 48 after three; after four it is
    // 48 again, which is not less, so the caption splits into three and four. Where no break fits,
    // best stays -1 and the text is returned whole.
    int best = -1, bestWidth = width + 1;
    for (int i = 1; i < text.size(); ++i) {
        if (text.at(i).isLowSurrogate())
            continue;
        const int w = qMax(fm.horizontalAdvance(text.left(i)), fm.horizontalAdvance(text.mid(i)));
        // The first fitting break after a slash wins at once, even if a later one would be more
        // even.
        if (text.at(i - 1) == QLatin1Char('/') && w <= width)
            return text.left(i) + QLatin1Char('\n') + text.mid(i);
        if (w < bestWidth) {
            bestWidth = w;
            best = i;
        }
    }
    return best < 0 ? text : text.left(best) + QLatin1Char('\n') + text.mid(best);
}
} // namespace

// ---- tile -------------------------------------------------------------------

QColor TTileItem::defaultBegin(bool large) { return large ? QColor(0xFF, 0xF7, 0xEA) : QColor(0xF6, 0xF9, 0xFD); }
QColor TTileItem::defaultBorder(bool large) { return large ? QColor(0xDB, 0xB4, 0x76) : QColor(0xA9, 0xC1, 0xDB); }
QColor TTileItem::defaultEnd(bool large) { return large ? QColor(0xF6, 0xDC, 0xAE) : QColor(0xDA, 0xE7, 0xF4); }

QFont TTileItem::defaultFont()
{
    // The families the system lacks are left out of the request, once a
    // process: the face found is the same, but the toolkit would ask the
    // font configuration for a substitute of each missing one first, some
    // milliseconds before the first tile is drawn.
    static const QStringList families = [] {
        QStringList wanted{QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Sans CJK SC")};
        // Drops only the names ahead of the first one present and stops at the last name, so the
        // list is never empty.
        while (wanted.size() > 1 && !QFontDatabase::hasFamily(wanted.first()))
            wanted.removeFirst();
        return wanted;
    }();
    QFont f;
    f.setFamilies(families);
    f.setPointSize(9);
    return f;
}

TTileItem::TTileItem(const QString &name, bool large, int group, TTileControl *owner, QWidget *parent)
    : QWidget(parent), m_owner(owner), m_large(large), m_group(group)
{
    setObjectName(name);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    m_begin = defaultBegin(large);
    m_border = defaultBorder(large);
    m_end = defaultEnd(large);
    m_font = defaultFont();
    // Two cells and the gap between them, so that a large tile lines up with two small ones;
    // relayout counts it as two cells.
    const int w = large ? 2 * TTileControl::CellSize + TTileControl::CellGap : TTileControl::CellSize;
    setFixedSize(w, TTileControl::CellSize);
}

void TTileItem::setText(const QString &text)
{
    m_text = text;
    m_wrappedWidth = -1;
    setToolTip(text);
    update();
}

void TTileItem::setItemVisible(bool visible)
{
    if (m_itemVisible == visible)
        return;
    // Only the wish is stored here; relayout shows or hides the widget and closes the gap, at once
    // or when the page is next shown.
    m_itemVisible = visible;
    m_owner->relayout();
}

void TTileItem::setItemEnabled(bool enabled)
{
    // This is the tile's own flag, not QWidget's, so the tile still receives mouse and key events;
    // click() does the refusing.
    m_enabled = enabled;
    update();
}

QPixmap TTileItem::picture() const
{
    if (!m_pictureFile.isEmpty()) {
        m_picture = qui::CachedPicture(m_pictureFile);
        if (m_picture.isNull())
            qWarning("tile picture missing: %s", qPrintable(m_pictureFile));
        // Cleared on failure too, so a missing file is tried and warned about once, not at every
        // paint.
        m_pictureFile.clear();
    }
    return m_picture;
}

void TTileItem::setPicture(const QPixmap &p)
{
    // A file still waiting to be read would replace the new picture at the next paint.
    m_pictureFile.clear();
    m_picture = p;
    update();
}

void TTileItem::setPictureFile(const QString &path)
{
    m_picture = QPixmap();
    m_pictureFile = path;
    update();
}

void TTileItem::setColors(const QColor &begin, const QColor &border, const QColor &end)
{
    m_begin = begin.isValid() ? begin : defaultBegin(m_large);
    m_border = border.isValid() ? border : defaultBorder(m_large);
    m_end = end.isValid() ? end : defaultEnd(m_large);
    update();
}

void TTileItem::setTextColor(const QColor &c)
{
    m_textColor = c.isValid() ? c : QColor(Qt::black);
    update();
}

void TTileItem::setTextFont(const QFont &f)
{
    m_font = f;
    m_wrappedWidth = -1;
    update();
}

void TTileItem::setDetailControl(QWidget *control) { m_detail = control; }

void TTileItem::click()
{
    if (!m_enabled)
        return; // nothing behind it may be used
    // The callback and the signal run before m_detail is read, so a handler may make the detail
    // widget on the first click and have it open with that same click.
    if (m_onClick)
        m_onClick(this);
    emit clicked();
    if (hasDetail() && m_detail)
        m_owner->showDetail(this);
}

void TTileItem::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, m_pressed ? m_begin.darker(108) : m_begin);
    g.setColorAt(1, m_pressed ? m_end.darker(108) : m_end);
    p.setPen(QPen(m_border, 1));
    p.setBrush(g);
    p.drawRoundedRect(r, 3, 3);
    if (m_hover || hasFocus()) {
        p.setPen(QPen(m_owner->focusedColor(), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 3, 3);
    }
    // Set after the frame is drawn, so only the picture and the caption fade.
    if (!m_enabled)
        p.setOpacity(0.45);
    const int top = 12;
    if (const QPixmap picture = this->picture(); !picture.isNull()) {
        QSize s = picture.deviceIndependentSize().toSize();
        // Larger pictures shrink and smaller ones keep their size: 96 by 64 becomes 48 by 32,
        // while 24 by 24 stays.
        if (s.width() > kGlyph || s.height() > kGlyph)
            s.scale(kGlyph, kGlyph, Qt::KeepAspectRatio);
        const QRect target(QPoint((width() - s.width()) / 2, top), s);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(target, picture);
    }
    p.setFont(m_font);
    p.setPen(m_textColor);
    const QRect textRect(6, top + kGlyph + 4, width() - 12, height() - (top + kGlyph + 4) - 6);
    // Wrapping measures many breaks, so its result is kept until the text, the font or the width
    // changes. The painter's font has to be set first, as the metrics come from it.
    if (m_wrappedWidth != textRect.width()) {
        m_wrapped = wrapCaption(m_text, p.fontMetrics(), textRect.width());
        m_wrappedWidth = textRect.width();
    }
    p.drawText(textRect, Qt::AlignHCenter | Qt::AlignBottom | Qt::TextWrapAnywhere, m_wrapped);
}

void TTileItem::enterEvent(QEnterEvent *)
{
    m_hover = true;
    update();
}

void TTileItem::leaveEvent(QEvent *)
{
    m_hover = false;
    m_pressed = false;
    update();
}

void TTileItem::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton) {
        m_pressed = true;
        update();
    }
}

void TTileItem::mouseReleaseEvent(QMouseEvent *e)
{
    const bool wasPressed = m_pressed;
    m_pressed = false;
    update();
    if (wasPressed && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        click();
}

void TTileItem::keyPressEvent(QKeyEvent *e)
{
    // The keys go through the same click() as the mouse, so a disabled tile ignores them too.
    if (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        click();
    else
        QWidget::keyPressEvent(e);
}

// ---- control ----------------------------------------------------------------

namespace {
// The area behind the tiles: the control's background gradient.
class TileCanvas : public QWidget {
public:
    explicit TileCanvas(TTileControl *owner) : m_owner(owner) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QLinearGradient g(0, 0, 0, qMax(height(), 1));
        g.setColorAt(0, m_owner->backgroundBegin());
        g.setColorAt(1, m_owner->backgroundEnd());
        p.fillRect(rect(), g);
    }

private:
    TTileControl *m_owner;
};
} // namespace

TTileControl::TTileControl(QWidget *parent)
    : QWidget(parent), m_focused(kFocused), m_bgBegin(kBgBegin), m_bgEnd(kBgEnd)
{
    setCursor(Qt::PointingHandCursor);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);
    layout->addWidget(m_pages);

    m_scroll = new QScrollArea(m_pages);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_canvas = new TileCanvas(this);
    m_scroll->setWidget(m_canvas);
    m_scroll->setWidgetResizable(false);
    // The viewport can change width while the control does not, as when the vertical scroll bar
    // appears, and the columns depend on that width.
    m_scroll->viewport()->installEventFilter(this);
    m_pages->addWidget(m_scroll);
}

void TTileControl::makeDetailPage()
{
    // Built for the first detail opened; until then the title label does not exist, which
    // updateTitle allows for.
    if (m_detailPage)
        return;
    m_detailPage = new QWidget(m_pages);
    auto *dl = new QVBoxLayout(m_detailPage);
    dl->setContentsMargins(0, 0, 0, 0);
    dl->setSpacing(0);
    auto *header = new QWidget(m_detailPage);
    header->setObjectName(QStringLiteral("detailHeader"));
    header->setStyleSheet(QStringLiteral("#detailHeader { background: #F2F5F9; border-bottom: 1px solid #C9D5E3; }"));
    auto *hl = new QHBoxLayout(header);
    hl->setContentsMargins(8, 4, 8, 4);
    auto *back = new QToolButton(header);
    back->setObjectName(QStringLiteral("btnBack"));
    back->setText(QStringLiteral("◀ 返回"));
    back->setAutoRaise(true);
    back->setCursor(Qt::PointingHandCursor);
    connect(back, &QToolButton::clicked, this, &TTileControl::back);
    m_detailHeader = header;
    m_detailTitle = new QLabel(header);
    QFont tf = m_detailTitle->font();
    tf.setBold(true);
    m_detailTitle->setFont(tf);
    hl->addWidget(back);
    hl->addWidget(m_detailTitle, 1);
    dl->addWidget(header);
    m_detailStack = new QStackedWidget(m_detailPage);
    dl->addWidget(m_detailStack, 1);
    m_pages->addWidget(m_detailPage);
}

TTileItem *TTileControl::addItem(const QString &name, bool large, int group)
{
    // (made in its place: a widget made without a parent is a window first)
    auto *tile = new TTileItem(name, large, group, this, m_canvas);
    m_items.append(tile);
    // Returns early while the page is hidden, so filling a page before it is shown costs one
    // layout, not one per tile.
    relayout();
    return tile;
}

TTileItem *TTileControl::item(const QString &name) const
{
    for (TTileItem *t : m_items)
        if (t->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return t;
    return nullptr;
}

void TTileControl::setFocusedColor(const QColor &c)
{
    m_focused = c.isValid() ? c : kFocused;
    for (TTileItem *t : m_items)
        t->update();
}

void TTileControl::setBackground(const QColor &begin, const QColor &end)
{
    m_bgBegin = begin.isValid() ? begin : kBgBegin;
    m_bgEnd = end.isValid() ? end : kBgEnd;
    m_canvas->update();
}

void TTileControl::showDetail(TTileItem *tile)
{
    if (!tile || !tile->detailControl())
        return;
    makeDetailPage();
    QWidget *detail = tile->detailControl();
    // Adding moves the widget under this control's stack, which owns it from then on; outerControl
    // climbs through that parent chain. Later openings reuse the widget.
    if (m_detailStack->indexOf(detail) < 0)
        m_detailStack->addWidget(detail);
    m_detailStack->setCurrentWidget(detail);
    m_activeDetail = tile;
    m_pages->setCurrentWidget(m_detailPage);
    // a page inside another's detail page shows no bar of its own: the
    // outermost bar names the page shown and goes back one page at a time
    m_detailHeader->setVisible(!outerControl());
    topControl()->updateTitle();
}

void TTileControl::closeDetail()
{
    // The detail widget stays in the stack, so it opens again as it was left.
    m_activeDetail = nullptr;
    m_pages->setCurrentWidget(m_scroll);
    topControl()->updateTitle();
}

void TTileControl::back()
{
    // Walks down as long as the inner control has a detail open. With one page open here and
    // another on the control inside it, the first call closes the inner page and the second the
    // outer one.
    TTileControl *deepest = this;
    for (TTileControl *inner = innerControl(); inner && inner->m_activeDetail; inner = inner->innerControl())
        deepest = inner;
    deepest->closeDetail();
}

TTileControl *TTileControl::outerControl() const
{
    for (QWidget *p = parentWidget(); p; p = p->parentWidget())
        if (auto *t = qobject_cast<TTileControl *>(p))
            return t;
    return nullptr;
}

TTileControl *TTileControl::topControl()
{
    TTileControl *top = this;
    while (TTileControl *outer = top->outerControl())
        top = outer;
    return top;
}

TTileControl *TTileControl::innerControl() const
{
    QWidget *detail = m_activeDetail ? m_activeDetail->detailControl() : nullptr;
    return detail ? detail->findChild<TTileControl *>() : nullptr;
}

void TTileControl::updateTitle()
{
    QString caption;
    // Each level overwrites the caption, so the innermost open page gives the title, and nothing
    // open gives an empty one. The walk only goes inwards, which is why callers start it at
    // topControl().
    for (const TTileControl *c = this; c && c->m_activeDetail; c = c->innerControl())
        caption = c->m_activeDetail->detailCaption();
    if (m_detailTitle)
        m_detailTitle->setText(caption);
}

void TTileControl::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    relayout();
}

bool TTileControl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        relayout();
    return QWidget::eventFilter(watched, event);
}

void TTileControl::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    if (m_layoutPending)
        relayout();
}

void TTileControl::relayout()
{
    // a page that is not shown is laid out when it is (its width is known then)
    m_layoutPending = !isVisible();
    if (m_layoutPending)
        return;
    const int cell = CellSize, gap = CellGap;
    // Never narrower than two cells and the margins, so a large tile fits in a row even in a tiny
    // window.
    const int width = qMax(m_scroll->viewport()->width(), 2 * kMargin + 2 * cell + gap);
    QList<int> groups;
    for (TTileItem *t : m_items)
        if (t->isItemVisible() && !groups.contains(t->group()))
            groups.append(t->group());
    // one group fills the width; several sit side by side, four cells each
    const int fitCols = qMax(2, (width - 2 * kMargin + gap) / (cell + gap));
    // A row has one gap fewer than cells, hence the gap added before the division above. With
    // cells of 100 and gaps of 10, say, a width of 500 gives (500 - 40 + 10) / 110 = 4 columns,
    // which take 430 of the 460 between the margins.
    const int cols = groups.size() == 1 ? fitCols : qMin(4, fitCols);

    int x = kMargin, y = kMargin, bandHeight = 0;
    for (int g : groups) {
        // large tiles (the group headers among them) lead their group
        QList<TTileItem *> tiles;
        for (bool large : {true, false})
            for (TTileItem *t : m_items)
                if (t->isItemVisible() && t->group() == g && t->isLarge() == large)
                    tiles.append(t);
        // flow the tiles row by row; a large tile takes two cells
        QList<QPoint> cells;
        int col = 0, row = 0, usedCols = 0;
        for (TTileItem *t : tiles) {
            const int span = t->isLarge() ? 2 : 1;
            // In three columns a large tile and two small ones land at (0, 0), (2, 0) and (0, 1).
            // There are at least two columns, so a large tile fits once col is back at 0.
            if (col + span > cols) {
                col = 0;
                ++row;
            }
            cells.append(QPoint(col, row));
            col += span;
            usedCols = qMax(usedCols, col);
        }
        // The last column has no gap after it. A group is listed only when it has a visible tile,
        // so usedCols is at least 1.
        const int groupWidth = usedCols * (cell + gap) - gap;
        const int groupHeight = (row + 1) * (cell + gap) - gap;
        // A group that would cross the right margin starts a new band below the tallest group of
        // the present one. At the left margin it fits in any case, as no group has more than
        // fitCols columns.
        if (x > kMargin && x + groupWidth > width - kMargin) {
            x = kMargin;
            y += bandHeight + kGroupGap;
            bandHeight = 0;
        }
        for (int i = 0; i < tiles.size(); ++i) {
            tiles[i]->move(x + cells[i].x() * (cell + gap), y + cells[i].y() * (cell + gap));
            tiles[i]->show();
        }
        x += groupWidth + kGroupGap;
        bandHeight = qMax(bandHeight, groupHeight);
    }
    for (TTileItem *t : m_items)
        if (!t->isItemVisible())
            t->hide();
    // Filling at least the viewport lets the gradient reach the bottom under a few tiles; a taller
    // canvas makes the page scroll.
    m_canvas->resize(width, qMax(y + bandHeight + kMargin, m_scroll->viewport()->height()));
}
