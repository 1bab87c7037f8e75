#pragma once
// The postings of the documents: stock, cost prices, order progress, payables,
// receivables, settlement accounts and paid amounts. The document base calls
// them from its audit, un-audit and red reversal inside the transaction it has
// opened; none of them begins or commits one, and every database error reaches
// the caller as qdb::DbError, as does a balance, paid amount or quantity that is
// not a finite number (refused before it is written). docs/posting.md describes
// what each changes.
//
// Where the documents pass several flags or numbers, the flags are typed, so
// that an argument in the wrong place does not compile: some callers have been
// written with the same arguments in other orders; the order here is the one
// used everywhere (docs/posting.md).
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Decimal.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace qdb {
class Connection;
class DataSet;
} // namespace qdb

namespace posting {

// @InOutFlag: goods come into (0) or go out of (1) a store.
enum class InOut : int { In = 0, Out = 1 };
// @NegInFlag: 0 negative stock allowed, 1 refused.
enum class NegIn : int { Allow = 0, Refuse = 1 };
// @JXFlag: the kind of movement.
enum class JX : int {
    Purchase = 0,       // purchase receipt / purchase order progress
    PurchaseReturn = 1, // return to the supplier / purchase return order progress
    Sale = 2,           // sales delivery / sales order progress
    SaleReturn = 3,     // return from the client / sales return order progress
    Stock = 4,          // other stock documents
    MoveOut = 12,       // transfer, out of the source store
    MoveIn = 13,        // transfer, into the destination store
};
// @IsUnCheck of P_UpdateCKStock: write the audit marks, clear them, leave them.
enum class Marks : int { Audit = 0, UnAudit = 1, Keep = 4 };
// Which order line a line's quantity goes to (the Mode of UpdateOrderFinish):
// the source line (RelatedOrderNo, OrderSerialNo) or the line itself (OrderNo, SerialNo).
enum class OrderLine : int { Source = 1, Own = 2 };
// A partner balance: the payable or receivable, or the prepayment held.
enum class Balance { Payable, Prepay };
enum class Sign { Subtract = 0, Add = 1 };
// A settlement of a bill's paid amounts: a new one, or one taken back (an
// un-audit, a red reversal).
enum class Settling { New, TakenBack };

// The books refused a posting (a settlement beyond a bill's amount, say): the
// action tells it as a refusal, in its own words, not as a failure.
bool IsRefusal(const qdb::DbError &e);

// A quantity and a price, kept apart by type (UpdateCostPrice); exact values.
struct Qty {
    explicit Qty(const qdb::Decimal &v) : value(v) {}
    qdb::Decimal value;
};
struct Price {
    explicit Price(const qdb::Decimal &v) : value(v) {}
    qdb::Decimal value;
};

// The five flags of P_UpdateJHPay / P_UpdateXSPay in the order the documents'
// call tables list them: intType, IsQingKuan, IsUnCheck, blnAddFlag, blnGetJHPay.
struct PayFlags {
    int intType = 0;
    int isQingKuan = 0;
    int isUnCheck = 0;
    int blnAddFlag = 0;
    int blnGetJHPay = 0;
};

// The refusal of a posting that would make stock negative while the account
// set forbids negative stock. The message is the one the operator reads.
class NegativeStock : public qdb::DbError {
public:
    NegativeStock(const QString &message, const QString &goodsName, const qdb::Decimal &stock,
                  const QString &storeNo = QString())
        : qdb::DbError(message), m_goodsName(goodsName), m_stock(stock), m_storeNo(storeNo)
    {
    }
    const QString &goodsName() const { return m_goodsName; }
    const qdb::Decimal &stock() const { return m_stock; }
    // the store that would go short (its StoreNo; empty when unknown)
    const QString &storeNo() const { return m_storeNo; }

private:
    QString m_goodsName;
    qdb::Decimal m_stock;
    QString m_storeNo;
};

// What a line movement folds into the goods' cost price (PostLinesStock):
enum class LineCost {
    // nothing: the goods move at their current cost, which the lines took at
    // this audit (TakeCurrentCost)
    Current,
    // the line's own price (Price; the opening stock's CKPrice): the purchase
    // side, the opening stock
    Own,
    // the cost the line carries (CKPrice): a bill taken back or reversed in
    // red, whose goods go back at what they came or went at
    Carried,
};
// TakeCurrentCost: whether the header's goods take a cost too.
enum class HeaderCost : int {
    None = 0,
    Goods = 1, // its own current cost (the goods dismantled)
    Lines = 2, // the cost of its lines (the goods assembled)
};

// The bill a posting posts for (its table, number and date): the revaluations
// the cost folds of the client's postings write (CKRevalue) name it.
struct StockBill {
    QString table;
    QString orderNo;
    QDateTime date;
};

// A bill another table holds (a source order, a bill a payment settles, a bill
// generated from the one posted).
struct BillRef {
    QString table;
    QString orderNo;
};

// A bill's state, read under a row lock that holds until the transaction ends.
struct BillState {
    bool exists = false;
    int checkFlag = 0;
    int redFlag = 0;
    int hasRed = 0;
};

class Postings {
public:
    // moduleNo is the calling form's Name (the opening-stock form posts its
    // lines' CKPrice as cost).
    Postings(qdb::Connection &conn, bool minusStorage, const QString &userName, const QString &moduleNo = QString());
    // On the program's shared connection with the logged-in state
    // (ProAndFunc::MinusStorage, ProAndFunc::UserName).
    static Postings forModule(const QString &moduleNo);

