-- Goods: the whole record of the goods editor (the columns the pickers, the
-- postings and the line entry read are made in 200 and 310), its components,
-- the goods list's module rows, and the test of the organisation record
-- whether business data exists.

-- the change number every save of a goods row counts up (DrawnValues.h)
alter table JBGoods add column if not exists DownLogNo integer;

-- Goods codes are what operators type and scan: unique. (The document
-- framework's script names its plain index on the code the same way and then
-- leaves it as it is.)
create unique index if not exists JBGoods_GoodsCode on JBGoods (GoodsCode);

-- The components of a goods item that can be assembled or taken apart:
-- Quantity of the component per unit, LoseRate its loss in percent.
create table if not exists JBGoodsCombine (
    GoodsNo  text collate "C" not null,
    CGoodsNo text collate "C" not null,
    Quantity t_qty default 1,
    LoseRate t_rate default 0
);
create index if not exists JBGoodsCombine_GoodsNo on JBGoodsCombine (GoodsNo);
create index if not exists JBGoodsCombine_CGoodsNo on JBGoodsCombine (CGoodsNo);

-- ---- business data in use

-- True as soon as any bill exists: a bill is a row of a table whose primary
-- key is OrderNo alone (every document's master table). Tables are looked up
-- when asked, so documents added later count as well.
create or replace function P_AnyBillExists() returns boolean
    language plpgsql stable as $$
declare
    t record;
    found boolean;
begin
    for t in
        select c.relname
          from pg_constraint k
          join pg_class c on c.oid = k.conrelid
          join pg_namespace n on n.oid = c.relnamespace
          join pg_attribute a on a.attrelid = c.oid and a.attnum = k.conkey[1]
         where k.contype = 'p' and array_length(k.conkey, 1) = 1 and a.attname = 'orderno'
           and n.nspname = current_schema()
    loop
        execute format('select exists (select 1 from %I)', t.relname) into found;
        if found then
            return true;
        end if;
    end loop;
    return false;
end $$;

-- One row while business data exists: the organisation sign can no longer
-- change, since the keys and bill numbers written carry it.
create or replace view V_CheckUsedFlag as select 1 as UsedFlag where P_AnyBillExists();

-- ---- the goods list, the organisation record, labels, import, prices

insert into XTModule (ModuleId, GroupNo, ModuleNo, ModuleName, IsMain) values
(200217, 2002, 'frmGoodsInfo', '商品资料', 1),
(200218, 2002, 'frmOrgan', '本单位信息', 1),
(200219, 2002, 'frmPrintBarcode', '条码打印', 1),
(200220, 2002, 'frmImportBaseInfo', '基础资料导入', 1),
(200221, 2002, 'frmSetGoodsPrice', '设置商品价格', 1)
on conflict (ModuleId) do nothing;

insert into XTFCondition (ModuleNo, FieldsName, CFieldName, DataType, TypeValue, DemandFlag)
select v.ModuleNo, v.FieldsName, v.CFieldName, v.DataType, v.TypeValue, 0
from (values
    ('frmGoodsInfo', 'GoodsCode', '商品编号', 1, 1),
    ('frmGoodsInfo', 'GoodsName', '商品名称', 1, 1),
    ('frmGoodsInfo', 'AutoCode', '商品类别', 4, 21),
    ('frmGoodsInfo', 'BarCode', '条形码', 1, 1),
    ('frmGoodsInfo', 'Model', '型号规格', 1, 1),
    ('frmGoodsInfo', 'ProduceName', '厂家', 1, 1),
    ('frmGoodsInfo', 'PinyinCode', '拼音码', 1, 1)
) v (ModuleNo, FieldsName, CFieldName, DataType, TypeValue)
where not exists (select 1 from XTFCondition c where c.ModuleNo = v.ModuleNo and c.FieldsName = v.FieldsName);

insert into XTTables (TableName, TLevel, TType, SysDefault) values
('JBGoodsBarCode', 3, 1, 0),
('JBGoodsCombine', 3, 1, 0)
on conflict (TableName) do nothing;

-- ---- goods price setting: the prices an operator changes in one grid
insert into XTSqlData (DataNo, Name, DataType, DataSql, ClientUseFlag) values
('SqlSetGoodsPrice', '设置商品价格', '基本资料',
 'Select a.GoodsNo, a.GoodsCode, a.GoodsName, a.Model, a.BaseUnit, a.BRefPrice, a.SRefPrice, a.MaxBPrice,'
 ' a.MinSPrice, a.MemberPrice, a.SPriceLevel1, a.SPriceLevel2, a.SPriceLevel3, a.SPriceLevel4'
 ' From JBGoods a Where %s Order By a.GoodsCode', 1)
on conflict (DataNo) do nothing;

select pg_temp.add_sql_fields('SqlSetGoodsPrice', 'GoodsNo', array[
    'GoodsCode|商品编号|80', 'GoodsName|商品名称|180', 'Model|型号规格|90', 'BaseUnit|基本单位|60',
    'BRefPrice|参考进价|80', 'SRefPrice|参考销价|80', 'MaxBPrice|最高进价|80', 'MinSPrice|最低销价|80',
    'MemberPrice|会员价|80', 'SPriceLevel1|销价一级别|80', 'SPriceLevel2|销价二级别|80',
    'SPriceLevel3|销价三级别|80', 'SPriceLevel4|销价四级别|80', 'GoodsNo|商品内码|0']);

-- ---- labels: the module's default label (60 × 40 mm, goods name, sale price
-- and a Code 128 barcode; made and checked by tests/basedata/goods/test_labels.cpp)
insert into XTReport (ReportName, ModuleNo, Report, IsDefault)
select '商品条码标签', 'frmPrintBarcode', '\x5175656e646f52540100010042010000b133873f0000024878da7d92bd4ec33010c7dfe5e653e5a4b4451901890d214062a8325c1237312471e5180a54790b267656560690781998fb0adca51fe243ad3238c9fd7fe79fce9e434275d640349e43a14d5e7888fa43846b53671041458dd7ee883c01824dae74ea97592a4d5e7320adb830b1356373486cc99077371aa1310f1aa240b55c7654e94b93f90222d50b116afe66f6d8daac39917704c79db9b1428583218e6204afeff80f8c37a99863fe7e2a64576b718bc66aeb40b6b6ae2269a37a4ac176955367d25f1aa33f1a5f8f2f9f6faf8bf7a7c5c7f3f8fc4c4f3a629752294a09b9d46652972508f7ff6bee9ad001b943c137627d0c063850182a566b0a3bbbe8f496235f4f6c45fd905b6bb471cbdc94722d02ebf3de5308a5dc8294243da1b2e16e15b9dcd472da21760f93b3a5e2509c6fc9194a4a2d89b8fd0697acbb2a'::bytea, 1
where not exists (select 1 from XTReport where ModuleNo = 'frmPrintBarcode' and IsDefault = 1);

