#pragma once
// The purchase and sales sides of trade as data. A purchase document and its
// sales twin are one engine: what differs between them (the party, the goods
// bill and payment bill they generate, their link fields, the payable or the
// receivable, the pay procedure) is looked up here by the document's side.
#include <QString>

namespace doc {

enum class Side { None, Purchase, Sale };

struct SideDef {
    Side side = Side::None;
    QString party;       // SupplierNo / ClientNo
    QString partyName;   // SupplierName / ClientName
    QString goodsBill;   // the receipt or delivery: CKJHCheck / CKXSCheck
    QString payBill;     // the payment or collection: JHPay / XSReceive
    QString lineAmount;  // the lines' amount before tax: BuyAmount / SaleAmount
    QString goodsCost;   // the source column of a generated goods bill's CKAmount: BuyAmount / CKAmount
    QString goodsLink;   // the source header's link to its goods bill: CKJHCheckOrderNO / CKXSCheckOrderNO
    QString payLink;     // ... to its payment or collection: JHPayOrderNO / XSReceiveOrderNO
    QString expenseBill; // the expense bill a payment line may settle: JHExpense / XSExpense
    // The cost price of a generated goods bill's lines is always the goods'
    // current cost (sales); otherwise the line's own price, except from a
    // return order.
    bool costFromGoods = false;
};

// The definition of a side; Side::None gives an empty one.
const SideDef &sideOf(Side s);

} // namespace doc
