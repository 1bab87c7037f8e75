/*
 * Builds a bill's default print template from the widgets its window lays out, and prints the
 * shown bill with a template stored in XTReport. BillTemplate flattens each panel into reading
 * order, pairs the boxes bound to the header with a neighbouring caption, and adds the line grid's
 * columns. PrepareBill reads its template from the database and does not call BillTemplate.
 * PrintBill wraps PrepareBill and turns a ReportError into false.
 */
#include "documents/framework/BillPrint.h"

#include "documents/framework/RootOrder.h"
#include "platform/report/Output.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataControls.h"
#include "shell/core/ProAndFunc.h"
#include "shell/print/TemplatePrint.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>

namespace doc {

namespace {

// The widgets below a layout in reading order (a grid by row, then column),
// with the buttons beside the boxes left out: labels, check boxes and inputs.
void readingOrder(QLayout *layout, QList<QWidget *> &out)
{
    // Each item is keyed by (row, column). Outside a grid the key is (0, index), so the sort
    // leaves such a layout in its own order.
    QList<std::pair<std::pair<int, int>, QLayoutItem *>> items;
    auto *grid = qobject_cast<QGridLayout *>(layout);
    for (int i = 0; i < layout->count(); ++i) {
        int row = 0, column = i, span = 0;
        if (grid)
            grid->getItemPosition(i, &row, &column, &span, &span);
        items.push_back({{row, column}, layout->itemAt(i)});
    }
    // Only the cell is compared, and the stable sort keeps items of one cell in the order they
    // were added.
    std::stable_sort(items.begin(), items.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &[pos, item] : items) {
        if (QLayout *inner = item->layout()) {
            readingOrder(inner, out);
        } else if (QWidget *w = item->widget()) {
            // A data control is taken whole even when it has a layout of its own, so its inner
            // parts never appear as separate boxes; a plain container is replaced by its contents.
            // Spacers are neither layout nor widget and drop out.
            if (!dynamic_cast<qui::DBControl *>(w) && w->layout())
                readingOrder(w->layout(), out);
            else if (!qobject_cast<QPushButton *>(w) && !qobject_cast<QToolButton *>(w))
                out << w;
        }
    }
}

// Removes the spaces that pad a caption and any run of closing colons: "单 价：" becomes "单价". Any
// other kind of widget gives an empty text, which panelFields treats as no caption.
QString captionOf(QWidget *w)
{
    QString text;
    if (auto *l = qobject_cast<QLabel *>(w))
        text = l->text();
    else if (auto *c = qobject_cast<QCheckBox *>(w))
        text = c->text();
    text.remove(QLatin1Char(' '));
    while (text.endsWith(QStringLiteral("：")) || text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return text;
}

// Dates as days; amounts (two decimals) with both, as a bill shows money;
// other numbers as the window shows them.
QString printFormat(const qdb::Field &f)
{
    if (f.type() == qdb::FieldType::Date || f.type() == qdb::FieldType::DateTime)
        return QStringLiteral("yyyy-MM-dd");
    if (f.type() == qdb::FieldType::Decimal && f.scale() == 2)
        return QStringLiteral("0.00");
    return QString();
}

// Null for a plain widget, a control bound to another data set, one without a field name, or a
// name the data set does not have.
qdb::Field *boundField(QWidget *w, qdb::DataSet *ds)
{
    auto *c = dynamic_cast<qui::DBControl *>(w);
    if (!c || c->link().dataSet() != ds || c->link().fieldName().isEmpty())
        return nullptr;
    return ds->findField(c->link().fieldName());
}

// The header fields a panel shows: each box bound to the header with its label
// (the label before it; else a label after it that no box follows; else the
// check box before it, as "结款" names the account it settles to).
QList<qreport::BillField> panelFields(QWidget *panel, qdb::DataSet *header)
{
    QList<QWidget *> ws;
    readingOrder(panel->layout(), ws);
    // A label bound to the header shows data, so it does not count as a caption. The range checks
    // here let the loop ask for i - 1 or i + 2 at either end.
    auto isLabel = [&](int i) { return i >= 0 && i < ws.size() && qobject_cast<QLabel *>(ws[i]) && !boundField(ws[i], header); };
    auto isBox = [&](int i) { return i >= 0 && i < ws.size() && !qobject_cast<QLabel *>(ws[i]) && !qobject_cast<QCheckBox *>(ws[i]); };
    QList<qreport::BillField> out;
    for (int i = 0; i < ws.size(); ++i) {
        qdb::Field *f = boundField(ws[i], header);
        if (!f)
            continue;
        QString caption;
        // For check box, box, label, second box, the first box skips the label, because a box
        // follows it, and takes the check box's text; the second box takes the label.
        if (isLabel(i - 1))
            caption = captionOf(ws[i - 1]);
        else if (isLabel(i + 1) && !isBox(i + 2))
            caption = captionOf(ws[i + 1]);
        else if (i > 0 && qobject_cast<QCheckBox *>(ws[i - 1]))
            caption = captionOf(ws[i - 1]);
        // A box that found no caption is left off the template.
        if (caption.isEmpty())
            continue;
        out << qreport::BillField{caption, QStringLiteral("[%1.%2]").arg(header->objectName(), f->name()),
                                  printFormat(*f)};
    }
    return out;
}

} // namespace

qreport::Template BillTemplate(TfrmRootOrder &form)
{
    qreport::BillParts bill;
    // a bill of two kinds names itself by its type (BillTitle of its header)
    bill.title = form.dtsMain->findField(QStringLiteral("BillTitle"))
                     ? QStringLiteral("[%1.BillTitle]").arg(form.dtsMain->objectName())
                     : form.windowTitle();
    bill.header = panelFields(form.pnlMain, form.dtsMain);
    // An empty strDDataSQL means a document without lines, so the template gets no line columns.
    // The loop works on copies, so setting a format leaves the source column unchanged.
    if (!form.strDDataSQL.isEmpty())
        for (qreport::ListColumn c : form.dbgDetail->printColumns()) {
            // A column with no field in dtsDetail keeps the format it came with; the others take
            // printFormat's, even when that is empty.
            if (const qdb::Field *f = form.dtsDetail->findField(c.fieldName))
                c.format = printFormat(*f);
            bill.lines << c;
        }
    if (form.dtsMain->findField(QStringLiteral("Amount")))
        bill.amount = QStringLiteral("[dtsMain.Amount]");
    bill.signOff = panelFields(form.pnlBottom, form.dtsMain);
    return qreport::BillTemplate(bill);
}

qreport::PreparedReport PrepareBill(TfrmRootOrder &form, int reportNo)
{
    // Both statements take one parameter, chosen by the same test as the text. If several
    // templates of a module are marked as default, the lowest ReportNo wins.
    const qdb::Result row = DMFM.PADOConnetion1.query(
        reportNo ? QStringLiteral("select ReportName, Report from XTReport where ReportNo=?")
                 : QStringLiteral("select ReportName, Report from XTReport where ModuleNo=? and IsDefault=1 "
                                  "order by ReportNo limit 1"),
        {reportNo ? QVariant(reportNo) : QVariant(form.strModuleNo)});
    if (row.rowCount() == 0)
        throw qreport::ReportError(qreport::printFailure(QStringLiteral("没有打印模板")));
    if (!form.dtsMain->active() || form.dtsMain->isEmpty())
        throw qreport::ReportError(qreport::printFailure(QStringLiteral("没有可打印的数据！")));
    const qreport::Template t = qreport::Template::fromBytes(row.value(0, 1).toByteArray());
    qreport::PreparedReport out;
    // The layout is completed inside the callback, while WithPrintedLines has the lines arranged
    // for printing; out carries the finished report past that call.
    form.WithPrintedLines([&] { out = ShellPrint::ReportForForm(form, t, row.value(0, 0).toString()).prepare(); });
    return out;
}

bool PrintBill(TfrmRootOrder &form, QPrinter &printer, int reportNo)
{
    // A missing template and an empty bill arrive here as ReportError too. Other exceptions, such
    // as a failed query's, pass on to the caller.
    try {
        return qreport::printReport(PrepareBill(form, reportNo), printer);
    } catch (const qreport::ReportError &) {
        return false;
    }
}

} // namespace doc
