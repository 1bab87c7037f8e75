/*
 * Shows a dataset in a table view and lays extra widgets over it: a footer with totals and a
 * second view that keeps the leftmost columns in place. The views, headers, delegate and footer
 * draw from one model, whose column list holds widths, visibility and captions; applyColumnsToView
 * pushes these into the header, and user resizing writes widths back. The current row travels both
 * ways between view and dataset, with m_syncing stopping the echo. Footer texts are cached until
 * m_footerDirty is raised. The overlays are positioned by hand, so geometry changes have to end in
 * layoutOverlays.
 */
#include "platform/ui/DBGrid.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QLocale>
#include <QMetaProperty>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>

#include <array>

namespace qui {

// ================================================================ footer

class GridFooter : public QWidget {
public:
    explicit GridFooter(TDBGrid *g) : QWidget(g), m_grid(g) { setAutoFillBackground(true); }

protected:
    // Lines the footer cells up with the header sections above them. Columns are addressed by
    // logical index throughout, which is also the index into m_footerTexts; only the x position
    // depends on whether the column scrolls or is frozen.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QPalette pal = palette();
        p.fillRect(rect(), pal.color(QPalette::Button));
        p.setPen(pal.color(QPalette::Mid));
        p.drawLine(0, 0, width(), 0);
        // Must run before the texts are read below. It returns at once when nothing has changed
        // since the last paint.
        m_grid->recomputeFooter();
        QHeaderView *h = m_grid->horizontalHeader();
        // The footer starts at the frame and runs under the row-number column too, so the first
        // cell begins after that column's width. With row numbers hidden it begins at 0.
        const int left = m_grid->verticalHeader()->isVisible() ? m_grid->verticalHeader()->width() : 0;
        const QList<int> frozen = m_grid->frozenLogical();
        const int frozenRight = left + m_grid->frozenWidth();
        auto cell = [&](int logical, int x) {
            const int w = h->sectionSize(logical);
            const QRect r(x, 1, w, height() - 1);
            p.setPen(pal.color(QPalette::Mid));
            p.drawLine(r.right(), r.top(), r.right(), r.bottom());
            // An index past the end of the list gives an empty string, and a column without a text
            // still gets its separator line.
            const QString text = m_grid->m_footerTexts.value(logical);
            if (text.isEmpty())
                return;
            Qt::Alignment a = Qt::AlignVCenter;
            // The kind is looked up by field name, regardless of case, because definitions are
            // kept per field and not per column. Fixed texts are centred; counts and sums go to
            // the right like numbers.
            const FooterKind kind = [&] {
                for (const auto &d : m_grid->m_footerDefs)
                    if (d.fieldName.compare(m_grid->column(logical).fieldName, Qt::CaseInsensitive) == 0)
                        return d.kind;
                return FooterKind::None;
            }();
            a |= kind == FooterKind::Text ? Qt::AlignHCenter : Qt::AlignRight;
            p.setPen(pal.color(QPalette::ButtonText));
            p.drawText(r.adjusted(3, 0, -4, 0), int(a), text);
        };
        // scrolling columns first, clipped right of the frozen ones
        p.save();
        // Without the clip a half-scrolled column would paint into the frozen ones. With a
        // row-number column of 40 and frozen columns of 100 in all, painting starts at x = 140.
        p.setClipRect(QRect(frozenRight, 0, width() - frozenRight, height()));
        for (int v = 0; v < h->count(); ++v) {
            const int logical = h->logicalIndex(v);
            if (h->isSectionHidden(logical) || frozen.contains(logical))
                continue;
            cell(logical, left + h->sectionViewportPosition(logical));
        }
        p.restore();
        // sectionPosition, unlike sectionViewportPosition above, ignores the horizontal scroll
        // offset, so these cells stay put while the others move. They are drawn after the restore
        // because the clip excludes their area.
        for (int logical : frozen)
            cell(logical, left + h->sectionPosition(logical));
    }

private:
    TDBGrid *m_grid;
};

// ================================================================ cells

namespace {

// The value a cell editor holds (its user property).
QVariant editorValue(const QWidget *editor)
{
    // For a line edit the user property is its text. A widget class that declares none yields an
    // invalid QVariant, which then also compares equal to the stored opening value.
    const QMetaProperty p = editor->metaObject()->userProperty();
    return p.isValid() ? p.read(editor) : QVariant();
}

// The property a cell editor keeps the value it opened with in.
const char *const kOpenedWith = "quiOpenedWith";

} // namespace

// Cells are painted straight from the model's texts: one elided line in the
// column's alignment. (The stock delegate lays every cell out as rich text,
// which costs more than the whole rest of a repaint.)
class GridDelegate : public QStyledItemDelegate {
public:
    GridDelegate(DataSetModel *model, TDBGrid *grid) : QStyledItemDelegate(grid), m_model(model), m_grid(grid) {}

    // The editor shows the cell's value, and keeps it to tell a typed one by.
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // The opening value is read back from the editor instead of the model, so a conversion the
        // editor makes while loading is not taken for typing by editorChanged. When the view
        // refreshes an open editor it comes through here again and the stored value is renewed.
        QStyledItemDelegate::setEditorData(editor, index);
        editor->setProperty(kOpenedWith, editorValue(editor));
    }

    // A column with an edit button: its line editor carries "…" at its end.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &opt, const QModelIndex &index) const override
    {
        QWidget *w = QStyledItemDelegate::createEditor(parent, opt, index);
        const int col = index.column();
        auto *edit = qobject_cast<QLineEdit *>(w);
        // Only a line edit can carry the button: a column whose stock editor is something else,
        // such as a spin box, keeps that editor unchanged. A null editor fails the cast and is
        // returned as it is.
        if (edit && col >= 0 && col < int(m_model->columns().size()) && m_model->columns()[size_t(col)].editButton) {
            QPixmap dots(16, 16);
            dots.fill(Qt::transparent);
            QPainter p(&dots);
            p.setPen(edit->palette().color(QPalette::Text));
            p.drawText(dots.rect(), Qt::AlignCenter, QStringLiteral("…"));
            // The painter has to finish before the pixmap is copied into the icon, since a pixmap
            // must not be shared while it is being painted on.
            p.end();
            QAction *button = edit->addAction(QIcon(dots), QLineEdit::TrailingPosition);
            button->setObjectName(QStringLiteral("editButton"));
            // The connection ends with the editor, which is its context object. The guarded
            // pointer covers the other case, a grid that goes away before the editor does.
            QPointer<TDBGrid> grid = m_grid;
            QObject::connect(button, &QAction::triggered, edit, [grid, col] {
                if (grid)
                    Q_EMIT grid->editButtonClicked(col);
            });
        }
        return w;
    }

    // An unselected cell fills no background, so the view's base colour shows through. The text
    // comes from the model by row and column, not from the style option, which is why no option is
    // initialised for it here.
    void paint(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &index) const override
    {
        // a tick box: the style's indicator, where a click finds it
        if (const int col = index.column(); col >= 0 && col < int(m_model->columns().size()) &&
                                            m_model->columns()[size_t(col)].checkBox) {
            QStyledItemDelegate::paint(p, opt, index);
            return;
        }
        const bool selected = opt.state & QStyle::State_Selected;
        const bool active = opt.state & QStyle::State_Active;
        const QPalette::ColorGroup cg = active ? QPalette::Active : QPalette::Inactive;
        if (selected)
            p->fillRect(opt.rect, opt.palette.brush(cg, QPalette::Highlight));
        const QString text = m_model->displayText(index.row(), index.column());
        if (!text.isEmpty()) {
            // Three pixels stay free on each side, so a cell 100 wide leaves 94 for the text, and
            // it is this width the fit is tested against.
            const QRect r = opt.rect.adjusted(3, 0, -3, 0);
            const Qt::Alignment align = m_model->columnAlignment(index.column());
            p->setPen(opt.palette.color(cg, selected ? QPalette::HighlightedText : QPalette::Text));
            p->drawText(r, int(align),
                        surelyFits(opt.font, text, r.width()) ? text
                                                              : opt.fontMetrics.elidedText(text, Qt::ElideRight, r.width()));
        }
        // The rectangle is drawn one pixel smaller because a one-pixel outline covers its right
        // and bottom edges as well; at full size it would spill into the neighbouring cells.
        if (opt.state & QStyle::State_HasFocus) {
            QPen pen(opt.palette.color(cg, QPalette::Highlight).darker(130));
            pen.setStyle(Qt::DotLine);
            p->setPen(pen);
            p->drawRect(opt.rect.adjusted(0, 0, -1, -1));
        }
    }

