/*
 * Creates a PostgreSQL database holding a firm with a year of bills, scaled by a size k, and
 * returns its name for the caller to connect to. The name is made of the size, a hash of the
 * template's name, a stamp of the template's contents and the builder's revision, so a finished
 * firm is found again by a later run as long as these hold. Otherwise the template is copied and
 * filled in a fixed order, and a comment set on the database at the very end marks it as finished.
 * A second entry point copies such a firm and gives the copy the report texts of another database,
 * so that the same data can be read with either set.
 */
#include "bench/reports/SizedFirm.h"

#include "platform/db/Connection.h"
#include "shell/core/ServerConfig.h"
#include "tests/support/TestDb.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <cstdio>
#include <map>

namespace bench {

namespace {

// Raised whenever the firm laid down changes, so that a kept firm of an
// earlier builder is made again.
const int kBuilderRevision = 1;

// What a firm depends on in the template: its functions, views, columns,
// indexes and report texts.
const char *const kStamp = R"SQL(
select left(md5(string_agg(x, '|' order by x)), 12) from (
    select 'f' || p.oid::regprocedure::text || md5(p.prosrc) from pg_proc p
     where p.pronamespace = 'public'::regnamespace
    union all
    select 'v' || c.relname || md5(pg_get_viewdef(c.oid)) from pg_class c
     where c.relkind = 'v' and c.relnamespace = 'public'::regnamespace
    union all
    select 'c' || c.relname || '.' || a.attname || format_type(a.atttypid, a.atttypmod) from pg_class c
      join pg_attribute a on a.attrelid = c.oid and a.attnum > 0 and not a.attisdropped
     where c.relkind = 'r' and c.relnamespace = 'public'::regnamespace
    union all
    select 'i' || md5(pg_get_indexdef(i.indexrelid)) from pg_index i join pg_class c on c.oid = i.indrelid
     where c.relnamespace = 'public'::regnamespace
    union all
    select 's' || DataNo || md5(coalesce(DataSql, '')) from XTSqlData) s (x)
)SQL";

// The base data; %1 goods, %2 suppliers, %3 clients.
const char *const kBaseData = R"SQL(
insert into JBGoodsType (GoodsTypeNo, GoodsTypeCode, GoodsTypeName, ParentNo, AutoCode)
select 'T' || t, lpad(t::text, 2, '0'), '大类' || t, '0', 'T' || t from generate_series(1, 4) t
union all
select 'T' || t || 'S' || s, lpad(t::text, 2, '0') || lpad(s::text, 2, '0'), '小类' || t || '-' || s, 'T' || t,
       'T' || t || 'T' || t || 'S' || s
  from generate_series(1, 4) t, generate_series(1, 4) s;

-- a code of a letter of either case and a number unrelated to the internal one
insert into JBGoods (GoodsNo, GoodsCode, GoodsName, GoodsTypeNo, BaseUnit, Model, StopFlag, NewFlag, CombineFlag,
                     MinStorage, MaxStorage, SRefPrice)
select 'G' || lpad(i::text, 7, '0'),
       chr(case when i % 2 = 0 then 65 else 97 end + (i * 7) % 26) || lpad(((i::bigint * 7919) % %1)::text, 6, '0'),
       '商品' || ((i::bigint * 104729) % %1), 'T' || (1 + i % 4) || 'S' || (1 + i / 4 % 4), '个', 'M' || i % 9, 0,
       case when i % 100 = 0 then 1 else 0 end, 0, case when i % 10 = 0 then 30 end, case when i % 10 = 5 then 80 end,
       round(3.9 * (2 + i % 50), 2)
  from generate_series(1, %1) i;

insert into JBStore (StoreNo, StoreCode, StoreName, StopFlag) values
    ('S1', '01', '一号仓', 0), ('S2', '02', '二号仓', 0), ('S3', 'b3', '门市仓', 0);
insert into JBDepartMent (DepartmentNo, DepartmentCode, DepartmentName, ParentNo, AutoCode) values
    ('D1', '01', '销售部', '0', 'D1'), ('D2', '02', '采购部', '0', 'D2'), ('D3', '03', '门市部', '0', 'D3');
insert into JBEmployee (EmployeeNo, EmployeeCode, EmployeeName, DepartmentNo, CountermanFlag, TSRate, StopFlag)
select 'E' || i, lpad(i::text, 3, '0'), '业务员' || i, 'D' || (1 + i % 3), 1, 1, 0 from generate_series(1, 8) i;
insert into JBSupplier (SupplierNo, SupplierCode, SupplierName, PreAmount, NeedPay, AdvanceAmount, StopFlag)
select 'P' || lpad(i::text, 6, '0'),
       chr(case when i % 2 = 0 then 65 else 97 end + (i * 5) % 26) || lpad(((i::bigint * 7919) % %2)::text, 5, '0'),
       '供应商' || i, (i % 5) * 100, (i % 5) * 100, 0, 0
  from generate_series(1, %2) i;
insert into JBClient (ClientNo, ClientCode, ClientName, PreAmount, NeedRecive, AdvanceAmount, StopFlag, EmployeeNo)
select 'C' || lpad(i::text, 7, '0'),
       chr(case when i % 2 = 0 then 65 else 97 end + (i * 3) % 26) || lpad(((i::bigint * 7919) % %3)::text, 6, '0'),
       '客户' || i, (i % 4) * 50, (i % 4) * 50, 0, 0, 'E' || (1 + i % 8)
  from generate_series(1, %3) i;
insert into JBAccountDetail (AccSubjectNo, AccSubjectCode, AccSubjectName, BeginAmount, Amount) values
    ('A1', '101', '现金', 50000, 50000), ('A2', '102', '银行', 500000, 500000);
insert into JBExpense (ExpenseNo, ExpenseCode, ExpenseName, TypeNo) values ('X1', '01', '运费', null), ('X2', '02', '装卸费', null);
)SQL";

