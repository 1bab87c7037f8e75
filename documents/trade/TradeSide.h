#pragma once
// The two sides of trade as data. Every purchase document and its sales twin
// is one engine (TradeOrder.h, TradeBill.h, TradeExpense.h, TradePay.h) run on
// one of these descriptions: the tables and link columns it reads and writes,
// the directions of its postings, the words of its generated memos and the
// refusals that name the side. What only one side does is a switch here, never
// a copy of the engine.
//
// Directions are those of the side's first kind of bill: a purchase receipt
// brings goods in and raises what the firm owes; a sales delivery takes goods
// out and raises what the client owes. A return (return order, return to the
// supplier, return from the client) moves the other way: the engine turns
// each direction with the bill's d (1 goods to or from the partner, -1 back).
#include "documents/framework/DocSide.h"
#include "documents/framework/Postings.h"

#include <QString>
#include <QStringList>

namespace trade {

struct TradeSide {
    doc::Side side = doc::Side::None;
    // ---- tables (the goods bill, payment and party are in bills())
    QString order;       // JHOrder / XSOrder
    QString returnOrder; // JHReOrder / XSReOrder
    QString expense;     // JHExpense / XSExpense
    QString balance;     // the party's payable / receivable column: NeedPay / NeedRecive
    QString progress;    // the order lines' received / delivered quantity: InStoreQty / OutStoreQty
    QString payKey;      // the XTSqlData key of the open-bill chooser: SQLSelectPayDetail / SQLSelectReciveDetail
    QString partyEdit;   // the header's party box: suidbSupplier / suidbClient

    // ---- postings
    posting::InOut goodsIn;     // a type-1 receipt / delivery moves the goods In / Out of the store
    bool cost = false;          // stock postings fold the cost price (purchase)
    bool lastBuyPrice = false;  // receipts stamp the last purchase price (purchase)
    posting::JX orderJX;        // progress of orders: Purchase / Sale
    posting::JX returnJX;       // progress of return orders: PurchaseReturn / SaleReturn
    posting::JX takeBackJX;     // an order taking back the goods bill it generated: Purchase / SaleReturn
    posting::Sign moneyOut;     // a payment moves the account: Subtract (paid out) / Add (collected)
    int returnKind = 0;         // UpdateOrderReturnQty kind: 1 purchase, 2 sales

    // ---- words of the generated memos: "由" + word + "《n》的<" + mode + ">方式生成"
    QString orderWord;   // 进货订单 / 销售订单
    QString returnWord;  // 进货退回单 / 销售退回单
    QString billWord;    // 进货入库单 / 销售出库单
    QString inWord;      // the type-1 bill: 进货收货 / 销售出货
    QString backWord;    // the type-2 bill: 进货退回 / 销售退回
    QString expenseWord; // 进货费用单 / 销售费用单
    // the expense's settlement memo after its number, by who advanced it: the
    // firm (我方垫付的 / 我方付垫付), the partner (对方垫付的); the red memo names
    // the reversed expense (purchase) or the red one (sales)
    QString firmAdvanceWord, partnerAdvanceWord;
    bool redMemoNamesReversed = false;
    QString prepayWord;  // the settle mode 2: 预付 / 预收
    QString payWord;     // 付款 / 收款

    // ---- the payment (collection): its five pay types, item i is PayType i+1
    // (应付款, 预付款, 预付冲应付, 应付转预付, 直接付款 / 应收款 ... 直接收款),
    // and the Name of its open-bill chooser
    QStringList payTypes;
    QString chooser;

    // ---- refusals that name the side
    QString receivedLines;   // an order with received lines: 该单已入库，不能反审核！
    QString generatedByBill; // a payment of a bill settled at once: 该单为采购入库单自动生成…
    QString sourceFinished;  // the receipt's source order is finished: 该单引用的进货订单已完成!，不能再入库！
    QString sourceStopped;   // ... stopped
    QString notReceived;     // a return order's order with nothing received: 该进货订单商品未入库！
    QString typeMissing;     // a receipt / delivery without its type: 请选择入库类型 / 请选择出库类型
    QString notYetMoved;     // what an order line has still open: 未入库 / 未出库
    QString keptMoved;       // what it received and has not had back: 已入库未退货 / 已出库未退货

    // An expense advanced by the firm ("我方垫付") moves the party's balance
    // by expenseParty × its amount, one advanced by the party ("对方垫付") the
    // other way: the client owes the firm's advance (sales, 1), the firm owes
    // the supplier less (purchase, -1).
    int expenseParty = 1;

    // ---- switches of one side
    // The order refuses a line quantity below what was received (purchase):
    // the message; empty: no guard.
    QString quantityGuard;
    // Audits refuse a line priced below its cost when the account set says so
    // (UnderCostSale; sales).
    bool belowCostCheck = false;
    // The red reversal of an order's prepayment writes its memo with the
    // order's own word, without "冲红" (sales: reports search these memos).
    bool plainPrepayRedMemo = false;
    // Lines filled from a source bill: the rows shown afterwards, and the
    // unit then recalculates the mixed-unit text at once (sales) instead of
    // asking through the unit dialog.
    int fillRows = 30;
    bool fillUnitMix = false;

    // The bills, party and link columns the framework knows of this side.
    const doc::SideDef &bills() const { return doc::sideOf(side); }
    QString lines(const QString &table) const { return table + QStringLiteral("Detail"); }
    // A money movement of d (1: the firm pays or is paid as by its own bills,
    // -1: the other way) on the settlement account.
    posting::Sign money(int d) const;
};

const TradeSide &purchaseSide();
const TradeSide &salesSide();

// The other direction.
posting::InOut flip(posting::InOut d);
posting::Sign flip(posting::Sign s);
// Add for d > 0, Subtract otherwise.
posting::Sign signOf(int d);

// The memo of a bill generated by a bill of kind word and number no in a mode:
// "由" + word + "《" + no + "》的<" + mode + ">方式生成".
QString GeneratedMemo(const QString &word, const QString &no, const QString &mode);

} // namespace trade
