-- What the report bases, the document summary and the simple desktop read:
-- every bill as one row (V_JXCAllOrder) with the summary's SQL text, columns
-- and find fields; the stock alarm texts over the current stock and the goods'
-- minimum and maximum stock; the day's business figures (Operations); and the
-- least of the memo, bulletin and member-card tables the desktop lists (the
-- messaging and front-desk modules grow them column by column, as the other
-- shared tables are grown).

-- ------------------------------------------------------------------ every bill

-- One row per bill of every document type: its number, its document-type name
-- (the names the report base opens the document forms by), date, audit mark,
-- store (the issuing store of a transfer; none for bills without a store),
-- operator, note and, last, the store a transfer goes into (null for every
-- other bill): a store's bills are those of StoreNo or InStoreNo.
create or replace view V_JXCAllOrder as
select OrderNo, '进货订单'::citext as OrderType, OrderDate, CheckFlag, StoreNo, Operator, Memo, null::citext as InStoreNo
  from JHOrder
union all select OrderNo, '进货退回单', OrderDate, CheckFlag, StoreNo, Operator, Memo, null from JHReOrder
union all select OrderNo, '销售订单', OrderDate, CheckFlag, StoreNo, Operator, Memo, null from XSOrder
union all select OrderNo, '销售退回单', OrderDate, CheckFlag, StoreNo, Operator, Memo, null from XSReOrder
union all select OrderNo, case when InOutTypeNo = 2 then '采购退货出库单' else '采购收货入库单' end,
                 OrderDate, CheckFlag, StoreNo, Operator, Memo, null from CKJHCheck
union all select OrderNo, case when InOutTypeNo = 2 then '销售退货入库单' else '销售发货出库单' end,
                 OrderDate, CheckFlag, StoreNo, Operator, Memo, null from CKXSCheck
union all select OrderNo, '采购费用单', OrderDate, CheckFlag, null, Operator, Memo, null from JHExpense
union all select OrderNo, '采购付款单', OrderDate, CheckFlag, null, Operator, Memo, null from JHPay
union all select OrderNo, '销售费用单', OrderDate, CheckFlag, null, Operator, Memo, null from XSExpense
union all select OrderNo, '销售收款单', OrderDate, CheckFlag, null, Operator, Memo, null from XSReceive
union all select OrderNo, '期初库存录入单', OrderDate, CheckFlag, StoreNo, Operator, Memo, null from CKInitStore
union all select OrderNo, '调拨单', OrderDate, CheckFlag, OutStoreNo, Operator, Memo, InStoreNo from CKMove
union all select OrderNo, '其他收发货单', OrderDate, CheckFlag, StoreNo, Operator, Memo, null from CKOtherInOut
union all select OrderNo, '组装单', OrderDate, CheckFlag, StoreNo, Operator, Memo, null from CKCombine
union all select OrderNo, '拆卸单', OrderDate, CheckFlag, StoreNo, Operator, Memo, null from CKDepart
union all select OrderNo, '报损单', OrderDate, CheckFlag, StoreNo, Operator, Memo, null from CKLose
union all select OrderNo, '盘点单(方法一)', OrderDate, CheckFlag, StoreNo, Operator, Memo, null from CKCheck
union all select OrderNo, '盘点单(方法二)', OrderDate, CheckFlag, StoreNo, Operator, Memo, null from CKWholeCheck
union all select OrderNo, '盘点数录入单(方法二)', OrderDate, CheckFlag, StoreNo, Operator, Memo, null from CKSaveCheck
union all select OrderNo, '其他费用单', OrderDate, CheckFlag, null, Operator, Memo, null from CWExpense
union all select OrderNo, '其他收入单', OrderDate, CheckFlag, null, Operator, Memo, null from CWInCome
union all select OrderNo, '银行存取款单', OrderDate, CheckFlag, null, Operator, Memo, null from CWBank
union all select OrderNo, '主生产计划单', OrderDate, CheckFlag, null, Operator, Memo, null from SCMPlan
union all select OrderNo, '生产单', OrderDate, CheckFlag, null, Operator, Memo, null from SCManuOrder
union all select OrderNo, '领料单', OrderDate, CheckFlag, StoreNo, Operator, Memo, null from SCTakeMaterial
union all select OrderNo, '退料单', OrderDate, CheckFlag, StoreNo, Operator, Memo, null from SCReturnMaterial
union all select OrderNo, '生产验收入库单', OrderDate, CheckFlag, StoreNo, Operator, Memo, null from SCInStoreOrder;

