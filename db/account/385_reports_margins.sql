-- The margins, slow sellers, order completion and price analyses
-- (reports/margins). The helpers are those of 381_reports_documents.sql.
--
-- Margins count audited deliveries, red copies included (a reversal nets to
-- zero), returns from clients negative: ProfitAmount = Amount - CKAmount of
-- each line (the amount with tax less the cost the delivery took out at).
-- Completion lists the lines of audited orders that stand (neither red nor
-- reversed): what was ordered, what came in or went out against it so far and
-- what is still open. The price analyses read the audited receipts
-- (deliveries) that stand, returns left out: lowest, highest, average and last
-- price before tax.

-- ------------------------------------------------------------------ margins

-- The lines of audited deliveries, signed, with their cost.
create or replace function pg_temp.margin_from() returns text language sql immutable as $$
    select ' From CKXSCheck a Join Lateral (Select x.SerialNo, x.GoodsNo, x.Unit, x.Price,'
        || ' Case When a.InOutTypeNo=2 Then -x.Quantity Else x.Quantity End As Quantity,'
        || ' Case When a.InOutTypeNo=2 Then -x.Amount Else x.Amount End As Amount,'
        || ' Case When a.InOutTypeNo=2 Then -1 Else 1 End * Coalesce(x.CKAmount, Round(x.Quantity*x.CKPrice, 2)) As CKAmount,'
        || ' x.CKPrice From CKXSCheckDetail x Where x.OrderNo=a.OrderNo) d On True'
        || ' Left Join JBClient k On k.ClientNo=a.ClientNo Left Join JBGoods g On g.GoodsNo=d.GoodsNo'
        || ' Left Join JBStore t On t.StoreNo=a.StoreNo Left Join JBEmployee e On e.EmployeeNo=a.EmployeeNo'
        || ' Where Coalesce(a.CheckFlag,0)=1 And (%s)'
$$;
create or replace function pg_temp.margin_sums() returns text language sql immutable as $$
    select ' Cast(Sum(d.Amount) As t_money) As Amount, Cast(Sum(d.CKAmount) As t_money) As CKAmount,'
        || ' Cast(Sum(d.Amount-d.CKAmount) As t_money) As ProfitAmount,'
        || ' Cast(Case When Sum(d.Amount)<>0 Then Round(Sum(d.Amount-d.CKAmount)*100/Sum(d.Amount), 2) End As t_rate) As ProfitRate'
$$;

select pg_temp.report_text('SQLQryXSMLClientTotal', '客户销售毛利汇总表',
    'Select k.ClientCode, k.ClientName, Cast(Sum(d.Quantity) As t_qty) As Quantity,' || pg_temp.margin_sums()
    || pg_temp.margin_from() || ' Group By k.ClientNo, k.ClientCode, k.ClientName Order By lower(k.ClientCode::text)');
select pg_temp.report_text('SQLQryXSGoodsTotal', '商品销售毛利汇总表',
    'Select g.GoodsCode, g.GoodsName, g.Model, g.BaseUnit, Cast(Sum(d.Quantity) As t_qty) As Quantity,'
    || pg_temp.margin_sums() || pg_temp.margin_from() || ' Group By g.GoodsNo, g.GoodsCode, g.GoodsName, g.Model, g.BaseUnit'
    || ' Order By lower(g.GoodsCode::text)');
select pg_temp.report_text('SQLQryXSMLOrderDetail', '销售按单毛利',
    'Select Case a.InOutTypeNo When 2 Then ''销售退回'' Else ''销售出货'' End As Type, a.OrderNo, a.OrderDate,'
    || ' k.ClientCode, k.ClientName, t.StoreName, e.EmployeeName,' || pg_temp.margin_sums() || pg_temp.margin_from()
    || ' Group By a.OrderNo, a.OrderDate, a.InOutTypeNo, k.ClientCode, k.ClientName, t.StoreName, e.EmployeeName'
    || ' Order By a.OrderDate, a.OrderNo');
