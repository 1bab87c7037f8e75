-- The production documents (documents/production): the master plan, the
-- production order, the material issue and return, the production receipt.
-- The SQL texts of their windows and finders with their grid columns, the
-- numbering rows, the modules of the production group with their rights, the
-- fields of their advanced find.
--
-- The helpers (pg_temp.trade_text, trade_fields, trade_modules, trade_find,
-- goods_names, state_names; stock_document, store_names, store_joins,
-- people_names, people_joins, cost_lines, cost_finder_lines) are the purchase
-- and stock scripts', run before this one in the same session.

-- ------------------------------------------------------------------ the master plan (no lines)

-- The goods a header names and their joins, "#" standing for the header's alias.
create or replace function pg_temp.header_goods_names() returns text language sql immutable as $$
    select ', hg.GoodsCode, hg.GoodsName, hg.Model, hg.BaseUnit'
$$;
create or replace function pg_temp.header_goods_joins() returns text language sql immutable as $$
    select ' Left Join JBGoods hg On hg.GoodsNo=#.GoodsNo'
$$;

select pg_temp.trade_text('SQLSCMPlan', '主生产计划单', '单据',
    'Select a.*' || pg_temp.header_goods_names() || ' From SCMPlan a' || replace(pg_temp.header_goods_joins(), '#', 'a'));
select pg_temp.trade_fields('SQLSCMPlan', 'OrderNo', array['OrderNo|单据编号|130', 'OrderDate|单据日期|135',
    'GoodsName|商品名称|140', 'Quantity|计划生产数|80', 'FinishDate|计划完工日期|110']);
-- the finder: OpenQty what production orders may still draw
select pg_temp.trade_text('SQLSelectSCMPlan', '选择主生产计划单', '单据选择',
    'Select a.* From (Select h.*' || pg_temp.header_goods_names()
    || ', IsNull(h.Quantity,0)-IsNull(h.ManuQuantity,0) As OpenQty'
    || ', Case IsNull(h.StopFlag,0) When 1 Then ''已终止'' Else '''' End As StopName' || pg_temp.state_names()
    || ' From SCMPlan h' || replace(pg_temp.header_goods_joins(), '#', 'h') || ') a');
select pg_temp.trade_fields('SQLSelectSCMPlan', 'OrderNo', array['OrderNo|单据编号|130', 'OrderDate|单据日期|135',
    'GoodsCode|商品编号|80', 'GoodsName|商品名称|140', 'Model|规格|80', 'BaseUnit|单位|50', 'Quantity|计划生产数|80',
    'ManuQuantity|已下达数|80', 'OpenQty|未下达数|80', 'FinishDate|计划完工日期|110', 'SaleORder|销售订单|130',
    'StopName|终止|50', 'CheckName|状态|60', 'Operator|制单人|70', 'CheckMan|审核人|70', 'Memo|备注|160']);

-- ------------------------------------------------------------------ the production order

select pg_temp.trade_text('SQLSCManuOrder', '加工单', '单据',
    'Select a.*' || pg_temp.header_goods_names() || pg_temp.people_names() || ' From SCManuOrder a'
    || replace(pg_temp.header_goods_joins() || pg_temp.people_joins(), '#', 'a'));
select pg_temp.trade_fields('SQLSCManuOrder', 'OrderNo', array['OrderNo|单据编号|130', 'OrderDate|单据日期|135',
    'DepartmentName|部门车间|100', 'GoodsName|商品名称|140', 'Quantity|生产数量|80']);
select pg_temp.trade_text('SQLSCManuOrderDetail', '加工单明细', '单据',
    'Select a.*' || pg_temp.goods_names() || ' From SCManuOrderDetail a Left Join JBGoods g On g.GoodsNo=a.GoodsNo');
select pg_temp.trade_fields('SQLSCManuOrderDetail', 'OrderNo', array['GoodsCode|商品编号|90', 'GoodsName|商品名称|160',
    'Model|型号规格|80|r', 'Unit|单位|50', 'UnitQuantity|数量|70', 'Quantity|基本数量|75', 'CKPrice|成本价|75|r',
    'TakeQuantity|已领料|70|r', 'UsedQty|已耗用|70|r', 'MixUnit|混合单位|90|r', 'Memo|备注|140',
    'BaseUnit|基本单位|0|r', 'OrderNo|单据编号|0|r', 'SerialNo|序号|0|r']);
-- the finder: OpenQty not yet received; its lines what is still to issue
-- (OpenTake) and what was issued and not used (Unused)
select pg_temp.trade_text('SQLSelectSCManuOrder', '选择生产单', '单据选择',
    'Select a.* From (Select h.*' || pg_temp.header_goods_names() || pg_temp.people_names()
    || ', IsNull(h.Quantity,0)-IsNull(h.InStoreQty,0) As OpenQty'
    || ', Case IsNull(h.InAllFlag,0) When 1 Then ''已完工'' Else '''' End As InAllName' || pg_temp.state_names()
    || ' From SCManuOrder h' || replace(pg_temp.header_goods_joins() || pg_temp.people_joins(), '#', 'h') || ') a');
