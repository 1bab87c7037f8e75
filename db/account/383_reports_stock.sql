-- The stock reports (reports/stock): the in/out summary by goods and its
-- movement detail, the current stock, the monthly sales report and the new
-- goods' statistics; the two stock alarms are the report bases' texts
-- (370_report_bases.sql). The helpers are those of 381_reports_documents.sql.
--
-- Every stock movement of an audited bill is one row of V_CKMovement, with the
-- bill's kind (OrderType: the document a row opens), the movement's type as
-- the stock reports name it, and its quantity and amount in or out at the
-- movement's cost: purchase receipts at their price before tax (the price the
-- cost takes them in at), every other movement at the cost its line carries
-- (CKAmount). Red copies have negative quantities and net out the bills they
-- reverse. Kind: 1 purchases and their returns, 2 sales and their returns,
-- 3 every other movement, 4 the revaluations (CKRevalue, "成本调整": what a
-- store's stock gained or lost in value without moving, one row per bill,
-- store and goods, no quantity). A stock-taking line moves its difference in
-- (盘盈) or out (盘亏); a line counted as the books had it moves nothing.

-- The branches of the movements, one per kind of bill and side: the table (a)
-- with its lines (d) or its header's goods, the store, the goods, the kind,
-- the document's kind (OrderType) and the movement's type, the quantity and
-- amount in and out, and what else a row meets besides its bill's audit.
create or replace function pg_temp.stock_branches()
returns table (n integer, t text, lines boolean, store text, goods text, kind integer, ordertype text, type text,
               inq text, ina text, outq text, outa text, cond text) language sql immutable as $$
    select n, t, lines, store, goods, kind, ordertype, type, inq, ina, outq, outa,
           case when t in ('CKCheck', 'CKWholeCheck') then 'Coalesce(d.Quantity,0)<>0' end
    from (values
        (1, 'CKJHCheck', true, 'a.StoreNo', 'd.GoodsNo', 1,
         'case when a.InOutTypeNo = 2 then ''采购退货出库单'' else ''采购收货入库单'' end',
         'case when a.InOutTypeNo = 2 then ''进货退货'' else ''进货收货'' end',
         'case when a.InOutTypeNo = 2 then 0 else d.Quantity end',
         'case when a.InOutTypeNo = 2 then 0 else Coalesce(d.BuyAmount, Round(d.Quantity * d.Price, 2)) end',
         'case when a.InOutTypeNo = 2 then d.Quantity else 0 end',
         'case when a.InOutTypeNo = 2 then Coalesce(d.BuyAmount, Round(d.Quantity * d.Price, 2)) else 0 end'),
        (2, 'CKXSCheck', true, 'a.StoreNo', 'd.GoodsNo', 2,
         'case when a.InOutTypeNo = 2 then ''销售退货入库单'' else ''销售发货出库单'' end',
         'case when a.InOutTypeNo = 2 then ''销售退货'' else ''销售出货'' end',
         'case when a.InOutTypeNo = 2 then d.Quantity else 0 end',
         'case when a.InOutTypeNo = 2 then Coalesce(d.CKAmount, Round(d.Quantity * d.CKPrice, 2)) else 0 end',
         'case when a.InOutTypeNo = 2 then 0 else d.Quantity end',
         'case when a.InOutTypeNo = 2 then 0 else Coalesce(d.CKAmount, Round(d.Quantity * d.CKPrice, 2)) end'),
        (3, 'CKInitStore', true, 'a.StoreNo', 'd.GoodsNo', 3, '''期初库存录入单''', '''期初录入''',
         'd.Quantity', 'Coalesce(d.CKAmount, 0)', '0', '0'),
        (4, 'CKMove', true, 'a.OutStoreNo', 'd.GoodsNo', 3, '''调拨单''', '''调拨出库''',
         '0', '0', 'd.Quantity', 'Coalesce(d.CKAmount, 0)'),
        (5, 'CKMove', true, 'a.InStoreNo', 'd.GoodsNo', 3, '''调拨单''', '''调拨入库''',
         'd.Quantity', 'Coalesce(d.CKAmount, 0)', '0', '0'),
        (6, 'CKOtherInOut', true, 'a.StoreNo', 'd.GoodsNo', 3, '''其他收发货单''',
         'case when Coalesce(a.InOutFlag, 0) = 1 then ''其他出库'' else ''其他入库'' end',
         'case when Coalesce(a.InOutFlag, 0) = 1 then 0 else d.Quantity end',
         'case when Coalesce(a.InOutFlag, 0) = 1 then 0 else Coalesce(d.CKAmount, 0) end',
         'case when Coalesce(a.InOutFlag, 0) = 1 then d.Quantity else 0 end',
         'case when Coalesce(a.InOutFlag, 0) = 1 then Coalesce(d.CKAmount, 0) else 0 end'),
        (7, 'CKCombine', false, 'a.StoreNo', 'a.GoodsNo', 3, '''组装单''', '''组装入库''',
         'a.Quantity', 'Coalesce(a.CKAmount, 0)', '0', '0'),
        (8, 'CKCombine', true, 'a.StoreNo', 'd.GoodsNo', 3, '''组装单''', '''组装出库''',
         '0', '0', 'd.Quantity', 'Coalesce(d.CKAmount, 0)'),
        (9, 'CKDepart', false, 'a.StoreNo', 'a.GoodsNo', 3, '''拆卸单''', '''拆分出库''',
         '0', '0', 'a.Quantity', 'Coalesce(a.CKAmount, 0)'),
        (10, 'CKDepart', true, 'a.StoreNo', 'd.GoodsNo', 3, '''拆卸单''', '''拆分入库''',
         'd.Quantity', 'Coalesce(d.CKAmount, 0)', '0', '0'),
        (11, 'CKLose', true, 'a.StoreNo', 'd.GoodsNo', 3, '''报损单''', '''报损出库''',
         '0', '0', 'd.Quantity', 'Coalesce(d.CKAmount, 0)'),
        (12, 'CKCheck', true, 'a.StoreNo', 'd.GoodsNo', 3, '''盘点单(方法一)''',
         'case when d.Quantity < 0 then ''盘亏出库'' else ''盘盈入库'' end',
         'greatest(d.Quantity, 0)', 'case when d.Quantity < 0 then 0 else Coalesce(d.CKAmount, 0) end',
         'greatest(-d.Quantity, 0)', 'case when d.Quantity < 0 then -Coalesce(d.CKAmount, 0) else 0 end'),
        (13, 'CKWholeCheck', true, 'a.StoreNo', 'd.GoodsNo', 3, '''盘点单(方法二)''',
         'case when d.Quantity < 0 then ''盘亏出库'' else ''盘盈入库'' end',
         'greatest(d.Quantity, 0)', 'case when d.Quantity < 0 then 0 else Coalesce(d.CKAmount, 0) end',
         'greatest(-d.Quantity, 0)', 'case when d.Quantity < 0 then -Coalesce(d.CKAmount, 0) else 0 end'),
        (14, 'SCTakeMaterial', true, 'a.StoreNo', 'd.GoodsNo', 3, '''领料单''', '''生产加工领料''',
         '0', '0', 'd.Quantity', 'Coalesce(d.CKAmount, 0)'),
        (15, 'SCReturnMaterial', true, 'a.StoreNo', 'd.GoodsNo', 3, '''退料单''', '''生产加工退料''',
         'd.Quantity', 'Coalesce(d.CKAmount, 0)', '0', '0'),
        (16, 'SCInStoreOrder', false, 'a.StoreNo', 'a.GoodsNo', 3, '''生产验收入库单''', '''生产加工验收入库''',
         'a.Quantity', 'Coalesce(a.CKAmount, 0)', '0', '0'),
        -- the revaluations of each bill, store and goods: a gain in, a loss out
        (17, '(Select r.OrderKind, r.OrderNo, r.OrderDate, r.StoreNo, r.GoodsNo, Sum(r.Amount) As Amount,'
             || ' Null::citext As DepartmentNo, Null::citext As EmployeeNo, 1 As CheckFlag From CKRevalue r'
             || ' Group By r.OrderKind, r.OrderNo, r.OrderDate, r.StoreNo, r.GoodsNo Having Sum(r.Amount)<>0)',
         false, 'a.StoreNo', 'a.GoodsNo', 4,
         'case a.OrderKind when ''ckjhcheck'' then ''采购收货入库单'' when ''ckxscheck'' then ''销售发货出库单'''
         || ' when ''ckinitstore'' then ''期初库存录入单'' when ''ckmove'' then ''调拨单'''
         || ' when ''ckotherinout'' then ''其他收发货单'' when ''ckcombine'' then ''组装单'''
         || ' when ''ckdepart'' then ''拆卸单'' when ''cklose'' then ''报损单'' when ''ckcheck'' then ''盘点单(方法一)'''
         || ' when ''ckwholecheck'' then ''盘点单(方法二)'' when ''sctakematerial'' then ''领料单'''
         || ' when ''screturnmaterial'' then ''退料单'' when ''scinstoreorder'' then ''生产验收入库单'''
         || ' when ''ckadjustpc'' then ''成本调价单'' when ''jhorder'' then ''进货订单'''
         || ' when ''jhreorder'' then ''进货退回单'' when ''xsorder'' then ''销售订单'''
         || ' when ''xsreorder'' then ''销售退回单'' end',
         '''成本调整''', '0', 'greatest(a.Amount, 0)', '0', 'greatest(-a.Amount, 0)')
    ) v (n, t, lines, store, goods, kind, ordertype, type, inq, ina, outq, outa)