select pg_temp.report_text('SQLQryXSMLDetail', '销售毛利明细表',
    'Select a.OrderNo, a.OrderDate, Case a.InOutTypeNo When 2 Then ''销售退回'' Else ''销售出货'' End As Type,'
    || ' k.ClientCode, k.ClientName, t.StoreName, d.SerialNo, g.GoodsCode, g.GoodsName, g.Model, d.Unit,'
    || ' Cast(d.Quantity As t_qty) As Quantity, d.Price, Cast(d.Amount As t_money) As Amount, d.CKPrice,'
    || ' Cast(d.CKAmount As t_money) As CKAmount, Cast(d.Amount-d.CKAmount As t_money) As ProfitAmount'
    || pg_temp.margin_from() || ' Order By a.OrderDate, a.OrderNo, d.SerialNo');

select pg_temp.report_fields('SQLQryXSMLClientTotal', array['ClientCode|客户编号|90', 'ClientName|客户名称|170',
    'Quantity|数量|80', 'Amount|销售金额|95', 'CKAmount|成本金额|95', 'ProfitAmount|毛利|95', 'ProfitRate|毛利率%|70']);
select pg_temp.report_fields('SQLQryXSGoodsTotal', array['GoodsCode|商品编号|90', 'GoodsName|商品名称|160',
    'Model|型号规格|80', 'BaseUnit|单位|50', 'Quantity|数量|80', 'Amount|销售金额|95', 'CKAmount|成本金额|95',
    'ProfitAmount|毛利|95', 'ProfitRate|毛利率%|70']);
select pg_temp.report_fields('SQLQryXSMLOrderDetail', array['Type|类型|70', 'OrderNo|单据编号|130',
    'OrderDate|单据日期|135', 'ClientCode|客户编号|80', 'ClientName|客户名称|150', 'StoreName|仓库|90',
    'EmployeeName|业务员|70', 'Amount|销售金额|95', 'CKAmount|成本金额|95', 'ProfitAmount|毛利|95',
    'ProfitRate|毛利率%|70']);
select pg_temp.report_fields('SQLQryXSMLDetail', array['OrderNo|单据编号|130', 'OrderDate|单据日期|135',
    'Type|类型|70', 'ClientCode|客户编号|80', 'ClientName|客户名称|150', 'StoreName|仓库|90', 'SerialNo|序号|0',
    'GoodsCode|商品编号|90', 'GoodsName|商品名称|150', 'Model|型号规格|80', 'Unit|单位|50', 'Quantity|数量|75',
    'Price|单价|75', 'Amount|销售金额|90', 'CKPrice|成本价|75', 'CKAmount|成本金额|90', 'ProfitAmount|毛利|90']);

-- ------------------------------------------------------------------ slow sellers