    qdb::Connection &connection() const { return m_conn; }
    const QString &userName() const { return m_userName; }
    bool minusStorage() const { return m_minusStorage; }
    NegIn negInFlag() const { return m_minusStorage ? NegIn::Allow : NegIn::Refuse; }

    // The number of a bill the server generates (the payment or collection of a
    // receipt or delivery settled at once), drawn by the caller's numbering
    // (GetBillNo). Unset, the server draws it in the dated scheme.
    std::function<QString(const QString &billName)> billNumber;

    // ---- locks (docs/posting.md, "Locks"): take them first in the transaction,
    // before any number is drawn and anything posted
    // The bill's state under a row lock. related names the other bills the action
    // writes (the orders its lines came from, the bills it settles, the bills
    // generated from it); all are locked in one go, in the order every posting
    // takes bills, so that two actions on related bills wait instead of
    // deadlocking.
    BillState LockBill(const QString &table, const QString &orderNo, const std::vector<BillRef> &related = {});
    // The same locks as statements, for a caller that sends them in one round
    // trip ahead of its own reads of the locked bill; BillStateOf reads the
    // state from the bill's stored header row read after them.
    static std::vector<qdb::Connection::Statement> LockStatements(const QString &table, const QString &orderNo,
                                                                  const std::vector<BillRef> &related = {});
    static BillState BillStateOf(const qdb::Result &header);
    // Locks goods in the fixed order of all postings. A document that posts in
    // several calls locks all its goods first.
    void LockGoods(const QStringList &goodsNos);
    // Locks the partner balances and settlement accounts an action changes, in
    // the fixed order (suppliers, clients, accounts): for an action whose steps
    // change an account before a partner, or several accounts.
    void LockBalances(const QStringList &supplierNos, const QStringList &clientNos, const QStringList &accSubjectNos);