select pg_temp.trade_fields('SQLSelectSCManuOrder', 'OrderNo', array['OrderNo|单据编号|130', 'OrderDate|单据日期|135',
    'DepartmentName|部门车间|100', 'GoodsCode|商品编号|80', 'GoodsName|商品名称|140', 'Quantity|生产数量|80',
    'InStoreQty|已入库|70', 'OpenQty|未入库|70', 'BeginDate|开工日期|110', 'EndDate|完工日期|110',
    'MPlanOrderNo|主生产计划|130', 'InAllName|完工|50', 'CheckName|状态|60', 'EmployeeName|生产工人|70',
    'Operator|制单人|70', 'CheckMan|审核人|70', 'Memo|备注|160']);
select pg_temp.trade_text('SQLSelectSCManuOrderDetail', '选择生产单明细', '单据选择',
    'Select a.* From (Select d.*' || pg_temp.goods_names()
    || ', IsNull(d.Quantity,0)-IsNull(d.TakeQuantity,0) As OpenTake'
    || ', IsNull(d.TakeQuantity,0)-IsNull(d.UsedQty,0) As Unused'
    || ' From SCManuOrderDetail d Left Join JBGoods g On g.GoodsNo=d.GoodsNo) a');
select pg_temp.trade_fields('SQLSelectSCManuOrderDetail', 'OrderNo', array['GoodsCode|商品编号|80',
    'GoodsName|商品名称|160', 'Model|型号规格|90', 'BaseUnit|单位|50', 'Quantity|需用数量|70',
    'TakeQuantity|已领料|70', 'OpenTake|未领料|70', 'UsedQty|已耗用|70', 'Unused|未耗用|70', 'OrderNo|单据编号|0']);

-- ------------------------------------------------------------------ issue, return, receipt

-- issue and return: a store, a department, the production-order line of each
-- line (RelatedOrderNo, OrderSerialNo)
select pg_temp.stock_document(k.master, k.caption, k.head, k.head || 'Detail', k.finder, k.finder || 'Detail',
    '选择' || k.caption, pg_temp.store_names(), pg_temp.store_joins(),
    array['StoreName|仓库|100', 'DepartmentName|部门车间|100', 'CKAmount|成本金额|90'],
    array['GoodsCode|商品编号|90', 'GoodsName|商品名称|160', 'Model|型号规格|80|r', 'Unit|单位|50',
          'UnitQuantity|数量|70', 'Quantity|基本数量|75', 'CKPrice|成本价|75|r', 'CKAmount|成本金额|85|r',
          'RelatedOrderNo|生产单号|130|r', 'MixUnit|混合单位|90|r', 'Memo|备注|140', 'BaseUnit|基本单位|0|r',
          'OrderSerialNo|生产单行|0|r'],
    array['StoreName|仓库|100', 'CKAmount|成本金额|90'],
    pg_temp.cost_finder_lines() || 'RelatedOrderNo|生产单号|130'::text)
from (values ('SCTakeMaterial', '领料单', 'SQLSCTakeMaterial', 'SelectSCTakeMaterial'),
             ('SCReturnMaterial', '退料单', 'SQLSCReturnMaterial', 'SelectReturnMaterial')) k (master, caption, head, finder);

