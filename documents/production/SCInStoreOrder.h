#pragma once
// The production receipt (生产验收入库单): the goods of a completed, audited
// production order of the department into a store ("选生产单": the quantity
// not yet received, the lines what was issued to each order line and not yet
// used). The lines are the material consumed and follow the header quantity
// in proportion; the unit cost is their cost over the quantity received, which
// must be above 0. Its audit posts the goods at that cost and raises the
// order's received and the order lines' used quantities; its red reversal
// takes the goods out again at that cost (refused below zero unless the
// account set allows negative stock) and lowers both.
#include "documents/production/ProductionBill.h"

extern const doc::DocDef kSCInStoreOrder;

class TfrmSCInStoreOrder : public TfrmProductionBill {
    Q_OBJECT
public:
    explicit TfrmSCInStoreOrder(QWidget *parent = nullptr);

    // "选生产单": the order's goods and open quantity, its lines' material
    // not yet used, replacing the lines.
    void btBBClick();
    void ValidateOrder(qdb::DataSet &Header, qdb::DataSet &Lines, QString &ErrText) override;
};
