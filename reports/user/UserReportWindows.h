#pragma once
// The windows that run a user report: a report definition made at run time
// from the rows of its DataNo (XTSqlData, XTSqlField, XTJDQry), opened only
// through the confined runner.
#include "shell/forms/RootReport.h"

namespace qdb {
class Connection;
}

namespace udr {

// The footer of a user report: the first visible column (the "合计" place),
// then the summed columns, in column order (the first visible one again when
// it is summed: its footer then shows the sum); empty when nothing is summed
// or no column is visible.
QStringList SumFields(qdb::Connection &c, const QString &dataNo);

} // namespace udr

// What both windows share: the report's DataNo as "Hint" and module number,
// every opening ("刷新" included) through the confined runner.
class TfrmUserReport : public TfrmRootReport {
protected:
    TfrmUserReport(const rpt::ReportDef &def, const QString &dataNo, bool dated, QWidget *parent);
    void OpenReport(const QString &where) override;

private:
    // The criteria triples lbl<n>, suiEdt<n>, bt<n> three a row in pnlCriteria
    // (the dates first when dated), those of the report's rows shown.
    void placeCriteria(const QString &dataNo, bool dated);
};

// A user report without a date row: up to eight criteria, every row at first.
class TfrmText1 : public TfrmUserReport {
public:
    explicit TfrmText1(const QString &dataNo, QWidget *parent = nullptr);
};

// A user report with a date row: dtBeginDate and dtEndDate on OrderDate,
// preset to the row's period ("本月" when it names none), up to seven
// criteria.
class TfrmText : public TfrmUserReport {
public:
    explicit TfrmText(const QString &dataNo, QWidget *parent = nullptr);
};

namespace udr {
// Whether report dataNo has a date row that is not stopped (TfrmText).
bool HasDateRow(const QString &dataNo);
}