-- The unaudited bills of each kind, found without reading the audited ones:
-- the warning before a stock-taking looks for a store's unaudited bills in
-- V_JXCAllOrder, and a firm's audited bills grow without bound.
do $$
declare t text;
begin
    foreach t in array array['JHOrder', 'JHReOrder', 'XSOrder', 'XSReOrder', 'CKJHCheck', 'CKXSCheck', 'JHExpense',
                             'JHPay', 'XSExpense', 'XSReceive', 'CKInitStore', 'CKMove', 'CKOtherInOut', 'CKCombine',
                             'CKDepart', 'CKLose', 'CKCheck', 'CKWholeCheck', 'CKSaveCheck', 'CWExpense', 'CWInCome',
                             'CWBank', 'SCMPlan', 'SCManuOrder', 'SCTakeMaterial', 'SCReturnMaterial', 'SCInStoreOrder'] loop
        execute format('create index if not exists %I on %I (OrderNo) where coalesce(CheckFlag, 0) = 0',
                       lower(t) || '_unaudited', lower(t));
    end loop;
end $$;

-- The document summary (frmQryAllOrderMsg): the condition goes into "%s"; the
-- columns it names (OrderDate, OrderType, CheckFlag, StoreNo) are the view's.
insert into XTSqlData (DataNo, Name, DataType, DataSql, ClientUseFlag) values
('SQLQryAllOrderMsg', '单据汇总信息', '报表查询',
 'Select a.OrderNo, a.OrderType, Cast(a.OrderDate As Date) As OrderDate, a.CheckFlag, a.StoreNo,'
 ' Case When IsNull(a.CheckFlag,0)=1 Then ''已审核'' Else ''未审核'' End As CheckState,'
 ' b.StoreName, a.Operator, a.Memo From V_JXCAllOrder a'
 ' Left Join (Select StoreNo As StoreKey, StoreName From JBStore) b On b.StoreKey=a.StoreNo'
 ' Where %s Order By a.OrderDate, a.OrderNo', 1)
on conflict (DataNo) do nothing;

insert into XTSqlField (DataNo, SerialNo, SqFieldName, SqCFieldName, FieldWidth, ReadFlag, VisibleFlag, FixFlag,
                        KeyFlag, CClientName, ClientWidth, ClientVisibleFlag) values
('SQLQryAllOrderMsg', 1, 'OrderNo', '单据编号', 130, 1, 1, 0, 1, '单据编号', 130, 1),
('SQLQryAllOrderMsg', 2, 'OrderType', '单据类型', 130, 1, 1, 0, 0, '单据类型', 130, 1),
('SQLQryAllOrderMsg', 3, 'OrderDate', '单据日期', 90, 1, 1, 0, 0, '单据日期', 90, 1),
('SQLQryAllOrderMsg', 4, 'CheckState', '审核状态', 70, 1, 1, 0, 0, '审核状态', 70, 1),
('SQLQryAllOrderMsg', 5, 'StoreName', '仓库', 110, 1, 1, 0, 0, '仓库', 110, 1),
('SQLQryAllOrderMsg', 6, 'Operator', '制单人', 80, 1, 1, 0, 0, '制单人', 80, 1),
('SQLQryAllOrderMsg', 7, 'Memo', '备注', 200, 1, 1, 0, 0, '备注', 200, 1)
on conflict (DataNo, SerialNo) do nothing;

