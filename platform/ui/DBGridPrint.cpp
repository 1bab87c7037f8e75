/*
 * Turns the grid as it stands on screen into a list report and sends it to a printer or a PDF
 * file. Both outputs take the same path: the column list is built from the header and the footer
 * definitions, a template is made from it, and the rows are then read from the grid's dataset.
 */
#include "platform/ui/DBGrid.h"

#include "platform/report/Engine.h"
#include "platform/report/ListPrint.h"
#include "platform/report/Output.h"

#include <QPrinter>

namespace qui {

namespace {

// The grid's printout: the generic list template over its visible columns in
// display order and its footer, no text cut.
qreport::PreparedReport prepareGrid(const TDBGrid &grid, const QList<qreport::ListColumn> &cols, const QString &title,
                                    bool landscape)
{
    qreport::Template t = qreport::ListTemplate(title, cols, landscape);
    qreport::fitToContent(t);
    qreport::Report r(t);
    r.title = title;
    // The report holds only a pointer to this local link, so it has to be prepared before the
    // function returns.
    qreport::DataLink link(grid.dataSet());
    r.link = &link;
    return r.prepare();
}

} // namespace

QList<qreport::ListColumn> TDBGrid::printColumns() const
{
    QList<qreport::ListColumn> out;
    const QHeaderView *h = horizontalHeader();
    // Walks display positions, not logical indexes: with logical column 2 dragged to the front, v
    // = 0 gives l = 2 and it prints first.
    for (int v = 0; v < h->count(); ++v) {
        const int l = h->logicalIndex(v);
        const GridColumn &c = column(l);
        if (isColumnHidden(l) || !m_model->field(l))
            continue;
        qreport::ListColumn pc;
        pc.fieldName = m_model->field(l)->name();
        if (m_multiTitle) {
            const TitleLevels levels = titleLevels(c.caption);
            pc.span = levels.span;
            pc.caption = levels.own;
        } else {
            pc.caption = captionLines(c.caption);
        }
        pc.width = h->sectionSize(l);
        pc.alignment = m_model->columnAlignment(l);
        // Definitions stay out of the printout while the footer is hidden; if several name the
        // same field, the last one wins.
        if (m_footerVisible)
            for (const FooterDef &f : m_footerDefs)
                if (f.fieldName.compare(c.fieldName, Qt::CaseInsensitive) == 0) {
                    pc.footer = f.kind == FooterKind::Sum     ? qreport::ListColumn::Sum
                                : f.kind == FooterKind::Count ? qreport::ListColumn::Count
                                : f.kind == FooterKind::Text  ? qreport::ListColumn::Text
                                                              : qreport::ListColumn::None;
                    pc.footerText = f.text;
                }
        out << pc;
    }
    return out;
}

void TDBGrid::print(QPrinter *printer, const QString &title) const
{
    const bool landscape = printer->pageLayout().orientation() == QPageLayout::Landscape;
    qreport::printReport(prepareGrid(*this, printColumns(), title, landscape), *printer);
}

bool TDBGrid::printToPdf(const QString &fileName, const QString &title) const
{
    // Only a ReportError becomes false; other exceptions reach the caller. The page is landscape
    // here, whereas print() follows the printer's layout.
    try {
        qreport::exportPdf(prepareGrid(*this, printColumns(), title, true), fileName);
        return true;
    } catch (const qreport::ReportError &) {
        return false;
    }
}

} // namespace qui