$$;

-- The revaluations row by row, as a branch's table: what a sum of them needs
-- (a bill's rows of one store and goods that net to nothing add nothing), not
-- grouped by bill as the movements list them. p_Where narrows the rows.
create or replace function pg_temp.stock_revaluation_rows(p_Where text default null) returns text
language sql immutable as $$
    select '(Select r.OrderDate, r.StoreNo, r.GoodsNo, r.Amount, Null::citext As DepartmentNo,'
        || ' Null::citext As EmployeeNo, 1 As CheckFlag From CKRevalue r' || coalesce(' Where ' || p_Where, '') || ')'
$$;

-- The movements as one text: every column (p_Full, the view) or only what the
-- summaries add up (the revaluations row by row).
create or replace function pg_temp.stock_movements(p_Full boolean) returns text language sql immutable as $$
    select string_agg(
        'select ' || case when p_Full
            then 'a.OrderNo, (' || b.ordertype || ')::citext as OrderType, (' || b.type || ')::citext as Type, '
            else '' end
        || 'a.OrderDate, ' || b.store || ' as StoreNo, '
        -- (a revaluation after the lines of its bill)
        || case when p_Full then (case when b.lines then 'd.SerialNo' when b.kind = 4 then '2147483647' else '0' end)
                                 || ' as SerialNo, ' else '' end
        || b.goods || ' as GoodsNo, a.DepartmentNo, a.EmployeeNo, ' || b.kind || '::smallint as Kind, '
        || '(' || b.inq || ')::numeric as InQty, (' || b.ina || ')::numeric as InAmount, '
        || '(' || b.outq || ')::numeric as OutQty, (' || b.outa || ')::numeric as OutAmount'
        || ' from ' || case when b.kind = 4 and not p_Full then pg_temp.stock_revaluation_rows() else b.t end || ' a'
        || case when b.lines then ' join ' || b.t || 'Detail d on d.OrderNo = a.OrderNo' else '' end
        || ' where a.CheckFlag = 1' || coalesce(' and ' || b.cond, ''), ' union all ' order by b.n)
    from pg_temp.stock_branches() b
$$;

do $$ begin execute 'create or replace view V_CKMovement as ' || pg_temp.stock_movements(true); end $$;

-- What the stock reports ask about: the store, department and salesman by
-- name, the goods by a part of their code or name, their type (AutoCode) or
-- type name, their brand (empty: any; a test left empty drops out of the
-- server's plan). The goods asked about are read once (stock_goods, or
-- p_Picked: a query of the CTE a text reads them into), the movements then
-- by their goods.
create or replace function pg_temp.stock_goods_tests() returns text[] language sql immutable as $$
    select array[':GoodsCode::citext', pg_temp.report_contains('k.GoodsCode', ':GoodsCode'),
                 ':GoodsName::citext', pg_temp.report_contains('k.GoodsName', ':GoodsName'),
                 ':GoodsTypeCode::citext', 'left(kt.AutoCode, length(:GoodsTypeCode::citext)) = :GoodsTypeCode::citext',
                 ':GoodsTypeName::citext', 'strpos(kt.GoodsTypeName, :GoodsTypeName::citext) > 0',
                 ':BrandNAme::citext', 'k.BrandNo In (Select b.BrandNo From JBBrand b Where b.BrandName = :BrandNAme::citext)']
$$;
create or replace function pg_temp.stock_goods() returns text language sql immutable as $$
    select pg_temp.report_picked('k.GoodsNo', 'JBGoods k Left Join JBGoodsType kt On kt.GoodsTypeNo=k.GoodsTypeNo',
                                 pg_temp.stock_goods_tests())
$$;
create or replace function pg_temp.stock_filters(p_Goods text, p_Picked text default null)
returns text language sql immutable as $$
    select ' And (:StoreName::citext = '''' Or t.StoreName = :StoreName::citext)'
        || ' And (:DepartmentName::citext = '''' Or dp.DepartmentName = :DepartmentName::citext)'
        || ' And (:EmployeeName::citext = '''' Or e.EmployeeName = :EmployeeName::citext)'
        || ' And ' || pg_temp.report_pick(p_Goods, coalesce(p_Picked, pg_temp.stock_goods()), pg_temp.stock_goods_tests())
$$;

-- in - out as SQL, leaving out a side that is 0
create or replace function pg_temp.stock_net(p_In text, p_Out text) returns text language sql immutable as $$
    select case when p_Out = '0' then p_In when p_In = '0' then '-(' || p_Out || ')'
                else '(' || p_In || ')-(' || p_Out || ')' end
$$;

-- The in/out summary's sums, one pass per branch of the movements: each
-- branch's movements up to p_Until summed by goods, before the first day (B*)
-- and in the period by category: purchases net of returns (Buy*), other
-- receipts (NotBuy*), sales net of returns (Sale*), other issues (NotSale*),
-- revaluations (AdjA); a category a branch cannot move is 0 without a sum.
-- The goods asked about are those of the text's CTE kg (stock_goods), read
-- once for every branch. A revaluation is a movement (Moves) by its bill,
-- store and goods when they net to something; only "只显示本期发生过业务的商品"
-- (ShowExecute) asks, and only of the period: else the rows are summed as
-- they stand.
create or replace function pg_temp.stock_sums(p_Until text) returns text language sql immutable as $$
    select string_agg(
        'Select ' || b.goods || ' As GoodsNo'
        || format(', Sum(%s) Filter (Where %s) As BQ, Sum(%s) Filter (Where %s) As BA',
                  pg_temp.stock_net(b.inq, b.outq), q.before, pg_temp.stock_net(b.ina, b.outa), q.before)
        || case when b.kind = 1 then format(', Sum(%s) Filter (Where %s) As BuyQ, Sum(%s) Filter (Where %s) As BuyA',
                    pg_temp.stock_net(b.inq, b.outq), q.period, pg_temp.stock_net(b.ina, b.outa), q.period)
                else ', 0 As BuyQ, 0 As BuyA' end
        || case when b.kind = 3 and b.inq <> '0'
                then format(', Sum(%s) Filter (Where %s) As NotBuyQ, Sum(%s) Filter (Where %s) As NotBuyA',
                    b.inq, q.period, b.ina, q.period)
                else ', 0 As NotBuyQ, 0 As NotBuyA' end
        || case when b.kind = 2 then format(', Sum(%s) Filter (Where %s) As SaleQ, Sum(%s) Filter (Where %s) As SaleA',
                    pg_temp.stock_net(b.outq, b.inq), q.period, pg_temp.stock_net(b.outa, b.ina), q.period)
                else ', 0 As SaleQ, 0 As SaleA' end
        || case when b.kind = 3 and b.outq <> '0'
                then format(', Sum(%s) Filter (Where %s) As NotSaleQ, Sum(%s) Filter (Where %s) As NotSaleA',
                    b.outq, q.period, b.outa, q.period)
                else ', 0 As NotSaleQ, 0 As NotSaleA' end
        || case when b.kind = 4 then format(', Sum(%s) Filter (Where %s) As AdjA',
                    pg_temp.stock_net(b.ina, b.outa), q.period)
                else ', 0 As AdjA' end
        || format(', Count(*) Filter (Where %s) As Moves', q.period)
        || ' From ' || case when b.kind <> 4 then b.t
                            else '(Select * From ' || pg_temp.stock_revaluation_rows(
                                     'r.OrderDate < :BeginDate::timestamp Or :ShowExecute::text <> ''1''') || ' x'
                                 || ' Union All Select r.OrderDate, r.StoreNo, r.GoodsNo, Sum(r.Amount), Null::citext,'
                                 || ' Null::citext, 1 From CKRevalue r Where r.OrderDate >= :BeginDate::timestamp'
                                 || ' And :ShowExecute::text = ''1'' Group By r.OrderKind, r.OrderNo, r.OrderDate,'
                                 || ' r.StoreNo, r.GoodsNo Having Sum(r.Amount)<>0)' end || ' a'
        || case when b.lines then ' Join ' || b.t || 'Detail d On d.OrderNo=a.OrderNo' else '' end
        || ' Left Join JBStore t On t.StoreNo=' || b.store
        || ' Left Join JBDepartMent dp On dp.DepartmentNo=a.DepartmentNo Left Join JBEmployee e On e.EmployeeNo=a.EmployeeNo'
        || ' Where a.CheckFlag=1 And a.OrderDate < ' || p_Until || coalesce(' And ' || b.cond, '')
        || pg_temp.stock_filters(b.goods, 'Select kg.GoodsNo From kg')
        || ' Group By ' || b.goods, ' Union All ' order by b.n)
    from pg_temp.stock_branches() b,
         (select 'a.OrderDate < :BeginDate::timestamp' as before, 'a.OrderDate >= :BeginDate::timestamp' as period) q