insert into XTFCondition (ModuleNo, FieldsName, CFieldName, DataType, TypeValue, DemandFlag)
select v.ModuleNo, v.FieldsName, v.CFieldName, v.DataType, v.TypeValue, 0
from (values
    ('frmQryAllOrderMsg', 'OrderNo', '单据编号', 1, 1),
    ('frmQryAllOrderMsg', 'OrderType', '单据类型', 1, 1),
    ('frmQryAllOrderMsg', 'OrderDate', '单据日期', 3, 2),
    ('frmQryAllOrderMsg', 'IsNull(CheckFlag,0)', '审核状态', 6, 34),
    ('frmQryAllOrderMsg', 'Operator', '制单人', 1, 1)
) v (ModuleNo, FieldsName, CFieldName, DataType, TypeValue)
where not exists (select 1 from XTFCondition c where c.ModuleNo = v.ModuleNo and c.FieldsName = v.FieldsName);

-- ------------------------------------------------------------------ stock alarms

-- The stock alarms, per goods and store: a goods whose stock in a store is
-- below its minimum (short) or above its maximum (overstocked); a goods short
-- without any stock row is listed without a store. A minimum or maximum of 0
-- or none sets no alarm. The simple desktop counts the goods (distinct GoodsNo).
insert into XTSqlData (DataNo, Name, DataType, DataSql, ClientUseFlag) values
('SQLQryCKGoodsLack', '库存不足报警', '报表查询',
 'Select a.GoodsNo, a.GoodsCode, a.GoodsName, a.Model, a.BaseUnit, t.StoreCode, t.StoreName, a.MinStorage, a.MaxStorage,'
 ' Cast(Coalesce(c.Quantity,0) As t_qty) As NowQuantity, Cast(a.MinStorage-Coalesce(c.Quantity,0) As t_qty) As LackQuantity'
 ' From JBGoods a Left Join CKCurrStore c On c.GoodsNo=a.GoodsNo Left Join JBStore t On t.StoreNo=c.StoreNo'
 ' Where Coalesce(a.StopFlag,0)=0 And Coalesce(a.MinStorage,0)>0 And Coalesce(c.Quantity,0)<a.MinStorage And %s'
 ' Order By lower(a.GoodsCode::text), lower(t.StoreCode::text)', 1),
('SQLQryCKGoodsAlarm', '库存积压报警', '报表查询',
 'Select a.GoodsNo, a.GoodsCode, a.GoodsName, a.Model, a.BaseUnit, t.StoreCode, t.StoreName, a.MinStorage, a.MaxStorage,'
 ' Cast(c.Quantity As t_qty) As NowQuantity, Cast(c.Quantity-a.MaxStorage As t_qty) As OverQuantity'
 ' From JBGoods a Join CKCurrStore c On c.GoodsNo=a.GoodsNo Left Join JBStore t On t.StoreNo=c.StoreNo'
 ' Where Coalesce(a.StopFlag,0)=0 And Coalesce(a.MaxStorage,0)>0 And c.Quantity>a.MaxStorage And %s'
 ' Order By lower(a.GoodsCode::text), lower(t.StoreCode::text)', 1)
on conflict (DataNo) do update set DataSql = excluded.DataSql;

delete from XTSqlField where DataNo in ('SQLQryCKGoodsLack', 'SQLQryCKGoodsAlarm');
insert into XTSqlField (DataNo, SerialNo, SqFieldName, SqCFieldName, FieldWidth, ReadFlag, VisibleFlag, FixFlag,
                        KeyFlag, CClientName, ClientWidth, ClientVisibleFlag)
select k.DataNo, c.SerialNo, c.Field, c.Caption, c.Width, 1, c.Visible, 0, case when c.Field = 'GoodsNo' then 1 else 0 end,
       c.Caption, c.Width, c.Visible
