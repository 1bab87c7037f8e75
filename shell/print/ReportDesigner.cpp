/*
 * Edits a copy of a print template on a canvas and in a property panel. Both work on the same
 * state: the template m_t and the selection m_band and m_object, where -1 means none. Positions
 * are kept in millimetres and turned into pixels by scale(). The canvas writes drags straight into
 * m_t, while the panel is filled by loadPanel and written back by applyPanel; edits end in
 * changed(), which sets the flag that FormCloseQuery asks about. setReport supplies the template,
 * and Save passes it to onSaveReport, so storing it is the opener's task.
 */
#include "shell/print/ReportDesigner.h"

#include "platform/report/Barcode.h"
#include "platform/report/Output.h"
#include "shell/core/Messages.h"
#include "shell/forms/FormServices.h"
#include "shell/print/ReportPreview.h"
#include "shell/print/TemplatePrint.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace qreport;

namespace {

// Indexed by the number of the ObjectKind, so the order has to follow the enum: text, line,
// rectangle, picture, barcode.
const char *const kObjectCaptions[] = {"文本", "线", "矩形", "图片", "条码"};

// The sample a barcode shows while it is designed.
QString sampleData(BarcodeKind k)
{
    // EAN-13 and EAN-8 take digits alone; 12 and 7 of them are their lengths without the check
    // digit. The other kinds share one sample of letters, a hyphen and digits.
    switch (k) {
    case BarcodeKind::Ean13: return QStringLiteral("690123456789");
    case BarcodeKind::Ean8: return QStringLiteral("1234567");
    default: return QStringLiteral("ABC-123");
    }
}

} // namespace

// ================================================================ the canvas

TDesignCanvas::TDesignCanvas(TfrmReportDesigner *designer) : QWidget(designer), m_d(designer)
{
    // Strong focus lets the canvas take the keyboard by click or Tab, which the arrow and Delete
    // keys depend on.
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
}

// Returns the top of the band's body in pixels, below its caption strip. The strips have a fixed
// pixel height and are not scaled: for band 1 under a first band of 12 mm the result is kStrip +
// 12 * scale() + kStrip. Positions of objects count from this line.
double TDesignCanvas::bandTop(int band) const
{
    double y = 0;
    for (int i = 0; i < band; ++i)
        y += kStrip + m_d->m_t.bands[i].height * scale();
    return y + kStrip;
}

// The object's box in canvas pixels. Its x counts from the left page margin and its y from the top
// of its band. A line may have a width or height of 0, so it gets one more pixel each way to have
// an area; negative sizes are turned round by normalized().
QRectF TDesignCanvas::objectRect(int band, int object) const
{
    const ReportObject &o = m_d->m_t.bands[band].objects[object];
    const double s = scale();
    const double left = m_d->m_t.page.left * s;
    QRectF r(left + o.x * s, bandTop(band) + o.y * s, o.w * s, o.h * s);
    return r.normalized().adjusted(0, 0, o.kind == ObjectKind::Line ? 1 : 0, o.kind == ObjectKind::Line ? 1 : 0);
}

// Returns the band and object under a point: {b, -1} for a band without an object there, {-1, -1}
// outside the bands. Callers rely on -1 meaning "none", as in the selection.
std::pair<int, int> TDesignCanvas::hit(const QPointF &p) const
{
    const auto &bands = m_d->m_t.bands;
    for (int b = 0; b < bands.size(); ++b) {
        const double top = bandTop(b);
        // The caption strip belongs to its band, so clicking it selects the band. On the exact
        // border between two bands the upper one wins, because it is tested first and its lower
        // limit is inclusive.
        if (p.y() < top - kStrip || p.y() > top + bands[b].height * scale())
            continue;
        // Runs backwards because later objects are drawn over earlier ones, so the topmost one is
        // found. The 3 pixels around the box make thin lines easier to hit.
        for (int o = int(bands[b].objects.size()) - 1; o >= 0; --o)
            if (objectRect(b, o).adjusted(-3, -3, 3, 3).contains(p))
                return {b, o};
        return {b, -1};
    }
    return {-1, -1};
}

// Has to follow a change of band heights, of the number of bands or of the page width. It fixes
// the widget size, from which the scroll area takes its range. 40 pixels are left below the last
// band, and the height does not fall under 200, so an empty template still has a surface.
void TDesignCanvas::relayout()
{
    const double s = scale();
    double h = 0;
    for (const Band &b : m_d->m_t.bands)
        h += kStrip + b.height * s;
    setFixedSize(qRound(m_d->m_t.page.width * s) + 1, qRound(std::max(h + 40, 200.0)));
    update();
}