private:
    // True when text is certainly narrower than width: the sum of its
    // characters' advances (kept per font) with a pixel to spare. Eliding lays
    // the whole text out once more, and most cells fit; a text this cannot
    // vouch for is elided as before.
    bool surelyFits(const QFont &font, const QString &text, int width) const
    {
        // Both caches hold widths for m_font alone, so they are dropped together as soon as a cell
        // asks with another font.
        if (!(font == m_font)) {
            m_font = font;
            m_advances.clear();
            m_ascii.fill(-1);
        }
        const QFontMetricsF fm(m_font);
        // Starting at 1 gives the spare pixel. Five characters of 7 pixels add up to 36: they pass
        // in a width of 36, while at 35 the text goes through elidedText, which measures it
        // properly.
        qreal sum = 1;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            // Control characters, halves of surrogate pairs and combining marks have no useful
            // advance on their own, so adding them up would prove nothing. Such a text is left to
            // elidedText.
            if (u < 0x20 || c.isSurrogate() || c.isMark())
                return false;
            qreal a;
            // Characters below 128 use a plain array, where a negative entry means not measured
            // yet; the rest go through the hash.
            if (u < 128) {
                a = m_ascii[u];
                if (a < 0)
                    a = m_ascii[u] = fm.horizontalAdvance(c);
            } else {
                auto it = m_advances.constFind(u);
                if (it == m_advances.constEnd())
                    it = m_advances.insert(u, fm.horizontalAdvance(c));
                a = *it;
            }
            sum += a;
            // Stops at the first character that goes over, so a very long text in a narrow cell
            // costs only a few lookups.
            if (sum > width)
                return false;
        }
        return true;
    }

    DataSetModel *m_model;
    TDBGrid *m_grid;
    mutable QFont m_font;
    // Filled with -1 here as well as in surelyFits: when the first font asked for equals the
    // default m_font, the reset there does not run, and zeros would be taken for measured widths.
    mutable std::array<qreal, 128> m_ascii = [] {
        std::array<qreal, 128> a;
        a.fill(-1);
        return a;
    }();
    mutable QHash<char16_t, qreal> m_advances;
};

// ================================================================ row numbers

// The row-number column: plain numbers, its width from the largest number
// (the stock header measures a hundred sections for that).
class RowHeader : public QHeaderView {
public:
    explicit RowHeader(QWidget *parent) : QHeaderView(Qt::Vertical, parent)
    {
        setSectionResizeMode(QHeaderView::Fixed);
        setHighlightSections(false);
    }
    QSize sizeHint() const override
    {
        const int rows = model() ? model()->rowCount() : 0;
        // asked for on every change of the view's geometry: measured when the
        // number of digits or the font changes
        const int digits = int(QString::number(std::max(rows, 9)).size()) + 1;
        // The width is that of one digit more than the row count has: 250 rows measure "0000", and
        // an empty grid counts as 9 and measures "00". As the count is at least 2, an m_digits of
        // 0 never matches and forces a measurement.
        if (digits != m_digits) {
            m_digits = digits;
            m_digitsWidth = fontMetrics().horizontalAdvance(QString(digits, QLatin1Char('0')));
        }
        // The minimum width takes part so that a title set through setRowNoTitle still fits when
        // the numbers themselves are short.
        return {std::max(minimumWidth(), m_digitsWidth + 10), defaultSectionSize()};
    }

protected:
    void changeEvent(QEvent *e) override
    {
        // Zero is a value sizeHint never computes, so the next call measures with the new font or
        // style even if the number of digits is the same.
        if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange)
            m_digits = 0;
        QHeaderView::changeEvent(e);
    }

    void paintSection(QPainter *p, const QRect &rect, int logicalIndex) const override
    {
        const QPalette &pal = palette();
        p->fillRect(rect, pal.brush(QPalette::Button));
        p->setPen(pal.color(QPalette::Mid));
        p->drawLine(rect.topRight(), rect.bottomRight());
        p->drawLine(rect.bottomLeft(), rect.bottomRight());
        p->setPen(pal.color(QPalette::ButtonText));
        p->drawText(rect, int(Qt::AlignCenter), QString::number(logicalIndex + 1));
    }

private:
    mutable int m_digits = 0, m_digitsWidth = 0;
};

// ================================================================ header

GridHeader::GridHeader(TDBGrid *grid, QWidget *parent) : QHeaderView(Qt::Horizontal, parent), m_grid(grid)
{
    // The frozen view uses this class too, with itself as parent but with the same grid, so
    // titles, sort marks and clicks belong to the grid in both places. It turns moving off again,
    // because its column order is copied from the grid's header.
    setSectionsMovable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignCenter);
}

namespace {
// The spanning title of a column in a grid of two-level titles ("" for none).
QString spanOf(const TDBGrid *grid, int logical)
{
    // An empty result means a plain one-level title, which is how paintSection decides whether to
    // split the section. It also covers a section index outside the column list.
    if (!grid->multiTitle() || logical < 0 || logical >= grid->columnCount())
        return QString();
    return titleLevels(grid->column(logical).caption).span;
}
} // namespace

