/*
 * Puts prepared pages on a painter, into pictures, PDF files and spreadsheets, and on the printer.
 * drawPage on a PageCanvas turns each page item into lines, fills, texts and images in units of
 * 0.01 mm; the QPainter overload wraps the painter in a PainterCanvas and calls it. Callers set
 * the device's scale before drawing, because barcodes read their resolution back from it. The
 * spreadsheet export does not draw: it writes the report's sheet rows.
 */
#include "platform/report/Output.h"

#include "platform/report/Canvas.h"
#include "platform/xls/Biff.h"

#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QSaveFile>

namespace qreport {

namespace {

constexpr double kUnit = 100.0; // units per mm

QRectF units(const QRectF &mm) { return QRectF(mm.x() * kUnit, mm.y() * kUnit, mm.width() * kUnit, mm.height() * kUnit); }

void drawFrame(PageCanvas &c, const QRectF &r, int sides, double width)
{
    // At least one unit, 0.01 mm: a pen of width 0 would be cosmetic in Qt, one device pixel at
    // any scale.
    const double w = std::max(1.0, width * kUnit);
    if (sides & FrameLeft)
        c.line(r.topLeft(), r.bottomLeft(), w);
    if (sides & FrameTop)
        c.line(r.topLeft(), r.topRight(), w);
    if (sides & FrameRight)
        c.line(r.topRight(), r.bottomRight(), w);
    if (sides & FrameBottom)
        c.line(r.bottomLeft(), r.bottomRight(), w);
}

// The dots per inch of the painter's device at its current scale.
double deviceDpi(const QPainter &p) { return std::abs(p.deviceTransform().m11()) * 2540.0; }

// The preview, the printer and pictures.
class PainterCanvas : public PageCanvas {
public:
    explicit PainterCanvas(QPainter &p) : m_p(p) {}
    // a screen shows the page at any zoom: no dots to keep to there
    double dpi() const override
    {
        const int type = m_p.device() ? m_p.device()->devType() : 0;
        // deviceDpi reverses deviceScale: at 600 dpi the scale is 600 / 2540, and times 2540 that
        // is 600 again. A QImage is neither of these two types, so exported pictures do get their
        // resolution.
        return type == QInternal::Widget || type == QInternal::Pixmap ? 0 : deviceDpi(m_p);
    }
    void line(const QPointF &a, const QPointF &b, double width) override
    {
        QPen pen(Qt::black, width);
        // Square caps reach half a line width past the ends, which closes the corners where two
        // sides of a frame meet.
        pen.setCapStyle(Qt::SquareCap);
        m_p.setPen(pen);
        m_p.drawLine(a, b);
    }
    void fill(const QRectF &r) override { m_p.fillRect(r, Qt::black); }
    void text(const TextBlock &t) override
    {
        m_p.setPen(Qt::black);
        for (const QGlyphRun &run : t.runs)
            m_p.drawGlyphRun(QPointF(0, 0), run);
        for (const QLineF &l : t.underlines)
            line(l.p1(), l.p2(), t.underlineWidth);
    }
    void image(const QRectF &target, const QImage &image) override { m_p.drawImage(target, image); }
    void clip(const QRectF &r) override
    {
        // Paired with the restore in unclip; the intersection keeps a clip that was already set.
        m_p.save();
        m_p.setClipRect(r, Qt::IntersectClip);
    }
    void unclip() override { m_p.restore(); }

private:
    QPainter &m_p;
};

QPageLayout pageLayout(const PageSetup &pg)
{
    // Portrait in any case: width and height are already those of the page as it lies, and
    // Landscape would swap them again.
    return QPageLayout(QPageSize(QSizeF(pg.width, pg.height), QPageSize::Millimeter), QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

} // namespace

void drawPage(PageCanvas &c, const PreparedReport &r, int page)
{
    // A page outside the report draws nothing, which also covers page 0 of an empty report.
    if (page < 0 || page >= r.pages.size())
        return;
    for (const PageItem &it : r.pages[page].items) {
        const QRectF rect = units(it.rect);
        switch (it.kind) {
        case PageItem::Text: {
            // a small inner margin so that framed texts do not touch their frame
            const QRectF inner = rect.adjusted(0.5 * kUnit, 0, -0.5 * kUnit, 0);
            // Only the text is clipped to its box. The frame comes after unclip, since half of its
            // line width lies outside the box and would be cut off.
            c.clip(rect);
            c.text(setText(it.text, Report::qfont(it.font), inner, it.align, it.wordWrap, c.keepsText()));
            c.unclip();
            drawFrame(c, rect, it.frame, it.lineWidth);
            break;
        }
        case PageItem::Line:
            // The line is the box's diagonal, so a box without height gives a horizontal line and
            // one without width a vertical line.
            c.line(rect.topLeft(), rect.bottomRight(), std::max(1.0, it.lineWidth * kUnit));
            break;
        case PageItem::Rect:
            drawFrame(c, rect, FrameAll, it.lineWidth);
            break;
        case PageItem::Image: {
            if (!it.image.isNull()) {
                QRectF target = rect;
                if (it.keepAspect) {
                    // The largest size of the picture's proportions inside the box, then centred:
                    // a square picture in a box of 40 by 20 mm is drawn 20 by 20, with 10 mm free
                    // on either side.
                    QSizeF s = QSizeF(it.image.size()).scaled(rect.size(), Qt::KeepAspectRatio);
                    target = QRectF(rect.center() - QPointF(s.width() / 2, s.height() / 2), s);
                }
                c.image(target, it.image);
            }
            drawFrame(c, rect, it.frame, it.lineWidth);
            break;
        }
        case PageItem::Bars: {
            if (it.barcode) {
                // every module a whole number of the device's dots
                const double dpi = c.dpi();
                // The layout works in millimetres and its shapes are converted when drawn. Module
                // and layout must get the same dpi, or the bars miss the device's dots.
                const BarcodeShapes shapes = layoutBarcode(*it.barcode, it.rect,
                                                           barcodeModule(*it.barcode, it.rect, dpi), it.showText, dpi);
                for (const QRectF &b : shapes.bars)
                    c.fill(units(b));
                for (const auto &[box, text] : shapes.texts) {
                    FontSpec f = it.font;
                    // The box height is taken as 1.15 times the font size and converted from mm to
                    // points: 4.6 mm give 4 mm, about 11.3 points. Smaller boxes stop at 4 points.
                    f.size = std::max(4.0, box.height() / 1.15 * 72.0 / 25.4);
                    // Two millimetres more on either side leave room for digits wider than their
                    // box; being centred, they stay in place.
                    c.text(setText(text, Report::qfont(f), units(box).adjusted(-2 * kUnit, 0, 2 * kUnit, 0),
                                   Qt::AlignHCenter | Qt::AlignBottom, false, c.keepsText()));
                }
            }
            drawFrame(c, rect, it.frame, it.lineWidth);
            break;
        }
        }
    }
}

void drawPage(QPainter &p, const PreparedReport &r, int page)
{
    // Restored at the end, so the caller's painter gets its hints back.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    PainterCanvas c(p);
    drawPage(c, r, page);
    p.restore();
}

QImage renderPage(const PreparedReport &r, int page, int dpi)
{
    // 297 mm at 150 dpi are 1753.9, rounded to 1754 pixels.
    const QSize px(qRound(r.page.width / 25.4 * dpi), qRound(r.page.height / 25.4 * dpi));
    QImage img(px, QImage::Format_RGB32);
    img.fill(Qt::white);
    // Stored in the file, so that the picture keeps its paper size when opened: 150 dpi are 5906
    // dots per metre.
    img.setDotsPerMeterX(qRound(dpi / 0.0254));
    img.setDotsPerMeterY(qRound(dpi / 0.0254));
    QPainter p(&img);
    p.scale(deviceScale(dpi), deviceScale(dpi));
    drawPage(p, r, page);
    return img;
}

void exportPdf(const PreparedReport &r, const QString &fileName, int from, int to)
{
    // QSaveFile writes to a temporary file that replaces the target on commit. Each throw leaves
    // before that, so an existing file stays as it was.
    QSaveFile out(fileName);
    if (!out.open(QIODevice::WriteOnly))
        throw ReportError(QStringLiteral("无法创建文件“%1”：%2").arg(fileName, out.errorString()));
    if (!writePdf(r, out, from, to))
        throw ReportError(QStringLiteral("无法写入文件“%1”：%2").arg(fileName, out.errorString()));
    if (!out.commit())
        throw ReportError(QStringLiteral("无法写入文件“%1”：%2").arg(fileName, out.errorString()));
}

QStringList exportPictures(const PreparedReport &r, const QString &fileName, int dpi)
{
    QStringList files;
    const QFileInfo fi(fileName);
    for (int i = 0; i < r.pages.size(); ++i) {
        // With several pages "list.a.png" becomes "list.a_1.png", "list.a_2.png". A given suffix
        // is kept in the name, but the content is PNG whatever it says.
        const QString name = r.pages.size() == 1
                                 ? fileName
                                 : fi.path() + QLatin1Char('/') + fi.completeBaseName() + QStringLiteral("_%1.").arg(i + 1) +
                                       (fi.suffix().isEmpty() ? QStringLiteral("png") : fi.suffix());
        QSaveFile out(name);
        // Pages are committed one by one: when page 3 fails, the files of pages 1 and 2 remain.
        if (!out.open(QIODevice::WriteOnly) || !renderPage(r, i, dpi).save(&out, "PNG") || !out.commit())
            throw ReportError(QStringLiteral("无法写入文件“%1”：%2").arg(name, out.errorString()));
        files << name;
    }
    return files;
}

void exportXls(const PreparedReport &r, const QString &fileName)
{
    qxls::XlsBook book;
    for (const QVariantList &row : r.sheetRows) {
        for (const QVariant &v : row) {
            // Only a double becomes a number cell; other types, integers too, are written as text.
            if (v.typeId() == QMetaType::Double)
                book.addNumber(v.toDouble());
            else
                book.addText(v.toString());
        }
        book.nextRow();
    }
    book.save(fileName);
}

QStringList printProblems(const PreparedReport &r, double dpi, DotsOf dots)
{
    QStringList out;
    // Asks barcodeModule with the same box and resolution as drawPage would, and a result of 0 or
    // less is a barcode that does not fit. Equal messages are listed once, however many rows
    // repeat them.
    for (const PreparedPage &page : r.pages)
        for (const PageItem &it : page.items)
            if (it.kind == PageItem::Bars && it.barcode && barcodeModule(*it.barcode, it.rect, dpi) <= 0) {
                const QString what = barcodeTooNarrow(r.title, *it.barcode, it.rect, dpi, dots);
                const QString line = it.text.isEmpty() ? what : it.text + QStringLiteral("：") + what;
                if (!out.contains(line))
                    out << line;
            }
    return out;
}

bool printReport(const PreparedReport &r, QPrinter &printer)
{
    int from = 0, to = int(r.pages.size()) - 1;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        // The printer counts pages from 1, the report from 0: pages 2 to 4 become 1 to 3. The end
        // is held to the last page.
        from = std::max(0, printer.fromPage() - 1);
        to = std::min(to, printer.toPage() - 1);
    }
    // printed to a file: the PDF whose text is what prints
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        try {
            exportPdf(r, printer.outputFileName(), from, to);
            return true;
        } catch (const ReportError &) {
            return false;
        }
    }
    // The origin becomes the paper's corner, as in renderPage. Page setup has to come before
    // begin, which opens the first page.
    printer.setFullPage(true);
    printer.setPageLayout(pageLayout(r.page));
    if (!r.title.isEmpty())
        printer.setDocName(r.title);
    QPainter p;
    if (!p.begin(&printer))
        return false;
    const double s = deviceScale(printer.resolution());
    for (int i = from; i <= to; ++i) {
        // begin has already opened a page, so a new one is needed only between pages.
        if (i > from)
            printer.newPage();
        // Saved and restored around each page, otherwise the scale would multiply from page to
        // page.
        p.save();
        p.scale(s, s);
        drawPage(p, r, i);
        p.restore();
    }
    p.end();
    return printer.printerState() != QPrinter::Error;
}

} // namespace qreport
