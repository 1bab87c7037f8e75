#pragma once
// The bills the system writes itself when an order is audited with a settle
// mode, or a bill settles at once: a receipt or delivery with its lines, and a
// payment or collection with its one line. They are written already audited
// (CheckFlag 1, CheckMan the operator, CheckDate the date without time), linked
// to their source (BillOrderNo; lines RelatedOrderNo and OrderSerialNo), in the
// caller's transaction, with every value bound. Nothing is checked here: a
// duplicate number or a database error reaches the caller, whose action rolls
// back with everything generated so far.
//
// The purchase writers and their sales twins are one engine over the side
// (doc::SideDef).
#include "documents/framework/DocSide.h"

#include <QDate>
#include <QString>

namespace qdb {
class Connection;
class DataSet;
} // namespace qdb

namespace doc {

// Who generates, and from what.
struct Generator {
    const SideDef &side;
    bool fromReturn = false; // the source is a return order: InOutTypeNo 2, lines at the goods' cost
    QString userName;        // CheckMan
    QDate checkDate;         // the server's date
    // A red copy: the generated bill it reverses. Lines at the goods' cost
    // carry the cost of that bill's line of the same SerialNo (CKPrice, and
    // CKAmount negated), what its goods moved at, instead of today's.
    QString reverses = {};
};

// One audited receipt (delivery) header from the source bill's current row:
// its date, party, store, department, salesman, operator, RePayType,
// RecordCount, Red* columns and amounts; PayAmount and PatchAmount 0;
// CollateType 1 when the source's SettleTypeFlag is 3.
void InsertGoodsBill(qdb::Connection &conn, const Generator &g, qdb::DataSet &source, const QString &orderNo,
                     const QString &memo);
// One line per source line (RelatedOrderNo/OrderSerialNo = the source line),
// then the header's CKAmount and Amount recomputed from its lines. A line at
// the goods' cost takes their cost price as it stands (the audit then takes it
// again under the goods' locks), a red copy's the cost it carries back.
void InsertGoodsBillLines(qdb::Connection &conn, const Generator &g, qdb::DataSet &lines, const QString &orderNo);
// One audited payment (collection) header: PayType 2 takes the source's
// PreAmount, else its Amount; negated when not positive; LastAmount 0,
// RecordCount 1.
void InsertPayBill(qdb::Connection &conn, const Generator &g, qdb::DataSet &source, const QString &orderNo,
                   const QString &memo, int payType, bool positive);
// Its one line settling payOrderNo: NowCollated = Amount = ± the source's
// Amount, Adjust 0.
void InsertPayBillLine(qdb::Connection &conn, const Generator &g, qdb::DataSet &source, const QString &orderNo,
                       const QString &payOrderNo, const QString &memo, bool positive);

} // namespace doc
