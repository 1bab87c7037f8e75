/*
 * Builds a bill's default template by taking the one ListTemplate makes for the lines and filling
 * in what a bill adds. Header fields go into the first band, the amount in capitals and the
 * sign-off fields into the summary. Each step continues at the height the last one returned, so
 * the order of the calls is the order on paper.
 */
#include "platform/report/BillPrint.h"

namespace qreport {

namespace {

constexpr double kRow = 6.0;
constexpr int kPerRow = 3;

QString pairText(const BillField &f) { return f.caption + QStringLiteral("：") + f.expression; }

// Fields in rows of kPerRow from y on, each a caption and its value in one text.
double placeFields(Band &band, const QList<BillField> &fields, const QString &prefix, double y, double width)
{
    const double w = width / kPerRow;
    for (int i = 0; i < fields.size(); ++i) {
        ReportObject o;
        o.name = prefix + QString::number(i + 1);
        o.text = pairText(fields[i]);
        o.format = fields[i].format;
        o.x = (i % kPerRow) * w;
        // Integer division picks the row: i = 4 with three per row lands in column 1 of row 1, at
        // y + 6.
        o.y = y + (i / kPerRow) * kRow;
        o.w = w - 2;
        o.h = kRow;
        o.font.size = 10;
        band.objects << o;
    }
    // Rounds up to whole rows: 7 fields take (7 + 2) / 3 = 3 rows, 18 mm; no fields leave y as it
    // was.
    return y + ((fields.size() + kPerRow - 1) / kPerRow) * kRow;
}

} // namespace

Template BillTemplate(const BillParts &bill)
{
    Template t = ListTemplate(bill.title, bill.lines, true);
    const double body = t.page.width - t.page.left - t.page.right;
    t.variables << Variable{QStringLiteral("StortStr"), QStringLiteral("''")};

    // the title band holds the header fields under the bill's name
    Band &title = t.bands[0];
    title.objects[0].font.size = 16;
    title.objects[0].font.underline = true;
    title.height = placeFields(title, bill.header, QStringLiteral("Head"), 13, body) + 2;

    Band *summary = nullptr;
    for (Band &b : t.bands)
        if (b.kind == BandKind::Summary)
            summary = &b;
    if (bill.lines.isEmpty()) {
        t.bands.removeIf([](const Band &b) { return b.kind == BandKind::ColumnHeader || b.kind == BandKind::MasterData; });
        summary = nullptr;
    }
    if (!summary) {
        Band s{BandKind::Summary, 0, {}, {}};
        t.bands.insert(t.bands.size() - 1, s); // before the page footer
        // Looked up again after the insert, which may move the bands in memory; the new one is
        // last but one.
        summary = &t.bands[t.bands.size() - 2];
    }
    double y = summary->height + 1;
    if (!bill.amount.isEmpty()) {
        ReportObject capitals;
        capitals.name = QStringLiteral("AmountInCapitals");
        capitals.text = QStringLiteral("金额大写：[ChangeToCh(%1)]").arg(bill.amount);
        capitals.y = y;
        capitals.w = body;
        capitals.h = kRow;
        capitals.font.size = 10;
        capitals.font.bold = true;
        summary->objects << capitals;
        y += kRow;
    }
    summary->height = placeFields(*summary, bill.signOff, QStringLiteral("Sign"), y, body) + 1;
    return t;
}

} // namespace qreport