from (values ('SQLQryCKGoodsLack', 'LackQuantity', '短缺数量'), ('SQLQryCKGoodsAlarm', 'OverQuantity', '积压数量')) k (DataNo, Extra, ExtraCaption)
cross join lateral (values
    (1, 'GoodsNo', '商品内码', 0, 0),
    (2, 'GoodsCode', '商品编号', 90, 1),
    (3, 'GoodsName', '商品名称', 150, 1),
    (4, 'Model', '规格', 90, 1),
    (5, 'BaseUnit', '单位', 50, 1),
    (6, 'StoreCode', '仓库编号', 0, 0),
    (7, 'StoreName', '仓库名称', 100, 1),
    (8, 'MinStorage', '最低库存', 80, 1),
    (9, 'MaxStorage', '最高库存', 80, 1),
    (10, 'NowQuantity', '库存数量', 80, 1),
    (11, k.Extra, k.ExtraCaption, 80, 1)
) c (SerialNo, Field, Caption, Width, Visible)
on conflict (DataNo, SerialNo) do nothing;

-- ------------------------------------------------------------------ memos, bulletins, member cards

create table if not exists FZMemory (FZMemoryNo citext primary key);
alter table FZMemory add column if not exists MemoryDate timestamp;
alter table FZMemory add column if not exists ExcutDate timestamp;
alter table FZMemory add column if not exists MemoryContent citext;
alter table FZMemory add column if not exists ExcuteFlag smallint default 0;
alter table FZMemory add column if not exists Operator citext;

create table if not exists FZAffiche (AfficheNo citext primary key);
alter table FZAffiche add column if not exists AfficheDate timestamp;
alter table FZAffiche add column if not exists AfficheMan citext;
alter table FZAffiche add column if not exists AfficheSubject citext;
alter table FZAffiche add column if not exists AfficheContent citext;

create table if not exists QTCards (CardNo citext primary key);
alter table QTCards add column if not exists CardsCode citext;
alter table QTCards add column if not exists HolderNAme citext;
alter table QTCards add column if not exists BirhtDate timestamp;
alter table QTCards add column if not exists SendOperator citext;     -- "微信": registered through WeChat
alter table QTCards add column if not exists StopFlag smallint default 0;

insert into XTTables (TableName, TLevel, TType, SysDefault) values
('FZMemory', 0, 0, 0), ('FZAffiche', 0, 0, 0), ('QTCards', 0, 1, 0)
on conflict (TableName) do nothing;

-- The next birthday on or after a day: the birthday of that day's year, or of
-- the next year when it has passed; a 29 February birthday falls on 28 February
-- in a year without one.
create or replace function P_NextBirthday(birth timestamp, today date) returns date
    language plpgsql immutable as $$
declare
    y integer := extract(year from today);
    d date;
begin
    if birth is null or today is null then
        return null;
    end if;
    for i in 0..1 loop
        d := make_date(y + i, extract(month from birth)::integer,
                       least(extract(day from birth)::integer,
                             extract(day from (make_date(y + i, extract(month from birth)::integer, 1)
                                               + interval '1 month' - interval '1 day'))::integer));
        if d >= today then
            return d;
        end if;
    end loop;
    return d;
end $$;

-- ------------------------------------------------------------------ the day's business figures

-- The retail receipts' payments, as the shops' front desk writes them.
alter table QTSaleORder add column if not exists ShopNo citext;
alter table QTSaleORder add column if not exists CashAmount t_money default 0;
alter table QTSaleORder add column if not exists CardAmount t_money default 0;
alter table QTSaleORder add column if not exists BankCardAmount t_money default 0;
alter table QTSaleORder add column if not exists CashCardAmount t_money default 0;