$$;


-- The movements a stock report asks about: up to the end of its period, of
-- its store, goods, goods type, department and salesman (empty: any), the
-- goods named by a part of their code or name.
create or replace function pg_temp.stock_moves(p_Until text, p_Full boolean default true)
returns text language sql immutable as $$
    select case when p_Full then ' From V_CKMovement m' else ' From (' || pg_temp.stock_movements(false) || ') m' end
        || ' Left Join JBStore t On t.StoreNo=m.StoreNo'
        || ' Left Join JBDepartMent dp On dp.DepartmentNo=m.DepartmentNo Left Join JBEmployee e On e.EmployeeNo=m.EmployeeNo'
        || ' Where m.OrderDate < ' || p_Until || pg_temp.stock_filters('m.GoodsNo')
$$;

-- ------------------------------------------------------------------ the in/out summary and the movement detail

-- Begin: before the first day; purchases (net of returns to suppliers), other
-- receipts, sales (net of returns from clients), other issues and the
-- revaluations (成本调整) in the period; End = Begin + purchases + other
-- receipts - sales - other issues + revaluations.
select pg_temp.report_text('SQLQryCKTotal', '仓库出入库汇总表',
    'With kg As (' || pg_temp.stock_goods() || ')'
    || ' Select g.GoodsNo, g.GoodsCode, g.GoodsName, g.Model, g.BaseUnit, gt.GoodsTypeName, '
    || string_agg(format('Cast(Coalesce(s.%s,0) As %s) As %s', c.sum, c.type, c.name), ', ' order by c.n)
    || ', Cast(Coalesce(s.BQ,0)+Coalesce(s.BuyQ,0)+Coalesce(s.NotBuyQ,0)-Coalesce(s.SaleQ,0)-Coalesce(s.NotSaleQ,0)'
    || ' As t_qty) As EndQuantity,'
    || ' Cast(Coalesce(s.BA,0)+Coalesce(s.BuyA,0)+Coalesce(s.NotBuyA,0)-Coalesce(s.SaleA,0)-Coalesce(s.NotSaleA,0)'
    || '+Coalesce(s.AdjA,0) As t_money) As EndAmount'
    -- summed by goods first, then joined to them: one row of each goods to join
    || ' From (Select s.GoodsNo, ' || string_agg(format('Sum(s.%1$s) As %1$s', c.sum), ', ' order by c.n)
    || ', Sum(s.Moves) As Moves From (' || pg_temp.stock_sums(':EndDate::timestamp + interval ''1 day''') || ') s'
    || ' Group By s.GoodsNo) s'
    || ' Join JBGoods g On g.GoodsNo=s.GoodsNo Left Join JBGoodsType gt On gt.GoodsTypeNo=g.GoodsTypeNo'
    || ' Where :ShowExecute::text <> ''1'' Or s.Moves > 0'
    || ' Order By lower(g.GoodsCode::text)')
