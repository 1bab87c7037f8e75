#pragma once
// The firm the reports are read against: two stores, three suppliers and three
// clients (one without a name), six goods in a small type tree, two accounts,
// departments and salesmen, opening balances, and two months of bills
// (February and March 2026) posted through posting::Postings as the documents
// post them (docs/posting.md): purchase and sales orders with partial
// receipts and deliveries, returns both ways, a red reversal, payments and
// collections of all five types with a write-off and a prepayment, expenses of
// the three kinds, every stock document, other expenses, incomes and a bank
// transfer, a production order with its issue, return and receipt, a sales
// chance and visits. Unaudited drafts stand beside the audited bills.
//
// Costs stay at one price per goods (G1 2, G2 4, G3 3, G4 6, G5 8, G6 1), so
// that stock values add up exactly whatever the order of the movements.
#include "platform/db/Connection.h"

#include <QDate>

namespace firm {

// Empties the firm's tables and lays the firm down again.
void Load(qdb::Connection &c);

// The server's day the tests read the firm on (the bills run up to it).
inline QDate Today() { return QDate(2026, 3, 20); }

} // namespace firm
