#pragma once
// "MRP运算": the audited master plans still open, ticked by the operator, run
// over the bills of materials (Planning.h) in one transaction: the graph of
// every goods below the ticked ones (refused, before a number is drawn, when
// it holds a cycle or names a goods that does not exist), their planning
// stock, safety stock and open orders read once each, the rows stored under
// the run's number. An open document without its date (a plan without its
// finish date, a production order without its dates) refuses the run, named.
// The number shows, and a notice says how many plans ran, which plans were
// left out as not audited (and where they are audited), the stopped
// components met and where the result is read. A failure stores nothing and
// says why; an empty list runs nothing and says why (the plans still to be
// audited, or none at all).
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

    // "运  算": the run's number, empty when nothing was stored. A run says
    // what it did (RunSummary); a failure why nothing was stored.
    QString suiButton1Click();
    // What a run tells: its number, how many plans it ran, the plans it could
    // not run (not audited), the stopped components it met and where its
    // result is read.
    static QString RunSummary(const QString &no, int plans, const QStringList &stopped);
    // The master plans a run leaves out as not audited, the first ten named,
    // and where they are audited (empty: none).
    static QString UnauditedPlans();

protected:
    void FormShow() override;

private:
    std::unique_ptr<Ui::TfrmMRPCalculate> m_ui;
};