from (values (1, 'BQ', 't_qty', 'BeginQuantity'), (2, 'BA', 't_money', 'BeginAmount'),
             (3, 'BuyQ', 't_qty', 'TBuyQuantity'), (4, 'BuyA', 't_money', 'TBuyAmount'),
             (5, 'NotBuyQ', 't_qty', 'TNotBuyQuantity'), (6, 'NotBuyA', 't_money', 'TNotBuyAmount'),
             (7, 'SaleQ', 't_qty', 'TSaleQuantity'), (8, 'SaleA', 't_money', 'TSaleAmount'),
             (9, 'NotSaleQ', 't_qty', 'TNotSaleQuantity'), (10, 'NotSaleA', 't_money', 'TNotSaleAmount'),
             (11, 'AdjA', 't_money', 'TAdjustAmount')) c (n, sum, type, name);
select pg_temp.report_fields('SQLQryCKTotal', array['GoodsNo|商品内码|0', 'GoodsCode|商品编号|90', 'GoodsName|商品名称|150',
    'Model|型号规格|80', 'BaseUnit|单位|45', 'GoodsTypeName|商品类别|80',
    'BeginQuantity|期初|数量|75', 'BeginAmount|期初|金额|85',
    'TBuyQuantity|采购入库|数量|75', 'TBuyAmount|采购入库|金额|85',
    'TNotBuyQuantity|其他入库|数量|75', 'TNotBuyAmount|其他入库|金额|85',
    'TSaleQuantity|销售出库|数量|75', 'TSaleAmount|销售出库|金额|85',
    'TNotSaleQuantity|其他出库|数量|75', 'TNotSaleAmount|其他出库|金额|85',
    'TAdjustAmount|成本调整|金额|85',
    'EndQuantity|期末|数量|75', 'EndAmount|期末|金额|85']);

