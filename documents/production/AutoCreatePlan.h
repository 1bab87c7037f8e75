#pragma once
// "销售订单转生产主计划单": the open sales-order lines of combination goods not
// yet planned, by delivery date, number and goods code; every ticked line
// becomes one unaudited master plan of its quantity to produce and completion
// date, and is marked planned, each in a transaction of its own with its
// number drawn there. A line planned meanwhile (at another workstation) is not
// planned twice: it fails with its reason, and the lines that failed are named
// at the end.
#include "shell/forms/RootSui.h"

#include <memory>

class QLineEdit;
class QPushButton;

namespace qui {
class DateEdit;
class TDBGrid;
} // namespace qui
namespace Ui {
class TfrmAutoCreatePlan;
}

class TfrmAutoCreatePlan : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmAutoCreatePlan(QWidget *owner = nullptr);
    ~TfrmAutoCreatePlan() override;

    qdb::DataSet *dtsAutoPlan;
    qui::TDBGrid *dbgAutoPlan;
    qui::DateEdit *bgtBeginDate, *dbtEndDate;
    QLineEdit *suiEdtOrder, *suiEdtGoodsCode;
    QPushButton *suiButton1, *suiButton2, *suiButton3;

    // "查询"
    void suiButton1Click();
    // "转成主生产计划单": the lines that failed, with their reasons.
    QStringList suiButton2Click();

protected:
    void FormShow() override;

private:
    std::unique_ptr<Ui::TfrmAutoCreatePlan> m_ui;
};
