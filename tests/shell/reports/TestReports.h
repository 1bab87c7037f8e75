#pragma once
// Small test reports over the fixture firm, registered like the program's
// reports (so the sweep runs them too): a summary of sales by goods with a
// fixed condition on the operator, its detail by bill line, and a chart
// report; and test document forms standing for the stock documents a detail
// row opens.
#include "shell/forms/RootQryChart.h"
#include "shell/forms/RootMDI.h"

class QCheckBox;

namespace testrep {

extern const rpt::ReportDef kSales;       // frmQryTestSales
extern const rpt::ReportDef kSalesDetail; // frmQryTestSalesDetail
extern const rpt::ReportDef kChart;       // frmQryTestChart
// A parameterised ledger over the rows of TestLedger: named parameters of
// every kind, a running balance, titles of two levels, a masked price, no
// sorting, no advanced find, rows that open their document on a double click
// (view 0). Its class adds the check box a .ui would bring and counts the
// openings that pass through OpenReport.
extern const rpt::ReportDef kLedger;      // frmQryTestLedger
// Its summary by party: drills into the ledger with the dates and the row's party.
extern const rpt::ReportDef kLedgerTotal; // frmQryTestLedgerTotal

class TfrmQryTestLedger : public TfrmRootReport {
    Q_OBJECT
public:
    TfrmQryTestLedger(QWidget *owner, const FormArgs &args);
    QCheckBox *chkAll;
    static inline QStringList openings; // the where of every OpenReport
protected:
    void OpenReport(const QString &where) override;
};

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