-- the receipt: the produced goods into a store at the cost of the material
-- the lines consume from the order's lines (RelateOrderNo, OrderSerialNo)
select pg_temp.stock_document('SCInStoreOrder', '生产验收入库单', 'SQLSCInStoreOrder', 'SQLSCInStoreOrderDetail',
    'SQLSelectSCInStore', 'SQLSelectSCInStoreDetail', '选择生产入库单',
    pg_temp.store_names() || pg_temp.header_goods_names(),
    pg_temp.store_joins() || pg_temp.header_goods_joins(),
    array['StoreName|验收仓库|100', 'ManuOrderNo|生产单号|130', 'GoodsName|商品名称|140', 'Quantity|入库数量|80',
          'CKAmount|成本金额|90'],
    array['GoodsCode|商品编号|90', 'GoodsName|商品名称|160', 'Model|型号规格|80|r', 'Unit|单位|50',
          'UnitQuantity|数量|70', 'Quantity|耗用数量|75', 'TakeQuantity|已领料|70|r', 'UsedQty|已耗用|70|r',
          'CKPrice|成本价|75|r', 'CKAmount|成本金额|85|r', 'MixUnit|混合单位|90|r', 'Memo|备注|140',
          'BaseUnit|基本单位|0|r', 'RelateOrderNo|生产单号|0|r', 'OrderSerialNo|生产单行|0|r'],
    array['StoreName|验收仓库|100', 'ManuOrderNo|生产单号|130', 'GoodsCode|商品编号|80', 'GoodsName|商品名称|140',
          'Quantity|入库数量|80', 'CKPrice|单位成本|80', 'CKAmount|成本金额|90'],
    pg_temp.cost_finder_lines());

-- ------------------------------------------------------------------ numbering

insert into JBBill (BillName, PreNo, OrderNo, BillLine, BillCount) values
('SCMPlan', 'JH', 0, 0, 0),
('SCManuOrder', 'SC', 0, 0, 0),
('SCTakeMaterial', 'LL', 0, 0, 0),
('SCReturnMaterial', 'TL', 0, 0, 0),
('SCInStoreOrder', 'CR', 0, 0, 0)
on conflict (BillName) do nothing;

-- ------------------------------------------------------------------ modules, rights and the advanced find

select pg_temp.trade_modules(2008, '生产管理', array['frmSCMPlan|主生产计划单', 'frmSCManuOrder|加工单',
    'frmSCTakeMaterial|领料单', 'frmReturnMaterial|退料单', 'frmSCInStoreOrder|生产验收入库单']);
-- the bills of materials and planning: an operator opens them only with
-- their open right (the editor of the components, which writes them, too)
select pg_temp.report_modules(2008, '生产管理', array['frmSCBom|物料清单', 'frmSetBom|物料维护',
    'frmSCCBOM|产品结构逆向展开', 'frmQryMaterialAny|物料需求分析', 'frmAutoCreatePlan|销售订单转主生产计划单',
    'frmSCSOmrpBala|销售订单需求整合', 'frmQrySCRequery|需求整合查询', 'frmMRPCalculate|MRP运算']);

-- plan and order: no store; the goods they make
select pg_temp.trade_find(array['frmSCMPlan', 'frmSelectSCMPlan'], '',
    array['frmSCMPlan|GoodsNo|商品|5|10', 'frmSelectSCMPlan|GoodsNo|商品|5|10',
          'frmSCMPlan|FinishDate|计划完工日期|3|2', 'frmSelectSCMPlan|FinishDate|计划完工日期|3|2'], '');
select pg_temp.trade_find(array['frmSCManuOrder', 'frmSelectSCManu'], '',
    array['frmSCManuOrder|GoodsNo|商品|5|10', 'frmSelectSCManu|GoodsNo|商品|5|10',
          'frmSCManuOrder|MPlanOrderNo|主生产计划|1|1', 'frmSelectSCManu|MPlanOrderNo|主生产计划|1|1'], '');
select pg_temp.trade_find(array['frmSCTakeMaterial', 'frmSelectSCTakeMaterial', 'frmReturnMaterial',
        'frmSelectReturnMaterial', 'frmSCInStoreOrder', 'frmSelectSCInstore'],
    'StoreNo|仓库|13',
    array['frmSCInStoreOrder|ManuOrderNo|生产单号|1|1', 'frmSelectSCInstore|ManuOrderNo|生产单号|1|1',
          'frmSCInStoreOrder|GoodsNo|商品|5|10', 'frmSelectSCInstore|GoodsNo|商品|5|10'],
    'CKAmount|成本金额');

