-- Base data: the type trees, clients, suppliers, employees, departments,
-- stores, brands, client levels, settlement accounts and account subjects,
-- expense items, in/out types, and the columns of the goods that pickers and
-- the shared calculations read.
--
-- Keys are digit texts (organisation sign + serial); codes are what operators
-- type and are unique per table, so a duplicate fails the save. Type trees
-- carry AutoCode, the parent's AutoCode followed by the node's key; ParentNo
-- '0' marks a top-level node.
--
-- Tables that other areas also extend (JBGoods, JBClient, JBSupplier, JBStore,
-- JBEmployee, JBAccountDetail and the few front-desk and client-relations
-- lists the editors read) are created with their key only and grown column by
-- column, so that the scripts of every area merge in any order.

create extension if not exists pg_trgm;

-- ---- type trees

create table if not exists JBClientType (
    TypeNo   citext primary key,
    TypeCode citext unique,
    TypeName citext,
    ParentNo citext default '0',
    AutoCode citext
);

create table if not exists JBSupplierType (
    SupplierTypeNo   citext primary key,
    SupplierTypeCode citext unique,
    SupplierTypeName citext,
    ParentNo         citext default '0',
    AutoCode         citext
);

create table if not exists JBGoodsType (
    GoodsTypeNo   citext primary key,
    GoodsTypeCode citext unique,
    GoodsTypeName citext,
    ParentNo      citext default '0',
    AutoCode      citext
);

create table if not exists JBDepartMent (
    DepartmentNo   citext primary key,
    DepartmentCode citext unique,
    DepartmentName citext,
    ParentNo       citext default '0',
    AutoCode       citext
);

-- Expense and income types: the tree is built by ParentNo; the first top-level
-- node holds the income types, the second the expense types.
create table if not exists JBExpenseType (
    TypeNo   citext primary key,
    TypeCode citext unique,
    TypeName citext,
    ParentNo citext default '0',
    AutoCode citext
);

-- The chart of account subjects; settlement accounts hang below "货币资金".
create table if not exists JBAccountObj (
    TypeNo   citext primary key,
    TypeCode citext unique,
    TypeName citext,
    ParentNo citext default '0',
    AutoCode citext,
    Memo     citext
);

-- ---- small lists

create table if not exists JBBrand (
    BrandNo      citext primary key,
    BrandCode    citext unique,
    BrandName    citext,
    ProduceArea  citext,
    ProducerName citext,
    Telephone    citext,
    Fax          citext,
    LegName      citext,
    Email        citext,
    Url          citext,
    Memo         citext,
    StopFlag     smallint default 0
);

create table if not exists JBClientLevel (
    ClientLevelNo citext primary key,
    LevelCode     citext unique,
    LevelName     citext
);

create table if not exists JBExpense (
    ExpenseNo   citext primary key,
    ExpenseCode citext unique,
    ExpenseName citext,
    TypeNo      citext references JBExpenseType (TypeNo),
    Memo        citext
);

-- Types of other stock receipts (InOutFlag 0) and issues (1). The key is a
-- plain number: the largest plus one. SysFlag 1 rows cannot be deleted.
create table if not exists JBSTInOutType (
    STInOutTypeNo integer primary key,
    Name          citext,
    InOutFlag     smallint,
    SysFlag       smallint default 0
);

-- ---- lists of other areas that the editors here read

create table if not exists KHBSourece (KHSoureceNo citext primary key);
alter table KHBSourece add column if not exists KHSoureceCode citext;
alter table KHBSourece add column if not exists KHSoureceName citext;
alter table KHBSourece add column if not exists Memo citext;

create table if not exists KHBStatus (KHStatusNo citext primary key);
alter table KHBStatus add column if not exists KHStatusCode citext;
alter table KHBStatus add column if not exists KHStatusNAme citext;
alter table KHBStatus add column if not exists Memo citext;

create table if not exists KHBCreditLevel (CreditNo citext primary key);
alter table KHBCreditLevel add column if not exists CreaditNAme citext;
alter table KHBCreditLevel add column if not exists Memo citext;

create table if not exists KHBClientKind (ClientKindNo citext primary key);
alter table KHBClientKind add column if not exists ClientKindName citext;
alter table KHBClientKind add column if not exists Memo citext;

create table if not exists KHBIndustry (IndustryNo citext primary key);
alter table KHBIndustry add column if not exists IndustryName citext;
alter table KHBIndustry add column if not exists Memo citext;