// The bills, not yet audited. pg_temp.day(i, n): the moment of the i-th of n
// bills spread over the year; pg_temp.goods(i, j, m, kind): the goods of line
// j (0..m-1) of bill i, distinct in a bill; pg_temp.price(g): the goods'
// reference purchase price. %1 goods, %2 suppliers, %3 clients, %4 the size.
const char *const kBills = R"SQL(
create function pg_temp.day(i integer, n integer) returns timestamp language sql immutable as
$$ select timestamp '2025-01-01 08:00' + make_interval(secs => (i - 1) * 31536000.0 / n) $$;
create function pg_temp.goods(i integer, j integer, m integer, kind integer) returns text language sql immutable as
$$ select 'G' || lpad((1 + (i::bigint * 7919 + kind * 104729 + j * (%1 / m)) % %1)::text, 7, '0') $$;
create function pg_temp.price(g text) returns numeric language sql immutable as
$$ select (2 + substr(g, 2)::integer % 50)::numeric $$;

-- the opening stock: every goods in S1, every other one in S2 too
insert into CKInitStore (OrderNo, OrderDate, StoreNo, CheckFlag, Operator)
select 'QC' || s || lpad(b::text, 4, '0'), timestamp '2024-12-31 09:00', s, 0, '张三'
  from unnest(array['S1', 'S2']) s, generate_series(1, (%1 + 499) / 500) b;
insert into CKInitStoreDetail (OrderNo, SerialNo, GoodsNo, Quantity, CKPrice, CKAmount)
select 'QC' || s || lpad((1 + (g - 1) / 500)::text, 4, '0'), 1 + (g - 1) % 500, 'G' || lpad(g::text, 7, '0'), q,
       pg_temp.price('G' || g), q * pg_temp.price('G' || g)
  from unnest(array['S1', 'S2']) s, generate_series(1, %1) g, lateral (select case when s = 'S1' then 60 else 20 end q) x
 where s = 'S1' or g % 2 = 0;

-- purchase receipts (10 lines) and returns to suppliers (2), prices about the reference
insert into CKJHCheckDetail (OrderNo, SerialNo, GoodsNo, Unit, Quantity, OrigPrice, DisCount, Price, BuyAmount, TaxRate,
                             TaxAmount, Amount, CKPrice, CKAmount)
select o, j + 1, g, '个', q, p, 100, p, round(q * p, 2), 13, round(q * p * 0.13, 2), round(q * p, 2) + round(q * p * 0.13, 2),
       p, round(q * p, 2)
  from (select 'JS' || lpad(i::text, 7, '0') o, j, pg_temp.goods(i, j, 10, 1) g, (10 + (i + j) % 30)::numeric q, i
          from generate_series(1, 700 * %4) i, generate_series(0, 9) j
        union all
        select 'JT' || lpad(i::text, 7, '0'), j, pg_temp.goods(i, j, 2, 2), (1 + j % 3)::numeric, i
          from generate_series(1, 200 * %4) i, generate_series(0, 1) j) l,
       lateral (select round(pg_temp.price(g) * (0.95 + (l.i % 11) / 100.0), 2) p) x;