// The visual sections [first, last] around visual, all shown, that share its
// spanning title.
static void spanRange(const QHeaderView *h, const TDBGrid *grid, int visual, int &first, int &last)
{
    // Walks outwards from visual and stops at the first section that does not qualify. With titles
    // A, B, B, B, C and visual 2 the result is 1 to 3. A hidden B at 3 ends the run at 2, even if
    // another B follows it.
    const QString span = spanOf(grid, h->logicalIndex(visual));
    const auto shares = [&](int v) {
        const int l = h->logicalIndex(v);
        return l >= 0 && !h->isSectionHidden(l) && h->sectionSize(l) > 0 && spanOf(grid, l) == span;
    };
    first = last = visual;
    while (first > 0 && shares(first - 1))
        --first;
    while (last + 1 < h->count() && shares(last + 1))
        ++last;
}

// Sections that share a spanning title each draw the whole of it at the same rectangle, so
// repainting any one of them leaves the title complete. The section's own title, sort marker and
// order number then go into the part below.
void GridHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = rect;
    opt.section = logicalIndex;
    opt.text = model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
    const QString span = spanOf(m_grid, logicalIndex);
    if (!span.isEmpty()) {
        // the spanning title over the neighbours that share it, the column's
        // own title below
        const TitleLevels levels = titleLevels(m_grid->column(logicalIndex).caption);
        const int spanLines = int(span.count(QLatin1Char('\n'))) + 1;
        const int ownLines = int(levels.own.count(QLatin1Char('\n'))) + 1;
        // The height is divided by the number of text lines on each level: with 60 pixels, a
        // spanning title of one line and an own title of two, the upper part gets 20 and the lower
        // 40.
        const int top = rect.height() * spanLines / (spanLines + ownLines);
        int first = 0, last = 0;
        spanRange(this, m_grid, visualIndex(logicalIndex), first, last);
        // The edges come from the outermost sections of the run, not from rect, and x0 may be
        // negative when the grid is scrolled. The title therefore stays centred over the whole
        // group instead of jumping with the visible part.
        const int x0 = sectionViewportPosition(this->logicalIndex(first));
        const int x1 = sectionViewportPosition(this->logicalIndex(last)) + sectionSize(this->logicalIndex(last));
        QStyleOptionHeader spanOpt;
        initStyleOption(&spanOpt);
        spanOpt.rect = QRect(x0, rect.top(), x1 - x0, top);
        spanOpt.text = span;
        spanOpt.textAlignment = Qt::AlignCenter;
        spanOpt.state |= QStyle::State_Enabled | QStyle::State_Raised;
        spanOpt.position = QStyleOptionHeader::Middle;
        painter->save();
        style()->drawControl(QStyle::CE_Header, &spanOpt, painter, this);
        painter->restore();
        // From here on opt describes only the lower part, so the sort marker and the number drawn
        // further down sit beside the column's own title.
        opt.rect = QRect(rect.left(), rect.top() + top, rect.width(), rect.height() - top);
        opt.text = levels.own;
    }
    opt.textAlignment = Qt::AlignCenter;
    opt.iconAlignment = Qt::AlignVCenter;
    opt.state |= QStyle::State_Enabled | QStyle::State_Raised;
    const int visual = visualIndex(logicalIndex);
    opt.position = count() == 1 ? QStyleOptionHeader::OnlyOneSection
                   : visual == 0 ? QStyleOptionHeader::Beginning
                   : visual == count() - 1 ? QStyleOptionHeader::End
                                           : QStyleOptionHeader::Middle;
    // Stays -1 for a column that is not sorted by. Otherwise it is the zero-based place in the
    // sort list, shown from 1 and only when there is more than one sort column.
    int order = -1;
    const QString field = logicalIndex < m_grid->columnCount() ? m_grid->column(logicalIndex).fieldName : QString();
    const QList<SortMark> marks = m_grid->sortMarks();
    for (int i = 0; i < marks.size(); ++i)
        if (marks[i].fieldName.compare(field, Qt::CaseInsensitive) == 0) {
            order = i;
            // the marker points up for an ascending column
            opt.sortIndicator = marks[i].ascending ? QStyleOptionHeader::SortUp : QStyleOptionHeader::SortDown;
        }
    painter->save();
    style()->drawControl(QStyle::CE_Header, &opt, painter, this);
    painter->restore(); // the style may leave a clip behind
    if (order >= 0 && marks.size() > 1) {
        // the position of the column among the sort columns
        painter->save();
        // A font set in pixels reports a point size of -1, so the reduction to three quarters has
        // a branch for each unit. In pixels 12 becomes 9, and 8 would become 6 but is held at 7.
        QFont f = font();
        if (f.pointSizeF() > 0)
            f.setPointSizeF(f.pointSizeF() * 0.75);
        else
            f.setPixelSize(std::max(7, f.pixelSize() * 3 / 4));
        painter->setFont(f);
        painter->setPen(opt.palette.color(QPalette::ButtonText));
        painter->drawText(opt.rect.adjusted(0, 0, -18, 0), int(Qt::AlignRight | Qt::AlignVCenter), QString::number(order + 1));
        painter->restore();
    }
}

namespace {
// The measured size of a title by its text, font and style, shared by every
// grid: a window opened again, or another window with the same columns,
// measures no title twice. Dropped when a header's style changes.
QHash<QString, QSize> &titleSizes()
{
    static QHash<QString, QSize> sizes;
    return sizes;
}
} // namespace

QSize GridHeader::sectionSizeFromContents(int logicalIndex) const
{
    const QString text = model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
    // the style's sort indicator changes the size of its section alone
    const bool plain = !isSortIndicatorShown() || sortIndicatorSection() != logicalIndex;
    QString key;
    if (plain) {
        // The size depends on font, style and text alone, so the column and grid do not enter the
        // key. The separator character keeps the end of one part from running into the start of
        // the next.
        key = font().key() + QChar(0x1f) + QString::number(quintptr(style()), 16) + QChar(0x1f) + text;
        if (const auto it = titleSizes().constFind(key); it != titleSizes().constEnd())
            return *it;
    }
    QSize s = QHeaderView::sectionSizeFromContents(logicalIndex);
    // room for every title line
    const int lines = int(text.count(QLatin1Char('\n'))) + 1;
    // A font height of 16 and a title of three lines ask for at least 56 pixels. The raised height
    // is what goes into the cache, so a hit needs no further correction.
    s.setHeight(std::max(s.height(), fontMetrics().height() * lines + 8));
    if (plain)
        titleSizes().insert(key, s);
    return s;
}

void GridHeader::changeEvent(QEvent *e)
{
    // Cleared before the base class handles the event, so that a size asked for during that
    // handling is not answered from the old style. The table is shared, so other grids measure
    // their titles again too.
    if (e->type() == QEvent::StyleChange)
        titleSizes().clear();
    QHeaderView::changeEvent(e);
}

void GridHeader::mousePressEvent(QMouseEvent *e)
{
    // The modifiers are taken at the press, so letting go of Ctrl before the mouse button still
    // counts as a Ctrl click in titleClick.
    m_pressMods = e->modifiers();
    m_pressPos = e->position().toPoint();
    m_pressSection = logicalIndexAt(m_pressPos);
    QHeaderView::mousePressEvent(e);
}