-- Each goods held or sold: its stock now (of the store asked for, else of all)
-- and what went out to clients in the period (net of returns, at cost), of the
-- store, client, department and salesman asked for. "实销数量小于" bounds the
-- quantity sold from above, "库存数量大于" the stock from below; an empty
-- bound, or an empty date, leaves that side open.
-- (the goods asked about read once, kg, for the goods listed, their stock and
-- their sales: only theirs are read)
select pg_temp.report_text('SQLQryXSZSTotal', '滞销商品统计表',
    'With kg As (' || pg_temp.report_picked('k.GoodsNo', 'JBGoods k Left Join JBGoodsType kt On kt.GoodsTypeNo=k.GoodsTypeNo',
                                            v.tests) || ')'
    || ' Select g.GoodsNo, g.GoodsCode, g.GoodsName, g.Model, g.BaseUnit, gt.GoodsTypeName,'
    || ' Cast(Coalesce(c.Quantity,0) As t_qty) As Quantity, Cast(Coalesce(c.Amount,0) As t_money) As Amount,'
    || ' Cast(Coalesce(s.OutQuantity,0) As t_qty) As OutQuantity, Cast(Coalesce(s.OutCKAmount,0) As t_money) As OutCKAmount,'
    || ' s.LastDate From JBGoods g Left Join JBGoodsType gt On gt.GoodsTypeNo=g.GoodsTypeNo'
    || ' Left Join (Select c.GoodsNo, Sum(c.Quantity) As Quantity, Sum(c.Amount) As Amount From CKCurrStore c'
    || ' Left Join JBStore t On t.StoreNo=c.StoreNo Where (Coalesce(:StoreName::citext,'''') = '''' Or t.StoreName = :StoreName::citext)'
    || ' And ' || pg_temp.report_pick('c.GoodsNo', 'Select kg.GoodsNo From kg', v.tests)
    || ' Group By c.GoodsNo) c On c.GoodsNo=g.GoodsNo'
    || ' Left Join (Select d.GoodsNo, Sum(Case When a.InOutTypeNo=2 Then -d.Quantity Else d.Quantity End) As OutQuantity,'
    || ' Sum(Case When a.InOutTypeNo=2 Then -1 Else 1 End * Coalesce(d.CKAmount,0)) As OutCKAmount,'
    || ' Max(a.OrderDate) As LastDate From CKXSCheck a Join CKXSCheckDetail d On d.OrderNo=a.OrderNo'
    || ' Left Join JBClient k On k.ClientNo=a.ClientNo Left Join JBStore t On t.StoreNo=a.StoreNo'
    || ' Left Join JBDepartMent dp On dp.DepartmentNo=a.DepartmentNo Left Join JBEmployee e On e.EmployeeNo=a.EmployeeNo'
    || ' Where a.CheckFlag=1 And (:BeginDate::timestamp Is Null Or a.OrderDate >= :BeginDate::timestamp)'
    || ' And (:EndDate::timestamp Is Null Or a.OrderDate < :EndDate::timestamp + interval ''1 day'')'
    || ' And (Coalesce(:StoreName::citext,'''') = '''' Or t.StoreName = :StoreName::citext)'
    || ' And (Coalesce(:ClientName::citext,'''') = '''' Or k.ClientName = :ClientName::citext)'
    || ' And (Coalesce(:ClientCode::citext,'''') = '''' Or strpos(k.ClientCode, :ClientCode::citext) > 0)'
    || ' And (Coalesce(:DepartmentName::citext,'''') = '''' Or dp.DepartmentName = :DepartmentName::citext)'
    || ' And (Coalesce(:EmployeeName::citext,'''') = '''' Or e.EmployeeName = :EmployeeName::citext)'
    || ' And ' || pg_temp.report_pick('d.GoodsNo', 'Select kg.GoodsNo From kg', v.tests)
    || ' Group By d.GoodsNo) s On s.GoodsNo=g.GoodsNo'
    || ' Where (Coalesce(c.Quantity,0) <> 0 Or s.GoodsNo Is Not Null)'
    || ' And ' || pg_temp.report_pick('g.GoodsNo', 'Select kg.GoodsNo From kg', v.tests)
    || ' And (:OutQuantity::numeric Is Null Or Coalesce(s.OutQuantity,0) < :OutQuantity::numeric)'
    || ' And (:Quantity::numeric Is Null Or Coalesce(c.Quantity,0) > :Quantity::numeric)'
    || ' Order By Coalesce(s.OutQuantity,0), lower(g.GoodsCode::text)')
from (values (array[':GoodsCode::citext', pg_temp.report_contains('k.GoodsCode', ':GoodsCode'),
                    ':GoodsName::citext', pg_temp.report_contains('k.GoodsName', ':GoodsName'),
                    ':GoodsTypeName::citext', 'strpos(kt.GoodsTypeName, :GoodsTypeName::citext) > 0'])) v (tests);
select pg_temp.report_fields('SQLQryXSZSTotal', array['GoodsNo|商品内码|0', 'GoodsCode|商品编号|90',
    'GoodsName|商品名称|160', 'Model|型号规格|80', 'BaseUnit|单位|50', 'GoodsTypeName|商品类别|90',
    'Quantity|库存|数量|80', 'Amount|库存|金额|90', 'OutQuantity|实销|数量|80', 'OutCKAmount|实销|成本|90',
    'LastDate|最后销售日期|135']);

-- ------------------------------------------------------------------ order completion