    // ---- stock, cost and order progress
    // Posts one stored bill through P_UpdateCKStock; a shortfall refused by the
    // procedure throws NegativeStock with nothing posted.
    void UpdateCKStock(const QString &orderNo, const QString &tableName, InOut inOut, bool changeCost, JX jx,
                       Marks marks, const QString &checkMan);
    // One goods quantity through P_InOutCurrStock; refuses nothing itself:
    // returns @ReturnMsg (1: refused for lack of stock) and the store's stock.
    int InOutCurrStock(const QString &goodsNo, const QString &storeNo, const qdb::Decimal &quantity, NegIn negIn,
                       InOut inOut, qdb::Decimal &returnQty);
    // Folds a receipt or an issue into the goods' cost price (before the stock
    // moves). Given the store the goods move in, what the fold revalues is
    // written for the stock bill (setStockBill).
    void UpdateCostPrice(const QString &goodsNo, InOut inOut, Qty quantity, Price price,
                         const QString &storeNo = QString());
    // Posts lines (GoodsNo, Quantity, Price or CKPrice) one by one into a store:
    // the cost first (as cost says), then the stock; a shortfall throws
    // NegativeStock (earlier lines stay posted until the caller rolls back).
    void PostLinesStock(qdb::DataSet &lines, const QString &storeNo, InOut inOut, LineCost cost);
    // The same; updateCost: LineCost::Own, else LineCost::Current.
    void PostLinesStock(qdb::DataSet &lines, const QString &storeNo, InOut inOut, bool updateCost);
    // P_TakeCurrentCost: the lines of the stored bill (and the header's goods,
    // as header says) take the goods' current cost, under the goods' locks
    // (taken here): an audit that moves goods at their cost, before it moves
    // them.
    void TakeCurrentCost(const QString &table, const QString &orderNo, HeaderCost header);
    // The bill the client's postings post for from now on (empty: none).
    void setStockBill(const StockBill &bill) { m_bill = bill; }
    const StockBill &stockBill() const { return m_bill; }
    // P_UpdateCKLose: the quantities of the loss bill orderNo's lines added to
    // (Add) or taken off (Subtract) the loss totals (LoseQty) of the store, a
    // stock row made where the store has none.
    void UpdateCKLose(const QString &storeNo, const QString &orderNo, Sign sign);
    // P_CreateNoCheckGoods: the goods the stock-taking orderNo does not count
    // but the store holds become its lines counted 0 (its audit then clears
    // their stock, its un-audit removes them again).
    void CreateNoCheckGoods(const QString &orderNo, const QString &storeNo);
    // Stamps LastBuyPrice (the line's Price) and LastBuyDate of the lines' goods.
    void UpdateLastBuyPrice(qdb::DataSet &lines, const QDateTime &date);
    // The last purchase price and date of the goods of receipt orderNo given
    // back to the latest other audited receipt that stands (a red reversal).
    void RestoreLastBuyPrice(const QString &orderNo);
    // P_UpdateJXOrderFinishi per line: addFlag 0 adds the line's Quantity, 1 subtracts it.
    void UpdateOrderFinish(qdb::DataSet &lines, int addFlag, JX jx, OrderLine mode);
    // P_UpdateManuFinishi per line with a RelatedOrderNo: addFlag 1 raises the
    // production-order line's issued quantity, 0 lowers it.
    void UpdateManuFinish(qdb::DataSet &lines, int addFlag);
    // ReturnQty of the order lines named by RelateOrderNo/OrderSerialNo (kind 1
    // purchase orders, 2 sales orders; other kinds do nothing).
    void UpdateOrderReturnQty(int kind, qdb::DataSet &lines, bool add);
    // The same, reached from receipt or delivery lines (RelatedOrderNo,
    // OrderSerialNo) through the return order line they came from.
    void UpdateReturnQtyViaReturn(int kind, qdb::DataSet &lines, bool add);

    // ---- payables, receivables, accounts and paid amounts
    void UpdateJHPay(const QString &orderNo, const PayFlags &flags, const QString &checkMan);
    void UpdateXSPay(const QString &orderNo, const PayFlags &flags, const QString &checkMan);
    // The call draws the number of the payment (collection) it generates
    // first (a bill settled at once, with billNumber set).
    bool DrawsNumber(const PayFlags &flags) const;
    void UpdateSupplierBalance(const QString &supplierNo, Balance balance, const qdb::Decimal &amount, Sign sign);
    void UpdateClientBalance(const QString &clientNo, Balance balance, const qdb::Decimal &amount, Sign sign);
    void UpdateAccountBalance(const QString &accSubjectNo, Sign sign, const qdb::Decimal &amount);

