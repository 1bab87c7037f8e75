#pragma once
// Cost prices set by hand: the cost price adjustment (its audit and
// un-audit) and the recalculation of every goods' cost. Both run inside the
// caller's transaction and then carry the cost prices over the whole account
// set, in this order:
//   1. every stock row's value (Amount) from its quantity and cost price;
//   2. each goods' cost price from its stock rows, where they agree on one
//      price; where they disagree (a damaged set: every posting keeps one
//      price per goods) the rows take the goods' price; a goods without stock
//      rows keeps its price;
//   3, 4. the cost price of every stored retail sale line and sales delivery
//      line, of any date, from its goods;
//   5, 6. their cost amounts;
//   7. each delivery's cost amount from its lines.
// What this changes in the value of the stock held, store by store, is
// written to CKRevalue for the bill given (the adjustment; none: the
// recalculation, dated now), and what it changes in the cost an audited
// delivery moved its goods at, for that delivery at its date (so that the
// stock reports' values by movements stay what the stores held).
// Each statement writes only the rows whose value changes. Before the first,
// the deliveries (bills before goods) and then every goods row are locked in
// key order: holding a goods row is the right to change its cost
// (docs/posting.md), so a posting on the same goods waits for the other.
// Values go to the server bound, exactly.
#include "documents/framework/Postings.h"
#include "platform/db/Decimal.h"

#include <QString>
#include <functional>
#include <vector>

namespace qdb {
class Connection;
}

namespace stock {

// A goods and the cost price it gets.
struct GoodsCost {
    QString goodsNo;
    qdb::Decimal price;
};

// One statement of the carrying over above, and its share of the progress
// (0: the stage goes on in the next statement).
struct CostStatement {
    const char *sql;
    int share;
};
// The statements 1 to 7 in their order, as the two functions below run them
// after their own first stage.
const std::vector<CostStatement> &CarryStatements();

// Called after each stage with its share of 100.
using ProgressStep = std::function<void(int)>;

// The adjustment: each goods' price into the goods and every store row of it
// (a goods named twice takes its last price), then the statements above.
// Steps 10, then 10, 10, 10, 10, 10, 20, 20.
void ApplyCostPrices(qdb::Connection &c, const std::vector<GoodsCost> &prices, const ProgressStep &step = {},
                     const posting::StockBill &bill = {});

// The recalculation: every stock row of a goods with audited purchase
// receipts or opening stock takes the goods' weighted average cost over them
// (a receipt's quantity and BuyAmount counted negative unless its InOutTypeNo
// is 1; red copies are audited and net the bills they reverse out), 0 when
// the quantities sum to 0; as the postings do, a goods whose quantities sum
// below 0 or whose average would be negative keeps its cost price. Then the
// statements above. Same steps.
void RecalculateCostPrices(qdb::Connection &c, const ProgressStep &step = {});

} // namespace stock
