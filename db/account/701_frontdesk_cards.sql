-- The front desk's base data kept in the back office beside the cards, shops
-- and cashiers: counter groups by code, the one row of shop settings, the
-- points bands, card top-ups, vouchers and the two WeChat campaigns (the local
-- rows; the hosted copies live in the hosted database), with the texts and
-- columns of their lists, the texts of the front-desk reports and the two
-- functions of the monthly retail summary. Tables are created with their key
-- and grown column by column, as every area does.

alter table QTShopTem add column if not exists ShopTemCode citext;
create unique index if not exists QTShopTem_ShopTemCode on QTShopTem (ShopTemCode);

-- SysFlag 1: the system's default cashier, never deleted
alter table QTCashier add column if not exists SysFlag smallint default 0;
-- DownLogNo: the change counter the front desk reads (the table's largest + 1)
alter table QTCards add column if not exists DownLogNo integer;

-- The shop settings: one row (SetNo 1); the boxes store '1' or '0'.
create table if not exists QTSysSet (SetNo integer primary key default 1 check (SetNo = 1));
alter table QTSysSet
    add column if not exists Header citext, add column if not exists HeaderExplain citext,
    add column if not exists Footer citext, add column if not exists FooterExplain citext,
    add column if not exists PrintContent citext,
    add column if not exists PrintDiscount citext default '0', add column if not exists PrintCardNo citext default '0',
    add column if not exists PrintOrderNo citext default '0', add column if not exists PrintDisAmount citext default '0',
    add column if not exists PrintPOSEmployee citext default '0',
    add column if not exists AmountPoint integer default 2, add column if not exists PerJFAmount t_money,
    add column if not exists SPNotDiscount citext default '0', add column if not exists VIPNotDiscount citext default '0',
    add column if not exists DiscountAdd citext default '0', add column if not exists PrintTwo citext default '0',
    add column if not exists LowMinStock citext default '0', add column if not exists HasGuid citext default '0',
    add column if not exists Voucher citext default '0';

-- Points bands: the discount rate (percent) a card earns within its band.
create table if not exists QTCardDiscount (IntegralNo citext primary key);
alter table QTCardDiscount
    add column if not exists DownAmount t_qty, add column if not exists UpAmount t_qty,
    add column if not exists Discount t_rate;

-- Card top-ups: Amount = InAmount + GiveAmount is what the top-up put on the card.
create table if not exists QTADDCardAmount (AddCardNo citext primary key);
alter table QTADDCardAmount
    add column if not exists CardsCode citext, add column if not exists EndAmount t_money,
    add column if not exists InAmount t_money, add column if not exists GiveAmount t_money,
    add column if not exists Amount t_money, add column if not exists AddDate timestamp,
    add column if not exists Operator citext;
create index if not exists QTADDCardAmount_CardsCode on QTADDCardAmount (CardsCode);

-- Shopping and gift vouchers; IsWXTake 1: handed out through WeChat.
create table if not exists QTVoucher (VoucherNo citext primary key);
alter table QTVoucher
    add column if not exists VoucherCode citext, add column if not exists Amount t_money,
    add column if not exists BeginDate timestamp, add column if not exists EndDate timestamp,
    add column if not exists IsBack smallint default 0, add column if not exists DownLogNo integer,
    add column if not exists IsWXTake smallint default 0;
create unique index if not exists QTVoucher_VoucherCode on QTVoucher (VoucherCode);

-- The WeChat campaigns, one row per official account, copied to the hosted
-- database on every save.
create table if not exists QTVoucherSet (WXNo citext primary key);
alter table QTVoucherSet
    add column if not exists BeginCode citext, add column if not exists Amount t_money,
    add column if not exists EndDate timestamp, add column if not exists MsgID citext;
create table if not exists QTWXVipSet (WXNo citext primary key);
alter table QTWXVipSet
    add column if not exists CardType citext, add column if not exists SalesType citext,
    add column if not exists BeginDate timestamp, add column if not exists Discount t_rate,
    add column if not exists MsgID citext;

-- ------------------------------------------------------------------ lists

insert into XTSqlData (DataNo, Name, DataType, DataSql, ClientUseFlag) values
('SQLShopTemInfo', '柜组资料', '基本资料',
 'Select a.*, s.ShopName From QTShopTem a'
 ' Left Join (Select ShopNo As ShopKey, ShopName From QTShop) s On s.ShopKey=a.ShopNo Where %s', 1),
('SQLCardDiscount', '累计积分折扣设置', '基本资料', 'Select a.* From QTCardDiscount a Where %s', 1),
('SQLQTAddCardAmount', '储值卡冲值', '基本资料',
 'Select a.*, c.HolderNAme From QTADDCardAmount a'
 ' Left Join (Select CardsCode As CardKey, HolderNAme From QTCards) c On c.CardKey=a.CardsCode Where %s', 1),
('SQLVoucherInfo', '购物卷/礼卷资料', '基本资料', 'Select a.* From QTVoucher a Where %s', 1)
on conflict (DataNo) do nothing;

select pg_temp.add_sql_fields(k.DataNo, k.KeyField, k.Specs)
from (values
    ('SQLShopTemInfo', 'ShopTemNo', array[
        'ShopTemCode|柜组代码|80', 'ShopTemName|柜组名称|140', 'ShopName|所属零售店|140', 'ShopTemNo|柜组内码|0']),
    ('SQLCardDiscount', 'IntegralNo', array[
        'DownAmount|积分下限|100', 'UpAmount|积分上限|100', 'Discount|折扣率(%)|90', 'IntegralNo|内码|0']),
    ('SQLQTAddCardAmount', 'AddCardNo', array[
        'CardsCode|卡编号|110', 'HolderNAme|持卡人|80', 'EndAmount|上次卡余额|90', 'InAmount|冲值金额|90',
        'GiveAmount|赠送金额|90', 'Amount|合计金额|90', 'AddDate|冲值日期|90', 'Operator|经手人|80',
        'AddCardNo|内码|0']),
    ('SQLVoucherInfo', 'VoucherNo', array[
        'VoucherCode|礼卷编号|120', 'Amount|礼卷面值|90', 'BeginDate|开始日期|90', 'EndDate|有效日期|90',
        'IsBack|是否已回收|80', 'IsWXTake|微信领取|70', 'VoucherNo|内码|0'])
) k (DataNo, KeyField, Specs);

-- the card list shows who issued a card (WeChat registrations say '微信')
-- and whether it is stopped
insert into XTSqlField (DataNo, SerialNo, SqFieldName, SqCFieldName, FieldWidth, ReadFlag, VisibleFlag, FixFlag,
                        KeyFlag, CClientName, ClientWidth, ClientVisibleFlag, SumFlag)
select 'SQLCards', (select max(SerialNo) from XTSqlField where DataNo = 'SQLCards') + v.n, v.f, v.c, v.w, 0, 1, 0, 0,
       v.c, v.w, 1, 0
from (values (1, 'SendOperator', '发卡人', 70), (2, 'StopFlag', '停用', 50)) v (n, f, c, w)
where not exists (select 1 from XTSqlField x where x.DataNo = 'SQLCards' and x.SqFieldName = v.f);

-- ------------------------------------------------------------------ reports
-- The reports read receipts and their lines through two views that carry the
-- names of everything a receipt names (null when the record is gone), so the
-- criteria name columns without an alias; the period column is OrderDate
-- (OverTime for withdrawals). Counter groups are the assistant's
-- (JBEmployee.ShopTemNo).
create or replace view V_QTSaleReceipts as
select a.OrderNo, a.OrderDate, a.StoreNo, a.ShopNo, a.CashierNo, a.EmployeeNo, a.CardCode, a.CardCode As CardsCode,
       coalesce(a.CashAmount, 0)::numeric As CashAmount, coalesce(a.CardAmount, 0)::numeric As CardAmount,
       coalesce(a.BankCardAmount, 0)::numeric As BankCardAmount,
       coalesce(a.CashCardAmount, 0)::numeric As CashCardAmount, coalesce(a.RealAmount, 0)::numeric As RealAmount,
       coalesce(a.AdjustAmount, 0)::numeric As AdjustAmount, coalesce(a.Amount, 0)::numeric As Amount,
       coalesce(a.TotalFlag, 0) As TotalFlag, s.StoreName, p.ShopCode, p.ShopName, c.CashierCode, c.CashierName,
       e.EmployeeCode, e.EmployeeName, k.HolderNAme, k.CardType
  from QTSaleORder a
  left join JBStore s on s.StoreNo = a.StoreNo
  left join QTShop p on p.ShopNo = a.ShopNo
  left join QTCashier c on c.CashierNo = a.CashierNo
  left join JBEmployee e on e.EmployeeNo = a.EmployeeNo
  left join QTCards k on k.CardsCode = a.CardCode;

create or replace view V_QTSaleLines as
select d.OrderNo, a.OrderDate, d.GoodsNo, coalesce(d.Quantity, 0)::numeric As Quantity, d.Price, d.Discount,
       coalesce(d.DisAmount, 0)::numeric As DisAmount, coalesce(d.Amount, 0)::numeric As Amount,
       b.GoodsCode, b.GoodsName, b.Model, b.BaseUnit, t.GoodsTypeName, t.AutoCode As GoodsTypeAutoCode, r.BrandName,
       s.StoreName, p.ShopCode, p.ShopName, c.CashierCode, c.CashierName, e.EmployeeCode, e.EmployeeName,
       m.ShopTemCode, m.ShopTemName, a.CardCode As CardsCode, k.HolderNAme, coalesce(a.TotalFlag, 0) As TotalFlag
  from QTSaleORderDetail d
  join QTSaleORder a on a.OrderNo = d.OrderNo
  left join JBGoods b on b.GoodsNo = d.GoodsNo
  left join JBGoodsType t on t.GoodsTypeNo = b.GoodsTypeNo
  left join JBBrand r on r.BrandNo = b.BrandNo
  left join JBStore s on s.StoreNo = a.StoreNo
  left join QTShop p on p.ShopNo = a.ShopNo
  left join QTCashier c on c.CashierNo = a.CashierNo
  left join JBEmployee e on e.EmployeeNo = a.EmployeeNo
  left join QTShopTem m on m.ShopTemNo = e.ShopTemNo
  left join QTCards k on k.CardsCode = a.CardCode;

insert into XTSqlData (DataNo, Name, DataType, DataSql, ClientUseFlag)
select v.DataNo, v.Name, '报表查询', v.DataSql, 1
from (values
('SQLQryQTXSGoodsTotal', '前台按商品销售汇总表',
 'Select GoodsCode, GoodsName, Model, BaseUnit, GoodsTypeName, StoreName, Sum(Quantity) As Quantity,'
 ' Sum(DisAmount) As DisAmount, Sum(Amount) As Amount From V_QTSaleLines x Where %s'
 ' Group By GoodsCode, GoodsName, Model, BaseUnit, GoodsTypeName, StoreName Order By lower(GoodsCode::text), lower(StoreName::text)'),
('SQLQryQTXSGoodsDetail', '前台销售明细表',
 'Select OrderNo, OrderDate, ShopName, StoreName, CashierName, EmployeeName, GoodsCode, GoodsName, Model, BaseUnit,'
 ' GoodsTypeName, Quantity, Price, Discount, DisAmount, Amount, TotalFlag From V_QTSaleLines x Where %s'
 ' Order By OrderDate, OrderNo'),
('SQLQryQTXSCashierTotal', '前台收银员收银汇总表',
 'Select CashierCode, CashierName, ShopName, Count(*) As OrderCount, Sum(CashAmount) As CashAmount,'
 ' Sum(CardAmount) As CardAmount, Sum(BankCardAmount) As BankCardAmount, Sum(CashCardAmount) As CashCardAmount,'
 ' Sum(RealAmount) As RealAmount, Sum(AdjustAmount) As AdjustAmount, Sum(Amount) As Amount'
 ' From V_QTSaleReceipts x Where %s Group By CashierCode, CashierName, ShopName Order By lower(CashierCode::text)'),
('SQLQryQTXSCashierDetail', '前台收银员收款明细表',
 'Select OrderNo, OrderDate, CashierCode, CashierName, ShopName, CardCode, CashAmount, CardAmount, BankCardAmount,'
 ' CashCardAmount, RealAmount, AdjustAmount, Amount, TotalFlag From V_QTSaleReceipts x Where %s'
 ' Order By OrderDate, OrderNo'),
('SQLQryQTXSEmployeeTotal', '前台按导购员销售汇总',
 'Select EmployeeCode, EmployeeName, ShopTemName, Sum(Quantity) As Quantity, Sum(Amount) As Amount'
 ' From V_QTSaleLines x Where %s Group By EmployeeCode, EmployeeName, ShopTemName Order By lower(EmployeeCode::text)'),
('SQLQryQTXSEmployeeDetail', '前台导购员销售明细表',
 'Select OrderNo, OrderDate, EmployeeCode, EmployeeName, ShopName, GoodsCode, GoodsName, BaseUnit, Quantity, Price,'
 ' Amount From V_QTSaleLines x Where %s Order By OrderDate, OrderNo'),
('SqlQryQTXSShopTemTotal', '前台柜组销售汇总表',
 'Select ShopTemCode, ShopTemName, Sum(Quantity) As Quantity, Sum(Amount) As Amount'
 ' From V_QTSaleLines x Where %s Group By ShopTemCode, ShopTemName Order By lower(ShopTemCode::text)'),
('SqlQryQTXSShopTemDetail', '前台柜组销售明细表',
 'Select OrderNo, OrderDate, ShopTemCode, ShopTemName, EmployeeName, GoodsCode, GoodsName, BaseUnit, Quantity, Price,'
 ' Amount From V_QTSaleLines x Where %s Order By OrderDate, OrderNo'),
('SqlQryQTCardTotal', '会员卡/储值卡销售汇总表',
 'Select CardsCode, HolderNAme, CardType, Count(*) As OrderCount, Sum(CardAmount) As CardAmount,'
 ' Sum(CashAmount) As CashAmount, Sum(AdjustAmount) As AdjustAmount, Sum(Amount) As Amount'
 ' From V_QTSaleReceipts x Where CardsCode > '''' And %s Group By CardsCode, HolderNAme, CardType Order By lower(CardsCode::text)'),
('SqlQryQTCarddetail', '会员卡/储值卡消费明细表',
 'Select OrderNo, OrderDate, CardsCode, HolderNAme, ShopName, GoodsCode, GoodsName, BaseUnit, Quantity, Price,'
 ' Amount From V_QTSaleLines x Where CardsCode > '''' And %s Order By OrderDate, OrderNo'),
('SqlQryQTCardsTotal', '卡类积分情况表',
 'Select CardsCode, HolderNAme, CardType, SalesType, TotalSaleCount, TotalSaleAmount, PointTotal From ('
 'Select c.CardsCode, c.HolderNAme, c.CardType, c.SalesType, c.TotalSaleCount, c.TotalSaleAmount,'
 ' Coalesce(Trunc(c.TotalSaleAmount / NullIf((Select Max(PerJFAmount) From QTSysSet), 0)), 0)::numeric As PointTotal'
 ' From QTCards c) x Where %s Order By lower(CardsCode::text)'),
('SQLQryQTOverTotal', '前台收银员取款汇总表',
 'Select CashierCode, CashierName, ShopName, Count(*) As OverCount, Sum(GetAmount) As GetAmount From ('
 'Select a.OverTime, a.GetAmount, c.CashierCode, c.CashierName, s.ShopName From QTOnOverORder a'
 ' Left Join QTCashier c On c.CashierNo=a.CashierNo Left Join QTShop s On s.ShopNo=a.ShopNo) x'
 ' Where %s Group By CashierCode, CashierName, ShopName Order By lower(CashierCode::text)'),
('SQLQryShopSaleT', '零售店销售汇总表',
 'Select ShopCode, ShopName, Count(*) As OrderCount, Sum(CashAmount) As CashAmount, Sum(CardAmount) As CardAmount,'
 ' Sum(BankCardAmount) As BankCardAmount, Sum(CashCardAmount) As CashCardAmount, Sum(RealAmount) As RealAmount,'
 ' Sum(AdjustAmount) As AdjustAmount, Sum(Amount) As Amount From V_QTSaleReceipts x Where %s'
 ' Group By ShopCode, ShopName Order By lower(ShopCode::text)'),
('SqlQryQTSaleTotal', '零售月销售汇总表',
 'Select StoreName, Amount From V_QTSaleLines x Where %s')
) v (DataNo, Name, DataSql)
on conflict (DataNo) do update set DataSql = excluded.DataSql;

select pg_temp.add_sql_fields(k.DataNo, '', k.Specs)
from (values
    ('SQLQryQTXSGoodsTotal', array['GoodsCode|商品编号|100', 'GoodsName|商品名称|150', 'Model|规格|80',
        'BaseUnit|单位|50', 'GoodsTypeName|商品类别|90', 'StoreName|仓库|90', 'Quantity|数量|80',
        'DisAmount|优惠金额|90', 'Amount|金额|100']),
    ('SQLQryQTXSGoodsDetail', array['OrderNo|单据编号|130', 'OrderDate|单据日期|135', 'ShopName|零售店|100',
        'StoreName|仓库|90', 'CashierName|收银员|80', 'EmployeeName|导购员|80', 'GoodsCode|商品编号|100',
        'GoodsName|商品名称|150', 'Model|规格|80', 'BaseUnit|单位|50', 'GoodsTypeName|商品类别|90',
        'Quantity|数量|80', 'Price|单价|80', 'Discount|折扣(%)|60', 'DisAmount|优惠金额|90', 'Amount|金额|100',
        'TotalFlag|已日结|60']),
    ('SQLQryQTXSCashierTotal', array['CashierCode|收银员编号|90', 'CashierName|收银员名称|100',
        'ShopName|零售店|100', 'OrderCount|单数|60', 'CashAmount|现金|90', 'CardAmount|储值卡|90',
        'BankCardAmount|银行卡|90', 'CashCardAmount|现金券|90', 'RealAmount|应收金额|90', 'AdjustAmount|抹零金额|80',
        'Amount|总金额|100']),
    ('SQLQryQTXSCashierDetail', array['OrderNo|单据编号|130', 'OrderDate|单据日期|135',
        'CashierCode|收银员编号|90', 'CashierName|收银员名称|100', 'ShopName|零售店|100', 'CardCode|卡号|100',
        'CashAmount|现金|90', 'CardAmount|储值卡|90', 'BankCardAmount|银行卡|90', 'CashCardAmount|现金券|90',
        'RealAmount|应收金额|90', 'AdjustAmount|抹零金额|80', 'Amount|总金额|100', 'TotalFlag|已日结|60']),
    ('SQLQryQTXSEmployeeTotal', array['EmployeeCode|导购员编号|90', 'EmployeeName|导购员名称|100',
        'ShopTemName|柜组|100', 'Quantity|数量|80', 'Amount|金额|100']),
    ('SQLQryQTXSEmployeeDetail', array['OrderNo|单据编号|130', 'OrderDate|单据日期|135',
        'EmployeeCode|导购员编号|90', 'EmployeeName|导购员名称|100', 'ShopName|零售店|100',
        'GoodsCode|商品编号|100', 'GoodsName|商品名称|150', 'BaseUnit|单位|50', 'Quantity|数量|80',
        'Price|单价|80', 'Amount|金额|100']),
    ('SqlQryQTXSShopTemTotal', array['ShopTemCode|柜组编号|90', 'ShopTemName|柜组名称|120', 'Quantity|数量|80',
        'Amount|金额|100']),
    ('SqlQryQTXSShopTemDetail', array['OrderNo|单据编号|130', 'OrderDate|单据日期|135',
        'ShopTemCode|柜组编号|90', 'ShopTemName|柜组名称|120', 'EmployeeName|导购员|80', 'GoodsCode|商品编号|100',
        'GoodsName|商品名称|150', 'BaseUnit|单位|50', 'Quantity|数量|80', 'Price|单价|80', 'Amount|金额|100']),
    ('SqlQryQTCardTotal', array['CardsCode|卡编号|110', 'HolderNAme|持卡人|80', 'CardType|卡类型|80',
        'OrderCount|消费次数|70', 'CardAmount|储值卡|90', 'CashAmount|现金|90', 'AdjustAmount|抹零金额|80',
        'Amount|消费金额|100']),
    ('SqlQryQTCarddetail', array['OrderNo|单据编号|130', 'OrderDate|单据日期|135', 'CardsCode|卡编号|110',
        'HolderNAme|持卡人|80', 'ShopName|零售店|100', 'GoodsCode|商品编号|100', 'GoodsName|商品名称|150',
        'BaseUnit|单位|50', 'Quantity|数量|80', 'Price|单价|80', 'Amount|金额|100']),
    ('SqlQryQTCardsTotal', array['CardsCode|卡编号|110', 'HolderNAme|持卡人|80', 'CardType|卡类型|80',
        'SalesType|优惠方式|90', 'TotalSaleCount|消费次数|70', 'TotalSaleAmount|消费金额|100',
        'PointTotal|积分|80']),
    ('SQLQryQTOverTotal', array['CashierCode|收银员编号|90', 'CashierName|收银员名称|100', 'ShopName|零售店|100',
        'OverCount|交班次数|70', 'GetAmount|钱箱提款金额|110']),
    ('SQLQryShopSaleT', array['ShopCode|店代码|80', 'ShopName|店名称|120', 'OrderCount|单数|60',
        'CashAmount|现金|90', 'CardAmount|储值卡|90', 'BankCardAmount|银行卡|90', 'CashCardAmount|现金券|90',
        'RealAmount|应收金额|90', 'AdjustAmount|抹零金额|80', 'Amount|总金额|100']),
    -- the monthly summary's columns vary with month and kind: its rows name
    -- only what every layout has
    ('SqlQryQTSaleTotal', array['合计金额|合计金额|90'])
) k (DataNo, Specs);

-- DataType: 1 text, 3 date range, 6 exact number. TypeValue: 1 typed, 2 date range.
-- The monthly summary has none: its functions take only its own criteria.
insert into XTFCondition (ModuleNo, FieldsName, CFieldName, DataType, TypeValue, DemandFlag)
select v.ModuleNo, v.FieldsName, v.CFieldName, v.DataType, v.TypeValue, 0
from (values
    ('frmShopInfo', 'ShopCode', '店代码', 1, 1), ('frmShopInfo', 'ShopName', '店名称', 1, 1),
    ('frmShopInfo', 'StoreName', '店仓库', 1, 1),
    ('frmShopTemInfo', 'ShopTemCode', '柜组代码', 1, 1), ('frmShopTemInfo', 'ShopTemName', '柜组名称', 1, 1),
    ('frmShopTemInfo', 'ShopName', '所属零售店', 1, 1),
    ('frmCashierInfo', 'CashierCode', '收银员代码', 1, 1), ('frmCashierInfo', 'CashierName', '收银员名称', 1, 1),
    ('frmCashierInfo', 'ShopName', '所属零售店', 1, 1),
    ('frmCardsInfo', 'CardsCode', '卡编号', 1, 1), ('frmCardsInfo', 'HolderNAme', '持卡人', 1, 1),
    ('frmCardsInfo', 'CardType', '卡类型', 1, 1), ('frmCardsInfo', 'Telephone', '电话', 1, 1),
    ('frmCardsInfo', 'SendDate', '发卡日期', 3, 2),
    ('frmCardDiscount', 'DownAmount', '积分下限', 6, 1), ('frmCardDiscount', 'UpAmount', '积分上限', 6, 1),
    ('frmCardDiscount', 'Discount', '折扣率(%)', 6, 1),
    ('frmAddCardAmount', 'CardsCode', '卡编号', 1, 1), ('frmAddCardAmount', 'HolderNAme', '持卡人', 1, 1),
    ('frmAddCardAmount', 'AddDate', '冲值日期', 3, 2), ('frmAddCardAmount', 'Operator', '经手人', 1, 1),
    ('frmVoucherInfo', 'VoucherCode', '礼卷编号', 1, 1), ('frmVoucherInfo', 'Amount', '礼卷面值', 6, 1),
    ('frmVoucherInfo', 'BeginDate', '开始日期', 3, 2), ('frmVoucherInfo', 'EndDate', '有效日期', 3, 2),
    ('frmVoucherInfo', 'IsBack', '是否已回收', 6, 1),
    ('frmQryQTXSGoodsTotal', 'GoodsCode', '商品编号', 1, 1), ('frmQryQTXSGoodsTotal', 'GoodsName', '商品名称', 1, 1),
    ('frmQryQTXSGoodsTotal', 'StoreName', '仓库名称', 1, 1), ('frmQryQTXSGoodsTotal', 'OrderDate', '单据日期', 3, 2),
    ('frmQryQTXSGoodsDetail', 'OrderNo', '单据编号', 1, 1), ('frmQryQTXSGoodsDetail', 'GoodsCode', '商品编号', 1, 1),
    ('frmQryQTXSGoodsDetail', 'GoodsName', '商品名称', 1, 1), ('frmQryQTXSGoodsDetail', 'StoreName', '仓库名称', 1, 1),
    ('frmQryQTXSGoodsDetail', 'OrderDate', '单据日期', 3, 2),
    ('frmQryQTXSCashierTotal', 'CashierCode', '收银员编号', 1, 1),
    ('frmQryQTXSCashierTotal', 'CashierName', '收银员名称', 1, 1),
    ('frmQryQTXSCashierTotal', 'OrderDate', '单据日期', 3, 2),
    ('frmQryQTXSCashierDetail', 'OrderNo', '单据编号', 1, 1),
    ('frmQryQTXSCashierDetail', 'CashierCode', '收银员编号', 1, 1),
    ('frmQryQTXSCashierDetail', 'CashierName', '收银员名称', 1, 1),
    ('frmQryQTXSCashierDetail', 'OrderDate', '单据日期', 3, 2),
    ('frmQryQTXSEmployeeTotal', 'EmployeeCode', '导购员编号', 1, 1),
    ('frmQryQTXSEmployeeTotal', 'EmployeeName', '导购员名称', 1, 1),
    ('frmQryQTXSEmployeeTotal', 'OrderDate', '单据日期', 3, 2),
    ('frmQryQTXSEmployeeDetail', 'OrderNo', '单据编号', 1, 1),
    ('frmQryQTXSEmployeeDetail', 'EmployeeCode', '导购员编号', 1, 1),
    ('frmQryQTXSEmployeeDetail', 'EmployeeName', '导购员名称', 1, 1),
    ('frmQryQTXSEmployeeDetail', 'OrderDate', '单据日期', 3, 2),
    ('frmQryQTXSShopTemTotal', 'ShopTemCode', '柜组编号', 1, 1),
    ('frmQryQTXSShopTemTotal', 'ShopTemName', '柜组名称', 1, 1),
    ('frmQryQTXSShopTemTotal', 'OrderDate', '单据日期', 3, 2),
    ('frmQryQTXSShopTemDetail', 'OrderNo', '单据编号', 1, 1),
    ('frmQryQTXSShopTemDetail', 'ShopTemCode', '柜组编号', 1, 1),
    ('frmQryQTXSShopTemDetail', 'ShopTemName', '柜组名称', 1, 1),
    ('frmQryQTXSShopTemDetail', 'OrderDate', '单据日期', 3, 2),
    ('frmQryQTCardTotal', 'CardsCode', '卡编号', 1, 1), ('frmQryQTCardTotal', 'HolderNAme', '持卡人', 1, 1),
    ('frmQryQTCardTotal', 'OrderDate', '单据日期', 3, 2),
    ('frmQryCardsDetail', 'OrderNo', '单据编号', 1, 1), ('frmQryCardsDetail', 'CardsCode', '卡编号', 1, 1),
    ('frmQryCardsDetail', 'OrderDate', '单据日期', 3, 2),
    ('frmQryCardsTotal', 'CardsCode', '卡编号', 1, 1), ('frmQryCardsTotal', 'HolderNAme', '持卡人', 1, 1),
    ('frmQryCardsTotal', 'CardType', '卡类型', 1, 1),
    ('frmQryQTOverTotal', 'CashierCode', '收银员编号', 1, 1), ('frmQryQTOverTotal', 'CashierName', '收银员名称', 1, 1),
    ('frmQryQTOverTotal', 'OverTime', '交班时间', 3, 2),
    ('frmQryShopSaleT', 'ShopCode', '店代码', 1, 1), ('frmQryShopSaleT', 'ShopName', '店名称', 1, 1),
    ('frmQryShopSaleT', 'OrderDate', '单据日期', 3, 2)
) v (ModuleNo, FieldsName, CFieldName, DataType, TypeValue)
where not exists (select 1 from XTFCondition c where c.ModuleNo = v.ModuleNo and c.FieldsName = v.FieldsName);

-- The clearing order (400_admin.sql): the bands and vouchers are base data,
-- the top-ups movements; the shop settings and the campaigns are settings of
-- the set, never cleared or copied.
insert into XTTables (TableName, TLevel, TType, SysDefault) values
('QTCardDiscount', 1, 1, 0),
('QTVoucher', 1, 1, 0),
('QTADDCardAmount', 5, 0, 0),
('QTSysSet', 0, 0, 1),
('QTVoucherSet', 0, 0, 1),
('QTWXVipSet', 0, 0, 1)
on conflict (TableName) do nothing;

-- ------------------------------------------------------------------ the monthly summary
-- Both read the month's front-desk receipt lines, closed or not, from the first
-- day of p_Month (text 'YYYY-MM-1'); p_Kind 1 by store, 2 by goods, 3 by
-- brand, 4 by goods type; the other parameters narrow when not empty: the
-- store's name, the goods type's auto code (that type and its subtypes), a
-- text in the goods code, a text in the brand's name. Each returns a cursor
-- over its rows, open in the caller's transaction. The lines are summed per
-- key and day first; the pivot works on those sums.
create or replace function P_QryHTSaleTotal_Sums(p_Month text, p_Kind integer, p_Store text, p_Type text,
                                                 p_Goods text, p_Brand text)
returns text language plpgsql stable as $$
declare
    v_from date := p_Month::date;
    v_key text;
    v_name text;
    v_where text := '';
begin
    if p_Kind is null or p_Kind not between 1 and 4 then
        raise exception '汇总方式只能是 1 到 4';
    end if;
    v_key := case p_Kind when 1 then 's.StoreCode' when 2 then 'b.GoodsCode' when 3 then 'r.BrandCode'
                         else 't.GoodsTypeCode' end;
    v_name := case p_Kind when 1 then 's.StoreName' when 2 then 'b.GoodsName' when 3 then 'r.BrandName'
                          else 't.GoodsTypeName' end;
    if coalesce(p_Store, '') <> '' then
        v_where := v_where || format(' and s.StoreName = %L', p_Store);
    end if;
    if coalesce(p_Type, '') <> '' then
        v_where := v_where || format(' and left(t.AutoCode, %s) = %L', length(p_Type), p_Type);
    end if;
    if coalesce(p_Goods, '') <> '' then
        v_where := v_where || format(' and strpos(b.GoodsCode, %L) > 0', p_Goods);
    end if;
    if coalesce(p_Brand, '') <> '' then
        v_where := v_where || format(' and strpos(r.BrandName, %L) > 0', p_Brand);
    end if;
    return format(
        'select coalesce(%s::text, '''') as KeyCode, coalesce(%s::text, ''(无)'') as KeyName,'
        ' a.OrderDate::date as Day, sum(coalesce(d.Amount, 0))::numeric as Amount'
        ' from QTSaleORderDetail d join QTSaleORder a on a.OrderNo = d.OrderNo'
        ' left join JBGoods b on b.GoodsNo = d.GoodsNo'
        ' left join JBStore s on s.StoreNo = a.StoreNo'
        ' left join JBBrand r on r.BrandNo = b.BrandNo'
        ' left join JBGoodsType t on t.GoodsTypeNo = b.GoodsTypeNo'
        ' where a.OrderDate >= %L and a.OrderDate < %L%s'
        ' group by 1, 2, 3',
        v_key, v_name, v_from, (v_from + interval '1 month')::date, v_where);
end $$;

-- The same sums as rows. RETURN QUERY runs its query with parallel workers
-- where the server offers them (a cursor's query never does).
create or replace function P_QryHTSaleTotal_Rows(p_Month text, p_Kind integer, p_Store text, p_Type text,
                                                 p_Goods text, p_Brand text)
returns table (KeyCode text, KeyName text, Day date, Amount numeric) language plpgsql stable as $$
begin
    return query execute P_QryHTSaleTotal_Sums(p_Month, p_Kind, p_Store, p_Type, p_Goods, p_Brand);
end $$;

-- "横排": a row per key (code, name, M the sort key), the days of the month
-- across (D1 ... D31, shown as "1日" ...), then "合计金额".
create or replace function P_QryHTSaleTotal(p_Month text, p_Kind integer, p_Store text, p_Type text,
                                            p_Goods text, p_Brand text)
returns refcursor language plpgsql as $$
declare
    v_from date := p_Month::date;
    v_days integer := extract(day from (v_from + interval '1 month' - interval '1 day'));
    v_cols text := '';
    v_caption text[] := array['仓库', '商品', '品牌', '类别'];
    c refcursor;
begin
    if p_Kind is null or p_Kind not between 1 and 4 then
        raise exception '汇总方式只能是 1 到 4';
    end if;
    for i in 1 .. v_days loop
        v_cols := v_cols || format(', sum(g.Amount) filter (where extract(day from g.Day) = %s) as %I', i, 'D' || i);
    end loop;
    open c for execute format(
        'select g.KeyCode as %I, g.KeyName as %I, g.KeyCode as "M"%s, sum(g.Amount) as "合计金额"'
        ' from P_QryHTSaleTotal_Rows($1, $2, $3, $4, $5, $6) g group by g.KeyCode, g.KeyName order by g.KeyCode',
        v_caption[p_Kind] || '编号', v_caption[p_Kind] || '名称', v_cols)
        using p_Month, p_Kind, p_Store, p_Type, p_Goods, p_Brand;
    return c;
end $$;

-- "竖排": a row per day ("日期", M the day), a column per key named by the
-- key's name (its code added where two keys share one; quotes and brackets
-- as their full-width forms, so a printout can name the column) and "金额",
-- then "合计金额". The sums are read once into arrays: they name the columns
-- and fill them.
create or replace function P_QryHTSaleTotal_2(p_Month text, p_Kind integer, p_Store text, p_Type text,
                                              p_Goods text, p_Brand text)
returns refcursor language plpgsql as $$
declare
    v_from date := p_Month::date;
    v_codes text[];
    v_names text[];
    v_days date[];
    v_amounts numeric[];
    v_cols text := '';
    k record;
    n integer := 0;
    c refcursor;
begin
    select array_agg(r.KeyCode), array_agg(r.KeyName), array_agg(r.Day), array_agg(r.Amount)
      into v_codes, v_names, v_days, v_amounts
      from P_QryHTSaleTotal_Rows(p_Month, p_Kind, p_Store, p_Type, p_Goods, p_Brand) r;
    for k in
        select u.KeyCode, u.KeyName, count(*) over (partition by u.KeyName) as same
          from (select distinct x.KeyCode, x.KeyName from unnest(v_codes, v_names) x (KeyCode, KeyName)) u
         order by u.KeyCode
    loop
        n := n + 1;
        if n > 1500 then
            raise exception '竖排的列太多（超过1500列），请输入更准确的查询条件！';
        end if;
        v_cols := v_cols || format(', coalesce(sum(g.Amount) filter (where g.KeyCode = %L), 0) as %I', k.KeyCode,
                                   left(translate(k.KeyName || case when k.same > 1 then '(' || k.KeyCode || ')' else '' end,
                                                  '''"[]', '’”【】'), 55) || '金额');
    end loop;
    open c for execute format(
        'select to_char(dd, ''YYYY-MM-DD'') as "日期", extract(day from dd)::integer as "M"%s,'
        ' coalesce(sum(g.Amount), 0)::numeric as "合计金额"'
        ' from generate_series(%L::date, %L::date, interval ''1 day'') dd'
        ' left join unnest($1::text[], $2::date[], $3::numeric[]) g (KeyCode, Day, Amount) on g.Day = dd::date'
        ' group by dd order by dd',
        v_cols, v_from, (v_from + interval '1 month' - interval '1 day')::date)
        using v_codes, v_days, v_amounts;
    return c;
end $$;
