/*
 * Shows one page of a report in a scroll area whose inner sheet is sized to the paper at the
 * current zoom. Changing the report or zoom goes through relayout, which resizes and repaints the
 * sheet; a page change only repaints, as the paper size is the report's.
 */
#include "platform/report/PageView.h"

#include "platform/report/Output.h"

#include <QPainter>
#include <QScrollBar>

namespace qreport {

class PageView::Sheet : public QWidget {
public:
    explicit Sheet(PageView *view) : QWidget(view), m_view(view) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        const PreparedReport *r = m_view->m_report;
        if (!r)
            return;
        p.setRenderHint(QPainter::Antialiasing);
        // The same 96 dpi base as in relayout, so that the drawn page fills the sheet exactly.
        const double s = deviceScale(96.0 * m_view->m_zoom);
        p.scale(s, s);
        drawPage(p, *r, m_view->m_page);
    }

private:
    PageView *m_view;
};

PageView::PageView(QWidget *parent) : QScrollArea(parent), m_sheet(new Sheet(this))
{
    setBackgroundRole(QPalette::Dark);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setWidget(m_sheet);
    setWidgetResizable(false);
}

void PageView::setReport(const PreparedReport *r)
{
    // Only the pointer is kept and each repaint reads it, so the report must outlive the view or
    // be replaced first.
    m_report = r;
    m_page = 0;
    relayout();
    Q_EMIT pageChanged(m_page);
}

void PageView::setPage(int page)
{
    // An empty report gives the range 0 to 0.
    page = std::clamp(page, 0, std::max(0, pageCount() - 1));
    if (page == m_page)
        return;
    m_page = page;
    m_sheet->update();
    verticalScrollBar()->setValue(0);
    Q_EMIT pageChanged(m_page);
}

void PageView::setZoom(double zoom)
{
    zoom = std::clamp(zoom, 0.25, 4.0);
    if (qFuzzyCompare(zoom, m_zoom))
        return;
    m_zoom = zoom;
    relayout();
    Q_EMIT zoomChanged(m_zoom);
}

void PageView::fitWidth()
{
    // Leaves 20 pixels beside the paper. A4 upright is 793.7 pixels wide at zoom 1, so a viewport
    // of 814 gives about 1.0.
    if (m_report)
        setZoom((viewport()->width() - 20) / (m_report->page.width / 25.4 * 96.0));
}

void PageView::fitPage()
{
    if (!m_report)
        return;
    const double zw = (viewport()->width() - 20) / (m_report->page.width / 25.4 * 96.0);
    const double zh = (viewport()->height() - 20) / (m_report->page.height / 25.4 * 96.0);
    setZoom(std::min(zw, zh));
}

void PageView::relayout()
{
    if (!m_report) {
        m_sheet->resize(0, 0);
        return;
    }
    m_sheet->resize(qRound(m_report->page.width / 25.4 * 96.0 * m_zoom),
                    qRound(m_report->page.height / 25.4 * 96.0 * m_zoom));
    m_sheet->update();
}

} // namespace qreport