insert into CKJHCheck (OrderNo, OrderDate, SupplierNo, StoreNo, EmployeeNo, DepartmentNo, InOutTypeNo, RePayType, Amount,
                       CKAmount, CollateType, PayAmount, AdjustAmount, CheckFlag, Operator)
select o, pg_temp.day(i, n), 'P' || lpad((1 + i % (20 * %4))::text, 6, '0'), case when i % 3 = 0 then 'S2' else 'S1' end,
       'E' || (1 + i % 8), 'D' || (1 + (1 + i % 8) % 3), t, 'A2',
       (select sum(d.Amount) from CKJHCheckDetail d where d.OrderNo = o),
       (select sum(d.CKAmount) from CKJHCheckDetail d where d.OrderNo = o), 0, 0, 0, 0, '张三'
  from (select 'JS' || lpad(i::text, 7, '0') o, i, 700 * %4 n, 1 t from generate_series(1, 700 * %4) i
        union all
        select 'JT' || lpad(i::text, 7, '0'), i, 200 * %4, 2 from generate_series(1, 200 * %4) i) b;

-- sales deliveries (8 lines; every fifth settled at once) and returns from clients (2)
insert into CKXSCheckDetail (OrderNo, SerialNo, GoodsNo, Unit, Quantity, OrigPrice, DisCount, Price, SaleAmount, TaxRate,
                             TaxAmount, Amount)
select o, j + 1, g, '个', q, p, 100, p, round(q * p, 2), 13, round(q * p * 0.13, 2), round(q * p, 2) + round(q * p * 0.13, 2)
  from (select 'XS' || lpad(i::text, 7, '0') o, j, pg_temp.goods(i, j, 8, 3) g, (1 + (i * 3 + j) % 30)::numeric q
          from generate_series(1, 1250 * %4) i, generate_series(0, 7) j
        union all
        select 'XT' || lpad(i::text, 7, '0'), j, pg_temp.goods(i, j, 2, 4), (1 + j % 2)::numeric
          from generate_series(1, 300 * %4) i, generate_series(0, 1) j) l,
       lateral (select round(pg_temp.price(g) * 1.3, 2) p) x;
insert into CKXSCheck (OrderNo, OrderDate, ClientNo, StoreNo, EmployeeNo, DepartmentNo, InOutTypeNo, RePayType, Amount,
                       CollateType, PayAmount, AdjustAmount, CheckFlag, Operator)
select o, pg_temp.day(i, n), 'C' || lpad((1 + (i::bigint * 13) % (100 * %4))::text, 7, '0'),
       case when i % 3 = 0 then 'S2' else 'S1' end, 'E' || (1 + i % 8), 'D' || (1 + (1 + i % 8) % 3), t, 'A1',
       (select sum(d.Amount) from CKXSCheckDetail d where d.OrderNo = o),
       case when t = 1 and i % 5 = 0 then 1 else 0 end, 0, 0, 0, '张三'
  from (select 'XS' || lpad(i::text, 7, '0') o, i, 1250 * %4 n, 1 t from generate_series(1, 1250 * %4) i
        union all
        select 'XT' || lpad(i::text, 7, '0'), i, 300 * %4, 2 from generate_series(1, 300 * %4) i) b;

-- transfers to the shop's store (10 lines), other receipts and issues (5), losses (2), stock-takings (20)
insert into CKMove (OrderNo, OrderDate, OutStoreNo, InStoreNo, EmployeeNo, CheckFlag, Operator)
select 'DB' || lpad(i::text, 7, '0'), pg_temp.day(i, 100 * %4), case when i % 2 = 0 then 'S2' else 'S1' end, 'S3', 'E1', 0, '张三'
  from generate_series(1, 100 * %4) i;
insert into CKMoveDetail (OrderNo, SerialNo, GoodsNo, Quantity)
select 'DB' || lpad(i::text, 7, '0'), j + 1, pg_temp.goods(i, j, 10, 5), 1 + (i + j) % 5
  from generate_series(1, 100 * %4) i, generate_series(0, 9) j;
