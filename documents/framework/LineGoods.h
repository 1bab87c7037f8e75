#pragma once
// What a goods line takes from its goods, read once. Typing a goods code,
// scanning a barcode or choosing goods in the picker reads the goods' row in
// one statement together with what the document's lines take besides the
// goods' own columns (GoodsRead: the party's last price and price level, a
// store's stock); what a line's recalculation asks of its goods afterwards
// (GoodsFacts: the highest purchase price, the discount flag, the units and
// their prices) is kept from that read, so that a quantity, price, discount,
// unit or amount typed on the line waits for no server.
#include "documents/framework/LineCalc.h"
#include "platform/db/Connection.h"

#include <QString>
#include <QVariantList>

namespace qdb {
class DataSet;
}

namespace doc {

// One statement that reads goods rows for lines: every column of each goods
// row (named g in the expressions) and the columns added.
class GoodsRead {
public:
    // "$n" of a value bound to the statement.
    QString bind(const QVariant &value);
    // A column worked out on the server for each goods row g; its name is
    // none of the goods' own.
    void add(const QString &name, const QString &expression);
    // The goods rows of found, a query whose rows name their goods by
    // GoodsNo, with found's columns named in further.
    qdb::Connection::Statement of(const QString &found, const QStringList &further = {}) const;
    // The goods rows that meet a condition on g.
    qdb::Connection::Statement where(const QString &condition) const;

private:
    QVariantList m_params;
    QString m_columns;
};

// What a line's recalculation asks of its goods.
struct GoodsFacts {
    bool found = false; // the goods' row was read
    calc::GoodsUnits units;
    qdb::Decimal maxBuyPrice; // the highest purchase price; 0: none
    bool noDiscount = false;  // the goods may not be discounted (DiscountFlag 1)
};

// The facts of the goods of a goods row read whole (the dataset's current row).
GoodsFacts FactsOf(const qdb::DataSet &goods);
// The statement that reads the facts of goods (GoodsNo first), for the goods
// numbers given or for those of a condition's goods numbers (an SQL query
// of one column).
qdb::Connection::Statement FactsStatement(const QStringList &goodsNos);
qdb::Connection::Statement FactsStatementOf(const QString &goodsQuery, const QVariantList &params);
// The facts of each row of such a statement's answer, by goods number.
std::vector<std::pair<QString, GoodsFacts>> FactsOf(const qdb::Result &r);

} // namespace doc
