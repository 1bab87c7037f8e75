#pragma once
// The cost price adjustment (成本调价单): per goods its cost price before
// (CKOPrice, the goods' when the line was filled), the new one (CkNPrice),
// their difference (Price) and the change in stock value (Amount = Quantity
// × Price, Quantity the stock over every store when the line was filled).
// Typing the difference sets the new price and the new price the difference.
// The audit gives every store row and the goods the new prices, the un-audit
// the old ones recorded on the lines; both then carry the cost over the whole
// account set (CostPrices.h), with a progress window. No red reversal.
#include "documents/stock/CostPrices.h"
#include "documents/stock/StockBill.h"

extern const doc::DocDef kCKAdjPrice;

class TfrmCKAdjPrice : public TfrmStockBill {
    Q_OBJECT
public:
    explicit TfrmCKAdjPrice(QWidget *parent = nullptr);

    void GoodsLineFilled() override;
    // The goods' stock in every store, with the goods' read.
    void AddGoodsColumns(doc::GoodsRead &read) override;
    // Price ↔ CkNPrice − CKOPrice, Amount = Quantity × Price; nothing else.
    void LineAmountChanged(qdb::Field &field) override;
    void AuditOrder(qdb::DataSet &Header, qdb::DataSet &Lines, QString &ErrText) override;
    void UnAuditOrder(qdb::DataSet &Header, qdb::DataSet &Lines, QString &ErrText) override;

    // The prices of the stored lines (the action's), new or old, applied; what
    // they revalue is the bill's.
    void ApplyCostPrices(qdb::DataSet &lines, bool useNew, const posting::StockBill &bill = {});

protected:
    void dtsDetailAfterOpen() override;

private:
    stock::ProgressStep m_step;
};