insert into CKOtherInOut (OrderNo, OrderDate, StoreNo, InOutFlag, EmployeeNo, CheckFlag, Operator)
select 'QT' || lpad(i::text, 7, '0'), pg_temp.day(i, 120 * %4), 'S1', i % 2, 'E2', 0, '张三'
  from generate_series(1, 120 * %4) i;
insert into CKOtherInOutDetail (OrderNo, SerialNo, GoodsNo, Quantity)
select 'QT' || lpad(i::text, 7, '0'), j + 1, pg_temp.goods(i, j, 5, 6), 1 + j
  from generate_series(1, 120 * %4) i, generate_series(0, 4) j;
insert into CKLose (OrderNo, OrderDate, StoreNo, EmployeeNo, CheckFlag, Operator)
select 'BS' || lpad(i::text, 7, '0'), pg_temp.day(i, 100 * %4), case when i % 2 = 0 then 'S2' else 'S1' end, 'E3', 0, '张三'
  from generate_series(1, 100 * %4) i;
insert into CKLoseDetail (OrderNo, SerialNo, GoodsNo, Quantity)
select 'BS' || lpad(i::text, 7, '0'), j + 1, pg_temp.goods(i, j, 2, 7), 1
  from generate_series(1, 100 * %4) i, generate_series(0, 1) j;
insert into CKCheck (OrderNo, OrderDate, StoreNo, CheckFlag, Operator)
select 'PD' || lpad(i::text, 7, '0'), pg_temp.day(i, 10 * %4), 'S1', 0, '张三' from generate_series(1, 10 * %4) i;
insert into CKCheckDetail (OrderNo, SerialNo, GoodsNo, AccountQuantity, RealQuantity, Quantity)
select 'PD' || lpad(i::text, 7, '0'), j + 1, pg_temp.goods(i, j, 20, 8), 10, 10 + d, d
  from generate_series(1, 10 * %4) i, generate_series(0, 19) j, lateral (select case when j % 2 = 0 then 1 else -1 end d) x;
)SQL";

// The audits of the bills dated in [%1, %2), in the order of their dates, as
// the documents post them.
const char *const kPostRange = R"SQL(
do $$
declare
    r record;
begin
    for r in select * from (
            select OrderNo, OrderDate, 1 t, InOutTypeNo ty, CollateType c from CKJHCheck where CheckFlag = 0
            union all select OrderNo, OrderDate, 2, InOutTypeNo, CollateType from CKXSCheck where CheckFlag = 0
            union all select OrderNo, OrderDate, 3, 0, 0 from CKMove where CheckFlag = 0
            union all select OrderNo, OrderDate, 4, InOutFlag, 0 from CKOtherInOut where CheckFlag = 0
            union all select OrderNo, OrderDate, 5, 0, 0 from CKLose where CheckFlag = 0
            union all select OrderNo, OrderDate, 6, 0, 0 from CKCheck where CheckFlag = 0
            union all select OrderNo, OrderDate, 7, 0, 0 from CKInitStore where CheckFlag = 0) b
         where b.OrderDate >= '%1' and b.OrderDate < '%2' order by b.OrderDate, b.OrderNo loop
        case r.t
        when 1 then
            perform P_UpdateCKStock(r.OrderNo, case when r.ty = 2 then 1 else 0 end, 0, 1,
                                    case when r.ty = 2 then 1 else 0 end, 'CKJHCheck', 4, '张三');
            perform P_UpdateJHPay(r.OrderNo, 0, 0, '张三', 0, case when r.ty = 2 then 0 else 1 end, 0);
        when 2 then
            perform P_UpdateCKStock(r.OrderNo, case when r.ty = 2 then 0 else 1 end, 0, 0,
                                    case when r.ty = 2 then 3 else 2 end, 'CKXSCheck', 4, '张三');
            perform P_UpdateXSPay(r.OrderNo, 0, r.c, '张三', 0, case when r.ty = 2 then 0 else 1 end, 0,
                                  case when r.c = 1 then 'SG' || substr(r.OrderNo, 3) end);
        when 3 then
            perform P_UpdateCKStock(r.OrderNo, 1, 0, 0, 12, 'CKMove', 0, '张三');
            perform P_UpdateCKStock(r.OrderNo, 0, 0, 0, 13, 'CKMove', 0, '张三');
        when 4 then
            perform P_UpdateCKStock(r.OrderNo, r.ty, 0, 0, 4, 'CKOtherInOut', 0, '张三');
        when 5 then
            perform P_UpdateCKStock(r.OrderNo, 1, 0, 0, 4, 'CKLose', 0, '张三');
        when 6 then
            perform P_UpdateCKStock(r.OrderNo, 0, 0, 0, 4, 'CKCheck', 0, '张三');
        when 7 then
            perform P_UpdateCKStock(r.OrderNo, 0, 0, 1, 4, 'CKInitStore', 0, '张三');
        end case;
    end loop;