-- Each goods' stock before the first day, then its movements in the period
-- with the stock after each. A goods' rows are summed and listed in one order
-- that tells every row apart: date, bill, its kind, line, type and store (a
-- bill's revaluations are one row per kind, store and goods), so that each row
-- shows the stock after it, over all stores too.
select pg_temp.report_text('SQLQryCKDetail', '库存收发明细表',
    'With f As (Select m.OrderNo, m.OrderType, m.Type, m.OrderDate, m.SerialNo, m.GoodsNo, m.StoreNo, t.StoreCode,'
    || ' t.StoreName, Case When m.Kind<>4 Then m.InQty End As InQty, m.InAmount,'
    || ' Case When m.Kind<>4 Then m.OutQty End As OutQty, m.OutAmount'
    || pg_temp.stock_moves(':EndDate::timestamp + interval ''1 day''') || ')'
    || ' Select x.OrderNo As OrderNO, x.OrderType, x.Type, x.OrderDate, x.StoreName, g.GoodsCode, g.GoodsName, g.Model,'
    || ' g.BaseUnit, Cast(x.InQty As t_qty) As InQuantity, Cast(x.InAmount As t_money) As InAmount,'
    || ' Cast(x.OutQty As t_qty) As OutQuantity, Cast(x.OutAmount As t_money) As OutAmount,'
    || ' Cast(Sum(x.Balance + Coalesce(x.InQty,0) - Coalesce(x.OutQty,0)) Over w As t_qty) As EndQuantity,'
    || ' Cast(Sum(x.BalanceAmount + Coalesce(x.InAmount,0) - Coalesce(x.OutAmount,0)) Over w As t_money) As EndAmount'
    || ' From (Select 0 As Seq, Null::citext As OrderNo, Null::citext As OrderType, ''期初结存''::citext As Type,'
    || ' :BeginDate::timestamp As OrderDate, 0 As SerialNo, f.GoodsNo, Null::text As StoreNo, Null::citext As StoreCode,'
    || ' Null::citext As StoreName, Null::numeric As InQty, Null::numeric As InAmount, Null::numeric As OutQty,'
    || ' Null::numeric As OutAmount, Sum(f.InQty-f.OutQty) As Balance, Sum(f.InAmount-f.OutAmount) As BalanceAmount'
    || ' From f Where f.OrderDate < :BeginDate::timestamp Group By f.GoodsNo'
    || ' Union All Select 1, f.OrderNo, f.OrderType, f.Type, f.OrderDate, f.SerialNo, f.GoodsNo, f.StoreNo, f.StoreCode,'
    || ' f.StoreName, f.InQty, f.InAmount, f.OutQty, f.OutAmount, 0, 0 From f Where f.OrderDate >= :BeginDate::timestamp) x'
    || ' Join JBGoods g On g.GoodsNo=x.GoodsNo'
    || ' Window w As (Partition By x.GoodsNo Order By ' || o.rows || ' Rows Unbounded Preceding)'
    || ' Order By lower(g.GoodsCode::text), x.GoodsNo, ' || o.rows)
from (values ('x.Seq, x.OrderDate, x.OrderNo, lower(x.OrderType::text), x.SerialNo, lower(x.Type::text),'
              || ' lower(x.StoreCode::text), x.StoreNo')) o (rows);
select pg_temp.report_fields('SQLQryCKDetail', array['OrderDate|日期|135', 'OrderNO|单据编号|130', 'Type|业务类型|90',
    'OrderType|单据类型|100', 'StoreName|仓库|80', 'GoodsCode|商品编号|90', 'GoodsName|商品名称|140', 'Model|型号规格|80',
    'BaseUnit|单位|45', 'InQuantity|收入|数量|75', 'InAmount|收入|金额|85', 'OutQuantity|发出|数量|75',
    'OutAmount|发出|金额|85', 'EndQuantity|结存|数量|75', 'EndAmount|结存|金额|85']);

-- ------------------------------------------------------------------ current stock

select pg_temp.report_text('SQLQryCKCurrStore', '库存明细表',
    'Select c.StoreNo, t.StoreCode, t.StoreName, c.GoodsNo, g.GoodsCode, g.GoodsName, g.Model, g.BaseUnit,'
    || ' gt.GoodsTypeName, c.Quantity, c.LoseQty, c.CostPrice, c.Amount From CKCurrStore c'
    || ' Join JBGoods g On g.GoodsNo=c.GoodsNo Left Join JBStore t On t.StoreNo=c.StoreNo'
    || ' Left Join JBGoodsType gt On gt.GoodsTypeNo=g.GoodsTypeNo'
    || ' Where (Coalesce(c.Quantity,0)<>0 Or Coalesce(c.LoseQty,0)<>0) And %s Order By lower(t.StoreCode::text), lower(g.GoodsCode::text)');
select pg_temp.report_fields('SQLQryCKCurrStore', array['StoreNo|仓库内码|0', 'StoreCode|仓库编号|70',
    'StoreName|仓库名称|100', 'GoodsNo|商品内码|0', 'GoodsCode|商品编号|90', 'GoodsName|商品名称|160', 'Model|型号规格|90',
    'BaseUnit|单位|50', 'GoodsTypeName|商品类别|90', 'Quantity|库存数量|85', 'LoseQty|报损数量|80',
    'CostPrice|成本价|85', 'Amount|库存金额|95']);

-- ------------------------------------------------------------------ monthly sales

-- The month of MonthDate: each goods' stock at its start and its end (all
-- stores), its deliveries and the returns from clients at cost.
select pg_temp.report_text('SQLQryCKXSMonthTotal', '销售月报表',
    'Select g.GoodsNo, g.GoodsCode, g.GoodsName, g.Model, g.BaseUnit, gt.GoodsTypeName, '
    || string_agg('s.' || c.name, ', ' order by c.n)
    || ' From (Select m.GoodsNo,'
    || string_agg(format(' Cast(Sum(Case When %s Then %s Else 0 End) As %s) As %s', c.cond, c.expr,
                         case when c.name like '%Quantity' then 't_qty' else 't_money' end, c.name), ',' order by c.n)
    || ' From (' || pg_temp.stock_movements(false) || ') m'
    || ' Where m.OrderDate < date_trunc(''month'', :MonthDate::timestamp) + interval ''1 month'''
    || ' And ' || pg_temp.report_pick('m.GoodsNo', pg_temp.report_picked('k.GoodsNo',
                      'JBGoods k Left Join JBGoodsType kt On kt.GoodsTypeNo=k.GoodsTypeNo', t.tests), t.tests)
    || ' Group By m.GoodsNo) s Join JBGoods g On g.GoodsNo=s.GoodsNo Left Join JBGoodsType gt On gt.GoodsTypeNo=g.GoodsTypeNo'
    || ' Order By lower(g.GoodsCode::text)')
