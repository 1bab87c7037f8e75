#include "frontdesk/retail/DayClose.h"

#include "documents/framework/Postings.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Decimal.h"
#include "shell/accounts/YearEnd.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/framework/BillNo.h"

#include <QVariantList>
#include <vector>

namespace retail {

namespace {

const QString kMemo = QStringLiteral("由(零售)单《日结》的方式生成");
const QString kOperator = QStringLiteral("零售收银员");
const QString kNothing = QStringLiteral("没有汇总的零售数据！");

// The receipts a running close takes: open and marked.
const QString kMarked = QStringLiteral("coalesce(h.TotalFlag,0)=0 and h.Memo='1'");
// A receipt without a store: its goods would leave no stock, so the close
// leaves it open and the check names it.
const QString kNoStore = QStringLiteral("coalesce(h.StoreNo,'')=''");
// Why a receipt stays open, as the close and the check tell it.
const QString kWhyNoStore = QStringLiteral("没有仓库");
const QString kWhyLoneRoundOff = QStringLiteral("有抹零金额，而同日、同仓库、同导购员的零售单没有金额可以承载");
const QString kNotClosed = QStringLiteral("，日结时不处理，请修改后再日结！");

void report(const DayCloseRun &run, int position)
{
    if (!run.unattended && run.progress)
        run.progress(position);
}

void tell(const DayCloseRun &run, const QString &text, DayCloseNote note = DayCloseNote::Info)
{
    if (run.message && (note != DayCloseNote::Info || !run.unattended))
        run.message(text, note);
}

// Receipt numbers (or lines) in a message: the first ten, then how many in all.
QString ListOf(const QStringList &items, const QString &unit)
{
    constexpr int kShown = 10;
    QString s = items.mid(0, kShown).join(QStringLiteral("、"));
    if (items.size() > kShown)
        s += QStringLiteral("等%1%2").arg(items.size()).arg(unit);
    return s;
}

QStringList Column(const qdb::Result &r)
{
    QStringList out;
    for (int i = 0; i < r.rowCount(); ++i)
        out << r.value(i, 0).toString();
    return out;
}

// The receipts whose round-off no bill can carry, among the receipts of
// `source` (OrderNo, Day, StoreNo, EmployeeNo, Adjust): those with a round-off
// of a day, store and shop assistant whose round-offs do not net to nothing
// while its lines, sold and returned, come to nothing each (no lines, or
// free goods only). The bill that carries a round-off settles it against its
// amount; these stay open for the front desk to mend.
QString LoneRoundOffSql(const QString &source)
{
    return QStringLiteral(
               "with r as materialized (") + source + QStringLiteral("),"
               " k as (select Day, StoreNo, EmployeeNo from r group by Day, StoreNo, EmployeeNo having sum(Adjust)<>0),"
               " a as (select Day, StoreNo, EmployeeNo from"
               "        (select x.Day, x.StoreNo, x.EmployeeNo, d.Quantity<0 as Back, sum(coalesce(d.Amount,0)) as Amount"
               "           from r x join QTSaleORderDetail d on d.OrderNo=x.OrderNo where d.Quantity is not null"
               "          group by 1, 2, 3, 4) y"
               "        where Amount<>0 group by Day, StoreNo, EmployeeNo),"
               " bad as (select k.* from k where not exists (select 1 from a where a.Day=k.Day and a.StoreNo=k.StoreNo"
               "                                               and a.EmployeeNo is not distinct from k.EmployeeNo))"
               " select r.OrderNo from r join bad b on b.Day=r.Day and b.StoreNo=r.StoreNo"
               "   and b.EmployeeNo is not distinct from r.EmployeeNo where r.Adjust<>0");
}

// The receipts this close takes, locked in number order, with what the
// grouping needs (dc_receipts). Skip: 0 taken; left open 1 without a store, 2
// with a round-off no bill can carry (LoneRoundOffSql). A receipt marked
// after this statement (the front desk writing meanwhile, another close's
// marks) is not in it and waits for the next close.
void TakeMarkedSales(qdb::Connection &conn)
{
    conn.execute(QStringLiteral(
        "create temp table dc_receipts on commit drop as"
        " select h.OrderNo, h.OrderDate::date as Day, h.StoreNo, h.EmployeeNo,"
        "        coalesce(h.AdjustAmount,0)::numeric as Adjust, case when ") + kNoStore + QStringLiteral(
        " then 1 else 0 end as Skip"
        "   from QTSaleORder h where ") + kMarked + QStringLiteral(" order by h.OrderNo for update"));
    conn.execute(QStringLiteral("update dc_receipts set Skip=2 where OrderNo in (") +
                 LoneRoundOffSql(QStringLiteral("select OrderNo, Day, StoreNo, EmployeeNo, Adjust from dc_receipts"
                                                " where Skip=0")) +
                 QStringLiteral(")"));
}

// The working sets, on the server for the transaction's length: the taken
// receipts' lines summed per group line (direction 0 sales, 1 returns with the
// sums made positive), numbered in the walk order day → store → shop
// assistant (GroupId) and within a group (SerialNo); the groups with their
// amount and the round-off of the receipts they take. A line without goods
// is summed like any other and moves no stock.
void BuildGroups(qdb::Connection &conn)
{
    conn.execute(QStringLiteral(
        "create temp table dc_lines on commit drop as"
        " select dense_rank() over (order by Dir, Day, StoreNo, EmployeeNo nulls first)::integer as GroupId,"
        "        row_number() over (partition by Dir, Day, StoreNo, EmployeeNo"
        "                           order by GoodsNo, Price, Discount, CKPrice, Memo)::integer as SerialNo,"
        "        Dir, Day, StoreNo, EmployeeNo, GoodsNo, Price, Discount, CKPrice, Memo,"
        "        case Dir when 1 then -sum(Quantity) else sum(Quantity) end as Quantity,"
        "        case Dir when 1 then -sum(Amount) else sum(Amount) end as Amount"
        "   from (select case when d.Quantity < 0 then 1 else 0 end as Dir, r.Day, r.StoreNo, r.EmployeeNo,"
        "                d.GoodsNo, d.Price, d.Discount, d.CKPrice, coalesce(d.Memo,'') as Memo,"
        "                d.Quantity, coalesce(d.Amount,0) as Amount"
        "           from dc_receipts r join QTSaleORderDetail d on d.OrderNo=r.OrderNo"
        "          where r.Skip=0 and d.Quantity is not null) x"
        "  group by Dir, Day, StoreNo, EmployeeNo, GoodsNo, Price, Discount, CKPrice, Memo"));
    conn.execute(QStringLiteral(
        "create temp table dc_groups on commit drop as"
        " select GroupId, Dir, Day, StoreNo, EmployeeNo, sum(Amount) as Amount, 0::numeric as Adjust"
        "   from dc_lines group by GroupId, Dir, Day, StoreNo, EmployeeNo"));
    conn.execute(QStringLiteral("analyze dc_lines"));
    conn.execute(QStringLiteral("analyze dc_groups"));
    // The round-offs of a day, store and shop assistant (AdjustAmount, the
    // receipt's Amount − RealAmount, signed as the receipt took it; a receipt
    // without lines included), summed first, are carried by one of its bills:
    // the sales bill, or the return bill when the sales bill has no amount
    // (free goods only) or there is none. Whichever carries it, it comes off
    // the takings with its own sign: a return group keeps its figures made
    // positive, so it holds the round-off negated.
    conn.execute(QStringLiteral(
        "update dc_groups g set Adjust=case g.Dir when 1 then -k.Adj else k.Adj end"
        "  from (select distinct on (Day, StoreNo, EmployeeNo) GroupId, Day, StoreNo, EmployeeNo from dc_groups"
        "         order by Day, StoreNo, EmployeeNo, Amount=0, Dir) c"
        "  join (select Day, StoreNo, EmployeeNo, sum(Adjust) as Adj from dc_receipts where Skip=0"
        "         group by Day, StoreNo, EmployeeNo) k"
        "    on k.Day=c.Day and k.StoreNo=c.StoreNo and k.EmployeeNo is not distinct from c.EmployeeNo"
        " where g.GroupId=c.GroupId"));
    conn.execute(QStringLiteral("create temp table dc_numbers (GroupId integer primary key, DeliveryNo citext,"
                                " ReceiveNo citext) on commit drop"));
}

// The receipts left open and why, one message (empty when none).
QString LeftOpen(qdb::Connection &conn)
{
    QStringList parts;
    const std::pair<int, QString> reasons[] = {{1, kWhyNoStore}, {2, kWhyLoneRoundOff}};
    for (const auto &[skip, why] : reasons) {
        const QStringList orders =
            Column(conn.query(QStringLiteral("select OrderNo from dc_receipts where Skip=$1 order by OrderNo"), {skip}));
        if (!orders.isEmpty())
            parts << QStringLiteral("零售单") + ListOf(orders, QStringLiteral("张")) + why + kNotClosed;
    }
    return parts.join(QLatin1Char('\n'));
}

// The group a failure names by one of the numbers drawn for it (its delivery
// or collection), told by what the operator knows: its receipts, day, store,
// shop assistant and direction; the numbers die with the rolled-back
// transaction. Returns the message unchanged when it names none.
QString NameFailedGroup(qdb::Connection &conn, const qdb::DbError &e, const std::vector<int> &ids,
                        const QStringList &deliveries, const QStringList &receipts)
{
    QString text = e.message();
    const QString both = text + QLatin1Char('\n') + e.detail();
    // the longest number named (a number may begin another one)
    int found = -1;
    qsizetype length = 0;
    for (int i = 0; i < int(ids.size()); ++i)
        for (const QString &no : {deliveries[i], receipts[i]})
            if (no.size() > length && both.contains(no)) {
                found = i;
                length = no.size();
            }
    if (found < 0)
        return text;
    for (const auto &[no, word] : {std::pair{deliveries[found], QStringLiteral("生成的出库单")},
                                   std::pair{receipts[found], QStringLiteral("生成的收款单")}}) {
        text.replace(QStringLiteral("单据《") + no + QStringLiteral("》"), word);
        text.replace(no, word);
    }
    const qdb::Result g = conn.query(QStringLiteral(
            "select to_char(g.Day,'YYYY-MM-DD'), g.Dir, coalesce(s.StoreName, g.StoreNo),"
            "       coalesce(e.EmployeeName, g.EmployeeNo, '无'),"
            "       (select string_agg(r.OrderNo, '|' order by r.OrderNo) from dc_receipts r"
            "         where r.Skip=0 and r.Day=g.Day and r.StoreNo=g.StoreNo"
            "           and r.EmployeeNo is not distinct from g.EmployeeNo"
            "           and (g.Adjust<>0 and r.Adjust<>0 or exists (select 1 from QTSaleORderDetail x"
            "                 where x.OrderNo=r.OrderNo and x.Quantity is not null and (x.Quantity<0)=(g.Dir=1))))"
            "  from dc_groups g left join JBStore s on s.StoreNo=g.StoreNo"
            "  left join JBEmployee e on e.EmployeeNo=g.EmployeeNo where g.GroupId=$1"),
                                     {ids[size_t(found)]});
    if (g.rowCount() == 0)
        return text;
    return QStringLiteral("零售单%1（%2，仓库：%3，导购员：%4，%5）不能日结：%6")
        .arg(ListOf(g.value(0, 4).toString().split(QLatin1Char('|')), QStringLiteral("张")), g.value(0, 0).toString(),
             g.value(0, 2).toString(), g.value(0, 3).toString(),
             g.value(0, 1).toInt() == 1 ? QStringLiteral("退货") : QStringLiteral("销售"), text);
}

// Hands the drawn numbers to the server, several rows a statement.
void StoreNumbers(qdb::Connection &conn, const std::vector<int> &groups, const QStringList &deliveries,
                  const QStringList &receipts)
{
    constexpr int kRows = 500;
    for (size_t from = 0; from < groups.size(); from += kRows) {
        const size_t to = std::min(groups.size(), from + kRows);
        QString sql = QStringLiteral("insert into dc_numbers (GroupId, DeliveryNo, ReceiveNo) values ");
        QVariantList params;
        for (size_t i = from; i < to; ++i) {
            const int n = params.size();
            sql += QStringLiteral("%1($%2::integer,$%3,$%4)").arg(i > from ? QStringLiteral(",") : QString())
                       .arg(n + 1).arg(n + 2).arg(n + 3);
            params << groups[i] << deliveries[int(i)] << receipts[int(i)];
        }
        conn.execute(sql, params);
    }
}

// The first sold line, in the walk order, that would take its goods below
// zero in its store, as moving the lines one by one would find it; goods that
// keep no stock are never short.
void CheckShortfall(qdb::Connection &conn)
{
    // only the store's goods whose sales of the close exceed the stock are walked line by line
    const qdb::Result r = conn.query(QStringLiteral(
        "select coalesce(j.GoodsName, l.GoodsNo), trim_scale(coalesce(c.Quantity,0)-(l.cum-l.Quantity))::text"
        "  from (select GroupId, SerialNo, StoreNo, GoodsNo, Quantity,"
        "               sum(Quantity) over (partition by StoreNo, GoodsNo order by GroupId, SerialNo) as cum"
        "          from dc_lines"
        "         where Dir=0 and GoodsNo is not null and (StoreNo, GoodsNo) in"
        "               (select t.StoreNo, t.GoodsNo from dc_lines t where t.Dir=0 group by t.StoreNo, t.GoodsNo"
        "                 having sum(t.Quantity) > coalesce((select x.Quantity from CKCurrStore x"
        "                                                    where x.StoreNo=t.StoreNo and x.GoodsNo=t.GoodsNo),0)"
        "                     or coalesce((select x.Quantity from CKCurrStore x"
        "                                   where x.StoreNo=t.StoreNo and x.GoodsNo=t.GoodsNo),0) < 0)) l"
        "  left join CKCurrStore c on c.StoreNo=l.StoreNo and c.GoodsNo=l.GoodsNo"
        "  left join JBGoods j on j.GoodsNo=l.GoodsNo"
        " where l.Quantity > 0 and coalesce(c.Quantity,0)-l.cum < 0 and coalesce(j.StoreFlag,0)<>1"
        " order by l.GroupId, l.SerialNo limit 1"));
    if (r.rowCount() == 0)
        return;
    const QString name = r.value(0, 0).toString();
    const QString stock = r.value(0, 1).toString();
    throw posting::NegativeStock(QStringLiteral("商品\"") + name +
                                     QStringLiteral("\" 的出库数量可能使库存变为负数！，该商品当前库存为") + stock +
                                     QStringLiteral("\r\n\r\n如果允许负库存，请在帐套参数中设置。"),
                                 name, qdb::Decimal::fromString(stock).value_or(qdb::Decimal()));
}

// The bills of the groups with their numbers stored: deliveries, settlements,
// stock, collections, the retail account and the receipts' flags.
void WriteBills(qdb::Connection &conn, const DayCloseRun &run, posting::Postings &post)
{
    // the deliveries, linked to their collections, their lines at the goods'
    // cost price, the totals from the lines, then their settlement by the
    // collection (signed as the bill owes: a return owes the client)
    const QVariantList who{run.userName, kOperator, kMemo};
    conn.execute(QStringLiteral(
        "insert into CKXSCheck (OrderNo, OrderDate, ClientNo, StoreNo, InOutTypeNo, BillOrderNo, DepartmentNo,"
        " CollateType, EmployeeNo, Operator, PayAmount, Amount, AdjustAmount, CKAmount, PatchAmount, CheckFlag,"
        " CheckDate, CheckMan, RePayType, RecordCount, Memo, XSReceiveOrderNo)"
        " select n.DeliveryNo, g.Day::timestamp, '0', g.StoreNo, g.Dir+1, '', null, 1, g.EmployeeNo, $2, 0, 0, 0, 0,"
        "        0, 1, getdate()::date::timestamp, $1, '003', null, $3, n.ReceiveNo"
        "   from dc_groups g join dc_numbers n on n.GroupId=g.GroupId order by g.GroupId"),
                 who);
    conn.execute(QStringLiteral(
        "insert into CKXSCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, Price, DisCount, SaleAmount, TaxRate,"
        " TaxAmount, Amount, CKPrice, CKAmount, PatchPrice, PatchAmount, Unit, MixUnit, UnitRate, RelatedOrderNo,"
        " OrderSerialNo, Memo)"
        " select n.DeliveryNo, l.SerialNo, l.GoodsNo, l.Quantity, l.Price, l.Discount, l.Amount, null, 0, l.Amount,"
        "        coalesce(j.CostPrice,0), P_Round(coalesce(j.CostPrice,0)*l.Quantity, 2), 0, 0, null, null, 1, '',"
        "        l.SerialNo, l.Memo"
        "   from dc_lines l join dc_numbers n on n.GroupId=l.GroupId left join JBGoods j on j.GoodsNo=l.GoodsNo"));
    conn.execute(QStringLiteral(
        "update CKXSCheck a set"
        "    CKAmount=(select sum(IsNull(CKAmount,0)) from CKXSCheckDetail b where b.OrderNo=a.OrderNo),"
        "    Amount=(select sum(Amount) from CKXSCheckDetail c where c.OrderNo=a.OrderNo)"
        " where a.OrderNo in (select DeliveryNo from dc_numbers)"));
    conn.query(QStringLiteral(
        "select count(P_SettleBill('CKXSCheck', n.DeliveryNo, s.k*(g.Amount-g.Adjust), s.k*g.Adjust, true))"
        "  from dc_groups g join dc_numbers n on n.GroupId=g.GroupId"
        "  cross join lateral (select case g.Dir when 1 then -1 else 1 end as k) s"
        " where g.Amount<>0 or g.Adjust<>0"));
    report(run, 75);

    // the stock: sold lines out, returned lines in, lines without goods
    // nowhere; with negative stock forbidden the first short line refuses the
    // whole close
    if (!run.minusStorage)
        CheckShortfall(conn);
    conn.query(QStringLiteral(
        "select count(P_MoveStock(StoreNo, goods, qty))"
        "  from (select StoreNo, array_agg(GoodsNo order by GoodsNo) as goods, array_agg(q order by GoodsNo) as qty"
        "          from (select StoreNo, GoodsNo, sum(case Dir when 0 then -Quantity else Quantity end) as q"
        "                  from dc_lines where GoodsNo is not null group by StoreNo, GoodsNo) m"
        "         group by StoreNo) s"));
    report(run, 80);

    // the collections, each settling its delivery; a return's figures negated
    conn.execute(QStringLiteral(
        "insert into XSReceive (OrderNo, OrderDate, ClientNo, DepartmentNo, EmployeeNo, Operator, PayType, RePayType,"
        " CheckFlag, CheckMan, CheckDate, LastAmount, Amount, TAdjustAmount, RecordCount, Memo, BillOrderNo)"
        " select n.ReceiveNo, g.Day::timestamp, '0', null, g.EmployeeNo, $2, 1, '003', 1, $1,"
        "        getdate()::date::timestamp, 0, s.k*g.Amount, s.k*g.Adjust, 1, $3, n.DeliveryNo"
        "   from dc_groups g join dc_numbers n on n.GroupId=g.GroupId"
        "   cross join lateral (select case g.Dir when 1 then -1 else 1 end as k) s order by g.GroupId"),
                 who);
    conn.execute(QStringLiteral(
        "insert into XSReceiveDetail (OrderNo, SerialNo, PayOrderNo, TableType, NowCollated, Adjust, Amount, Memo)"
        " select n.ReceiveNo, 1, n.DeliveryNo, 1, s.k*(g.Amount-g.Adjust), s.k*g.Adjust, s.k*g.Amount, ''"
        "   from dc_groups g join dc_numbers n on n.GroupId=g.GroupId"
        "   cross join lateral (select case g.Dir when 1 then -1 else 1 end as k) s"));
    report(run, 85);

    // the takings: what the receipts took, their round-offs off
    const qdb::Decimal takings = qdb::Decimal::fromVariant(conn.scalar(QStringLiteral(
        "select coalesce(sum(case Dir when 1 then -1 else 1 end*(Amount-Adjust)),0) from dc_groups")))
                                     .value_or(qdb::Decimal());
    if (!takings.isZero())
        post.UpdateAccountBalance(QStringLiteral("003"), takings.sign() < 0 ? posting::Sign::Subtract : posting::Sign::Add,
                                  takings.abs());
    FlagClosedSales(conn);
    report(run, 100);
}

struct Posted {
    bool closed = false; // false: nothing to close (another close took the receipts meanwhile)
    QString leftOpen;    // the receipts left open and why
};

// Steps 5 to 8 in the transaction opened by the caller.
Posted PostGroups(qdb::Connection &conn, const DayCloseRun &run)
{
    posting::Postings post(conn, run.minusStorage, run.userName);
    // 1. the marked receipts: a second close waits here, then finds them closed;
    // a receipt's delete waits here too
    TakeMarkedSales(conn);
    BuildGroups(conn);
    report(run, 20);
    Posted out;
    out.leftOpen = LeftOpen(conn);
    const qdb::Result groups = conn.query(QStringLiteral("select GroupId from dc_groups order by GroupId"));
    if (groups.rowCount() == 0)
        return out;
    report(run, 30);
    std::vector<int> ids;
    ids.reserve(size_t(groups.rowCount()));
    for (int i = 0; i < groups.rowCount(); ++i)
        ids.push_back(groups.value(i, 0).toInt());

    // 2. the deliveries' numbering, 3. the goods, 4. the collections' numbering,
    // 5. the settlement account: the lock order of every posting
    QStringList deliveries, receipts;
    for (size_t i = 0; i < ids.size(); ++i) {
        deliveries << GetBillNo(conn, QStringLiteral("CKXSCheck"), true);
        if (deliveries.last().isEmpty())
            throw qdb::DbError(QStringLiteral("未找到该表相关单类型名"));
    }
    post.LockGoods(Column(conn.query(QStringLiteral("select distinct GoodsNo from dc_lines where GoodsNo is not null"
                                                    " order by 1"))));
    for (size_t i = 0; i < ids.size(); ++i) {
        receipts << GetBillNo(conn, QStringLiteral("XSReceive"), true);
        if (receipts.last().isEmpty())
            throw qdb::DbError(QStringLiteral("未找到该表相关单类型名"));
    }
    EnsureRetailAccount(conn);
    post.LockBalances({}, {}, {QStringLiteral("003")});
    StoreNumbers(conn, ids, deliveries, receipts);
    report(run, 50);
    report(run, 65);

    // a failure naming a bill of the close is told by its group instead
    const QString mark = QStringLiteral("dc_bills");
    conn.savepoint(mark);
    try {
        WriteBills(conn, run, post);
    } catch (const qdb::DbError &e) {
        if (e.connectionLost())
            throw;
        conn.rollbackToSavepoint(mark);
        const QString named = NameFailedGroup(conn, e, ids, deliveries, receipts);
        if (named == e.message())
            throw;
        throw qdb::DbError(named, e.sqlState());
    }
    conn.releaseSavepoint(mark);
    out.closed = true;
    return out;
}

} // namespace

void MarkOpenSales(qdb::Connection &conn)
{
    conn.execute(QStringLiteral("update QTSaleORder set Memo='1' where coalesce(TotalFlag,0)=0"));
    // the defaults of the receipts this close takes, a null TotalFlag included
    conn.execute(QStringLiteral("update QTSaleORderDetail d set Discount=100 from QTSaleORder h"
                                " where d.OrderNo=h.OrderNo and d.Discount is null and ") + kMarked);
    conn.execute(QStringLiteral("update QTSaleORderDetail d set Price=0 from QTSaleORder h"
                                " where d.OrderNo=h.OrderNo and d.Price is null and ") + kMarked);
}

bool HasMarkedSales(qdb::Connection &conn)
{
    return conn.query(QStringLiteral("select 1 from QTSaleORder h where ") + kMarked +
                      QStringLiteral(" and exists (select 1 from QTSaleORderDetail d where d.OrderNo=h.OrderNo"
                                     " and d.Quantity is not null) limit 1"))
               .rowCount() > 0;
}

QString EnsureRetailClient(qdb::Connection &conn)
{
    conn.execute(QStringLiteral(
        "insert into JBClient (ClientNo, ClientCode, ClientName, PriceLevel, AccounType, PreAmount, AdvanceAmount,"
        " NeedRecive, StopFlag, NewFlag)"
        " select '0', 'RetailClient-999', '零售顾客', 0, 0, 0, 0, 0, 0, 0"
        " on conflict do nothing"));
    return QStringLiteral("0");
}

void EnsureRetailAccount(qdb::Connection &conn)
{
    conn.execute(QStringLiteral("insert into JBAccountDetail (AccSubjectNo, AccSubjectCode, AccSubjectName, TypeNo)"
                                " values ('003', '003', '零售帐户', '21120015')"
                                " on conflict do nothing"));
}

void FlagClosedSales(qdb::Connection &conn)
{
    conn.execute(QStringLiteral("update QTSaleORder h set TotalFlag=1, Memo='' from dc_receipts r"
                                " where r.OrderNo=h.OrderNo and r.Skip=0"));
}

DayCloseOutcome RunDayClose(qdb::Connection &conn, const DayCloseRun &run)
{
    // steps 1 to 3 stand on their own: the marks, the defaults and the retail
    // customer survive a failed close, which the next one takes up again
    MarkOpenSales(conn);
    if (!HasMarkedSales(conn)) {
        tell(run, kNothing);
        return DayCloseOutcome::Nothing;
    }
    report(run, 10);
    EnsureRetailClient(conn);
    Posted posted;
    try {
        conn.begin();
        posted = PostGroups(conn, run);
        if (posted.closed)
            conn.commit();
        else
            conn.rollback();
    } catch (const qdb::DbError &e) {
        conn.rollback();
        tell(run, QStringLiteral("零售日结失败！失败原因:") + e.message(), DayCloseNote::Failure);
        return DayCloseOutcome::Failed;
    } catch (const std::exception &e) {
        conn.rollback();
        tell(run, QStringLiteral("零售日结失败！失败原因:") + QString::fromLocal8Bit(e.what()), DayCloseNote::Failure);
        return DayCloseOutcome::Failed;
    }
    if (!posted.leftOpen.isEmpty())
        tell(run, posted.leftOpen, DayCloseNote::LeftOpen);
    if (!posted.closed) {
        tell(run, kNothing);
        return DayCloseOutcome::Nothing;
    }
    tell(run, QStringLiteral("零售日结完成！"));
    return DayCloseOutcome::Closed;
}

// ---------------------------------------------------------------- the data check

QString ShortfallSql(bool withNonStock)
{
    return QStringLiteral(
               "select t.StoreCode, t.StoreName, g.GoodsCode, g.GoodsName, g.Model, g.BaseUnit,"
               "       sum(x.QTQuantity)::t_qty as QTQuantity, sum(x.STQuantity)::t_qty as STQuantity,"
               "       sum(x.STQuantity-x.QTQuantity)::t_qty as Quantity"
               "  from (select v.StoreNo, v.GoodsNo, v.Quantity as QTQuantity, 0 as STQuantity from V_QTSaleDetail v"
               "         where coalesce(v.StoreNo,'')<>''"
               "        union all"
               "        select c.StoreNo, c.GoodsNo, 0, coalesce(c.Quantity,0) from CKCurrStore c"
               "         where exists (select 1 from V_QTSaleDetail v where v.StoreNo=c.StoreNo and v.GoodsNo=c.GoodsNo)) x"
               "  join JBGoods g on g.GoodsNo=x.GoodsNo left join JBStore t on t.StoreNo=x.StoreNo") +
           (withNonStock ? QString() : QStringLiteral(" where coalesce(g.StoreFlag,0)<>1")) +
           QStringLiteral(" group by x.StoreNo, x.GoodsNo, t.StoreCode, t.StoreName, g.GoodsCode, g.GoodsName, g.Model,"
                          "          g.BaseUnit"
                          " having sum(x.STQuantity-x.QTQuantity) < 0 and sum(x.QTQuantity) > 0"
                          " order by t.StoreCode, g.GoodsCode");
}

QStringList CheckSales(qdb::Connection &conn, bool minusStorage, const std::function<void(int)> &progress)
{
    const auto at = [&](int p) {
        if (progress)
            progress(p);
    };
    at(10);
    if (conn.query(QStringLiteral("Select OrderNo From V_QTSaleDetail limit 1")).rowCount() == 0)
        return {QStringLiteral("没有汇总的零售数据!")};
    QStringList messages;
    const struct {
        const char *key, *code;
        const char *message;
        int progress;
    } tests[] = {
        {"StoreNo", "StoreCode", "系统在检查仓库资料时发生错误！某些仓库可能后台已删除！", 20},
        {"ShopNo", "ShopCode", "系统在检查零售店资料时发生错误！某些零售店可能后台已删除！", 30},
        {"EmployeeNo", "EmployeeCode", "系统在检查导购员资料时发生错误！某些导购员可能后台已删除！", 40},
        {"GoodsNo", "GoodsCode", "系统在检查商品资料时发生错误！某些商品可能后台已删除！", 70},
    };
    for (const auto &t : tests) {
        if (conn.query(QStringLiteral("Select OrderNo From V_QTSaleDetail Where (%1 is Not Null) And (IsNull(%2,'')='')"
                                      " limit 1")
                           .arg(QLatin1String(t.key), QLatin1String(t.code)))
                .rowCount() > 0)
            messages << QString::fromUtf8(t.message);
        at(t.progress);
    }
    // what the close leaves open, and the lines it posts without stock
    const QString open = QStringLiteral("coalesce(h.TotalFlag,0)=0");
    const QStringList noStore = Column(conn.query(QStringLiteral("select h.OrderNo from QTSaleORder h where ") + open +
                                                  QStringLiteral(" and ") + kNoStore + QStringLiteral(" order by 1")));
    if (!noStore.isEmpty())
        messages << QStringLiteral("零售单") + ListOf(noStore, QStringLiteral("张")) + kWhyNoStore + kNotClosed;
    const QStringList loneRoundOff = Column(conn.query(
        LoneRoundOffSql(QStringLiteral("select h.OrderNo, h.OrderDate::date as Day, h.StoreNo, h.EmployeeNo,"
                                       " coalesce(h.AdjustAmount,0) as Adjust from QTSaleORder h where ") +
                        open + QStringLiteral(" and not (") + kNoStore + QStringLiteral(")")) +
        QStringLiteral(" order by 1")));
    if (!loneRoundOff.isEmpty())
        messages << QStringLiteral("零售单") + ListOf(loneRoundOff, QStringLiteral("张")) + kWhyLoneRoundOff + kNotClosed;
    const QStringList noGoods = Column(conn.query(QStringLiteral(
        "select h.OrderNo||'第'||d.SerialNo||'行' from QTSaleORder h join QTSaleORderDetail d on d.OrderNo=h.OrderNo"
        " where ") + open + QStringLiteral(" and d.GoodsNo is null and d.Quantity is not null order by h.OrderNo, d.SerialNo")));
    if (!noGoods.isEmpty())
        messages << QStringLiteral("零售单") + ListOf(noGoods, QStringLiteral("行")) +
                        QStringLiteral("没有商品，日结时只计金额，不出库。");
    if (!minusStorage && conn.query(ShortfallSql(false) + QStringLiteral(" limit 1")).rowCount() > 0)
        messages << QStringLiteral("系统在检查库存时发生错误！某些商品可能产生负库存！");
    at(100);
    messages << QStringLiteral("数据检查完毕！");
    return messages;
}

namespace {

// Data processing closes the new set's days unattended; a failure shows its
// message and the processing goes on.
const bool installed = [] {
    admin::RetailDayClose = [](qdb::Connection &conn) {
        DayCloseRun run;
        run.minusStorage = ProAndFunc::MinusStorage;
        run.userName = ProAndFunc::UserName;
        run.unattended = ProAndFunc::AutoRunFlag == 1;
        run.message = [](const QString &text, DayCloseNote note) {
            if (note == DayCloseNote::Failure)
                ShowMessageBox({QString(), text, MsgIcon::Error});
            else if (note == DayCloseNote::LeftOpen)
                ShowWarning(text);
            else
                ShowInfo(text);
        };
        try {
            RunDayClose(conn, run);
        } catch (const qdb::DbError &e) {
            ShowMessageBox({QString(), QStringLiteral("零售日结失败！失败原因:") + e.message(), MsgIcon::Error});
        }
    };
    return true;
}();

} // namespace

} // namespace retail