create table if not exists QTShop (ShopNo citext primary key);
alter table QTShop add column if not exists ShopName citext;

create table if not exists QTShopTem (ShopTemNo citext primary key);
alter table QTShopTem add column if not exists ShopTemName citext;
alter table QTShopTem add column if not exists ShopNo citext;

-- ---- employees

create table if not exists JBEmployee (EmployeeNo citext primary key);
alter table JBEmployee add column if not exists EmployeeCode citext;
alter table JBEmployee add column if not exists EmployeeName citext;
alter table JBEmployee add column if not exists DepartmentNo citext;
alter table JBEmployee add column if not exists Sex citext;
alter table JBEmployee add column if not exists Diploma citext;
alter table JBEmployee add column if not exists Age integer;
alter table JBEmployee add column if not exists BirthDay timestamp;
alter table JBEmployee add column if not exists JoinDate timestamp;
alter table JBEmployee add column if not exists Telephoe citext;
alter table JBEmployee add column if not exists Fax citext;
alter table JBEmployee add column if not exists IdCard citext;
alter table JBEmployee add column if not exists Email citext;
alter table JBEmployee add column if not exists MobilePhone citext;
alter table JBEmployee add column if not exists Duty citext;
alter table JBEmployee add column if not exists Wage t_money default 0;
alter table JBEmployee add column if not exists TSRate t_rate default 0;
alter table JBEmployee add column if not exists Memo citext;
alter table JBEmployee add column if not exists CountermanFlag smallint default 0; -- 1: salesman
alter table JBEmployee add column if not exists StopFlag smallint default 0;
alter table JBEmployee add column if not exists QTEmployeeFlag smallint default 0; -- 1: shop assistant
alter table JBEmployee add column if not exists ShopNo citext;
alter table JBEmployee add column if not exists ShopTemNo citext;

-- ---- stores

create table if not exists JBStore (StoreNo text collate "C" primary key);
alter table JBStore add column if not exists StoreCode citext;
alter table JBStore add column if not exists StoreName citext;
alter table JBStore add column if not exists Place citext;
alter table JBStore add column if not exists LAndHeight citext;
alter table JBStore add column if not exists EmployeeNo citext;           -- the keeper
alter table JBStore add column if not exists Memo citext;
alter table JBStore add column if not exists StopFlag smallint default 0;
-- 1: the store's stock counts for production planning. The editor hides the
-- box, so a new store counts unless set otherwise.
alter table JBStore add column if not exists MrpFlag smallint default 1;

-- ---- clients

create table if not exists JBClient (ClientNo text collate "C" primary key);
alter table JBClient add column if not exists ClientCode citext;
alter table JBClient add column if not exists ClientName citext;
alter table JBClient add column if not exists TypeNo citext;
alter table JBClient add column if not exists EmployeeNo citext;          -- salesman
alter table JBClient add column if not exists TelePhone citext;
alter table JBClient add column if not exists Fax citext;
alter table JBClient add column if not exists LinkMan citext;
alter table JBClient add column if not exists MobilePhone citext;
alter table JBClient add column if not exists PostNo citext;
alter table JBClient add column if not exists Email citext;
alter table JBClient add column if not exists Address citext;
alter table JBClient add column if not exists SendAddress citext;
alter table JBClient add column if not exists Memo citext;
alter table JBClient add column if not exists Url citext;
alter table JBClient add column if not exists LegMan citext;
alter table JBClient add column if not exists ClientLevelNo citext;
alter table JBClient add column if not exists PinyinCode citext;
alter table JBClient add column if not exists PriceLevel integer default 0;   -- 0 none, 1..4 price level
alter table JBClient add column if not exists AccounType integer default 0;   -- 0 on delivery, 1 monthly
alter table JBClient add column if not exists SDayMax integer default 0;
alter table JBClient add column if not exists SAmountMax t_money default 0;
alter table JBClient add column if not exists BankNo citext;
alter table JBClient add column if not exists BankAccount citext;
alter table JBClient add column if not exists PreAmount t_money default 0;
alter table JBClient add column if not exists SaleAmount t_money default 0;
alter table JBClient add column if not exists SaleCount integer default 0;
alter table JBClient add column if not exists NeedRecive t_money default 0;
alter table JBClient add column if not exists AdvanceAmount t_money default 0;
alter table JBClient add column if not exists SplusAmount t_money default 0;
alter table JBClient add column if not exists KHSoureceNo citext;
alter table JBClient add column if not exists KHStatusNo citext;
alter table JBClient add column if not exists CreditNo citext;
alter table JBClient add column if not exists ClientKindNo citext;
alter table JBClient add column if not exists IndustryNo citext;
alter table JBClient add column if not exists Demand citext;
alter table JBClient add column if not exists NewFlag smallint default 0;
alter table JBClient add column if not exists StopFlag smallint default 0;
alter table JBClient add column if not exists InDate timestamp;
-- "P" + UserNo + "P" per operator who may see the client; null: everybody;
-- empty: administrators only.
alter table JBClient add column if not exists OperatorRight citext;