from (values
    (1, 'BeQuantity', 'm.OrderDate < date_trunc(''month'', :MonthDate::timestamp)', 'm.InQty-m.OutQty'),
    (2, 'BeAmount', 'm.OrderDate < date_trunc(''month'', :MonthDate::timestamp)', 'm.InAmount-m.OutAmount'),
    (3, 'SaleQuantity', 'm.OrderDate >= date_trunc(''month'', :MonthDate::timestamp) And m.Kind=2', 'm.OutQty'),
    (4, 'SaleCKAmount', 'm.OrderDate >= date_trunc(''month'', :MonthDate::timestamp) And m.Kind=2', 'm.OutAmount'),
    (5, 'SaleReQuantity', 'm.OrderDate >= date_trunc(''month'', :MonthDate::timestamp) And m.Kind=2', 'm.InQty'),
    (6, 'SaleReCKAmount', 'm.OrderDate >= date_trunc(''month'', :MonthDate::timestamp) And m.Kind=2', 'm.InAmount'),
    (7, 'RealSaleQuantity', 'm.OrderDate >= date_trunc(''month'', :MonthDate::timestamp) And m.Kind=2', 'm.OutQty-m.InQty'),
    (8, 'RealSaleCKAmount', 'm.OrderDate >= date_trunc(''month'', :MonthDate::timestamp) And m.Kind=2',
     'm.OutAmount-m.InAmount'),
    (9, 'EnQuantity', 'True', 'm.InQty-m.OutQty'),
    (10, 'EnAmount', 'True', 'm.InAmount-m.OutAmount')
) c (n, name, cond, expr),
(values (array[':GoodsTypeName::citext', 'strpos(kt.GoodsTypeName, :GoodsTypeName::citext) > 0',
               ':GoodsCode::citext', pg_temp.report_contains('k.GoodsCode', ':GoodsCode'),
               ':GoodsName::citext', pg_temp.report_contains('k.GoodsName', ':GoodsName')])) t (tests)
