#pragma once
// The opening stock (初始化库存商品录入): the goods a store holds when the firm
// starts its books, each at its unit cost. A line proposes the goods' cost
// price, which the operator may change; its CKAmount follows the quantity and
// the cost at once. The audit receives the lines into the store and folds
// their costs into the goods' cost prices; the un-audit issues them again
// (refused by negative stock when that is forbidden); the red copy posts the
// negative lines at their costs.
#include "documents/stock/StockBill.h"

extern const doc::DocDef kInitStoreGoods;

class TfrmInitStoreGoods : public TfrmStockBill {
    Q_OBJECT
public:
    explicit TfrmInitStoreGoods(QWidget *parent = nullptr);

    // A typed unit cost: CKAmount := Quantity × CKPrice.
    void CKPriceChanged(qdb::Field &field);

protected:
    void dtsDetailAfterOpen() override;
};