-- ---- the base-data import: the field lists of the three type trees (the
-- other kinds import into the fields of their lists)
insert into XTSqlData (DataNo, Name, DataType, DataSql, ClientUseFlag) values
('SQLGoodsType', '商品类别资料', '基本资料', 'Select a.* From JBGoodsType a Where %s', 1),
('SQLClientType', '客户类别资料', '基本资料', 'Select a.* From JBClientType a Where %s', 1),
('SQLSupplierType', '供应商类别资料', '基本资料', 'Select a.* From JBSupplierType a Where %s', 1)
on conflict (DataNo) do nothing;

select pg_temp.add_sql_fields(k.DataNo, k.KeyField, k.Specs)
from (values
    ('SQLGoodsType', 'GoodsTypeNo', array['GoodsTypeCode|类别编号|80', 'GoodsTypeName|类别名称|160', 'GoodsTypeNo|类别内码|0']),
    ('SQLClientType', 'TypeNo', array['TypeCode|类别编号|80', 'TypeName|类别名称|160', 'TypeNo|类别内码|0']),
    ('SQLSupplierType', 'SupplierTypeNo',
     array['SupplierTypeCode|类别编号|80', 'SupplierTypeName|类别名称|160', 'SupplierTypeNo|类别内码|0'])
) k (DataNo, KeyField, Specs);
