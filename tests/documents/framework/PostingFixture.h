#pragma once
// A small firm to post against: goods, stores, a supplier, a client, a
// settlement account, some stock and the orders the bills were made from.
#include "documents/framework/Postings.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "tests/support/TestDb.h"

#include <QStringList>
#include <functional>
#include <QVariant>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <utility>

namespace fixture {

using namespace qdb::literals;

using Row = std::initializer_list<std::pair<const char *, QVariant>>;

// Inserts one row with bound values.
void insert(qdb::Connection &c, const char *table, Row values);
// A line dataset made in the client (as the document forms hold their lines).
std::unique_ptr<qdb::DataSet> lines(const QStringList &fields, std::initializer_list<QVariantList> rows);
// Every row of the tables, as text (exact decimals as the server writes them);
// stock rows with nothing in them count as absent.
QStringList snapshot(qdb::Connection &c, const QStringList &tables);
// The tables the postings change.
QStringList postedTables();

// An exact value as a bound parameter.
inline QVariant dv(const qdb::Decimal &d) { return QVariant::fromValue(d); }
// The number the statement's first value spells, exactly (null: 0).
qdb::Decimal value(qdb::Connection &c, const QString &sql, const QVariantList &params = {});
// The message of the database error fn throws; empty when it throws none.
QString errorOf(const std::function<void()> &fn);
qdb::Decimal stock(qdb::Connection &c, const char *store, const char *goods);
qdb::Decimal cost(qdb::Connection &c, const char *goods);

// Empties the posting tables and lays the firm down again:
//   goods G1..G4 at cost 10 (G4 keeps no stock); stores S1, S2;
//   stock S1: G1 100, G2 50, G3 20; S2: G1 10, G2 5;
//   supplier P1 (NeedPay 100, AdvanceAmount 50), client C1 (NeedRecive 200,
//   AdvanceAmount 30), account A1 (1000); numbering rows JHPay, XSReceive;
//   purchase order O1 (G1 10, G2 8), purchase return order JR1 (G1 4),
//   sales order SO1 (G1 6, G2 4), sales return order XR1 (G1 2),
//   production order M1 (makes G3, materials G1 and G2 issued 20 and 10).
void resetFirm(qdb::Connection &c);

class PostingTest : public ::testing::Test {
protected:
    void SetUp() override { resetFirm(c); }
    qdb::Connection &c = testdb::conn();
    posting::Postings post{testdb::conn(), false, QStringLiteral("张三"), QString()};
};

} // namespace fixture