end $$
)SQL";

// The money of the year, audited, and the balances it moves (as the payment,
// collection and expense documents post their audits): a payment of each
// supplier and a collection of each client a month of nine tenths of what the
// month's bills not settled at once came to, a prepayment of each supplier
// and client a quarter, and an expense advanced by each supplier and by the
// firm for each client a quarter.
const char *const kMoney = R"SQL(
insert into JHPay (OrderNo, OrderDate, SupplierNo, PayType, Amount, TAdjustAmount, RePayType, CheckFlag, CheckMan, Operator,
                   RecordCount, PostedFlag)
select 'FK' || to_char(m, 'YYMM') || b.SupplierNo, m + interval '27 day 16 hours', b.SupplierNo, 5,
       round(sum(case when b.InOutTypeNo = 2 then -1 else 1 end * b.Amount) * 0.9, 2), 0, 'A2', 1, '张三', '张三', 0, 1
  from CKJHCheck b, lateral (select date_trunc('month', b.OrderDate) m) x
 group by b.SupplierNo, m having sum(case when b.InOutTypeNo = 2 then -1 else 1 end * b.Amount) > 0;
insert into JHPay (OrderNo, OrderDate, SupplierNo, PayType, Amount, TAdjustAmount, RePayType, CheckFlag, CheckMan, Operator,
                   RecordCount, PostedFlag)
select 'YF' || q || s.SupplierNo, timestamp '2025-01-15 10:00' + (q - 1) * interval '3 month', s.SupplierNo, 2, 200, 0, 'A2',
       1, '张三', '张三', 0, 1
  from JBSupplier s, generate_series(1, 4) q;
insert into XSReceive (OrderNo, OrderDate, ClientNo, PayType, Amount, TAdjustAmount, RePayType, CheckFlag, CheckMan, Operator,
                       RecordCount, PostedFlag)
select 'SK' || to_char(m, 'YYMM') || b.ClientNo, m + interval '27 day 17 hours', b.ClientNo, 5,
       round(sum(case when b.InOutTypeNo = 2 then -1 else 1 end * b.Amount) * 0.9, 2), 0, 'A1', 1, '张三', '张三', 0, 1
  from CKXSCheck b, lateral (select date_trunc('month', b.OrderDate) m) x
 where b.CollateType = 0
 group by b.ClientNo, m having sum(case when b.InOutTypeNo = 2 then -1 else 1 end * b.Amount) > 0;
insert into XSReceive (OrderNo, OrderDate, ClientNo, PayType, Amount, TAdjustAmount, RePayType, CheckFlag, CheckMan, Operator,
                       RecordCount, PostedFlag)
select 'YS' || q || c.ClientNo, timestamp '2025-01-20 10:00' + (q - 1) * interval '3 month', c.ClientNo, 2, 100, 0, 'A1',
       1, '张三', '张三', 0, 1
  from JBClient c, generate_series(1, 4) q;
insert into JHExpense (OrderNo, OrderDate, SupplierNo, ExpenseType, Amount, CollateType, PayAmount, AdjustAmount, CheckFlag,
                       CheckMan, Operator)
select 'FY' || q || s.SupplierNo, timestamp '2025-02-10 11:00' + (q - 1) * interval '3 month', s.SupplierNo, '对方垫付', 30,
       0, 0, 0, 1, '张三', '张三'
  from JBSupplier s, generate_series(1, 4) q;
insert into JHExpenseDetail (OrderNo, SerialNo, ExpenseNo, Amount) select OrderNo, 1, 'X1', Amount from JHExpense;
insert into XSExpense (OrderNo, OrderDate, ClientNo, ExpenseType, Amount, CollateType, PayAmount, AdjustAmount, CheckFlag,
                       CheckMan, Operator)
select 'FX' || q || c.ClientNo, timestamp '2025-02-12 11:00' + (q - 1) * interval '3 month', c.ClientNo, '我方垫付', 12,
       0, 0, 0, 1, '张三', '张三'
  from JBClient c, generate_series(1, 4) q;
