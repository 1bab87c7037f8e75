-- The front desk's receipts, shift hand-overs and the retail day close
-- (frontdesk/retail): the columns the shops' front-desk programs write into
-- the receipts, the hand-over table, the view of the open receipt lines the
-- data check reads, the indexes of the close, the texts and columns of the
-- receipt viewer and its finder, the front desk's module group with every
-- window of the area, the advanced find of the receipts and the hand-overs,
-- and their clearing order. The shops, cards, bands, vouchers and settings
-- the back office keeps for the front desk are grown in 701_frontdesk_cards.sql.
-- Tables are grown column by column, as every area grows them; the trade
-- helpers (pg_temp.trade_text, trade_fields, goods_names) are the purchase
-- script's, run before this one in the same session.

-- ------------------------------------------------------------------ receipts

-- A receipt as the front desk writes it: who sold (the shop assistant, a
-- JBEmployee with QTEmployeeFlag), who took the money (the cashier), the
-- member or stored-value card shown, the total of the lines (Amount), what the
-- customer owed after the round-off (RealAmount) and the round-off itself
-- (AdjustAmount, Amount - RealAmount, signed as the receipt took it: a refund
-- of 10.30 paid out as 10.00 has -0.30). TotalFlag: null or 0 open, 1 taken by
-- the retail day close; Memo '1' marks the receipts a running close takes.
alter table QTSaleORder
    add column if not exists EmployeeNo citext, add column if not exists CashierNo citext,
    add column if not exists CardCode citext, add column if not exists Amount t_money default 0,
    add column if not exists RealAmount t_money default 0, add column if not exists AdjustAmount t_money default 0;

-- A line: Discount in percent (100 or null: none), DisAmount what it took off.
-- A negative Quantity is an item taken back.
alter table QTSaleORderDetail
    add column if not exists Discount t_rate, add column if not exists DisAmount t_money default 0;

-- The cashiers' shift hand-overs, written by the front desk: when the shift
-- began with how much in the cash box, what was sold and taken out of the box,
-- when it was handed over with how much in the box, and the takings by kind
-- of payment (cash, stored-value card, bank card, vouchers).
create table if not exists QTOnOverORder (OrderNo text collate "C" primary key);
alter table QTOnOverORder
    add column if not exists ShopNo citext, add column if not exists CashierNo citext,
    add column if not exists OnTime timestamp, add column if not exists OnBoxAmount t_money default 0,
    add column if not exists SaleAmount t_money default 0, add column if not exists GetAmount t_money default 0,
    add column if not exists OverTime timestamp, add column if not exists OverAmount t_money default 0,
    add column if not exists CashAmount t_money default 0, add column if not exists CardAmount t_money default 0,
    add column if not exists BankCardAmount t_money default 0, add column if not exists Card1Amount t_money default 0,
    add column if not exists Memo citext;

