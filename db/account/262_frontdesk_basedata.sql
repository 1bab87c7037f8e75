-- The front desk's base data: member and stored-value cards, retail shops and
-- cashiers with their front-desk rights, and the texts and columns of their
-- pickers. The front desk's own lists read the same texts. Tables are created
-- with their key and grown column by column, as every area does.

create table if not exists QTCards (CardNo citext primary key);
alter table QTCards
    add column if not exists CardsCode citext, add column if not exists HolderNAme citext,
    add column if not exists CardType citext,         -- '普通会员卡' or '储值卡'
    add column if not exists SalesType citext,        -- '会员价消费', '累计积分折扣' or '固定折扣'
    add column if not exists Password citext default '', add column if not exists Sex citext,
    add column if not exists SendDate timestamp, add column if not exists BeginDate timestamp,
    add column if not exists BirhtDate timestamp, add column if not exists Telephone citext,
    add column if not exists PostNo citext, add column if not exists Address citext,
    add column if not exists IDCardType citext, add column if not exists IDCardNo citext,
    add column if not exists Discount t_rate,         -- percent, '固定折扣' cards only
    add column if not exists Amount t_money default 0, -- on a stored-value card
    add column if not exists SendOperator citext, add column if not exists TotalSaleCount integer default 0,
    add column if not exists TotalSaleAmount t_money default 0, add column if not exists StopFlag smallint default 0,
    add column if not exists Memo citext;
create unique index if not exists QTCards_CardsCode on QTCards (CardsCode);

create table if not exists QTShop (ShopNo citext primary key);
alter table QTShop
    add column if not exists ShopCode citext, add column if not exists ShopName citext,
    add column if not exists StoreNo text collate "C", add column if not exists Memo citext,
    add column if not exists IsRegist smallint default 0;
create unique index if not exists QTShop_ShopCode on QTShop (ShopCode);

-- PremiumType: the cashier's bonus on 0 gross, 1 net sales; PremiumRate percent
create table if not exists QTCashier (CashierNo citext primary key);
alter table QTCashier
    add column if not exists CashierCode citext, add column if not exists CashierName citext,
    add column if not exists ShopNo citext, add column if not exists Password citext,
    add column if not exists PremiumType smallint default 0, add column if not exists PremiumRate t_rate default 0;
create unique index if not exists QTCashier_CashierCode on QTCashier (CashierCode);

-- The front-desk rights granted to a cashier, RightID 1 to 18.
create table if not exists QTCashierRight (
    CashierNo citext not null,
    RightID   integer not null,
    primary key (CashierNo, RightID)
);

insert into XTSqlData (DataNo, Name, DataType, DataSql, ClientUseFlag) values
('SQLCards', '会员卡/储值卡资料', '基本资料', 'Select a.* From QTCards a Where %s', 1),
('SQLSelectCards', '选择会员卡/储值卡', '资料选择', 'Select a.* From QTCards a Where %s', 1),
('SQLShopInfo', '零售店资料', '基本资料',
 'Select a.*, s.StoreName From QTShop a'
 ' Left Join (Select StoreNo As StoreKey, StoreName From JBStore) s On s.StoreKey=a.StoreNo Where %s', 1),
('SQLSelectQTShop', '选择零售店', '资料选择',
 'Select a.*, s.StoreName From QTShop a'
 ' Left Join (Select StoreNo As StoreKey, StoreName From JBStore) s On s.StoreKey=a.StoreNo Where %s', 1),
('SQLCashier', '收银员资料', '基本资料',
 'Select a.*, s.ShopName From QTCashier a'
 ' Left Join (Select ShopNo As ShopKey, ShopName From QTShop) s On s.ShopKey=a.ShopNo Where %s', 1),
('SQLSelectCashier', '选择收银员', '资料选择',
 'Select a.*, s.ShopName From QTCashier a'
 ' Left Join (Select ShopNo As ShopKey, ShopName From QTShop) s On s.ShopKey=a.ShopNo Where %s', 1)
on conflict (DataNo) do nothing;

select pg_temp.add_sql_fields(k.DataNo, k.KeyField, k.Specs)
from (values
    ('SQLCards', 'CardNo', array[
        'CardsCode|卡编号|90', 'HolderNAme|持卡人|80', 'CardType|卡类型|80', 'SalesType|优惠方式|90',
        'Discount|折扣率|60', 'Amount|卡内金额|80', 'SendDate|发卡日期|90', 'BeginDate|有效日期|90',
        'Telephone|电话|100', 'TotalSaleCount|消费次数|70', 'TotalSaleAmount|消费金额|90', 'Memo|备注|150',
        'CardNo|卡内码|0']),
    ('SQLSelectCards', 'CardNo', array[
        'CardsCode|卡编号|90', 'HolderNAme|持卡人|80', 'CardType|卡类型|80', 'SalesType|优惠方式|90',
        'Telephone|电话|100', 'CardNo|卡内码|0']),
    ('SQLShopInfo', 'ShopNo', array[
        'ShopCode|店代码|70', 'ShopName|店名称|140', 'StoreName|店仓库|120', 'Memo|备注|150', 'ShopNo|店内码|0']),
    ('SQLSelectQTShop', 'ShopNo', array[
        'ShopCode|店代码|70', 'ShopName|店名称|140', 'StoreName|店仓库|120', 'ShopNo|店内码|0']),
    ('SQLCashier', 'CashierNo', array[
        'CashierCode|收银员代码|80', 'CashierName|收银员名称|100', 'ShopName|所属零售店|120',
        'PremiumRate|奖金率(%)|70', 'CashierNo|收银员内码|0']),
    ('SQLSelectCashier', 'CashierNo', array[
        'CashierCode|收银员代码|80', 'CashierName|收银员名称|100', 'ShopName|所属零售店|120', 'CashierNo|收银员内码|0'])
) k (DataNo, KeyField, Specs);

insert into XTTables (TableName, TLevel, TType, SysDefault) values
('QTShop', 3, 1, 0),
('QTCards', 1, 1, 0),
('QTCashier', 4, 1, 0),
('QTCashierRight', 5, 1, 0)
on conflict (TableName) do nothing;