insert into XSExpenseDetail (OrderNo, SerialNo, ExpenseNo, Amount) select OrderNo, 1, 'X2', Amount from XSExpense;

update JBSupplier s set NeedPay = coalesce(s.NeedPay, 0) + m.owe, AdvanceAmount = coalesce(s.AdvanceAmount, 0) + m.pre
  from (select SupplierNo, sum(case when PayType = 5 then -Amount else 0 end) owe,
               sum(case when PayType = 2 then Amount else 0 end) pre
          from JHPay where OrderNo like 'FK%' or OrderNo like 'YF%' group by SupplierNo
        union all
        select SupplierNo, sum(Amount), 0 from JHExpense group by SupplierNo) m
 where m.SupplierNo = s.SupplierNo;
update JBClient c set NeedRecive = coalesce(c.NeedRecive, 0) + m.owe, AdvanceAmount = coalesce(c.AdvanceAmount, 0) + m.pre
  from (select ClientNo, sum(case when PayType = 5 then -Amount else 0 end) owe,
               sum(case when PayType = 2 then Amount else 0 end) pre
          from XSReceive where OrderNo like 'SK%' or OrderNo like 'YS%' group by ClientNo
        union all
        select ClientNo, sum(Amount), 0 from XSExpense group by ClientNo) m
 where m.ClientNo = c.ClientNo;
update JBAccountDetail a set Amount = a.Amount - (select sum(Amount) from JHPay where RePayType = 'A2'
                                                     and (OrderNo like 'FK%' or OrderNo like 'YF%'))
 where a.AccSubjectNo = 'A2';
update JBAccountDetail a set Amount = a.Amount + (select sum(Amount) from XSReceive where RePayType = 'A1'
                                                     and (OrderNo like 'SK%' or OrderNo like 'YS%'))
 where a.AccSubjectNo = 'A1';
)SQL";

// %1 goods, %2 suppliers, %3 clients, %4 the size
QString format(const char *sql, int k)
{
    // The markers are replaced one after another, which works because each inserted value is
    // digits only and cannot form a new marker. For k = 2 this gives 4000 goods, 40 suppliers and
    // 200 clients. The factors are tied to the SQL: kBills picks suppliers by i % (20 * %4) and
    // clients by % (100 * %4), so a change of 20 or 100 here must be made there too, or bills name
    // partners that kBaseData did not insert. PostgreSQL's lpad cuts longer texts, so the six
    // digits of a goods code are enough up to k = 500, whose largest remainder is 999,999.
    return QString::fromUtf8(sql)
        .replace(QLatin1String("%1"), QString::number(2000 * k))
        .replace(QLatin1String("%2"), QString::number(20 * k))
        .replace(QLatin1String("%3"), QString::number(100 * k))
        .replace(QLatin1String("%4"), QString::number(k));
}

