#pragma once
// Filling a bill from its source bill: the return order from its order, the
// receipt (delivery) from an order or a return order. While a bill is filled
// no handler of its header or lines runs (nothing recalculates, no picker
// opens); a copied line's amounts are worked out here from its quantity.
#include "documents/framework/RootOrderBill.h"
#include "documents/trade/TradeSide.h"

#include <optional>

namespace trade {

// Filling the form's bill from a source bill, for the life of the object: no
// handler runs, the grid is frozen and the lines are emptied (intSeria 0); at
// its end the side's fillRows lines are shown again (30 before a source was
// read) and the grid released, also after a failure; a side with fillUnitMix
// then recalculates a line's mixed unit as soon as its unit changes, without
// the unit dialog.
class Filling {
public:
    explicit Filling(TfrmRootOrderBill &form);
    ~Filling();
    // Reads the source header of an XTSqlData text and copies its party,
    // store, department and salesman (and the extra columns) into the bill's
    // header; false when the source has no row.
    bool open(const TradeSide &side, const QString &dataNo, const QString &orderNo, const QStringList &extra = {});
    qdb::DataSet source;

private:
    TfrmRootOrderBill &m_form;
    const TradeSide *m_side = nullptr;
    std::optional<qdb::FieldEventsOff> m_quiet;
};

// The source bill's header row of an XTSqlData text (empty when none).
bool OpenSource(qdb::DataSet &ds, const QString &dataNo, const QString &orderNo);

// Appends one line to the form's lines from a source line: its goods, units,
// prices, discount and tax rate; Quantity := qty, the unit quantity and the
// mixed-unit text from it; amountColumn (BuyAmount / SaleAmount) := Quantity
// × Price, TaxAmount := TaxRate % of it, Amount := both; CKPrice := cost
// (none: the line's price) and CKAmount := CKPrice × Quantity; each value
// rounded to its column's scale.
void CopyGoodsLine(TfrmRootOrderBill &form, qdb::DataSet &source, const qdb::Decimal &qty,
                   const QString &amountColumn, const std::optional<qdb::Decimal> &cost = std::nullopt);

// A condition of the source pickers: the header's party and store (bound as
// literals) when set, or " 1=1 ".
QString PartyStoreCondition(qdb::DataSet &header, const QString &partyColumn);

} // namespace trade