// Paints in three layers: margins and band strips, then the objects through the report's own page
// drawing, and last the outlines and the selection, so that these stay visible over the objects.
void TDesignCanvas::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const double s = scale();
    const Template &t = m_d->m_t;
    const double left = t.page.left * s, right = (t.page.width - t.page.right) * s;
    // margins
    p.setPen(QPen(QColor(0xB0, 0xC4, 0xDE), 1, Qt::DashLine));
    p.drawLine(QPointF(left, 0), QPointF(left, height()));
    p.drawLine(QPointF(right, 0), QPointF(right, height()));
    // the objects as the engine draws them, with their expressions as text
    PreparedReport shown;
    // The whole canvas is treated as one prepared page. The objects become page items with their
    // raw expressions as text, so no data is needed to show the design.
    shown.page = t.page;
    shown.pages.append(PreparedPage());
    for (int b = 0; b < t.bands.size(); ++b) {
        const Band &band = t.bands[b];
        const double top = bandTop(b);
        const QRectF strip(0, top - kStrip, width(), kStrip);
        // A band counts as selected when no object in it is; otherwise the highlight belongs to
        // the object.
        const bool bandSelected = m_d->m_band == b && m_d->m_object < 0;
        p.fillRect(strip, bandSelected ? QColor(0xC8, 0xDC, 0xF5) : QColor(0xEE, 0xEE, 0xEE));
        p.setPen(Qt::darkGray);
        QString caption = bandCaption(band.kind);
        if (!band.group.isEmpty())
            caption += QStringLiteral("  ") + band.group;
        p.drawText(strip.adjusted(4, 0, 0, 0), int(Qt::AlignLeft | Qt::AlignVCenter), caption);
        p.setPen(QPen(QColor(0xDD, 0xDD, 0xDD), 1, Qt::DotLine));
        p.drawLine(QPointF(0, top + band.height * s), QPointF(width(), top + band.height * s));
        for (const ReportObject &o : band.objects) {
            PageItem it;
            // The top includes the unscaled strips above, so it is divided back into millimetres:
            // at 4 pixels per mm, a top of 60 pixels gives 15 mm. Adding up the band heights alone
            // would place the objects too high.
            const double y = top / s; // the band's top in mm from the canvas top
            it.rect = QRectF(t.page.left + o.x, y + o.y, o.w, o.h);
            it.frame = o.frame;
            it.lineWidth = o.frameWidth;
            it.font = o.font;
            it.align = o.align;
            switch (o.kind) {
            case ObjectKind::Text:
                it.kind = PageItem::Text;
                it.text = o.text;
                // A text that stretches is wrapped here even when its own wrap option is off.
                it.wordWrap = o.wordWrap || o.stretch;
                break;
            case ObjectKind::Line: it.kind = PageItem::Line; break;
            case ObjectKind::Rect: it.kind = PageItem::Rect; break;
            case ObjectKind::Picture:
                it.kind = PageItem::Image;
                it.image = QImage::fromData(o.picture);
                it.keepAspect = o.keepAspect;
                // A picture with no bytes or unreadable ones is shown as a framed, centred text
                // instead: its expression, or "[图片]" without one. The box thus stays visible in
                // the design.
                if (it.image.isNull()) {
                    it.kind = PageItem::Text;
                    it.text = o.text.isEmpty() ? QStringLiteral("[图片]") : o.text;
                    it.align = Qt::AlignCenter;
                    it.frame = FrameAll;
                }
                break;
            case ObjectKind::Barcode: {
                // the sample as it prints: nothing where the box is too narrow
                it.kind = PageItem::Bars;
                it.showText = o.showText;
                auto symbol = std::make_shared<BarcodeSymbol>();
                // The encoder has to fill the symbol before its module can be measured. If either
                // step fails, the item keeps a null barcode.
                if (encodeBarcode(o.barcode, sampleData(o.barcode), *symbol, nullptr) &&
                    barcodeModule(*symbol, it.rect, 0) > 0)
                    it.barcode = std::move(symbol);
                break;
            }
            }
            shown.pages[0].items.append(it);
        }
    }
    // The items are drawn in hundredths of a millimetre: 10 mm are 1000 units, and 1000 * s / 100
    // gives 10 * s pixels, the same place objectRect calculates. The restore brings back pixel
    // units for the outlines below.
    p.save();
    p.scale(s / 100.0, s / 100.0);
    drawPage(p, shown, 0);
    p.restore();
    // outlines of the objects and the selection
    for (int b = 0; b < t.bands.size(); ++b)
        for (int o = 0; o < t.bands[b].objects.size(); ++o) {
            const QRectF r = objectRect(b, o);
            const bool sel = m_d->m_band == b && m_d->m_object == o;
            p.setPen(QPen(sel ? QColor(0x1E, 0x64, 0xC8) : QColor(0xC0, 0xC0, 0xC0), 1,
                          sel ? Qt::SolidLine : Qt::DotLine));
            p.setBrush(Qt::NoBrush);
            p.drawRect(r);
            if (sel) {
                // The handle is 7 pixels wide at the lower right corner; mousePressEvent accepts a
                // slightly larger square around the same corner.
                p.setBrush(QColor(0x1E, 0x64, 0xC8));
                p.drawRect(QRectF(r.bottomRight() - QPointF(4, 4), QSizeF(7, 7)));
            }
        }
}

// Chooses the selection and the kind of drag that mouseMoveEvent carries out. The press point and
// the starting size or object are stored, so that a move is worked out from the start and rounding
// does not add up.
void TDesignCanvas::mousePressEvent(QMouseEvent *e)
{
    // Focus comes first: a line edit in the panel that loses it emits editingFinished, and its
    // text has to reach the object still selected, before Select below changes the selection.
    setFocus();
    const auto [b, o] = hit(e->position());
    m_press = e->position();
    m_drag = Drag::None;
    if (b < 0) {
        m_d->Select(-1, -1);
        return;
    }
    // the bottom edge of a band sizes it
    const double bottom = bandTop(b) + m_d->m_t.bands[b].height * scale();
    // An object under the pointer goes before the band's edge. Points below the edge were already
    // given to the next band by hit, so the grip is the last 4 pixels inside the band.
    if (o < 0 && std::abs(e->position().y() - bottom) < 4) {
        m_d->Select(b, -1);
        m_drag = Drag::BandHeight;
        m_startHeight = m_d->m_t.bands[b].height;
        return;
    }
    m_d->Select(b, o);
    if (o >= 0) {
        const QRectF r = objectRect(b, o);
        // A copy of the whole object, taken after Select, so both the move and the resize find
        // their starting values in it.
        m_start = m_d->m_t.bands[b].objects[o];
        m_drag = QRectF(r.bottomRight() - QPointF(6, 6), QSizeF(10, 10)).contains(e->position()) ? Drag::Resize
                                                                                                  : Drag::Move;
    }
}