// Fills a fresh copy of the template over one connection. The phases depend on each other: the
// posting looks for bills with CheckFlag 0, which kBills writes, and kMoney sums those bills by
// month and adds the result to the partners' balances. It is meant to run once on a database,
// since the inserts use fixed numbers and the balance updates add to what is there.
void layDown(qdb::Connection &c, int k)
{
    // Never restarted, so the seconds in the messages below count from the beginning of the whole
    // build and not from the message before.
    QElapsedTimer t;
    t.start();
    // Goes first because the bills carry the numbers made here (G0000001, P000001, C0000001, S1 to
    // S3), and because kMoney later selects its suppliers and clients from these tables.
    c.executeBatch(format(kBaseData, k));
    // The helper functions of this batch live in pg_temp, so they exist for this session only and
    // do not stay in the finished firm. Inside the batch the lines of receipts and deliveries are
    // inserted before their headers, as a header's Amount is the sum of its lines. For k = 1 it
    // writes 700 receipts of 10 lines and 1250 deliveries of 8 lines. Lines of one bill never
    // share goods: they lie %1 / m apart, 200 numbers for a receipt of 10 lines among 2000 goods.
    c.executeBatch(format(kBills, k));
    // Progress goes to standard error, which keeps it out of results a benchmark writes to
    // standard output.
    fprintf(stderr, "firm %dx: bills written in %.0f s\n", k, t.elapsed() / 1000.0);
    // ten days a transaction
    for (QDate from(2024, 12, 31); from.year() < 2026; from = from.addDays(10)) {
        // The range is half open and the next one starts at this date, so a bill at midnight of
        // the boundary falls in exactly one range. The first range starts on 2024-12-31 to take in
        // the opening stock, dated that day at 09:00. The 37th and last runs from 2025-12-26 to
        // 2026-01-05. It has to pass the year's end: bills are spread over 365 days from 08:00 on
        // January 1, so the last of 1250 deliveries is dated 2026-01-01, shortly before 01:00.
        const QDate to = from.addDays(10);
        // Within a range the block sorts by date and then by number, and the ranges ascend, so the
        // whole year is posted in date order with the opening stock before the first receipt. The
        // block selects by CheckFlag 0 and calls the posting functions with the arguments of each
        // kind of bill; returns swap the direction. A delivery settled at once also passes a
        // collection number: XS0000005, a fifth one, gives SG0000005. ISO dates read the same
        // under any date setting of the server.
        c.executeBatch(QString::fromUtf8(kPostRange)
                           .arg(from.toString(Qt::ISODate), to.toString(Qt::ISODate)));
        // The date printed is the exclusive end of the range: bills of that day itself are posted
        // in the next one.
        fprintf(stderr, "firm %dx: posted up to %s, %.0f s\n", k, qPrintable(to.toString(Qt::ISODate)), t.elapsed() / 1000.0);
    }
    // Sent as it stands, without format(): it has no markers, and its per cent signs belong to
    // LIKE patterns. A month in which a supplier's receipts less returns come to 1000 gives a
    // payment of 900, and NeedPay falls by 900; months that come to zero or less give none. The
    // balance updates pick the payments and collections by the prefixes FK, YF, SK and YS, so rows
    // under any other prefix, such as SG, are not counted there.
    c.executeBatch(QString::fromUtf8(kMoney));
    // Sent alone because PostgreSQL refuses VACUUM inside a transaction, and several statements
    // sent as one text form one. After such a bulk load it gives the planner current statistics
    // and marks pages as visible to all, so that query plans do not depend on when autovacuum
    // happens to come by. A copy made from this firm takes the statistics along.
    c.execute(QStringLiteral("vacuum analyze"));
    fprintf(stderr, "firm %dx: laid down in %.0f s\n", k, t.elapsed() / 1000.0);
}

} // namespace

// Returns the name of a finished firm of size k, building it if there is none. The first build of
// a size takes long, later calls cost a few queries. The caller gets a name and no connection, and
// every connection used here ends with its scope.
QString SizedFirm(int k)
{
    // Connected to the postgres database, because a session cannot drop the database it is in, and
    // a template in use by other sessions cannot be copied.
    qdb::Connection server;
    server.open(testdb::server().params(QStringLiteral("postgres")));
    QString stamp;
    {
        // The inner block ends this connection before the template is copied below; PostgreSQL
        // refuses CREATE DATABASE while another session is connected to the template.
        qdb::Connection tmpl;
        tmpl.open(testdb::server().params(templateDatabase()));
        // Twelve hexadecimal digits over the template's functions, views, columns, indexes and
        // report texts. The parts are sorted before hashing, so equal contents give an equal stamp
        // in whatever order the catalogs return them. A change to one report text is enough to ask
        // for a new firm.
        stamp = tmpl.scalar(QString::fromLatin1(kStamp)).toString();
    }
    // the firms of this build's template (several builds share a server:
    // one never drops another's)
    const QString own = QString::fromLatin1(
        QCryptographicHash::hash(templateDatabase().toUtf8(), QCryptographicHash::Md5).toHex().left(6));
    // The x after the size keeps the sizes apart: the prefix for 1 begins bench_firm1x_ and does
    // not match bench_firm10x_. The query below compares it with left() and not LIKE, where each
    // underscore would stand for any character.
    const QString prefix = QStringLiteral("bench_firm%1x_%2_").arg(k).arg(own);
    // The name is put into statements without quotes, where PostgreSQL folds capitals to small
    // letters. It therefore has to stay in small letters, digits and underscores, or the
    // comparison with datname below would not find it. With a size of one digit it has 34
    // characters, well under the limit of 63 bytes, even with _former added.
    const QString name = prefix + stamp + QStringLiteral("_%1").arg(kBuilderRevision);
    // a complete firm carries its name as the database's comment
    const qdb::Result kept = server.query(
        QStringLiteral("select d.datname, shobj_description(d.oid, 'pg_database') = d.datname from pg_database d"
                       " where left(d.datname, length($1)) = $1"),
        {prefix});
    // The rows are the databases with this size and this template's hash, whatever their stamp or
    // revision.
    for (int i = 0; i < kept.rowCount(); ++i) {
        // The name alone is not enough, since the database exists from the moment it is created
        // and is filled afterwards. Without a comment shobj_description gives null, and the
        // comparison is then null and not true.
        if (kept.value(i, 0).toString() == name && kept.value(i, 1).toBool())
            return name;
        if (kept.value(i, 0).toString().startsWith(name)) // a copy of it (SizedFirmWithTextsOf)
            continue;
        // Reached by firms with another stamp or revision, and by copies of them, whose names do
        // not begin with the current one. FORCE ends sessions still connected to them, which would
        // otherwise make the drop fail.
        server.execute(QStringLiteral("drop database if exists ") + kept.value(i, 0).toString() +
                       QStringLiteral(" with (force)"));
    }
    fprintf(stderr, "firm %dx: laying down %s\n", k, qPrintable(name));
    // Database names cannot be bound as parameters in such a statement, so they are joined into
    // the text. The copy brings the tables, functions and report texts that the stamp was taken
    // from.
    server.execute(QStringLiteral("create database ") + name + QStringLiteral(" template ") + templateDatabase());
    {
        // Its own block again: the session must be gone before the firm can serve as a template,
        // as it does in SizedFirmWithTextsOf.
        qdb::Connection firm;
        qdb::ConnectParams p = testdb::server().params(name);
        // Changed on this connection's own parameters and before open; the server connection is
        // not affected. Single calls in layDown write or post thousands of bills.
        p.commandTimeout = 0;
        firm.open(p);
        layDown(firm, k);
    }
    // Has to stay the last step. If layDown is left by an exception or the program is stopped, the
    // comment is missing and the check above does not take the database for a finished firm.
    server.execute(QStringLiteral("comment on database ") + name + QStringLiteral(" is '") + name + QStringLiteral("'"));
    return name;
}