-- ---- suppliers

create table if not exists JBSupplier (SupplierNo text collate "C" primary key);
alter table JBSupplier add column if not exists SupplierCode citext;
alter table JBSupplier add column if not exists SupplierName citext;
alter table JBSupplier add column if not exists SupplierTypeNo citext;
alter table JBSupplier add column if not exists EmployeeNo citext;
alter table JBSupplier add column if not exists TelePhone citext;
alter table JBSupplier add column if not exists Fax citext;
alter table JBSupplier add column if not exists LinkMan citext;
alter table JBSupplier add column if not exists MobilePhone citext;
alter table JBSupplier add column if not exists PostNo citext;
alter table JBSupplier add column if not exists Email citext;
alter table JBSupplier add column if not exists Address citext;
alter table JBSupplier add column if not exists SendAddress citext;
alter table JBSupplier add column if not exists Memo citext;
alter table JBSupplier add column if not exists Url citext;
alter table JBSupplier add column if not exists PinyinCode citext;
alter table JBSupplier add column if not exists PriceLevel integer default 0;
alter table JBSupplier add column if not exists AccounType integer default 0;
alter table JBSupplier add column if not exists PDayMax integer default 0;
alter table JBSupplier add column if not exists PAmountMax t_money default 0;
alter table JBSupplier add column if not exists BankNo citext;
alter table JBSupplier add column if not exists BankAccount citext;
alter table JBSupplier add column if not exists PreAmount t_money default 0;
alter table JBSupplier add column if not exists BuyAmount t_money default 0;
alter table JBSupplier add column if not exists BuyCount integer default 0;
alter table JBSupplier add column if not exists NeedPay t_money default 0;
alter table JBSupplier add column if not exists AdvanceAmount t_money default 0;
alter table JBSupplier add column if not exists SplusAmount t_money default 0;
alter table JBSupplier add column if not exists StopFlag smallint default 0;

-- ---- settlement accounts (cash and bank)

create table if not exists JBAccountDetail (AccSubjectNo citext primary key);
alter table JBAccountDetail add column if not exists AccSubjectCode citext;
alter table JBAccountDetail add column if not exists AccSubjectName citext;
alter table JBAccountDetail add column if not exists BankNo citext;
alter table JBAccountDetail add column if not exists TypeNo citext;        -- subject below 货币资金
alter table JBAccountDetail add column if not exists BeginAmount t_money default 0;
alter table JBAccountDetail add column if not exists Amount t_money default 0;
alter table JBAccountDetail add column if not exists SysFlag smallint default 0;

-- ---- goods: the columns pickers, switches and stock queries read (the goods
-- editor adds the rest)