-- ------------------------------------------------------------------ bills of materials

-- Every save of components takes this lock first (the components editor, the
-- goods editor), so that two workstations never close a cycle together: the
-- second saves after the first and its check sees the first's rows.
create or replace function P_LockBom() returns void language sql as $$
    select pg_advisory_xact_lock(hashtext('JBGoodsCombine'))
$$;

-- Refuses the components of goods pGoodsNo (as stored now, in the caller's
-- transaction) when one of them contains the goods itself, directly or over
-- further levels: a cycle would make every explosion endless.
drop function if exists P_CheckBomCycle(citext);
create or replace function P_CheckBomCycle(pGoodsNo text) returns void language plpgsql as $$
declare
    offending citext;
begin
    with recursive down(top, g, path) as (
        select c.CGoodsNo, c.CGoodsNo, array[c.CGoodsNo]
          from JBGoodsCombine c where c.GoodsNo = pGoodsNo
        union all
        select d.top, c.CGoodsNo, d.path || c.CGoodsNo
          from down d join JBGoodsCombine c on c.GoodsNo = d.g
         where d.g <> pGoodsNo and not c.CGoodsNo = any(d.path)
    )
    select top into offending from down where g = pGoodsNo limit 1;
    if offending is not null then
        raise exception '商品《%》已直接或间接包含《%》，不能作为它的物料！',
            coalesce((select GoodsName from JBGoods where GoodsNo = offending), offending),
            coalesce((select GoodsName from JBGoods where GoodsNo = pGoodsNo), pGoodsNo)
            using errcode = 'QR001';
    end if;
end $$;

-- The explosion of every goods with components whose code and name contain
-- the texts given (empty: any; matched as typed, "%" and "_" included), depth
-- first in tree order: the top goods, the level (0 the top), a sort key that
-- orders the rows as the tree shows them, the goods' columns, the quantity
-- per unit of the direct parent and its loss rate, the quantity per unit of
-- the top, and CycleFlag 1 on a goods already on its path (not expanded).
create or replace function Expand(pGoodsCode citext default '', pGoodsName citext default '')
returns table (TopGoodsNo citext, LevelNo integer, SortKey text, GoodsNo citext, GoodsCode citext, GoodsName citext,
               Model citext, BaseUnit citext, Quantity numeric, LoseRate numeric, TotalQty numeric, CycleFlag integer)
language sql stable set work_mem = '32MB' as $$
    with recursive tops as (
        select distinct c.GoodsNo
          from JBGoodsCombine c join JBGoods g on g.GoodsNo = c.GoodsNo
         where strpos(g.GoodsCode, coalesce(pGoodsCode, '')) > 0 and strpos(coalesce(g.GoodsName, ''), coalesce(pGoodsName, '')) > 0
    ),
    tree(top, lvl, sortkey, g, qty, lose, total, path, cyc) as (
        select t.GoodsNo, 0, array[coalesce(j.GoodsCode, t.GoodsNo)::text], t.GoodsNo, null::numeric,
               null::numeric, 1::numeric, array[lower(t.GoodsNo::text)], false
          from tops t left join JBGoods j on j.GoodsNo = t.GoodsNo
        union all
        select p.top, p.lvl + 1, p.sortkey || coalesce(j.GoodsCode, c.CGoodsNo)::text, c.CGoodsNo,
               c.Quantity, c.LoseRate, p.total * coalesce(c.Quantity, 0), p.path || lower(c.CGoodsNo::text),
               lower(c.CGoodsNo::text) = any(p.path)
          from tree p
          join JBGoodsCombine c on c.GoodsNo = p.g
          left join JBGoods j on j.GoodsNo = c.CGoodsNo
         where not p.cyc
    )
    select t.top, t.lvl, array_to_string(t.sortkey, '/'), t.g, j.GoodsCode, j.GoodsName, j.Model, j.BaseUnit, t.qty, t.lose, t.total,
           case when t.cyc then 1 else 0 end
      from tree t left join JBGoods j on j.GoodsNo = t.g
     order by t.sortkey
$$;