select pg_temp.report_text(v.k, v.n,
    'Select a.OrderNo, a.OrderDate, p.' || v.code || ', p.' || v.name || ', t.StoreName, e.EmployeeName, d.SerialNo,'
    || ' g.GoodsCode, g.GoodsName, g.Model, d.Unit, d.Quantity, Cast(Coalesce(d.Done,0) As t_qty) As ' || v.done || ','
    || ' Cast(Coalesce(d.Quantity,0)-Coalesce(d.Done,0) As t_qty) As ' || v.open_ || ', d.Price, d.Amount,'
    || ' Case When Coalesce(a.StopFlag,0)=1 Then ''已中止'' When Coalesce(d.Quantity,0)-Coalesce(d.Done,0) <= 0'
    || ' Then ''已完成'' Else ''未完成'' End As StateName'
    || ' From ' || v.t || ' a Join Lateral (Select x.SerialNo, x.GoodsNo, x.Unit, x.Quantity, x.' || v.done
    || ' As Done, x.Price, x.Amount From ' || v.t || 'Detail x Where x.OrderNo=a.OrderNo) d On True'
    || ' Left Join ' || v.partners || ' p On p.' || v.key || '=a.' || v.key
    || ' Left Join JBGoods g On g.GoodsNo=d.GoodsNo Left Join JBStore t On t.StoreNo=a.StoreNo'
    || ' Left Join JBEmployee e On e.EmployeeNo=a.EmployeeNo'
    || ' Where a.CheckFlag=1 And Coalesce(a.RedFlag,0)=0 And Coalesce(a.HasRed,0)=0 And (%s)'
    || ' Order By a.OrderDate, a.OrderNo, d.SerialNo')
from (values
    ('SQLQryJHOrderFinish', '采购订单完成情况表', 'JHOrder', 'JBSupplier', 'SupplierNo', 'SupplierCode', 'SupplierName',
     'InStoreQty', 'NotInQty'),
    ('SqyQryJHReOrderFinish', '采购退货订单完成情况', 'JHReOrder', 'JBSupplier', 'SupplierNo', 'SupplierCode',
     'SupplierName', 'InStoreQty', 'NotInQty'),
    ('SQLQryXSOrderFinish', '销售订单完成情况表', 'XSOrder', 'JBClient', 'ClientNo', 'ClientCode', 'ClientName',
     'OutStoreQty', 'NotOutQty'),
    ('SQLQryXSReOrderFinish', '销售退回订单完成情况', 'XSReOrder', 'JBClient', 'ClientNo', 'ClientCode', 'ClientName',
     'OutStoreQty', 'NotOutQty')
) v (k, n, t, partners, key, code, name, done, open_);
select pg_temp.report_fields(v.k, array['OrderNo|单据编号|130', 'OrderDate|单据日期|135',
    v.code || '|' || v.p || '编号|80', v.name || '|' || v.p || '名称|150', 'StoreName|仓库|90', 'EmployeeName|业务员|70',
    'SerialNo|序号|0', 'GoodsCode|商品编号|90', 'GoodsName|商品名称|150', 'Model|型号规格|80', 'Unit|单位|50',
    'Quantity|订货数量|80', v.done || '|' || v.d || '|80', v.open_ || '|' || v.o || '|80', 'Price|单价|75',
    'Amount|价税合计|90', 'StateName|完成状态|70'])
from (values
    ('SQLQryJHOrderFinish', 'SupplierCode', 'SupplierName', '供应商', 'InStoreQty', '已入库', 'NotInQty', '未入库'),
    ('SqyQryJHReOrderFinish', 'SupplierCode', 'SupplierName', '供应商', 'InStoreQty', '已出库', 'NotInQty', '未出库'),
    ('SQLQryXSOrderFinish', 'ClientCode', 'ClientName', '客户', 'OutStoreQty', '已出库', 'NotOutQty', '未出库'),
    ('SQLQryXSReOrderFinish', 'ClientCode', 'ClientName', '客户', 'OutStoreQty', '已入库', 'NotOutQty', '未入库')
) v (k, code, name, p, done, d, open_, o);

-- ------------------------------------------------------------------ prices

