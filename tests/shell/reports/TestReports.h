#pragma once
// Small test reports over the fixture firm, registered like the program's
// reports (so the sweep runs them too): a summary of sales by goods with a
// fixed condition on the operator, its detail by bill line, and a chart
// report; and test document forms standing for the stock documents a detail
// row opens.
#include "shell/forms/RootQryChart.h"
#include "shell/forms/RootMDI.h"

namespace testrep {

extern const rpt::ReportDef kSales;       // frmQryTestSales
extern const rpt::ReportDef kSalesDetail; // frmQryTestSalesDetail
extern const rpt::ReportDef kChart;       // frmQryTestChart

// Their SQL texts, columns and find fields (kept by the test database).
void InstallReportRows();

// A document form as a report opens it: it takes the bill handed over when it
// is made; refuseClose keeps it open when asked to close (unsaved edits).
class TfrmTestDoc : public TfrmRootMDI {
public:
    TfrmTestDoc(const QString &name, QWidget *owner);
    QString bill;
    bool refuseClose = false;
    static inline int made = 0;

protected:
    bool FormCloseQuery() override { return !refuseClose; }
};

} // namespace testrep