-- ------------------------------------------------------------------ planning tables

alter table XSOrderDetail add column if not exists PlanFlag smallint default 0;

-- An MRP run: its boxes 考虑安全库存 (SafeFlag) and 考虑损耗率 (LoseFlag).
create table if not exists SCMrp (OrderNo text collate "C" primary key);
alter table SCMrp add column if not exists OrderDate timestamp, add column if not exists Operator citext,
    add column if not exists SafeFlag smallint default 0, add column if not exists LoseFlag smallint default 0;
-- Its rows: per chosen plan its production (计划生产需求, BillOrderNo the plan);
-- per netted goods its opening stock, events, material needs (物料需求, naming
-- the plan they derive from) and suggestions (建议生产 / 建议采购), with the
-- goods' level in the run.
create table if not exists SCMrpDetail (OrderNo text collate "C" not null, SerialNo integer not null,
                                        primary key (OrderNo, SerialNo));
alter table SCMrpDetail add column if not exists GoodsNo text collate "C", add column if not exists Quantity t_qty,
    add column if not exists OrderName citext, add column if not exists BillOrderNo text collate "C",
    add column if not exists WorkDate timestamp, add column if not exists InOutFlag smallint default 0,
    add column if not exists LevelNo integer default 0;
-- The demand consolidation's rows: IsZhengHe 0 the latest run of a goods, 1
-- its confirmed result; ID the order of the walk, RunID the run that wrote them.
create table if not exists SCMrpPlanBala (ID integer generated by default as identity primary key);
alter table SCMrpPlanBala add column if not exists GoodsNo text collate "C", add column if not exists WorkDate timestamp,
    add column if not exists OrderName citext, add column if not exists OrderNo text collate "C",
    add column if not exists IsZhengHe smallint default 0, add column if not exists InOutFlag smallint default 0,
    add column if not exists Quantity t_qty, add column if not exists IsSafe smallint default 0,
    add column if not exists RunID bigint;
create index if not exists SCMrpPlanBala_Goods on SCMrpPlanBala (GoodsNo, IsZhengHe);
create sequence if not exists SCMrpRun_seq;

insert into XTTables (TableName, TLevel, TType, SysDefault)
values ('SCMrpDetail', 6, 0, 0), ('SCMrp', 5, 0, 0), ('SCMrpPlanBala', 5, 0, 0)
on conflict (TableName) do nothing;

insert into JBBill (BillName, PreNo, OrderNo, BillLine, BillCount) values ('MrpCal', 'MR', 0, 0, 0)
on conflict (BillName) do nothing;

-- The lines a run of this connection leaves out of the sales demand (listed
-- and not chosen): each connection its own.
create or replace function P_MrpExclusions() returns void language sql as $$
    create temp table if not exists SCMrpOrder_Temp (OrderNo text collate "C", SerialNo integer)
$$;

-- ------------------------------------------------------------------ planning functions

-- The open sales-order lines of combination goods not yet planned: audited
-- orders neither stopped, finished, red nor reversed; delivery (else order)
-- date from BeginDate to EndDate by day; number and goods code containing the
-- texts given; only lines of goods marked 可拆分/组装 (CombineFlag 1), which
-- alone can be planned. PQuantity proposes the open remainder, FinishDate the
-- delivery date, or today when the order has none or it has passed.
create or replace function P_AutoCreatePlan(BeginDate timestamp, EndDate timestamp, ORderNo citext, GoodsCode citext)
returns table (btSelect integer, OrderDate timestamp, DeliveryDate timestamp, OrderNo citext, SerialNo integer,
               GoodsNo citext, GoodsCode citext, GoodsName citext, Model citext, BaseUnit citext, Quantity numeric,
               PQuantity numeric, FinishDate timestamp)
