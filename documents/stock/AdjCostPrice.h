#pragma once
// "重算成本": every goods' cost price recomputed from the audited purchase
// receipts and opening stock, then carried over the whole account set
// (CostPrices.h); system administrators only, after a question, in one
// transaction with a progress window.
#include "shell/forms/RootSui.h"

#include <memory>

class QPushButton;

namespace Ui {
class TfrmAdjCostPrice;
}

class TfrmAdjCostPrice : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmAdjCostPrice(QWidget *owner = nullptr);
    ~TfrmAdjCostPrice() override;

    QPushButton *suiButton1, *suiButton2;

    // "开始重算"; true when the cost prices were recomputed.
    bool suiButton1Click();

private:
    std::unique_ptr<Ui::TfrmAdjCostPrice> m_ui;
};
