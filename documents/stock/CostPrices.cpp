/*
 * Rewrites cost prices in the database and keeps the values that depend on them in step. Both
 * entry points run the same frame: take the locks, copy the current stock values into a temporary
 * table, write their own new prices, run the shared list of statements, and book the difference
 * against the copy into CKRevalue. The temporary table links the start of a run to its end and
 * lives no longer than the caller's transaction, so one must be open.
 */
#include "documents/stock/CostPrices.h"

#include "platform/db/Connection.h"

#include <QHash>
#include <QStringList>

namespace stock {

namespace {

// Two runs ask for the rows in the same order, so they queue instead of deadlocking on each other.
// This lock strength keeps out other writers of the rows, yet lets inserts that merely check a
// foreign key against them go on.
void lockForCosts(qdb::Connection &c)
{
    c.execute(QStringLiteral("select 1 from CKXSCheck order by OrderNo for no key update"));
    c.execute(QStringLiteral("select 1 from JBGoods order by GoodsNo for no key update"));
}

// A text[] / numeric[] literal of the values, for one bound array parameter.
QString arrayOf(const QStringList &items)
{
    QString s = QStringLiteral("{");
    for (qsizetype i = 0; i < items.size(); ++i) {
        QString e = items[i];
        // Quoting keeps a comma, a brace or the word NULL inside an element as plain text.
        // Backslashes are doubled first, else those put before the quotes would be doubled too.
        e.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
        s += (i ? QStringLiteral(",\"") : QStringLiteral("\"")) + e + QLatin1Char('"');
    }
    return s + QLatin1Char('}');
}

void carry(qdb::Connection &c, const ProgressStep &step)
{
    for (const CostStatement &s : CarryStatements()) {
        c.execute(QLatin1String(s.sql));
        if (step && s.share)
            step(s.share);
    }
}

// The value of every stock row before anything changes, and afterwards what
// changed, as revaluations of the bill (none: dated now).
void keepStockValues(qdb::Connection &c)
{
    c.execute(QStringLiteral("drop table if exists pg_temp.cost_before"));
    // With on commit drop, a create that committed by itself would lose the table before it is
    // read. Null amounts are kept as 0, so a change from null to 0 makes no revaluation.
    c.execute(QStringLiteral("create temp table cost_before on commit drop as "
                             "select StoreNo, GoodsNo, coalesce(Amount,0) as a from CKCurrStore"));
}

// The full join also catches stock rows present on one side only, counting the missing value as 0.
// A row worth 100.00 before and 112.50 now writes 12.50, a fall writes a negative amount. An empty
// table name or number goes in as null.
void writeRevaluations(qdb::Connection &c, const posting::StockBill &bill)
{
    c.execute(QStringLiteral(
                  "insert into CKRevalue (OrderKind, OrderNo, OrderDate, StoreNo, GoodsNo, Amount) "
                  "select lower($1), $2, coalesce($3::timestamp, getdate()), s.StoreNo, s.GoodsNo, s.v "
                  "from (select coalesce(c.StoreNo, b.StoreNo) as StoreNo, coalesce(c.GoodsNo, b.GoodsNo) as GoodsNo,"
                  "             coalesce(c.Amount,0) - coalesce(b.a,0) as v"
                  "        from CKCurrStore c full join pg_temp.cost_before b"
                  "          on b.StoreNo = c.StoreNo and b.GoodsNo = c.GoodsNo) s "
                  "where s.v <> 0"),
              {bill.table.isEmpty() ? QVariant() : QVariant(bill.table),
               bill.orderNo.isEmpty() ? QVariant() : QVariant(bill.orderNo),
               bill.date.isValid() ? QVariant(bill.date) : QVariant()});
    c.execute(QStringLiteral("drop table pg_temp.cost_before"));
}

} // namespace

// The insert into CKRevalue must run after the goods' prices are settled but before the updates of
// CKXSCheckDetail, because it compares a line's old CKAmount with what the new price will give: 4
// pieces at 40.00 with a price now 11 give 44.00 - 40.00 = 4.00, or -4.00 where InOutTypeNo is 2.
// The delivery headers come last, summed from finished lines.
const std::vector<CostStatement> &CarryStatements()
{
    // The shares add up to 90; the other 10 are the caller's first stage. Stock prices 5, 5 and
    // null do not count as agreeing, since count(CostPrice) is 2 for 3 rows, so all three end at
    // the goods' price.
    static const std::vector<CostStatement> all = {
        // 1. the stock values
        {"update CKCurrStore set Amount = P_Round(coalesce(Quantity,0) * coalesce(CostPrice,0), 2) "
         "where Amount is distinct from P_Round(coalesce(Quantity,0) * coalesce(CostPrice,0), 2)",
         10},
        // 2. the goods' prices from the stock rows that agree; rows that disagree take the goods' price
        {"update JBGoods j set CostPrice = s.p "
         "from (select GoodsNo g, min(CostPrice) p from CKCurrStore group by GoodsNo "
         "      having count(distinct CostPrice) = 1 and count(CostPrice) = count(*)) s "
         "where j.GoodsNo = s.g and j.CostPrice is distinct from s.p",
         0},
        {"update CKCurrStore c set CostPrice = j.CostPrice, "
         "       Amount = P_Round(coalesce(c.Quantity,0) * coalesce(j.CostPrice,0), 2) "
         "from JBGoods j, (select GoodsNo g from CKCurrStore group by GoodsNo "
         "                 having count(distinct CostPrice) > 1 or count(CostPrice) <> count(*)) d "
         "where c.GoodsNo = d.g and j.GoodsNo = d.g and c.CostPrice is distinct from j.CostPrice",
         10},
        // what 4 and 6 change in the cost an audited delivery moved its goods
        // at (its lines' CKAmount as the stock movements read it): kept as a
        // revaluation of that delivery, at its date, so that the value by
        // movements stays the value held (out: up by what the cost went up)
        {"insert into CKRevalue (OrderKind, OrderNo, OrderDate, StoreNo, GoodsNo, Amount) "
         "select 'ckxscheck', h.OrderNo, coalesce(h.OrderDate, getdate()), h.StoreNo, d.GoodsNo, "
         "       sum(case when h.InOutTypeNo = 2 then -1 else 1 end * "
         "           (P_Round(coalesce(case when j.GoodsNo is not null then j.CostPrice else d.CKPrice end, 0) "
         "                    * coalesce(d.Quantity, 0), 2) "
         "            - coalesce(d.CKAmount, P_Round(d.Quantity * d.CKPrice, 2), 0))) "
         "from CKXSCheckDetail d join CKXSCheck h on h.OrderNo = d.OrderNo "
         "left join JBGoods j on j.GoodsNo = d.GoodsNo "
         "where h.CheckFlag = 1 and h.StoreNo is not null and d.GoodsNo is not null "
         "group by h.OrderNo, h.OrderDate, h.StoreNo, d.GoodsNo "
         "having sum(case when h.InOutTypeNo = 2 then -1 else 1 end * "
         "           (P_Round(coalesce(case when j.GoodsNo is not null then j.CostPrice else d.CKPrice end, 0) "
         "                    * coalesce(d.Quantity, 0), 2) "
         "            - coalesce(d.CKAmount, P_Round(d.Quantity * d.CKPrice, 2), 0))) <> 0",
         0},
        // 3, 4. the sales' cost prices
        {"update QTSaleORderDetail d set CKPrice = j.CostPrice from JBGoods j "
         "where j.GoodsNo = d.GoodsNo and d.CKPrice is distinct from j.CostPrice",
         10},
        {"update CKXSCheckDetail d set CKPrice = j.CostPrice from JBGoods j "
         "where j.GoodsNo = d.GoodsNo and d.CKPrice is distinct from j.CostPrice",
         10},
        // 5, 6. their cost amounts
        {"update QTSaleORderDetail set CKAmount = P_Round(coalesce(CKPrice,0) * Quantity, 2) "
         "where CKAmount is distinct from P_Round(coalesce(CKPrice,0) * Quantity, 2)",
         10},
        {"update CKXSCheckDetail set CKAmount = P_Round(coalesce(CKPrice,0) * Quantity, 2) "
         "where CKAmount is distinct from P_Round(coalesce(CKPrice,0) * Quantity, 2)",
         20},
        // 7. the deliveries' cost amounts
        {"update CKXSCheck h set CKAmount = s.a "
         "from (select OrderNo o, sum(coalesce(CKAmount,0)) a from CKXSCheckDetail group by OrderNo) s "
         "where h.OrderNo = s.o and h.CKAmount is distinct from s.a",
         20},
    };
    return all;
}

void ApplyCostPrices(qdb::Connection &c, const std::vector<GoodsCost> &prices, const ProgressStep &step,
                     const posting::StockBill &bill)
{
    lockForCosts(c);
    keepStockValues(c);
    // a goods named twice takes its last price
    QStringList goods, values;
    // Maps a goods to its place in both lists, so that a repeat overwrites the value. Two entries
    // for one goods would leave it open which of them the update takes. A 5, B 7, A 6 ends as
    // goods A, B with values 6, 7.
    QHash<QString, qsizetype> at;
    for (const GoodsCost &p : prices) {
        if (p.goodsNo.isEmpty())
            continue;
        if (const auto it = at.constFind(p.goodsNo); it != at.constEnd()) {
            values[*it] = p.price.toPlainString();
            continue;
        }
        at.insert(p.goodsNo, goods.size());
        goods << p.goodsNo;
        values << p.price.toPlainString();
    }
    if (!goods.isEmpty()) {
        const QVariantList params{arrayOf(goods), arrayOf(values)};
        c.execute(QStringLiteral("update CKCurrStore c set CostPrice = v.p, Amount = P_Round(coalesce(c.Quantity,0) * v.p, 2) "
                                 "from unnest($1::text[], $2::numeric[]) v(g, p) where c.GoodsNo = v.g"),
                  params);
        c.execute(QStringLiteral("update JBGoods j set CostPrice = v.p from unnest($1::text[], $2::numeric[]) v(g, p) "
                                 "where j.GoodsNo = v.g"),
                  params);
    }
    if (step)
        step(10);
    carry(c, step);
    writeRevaluations(c, bill);
}

void RecalculateCostPrices(qdb::Connection &c, const ProgressStep &step)
{
    lockForCosts(c);
    keepStockValues(c);
    // Only stock rows are written here; the carrying statements then bring the price to JBGoods.
    // Receipts of 10 for 100 and opening stock of 5 for 65, less a return of 3 for 30, give 135 /
    // 12 = 11.25. A quantity sum below 0 matches no branch of the case, so p is null, t.p >= 0 is
    // not met and the row is left alone.
    c.execute(QStringLiteral(
        "with r as ("
        "  select d.GoodsNo g, case when h.InOutTypeNo = 1 then 1 else -1 end * coalesce(d.Quantity,0) q,"
        "         case when h.InOutTypeNo = 1 then 1 else -1 end * coalesce(d.BuyAmount,0) a"
        "    from CKJHCheckDetail d join CKJHCheck h on h.OrderNo = d.OrderNo"
        "   where h.CheckFlag = 1 and d.GoodsNo is not null"
        "  union all"
        "  select d.GoodsNo, coalesce(d.Quantity,0), coalesce(d.CKAmount,0)"
        "    from CKInitStoreDetail d join CKInitStore h on h.OrderNo = d.OrderNo"
        "   where h.CheckFlag = 1 and d.GoodsNo is not null),"
        // the postings' rule: nothing left (a negative quantity) or a negative
        // average keeps the goods' cost price
        " t as (select g, case when sum(q) = 0 then 0 when sum(q) > 0 then P_RoundDiv(sum(a), sum(q), 8) end p"
        "         from r group by g)"
        " update CKCurrStore c set CostPrice = t.p, Amount = P_Round(coalesce(c.Quantity,0) * t.p, 2)"
        "   from t where c.GoodsNo = t.g and t.p >= 0"));
    if (step)
        step(10);
    carry(c, step);
    writeRevaluations(c, {});
}

} // namespace stock