language sql stable as $$
    select 0, h.OrderDate, coalesce(h.DeliveryDate, h.OrderDate), d.OrderNo, d.SerialNo, d.GoodsNo, g.GoodsCode,
           g.GoodsName, g.Model, g.BaseUnit, d.Quantity, coalesce(d.Quantity, 0) - coalesce(d.OutStoreQty, 0),
           -- finished for the delivery; today where the order has no delivery
           -- date or it has passed
           case when h.DeliveryDate::date >= getdate()::date then date_trunc('day', h.DeliveryDate)
                else date_trunc('day', getdate()) end
      from XSOrderDetail d
      join XSOrder h on h.OrderNo = d.OrderNo
      join JBGoods g on g.GoodsNo = d.GoodsNo
     where h.CheckFlag = 1 and coalesce(h.StopFlag, 0) = 0 and coalesce(h.FinishFlag, 0) = 0
       and coalesce(h.RedFlag, 0) = 0 and coalesce(h.HasRed, 0) = 0
       and coalesce(g.CombineFlag, 0) = 1 and coalesce(g.StopFlag, 0) = 0
       and coalesce(d.Quantity, 0) - coalesce(d.OutStoreQty, 0) > 0
       and coalesce(d.PlanFlag, 0) <> 1
       and coalesce(h.DeliveryDate, h.OrderDate)::date between P_AutoCreatePlan.BeginDate::date and P_AutoCreatePlan.EndDate::date
       and strpos(d.OrderNo::citext, coalesce(P_AutoCreatePlan.ORderNo, '')) > 0
       and strpos(coalesce(g.GoodsCode, ''), coalesce(P_AutoCreatePlan.GoodsCode, '')) > 0
     order by coalesce(h.DeliveryDate, h.OrderDate), d.OrderNo, d.SerialNo
$$;

-- The dated supply (InOutFlag 0) and demand (1) of goods, what is still open
-- on each document, by day: sales orders (the lines the connection's run
-- leaves out skipped when pExclusions), production orders' material still to
-- issue, purchase orders, production orders' goods, master plans (those of
-- pSkipPlans skipped). In date order, supply before demand.
drop function if exists P_MrpEvents(citext[], citext[], boolean);
drop function if exists P_MrpEvents(text[], text[], boolean);
create function P_MrpEvents(pGoods text[], pSkipPlans text[] default null, pExclusions boolean default true)
returns table (GoodsNo text, WorkDate timestamp, OrderName citext, OrderNo text, InOutFlag integer, Quantity numeric)
language plpgsql as $$
begin
    perform P_MrpExclusions();
    return query
    select e.g, e.d, e.n, e.o, e.f, e.q from (
        select d.GoodsNo g, date_trunc('day', coalesce(h.DeliveryDate, h.OrderDate)) d, '销售订单'::citext n,
               d.OrderNo o, 1 f, coalesce(d.Quantity, 0) - coalesce(d.OutStoreQty, 0) q
          from XSOrderDetail d join XSOrder h on h.OrderNo = d.OrderNo
         where d.GoodsNo = any(pGoods) and h.CheckFlag = 1 and coalesce(h.StopFlag, 0) = 0
           and coalesce(h.FinishFlag, 0) = 0 and coalesce(h.RedFlag, 0) = 0 and coalesce(h.HasRed, 0) = 0
           and not (pExclusions and exists (select 1 from SCMrpOrder_Temp x
                                              where x.OrderNo = d.OrderNo and x.SerialNo = d.SerialNo))
        union all
        select d.GoodsNo, date_trunc('day', h.BeginDate), '加工单领料', d.OrderNo, 1,
               coalesce(d.Quantity, 0) - coalesce(d.TakeQuantity, 0)
          from SCManuOrderDetail d join SCManuOrder h on h.OrderNo = d.OrderNo
         where d.GoodsNo = any(pGoods) and h.CheckFlag = 1 and coalesce(h.InAllFlag, 0) = 0
        union all
        select d.GoodsNo, date_trunc('day', coalesce(h.DeliveryDate, h.OrderDate)), '进货订单', d.OrderNo, 0,
               coalesce(d.Quantity, 0) - coalesce(d.InStoreQty, 0)
          from JHOrderDetail d join JHOrder h on h.OrderNo = d.OrderNo
         where d.GoodsNo = any(pGoods) and h.CheckFlag = 1 and coalesce(h.StopFlag, 0) = 0
           and coalesce(h.FinishFlag, 0) = 0 and coalesce(h.RedFlag, 0) = 0 and coalesce(h.HasRed, 0) = 0
        union all
        select h.GoodsNo, date_trunc('day', h.EndDate), '加工单', h.OrderNo, 0,
               coalesce(h.Quantity, 0) - coalesce(h.InStoreQty, 0)
          from SCManuOrder h
         where h.GoodsNo = any(pGoods) and h.CheckFlag = 1
        union all
        select h.GoodsNo, date_trunc('day', h.FinishDate), '主生产计划单', h.OrderNo, 0,
               coalesce(h.Quantity, 0) - coalesce(h.ManuQuantity, 0)
          from SCMPlan h
         where h.GoodsNo = any(pGoods) and coalesce(h.StopFlag, 0) = 0
           and not (h.OrderNo = any(coalesce(pSkipPlans, '{}'::text[])))
    ) e
    where e.q > 0
    order by e.g, e.d, e.f, e.n, e.o;
