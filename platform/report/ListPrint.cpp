/*
 * Turns a list of columns into a printable template, and adapts such a template to what it will
 * print. ListTemplate first totals the column widths to get one shrink factor, then walks the
 * columns once, moving x along and giving each column its cells in the header, data and summary
 * bands at the same x and width, so that the bands line up. The bands are then joined in print
 * order. fitToContent runs afterwards on the finished template and overrides the font size chosen
 * here.
 */
#include "platform/report/ListPrint.h"

namespace qreport {

Template ListTemplate(const QString &title, const QList<ListColumn> &columns, bool landscape, bool conditionLine)
{
    Template t;
    if (landscape) {
        t.page.width = 297;
        t.page.height = 210;
        t.page.landscape = true;
    }
    // Measures are millimetres: 96 pixels times 25.4 / 96 make 25.4 mm. A width of 0 or less
    // counts as 1 pixel, here and in the two later sums; the three must stay alike, or the cells
    // no longer add up to the body.
    const double body = t.page.width - t.page.left - t.page.right;
    double total = 0;
    for (const ListColumn &c : columns)
        total += std::max(1, c.width) * 25.4 / 96.0;
    // Columns that fit are not stretched. Columns of 360 mm on a body of 270 mm give 0.75, which
    // still prints at 9 points; a smaller factor drops to 8.
    const double shrink = total > body ? body / total : 1.0;
    int lines = 1, spanLines = 0;
    for (const ListColumn &c : columns) {
        lines = std::max(lines, int(c.caption.count(QLatin1Char('\n'))) + 1);
        if (!c.span.isEmpty())
            spanLines = std::max(spanLines, int(c.span.count(QLatin1Char('\n'))) + 1);
    }
    FontSpec font;
    font.size = shrink < 0.75 ? 8 : 9;
    // One caption line without spans makes 6.5 mm; two caption lines below a one-line span make
    // 11.5 + 6.5 = 18 mm.
    const double row = 6.5, spanHead = spanLines > 0 ? 5.0 * spanLines + 1.5 : 0, head = 5.0 * lines + 1.5 + spanHead;

    Band titleBand{BandKind::ReportTitle, conditionLine ? 19.0 : 12.0, {}, {}};
    ReportObject titleText;
    titleText.name = QStringLiteral("Title");
    titleText.text = title;
    titleText.w = body;
    titleText.h = 10;
    titleText.font.size = 14;
    titleText.font.bold = true;
    titleText.align = Qt::AlignCenter;
    titleBand.objects << titleText;
    if (conditionLine) {
        ReportObject condition;
        condition.name = QStringLiteral("Condition");
        condition.text = QStringLiteral("查询条件：[查询条件]");
        // The title ends at 10 mm and this line at 18, inside the band's 19.
        condition.y = 12;
        condition.w = body;
        condition.h = 6;
        condition.font.size = 9;
        condition.align = Qt::AlignLeft | Qt::AlignVCenter;
        titleBand.objects << condition;
    }

    Band header{BandKind::ColumnHeader, head, {}, {}}, data{BandKind::MasterData, row, {}, {}},
        summary{BandKind::Summary, row, {}, {}};
    bool anyFooter = false;
    double x = 0;
    for (int i = 0; i < columns.size(); ++i) {
        const ListColumn &c = columns[i];
        const double w = std::max(1, c.width) * 25.4 / 96.0 * shrink;
        // Reads x and w of the current column, so it has to be called before x moves on at the end
        // of the loop.
        auto cell = [&](const QString &name, const QString &text, double h) {
            ReportObject o;
            o.name = name + QString::number(i + 1);
            o.text = text;
            o.x = x;
            o.w = w;
            o.h = h;
            o.font = font;
            o.frame = FrameAll;
            o.frameWidth = 0.15;
            return o;
        };
        // A caption without a span fills the whole header height; one with a span starts below it
        // and takes the rest.
        ReportObject caption = cell(QStringLiteral("Caption"), c.caption, c.span.isEmpty() ? head : head - spanHead);
        if (!c.span.isEmpty())
            caption.y = spanHead;
        caption.align = Qt::AlignCenter;
        caption.font.bold = true;
        caption.wordWrap = true;
        header.objects << caption;
        // the spanning title once, over the first column of those sharing it
        if (!c.span.isEmpty() && (i == 0 || columns[i - 1].span != c.span)) {
            // Spans A, A, B give two cells, but A, B, A give three, since only direct neighbours
            // are joined.
            double spanWidth = 0;
            for (int j = i; j < columns.size() && columns[j].span == c.span; ++j)
                spanWidth += std::max(1, columns[j].width) * 25.4 / 96.0 * shrink;
            ReportObject spanCell = cell(QStringLiteral("Span"), c.span, spanHead);
            spanCell.w = spanWidth;
            spanCell.align = Qt::AlignCenter;
            spanCell.font.bold = true;
            header.objects << spanCell;
        }
        // the field by its name in brackets, so any name prints
        ReportObject value = cell(QStringLiteral("Field"), QLatin1Char('[') + c.fieldName + QLatin1Char(']'), row);
        // Only the horizontal part of the column's alignment is used; values are centred
        // vertically.
        value.align = (c.alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
        value.format = c.format;
        data.objects << value;
        ReportObject foot = cell(QStringLiteral("Footer"), QString(), row);
        foot.align = value.align;
        foot.font.bold = true;
        foot.format = c.footer == ListColumn::Sum ? c.format : QString();
        switch (c.footer) {
        case ListColumn::Sum: foot.text = QStringLiteral("[SUM([%1])]").arg(c.fieldName); break;
        case ListColumn::Count: foot.text = QStringLiteral("[COUNT()]"); break;
        case ListColumn::Text: foot.text = c.footerText; break;
        case ListColumn::None: break;
        }
        anyFooter = anyFooter || c.footer != ListColumn::None;
        // A column without a footer still adds its empty framed cell, so that the summary row has
        // no gaps.
        summary.objects << foot;
        x += w;
    }
    Band footer{BandKind::PageFooter, 8, {}, {}};
    ReportObject pageNo;
    pageNo.name = QStringLiteral("PageNo");
    pageNo.text = QStringLiteral("第[PAGE#]页 共[TOTALPAGES]页");
    pageNo.y = 2;
    pageNo.w = body;
    pageNo.font = font;
    pageNo.align = Qt::AlignCenter;
    footer.objects << pageNo;
    t.bands = {titleBand, header, data};
    if (anyFooter)
        t.bands << summary;
    t.bands << footer;
    return t;
}

void fitToContent(Template &t)
{
    for (Band &b : t.bands) {
        if (b.kind == BandKind::MasterData)
            b.fitColumns = true;
        if (b.kind == BandKind::ColumnHeader || b.kind == BandKind::MasterData || b.kind == BandKind::Summary)
            for (ReportObject &o : b.objects)
                if (o.kind == ObjectKind::Text) {
                    o.fit = true;
                    o.font.size = 9; // what does not fit shrinks alone
                }
    }
}

} // namespace qreport
