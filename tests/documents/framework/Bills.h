#pragma once
// Stored bills as the document forms save them (unaudited, audit marks empty).
#include "tests/documents/framework/PostingFixture.h"

#include <vector>

namespace fixture {

struct Line {
    const char *goods;
    qdb::Decimal qty;
    qdb::Decimal price = 0;
    const char *source = nullptr; // RelatedOrderNo (RelateOrderNo on production receipts)
    int serial = 0;               // OrderSerialNo
};

// A purchase receipt (CKJHCheck) or sales delivery (CKXSCheck) of InOutTypeNo
// type in store S1 for P1 / C1; line Amount = quantity x price rounded to money,
// the bill's Amount their sum.
void tradeBill(qdb::Connection &c, const char *table, const char *no, int type, const std::vector<Line> &lines,
               int checkFlag = 0);
// A stock bill (CKInitStore, CKMove S1 to S2, CKOtherInOut, CKLose, CKCheck) in
// store S1; price goes to CKPrice; for CKCheck qty is the counted quantity.
void stockBill(qdb::Connection &c, const char *table, const char *no, const std::vector<Line> &lines,
               int inOutFlag = 0);
// A payment (JHPay) or collection (XSReceive) an order generated, audited.
void generatedPay(qdb::Connection &c, const char *table, const char *no, int payType, const qdb::Decimal &amount,
                  const char *settles = nullptr);
void deleteBill(qdb::Connection &c, const char *table, const char *no);

// What an order's audit and un-audit post in settle mode 1 (goods), 2
// (prepayment) or 3 (goods and money), purchase (order O1) or sales (SO1), with
// the generated bills written and deleted as the order documents do: receipt R4
// of 10 G1 at 12 / delivery D4 of 6 G1 at 15; prepayment PP2 of 80 / SP2 of 60;
// in mode 3 the goods bill settled by PP3 of 120 / SP3 of 90.
void auditOrder(qdb::Connection &c, posting::Postings &p, bool purchase, int mode);
void unauditOrder(qdb::Connection &c, posting::Postings &p, bool purchase, int mode);

// The return orders JR1 (4 G1 at 11, to supplier P1) and XR1 (2 G1 at 15, from
// client C1), made out against O1 / SO1 line 1, with PreAmount 20 / 10: set up,
// then audited and un-audited in settle mode 1, 2 or 3 as the return-order
// documents post them from the client, with their generated bills (RR1 / RD1,
// RP2 / RS2, RP3 / RS3) written and deleted.
void returnOrder(qdb::Connection &c, bool purchase);
void auditReturnOrder(qdb::Connection &c, posting::Postings &p, bool purchase, int mode);
void unauditReturnOrder(qdb::Connection &c, posting::Postings &p, bool purchase, int mode);
// A line dataset read from the database (the lines a document holds).
std::unique_ptr<qdb::DataSet> storedLines(qdb::Connection &c, const QString &sql, const QVariantList &params = {});

} // namespace fixture