create table if not exists JBGoods (GoodsNo text collate "C" primary key);
alter table JBGoods add column if not exists GoodsCode citext;
alter table JBGoods add column if not exists GoodsName citext;
alter table JBGoods add column if not exists PinyinCode citext;
alter table JBGoods add column if not exists GoodsTypeNo citext;
alter table JBGoods add column if not exists BrandNo citext;
alter table JBGoods add column if not exists BarCode citext;
alter table JBGoods add column if not exists Model citext;
alter table JBGoods add column if not exists BaseUnit citext;
alter table JBGoods add column if not exists BRefPrice t_price default 0;
alter table JBGoods add column if not exists SRefPrice t_price default 0;
alter table JBGoods add column if not exists CostPrice t_price;
alter table JBGoods add column if not exists StopFlag smallint default 0;
alter table JBGoods add column if not exists DiscountFlag smallint default 0;
alter table JBGoods add column if not exists StoreFlag smallint default 0;
alter table JBGoods add column if not exists CombineFlag smallint default 0;
alter table JBGoods add column if not exists NewFlag smallint default 0;
alter table JBGoods add column if not exists Memo citext;
-- units: SmallUnitQty base units make one small unit, BigUnitQty small units one
-- big unit; unit reference prices per small (SU*) and big (BU*) unit
alter table JBGoods add column if not exists ProduceArea citext;
alter table JBGoods add column if not exists ProduceName citext;
alter table JBGoods add column if not exists Clolor citext;
alter table JBGoods add column if not exists Weight citext;
alter table JBGoods add column if not exists SmallUnit citext;
alter table JBGoods add column if not exists SmallUnitQty t_rate;
alter table JBGoods add column if not exists BigUnit citext;
alter table JBGoods add column if not exists BigUnitQty t_rate;
alter table JBGoods add column if not exists SUBRefPrice t_price;
alter table JBGoods add column if not exists SUSRefPrice t_price;
alter table JBGoods add column if not exists SUMemberPrice t_price;
alter table JBGoods add column if not exists BUBRefPrice t_price;
alter table JBGoods add column if not exists BUSRefPrice t_price;
alter table JBGoods add column if not exists BMemberPrice t_price;
-- highest purchase and lowest sale price; prices by level (the sale levels hold
-- discounts in percent when the account set's SGetPriceType is 4)
alter table JBGoods add column if not exists MaxBPrice t_price;
alter table JBGoods add column if not exists MinSPrice t_price;
alter table JBGoods add column if not exists BPriceLevel1 t_price;
alter table JBGoods add column if not exists BPriceLevel2 t_price;
alter table JBGoods add column if not exists BPriceLevel3 t_price;
alter table JBGoods add column if not exists BPriceLevel4 t_price;
alter table JBGoods add column if not exists SPriceLevel1 t_price;
alter table JBGoods add column if not exists SPriceLevel2 t_price;
alter table JBGoods add column if not exists SPriceLevel3 t_price;
alter table JBGoods add column if not exists SPriceLevel4 t_price;
alter table JBGoods add column if not exists MemberPrice t_price;
-- promotion
alter table JBGoods add column if not exists SalesType citext;
alter table JBGoods add column if not exists SBeginDate timestamp;
alter table JBGoods add column if not exists SEndDate timestamp;
alter table JBGoods add column if not exists SalesQty t_qty;
alter table JBGoods add column if not exists SalesPrice t_price;
alter table JBGoods add column if not exists FinishSaleQty t_qty;
alter table JBGoods add column if not exists MaxStorage t_qty;
alter table JBGoods add column if not exists MinStorage t_qty;
alter table JBGoods add column if not exists Picture bytea;

-- extra barcodes of a goods item: UnitType 0 base, 1 small, 2 big unit
create table if not exists JBGoodsBarCode (
    GoodsNo  text collate "C" not null,
    BarCode  citext not null,
    UnitType smallint default 0
);
create index if not exists JBGoodsBarCode_BarCode on JBGoodsBarCode (BarCode);
create index if not exists JBGoodsBarCode_GoodsNo on JBGoodsBarCode (GoodsNo);

-- current stock, summed by GetStockQuantity (the stock postings own the table)
create table if not exists CKCurrStore (StoreNo text collate "C" not null, GoodsNo text collate "C" not null, primary key (StoreNo, GoodsNo));
alter table CKCurrStore add column if not exists Quantity t_qty default 0;

-- ---- codes are unique per table

create unique index if not exists JBEmployee_EmployeeCode on JBEmployee (EmployeeCode);
create unique index if not exists JBStore_StoreCode on JBStore (StoreCode);
create unique index if not exists JBClient_ClientCode on JBClient (ClientCode);
create unique index if not exists JBSupplier_SupplierCode on JBSupplier (SupplierCode);
create unique index if not exists JBAccountDetail_AccSubjectCode on JBAccountDetail (AccSubjectCode);

-- ---- a type, department, level or account subject in use cannot be deleted

alter table JBClient drop constraint if exists JBClient_TypeNo_fkey;
alter table JBClient add constraint JBClient_TypeNo_fkey foreign key (TypeNo) references JBClientType (TypeNo);
alter table JBClient drop constraint if exists JBClient_ClientLevelNo_fkey;
alter table JBClient add constraint JBClient_ClientLevelNo_fkey
    foreign key (ClientLevelNo) references JBClientLevel (ClientLevelNo);
alter table JBSupplier drop constraint if exists JBSupplier_SupplierTypeNo_fkey;
alter table JBSupplier add constraint JBSupplier_SupplierTypeNo_fkey
    foreign key (SupplierTypeNo) references JBSupplierType (SupplierTypeNo);
alter table JBGoods drop constraint if exists JBGoods_GoodsTypeNo_fkey;
alter table JBGoods add constraint JBGoods_GoodsTypeNo_fkey
    foreign key (GoodsTypeNo) references JBGoodsType (GoodsTypeNo);
alter table JBAccountDetail drop constraint if exists JBAccountDetail_TypeNo_fkey;
alter table JBAccountDetail add constraint JBAccountDetail_TypeNo_fkey
    foreign key (TypeNo) references JBAccountObj (TypeNo);
alter table JBEmployee drop constraint if exists JBEmployee_DepartmentNo_fkey;
alter table JBEmployee add constraint JBEmployee_DepartmentNo_fkey
    foreign key (DepartmentNo) references JBDepartMent (DepartmentNo);

-- ---- finding by a fragment of the name, the code or the pinyin code: trigram
-- indexes, used by conditions of the form "Col::text collate "C" ilike '%…%'"
-- (basedata/search). The plain-byte collation keeps the rows that no index
-- can narrow (fragments of one or two characters) quick to scan.

create index if not exists JBGoods_GoodsName_trgm on JBGoods using gin (GoodsName collate "C" gin_trgm_ops);
create index if not exists JBGoods_GoodsCode_trgm on JBGoods using gin (GoodsCode collate "C" gin_trgm_ops);
create index if not exists JBGoods_PinyinCode_trgm on JBGoods using gin (PinyinCode collate "C" gin_trgm_ops);
create index if not exists JBClient_ClientName_trgm on JBClient using gin (ClientName collate "C" gin_trgm_ops);
create index if not exists JBClient_ClientCode_trgm on JBClient using gin (ClientCode collate "C" gin_trgm_ops);
create index if not exists JBClient_PinyinCode_trgm on JBClient using gin (PinyinCode collate "C" gin_trgm_ops);
create index if not exists JBSupplier_SupplierName_trgm on JBSupplier using gin (SupplierName collate "C" gin_trgm_ops);
create index if not exists JBSupplier_SupplierCode_trgm on JBSupplier using gin (SupplierCode collate "C" gin_trgm_ops);
create index if not exists JBSupplier_PinyinCode_trgm on JBSupplier using gin (PinyinCode collate "C" gin_trgm_ops);

-- Fragments of one or two characters have no trigram: the characters and
-- character pairs of each text (ASCII letters in lower case), indexed, find
-- them (conditions "P_Grams(Col::text) @> array[…]" beside the LIKE that
-- keeps the rows exact). Written in PL/pgSQL: a plain SQL function building
-- the same array costs about fifteen times as much a row.
create or replace function P_Grams(s text) returns text[]
language plpgsql immutable strict parallel safe as $$
declare
    t text := translate(s, 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz');
    n int := length(t);
    r text[] := '{}';
begin
    for i in 1..n loop
        r := r || substr(t, i, 1);
        if i < n then
            r := r || substr(t, i, 2);
        end if;
    end loop;
    return r;
end $$;

create index if not exists JBGoods_GoodsName_grams on JBGoods using gin (P_Grams(GoodsName::text));
create index if not exists JBGoods_GoodsCode_grams on JBGoods using gin (P_Grams(GoodsCode::text));
create index if not exists JBGoods_PinyinCode_grams on JBGoods using gin (P_Grams(PinyinCode::text));
create index if not exists JBClient_ClientName_grams on JBClient using gin (P_Grams(ClientName::text));
create index if not exists JBClient_ClientCode_grams on JBClient using gin (P_Grams(ClientCode::text));
create index if not exists JBClient_PinyinCode_grams on JBClient using gin (P_Grams(PinyinCode::text));
create index if not exists JBSupplier_SupplierName_grams on JBSupplier using gin (P_Grams(SupplierName::text));
create index if not exists JBSupplier_SupplierCode_grams on JBSupplier using gin (P_Grams(SupplierCode::text));
create index if not exists JBSupplier_PinyinCode_grams on JBSupplier using gin (P_Grams(PinyinCode::text));

-- exact pinyin lookups (PinyinCode='ZG', letter case ignored)
create index if not exists JBGoods_PinyinCode on JBGoods (PinyinCode);
create index if not exists JBClient_PinyinCode on JBClient (PinyinCode);
create index if not exists JBSupplier_PinyinCode on JBSupplier (PinyinCode);