group by t.tests;
select pg_temp.report_fields('SQLQryCKXSMonthTotal', array['GoodsNo|商品内码|0', 'GoodsCode|商品编号|90',
    'GoodsName|商品名称|150', 'Model|型号规格|80', 'BaseUnit|单位|45', 'GoodsTypeName|商品类别|80',
    'BeQuantity|月初库存|数量|75', 'BeAmount|月初库存|金额|85', 'SaleQuantity|销售|数量|75', 'SaleCKAmount|销售|成本|85',
    'SaleReQuantity|销售退回|数量|75', 'SaleReCKAmount|销售退回|成本|85', 'RealSaleQuantity|实际销售|数量|75',
    'RealSaleCKAmount|实际销售|成本|85', 'EnQuantity|月末库存|数量|75', 'EnAmount|月末库存|金额|85']);

-- ------------------------------------------------------------------ new goods

-- The goods marked new: what came in from suppliers and went out to clients
-- (net of returns) in the period, and their stock now.
select pg_temp.report_text('SQLQryNewGoodsTotal', '新商品进销存统计',
    'Select n.GoodsNo, n.GoodsCode, n.GoodsName, n.Model, n.BaseUnit, n.InQuantity, n.InAmount, n.OutQuantity,'
    || ' n.OutAmount, Cast(Coalesce(s.Quantity,0) As t_qty) As Quantity, Cast(Coalesce(s.Amount,0) As t_money) As Amount'
    || ' From (Select a.GoodsNo, a.GoodsCode, a.GoodsName, a.Model, a.BaseUnit,'
    || ' Cast(Sum(Case When a.Kind=1 Then a.InQty-a.OutQty Else 0 End) As t_qty) As InQuantity,'
    || ' Cast(Sum(Case When a.Kind=1 Then a.InAmount-a.OutAmount Else 0 End) As t_money) As InAmount,'
    || ' Cast(Sum(Case When a.Kind=2 Then a.OutQty-a.InQty Else 0 End) As t_qty) As OutQuantity,'
    || ' Cast(Sum(Case When a.Kind=2 Then a.OutAmount-a.InAmount Else 0 End) As t_money) As OutAmount'
    || ' From (Select g.GoodsNo, g.GoodsCode, g.GoodsName, g.Model, g.BaseUnit, m.OrderDate, m.Kind, m.InQty, m.InAmount,'
    || ' m.OutQty, m.OutAmount From JBGoods g Left Join V_CKMovement m On m.GoodsNo=g.GoodsNo And m.Kind In (1,2)'
    || ' Where Coalesce(g.NewFlag,0)=1) a Where %s Group By a.GoodsNo, a.GoodsCode, a.GoodsName, a.Model, a.BaseUnit) n'
    || ' Left Join (Select c.GoodsNo As StockGoodsNo, Sum(c.Quantity) As Quantity, Sum(c.Amount) As Amount'
    || ' From CKCurrStore c Group By c.GoodsNo) s On s.StockGoodsNo=n.GoodsNo Order By lower(n.GoodsCode::text)');
