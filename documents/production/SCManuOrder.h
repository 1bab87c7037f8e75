#pragma once
// The production order (加工单): a department produces a quantity of one
// combination goods between two dates from the materials its lines list (the
// goods' components per unit, times the quantity). It may draw on an audited
// master plan ("主生产计划", btBB): its audit adds its quantity to the plan's
// ManuQuantity, its un-audit takes it off again and clears the completion.
// Material is issued and returned against its lines while it is open; "完工"
// (btAA) completes it for the production receipts. It is not un-audited once
// anything was received ("该单入库，不能反审核！") or issued
// ("该单已领料，不能反审核！"), nor reversed in red.
#include "documents/production/ProductionBill.h"

extern const doc::DocDef kSCManuOrder;

class TfrmSCManuOrder : public TfrmProductionBill {
    Q_OBJECT
public:
    explicit TfrmSCManuOrder(QWidget *parent = nullptr);

    // "主生产计划": the open quantity of an audited plan, its goods and lines.
    void btBBClick();
    // "完工": the audited order completed (InAllFlag 1).
    void btAAClick();
    void SetCompleteFlag(int flag);

    void ValidateOrder(qdb::DataSet &Header, qdb::DataSet &Lines, QString &ErrText) override;
    void SaveOrder(int Flag, QString &ErrText) override;
    // A new order starts and ends on the bill's date (today); a plan taken
    // gives its own end.
    void bAddExecute() override;

protected:
    void GoodsChosen(const QString &goods) override;
    void CheckAction(doc::ActionContext &ctx) override;

private:
    // The goods' components for the header quantity replace the lines.
    void fillFromBom(const QString &goods);
};