end $$;

drop function if exists P_MrpCalSCPlan(citext);
create or replace function P_MrpCalSCPlan(pGoodsNo text)
returns table (WorkDate timestamp, OrderName citext, OrderNo citext, InOutFlag integer, Quantity numeric)
language sql as $$
    select e.WorkDate, e.OrderName, e.OrderNo, e.InOutFlag, e.Quantity from P_MrpEvents(array[pGoodsNo]) e
$$;

-- The planning stock of goods: their stock in the stores that count for
-- planning (MrpFlag 1).
drop function if exists P_MrpStock(citext[]);
create or replace function P_MrpStock(pGoods text[])
returns table (GoodsNo citext, Quantity numeric) language sql stable as $$
    select c.GoodsNo, sum(coalesce(c.Quantity, 0))
      from CKCurrStore c join JBStore s on s.StoreNo = c.StoreNo
     where c.GoodsNo = any(pGoods) and coalesce(s.MrpFlag, 0) = 1
     group by c.GoodsNo
$$;

-- The sums of one goods' consolidation rows of a state dated from BeginDate
-- to EndDate by day: sales-order demand, other demand, planned receipts (the
-- opening stock and the suggestions apart), suggested production.
drop function if exists P_GetTSStoreQty(citext, timestamp, timestamp, integer);
create or replace function P_GetTSStoreQty(pGoodsNo text, BeginDate timestamp, EndDate timestamp, IsZhengHe integer)
returns table (OrderNeedQty numeric, OtherNeedQty numeric, PlanReciveQty numeric, SCQty numeric)
language sql stable as $$
    select coalesce(sum(b.Quantity) filter (where b.InOutFlag = 1 and b.OrderName = '销售订单'), 0),
           coalesce(sum(b.Quantity) filter (where b.InOutFlag = 1 and b.OrderName <> '销售订单'), 0),
           coalesce(sum(b.Quantity) filter (where b.InOutFlag = 0 and b.OrderName not in ('期初库存', '建议生产')), 0),
           coalesce(sum(b.Quantity) filter (where b.OrderName = '建议生产'), 0)
      from SCMrpPlanBala b
     where b.GoodsNo = pGoodsNo and coalesce(b.IsZhengHe, 0) = P_GetTSStoreQty.IsZhengHe
       and b.WorkDate::date between BeginDate::date and EndDate::date
$$;

-- The master plans open for an MRP run: audited, not stopped, with a quantity
-- not yet taken into production orders (earlier runs do not count).
create or replace function P_MrpPlanORder()
returns table (btSelect integer, PlanDate timestamp, FinishDate timestamp, OrderNo citext, GoodsNo citext,
               GoodsCode citext, GoodsName citext, Model citext, BaseUnit citext, Quantity numeric)
language sql stable as $$
    select 0, p.OrderDate, p.FinishDate, p.OrderNo, p.GoodsNo, g.GoodsCode, g.GoodsName, g.Model, g.BaseUnit,
           coalesce(p.Quantity, 0) - coalesce(p.ManuQuantity, 0)
      from SCMPlan p left join JBGoods g on g.GoodsNo = p.GoodsNo
     where p.CheckFlag = 1 and coalesce(p.StopFlag, 0) = 0 and coalesce(p.Quantity, 0) - coalesce(p.ManuQuantity, 0) > 0
     order by p.FinishDate, p.OrderNo
$$;

-- ------------------------------------------------------------------ planning texts