// Carries the drag into the template. With mouse tracking on, moves also arrive without a button
// held; those leave at once.
void TDesignCanvas::mouseMoveEvent(QMouseEvent *e)
{
    if (!(e->buttons() & Qt::LeftButton) || m_drag == Drag::None)
        return;
    const QPointF d = (e->position() - m_press) / scale();
    // The resulting value is snapped, not the distance: a start of 1.2 mm moved by 0.4 gives 1.6,
    // doubled 3.2, rounded 3, halved 1.5 mm. Objects off the grid are thus pulled onto it.
    auto snap = [](double v) { return std::round(v * 2) / 2; }; // half millimetres
    if (m_drag == Drag::BandHeight) {
        // A band can shrink to 0 but not below. The bands under it shift with its height, hence
        // the relayout in place of a plain repaint.
        m_d->m_t.bands[m_d->m_band].height = std::max(0.0, snap(m_startHeight + d.y()));
        relayout();
    } else if (ReportObject *o = m_d->currentObject()) {
        if (m_drag == Drag::Move) {
            o->x = snap(m_start.x + d.x());
            o->y = snap(m_start.y + d.y());
        } else {
            // Boxes keep at least 1 mm each way so that they can still be seen and grabbed. Lines
            // may go down to 0, which a straight horizontal or vertical line needs.
            o->w = std::max(o->kind == ObjectKind::Line ? 0.0 : 1.0, snap(m_start.w + d.x()));
            o->h = std::max(o->kind == ObjectKind::Line ? 0.0 : 1.0, snap(m_start.h + d.y()));
        }
        update();
    }
    m_d->changed();
}

void TDesignCanvas::mouseReleaseEvent(QMouseEvent *)
{
    // The panel is not refreshed during the drag, so it is loaded once here with the final values.
    if (m_drag != Drag::None)
        m_d->loadPanel();
    m_drag = Drag::None;
}

// Moves or resizes the selected object, or deletes the selection. Shift changes the size instead
// of the place and Ctrl makes the step finer: Ctrl+Shift+Right widens by 0.1 mm, Right alone moves
// by 0.5 mm. Returns false for other keys, so that keyPressEvent and FormKeyDown can pass them on.
bool TDesignCanvas::handleKey(QKeyEvent *e)
{
    const bool resize = e->modifiers() & Qt::ShiftModifier;
    const double step = (e->modifiers() & Qt::ControlModifier) ? 0.1 : 0.5;
    switch (e->key()) {
    case Qt::Key_Left: m_d->Nudge(-step, 0, resize); break;
    case Qt::Key_Right: m_d->Nudge(step, 0, resize); break;
    case Qt::Key_Up: m_d->Nudge(0, -step, resize); break;
    case Qt::Key_Down: m_d->Nudge(0, step, resize); break;
    case Qt::Key_Delete: m_d->DeleteSelected(); break;
    default: return false;
    }
    e->accept();
    return true;
}

void TDesignCanvas::keyPressEvent(QKeyEvent *e)
{
    if (!handleKey(e))
        QWidget::keyPressEvent(e);
}

// ================================================================ the designer

TfrmReportDesigner::TfrmReportDesigner(QWidget *owner) : TfrmRootSui(QStringLiteral("frmReportDesigner"), owner)
{
    setWindowTitle(QStringLiteral("报表设计器"));
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    auto *bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("suitbHead"));
    bar->setFrameShape(QFrame::StyledPanel);
    auto *barLay = new QHBoxLayout(bar);
    barLay->setContentsMargins(4, 2, 4, 2);
    // Makes a tool button of the head bar and connects its click. The object name is set for
    // finding the button, and the return value lets the band button receive its menu.
    auto button = [&](const QString &name, const QString &caption, auto fn) {
        auto *b = new QToolButton(bar);
        b->setObjectName(name);
        b->setText(caption);
        b->setAutoRaise(true);
        connect(b, &QToolButton::clicked, this, fn);
        barLay->addWidget(b);
        return b;
    };
    button(QStringLiteral("btnSave"), QStringLiteral("保存"), [this] { Save(); });
    button(QStringLiteral("btnPreview"), QStringLiteral("预览"), [this] { Preview(); });
    button(QStringLiteral("btnPage"), QStringLiteral("页面设置"), [this] { PageSetup(); });
    // Its click handler is empty because the menu does the work: InstantPopup opens it on the
    // press.
    QToolButton *bands = button(QStringLiteral("btnBand"), QStringLiteral("添加区域"), [] {});
    auto *bandMenu = new QMenu(bands);
    // Walks the enum by number, so PageFooter has to remain its last value; a kind placed after it
    // would not get a menu entry. k is captured by value because the actions run long after the
    // loop has ended.
    for (int k = 0; k <= int(BandKind::PageFooter); ++k)
        bandMenu->addAction(bandCaption(BandKind(k)), this, [this, k] { AddBand(BandKind(k)); });
    bands->setMenu(bandMenu);
    bands->setPopupMode(QToolButton::InstantPopup);
    // Barcode has to be the last ObjectKind here, and kObjectCaptions needs an entry for each
    // number up to it.
    for (int k = 0; k <= int(ObjectKind::Barcode); ++k)
        button(QStringLiteral("btnAdd%1").arg(k), QString::fromUtf8(kObjectCaptions[k]),
               [this, k] { AddObject(ObjectKind(k)); });
    button(QStringLiteral("btnDelete"), QStringLiteral("删除"), [this] { DeleteSelected(); });
    barLay->addStretch();
    button(QStringLiteral("btnClose"), QStringLiteral("关闭"), [this] { Close(); });
    main->addWidget(bar);

    auto *split = new QSplitter(this);
    auto *scroll = new QScrollArea(split);
    scroll->setBackgroundRole(QPalette::Dark);
    canvas = new TDesignCanvas(this);
    canvas->setObjectName(QStringLiteral("canvas"));
    // The scroll area takes ownership of the canvas. Its widget is not set resizable, so the size
    // fixed by relayout stays in force.
    scroll->setWidget(canvas);
    scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    split->addWidget(scroll);
    m_props = new QStackedWidget(split);
    split->addWidget(m_props);
    split->setStretchFactor(0, 1);
    main->addWidget(split, 1);
    // Needs m_props to exist, as the pages are added to it.
    buildPanel();
    // within a screen of 1024×768 and within the one it opens on (its frame
    // and title bar included): its buttons stay on the screen
    QSize size(1000, 700);
    // For an available area of 1024×728, taking off 16×40 leaves 1008×688, and the window opens at
    // 1000×688.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() - QSize(16, 40));
    resize(size);
}