select pg_temp.report_fields('SQLQryNewGoodsTotal', array['GoodsNo|商品内码|0', 'GoodsCode|商品编号|90',
    'GoodsName|商品名称|150', 'Model|型号规格|80', 'BaseUnit|单位|45', 'InQuantity|采购|数量|75', 'InAmount|采购|金额|85',
    'OutQuantity|销售|数量|75', 'OutAmount|销售|成本|85', 'Quantity|库存|数量|75', 'Amount|库存|金额|85']);

-- ------------------------------------------------------------------ the dates the movements range over

create index if not exists CKInitStore_OrderDate on CKInitStore (OrderDate);
create index if not exists SCTakeMaterial_OrderDate on SCTakeMaterial (OrderDate);
create index if not exists SCReturnMaterial_OrderDate on SCReturnMaterial (OrderDate);
create index if not exists SCInStoreOrder_OrderDate on SCInStoreOrder (OrderDate);

-- ------------------------------------------------------------------ the goods asked about
-- (pg_temp.report_contains: a part of the code or name, letter case aside)

create index if not exists JBGoods_GoodsCode_lower on JBGoods using gin (lower(GoodsCode::text) gin_trgm_ops);
create index if not exists JBGoods_GoodsName_lower on JBGoods using gin (lower(GoodsName::text) gin_trgm_ops);

-- ------------------------------------------------------------------ the goods the movements name
-- (a report of one goods reads its movements by them; the purchase receipts',
-- deliveries' and opening stock's lines have theirs)

create index if not exists CKMoveDetail_GoodsNo on CKMoveDetail (GoodsNo);
create index if not exists CKOtherInOutDetail_GoodsNo on CKOtherInOutDetail (GoodsNo);
create index if not exists CKCombineDetail_GoodsNo on CKCombineDetail (GoodsNo);
create index if not exists CKDepartDetail_GoodsNo on CKDepartDetail (GoodsNo);
create index if not exists CKLoseDetail_GoodsNo on CKLoseDetail (GoodsNo);
create index if not exists CKCheckDetail_GoodsNo on CKCheckDetail (GoodsNo);
create index if not exists CKWholeCheckDetail_GoodsNo on CKWholeCheckDetail (GoodsNo);
create index if not exists SCTakeMaterialDetail_GoodsNo on SCTakeMaterialDetail (GoodsNo);
create index if not exists SCReturnMaterialDetail_GoodsNo on SCReturnMaterialDetail (GoodsNo);
create index if not exists CKCombine_GoodsNo on CKCombine (GoodsNo);
create index if not exists CKDepart_GoodsNo on CKDepart (GoodsNo);
create index if not exists SCInStoreOrder_GoodsNo on SCInStoreOrder (GoodsNo);

-- ------------------------------------------------------------------ modules and advanced find

select pg_temp.report_modules(2021, '报表统计', array[
    'frmQryCKTotal|仓库出入库汇总表', 'frmQryCKDetail|库存收发明细表', 'frmQryCKGoodsLack|库存不足报警',
    'frmQryCKOverTotal|库存积压报警', 'frmQryCKXSMonthTotal|销售月报表', 'frmQryNewGoodsTotal|新商品进销存统计']);
select pg_temp.report_modules(2005, '仓库管理', array['frmQryCKCurrStoreDetail|库存明细表']);

select pg_temp.report_find(array['frmQryCKCurrStoreDetail'], array['c.StoreNo|仓库|5|13', 'c.GoodsNo|商品|5|10',
    'g.GoodsName|商品名称|1|1', 'gt.AutoCode|商品类别|4|21', 'c.Quantity|库存数量|2|1']);
select pg_temp.report_find(array['frmQryCKGoodsLack', 'frmQryCKOverTotal'], array['a.GoodsCode|商品编号|1|1',
    'a.GoodsName|商品名称|1|1', 'c.StoreNo|仓库|5|13', 'Coalesce(c.Quantity,0)|库存数量|2|1']);
select pg_temp.report_find(array['frmQryNewGoodsTotal'], array['a.OrderDate|单据日期|3|2', 'a.GoodsCode|商品编号|1|1',
    'a.GoodsName|商品名称|1|1']);