-- The open receipt lines with the codes of their store, shop, shop assistant
-- and goods; a code is null when its record is gone (the data check's tests).
-- A receipt without lines has no row.
create or replace view V_QTSaleDetail as
select h.OrderNo, h.StoreNo, t.StoreCode, h.ShopNo, s.ShopCode, h.EmployeeNo, e.EmployeeCode,
       d.GoodsNo, g.GoodsCode, d.Quantity
  from QTSaleORder h
  join QTSaleORderDetail d on d.OrderNo = h.OrderNo
  left join JBStore t on t.StoreNo = h.StoreNo
  left join QTShop s on s.ShopNo = h.ShopNo
  left join JBEmployee e on e.EmployeeNo = h.EmployeeNo
  left join JBGoods g on g.GoodsNo = d.GoodsNo
 where coalesce(h.TotalFlag, 0) = 0;

-- The close reads the open receipts (a month of them among years of closed
-- ones) and, to flag them, the marked ones; the reports read receipts by day,
-- shop and cashier.
create index if not exists QTSaleORder_Open on QTSaleORder (OrderDate, StoreNo) where coalesce(TotalFlag, 0) = 0;
create index if not exists QTSaleORder_OrderDate on QTSaleORder (OrderDate);
create index if not exists QTSaleORder_ShopNo on QTSaleORder (ShopNo);
create index if not exists QTSaleORder_CashierNo on QTSaleORder (CashierNo);
create index if not exists QTOnOverORder_OnTime on QTOnOverORder (OnTime);

-- ------------------------------------------------------------------ the receipt viewer and its finder

-- The viewer's header names the shop, store, cashier and shop assistant; the
-- window appends " where OrderNo=?".
create or replace function pg_temp.receipt_names() returns text language sql immutable as $$
    select ', s.ShopCode, s.ShopName, t.StoreCode, t.StoreName, c.CashierCode, c.CashierName,'
        || ' e.EmployeeCode, e.EmployeeName'
$$;
create or replace function pg_temp.receipt_joins(h text) returns text language sql immutable as $$
    select ' Left Join QTShop s On s.ShopNo=' || h || '.ShopNo'
        || ' Left Join JBStore t On t.StoreNo=' || h || '.StoreNo'
        || ' Left Join QTCashier c On c.CashierNo=' || h || '.CashierNo'
        || ' Left Join JBEmployee e On e.EmployeeNo=' || h || '.EmployeeNo'
$$;

select pg_temp.trade_text('SQLQTSaleOrder', '前台零售单', '单据',
    'Select a.*' || pg_temp.receipt_names() || ' From QTSaleORder a' || pg_temp.receipt_joins('a'));
select pg_temp.trade_fields('SQLQTSaleOrder', 'OrderNo', array['OrderNo|单据编号|130|r', 'OrderDate|单据日期|135|r',
    'ShopName|零售店|120|r', 'StoreName|仓库|100|r', 'CashierName|收银员|80|r', 'Amount|总金额|90|r']);
select pg_temp.trade_text('SQLQTSaleOrderDetail', '前台零售单明细', '单据',
    'Select a.*' || pg_temp.goods_names() || ' From QTSaleORderDetail a Left Join JBGoods g On g.GoodsNo=a.GoodsNo');
select pg_temp.trade_fields('SQLQTSaleOrderDetail', 'OrderNo', array[
    'GoodsCode|商品编号|90|r', 'GoodsName|商品名称|160|r', 'Model|型号规格|80|r', 'BaseUnit|单位|50|r',
    'Quantity|数量|70|r', 'Price|单价|75|r', 'Discount|折扣%|55|r', 'DisAmount|折扣金额|75|r', 'Amount|金额|90|r',
    'Memo|备注|140|r', 'CKPrice|成本价|0|r', 'CKAmount|成本金额|0|r', 'OrderNo|单据编号|0|r', 'SerialNo|序号|0|r']);

-- The finder lists shop, cashier, amount and whether the day close took the
-- receipt (receipts are never audited: the generic "状态" said nothing).
select pg_temp.trade_text('SQLSelectQTSaleOrder', '选择前台零售单', '单据选择',
    'Select a.* From (Select h.*' || pg_temp.receipt_names()
    || ', Case IsNull(h.TotalFlag,0) When 1 Then ''是'' Else ''否'' End As TotalName From QTSaleORder h'
    || pg_temp.receipt_joins('h') || ') a');
select pg_temp.trade_fields('SQLSelectQTSaleOrder', 'OrderNo', array['OrderNo|单据编号|130', 'OrderDate|单据日期|135',
    'ShopName|零售店|120', 'StoreName|仓库|100', 'CashierName|收银员|80', 'EmployeeName|导购员|80',
    'Amount|金额|90', 'RealAmount|应收金额|90', 'TotalName|是否日结|60', 'CardCode|卡号|90', 'Operator|制单人|70',
    'Memo|备注|160']);

-- ------------------------------------------------------------------ the shift log

insert into XTSqlData (DataNo, Name, DataType, DataSql, ClientUseFlag) values
('SQLQTOnOverORder', '前台收银员交接班日志', '报表查询',
 'Select a.*,b.ShopName,c.CashierCode, c.CashierName from QTOnOverORder a'
 '   Left Join QTShop      b On a.ShopNo=b.ShopNo'
 '   Left Join QTCashier   c On a.CashierNo=c.CashierNo', 1)
on conflict (DataNo) do update set DataSql = excluded.DataSql;
select pg_temp.trade_fields('SQLQTOnOverORder', 'OrderNo', array['OrderNo|编号|120|r', 'ShopName|零售店|110|r',
    'CashierCode|收银员代码|80|r', 'CashierName|收银员名称|90|r', 'OnTime|当班时间|135|r',
    'OnBoxAmount|当班钱箱金额|90|r', 'SaleAmount|销售金额|90|r', 'GetAmount|钱箱提款金额|90|r',
    'OverTime|交班时间|135|r', 'OverAmount|交班时钱箱金额|100|r', 'CashAmount|现金|80|r', 'CardAmount|储值卡|80|r',
    'BankCardAmount|银行卡|80|r', 'Card1Amount|现在券|80|r']);

-- ------------------------------------------------------------------ modules and rights

-- Every window of the front desk: the base data the back office keeps for the
-- shops, the WeChat campaigns, the day close, the receipts and the hand-overs,
-- and the front-desk reports (ModuleNo is the form's Name).
insert into XTModuleGroup (GroupNo, GropName, ParentNo, AutoCode, VisableFlag)
values (2009, '前台管理', 0, '2009', 0)
on conflict (GroupNo) do nothing;

insert into XTModule (ModuleId, GroupNo, ModuleNo, ModuleName, IsMain)
select 200900 + u.n, 2009, split_part(u.m, '|', 1), split_part(u.m, '|', 2), 1
from unnest(array[
    'frmShopInfo|零售店资料', 'frmShopTemInfo|柜组资料', 'frmCashierInfo|收银员资料',
    'frmSHOPSysSet|零售店参数设置', 'frmQTWXVipSet|微信会员卡设置', 'frmQTVoucherSet|微信优惠劵设置',
    'frmCardsInfo|会员卡/储值卡资料', 'frmCardDiscount|累计积分折扣率设置', 'frmAddCardAmount|储值卡冲值录入',
    'frmVoucherInfo|购物卷/礼劵资料', 'frmQTDaySale_Total|零售数据日结', 'frmQTSaleOrder|前台零售单',
    'frmQTOnOverLog|收银员交接班日志', 'frmQryHTSaleTotal|月销售汇总表', 'frmQryShopSaleT|零售店销售汇总表',
    'frmQryQTXSGoodsTotal|前台商品销售汇总表', 'frmQryQTXSGoodsDetail|前台商品销售明细表',
    'frmQryQTXSCashierTotal|前台收银员收银汇总表', 'frmQryQTXSCashierDetail|前台收银员收银明细表',
    'frmQryQTOverTotal|前台收银员取款汇总表', 'frmQryQTXSEmployeeTotal|导购员销售汇总表',
    'frmQryQTXSEmployeeDetail|导购员销售明细表', 'frmQryQTXSShopTemTotal|柜组销售汇总表',
    'frmQryQTXSShopTemDetail|柜组销售明细表', 'frmQryQTCardTotal|会员卡/储值卡销售汇总表',
    'frmQryCardsDetail|会员卡/储值卡销售明细表', 'frmQryCardsTotal|卡类积分情况汇总表'])
    with ordinality as u (m, n)
where not exists (select 1 from XTModule x where x.ModuleNo = split_part(u.m, '|', 1))
on conflict (ModuleId) do nothing;

insert into XTGroupRight (GroupNo, RightTypeNo)
select 2009, r.RightTypeNo from XTSysRight r
where r.SysFlag = 1 or r.AsRightName in ('bAdd', 'bEdit', 'bDelete', 'bPrint', 'bExcel')
on conflict do nothing;

-- ------------------------------------------------------------------ advanced find

-- DataType 1 text, 2 number, 3 date range, 5 exact text, 6 exact number;
-- TypeValue 1 typed, 2 date range, 13 store, 15 employee, 18 shop, 19 cashier.
-- The viewer and its finder filter the same receipts; the hand-overs name
-- their columns by the shift log's aliases.
insert into XTFCondition (ModuleNo, FieldsName, CFieldName, DataType, TypeValue, DemandFlag)
select v.ModuleNo, v.FieldsName, v.CFieldName, v.DataType, v.TypeValue, 0
from (
    select m.m as ModuleNo, f.FieldsName, f.CFieldName, f.DataType, f.TypeValue
    from unnest(array['frmQTSaleOrder', 'frmSelectQTSaleORder']) as m (m)
    cross join (values
        ('OrderNo', '单据编号', 1, 1),
        ('OrderDate', '单据日期', 3, 2),
        ('ShopNo', '零售店', 5, 18),
        ('StoreNo', '仓库', 5, 13),
        ('CashierNo', '收银员', 5, 19),
        ('EmployeeNo', '导购员', 5, 15),
        ('CardCode', '卡号', 1, 1),
        ('Amount', '金额', 2, 1),
        ('IsNull(TotalFlag,0)', '是否日结(1是0否)', 6, 1),
        ('Memo', '备注', 1, 1)
    ) f (FieldsName, CFieldName, DataType, TypeValue)
    union all
    select 'frmQTOnOverLog', f.FieldsName, f.CFieldName, f.DataType, f.TypeValue
    from (values
        ('a.OrderNo', '编号', 1, 1),
        ('a.OnTime', '当班时间', 3, 2),
        ('a.OverTime', '交班时间', 3, 2),
        ('a.ShopNo', '零售店', 5, 18),
        ('a.CashierNo', '收银员', 5, 19),
        ('a.SaleAmount', '销售金额', 2, 1)
    ) f (FieldsName, CFieldName, DataType, TypeValue)
) v
where not exists (select 1 from XTFCondition c where c.ModuleNo = v.ModuleNo and c.FieldsName = v.FieldsName);

-- ------------------------------------------------------------------ clearing order

-- The hand-overs are business records like the receipts: cleared with them,
-- never carried into a new set.
insert into XTTables (TableName, TLevel, TType, SysDefault) values ('QTOnOverORder', 5, 0, 0)
on conflict (TableName) do nothing;