void GridHeader::mouseReleaseEvent(QMouseEvent *e)
{
    const int section = m_pressSection;
    const QPoint pos = e->position().toPoint();
    // The base class first completes a column move or resize that may be under way. What remains
    // counts as a click only with the left button, in the section that was pressed, and with less
    // movement than a drag needs. Resetting m_pressSection keeps a release without a press from
    // sorting.
    QHeaderView::mouseReleaseEvent(e);
    m_pressSection = -1;
    if (e->button() != Qt::LeftButton || section < 0 || logicalIndexAt(pos) != section ||
        (pos - m_pressPos).manhattanLength() >= QApplication::startDragDistance())
        return;
    // not on the resize handle at either edge of the section
    const int x = pos.x(), start = sectionViewportPosition(section), end = start + sectionSize(section);
    // For a section that starts at 100 and is 80 wide, clicks from x = 104 to 176 sort. A section
    // narrower than 8 pixels has no such range and cannot be sorted by clicking.
    if (x - start < 4 || end - x < 4)
        return;
    m_grid->titleClick(section, m_pressMods);
}

// ================================================================ grid

TDBGrid::TDBGrid(QWidget *parent) : QTableView(parent), m_model(new DataSetModel(this))
{
    m_header = new GridHeader(this, this);
    setHorizontalHeader(m_header);
    setVerticalHeader(new RowHeader(this));
    setModel(m_model);
    setItemDelegate(new GridDelegate(m_model, this));
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    setVerticalScrollMode(ScrollPerPixel);
    setHorizontalScrollMode(ScrollPerPixel);
    setWordWrap(false);
    setAlternatingRowColors(false);
    setTabKeyNavigation(true);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    // Allows any width the column list asks for. With the style's minimum in force a narrower
    // column would be widened, and its stored width would no longer match the header.
    horizontalHeader()->setMinimumSectionSize(0);

    m_footer = new GridFooter(this);
    m_footer->hide();

    // the row-number title is drawn on the corner button
    for (QAbstractButton *b : findChildren<QAbstractButton *>(QString(), Qt::FindDirectChildrenOnly))
        if (QString::fromLatin1(b->metaObject()->className()) == QLatin1String("QTableCornerButton")) {
            // QTableView offers no access to its corner button, so it is found by its class name
            // among the direct children. The filter lets eventFilter take over its painting.
            m_corner = b;
            b->installEventFilter(this);
        }

    connect(m_model, &DataSetModel::columnsReset, this, &TDBGrid::onColumnsReset);
    // Only marks the texts as out of date. The sums are formed when the footer is next painted or
    // footerText is called, so a burst of changes costs one pass over the rows.
    connect(m_model, &DataSetModel::contentsChanged, this, [this] {
        m_footerDirty = true;
        if (m_footerVisible)
            m_footer->update();
    });
    connect(m_model, &DataSetModel::currentRowChanged, this, &TDBGrid::onDataSetRow);
    // Taken before the reset, because the header forgets the order of its sections when the model
    // is reset.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_savedOrder = displayOrder(); });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        // a requery keeps the operator's column order and widths
        if (m_savedOrder.size() == columnCount())
            for (int v = 0; v < m_savedOrder.size(); ++v) {
                // Fills the places from the left, so sections already placed are not disturbed.
                // With a saved order of 2, 0, 1 and a header back at 0, 1, 2, section 2 moves to
                // the front, and the other two are then already right.
                const int from = horizontalHeader()->visualIndex(m_savedOrder[v]);
                if (from != v && from >= 0)
                    horizontalHeader()->moveSection(from, v);
            }
        applyColumnsToView();
        // The reset has also dropped the current cell, so the view is set on the dataset's row
        // again; -1 leaves it without one.
        onDataSetRow(dataSet() ? dataSet()->recNo() : -1);
    });
    // Connected after m_footer is made, since both slots use it without a check.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &TDBGrid::onSectionResized);
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, &TDBGrid::onSectionMoved);
    // The footer is not part of the viewport and does not move with it, so it has to be repainted
    // at the new offset.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (m_footerVisible)
            m_footer->update();
    });
}

// The model, headers, delegate, footer and frozen view are Qt children of the grid and are
// destroyed with it.
TDBGrid::~TDBGrid() = default;

void TDBGrid::setDataSet(qdb::DataSet *ds) { m_model->setDataSet(ds); }
qdb::DataSet *TDBGrid::dataSet() const { return m_model->dataSet(); }

void TDBGrid::setColumns(const std::vector<GridColumn> &cols)
{
    m_savedOrder.clear();
    m_model->setColumns(cols);
}

void TDBGrid::clearColumns() { m_model->clearColumns(); }
int TDBGrid::columnCount() const { return int(m_model->columns().size()); }
// The index is not checked here or in the callers' behalf: it must be a logical one from 0 to
// columnCount() - 1, not a visual position.
const GridColumn &TDBGrid::column(int logical) const { return m_model->columns()[size_t(logical)]; }
GridColumn &TDBGrid::column(int logical) { return m_model->column(logical); }
int TDBGrid::columnByField(const QString &fieldName) const { return m_model->columnForField(fieldName); }

QList<int> TDBGrid::displayOrder() const
{
    QList<int> order;
    const QHeaderView *h = horizontalHeader();
    for (int v = 0; v < h->count(); ++v)
        order << h->logicalIndex(v);
    return order;
}

void TDBGrid::moveColumn(int fromVisual, int toVisual) { horizontalHeader()->moveSection(fromVisual, toVisual); }

void TDBGrid::setColumnVisible(int logical, bool visible)
{
    // The column list is changed along with the view, because applyColumnsToView would otherwise
    // bring back the old state at the next reset. Hiding a frozen column lets the next visible one
    // take its place, hence updateFrozen.
    column(logical).visible = visible;
    setColumnHidden(logical, !visible);
    updateFrozen();
}

void TDBGrid::refreshColumns()
{
    // To be called after columns were changed in place through column(), which by itself tells the
    // view nothing. The signal makes the headers fetch their titles again.
    applyColumnsToView();
    m_model->headerDataChanged(Qt::Horizontal, 0, std::max(0, columnCount() - 1));
}

void TDBGrid::onColumnsReset()
{
    // a new column list starts in its own order
    QHeaderView *h = horizontalHeader();
    // After step v the sections 0 to v stand at their own places, so at the end visual and logical
    // positions agree. Each move passes through onSectionMoved, so columnsChanged may be heard
    // several times before the final one below.
    for (int v = 0; v < h->count(); ++v) {
        const int from = h->visualIndex(v);
        if (from != v && from >= 0)
            h->moveSection(from, v);
    }
    m_savedOrder.clear();
    applyColumnsToView();
    onDataSetRow(dataSet() ? dataSet()->recNo() : -1);
    Q_EMIT columnsChanged();
}