TfrmReportDesigner::~TfrmReportDesigner() = default;

// Builds the pages of the property panel and connects their editors to applyPanel. The order of
// the addWidget calls fixes the page numbers that loadPanel uses: 0 the hint, 1 an object, 2 a
// band.
void TfrmReportDesigner::buildPanel()
{
    auto spin = [](double min, double max, double step = 0.5) {
        auto *s = new QDoubleSpinBox;
        s->setRange(min, max);
        s->setDecimals(1);
        s->setSingleStep(step);
        s->setSuffix(QStringLiteral(" mm"));
        return s;
    };
    m_props->addWidget(new QLabel(QStringLiteral("选择一个对象或区域"), m_props));
    // objects
    auto *obj = new QWidget(m_props);
    auto *f = new QFormLayout(obj);
    m_edName = new QLineEdit;
    f->addRow(QStringLiteral("名称"), m_edName);
    m_edText = new QLineEdit;
    m_pick = new QPushButton(QStringLiteral("插入字段…"));
    auto *textRow = new QHBoxLayout;
    textRow->addWidget(m_edText, 1);
    textRow->addWidget(m_pick);
    f->addRow(QStringLiteral("内容"), textRow);
    m_x = spin(-500, 2000);
    m_y = spin(-500, 2000);
    m_w = spin(0, 2000);
    m_h = spin(0, 2000);
    f->addRow(QStringLiteral("左"), m_x);
    f->addRow(QStringLiteral("上"), m_y);
    f->addRow(QStringLiteral("宽"), m_w);
    f->addRow(QStringLiteral("高"), m_h);
    m_fontFamily = new QComboBox;
    m_fontFamily->addItem(QStringLiteral("（默认）"), QString());
    for (const QString &fam : {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Serif CJK SC")})
        m_fontFamily->addItem(fam, fam);
    f->addRow(QStringLiteral("字体"), m_fontFamily);
    m_fontSize = new QDoubleSpinBox;
    m_fontSize->setRange(4, 72);
    m_fontSize->setDecimals(1);
    f->addRow(QStringLiteral("字号"), m_fontSize);
    auto *styles = new QHBoxLayout;
    m_bold = new QCheckBox(QStringLiteral("粗体"));
    m_italic = new QCheckBox(QStringLiteral("斜体"));
    styles->addWidget(m_bold);
    styles->addWidget(m_italic);
    f->addRow(QString(), styles);
    m_align = new QComboBox;
    m_align->addItem(QStringLiteral("左对齐"), int(Qt::AlignLeft | Qt::AlignVCenter));
    m_align->addItem(QStringLiteral("居中"), int(Qt::AlignHCenter | Qt::AlignVCenter));
    m_align->addItem(QStringLiteral("右对齐"), int(Qt::AlignRight | Qt::AlignVCenter));
    f->addRow(QStringLiteral("对齐"), m_align);
    auto *frames = new QHBoxLayout;
    // The order is that of the bits in the frame value: left 1, top 2, right 4, bottom 8.
    // loadPanel and applyPanel use the same index for box and bit.
    const char *const sides[] = {"左", "上", "右", "下"};
    for (int i = 0; i < 4; ++i) {
        m_frame[i] = new QCheckBox(QString::fromUtf8(sides[i]));
        frames->addWidget(m_frame[i]);
    }
    f->addRow(QStringLiteral("边框"), frames);
    m_frameWidth = spin(0, 5, 0.1);
    f->addRow(QStringLiteral("线宽"), m_frameWidth);
    m_wrap = new QCheckBox(QStringLiteral("自动换行"));
    m_stretch = new QCheckBox(QStringLiteral("自动伸展"));
    auto *textOpts = new QHBoxLayout;
    textOpts->addWidget(m_wrap);
    textOpts->addWidget(m_stretch);
    f->addRow(QString(), textOpts);
    m_edFormat = new QLineEdit;
    m_edFormat->setPlaceholderText(QStringLiteral("如 0.00、#,##0.00、yyyy-MM-dd"));
    f->addRow(QStringLiteral("显示格式"), m_edFormat);
    m_barcodeKind = new QComboBox;
    // The entries follow the enum numbers without gaps, because loadPanel and applyPanel use the
    // list index as the BarcodeKind. QrCode has to stay the last kind.
    for (int k = 0; k <= int(BarcodeKind::QrCode); ++k)
        m_barcodeKind->addItem(barcodeKindName(BarcodeKind(k)), k);
    f->addRow(QStringLiteral("条码类型"), m_barcodeKind);
    m_showText = new QCheckBox(QStringLiteral("显示条码文字"));
    f->addRow(QString(), m_showText);
    // what the box holds at the least module that still scans
    m_barcodeAdvice = new QLabel;
    m_barcodeAdvice->setObjectName(QStringLiteral("lblBarcodeAdvice"));
    m_barcodeAdvice->setWordWrap(true);
    f->addRow(QString(), m_barcodeAdvice);
    m_picture = new QPushButton(QStringLiteral("载入图片…"));
    m_keepAspect = new QCheckBox(QStringLiteral("保持比例"));
    f->addRow(QStringLiteral("图片"), m_picture);
    f->addRow(QString(), m_keepAspect);
    m_props->addWidget(obj);
    // bands
    auto *bandPanel = new QWidget(m_props);
    auto *bf = new QFormLayout(bandPanel);
    m_bandHeight = spin(0, 2000);
    bf->addRow(QStringLiteral("高度"), m_bandHeight);
    m_edGroup = new QLineEdit;
    m_edGroup->setPlaceholderText(QStringLiteral("如 [ClientName]"));
    bf->addRow(QStringLiteral("分组条件"), m_edGroup);
    m_props->addWidget(bandPanel);

    // Line edits apply when editing ends, by Enter or loss of focus, and not on each key. The
    // other editors below apply on each change of value, including changes made by code, which is
    // why loadPanel needs its m_loading guard.
    for (QLineEdit *e : {m_edName, m_edText, m_edFormat, m_edGroup})
        connect(e, &QLineEdit::editingFinished, this, [this] { applyPanel(); });
    for (QDoubleSpinBox *s : {m_x, m_y, m_w, m_h, m_fontSize, m_bandHeight, m_frameWidth})
        connect(s, &QDoubleSpinBox::valueChanged, this, [this] { applyPanel(); });
    for (QComboBox *c : {m_fontFamily, m_align, m_barcodeKind})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { applyPanel(); });
    for (QCheckBox *c : {m_bold, m_italic, m_wrap, m_stretch, m_showText, m_keepAspect, m_frame[0], m_frame[1],
                         m_frame[2], m_frame[3]})
        connect(c, &QCheckBox::toggled, this, [this] { applyPanel(); });
    connect(m_pick, &QPushButton::clicked, this, [this] {
        QMenu menu(this);
        // The menu is built anew for each click because the names depend on the linked data set,
        // the source form and the template at that moment.
        for (const QString &n : pickerNames())
            menu.addAction(n, this, [this, n] {
                // Inserts at the cursor, so "ClientName" becomes "[ClientName]" within the text
                // already there. An insert by code does not emit editingFinished, so the panel is
                // applied by hand.
                m_edText->insert(QLatin1Char('[') + n + QLatin1Char(']'));
                applyPanel();
            });
        menu.exec(m_pick->mapToGlobal(QPoint(0, m_pick->height())));
    });
    connect(m_picture, &QPushButton::clicked, this, [this] {
        const QString file = FormServices::AskOpenFileName(this, QStringLiteral("载入图片"),
                                                           QStringLiteral("图片(*.png *.jpg *.jpeg *.bmp)"));
        if (file.isEmpty())
            return;
        QFile in(file);
        if (ReportObject *o = currentObject(); o && in.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = in.readAll();
            // Decoding is just the test; the template keeps the bytes of the file in their own
            // format, and paintEvent decodes them again.
            if (QImage::fromData(bytes).isNull()) {
                ShowError(QStringLiteral("不是可以读取的图片文件！"));
                return;
            }
            o->picture = bytes;
            changed();
        }
    });
}

// Starts a session on a copy of the template, so the caller's own object is untouched until Save.
// The bands are put into bandOrder, which AddBand relies on; the stable sort keeps bands of the
// same kind in their given order. The old selection is dropped, since its indexes belong to the
// previous template.
void TfrmReportDesigner::setReport(const Template &t, const QString &name)
{
    m_t = t;
    m_name = name;
    std::stable_sort(m_t.bands.begin(), m_t.bands.end(),
                     [](const Band &a, const Band &b) { return bandOrder(a.kind) < bandOrder(b.kind); });
    setWindowTitle(QStringLiteral("报表设计器 - ") + name);
    m_band = m_object = -1;
    m_modified = false;
    canvas->relayout();
    loadPanel();
}

// Gathers the names an expression can use: fields of the linked data set, variables of the source
// form, variables of the template and the built-in ones. The fields come first because they are
// assigned, not appended. A missing link or form just adds nothing, and a name found in two
// sources is listed twice.
QStringList TfrmReportDesigner::pickerNames() const
{
    QStringList names;
    if (previewLink && previewLink->dataSet())
        names = previewLink->dataSet()->fieldNames();
    QVariantMap vars;
    if (sourceForm)
        sourceForm->SetReportVariables(vars);
    for (auto it = vars.cbegin(); it != vars.cend(); ++it)
        names << it.key();
    for (const Variable &v : m_t.variables)
        names << v.name;
    names << QStringLiteral("PAGE#") << QStringLiteral("TOTALPAGES") << QStringLiteral("DATE")
          << QStringLiteral("TIME") << QStringLiteral("LINE#");
    return names;
}

// Null when a band or nothing is selected, or when an index no longer fits. The pointer leads into
// the list of the band, so it must not be kept across adding or removing objects or bands.
ReportObject *TfrmReportDesigner::currentObject()
{
    if (m_band < 0 || m_band >= m_t.bands.size() || m_object < 0 || m_object >= m_t.bands[m_band].objects.size())
        return nullptr;
    return &m_t.bands[m_band].objects[m_object];
}

// Does not check the indexes; currentObject and loadPanel do that when they use them. Selecting is
// no edit, so m_modified is left alone.
void TfrmReportDesigner::Select(int band, int object)
{
    m_band = band;
    m_object = object;
    loadPanel();
    canvas->update();
}

// Marks the template as modified and repaints. It does not resize the canvas, so edits to band
// heights or the page call relayout themselves.
void TfrmReportDesigner::changed()
{
    m_modified = true;
    canvas->update();
}

// Copies the selected object or band into the panel. While m_loading is set, the signals sent by
// the setters are ignored by applyPanel; without it, setting m_x would write the previous object's
// y, width and height into the new one before they are loaded.
void TfrmReportDesigner::loadPanel()
{
    m_loading = true;
    const ReportObject *o = currentObject();
    if (o) {
        m_props->setCurrentIndex(1);
        m_edName->setText(o->name);
        m_edText->setText(o->text);
        m_x->setValue(o->x);
        m_y->setValue(o->y);
        m_w->setValue(o->w);
        m_h->setValue(o->h);
        m_fontFamily->setCurrentIndex(std::max(0, m_fontFamily->findData(o->font.family)));
        m_fontSize->setValue(o->font.size);
        m_bold->setChecked(o->font.bold);
        m_italic->setChecked(o->font.italic);
        // The mask removes the vertical part of the alignment; a horizontal value other than right
        // or centre is shown as left.
        const int h = int(o->align & Qt::AlignHorizontal_Mask);
        m_align->setCurrentIndex(h == Qt::AlignRight ? 2 : h == Qt::AlignHCenter ? 1 : 0);
        // Box i stands for bit i: a frame of 5, 1 + 4, ticks left and right.
        for (int i = 0; i < 4; ++i)
            m_frame[i]->setChecked(o->frame & (1 << i));
        m_frameWidth->setValue(o->frameWidth);
        m_wrap->setChecked(o->wordWrap);
        m_stretch->setChecked(o->stretch);
        m_edFormat->setText(o->format);
        m_barcodeKind->setCurrentIndex(int(o->barcode));
        m_showText->setChecked(o->showText);
        m_keepAspect->setChecked(o->keepAspect);
        // Fields that do not suit the kind are disabled but were loaded all the same, because
        // applyPanel reads the whole page and has to find the object's own values in them.
        const bool text = o->kind == ObjectKind::Text, bar = o->kind == ObjectKind::Barcode,
                   pic = o->kind == ObjectKind::Picture;
        m_edText->setEnabled(text || bar || pic);
        m_pick->setEnabled(text || bar || pic);
        for (QWidget *w : {static_cast<QWidget *>(m_fontFamily), static_cast<QWidget *>(m_fontSize),
                           static_cast<QWidget *>(m_bold), static_cast<QWidget *>(m_italic),
                           static_cast<QWidget *>(m_align), static_cast<QWidget *>(m_wrap),
                           static_cast<QWidget *>(m_stretch), static_cast<QWidget *>(m_edFormat)})
            w->setEnabled(text);
        m_barcodeKind->setEnabled(bar);
        m_showText->setEnabled(bar);
        m_barcodeAdvice->setText(bar ? barcodeBoxAdvice(o->barcode, QRectF(o->x, o->y, o->w, o->h)) : QString());
        m_picture->setEnabled(pic);
        m_keepAspect->setEnabled(pic);
    } else if (m_band >= 0 && m_band < m_t.bands.size()) {
        m_props->setCurrentIndex(2);
        m_bandHeight->setValue(m_t.bands[m_band].height);
        m_edGroup->setText(m_t.bands[m_band].group);
        // The group condition can be edited on group headers alone; other bands show theirs
        // greyed.
        m_edGroup->setEnabled(m_t.bands[m_band].kind == BandKind::GroupHeader);
    } else {
        m_props->setCurrentIndex(0);
    }
    m_loading = false;
}

// The counterpart of loadPanel: writes the whole page back into the selected object or band,
// whichever editor sent the signal. A field added to one of the two methods has to be added to the
// other as well, or it would be lost or overwritten with an old value.
void TfrmReportDesigner::applyPanel()
{
    if (m_loading)
        return;
    if (ReportObject *o = currentObject()) {
        o->name = m_edName->text().trimmed();
        o->text = m_edText->text();
        o->x = m_x->value();
        o->y = m_y->value();
        o->w = m_w->value();
        o->h = m_h->value();
        o->font.family = m_fontFamily->currentData().toString();
        o->font.size = m_fontSize->value();
        o->font.bold = m_bold->isChecked();
        o->font.italic = m_italic->isChecked();
        o->align = Qt::Alignment(m_align->currentData().toInt());
        o->frame = 0;
        for (int i = 0; i < 4; ++i)
            if (m_frame[i]->isChecked())
                o->frame |= 1 << i;
        o->frameWidth = m_frameWidth->value();
        o->wordWrap = m_wrap->isChecked();
        o->stretch = m_stretch->isChecked();
        o->format = m_edFormat->text().trimmed();
        o->barcode = BarcodeKind(m_barcodeKind->currentIndex());
        o->showText = m_showText->isChecked();
        o->keepAspect = m_keepAspect->isChecked();
        // Renewed here because the barcode kind or the box size may just have changed.
        m_barcodeAdvice->setText(o->kind == ObjectKind::Barcode ? barcodeBoxAdvice(o->barcode, QRectF(o->x, o->y, o->w, o->h))
                                                                : QString());
    } else if (m_band >= 0 && m_band < m_t.bands.size()) {
        m_t.bands[m_band].height = m_bandHeight->value();
        m_t.bands[m_band].group = m_edGroup->text().trimmed();
        // A new height shifts the bands below and the total height, so the canvas has to be
        // measured again.
        canvas->relayout();
    }
    changed();
}

// Adds a band at its place in the report and selects it. The selection has to be set anew, since
// the insert shifts the indexes of the bands behind it.
void TfrmReportDesigner::AddBand(BandKind kind)
{
    Band b;
    b.kind = kind;
    b.height = kind == BandKind::ReportTitle ? 12 : 8;
    // after the last band of the same or an earlier kind
    int at = 0;
    // Relies on the bands being sorted by bandOrder. With orders 1, 3, 3, 5 and a new band of
    // order 3 the loop stops at index 3, behind the bands of its own kind.
    while (at < m_t.bands.size() && bandOrder(m_t.bands[at].kind) <= bandOrder(kind))
        ++at;
    m_t.bands.insert(at, b);
    canvas->relayout();
    Select(at, -1);
    changed();
}

void TfrmReportDesigner::AddObject(ObjectKind kind)
{
    // An empty template first gets a data band, so there is one to hold the object; AddBand also
    // selects it. In a template with bands but no selection, the first band is used.
    if (m_t.bands.isEmpty())
        AddBand(BandKind::MasterData);
    const int band = m_band >= 0 ? m_band : 0;
    ReportObject o;
    o.kind = kind;
    // a name not used yet: "Memo3", "Line1" ...
    static const char *const prefixes[] = {"Memo", "Line", "Shape", "Picture", "Barcode"};
    int n = 1;
    auto taken = [&](const QString &name) {
        for (const Band &b : m_t.bands)
            for (const ReportObject &x : b.objects)
                if (x.name == name)
                    return true;
        return false;
    };
    // Searches the names in all bands and takes the lowest free number: with Memo1 and Memo3 in
    // use the new text is Memo2.
    while (taken(QString::fromLatin1(prefixes[int(kind)]) + QString::number(n)))
        ++n;
    o.name = QString::fromLatin1(prefixes[int(kind)]) + QString::number(n);
    o.x = 0;
    o.y = 0;
    switch (kind) {
    case ObjectKind::Text: o.text = QStringLiteral("文本"); break;
    case ObjectKind::Line: o.w = 40; o.h = 0; break;
    case ObjectKind::Barcode: o.w = 40; o.h = 15; o.text = QStringLiteral("[BarCode]"); break;
    case ObjectKind::Picture: o.w = 25; o.h = 20; break;
    default: break;
    }
    // Cuts the height to that of the band: a barcode of 15 mm placed in a band of 8 mm starts with
    // 8 mm.
    o.h = std::min(o.h, std::max(m_t.bands[band].height, 0.0));
    if (kind == ObjectKind::Line)
        o.h = 0;
    m_t.bands[band].objects.append(o);
    Select(band, int(m_t.bands[band].objects.size()) - 1);
    changed();
}

// Deletes the selected object or, when none is selected, the selected band. Without a selection it
// returns early, so the template is not marked as modified.
void TfrmReportDesigner::DeleteSelected()
{
    if (currentObject()) {
        m_t.bands[m_band].objects.removeAt(m_object);
        // Goes back to the band, because the old index would now point to the next object or past
        // the end.
        Select(m_band, -1);
    } else if (m_band >= 0 && m_band < m_t.bands.size()) {
        // The question is asked for a band that holds objects; an empty one goes at once.
        if (!m_t.bands[m_band].objects.isEmpty() && !AskYesNo(QStringLiteral("删除这个区域和其中的所有对象吗？"), QStringLiteral("提示"),
                                                                          MsgIcon::Question, MsgResult::No))
            return;
        // m_band is out of date until Select below. That does no harm, as relayout does not read
        // it and merely schedules the repaint.
        m_t.bands.removeAt(m_band);
        canvas->relayout();
        Select(-1, -1);
    } else {
        return;
    }
    changed();
}

// Changes the selected object by a step in millimetres without snapping, so the 0.1 steps are
// kept. Sizes stop at 0, while positions may become negative. The panel is reloaded to show the
// new values.
void TfrmReportDesigner::Nudge(double dx, double dy, bool resize)
{
    ReportObject *o = currentObject();
    if (!o)
        return;
    if (resize) {
        o->w = std::max(0.0, o->w + dx);
        o->h = std::max(0.0, o->h + dy);
    } else {
        o->x += dx;
        o->y += dy;
    }
    loadPanel();
    changed();
}

// Clears the modified flag after the callback, so closing right afterwards does not ask again.
void TfrmReportDesigner::Save()
{
    if (onSaveReport)
        onSaveReport(m_t, m_name);
    m_modified = false;
}

// Prepares and shows the template as it stands in the designer, unsaved edits included. A
// ReportError raised while preparing it is shown as a message, and the designer stays open.
void TfrmReportDesigner::Preview()
{
    if (!sourceForm) {
        // without a module window the preview shows the rows of the link alone
        Report r(m_t);
        r.title = m_name;
        r.link = previewLink;
        try {
            ShellPrint::ShowPreview(r.prepare(), this);
        } catch (const ReportError &e) {
            ShowMessageBox({QStringLiteral("错误"), e.message(), MsgIcon::Error}, this);
        }
        return;
    }
    try {
        // The report is built for the source form first; the link is set afterwards, so the rows
        // come from previewLink in this case too.
        Report r = ShellPrint::ReportForForm(*sourceForm, m_t, m_name);
        r.link = previewLink;
        ShellPrint::ShowPreview(r.prepare(), this);
    } catch (const ReportError &e) {
        ShowMessageBox({QStringLiteral("错误"), e.message(), MsgIcon::Error}, this);
    }
}

// Edits the page through local widgets and writes to m_t.page after OK and the margin check, so a
// cancel or a refusal leaves the template as it was.
void TfrmReportDesigner::PageSetup()
{
    QDialog dlg(this);
    dlg.setWindowTitle(QStringLiteral("页面设置"));
    auto *f = new QFormLayout(&dlg);
    auto *paper = new QComboBox;
    const struct {
        const char *name;
        double w, h;
    } papers[] = {{"A4", 210, 297}, {"A5", 148, 210}, {"B5", 176, 250}, {"A3", 297, 420},
                  {"Letter", 215.9, 279.4}, {"二等分 241×140", 241, 140}, {"三等分 241×93", 241, 93}};
    paper->addItem(QStringLiteral("自定义"));
    for (const auto &p : papers)
        paper->addItem(QString::fromUtf8(p.name));
    f->addRow(QStringLiteral("纸张"), paper);
    auto spin = [](double v, double max) {
        auto *s = new QDoubleSpinBox;
        s->setRange(0, max);
        s->setDecimals(1);
        s->setSuffix(QStringLiteral(" mm"));
        s->setValue(v);
        return s;
    };
    qreport::PageSetup &pg = m_t.page;
    auto *w = spin(pg.width, 2000), *h = spin(pg.height, 2000);
    auto *landscape = new QCheckBox(QStringLiteral("横向"));
    landscape->setChecked(pg.landscape);
    auto *l = spin(pg.left, 500), *t = spin(pg.top, 500), *r = spin(pg.right, 500), *b = spin(pg.bottom, 500);
    f->addRow(QStringLiteral("宽"), w);
    f->addRow(QStringLiteral("高"), h);
    f->addRow(QString(), landscape);
    f->addRow(QStringLiteral("左边距"), l);
    f->addRow(QStringLiteral("上边距"), t);
    f->addRow(QStringLiteral("右边距"), r);
    f->addRow(QStringLiteral("下边距"), b);
    // Entry 0 is the custom size and changes nothing, so entry i belongs to papers[i - 1].
    // Capturing by reference works because dlg.exec() returns before the locals go out of scope.
    connect(paper, &QComboBox::currentIndexChanged, &dlg, [&](int i) {
        if (i <= 0)
            return;
        const auto &p = papers[i - 1];
        // Landscape puts the longer side across: A4 gives 297×210. Without it the table's own
        // sizes are used, so the 241×140 form stays wider than it is high.
        w->setValue(landscape->isChecked() ? std::max(p.w, p.h) : p.w);
        h->setValue(landscape->isChecked() ? std::min(p.w, p.h) : p.h);
    });
    connect(landscape, &QCheckBox::toggled, &dlg, [&](bool on) {
        // Swaps when the tick and the present shape disagree: 210×297 with the tick set becomes
        // 297×210, while a page already wide is left alone. The width is kept in x because the
        // first setValue overwrites it.
        if (on != (w->value() > h->value())) {
            const double x = w->value();
            w->setValue(h->value());
            h->setValue(x);
        }
    });
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    f->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // At least 10 mm have to remain between the margins each way: a width of 100 with margins of
    // 50 and 45 leaves 5 and is refused. The dialog has closed by then, so its entries are
    // dropped.
    if (w->value() - l->value() - r->value() < 10 || h->value() - t->value() - b->value() < 10) {
        ShowInfo(QStringLiteral("页边距太大，纸张上没有可打印的地方！"));
        return;
    }
    pg.width = w->value();
    pg.height = h->value();
    pg.landscape = landscape->isChecked();
    pg.left = l->value();
    pg.top = t->value();
    pg.right = r->value();
    pg.bottom = b->value();
    // The page width and margins place the whole drawing, so the canvas is measured again.
    canvas->relayout();
    changed();
}

// The canvas gets its keys first, but just while it has the focus; otherwise an arrow or Delete
// typed in a line edit of the panel would move or delete the object.
bool TfrmReportDesigner::FormKeyDown(QKeyEvent *e)
{
    if (QApplication::focusWidget() == canvas && canvas->handleKey(e))
        return true;
    return TfrmRootSui::FormKeyDown(e);
}

// Returns false to keep the window open. Without unsaved edits, or without a callback to save
// through, it closes with no question. Yes saves first, No closes without saving and Cancel
// returns to the design.
bool TfrmReportDesigner::FormCloseQuery()
{
    if (!m_modified || !onSaveReport)
        return true;
    const MsgResult a = ShowMessageBox({QStringLiteral("提示"), QStringLiteral("报表已修改，是否保存？"),
                                        MsgIcon::Question, MsgButtons::YesNoCancel, MsgResult::Yes},
                                       this);
    if (a == MsgResult::Cancel)
        return false;
    if (a == MsgResult::Yes)
        Save();
    return true;
}
