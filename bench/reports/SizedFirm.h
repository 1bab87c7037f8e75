#pragma once
// A trading firm of a given size for the report benchmarks. At size k: 2,000·k
// goods (codes of mixed letter case in an order of their own, not that of the
// internal numbers) in 20 types, three stores, 20·k suppliers and 100·k
// clients, and the year 2025 of about 20,000·k bill lines: purchase receipts
// and returns, sales deliveries (a fifth settled at once) and returns,
// transfers, other receipts and issues, losses and stock-takings, after an
// opening stock at the end of 2024. Every goods bill is audited through the
// set's own posting procedures (P_UpdateCKStock, P_UpdateJHPay,
// P_UpdateXSPay) in the order of its date, so that stock, cost prices,
// revaluations, payables and receivables are the procedures' own. Besides, a
// payment of each supplier and a collection of each client a month (paid
// outright), prepayments, and expenses both ways, with the partners' and
// accounts' balances moved as their audits move them.
#include <QDate>
#include <QString>

namespace bench {

// The database holding the firm of size k, made from the account-set template
// and laid down when missing (minutes at 50), then kept: its name carries the
// size and a stamp of the template's definitions, so a later run reuses it
// while the template is the same. A firm of the same size made from an
// earlier state of the same template database is dropped first: one database
// a size and template (the firms of another build's template, on a shared
// server, are that build's). Throws qdb::DbError.
QString SizedFirm(int k);

// A copy of the firm of size k whose report texts are those of the database
// `former` (the account-set template of an earlier build), made once a run:
// the reports as they were, on the same books. Throws qdb::DbError.
QString SizedFirmWithTextsOf(int k, const QString &former);

// The firm's year.
inline QDate SizedFirmYear() { return QDate(2025, 1, 1); }

} // namespace bench
