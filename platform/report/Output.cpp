#include "platform/report/Output.h"

#include "platform/xls/Biff.h"

#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>
#include <QTemporaryFile>

namespace qreport {

namespace {

constexpr double kUnit = 100.0; // painter units per mm

QRectF units(const QRectF &mm) { return QRectF(mm.x() * kUnit, mm.y() * kUnit, mm.width() * kUnit, mm.height() * kUnit); }

void drawFrame(QPainter &p, const QRectF &r, int sides, double width)
{
    if (!sides)
        return;
    QPen pen(Qt::black, std::max(1.0, width * kUnit));
    pen.setCapStyle(Qt::SquareCap);
    p.setPen(pen);
    if (sides & FrameLeft)
        p.drawLine(r.topLeft(), r.bottomLeft());
    if (sides & FrameTop)
        p.drawLine(r.topLeft(), r.topRight());
    if (sides & FrameRight)
        p.drawLine(r.topRight(), r.bottomRight());
    if (sides & FrameBottom)
        p.drawLine(r.bottomLeft(), r.bottomRight());
}

QPageLayout pageLayout(const PageSetup &pg)
{
    return QPageLayout(QPageSize(QSizeF(pg.width, pg.height), QPageSize::Millimeter), QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

} // namespace

void drawPage(QPainter &p, const PreparedReport &r, int page)
{
    if (page < 0 || page >= r.pages.size())
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    for (const PageItem &it : r.pages[page].items) {
        const QRectF rect = units(it.rect);
        switch (it.kind) {
        case PageItem::Text: {
            p.setPen(Qt::black);
            p.setFont(Report::qfont(it.font));
            // a small inner margin so that framed texts do not touch their frame
            const QRectF inner = rect.adjusted(0.5 * kUnit, 0, -0.5 * kUnit, 0);
            p.save();
            p.setClipRect(rect);
            p.drawText(inner, int(it.align) | (it.wordWrap ? int(Qt::TextWordWrap) : 0), it.text);
            p.restore();
            drawFrame(p, rect, it.frame, it.lineWidth);
            break;
        }
        case PageItem::Line: {
            QPen pen(Qt::black, std::max(1.0, it.lineWidth * kUnit));
            p.setPen(pen);
            p.drawLine(rect.topLeft(), rect.bottomRight());
            break;
        }
        case PageItem::Rect:
            drawFrame(p, rect, FrameAll, it.lineWidth);
            break;
        case PageItem::Image: {
            if (!it.image.isNull()) {
                QRectF target = rect;
                if (it.keepAspect) {
                    QSizeF s = QSizeF(it.image.size()).scaled(rect.size(), Qt::KeepAspectRatio);
                    target = QRectF(rect.center() - QPointF(s.width() / 2, s.height() / 2), s);
                }
                p.drawImage(target, it.image);
            }
            drawFrame(p, rect, it.frame, it.lineWidth);
            break;
        }
        case PageItem::Bars: {
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::black);
            for (const QRectF &b : it.bars)
                p.drawRect(units(b));
            p.setBrush(Qt::NoBrush);
            p.setPen(Qt::black);
            for (const auto &[box, text] : it.barTexts) {
                FontSpec f = it.font;
                f.size = std::max(4.0, box.height() / 1.15 * 72.0 / 25.4);
                p.setFont(Report::qfont(f));
                p.drawText(units(box).adjusted(-2 * kUnit, 0, 2 * kUnit, 0), int(Qt::AlignHCenter | Qt::AlignBottom),
                           text);
            }
            drawFrame(p, rect, it.frame, it.lineWidth);
            break;
        }
        }
    }
    p.restore();
}

QImage renderPage(const PreparedReport &r, int page, int dpi)
{
    const QSize px(qRound(r.page.width / 25.4 * dpi), qRound(r.page.height / 25.4 * dpi));
    QImage img(px, QImage::Format_RGB32);
    img.fill(Qt::white);
    img.setDotsPerMeterX(qRound(dpi / 0.0254));
    img.setDotsPerMeterY(qRound(dpi / 0.0254));
    QPainter p(&img);
    p.scale(deviceScale(dpi), deviceScale(dpi));
    drawPage(p, r, page);
    return img;
}

void exportPdf(const PreparedReport &r, const QString &fileName)
{
    QSaveFile out(fileName);
    if (!out.open(QIODevice::WriteOnly))
        throw ReportError(QStringLiteral("无法创建文件“%1”：%2").arg(fileName, out.errorString()));
    {
        QPdfWriter pdf(&out);
        pdf.setTitle(r.title);
        pdf.setCreator(QStringLiteral("Quendo"));
        pdf.setResolution(1200);
        pdf.setPageLayout(pageLayout(r.page));
        QPainter p;
        if (!p.begin(&pdf))
            throw ReportError(QStringLiteral("无法创建文件“%1”").arg(fileName));
        const double s = deviceScale(pdf.resolution());
        for (int i = 0; i < r.pages.size(); ++i) {
            if (i > 0)
                pdf.newPage();
            p.save();
            p.scale(s, s);
            drawPage(p, r, i);
            p.restore();
        }
        p.end();
    }
    if (!out.commit())
        throw ReportError(QStringLiteral("无法写入文件“%1”：%2").arg(fileName, out.errorString()));
}

QStringList exportPictures(const PreparedReport &r, const QString &fileName, int dpi)
{
    QStringList files;
    const QFileInfo fi(fileName);
    for (int i = 0; i < r.pages.size(); ++i) {
        const QString name = r.pages.size() == 1
                                 ? fileName
                                 : fi.path() + QLatin1Char('/') + fi.completeBaseName() + QStringLiteral("_%1.").arg(i + 1) +
                                       (fi.suffix().isEmpty() ? QStringLiteral("png") : fi.suffix());
        QSaveFile out(name);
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
            if (v.typeId() == QMetaType::Double)
                book.addNumber(v.toDouble());
            else
                book.addText(v.toString());
        }
        book.nextRow();
    }
    book.save(fileName);
}

bool printReport(const PreparedReport &r, QPrinter &printer)
{
    printer.setFullPage(true);
    printer.setPageLayout(pageLayout(r.page));
    if (!r.title.isEmpty())
        printer.setDocName(r.title);
    QPainter p;
    if (!p.begin(&printer))
        return false;
    const double s = deviceScale(printer.resolution());
    int from = 0, to = int(r.pages.size()) - 1;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = std::max(0, printer.fromPage() - 1);
        to = std::min(to, printer.toPage() - 1);
    }
    for (int i = from; i <= to; ++i) {
        if (i > from)
            printer.newPage();
        p.save();
        p.scale(s, s);
        drawPage(p, r, i);
        p.restore();
    }
    p.end();
    return printer.printerState() != QPrinter::Error;
}

} // namespace qreport
