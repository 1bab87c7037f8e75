#pragma once
// The master production plan (主生产计划单): a quantity of one combination
// goods to be produced by a date. A header alone: no lines. Production orders
// draw on audited plans (ManuQuantity); a plan drawn on is not un-audited
// ("该单已加工，不能反审核！"). A plan is never reversed in red.
#include "documents/production/ProductionBill.h"

extern const doc::DocDef kSCMPlan;

class TfrmSCMPlan : public TfrmProductionBill {
    Q_OBJECT
public:
    explicit TfrmSCMPlan(QWidget *parent = nullptr);

protected:
    void CheckAction(doc::ActionContext &ctx) override;
};