void TDBGrid::applyColumnsToView()
{
    // Setting widths calls onSectionResized. Under this flag it does not write them back to the
    // column list or announce a change that only repeats what the list already says.
    m_applying = true;
    for (int c = 0; c < columnCount(); ++c) {
        const GridColumn &col = column(c);
        // Hiding or showing comes before the width test, because a hidden section reports a size
        // of 0. A hidden column's width stays in the list until the column is shown again.
        setColumnHidden(c, !col.visible);
        if (horizontalHeader()->sectionSize(c) != col.width && col.visible)
            setColumnWidth(c, col.width);
    }
    m_applying = false;
    m_footerDirty = true;
    updateFrozen();
    updateGeometries();
}

void TDBGrid::onSectionResized(int logical, int, int newSize)
{
    // Hiding a column arrives here as a resize to 0; storing that would lose the width it should
    // have when shown again.
    if (!m_applying && logical >= 0 && logical < columnCount() && newSize > 0) {
        column(logical).width = newSize;
        Q_EMIT columnsChanged();
    }
    // The frozen view reports this change in turn, but its handler compares the sizes and finds
    // them equal, so the exchange ends there.
    if (m_frozen)
        m_frozen->setColumnWidth(logical, newSize);
    layoutOverlays();
    m_footer->update();
}

void TDBGrid::onSectionMoved()
{
    updateFrozen();
    m_footer->update();
    Q_EMIT columnsChanged();
}

void TDBGrid::setReadOnly(bool ro)
{
    m_model->setReadOnly(ro);
    // The selection behaviour set next is also read by onDataSetRow: a read-only grid selects the
    // whole current row, an editable one just the current cell.
    setEditTriggers(ro ? NoEditTriggers : (DoubleClicked | EditKeyPressed | AnyKeyPressed | SelectedClicked));
    setSelectionBehavior(ro ? SelectRows : SelectItems);
}

bool TDBGrid::isReadOnly() const { return m_model->isReadOnly(); }

// ---------------------------------------------------------------- current row

int TDBGrid::currentRow() const { return currentIndex().isValid() ? currentIndex().row() : -1; }

void TDBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    qdb::DataSet *ds = dataSet();
    // Moving within a row leaves the dataset alone, as does a change that onDataSetRow itself is
    // making. Only a real change of row goes on to setRecNo.
    if (m_syncing || !ds || !ds->active() || !current.isValid() || current.row() == ds->recNo())
        return;
    // Moving the dataset makes it announce its new row, which leads to onDataSetRow. The flag
    // turns that call away, and also the nested currentChanged from the setCurrentIndex below.
    m_syncing = true;
    try {
        ds->setRecNo(current.row());
    } catch (const qdb::DbError &e) {
        // the row being left could not be posted: stay on it
        DataSetModel::reportError(e.message());
        const int back = ds->recNo();
        if (back >= 0)
            setCurrentIndex(m_model->index(back, std::max(0, current.column())));
    }
    m_syncing = false;
}

void TDBGrid::onDataSetRow(int row)
{
    if (m_syncing)
        return;
    m_syncing = true;
    // Callers pass -1 when there is no dataset, and a row the model does not have is treated the
    // same way: the view is left without a current cell.
    if (row < 0 || row >= m_model->rowCount()) {
        selectionModel()->clearCurrentIndex();
    } else if (currentRow() != row) {
        // Keeps the operator's column when the row changes. If there is none or it is hidden, the
        // leftmost visible column in display order is taken.
        int col = currentIndex().isValid() ? currentIndex().column() : -1;
        if (col < 0 || isColumnHidden(col))
            for (int v = 0; v < horizontalHeader()->count(); ++v)
                if (!isColumnHidden(horizontalHeader()->logicalIndex(v))) {
                    col = horizontalHeader()->logicalIndex(v);
                    break;
                }
        // With every column hidden col is still -1, and the current cell is left as it was.
        if (col >= 0)
            selectionModel()->setCurrentIndex(m_model->index(row, col), QItemSelectionModel::ClearAndSelect |
                                                                            (selectionBehavior() == SelectRows
                                                                                 ? QItemSelectionModel::Rows
                                                                                 : QItemSelectionModel::NoUpdate));
    }
    m_syncing = false;
}

void TDBGrid::keyPressEvent(QKeyEvent *e)
{
    // Up on the first row lets the dataset try to move above it: it sets its
    // begin-of-data flag, and the next Up leaves the grid.
    if (e->key() == Qt::Key_Up && e->modifiers() == Qt::NoModifier && state() != EditingState) {
        qdb::DataSet *ds = dataSet();
        // The test also takes in -1, the answer of currentRow() when there is no current cell, so
        // an empty grid passes Up to the dataset as well.
        if (ds && ds->active() && currentRow() <= 0) {
            try {
                ds->prior();
            } catch (const qdb::DbError &err) {
                DataSetModel::reportError(err.message());
            }
            e->accept();
            return;
        }
    }
    // In an empty grid currentRow() and rowCount() - 1 are both -1, so Down adds the first row
    // there too.
    if (m_allowAppend && !isReadOnly() && e->modifiers() == Qt::NoModifier &&
        (e->key() == Qt::Key_Insert || (e->key() == Qt::Key_Down && currentRow() == m_model->rowCount() - 1))) {
        qdb::DataSet *ds = dataSet();
        if (ds && ds->active()) {
            try {
                // Down on a new row in which nothing has been entered adds no further one, so a
                // held key does not pile up empty rows. The key is used up all the same, as it is
                // after a reported error.
                if (e->key() == Qt::Key_Insert)
                    ds->insert();
                else if (!(ds->state() == qdb::DataSet::Insert && !ds->modified()))
                    ds->append();
            } catch (const qdb::DbError &err) {
                DataSetModel::reportError(err.message());
            }
            e->accept();
            return;
        }
    }
    if (m_enterLikeTab && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
        e->modifiers() == Qt::NoModifier) {
        // from a cell's editor the key arrives here too: closing the editor moves on (closeEditor)
        if (state() != EditingState)
            moveLikeTab();
        e->accept();
        return;
    }
    if (m_findDialog && e->matches(QKeySequence::Find)) {
        showFindDialog();
        e->accept();
        return;
    }
    QTableView::keyPressEvent(e);
}

void TDBGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    QTableView::closeEditor(editor, hint);
    // Enter in an editor writes its value and closes it with this hint: then on
    // to the next cell. Not from in here: writing the value may have run a
    // dialog (a unit or goods to choose) whose editor handling is not done yet.
    if (m_enterLikeTab && hint == QAbstractItemDelegate::SubmitModelCache)
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Another editor may have been opened by the time the queued call runs, and moving
                // on would then take the operator out of it.
                if (state() != EditingState)
                    moveLikeTab();
            },
            Qt::QueuedConnection);
}

QWidget *TDBGrid::openEditor() const
{
    // The view answers indexWidget with the editor open on that cell. The result is null unless
    // the current cell is being edited, and the editor methods below then do nothing or report no
    // change.
    const QModelIndex at = currentIndex();
    return state() == EditingState && at.isValid() ? indexWidget(at) : nullptr;
}

