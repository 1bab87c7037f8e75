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
    GoodsNo  citext not null,
    CGoodsNo citext not null,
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
