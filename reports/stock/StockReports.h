#pragma once
// The stock reports whose windows hold more than a definition says: the in/out
// summary and its movement detail share a criteria panel with hidden edits and
// a check box (forms/reports/TfrmQryCKTotal.ui); the monthly sales report asks
// for a month; the current stock opens with no rows.
#include "shell/forms/RootReport.h"

#include <memory>

namespace Ui {
class TfrmQryCKTotal;
}
class QCheckBox;

namespace qui {
class DateEdit;
}

// 仓库出入库汇总表 and 库存收发明细表: the period and what narrows the goods.
class TfrmQryCKTotal : public TfrmRootReport {
    Q_OBJECT
public:
    TfrmQryCKTotal(QWidget *owner, const FormArgs &args);
    ~TfrmQryCKTotal() override;
    static const rpt::ReportDef &Definition();
    qui::DateEdit *DBBeginDateTime, *dtEndDate;
    QCheckBox *suiCheckBox1; // "只显示本期发生过业务的商品"

protected:
    TfrmQryCKTotal(const rpt::ReportDef &def, QWidget *owner, const FormArgs &args);

private:
    std::unique_ptr<Ui::TfrmQryCKTotal> m_ui;
};

class TfrmQryCKDetail : public TfrmQryCKTotal {
    Q_OBJECT
public:
    TfrmQryCKDetail(QWidget *owner, const FormArgs &args);
    static const rpt::ReportDef &Definition();
    // Besides the documents of every report, the cost price adjustment a
    // revaluation row (成本调整) names.
    void OpenOrderForm(const QString &OrderType) override;
};

// 销售月报表: a month (the server's at opening).
class TfrmQryCKXSMonthTotal : public TfrmRootReport {
    Q_OBJECT
public:
    TfrmQryCKXSMonthTotal(QWidget *owner, const FormArgs &args);
    static const rpt::ReportDef &Definition();
    qui::DateEdit *DBBeginDateTime;
};

// 库存明细表: no rows until its first "查 询" (with no criterion: all stock).
class TfrmQryCKCurrStoreDetail : public TfrmRootReport {
    Q_OBJECT
public:
    TfrmQryCKCurrStoreDetail(QWidget *owner, const FormArgs &args);
    static const rpt::ReportDef &Definition();
};