// Gives a copy of the firm of size k whose report texts come from the database named by former,
// while its functions, views, indexes and data stay those of the current firm. Sessions on the
// plain firm must be closed when the copy is made, since it is the template.
QString SizedFirmWithTextsOf(int k, const QString &former)
{
    // Keyed by size alone, so within one process a size must be asked for with the same former
    // each time. A later call returns the name without touching the server, which also keeps it
    // from dropping a copy that a caller is still connected to.
    static std::map<int, QString> made;
    if (const auto it = made.find(k); it != made.end())
        return it->second;
    // The suffix goes at the end so that the copy's name still begins with the firm's, which is
    // what makes the loop in SizedFirm pass over it while the firm is current.
    const QString firm = SizedFirm(k), name = firm + QStringLiteral("_former");
    qdb::Connection server;
    server.open(testdb::server().params(QStringLiteral("postgres")));
    // A copy left by an earlier run is not reused: nothing in its name tells which database its
    // texts came from.
    server.execute(QStringLiteral("drop database if exists ") + name + QStringLiteral(" with (force)"));
    // With file_copy PostgreSQL copies the files as a whole between checkpoints, where its other
    // strategy writes every block to the write-ahead log, which weighs on a database with a year
    // of bills.
    server.execute(QStringLiteral("create database ") + name + QStringLiteral(" template ") + firm +
                   QStringLiteral(" strategy file_copy"));
    // A PostgreSQL session sees one database, so the texts are read over one connection and
    // written over another.
    qdb::Connection from, to;
    from.open(testdb::server().params(former));
    to.open(testdb::server().params(name));
    const qdb::Result texts = from.query(QStringLiteral("select DataNo, DataSql from XTSqlData"));
    // Matched by DataNo. A text that exists only in the former database updates no row and is not
    // added, and one that exists only in the copy keeps its current wording.
    for (int i = 0; i < texts.rowCount(); ++i)
        to.execute(QStringLiteral("update XTSqlData set DataSql=$2 where DataNo=$1"), {texts.value(i, 0), texts.value(i, 1)});
    fprintf(stderr, "firm %dx: %s with the report texts of %s\n", k, qPrintable(name), qPrintable(former));
    // Recorded after the last update, so a call that fails on the way by an exception leaves no
    // entry and the next call makes the copy anew.
    return made[k] = name;
}

} // namespace bench