select pg_temp.report_text(v.k, v.n,
    'Select g.GoodsNo, g.GoodsCode, g.GoodsName, g.Model, g.BaseUnit, Cast(p.Quantity As t_qty) As Quantity,'
    || ' Cast(p.Amount As t_money) As Amount, Cast(p.MinPrice As t_price) As MinPrice, Cast(p.MaxPrice As t_price) As MaxPrice,'
    || ' Cast(Case When p.Quantity<>0 Then Round(p.Amount/p.Quantity, 4) End As t_price) As AvgPrice,'
    || ' Cast(p.LastPrice As t_price) As LastPrice, p.LastDate, p.BillCount'
    || ' From (Select d.GoodsNo, Sum(d.Quantity) As Quantity, Sum(d.' || v.amount || ') As Amount,'
    || ' Min(d.Price) As MinPrice, Max(d.Price) As MaxPrice,'
    || ' (Array_Agg(d.Price Order By a.OrderDate Desc, a.OrderNo Desc, d.SerialNo Desc))[1] As LastPrice,'
    || ' Max(a.OrderDate) As LastDate, Count(Distinct a.OrderNo) As BillCount'
    || ' From ' || v.t || ' a Join ' || v.t || 'Detail d On d.OrderNo=a.OrderNo'
    || ' Where a.CheckFlag=1 And Coalesce(a.RedFlag,0)=0 And Coalesce(a.HasRed,0)=0 And Coalesce(a.InOutTypeNo,1)=1'
    || ' And a.OrderDate >= :BeginDate::timestamp And a.OrderDate < :EndDate::timestamp + interval ''1 day'''
    || ' And ' || pg_temp.report_pick('d.GoodsNo', pg_temp.report_picked('k.GoodsNo', 'JBGoods k', q.tests), q.tests)
    || ' Group By d.GoodsNo) p Join JBGoods g On g.GoodsNo=p.GoodsNo'
    || ' Where (Coalesce(:GoodsCode::citext,'''') = '''' Or g.GoodsCode = :GoodsCode::citext)'
    || ' And (Coalesce(:GoodsName::citext,'''') = '''' Or g.GoodsName = :GoodsName::citext)'
    || ' Order By lower(g.GoodsCode::text)')
from (values ('SqlQryCKJHCheckAlas', '商品采购价格分析表', 'CKJHCheck', 'BuyAmount'),
             ('SqlQryCKXSCheckAlas', '商品销售价格分析表', 'CKXSCheck', 'SaleAmount')) v (k, n, t, amount),
     (values (array[':GoodsCode::citext', 'k.GoodsCode = :GoodsCode::citext',
                    ':GoodsName::citext', 'k.GoodsName = :GoodsName::citext'])) q (tests);
select pg_temp.report_fields(v.k, array['GoodsNo|商品内码|0', 'GoodsCode|商品编号|90', 'GoodsName|商品名称|160',
    'Model|型号规格|80', 'BaseUnit|单位|50', 'Quantity|' || v.w || '数量|80', 'Amount|' || v.w || '金额|95',
    'MinPrice|价格|最低|80', 'MaxPrice|价格|最高|80', 'AvgPrice|价格|平均|80', 'LastPrice|价格|最后|80',
    'LastDate|最后' || v.w || '日期|130', 'BillCount|单据数|60'])
from (values ('SqlQryCKJHCheckAlas', '采购'), ('SqlQryCKXSCheckAlas', '销售')) v (k, w);

-- ------------------------------------------------------------------ modules and advanced find

select pg_temp.report_modules(2021, '报表统计', array[
    'frmQryXSMLClientTotal|客户销售毛利汇总表', 'frmQryXSMLOrderDetail|销售按单毛利', 'frmQryXSMLDetail|销售毛利明细表',
    'frmQryXSMLGoosTotal|商品销售毛利汇总表', 'frmQryXSZSTotal|滞销商品统计表', 'frmQryJHOrderFinish|采购订单完成情况表',
    'frmQryJHReOrderFinish|采购退货订单完成情况', 'frmQryXSOrderFinish|销售订单完成情况表',
    'frmQryXSReOrderFinish|销售退回订单完成情况', 'frmQryCKJHCheckAlas|商品采购价格分析表',
    'frmQryCKXSCheckAlas|商品销售价格分析表']);

select pg_temp.report_find(array['frmQryXSMLClientTotal', 'frmQryXSMLOrderDetail', 'frmQryXSMLDetail',
    'frmQryXSMLGoosTotal'], array['a.OrderDate|单据日期|3|2', 'a.ClientNo|客户|5|11', 'a.StoreNo|仓库|5|13',
    'd.GoodsNo|商品|5|10', 'a.EmployeeNo|业务员|5|14', 'a.OrderNo|单据编号|1|1']);
select pg_temp.report_find(m.modules, array['a.OrderNo|单据编号|1|1', 'a.OrderDate|单据日期|3|2', m.party,
    'a.StoreNo|仓库|5|13', 'd.GoodsNo|商品|5|10', 'a.EmployeeNo|业务员|5|14'])
from (values (array['frmQryJHOrderFinish', 'frmQryJHReOrderFinish'], 'a.SupplierNo|供应商|5|12'),
             (array['frmQryXSOrderFinish', 'frmQryXSReOrderFinish'], 'a.ClientNo|客户|5|11')) m (modules, party);
