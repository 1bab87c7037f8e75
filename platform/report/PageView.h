#pragma once
// A page of a prepared report on screen, drawn by the same routine as the
// printer's, at a zoom (1.0 = the paper's real size on a 96 dpi screen).
#include "platform/report/Engine.h"

#include <QScrollArea>

namespace qreport {

class PageView : public QScrollArea {
    Q_OBJECT
public:
    explicit PageView(QWidget *parent = nullptr);

    void setReport(const PreparedReport *r);
    const PreparedReport *report() const { return m_report; }
    int pageCount() const { return m_report ? int(m_report->pages.size()) : 0; }
    int page() const { return m_page; }
    void setPage(int page); // 0-based, kept within the report
    double zoom() const { return m_zoom; }
    void setZoom(double zoom); // 0.25 .. 4
    // The zoom at which the page's width fills the view.
    void fitWidth();
    void fitPage();

Q_SIGNALS:
    void pageChanged(int page);
    void zoomChanged(double zoom);

private:
    class Sheet;
    void relayout();
    Sheet *m_sheet;
    const PreparedReport *m_report = nullptr;
    int m_page = 0;
    double m_zoom = 1.0;
};

} // namespace qreport
