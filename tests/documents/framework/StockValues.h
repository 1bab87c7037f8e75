#pragma once
// What the stock reports say the stores hold, read through their own texts
// (仓库出入库汇总表, 库存收发明细表 as the windows bind them), against what the
// stores hold (CKCurrStore): the invariant of the stock value. The report
// windows themselves are tested with the reports (tests/reports).
#include "platform/db/Connection.h"
#include "platform/db/Decimal.h"
#include "platform/db/Dialect.h"

#include <QDate>
#include <QStringList>
#include <QVariant>
#include <gtest/gtest.h>
#include <map>

namespace stockvalues {

using qdb::Decimal;

// The stock the firm was laid down with (rows of CKCurrStore written
// directly) as audited opening-stock bills of that date, one a store, at the
// stock rows' costs: what the stores hold is then what the bills moved.
inline void stockAsOpeningBills(qdb::Connection &c, const QDateTime &date)
{
    c.execute(QStringLiteral("insert into CKInitStoreDetail (OrderNo, SerialNo, GoodsNo, Quantity, CKPrice, CKAmount)"
                             " select 'QC-' || StoreNo, row_number() over (partition by StoreNo order by GoodsNo),"
                             "        GoodsNo, Quantity, CostPrice, Amount"
                             "   from CKCurrStore where coalesce(Quantity,0) <> 0"));
    c.execute(QStringLiteral("insert into CKInitStore (OrderNo, OrderDate, StoreNo, CheckFlag, PostedFlag, CKAmount)"
                             " select 'QC-' || StoreNo, $1, StoreNo, 1, 1, sum(Amount)"
                             "   from CKCurrStore where coalesce(Quantity,0) <> 0 group by StoreNo"),
              {date});
}

// A row of the in/out summary.
struct InOutRow {
    Decimal beginQty, beginAmount, inAmount, outAmount, adjust, endQty, endAmount;
};

// The text of a report (XTSqlData) run with its named parameters: those given
// by name, every other one empty.
inline qdb::Result runReport(qdb::Connection &c, const char *key, const std::map<QString, QVariant> &values)
{
    const QString text = c.scalar(QStringLiteral("select DataSql from XTSqlData where DataNo=$1"),
                                  {QLatin1String(key)})
                             .toString();
    QStringList names;
    const QString sql = qdb::bindNamedParameters(text, names);
    QVariantList params;
    for (const QString &n : names) {
        QVariant v = QString();
        for (const auto &[name, value] : values)
            if (name.compare(n, Qt::CaseInsensitive) == 0)
                v = value;
        params << v;
    }
    return c.query(sql, params);
}

// The in/out summary over [begin, end] of the store named (empty: all), by goods.
inline std::map<QString, InOutRow> inOut(qdb::Connection &c, const QDate &begin, const QDate &end,
                                         const QString &storeName = QString())
{
    const qdb::Result r = runReport(c, "SQLQryCKTotal",
                                    {{QStringLiteral("BeginDate"), QDateTime(begin, QTime(0, 0))},
                                     {QStringLiteral("EndDate"), QDateTime(end, QTime(0, 0))},
                                     {QStringLiteral("StoreName"), storeName},
                                     {QStringLiteral("ShowExecute"), QStringLiteral("0")}});
    const auto d = [&](int row, const char *f) {
        return Decimal::fromVariant(r.value(row, r.column(QLatin1String(f)))).value_or(Decimal());
    };
    std::map<QString, InOutRow> out;
    for (int i = 0; i < r.rowCount(); ++i)
        out[r.value(i, r.column(QStringLiteral("GoodsNo"))).toString()] = {
            d(i, "BeginQuantity"),
            d(i, "BeginAmount"),
            d(i, "TBuyAmount") + d(i, "TNotBuyAmount"),
            d(i, "TSaleAmount") + d(i, "TNotSaleAmount"),
            d(i, "TAdjustAmount"),
            d(i, "EndQuantity"),
            d(i, "EndAmount")};
    return out;
}

// The movement detail over [begin, end] of the goods found by a part of their
// code (empty: all) and the store named (empty: all), by goods code: the
// balance its opening row shows (none: 0) and its last row. Every row is
// checked to show the stock after it: the balance of the row before it (a
// goods' first row, not an opening: 0) plus what it moved in less what it
// moved out; a goods' rows stand together.
struct DetailEnd {
    Decimal openQty, openAmount, qty, amount;
};
inline std::map<QString, DetailEnd> detail(qdb::Connection &c, const QString &goodsCode, const QDate &begin,
                                           const QDate &end, const QString &storeName = QString())
{
    const qdb::Result r = runReport(c, "SQLQryCKDetail",
                                    {{QStringLiteral("BeginDate"), QDateTime(begin, QTime(0, 0))},
                                     {QStringLiteral("EndDate"), QDateTime(end, QTime(0, 0))},
                                     {QStringLiteral("StoreName"), storeName},
                                     {QStringLiteral("GoodsCode"), goodsCode}});
    const auto d = [&](int row, const char *f) {
        return Decimal::fromVariant(r.value(row, r.column(QLatin1String(f)))).value_or(Decimal());
    };
    std::map<QString, DetailEnd> out;
    QString goods;
    for (int i = 0; i < r.rowCount(); ++i) {
        const QString code = r.value(i, r.column(QStringLiteral("GoodsCode"))).toString();
        SCOPED_TRACE(QStringLiteral("row %1: %2 %3 %4")
                         .arg(i)
                         .arg(code, r.value(i, r.column(QStringLiteral("OrderNO"))).toString(),
                              r.value(i, r.column(QStringLiteral("StoreName"))).toString())
                         .toStdString());
        const bool first = code != goods;
        if (first) {
            EXPECT_EQ(out.count(code), 0u) << "the rows of a goods stand apart";
            goods = code;
        }
        DetailEnd &e = out[code];
        if (first && r.value(i, r.column(QStringLiteral("Type"))).toString() == QStringLiteral("期初结存")) {
            e.openQty = e.qty = d(i, "EndQuantity");
            e.openAmount = e.amount = d(i, "EndAmount");
            continue;
        }
        EXPECT_EQ(d(i, "EndQuantity"), e.qty + d(i, "InQuantity") - d(i, "OutQuantity"));
        EXPECT_EQ(d(i, "EndAmount"), e.amount + d(i, "InAmount") - d(i, "OutAmount"));
        e.qty = d(i, "EndQuantity");
        e.amount = d(i, "EndAmount");
    }
    return out;
}

// What the stores hold of each goods (the store named, or all): quantity and
// value (库存明细表's Amount).
inline std::map<QString, std::pair<Decimal, Decimal>> held(qdb::Connection &c, const QString &storeName = QString())
{
    const qdb::Result r = c.query(QStringLiteral(
                                      "select c.GoodsNo, sum(c.Quantity), sum(coalesce(c.Amount,0)) from CKCurrStore c"
                                      " join JBStore t on t.StoreNo=c.StoreNo where ($1='' or t.StoreName=$1)"
                                      " group by c.GoodsNo"),
                                  {storeName});
    std::map<QString, std::pair<Decimal, Decimal>> out;
    for (int i = 0; i < r.rowCount(); ++i)
        out[r.value(i, 0).toString()] = {Decimal::fromVariant(r.value(i, 1)).value_or(Decimal()),
                                          Decimal::fromVariant(r.value(i, 2)).value_or(Decimal())};
    return out;
}

// How far the summary's values may stand from the stores' by the rounding of
// amounts to the cent (docs/reports.md): half a cent for every movement line
// of the goods in the store (all stores: in any) and for the value of each
// store row, a cent for every revaluation (the store received into carries
// the other store's rounding).
inline Decimal roundingAllowed(qdb::Connection &c, const QString &goodsNo, const QString &storeName = QString())
{
    const Decimal rows = Decimal::fromVariant(
                             c.scalar(QStringLiteral(
                                          "select (select count(*) + count(*) filter (where m.Kind=4) from V_CKMovement m"
                                          "         join JBStore t on t.StoreNo=m.StoreNo where m.GoodsNo=$1 and ($2='' or t.StoreName=$2))"
                                          "     + (select count(*) from CKCurrStore c join JBStore t on t.StoreNo=c.StoreNo"
                                          "         where c.GoodsNo=$1 and ($2='' or t.StoreName=$2))"),
                                      {goodsNo, storeName}))
                             .value_or(Decimal());
    return Decimal::mul(rows, Decimal::fromString(QStringLiteral("0.005")).value(), 3);
}

// The invariant, per goods, of the store named (empty: all) on the summary to
// end (its first day early enough for every bill): its End is the quantity
// held exactly and the value held up to the rounding allowed; its rows add up
// (Begin + in − out + 成本调整 = End); the movement detail ends where it does.
inline void expectSummaryIsHeld(qdb::Connection &c, const QDate &begin, const QDate &end,
                                const QString &storeName = QString())
{
    SCOPED_TRACE(QString(QStringLiteral("store ") + (storeName.isEmpty() ? QStringLiteral("(all)") : storeName)).toStdString());
    const std::map<QString, InOutRow> rows = inOut(c, begin, end, storeName);
    const auto stores = held(c, storeName);
    for (const auto &[goods, h] : stores) {
        SCOPED_TRACE(goods.toStdString());
        const auto it = rows.find(goods);
        const InOutRow row = it == rows.end() ? InOutRow{} : it->second;
        EXPECT_EQ(row.endQty, h.first);
        EXPECT_LE((row.endAmount - h.second).abs(), roundingAllowed(c, goods, storeName))
            << "summary " << row.endAmount.toString().toStdString() << ", held " << h.second.toString().toStdString();
        EXPECT_EQ(row.beginAmount + row.inAmount - row.outAmount + row.adjust, row.endAmount);
        const QString code = c.scalar(QStringLiteral("select GoodsCode from JBGoods where GoodsNo=$1"), {goods}).toString();
        const DetailEnd e = detail(c, code, begin, end, storeName)[code];
        if (!row.endQty.isZero() || !row.endAmount.isZero()) {
            EXPECT_EQ(e.qty, row.endQty);
            EXPECT_EQ(e.amount, row.endAmount);
        }
    }
}

} // namespace stockvalues