-- the tree's tops: goods with components
select pg_temp.trade_text('SQLQrySCBOM', '物料清单', '报表',
    'Select a.* From (Select Distinct c.GoodsNo, g.GoodsCode, g.GoodsName, g.Model, g.BaseUnit From JBGoodsCombine c'
    || ' Join JBGoods g On g.GoodsNo=c.GoodsNo) a');
select pg_temp.trade_fields('SQLQrySCBOM', 'GoodsNo', array['GoodsCode|成品编号|90', 'GoodsName|成品名称|160',
    'Model|规格|80', 'BaseUnit|单位|50', 'GoodsNo|商品|0']);

-- where-used: one row per component and each goods above it, over all levels
-- (LevelNo 1 its direct parent), a goods already on the path not followed
select pg_temp.trade_text('SQLQryCSCBOM', '产品结构逆向展开', '报表',
    'Select a.* From (With Recursive up(c, p, lvl, qty, total, path) As ('
    || ' Select CGoodsNo, GoodsNo, 1, Quantity, Quantity::numeric, Array[CGoodsNo, GoodsNo]::text[] From JBGoodsCombine'
    || ' Union All Select u.c, b.GoodsNo, u.lvl + 1, b.Quantity, u.total * Coalesce(b.Quantity, 0), u.path || b.GoodsNo'
    || ' From up u Join JBGoodsCombine b On b.CGoodsNo = u.p Where Not b.GoodsNo = Any(u.path))'
    || ' Select g.GoodsCode, g.GoodsName, g.Model, g.BaseUnit, u.lvl As LevelNo, pg.GoodsCode As ParentCode,'
    || ' pg.GoodsName As ParentName, u.qty As Quantity, u.total As TotalQty'
    || ' From up u Left Join JBGoods g On g.GoodsNo = u.c Left Join JBGoods pg On pg.GoodsNo = u.p) a');
select pg_temp.trade_fields('SQLQryCSCBOM', 'GoodsCode', array['GoodsCode|半成品编号|90', 'GoodsName|半成品名称|160',
    'Model|规格|80', 'BaseUnit|单位|50', 'LevelNo|层次|50', 'ParentCode|上级编号|90', 'ParentName|上级名称|160',
    'Quantity|单位用量|80', 'TotalQty|累计用量|80']);

-- the material needs of the MRP runs, per run and netted goods
select pg_temp.trade_text('SQLQryMaterialAny', '物料需求分析', '报表',
    'Select a.* From (Select r.OrderNo, r.OrderDate, d.GoodsNo, g.GoodsCode, g.GoodsName, g.Model, g.BaseUnit,'
    || ' Max(d.LevelNo) As LevelNo,'
    || ' Sum(Case When d.OrderName=''物料需求'' Then d.Quantity Else 0 End) As MaterialQty,'
    || ' Sum(Case When d.OrderName=''期初库存'' Then d.Quantity Else 0 End) As StQty,'
    || ' Sum(Case When d.OrderName In (''建议生产'', ''建议采购'') Then d.Quantity Else 0 End) As DiffQty,'
    || ' Case When Exists (Select 1 From JBGoodsCombine x Where x.GoodsNo=d.GoodsNo) Then ''生产'' Else ''采购'' End As KindName,'
    || ' Case When IsNull(g.StopFlag,0)=1 Then ''已停用'' Else '''' End As StopName'
    || ' From SCMrpDetail d Join SCMrp r On r.OrderNo=d.OrderNo Left Join JBGoods g On g.GoodsNo=d.GoodsNo'
    || ' Where Exists (Select 1 From SCMrpDetail o Where o.OrderNo=d.OrderNo And o.GoodsNo=d.GoodsNo And o.OrderName=''期初库存'')'
    || ' Group By r.OrderNo, r.OrderDate, d.GoodsNo, g.GoodsCode, g.GoodsName, g.Model, g.BaseUnit, g.StopFlag) a');
select pg_temp.trade_fields('SQLQryMaterialAny', 'OrderNo', array['OrderNo|单据编号|130', 'OrderDate|运算日期|135',
    'GoodsCode|商品编号|90', 'GoodsName|商品名称|160', 'Model|规格|80', 'BaseUnit|单位|50', 'LevelNo|层次|50',
    'MaterialQty|物料需求|90', 'StQty|期初库存|90', 'DiffQty|建议数量|90', 'KindName|建议|50', 'StopName|停用|60']);