bool TDBGrid::editorChanged() const
{
    const QWidget *editor = openEditor();
    // Values are compared, not keystrokes: a text that was altered and typed back to what it was
    // counts as unchanged.
    return editor && editorValue(editor) != editor->property(kOpenedWith);
}

void TDBGrid::discardEditor()
{
    if (QWidget *editor = openEditor()) {
        // (the delegate would write the value as the editor loses the focus)
        editor->removeEventFilter(itemDelegateForIndex(currentIndex()));
        // Calls the base class directly with no hint, so nothing is written and the current cell
        // does not move on.
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void TDBGrid::commitEditor()
{
    if (QWidget *editor = openEditor()) {
        // The value is written first, because closing releases the editor and there would be
        // nothing left to read.
        commitData(editor);
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void TDBGrid::holdEditor(bool on)
{
    QWidget *editor = openEditor();
    if (!editor)
        return;
    // The delegate watches the editor through an event filter and closes it on Enter, Tab or loss
    // of focus. With the filter off the editor stays open while something else has the focus. The
    // call with false must follow while the same cell is still current, since editor and delegate
    // are both looked up from it.
    QAbstractItemDelegate *delegate = itemDelegateForIndex(currentIndex());
    if (on)
        editor->removeEventFilter(delegate);
    else
        editor->installEventFilter(delegate);
}

void TDBGrid::moveLikeTab()
{
    // The key goes straight to the base class and not through keyPressEvent above. Tab order,
    // wrapping to the next row and skipping of hidden columns are thus the view's own.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QTableView::keyPressEvent(&tab);
}

// ---------------------------------------------------------------- footer

void TDBGrid::setFooterVisible(bool on)
{
    // Set before the geometry is worked out, because footerHeight answers from this flag.
    m_footerVisible = on;
    m_footer->setVisible(on);
    m_footerDirty = true;
    updateGeometries();
    layoutOverlays();
}

void TDBGrid::setFooter(const QString &fieldName, FooterKind kind, const QString &text)
{
    // There is at most one definition per field, matched regardless of case; a second call
    // replaces the first. A field that no column shows may be given too: recomputeFooter passes
    // over it until such a column exists.
    for (auto &d : m_footerDefs)
        if (d.fieldName.compare(fieldName, Qt::CaseInsensitive) == 0) {
            d.kind = kind;
            d.text = text;
            m_footerDirty = true;
            m_footer->update();
            return;
        }
    m_footerDefs.push_back({fieldName, kind, text});
    m_footerDirty = true;
    m_footer->update();
}

void TDBGrid::clearFooters()
{
    m_footerDefs.clear();
    m_footerDirty = true;
    m_footer->update();
}

// Zero while hidden, so the geometry code can subtract it without asking whether there is a
// footer.
int TDBGrid::footerHeight() const { return m_footerVisible ? fontMetrics().height() + 8 : 0; }

void TDBGrid::recomputeFooter() const
{
    if (!m_footerDirty)
        return;
    // Lowered before the work, not after it: a change reported while the sums are being formed
    // raises it again and is not lost.
    m_footerDirty = false;
    m_footerTexts = QStringList();
    // One empty entry per column, so that the assignments by column index below have a place to
    // go.
    for (int c = 0; c < columnCount(); ++c)
        m_footerTexts << QString();
    qdb::DataSet *ds = dataSet();
    struct Sum {
        int column, fieldIndex;
        const qdb::Field *field;
        QString text;
    };
    std::vector<Sum> sums;
    for (const auto &d : m_footerDefs) {
        const int c = columnByField(d.fieldName);
        if (c < 0)
            continue;
        switch (d.kind) {
        case FooterKind::None: break;
        case FooterKind::Text: m_footerTexts[c] = d.text; break;
        case FooterKind::Count: m_footerTexts[c] = QString::number(m_model->rowCount()); break;
        case FooterKind::Sum:
            // c is the column's place in the grid and f->index() the field's place in the dataset.
            // Both are kept, because the totals are asked for by field and shown by column.
            if (const qdb::Field *f = m_model->field(c); f && ds)
                sums.push_back({c, f->index(), f, QString()});
            break;
        }
    }
    if (sums.empty())
        return;
    // the exact sum, shown in the column's display format: a masked price stays
    // masked; a sum too large to hold shows as such, never as a wrong number
    // (every column in one pass over the rows)
    std::vector<int> fields;
    for (const Sum &s : sums)
        fields.push_back(s.fieldIndex);
    // ds cannot be null here, since a column joins sums only when there is a dataset. The totals
    // come in the order of fields, which is the order of sums.
    const std::vector<qdb::DecimalSum> totals = ds->columnSums(fields);
    for (size_t i = 0; i < sums.size(); ++i) {
        Sum &s = sums[i];
        // Each total has its own try, so one column that overflows shows the hash signs while the
        // others keep their totals.
        try {
            const QVariant total = QVariant::fromValue(totals[i].result());
            s.text = qdb::Field::formatValue(total, qdb::FieldType::Decimal, s.field->displayFormat);
        } catch (const qdb::DbError &) {
            s.text = QStringLiteral("#####");
        }
        m_footerTexts[s.column] = s.text;
    }
}

QString TDBGrid::footerText(int logical) const
{
    recomputeFooter();
    return m_footerTexts.value(logical);
}

// ---------------------------------------------------------------- frozen columns

void TDBGrid::setMultiTitle(bool on)
{
    if (m_multiTitle == on)
        return;
    m_multiTitle = on;
    horizontalHeader()->viewport()->update();
    if (m_frozen)
        m_frozen->horizontalHeader()->viewport()->update();
}

void TDBGrid::setFrozenCols(int n)
{
    // With zero or less nothing is frozen. A frozen view that was already made is then hidden by
    // updateFrozen and kept for later use.
    m_frozenCols = std::max(0, n);
    updateFrozen();
}

bool TDBGrid::needsFrozenView() const
{
    // The columns that stay in place are a second view over the first ones,
    // made once the grid is laid out and its columns do not fit: while nothing
    // scrolls sideways the grid's own cells are the same.
    return m_frozenCols > 0 && isVisible() && horizontalScrollBar()->maximum() > 0 && !frozenLogical().isEmpty();
}

void TDBGrid::makeFrozenView()
{
    {
        m_frozen = new QTableView(this);
        auto *fh = new GridHeader(this, m_frozen);
        m_frozen->setHorizontalHeader(fh);
        m_frozen->setVerticalHeader(new RowHeader(m_frozen));
        // everything that touches each row is set before the rows arrive
        m_frozen->verticalHeader()->hide();
        m_frozen->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
        m_frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_frozen->setVerticalScrollMode(ScrollPerPixel);
        m_frozen->setFrameShape(QFrame::NoFrame);
        m_frozen->setWordWrap(false);
        m_frozen->setEditTriggers(NoEditTriggers);
        m_frozen->setFocusPolicy(Qt::NoFocus);
        // opaque, so that the grid leaves the cells it covers unpainted
        m_frozen->setAutoFillBackground(true);
        fh->setSectionsMovable(false);
        fh->setMinimumSectionSize(0);
        m_frozen->setModel(m_model);
        m_frozen->setItemDelegate(itemDelegate());
        // Sharing the selection gives both views the same current cell and highlight. It has to
        // come after setModel, which installs a selection model of its own.
        m_frozen->setSelectionModel(selectionModel());
        viewport()->stackUnder(m_frozen);
        // The two scroll bars drive each other. This comes to rest because a bar given the value
        // it already has emits no signal.
        connect(verticalScrollBar(), &QScrollBar::valueChanged, m_frozen->verticalScrollBar(),
                &QScrollBar::setValue);
        connect(m_frozen->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(),
                &QScrollBar::setValue);
        connect(m_frozen, &QTableView::doubleClicked, this, &QTableView::doubleClicked);
        // Clicks on the frozen cells are carried over to the grid, which keeps the keyboard focus
        // and does the editing.
        connect(m_frozen, &QTableView::clicked, this, [this](const QModelIndex &i) { setCurrentIndex(i); });
        // a frozen column resized by the operator; the columns the frozen view
        // hides (to size 0) keep their width in the grid
        connect(fh, &QHeaderView::sectionResized, this, [this, fh](int logical, int, int size) {
            // The comparison of sizes ends the loop with onSectionResized, which passes the grid's
            // widths to the frozen view.
            if (size > 0 && !fh->isSectionHidden(logical) && horizontalHeader()->sectionSize(logical) != size)
                setColumnWidth(logical, size);
        });
    }
}

QList<int> TDBGrid::frozenLogical() const
{
    QList<int> out;
    if (m_frozenCols <= 0)
        return out;
    const QHeaderView *h = horizontalHeader();
    // Takes the first visible columns in display order. With two to freeze, an order of 3, 0, 1, 2
    // and column 0 hidden, the result is 3 and 1.
    for (int v = 0; v < h->count() && out.size() < m_frozenCols; ++v) {
        const int l = h->logicalIndex(v);
        if (!h->isSectionHidden(l))
            out << l;
    }
    // every column frozen: nothing would scroll, freeze nothing
    int visible = 0;
    // Here v serves as a logical index; as only the number of visible sections matters, the order
    // makes no difference. With three of them visible, freezing three or more gives an empty list.
    for (int v = 0; v < h->count(); ++v)
        visible += h->isSectionHidden(v) ? 0 : 1;
    if (out.size() >= visible)
        out.clear();
    return out;
}

int TDBGrid::frozenWidth() const
{
    int w = 0;
    for (int l : frozenLogical())
        w += horizontalHeader()->sectionSize(l);
    return w;
}

void TDBGrid::updateFrozen()
{
    bool made = false;
    // The view is made at the first real need and then kept. Until then a call from a grid that is
    // hidden or does not scroll sideways ends here.
    if (!m_frozen) {
        if (!needsFrozenView())
            return;
        makeFrozenView();
        made = true;
    }
    const QList<int> frozen = frozenLogical();
    QHeaderView *fh = m_frozen->horizontalHeader();
    const QHeaderView *h = horizontalHeader();
    // The order of all sections is copied, hidden ones included, so that the visible few appear in
    // the same sequence as in the grid.
    for (int v = 0; v < h->count(); ++v) {
        const int l = h->logicalIndex(v);
        const int from = fh->visualIndex(l);
        if (from != v && from >= 0)
            fh->moveSection(from, v);
    }
    for (int c = 0; c < m_model->columnCount(); ++c) {
        m_frozen->setColumnHidden(c, !frozen.contains(c));
        if (frozen.contains(c))
            m_frozen->setColumnWidth(c, h->sectionSize(c));
    }
    m_frozen->setVisible(!frozen.isEmpty());
    layoutOverlays();
    // The connected scroll bars pass on changes only, so a view made over a grid that is already
    // scrolled must be given the position once.
    if (made) // on the rows the grid shows
        m_frozen->verticalScrollBar()->setValue(verticalScrollBar()->value());
}

void TDBGrid::layoutOverlays()
{
    // isHidden, not isVisible: the first layout runs while the grid is being
    // shown, before anything in it counts as visible
    const int fw = frameWidth();
    const int vh = verticalHeader()->isHidden() ? 0 : verticalHeader()->width();
    const int hh = horizontalHeader()->isHidden() ? 0 : horizontalHeader()->height();
    const int footer = footerHeight();
    if (m_frozen && !m_frozen->isHidden()) {
        // With a frame of 1, row numbers 40 wide, a header of 24, a viewport of 300 and a footer
        // of 22, the view sits at 41, 1 and is 302 high.
        m_frozen->setGeometry(fw + vh, fw, frozenWidth(), hh + viewport()->height() - footer);
        m_frozen->horizontalHeader()->setFixedHeight(hh);
        m_frozen->raise();
    }
    if (m_footerVisible) {
        // With the same numbers the footer's top is at 303, exactly where the frozen view ends. It
        // covers the bottom of the viewport and does not shrink it, which is why updateGeometries
        // and scrollTo have to allow for its height.
        m_footer->setGeometry(fw, fw + hh + viewport()->height() - footer, vh + viewport()->width(), footer);
        m_footer->raise();
        m_footer->update();
    }
}

void TDBGrid::updateGeometries()
{
    QTableView::updateGeometries();
    if (m_footerVisible) {
        // the last rows must scroll clear of the footer
        const int content = verticalHeader()->length();
        // The base class has set the range for the whole viewport height. With 100 rows of 24, a
        // viewport of 300 and a footer of 22, 278 pixels are free and the largest value becomes
        // 2122. These are pixels, so the sum depends on the per-pixel scroll mode set in the
        // constructor.
        const int avail = viewport()->height() - footerHeight();
        verticalScrollBar()->setRange(0, std::max(0, content - avail));
        verticalScrollBar()->setPageStep(std::max(1, avail));
    }
    // The base call above has just brought the horizontal range up to date, and needsFrozenView
    // reads it, so a grid that has become too narrow for its columns gets its frozen view here.
    if (!m_frozen && m_frozenCols > 0 && needsFrozenView())
        updateFrozen(); // lays the overlays out
    else
        layoutOverlays();
}

void TDBGrid::setEmptyText(const QString &text)
{
    m_emptyText = text;
    viewport()->update();
}

void TDBGrid::paintEvent(QPaintEvent *e)
{
    QTableView::paintEvent(e);
    // The text is drawn over the finished, empty cell area, and only while the model has no rows.
    if (m_emptyText.isEmpty() || !model() || model()->rowCount() > 0)
        return;
    QPainter p(viewport());
    p.setPen(palette().color(QPalette::Disabled, QPalette::Text));
    const QRect r = viewport()->rect().adjusted(16, 16, -16, -16);
    p.drawText(r, Qt::AlignCenter | Qt::TextWordWrap, m_emptyText);
}

void TDBGrid::showEvent(QShowEvent *e)
{
    QTableView::showEvent(e);
    // laid out: the frozen columns' view, when they need one
    if (!m_frozen && m_frozenCols > 0)
        updateFrozen();
}

void TDBGrid::resizeEvent(QResizeEvent *e)
{
    QTableView::resizeEvent(e);
    layoutOverlays();
}

void TDBGrid::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    QTableView::scrollTo(index, hint);
    if (!index.isValid())
        return;
    const QRect r = visualRect(index);
    const int avail = viewport()->height() - footerHeight();
    // The base class counts a cell behind the footer as visible. With 278 pixels free and a cell
    // whose bottom is at 290 the view scrolls 13 further, which puts the bottom at 277, just above
    // the footer.
    if (r.bottom() > avail)
        verticalScrollBar()->setValue(verticalScrollBar()->value() + r.bottom() - avail + 1);
    const int fwid = frozenWidth();
    // A cell whose left edge is at 40 under frozen columns 100 wide is moved right by 60. Frozen
    // columns are left out, since they are in sight at any scroll position.
    if (fwid > 0 && !frozenLogical().contains(index.column()) && r.left() < fwid)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - (fwid - r.left()));
}

// ---------------------------------------------------------------- sorting

void TDBGrid::titleClick(int logical, Qt::KeyboardModifiers mods)
{
    if (!m_autoSort || logical < 0 || logical >= columnCount())
        return;
    const QString field = column(logical).fieldName;
    if (!m_model->field(logical))
        return; // a column without a field cannot be sorted
    QList<SortMark> marks = m_sortMarks;
    int at = -1;
    for (int i = 0; i < marks.size(); ++i)
        if (marks[i].fieldName.compare(field, Qt::CaseInsensitive) == 0)
            at = i;
    // Ctrl adds the column at the end of the sort list, ascending, or turns its direction in
    // place, so the order of the sort columns is kept.
    if (m_multiSort && (mods & Qt::ControlModifier)) {
        if (at >= 0)
            marks[at].ascending = !marks[at].ascending;
        else
            marks.push_back({field, true});
    } else if (at >= 0 && marks.size() == 1) {
        marks[0].ascending = !marks[0].ascending;
    } else {
        // A plain click reduces several marks to this one. With A ascending and B descending, a
        // click on B leaves B alone, ascending; a column not yet marked starts ascending.
        const bool asc = at >= 0 ? !marks[at].ascending : true;
        marks = {SortMark{field, asc}};
    }
    setSortMarks(marks);
}

void TDBGrid::setSortMarks(const QList<SortMark> &marks)
{
    m_sortMarks = marks;
    horizontalHeader()->viewport()->update();
    if (m_frozen)
        m_frozen->horizontalHeader()->viewport()->update();
    // Without automatic sorting the marks are only drawn and announced. With it the dataset is
    // sorted before the signal, so listeners find the rows in their new order.
    if (m_autoSort)
        applySortToDataSet();
    Q_EMIT sortMarkingChanged();
}

QString TDBGrid::sortSpec() const
{
    // Two marks give for example "A ASC,B DESC"; the chop removes the last comma. Without marks
    // the text is empty, and chopping it changes nothing.
    QString s;
    for (const SortMark &m : m_sortMarks)
        s += m.fieldName + (m.ascending ? QStringLiteral(" ASC,") : QStringLiteral(" DESC,"));
    s.chop(1);
    return s;
}

void TDBGrid::applySortToDataSet()
{
    qdb::DataSet *ds = dataSet();
    // A missing or closed dataset is left alone, while the marks stay set and drawn.
    if (!ds || !ds->active())
        return;
    try {
        ds->setSort(sortSpec());
    } catch (const qdb::DbError &e) {
        DataSetModel::reportError(e.message());
    }
}

// ---------------------------------------------------------------- row numbers

void TDBGrid::setRowNumbersVisible(bool on) { verticalHeader()->setVisible(on); }

void TDBGrid::setRowNoTitle(const QString &title)
{
    m_rowNoTitle = title;
    // RowHeader::sizeHint takes this minimum into account, so a title wider than the row numbers
    // widens the column.
    if (!title.isEmpty())
        verticalHeader()->setMinimumWidth(fontMetrics().horizontalAdvance(title) + 12);
    if (m_corner)
        m_corner->update();
}

bool TDBGrid::eventFilter(QObject *o, QEvent *e)
{
    // Returning true keeps the button from painting itself over the title. Without a title the
    // event goes through and the stock corner appears.
    if (o == m_corner && e->type() == QEvent::Paint && !m_rowNoTitle.isEmpty()) {
        paintCorner(m_corner);
        return true;
    }
    return QTableView::eventFilter(o, e);
}

void TDBGrid::paintCorner(QWidget *corner)
{
    QPainter p(corner);
    // Drawn as a header section by the button's style, so that the corner looks like the column
    // titles next to it.
    QStyleOptionHeader opt;
    opt.initFrom(corner);
    opt.rect = corner->rect();
    opt.position = QStyleOptionHeader::OnlyOneSection;
    opt.text = m_rowNoTitle;
    opt.textAlignment = Qt::AlignCenter;
    opt.state |= QStyle::State_Enabled | QStyle::State_Raised;
    corner->style()->drawControl(QStyle::CE_Header, &opt, &p, corner);
}

// ---------------------------------------------------------------- displayed table

GridTable TDBGrid::displayedTable() const
{
    // A copy of the table as the operator has arranged it: visible columns in display order, and
    // every row, not just those scrolled into view. The lists per column run in parallel and are
    // indexed by position among the shown columns, so cols is needed to get back to logical
    // indexes.
    GridTable t;
    QList<int> cols;
    const QHeaderView *h = horizontalHeader();
    for (int v = 0; v < h->count(); ++v) {
        const int l = h->logicalIndex(v);
        if (isColumnHidden(l))
            continue;
        cols << l;
        const GridColumn &c = column(l);
        t.fieldNames << c.fieldName;
        if (m_multiTitle) {
            const TitleLevels levels = titleLevels(c.caption);
            t.spans << levels.span;
            t.captions << levels.own;
        } else {
            // The empty entry keeps spans as long as captions when titles have one level.
            t.spans << QString();
            t.captions << captionLines(c.caption);
        }
        t.widths << h->sectionSize(l);
        t.alignments << m_model->columnAlignment(l);
    }
    const int n = m_model->rowCount();
    t.rows.reserve(n);
    for (int r = 0; r < n; ++r) {
        QStringList row;
        row.reserve(cols.size());
        for (int l : cols)
            row << m_model->displayText(r, l);
        t.rows << row;
    }
    // Without a visible footer the list of footer texts stays empty, so hasFooter is to be asked
    // first. With one it has an entry per shown column, empty where no footer is defined.
    t.hasFooter = m_footerVisible;
    if (m_footerVisible)
        for (int l : cols)
            t.footer << footerText(l);
    return t;
}

} // namespace qui