    // ---- settlements (docs/posting.md, "Settlements"): every change of the
    // paid amounts of a receipt, delivery or expense bill goes through
    // SettleBill, on the server (P_SettleBill): PayAmount += pay and
    // AdjustAmount += adjust, both signed as what the bill owes; the result
    // must lie between 0 and what the bill owes, and a new settlement must be
    // of that sign, else it is refused (IsRefusal) naming the bill.
    void SettleBill(const QString &table, const QString &orderNo, const qdb::Decimal &pay, const qdb::Decimal &adjust,
                    Settling how);
    // SettleBill on a receipt (delivery): a new settlement.
    void AddCKJHCheckPaid(const QString &orderNo, const qdb::Decimal &payAmount, const qdb::Decimal &adjustAmount);
    void AddCKXSCheckPaid(const QString &orderNo, const qdb::Decimal &payAmount, const qdb::Decimal &adjustAmount);
    // Payment (collection) lines: each line's NowCollated and Adjust settle the
    // bill PayOrderNo (TableType 1 receipt / delivery, 2 expense), taken off
    // with Sign::Subtract; how: a new settlement (an audit) or one taken back
    // (an un-audit, a red payment's negative lines). Lines without PayOrderNo
    // are skipped; any other TableType is refused; the bills in key order.
    void WriteOffPayLines(qdb::DataSet &lines, Sign sign, Settling how);
    void WriteOffReceiveLines(qdb::DataSet &lines, Sign sign, Settling how);

    // ---- whole-bill postings as statements, for a caller that sends them
    // with others in one round trip (the document base sends an action's with
    // its COMMIT: docs/latency.md). They post what UpdateCKStock and
    // UpdateJHPay / UpdateXSPay post; a shortfall is an error of the stock
    // statement (so that nothing sent after it runs), which ShortfallOf turns
    // into the NegativeStock UpdateCKStock throws. A pay call that DrawsNumber
    // has no statement: it is made at once.
    qdb::Connection::Statement UpdateCKStockStatement(const QString &orderNo, const QString &tableName, InOut inOut,
                                                      bool changeCost, JX jx, Marks marks, const QString &checkMan) const;
    qdb::Connection::Statement UpdateJHPayStatement(const QString &orderNo, const PayFlags &flags,
                                                    const QString &checkMan) const;
    qdb::Connection::Statement UpdateXSPayStatement(const QString &orderNo, const PayFlags &flags,
                                                    const QString &checkMan) const;
    // The shortfall an UpdateCKStockStatement was refused with, as UpdateCKStock
    // throws it (nullptr: e is another error).
    static std::unique_ptr<NegativeStock> ShortfallOf(const qdb::DbError &e);

private:
    qdb::Connection::Statement stockCall(const QString &orderNo, const QString &tableName, InOut inOut, bool changeCost,
                                         JX jx, Marks marks, const QString &checkMan) const;
    qdb::Connection::Statement payCall(const QString &procedure, const QString &orderNo, const PayFlags &flags,
                                       const QString &checkMan, const QVariant &payNo) const;
    void updatePay(const QString &procedure, const QString &payBill, const QString &orderNo, const PayFlags &flags,
                   const QString &checkMan);
    void updateBalance(const char *table, const char *key, Balance balance, const QString &no, const qdb::Decimal &amount,
                       Sign sign);
    void writeOffLines(qdb::DataSet &lines, Sign sign, Settling how, const char *billTable, const char *expenseTable);
    void lockOrders(int kind, const QStringList &orderNos);

    qdb::Connection &m_conn;
    bool m_minusStorage;
    QString m_userName;
    QString m_moduleNo;
    StockBill m_bill;
};

} // namespace posting
