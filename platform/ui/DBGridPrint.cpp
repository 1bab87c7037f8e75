#include "platform/ui/DBGrid.h"

#include <QPainter>
#include <QPrinter>

namespace qui {

void TDBGrid::print(QPrinter *printer, const QString &title) const
{
    const GridTable t = displayedTable();
    QPainter p;
    if (!p.begin(printer))
        return;
    const QRectF page = printer->pageRect(QPrinter::DevicePixel).translated(
        -printer->pageRect(QPrinter::DevicePixel).topLeft());
    // grid pixels to device pixels: screen size, shrunk to the page width
    const double dpiScale = printer->resolution() / 96.0;
    int gridWidth = 0;
    for (int w : t.widths)
        gridWidth += w;
    double scale = dpiScale;
    if (gridWidth * scale > page.width() && gridWidth > 0)
        scale = page.width() / gridWidth;
    QFont body = font();
    body.setPointSizeF(std::max(6.0, body.pointSizeF() * std::min(1.0, scale / dpiScale)));
    p.setFont(body);
    const QFontMetricsF fm(body, printer);
    const double rowH = fm.height() * 1.5;
    int titleLines = 1;
    for (const QString &c : t.captions)
        titleLines = std::max(titleLines, int(c.count(QLatin1Char('\n'))) + 1);
    const double headH = fm.height() * titleLines + fm.height() * 0.5;
    QList<double> xs;
    double x = 0;
    for (int w : t.widths) {
        xs << x;
        x += w * scale;
    }
    const double tableW = x;
    const double pad = fm.averageCharWidth() * 0.5;

    auto drawRow = [&](double y, double h, const QStringList &cells, bool heading, bool bold) {
        QFont f = body;
        f.setBold(bold);
        p.setFont(f);
        for (int c = 0; c < cells.size() && c < xs.size(); ++c) {
            const QRectF r(xs[c], y, t.widths[c] * scale, h);
            p.drawRect(r);
            const Qt::Alignment a = heading ? Qt::AlignCenter : (t.alignments.value(c) | Qt::AlignVCenter);
            p.drawText(r.adjusted(pad, 0, -pad, 0), int(a), cells[c]);
        }
        p.setFont(body);
    };
    int pageNo = 1;
    double y = 0;
    auto startPage = [&] {
        y = 0;
        if (!title.isEmpty()) {
            QFont tf = body;
            tf.setPointSizeF(body.pointSizeF() * 1.4);
            tf.setBold(true);
            p.setFont(tf);
            const double th = QFontMetricsF(tf, printer).height() * 1.6;
            p.drawText(QRectF(0, 0, std::max(tableW, page.width()), th), int(Qt::AlignCenter), title);
            p.setFont(body);
            y += th;
        }
        drawRow(y, headH, t.captions, true, true);
        y += headH;
    };
    const double footerRoom = rowH * 1.2; // page number line
    auto pageNumber = [&] {
        p.drawText(QRectF(0, page.height() - rowH, page.width(), rowH), int(Qt::AlignCenter),
                   QStringLiteral("第 %1 页").arg(pageNo));
    };
    // one line of the table, on a new page when this one is full
    auto line = [&](const QStringList &cells, bool bold) {
        if (y + rowH > page.height() - footerRoom) {
            pageNumber();
            printer->newPage();
            ++pageNo;
            startPage();
        }
        drawRow(y, rowH, cells, false, bold);
        y += rowH;
    };
    startPage();
    for (const QStringList &row : t.rows)
        line(row, false);
    if (t.hasFooter)
        line(t.footer, true);
    pageNumber();
    p.end();
}

bool TDBGrid::printToPdf(const QString &fileName, const QString &title) const
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(fileName);
    printer.setPageOrientation(QPageLayout::Landscape);
    if (!title.isEmpty())
        printer.setDocName(title);
    print(&printer, title);
    return printer.printerState() != QPrinter::Error;
}

} // namespace qui
