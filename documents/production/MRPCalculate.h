#pragma once
// "MRP运算": the audited master plans still open, ticked by the operator, run
// over the bills of materials (Planning.h) in one transaction: the graph of
// every goods below the ticked ones (refused, before a number is drawn, when
// it holds a cycle or names a goods that does not exist), their planning
// stock, safety stock and open orders read once each, the rows stored under
// the run's number. The number shows; components that are stopped are named
// after the run. A failure stores nothing and says why.
#include "shell/forms/RootSui.h"

#include <memory>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace qui {
class TDBGrid;
}
namespace Ui {
class TfrmMRPCalculate;
}

class TfrmMRPCalculate : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmMRPCalculate(QWidget *owner = nullptr);
    ~TfrmMRPCalculate() override;

    qdb::DataSet *dtsMrpCalculate;
    qui::TDBGrid *dbgMrpCalculate;
    QLineEdit *edtMrpOrder;
    QCheckBox *suiCheckBox1, *suiCheckBox2;
    QPushButton *spbtSelectAll, *spbtClear, *suiButton1, *suiButton2;

    // "运  算": the run's number, empty when nothing was stored.
    QString suiButton1Click();

protected:
    void FormShow() override;

private:
    std::unique_ptr<Ui::TfrmMRPCalculate> m_ui;
};