-- The sales turnover of each day from begin to end (both included): the
-- audited deliveries' amounts less the audited returns from clients', red
-- copies with them (so that a bill and its red copy net to nothing). The
-- simple desktop's chart of the days and its figure "销售总金额为：" are both
-- this sum.
create or replace function P_SalesTurnover(p_begin date, p_end date)
returns table (Day date, Amount numeric) language sql stable as $$
    select c.OrderDate::date, sum(case when c.InOutTypeNo = 2 then -c.Amount else c.Amount end)
      from CKXSCheck c
     where coalesce(c.CheckFlag, 0) = 1 and c.OrderDate >= p_begin and c.OrderDate < p_end + 1
     group by c.OrderDate::date
$$;

-- Operations(begin day, end day, shop): the figures of the simple desktop over
-- the days from begin to end (both "yyyy-mm-dd"), for one shop or (empty) all.
-- Retail: the shops' receipts (items sold and returned, takings by kind of
-- payment); sales: the audited deliveries and returns (their red copies
-- netting them), and the audited collections into cash and into bank accounts.
create or replace function Operations(p_begin text, p_end text, p_shop text)
returns table (ShopQty integer, QSaleQty numeric, QSaleAmount t_money, QSaleOutQty numeric, QCashAmount t_money,
               QCardAmount t_money, QBankCardAmount t_money, QOrtherAmount t_money, HSaleQty numeric,
               HSaleOutQty numeric, HSaleAmount t_money, HCashAmount t_money, HBankCardAmount t_money)
language sql stable as $$
with q as (
    select o.OrderNo, o.CashAmount, o.CardAmount, o.BankCardAmount, o.CashCardAmount from QTSaleORder o
    where o.OrderDate::date between p_begin::date and p_end::date
      and (coalesce(p_shop, '') = '' or o.ShopNo = p_shop)
), ql as (
    select d.Quantity::numeric as Quantity, d.Amount::numeric as Amount from QTSaleORderDetail d join q on q.OrderNo = d.OrderNo
), h as (
    select c.OrderNo, coalesce(c.InOutTypeNo, 1) as Kind from CKXSCheck c
    where coalesce(c.CheckFlag, 0) = 1 and c.OrderDate::date between p_begin::date and p_end::date
), hl as (
    select h.Kind, d.Quantity::numeric as Quantity from CKXSCheckDetail d join h on h.OrderNo = d.OrderNo
), r as (
    select x.Amount::numeric as Amount, t.AutoCode from XSReceive x
    left join JBAccountDetail a on a.AccSubjectNo = x.RePayType
    left join JBAccountObj t on t.TypeNo = a.TypeNo
    where coalesce(x.CheckFlag, 0) = 1 and x.OrderDate::date between p_begin::date and p_end::date
)
select
    (select count(*)::integer from QTShop),
    (select trim_scale(coalesce(sum(Quantity) filter (where Quantity > 0), 0)) from ql),
    (select coalesce(sum(Amount), 0)::t_money from ql),
    (select trim_scale(coalesce(-sum(Quantity) filter (where Quantity < 0), 0)) from ql),
    (select coalesce(sum(CashAmount), 0)::t_money from q),
    (select coalesce(sum(CardAmount), 0)::t_money from q),
    (select coalesce(sum(BankCardAmount), 0)::t_money from q),
    (select coalesce(sum(CashCardAmount), 0)::t_money from q),
    (select trim_scale(coalesce(sum(Quantity) filter (where Kind <> 2), 0)) from hl),
    (select trim_scale(coalesce(sum(Quantity) filter (where Kind = 2), 0)) from hl),
    (select coalesce(sum(Amount), 0)::t_money from P_SalesTurnover(p_begin::date, p_end::date)),
    (select coalesce(sum(Amount) filter (where AutoCode like '2112001421120015%'), 0)::t_money from r),
    (select coalesce(sum(Amount) filter (where AutoCode like '2112001421120016%'), 0)::t_money from r)
$$;
