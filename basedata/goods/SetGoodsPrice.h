#pragma once
// "设置商品价格": goods prices edited in one grid instead of goods by goods.
// A report window over "SqlSetGoodsPrice" with the code and name criteria;
// the price columns are editable (purchase prices only for operators who may
// see them), "保 存" writes every changed row back to JBGoods by its key in
// one transaction: after a failure nothing is written and the edits stay on
// screen to be corrected and saved again. Rows without a key or code are left
// out of the save and stay hidden until the next query.
#include "shell/forms/RootReport.h"

class TfrmSetGoodsPrice : public TfrmRootReport {
    Q_OBJECT
public:
    explicit TfrmSetGoodsPrice(QWidget *owner = nullptr, const FormArgs &args = {});

    static const rpt::ReportDef &Definition();
    // The columns the grid lets the operator change.
    static const QStringList &PriceFields();

    void IniForm() override;
    void DrillDown(int ViewFormType) override;
    // "保 存": true when every change was written.
    bool SavePrices();

protected:
    void FormShow() override;
};
