#pragma once
// TfrmQryAllOrderMsg ("单据汇总信息"): every bill of every document type in one
// report (V_JXCAllOrder), by date range and document type, opening on the
// current month of the server's clock; a double click opens the row's bill in
// its document form. Openers hand it the unaudited bills of one type or of
// one store as its first query.
#include "shell/forms/RootReport.h"

namespace qui {
class DateEdit;
}

class TfrmQryAllOrderMsg : public TfrmRootReport {
    Q_OBJECT
public:
    explicit TfrmQryAllOrderMsg(QWidget *owner = nullptr, const FormArgs &args = {});

    qui::DateEdit *dtBeginDate, *dtEndDate;
    QComboBox *suicmbOrderType;

    static const rpt::ReportDef &Definition();
    // The summary on the unaudited bills of one document type (the type put
    // into the type box) or of one store (its own bills and the transfers
    // into it), replacing an open summary; owned by owner. Returns the summary
    // shown.
    static QWidget *OpenUnauditedOfType(QWidget *owner, const QString &orderType);
    static QWidget *OpenUnauditedOfStore(QWidget *owner, const QString &storeNo);
};
