-- The production reports, the material, opening-stock, expense and income
-- reports (reports/production). The helpers are those of
-- 381_reports_documents.sql.
--
-- The lists of bills (master plans, production orders, production receipts,
-- material issues and returns, opening stock) list every bill with its audit
-- and red marks; the summaries by goods, department or item (plan goods,
-- production by goods and by department, the requisition summaries, expenses
-- and incomes) count audited bills, red copies included.
--
-- A production order is a; its goods c; its lines d come in through a lateral
-- subquery without OrderNo, their goods m through one with their own column
-- names, so that a condition's GoodsCode, GoodsName, OrderNo and OrderDate
-- name the order's (what a summary hands its detail).

-- ------------------------------------------------------------------ master plans

select pg_temp.report_text('SqlQrySCMPDetail', '主生产计划单汇总表',
    'Select a.OrderNo, a.OrderDate, c.GoodsCode, c.GoodsName, c.Model, c.BaseUnit, a.Quantity, a.ManuQuantity,'
    || ' Cast(Coalesce(a.Quantity,0)-Coalesce(a.ManuQuantity,0) As t_qty) As NotManuQty, a.FinishDate, a.SaleORder,'
    || ' a.SOQuantity' || pg_temp.report_state('a') || ' From SCMPlan a Left Join JBGoods c On c.GoodsNo=a.GoodsNo'
    || ' Where %s Order By a.OrderDate, a.OrderNo');
select pg_temp.report_text('SqlQrySCMPTotal', '主生产计划商品汇总表',
    'Select c.GoodsCode, c.GoodsName, c.Model, c.BaseUnit, Cast(Sum(a.Quantity) As t_qty) As Quantity,'
    || ' Cast(Sum(a.ManuQuantity) As t_qty) As ManuQuantity,'
    || ' Cast(Sum(Coalesce(a.Quantity,0)-Coalesce(a.ManuQuantity,0)) As t_qty) As NotManuQty, Count(*) As BillCount'
    || ' From SCMPlan a Left Join JBGoods c On c.GoodsNo=a.GoodsNo Where a.CheckFlag=1 And (%s)'
    || ' Group By c.GoodsNo, c.GoodsCode, c.GoodsName, c.Model, c.BaseUnit Order By lower(c.GoodsCode::text)');
select pg_temp.report_fields('SqlQrySCMPDetail', array['OrderNo|单据编号|130', 'OrderDate|单据日期|135',
    'GoodsCode|商品编号|90', 'GoodsName|商品名称|150', 'Model|型号规格|80', 'BaseUnit|单位|50', 'Quantity|计划数量|80',
    'ManuQuantity|已下达数量|80', 'NotManuQty|未下达数量|80', 'FinishDate|完成日期|135', 'SaleORder|销售订单|120',
    'SOQuantity|订单数量|80'] || pg_temp.report_state_fields());
select pg_temp.report_fields('SqlQrySCMPTotal', array['GoodsCode|商品编号|90', 'GoodsName|商品名称|160',
    'Model|型号规格|80', 'BaseUnit|单位|50', 'Quantity|计划数量|85', 'ManuQuantity|已下达数量|85',
    'NotManuQty|未下达数量|85', 'BillCount|单据数|60']);

-- ------------------------------------------------------------------ production orders

create or replace function pg_temp.manu_from(p_Audited boolean) returns text language sql immutable as $$
    select ' From SCManuOrder a Left Join JBGoods c On c.GoodsNo=a.GoodsNo'
        || ' Left Join JBDepartMent dp On dp.DepartmentNo=a.DepartmentNo Left Join JBEmployee e On e.EmployeeNo=a.EmployeeNo'
        || ' Where ' || case when p_Audited then 'a.CheckFlag=1 And ' else '' end || '(%s)'
$$;

select pg_temp.report_text('SqlQrySCManuDetail', '加工单汇总表',
    'Select a.OrderNo, a.OrderDate, c.GoodsCode, c.GoodsName, c.Model, c.BaseUnit, dp.DepartmentName, e.EmployeeName,'
    || ' a.Quantity As JGQuantity, Cast(Coalesce(a.InStoreQty,0) As t_qty) As InStoreQty,'
    || ' Cast(Coalesce(a.Quantity,0)-Coalesce(a.InStoreQty,0) As t_qty) As UnFinishQty, a.BeginDate, a.EndDate,'
    || ' a.MPlanOrderNo, Case When Coalesce(a.InAllFlag,0)=1 Then ''已完工'' Else ''未完工'' End As FinishName'
    || pg_temp.report_state('a') || pg_temp.manu_from(false) || ' Order By a.OrderDate, a.OrderNo');
select pg_temp.report_text('SqlQrySCManuDetail_TT', '加工单明细表',
    'Select a.OrderNo, a.OrderDate, c.GoodsCode As MainGoodsCode, c.GoodsName As MainGoodsName,'
    || ' a.Quantity As JGQuantity, dp.DepartmentName, d.SerialNo, m.MaterialCode As GoodsCode,'
    || ' m.MaterialName As GoodsName, m.MaterialModel As Model, d.Unit, d.Quantity,'
    || ' Cast(Coalesce(d.TakeQuantity,0) As t_qty) As TakeQuantity, Cast(Coalesce(d.UsedQty,0) As t_qty) As UsedQty,'
    || ' Cast(Coalesce(d.TakeQuantity,0)-Coalesce(d.UsedQty,0) As t_qty) As LeftQty' || pg_temp.report_state('a')
    || ' From SCManuOrder a' || pg_temp.report_lines('SCManuOrderDetail',
       'x.SerialNo, x.GoodsNo, x.Unit, x.Quantity, x.TakeQuantity, x.UsedQty')
    || ' Left Join Lateral (Select y.GoodsCode As MaterialCode, y.GoodsName As MaterialName, y.Model As MaterialModel'
    || ' From JBGoods y Where y.GoodsNo=d.GoodsNo) m On True'
    || ' Left Join JBGoods c On c.GoodsNo=a.GoodsNo Left Join JBDepartMent dp On dp.DepartmentNo=a.DepartmentNo'
    || ' Where %s Order By a.OrderDate, a.OrderNo, d.SerialNo');
select pg_temp.report_fields('SqlQrySCManuDetail', array['OrderNo|单据编号|130', 'OrderDate|单据日期|135',
    'GoodsCode|商品编号|90', 'GoodsName|商品名称|150', 'Model|型号规格|80', 'BaseUnit|单位|50',
    'DepartmentName|部门车间|90', 'EmployeeName|负责人|70', 'JGQuantity|加工数量|80', 'InStoreQty|已入库|80',
    'UnFinishQty|未完成|80', 'BeginDate|开工日期|110', 'EndDate|完工日期|110', 'MPlanOrderNo|主生产计划|120',
    'FinishName|完工|60'] || pg_temp.report_state_fields());
select pg_temp.report_fields('SqlQrySCManuDetail_TT', array['OrderNo|单据编号|130', 'OrderDate|单据日期|135',
    'MainGoodsCode|产品编号|90', 'MainGoodsName|产品名称|140', 'JGQuantity|加工数量|80', 'DepartmentName|部门车间|90',
    'SerialNo|序号|0', 'GoodsCode|材料编号|90', 'GoodsName|材料名称|150', 'Model|型号规格|80', 'Unit|单位|50',
    'Quantity|需用数量|80', 'TakeQuantity|已领数量|80', 'UsedQty|已耗用|80', 'LeftQty|未耗用|80']
    || pg_temp.report_state_fields());

-- production by goods, and by department and goods (audited orders)
select pg_temp.report_text(v.k, v.n,
    'Select ' || v.cols || 'c.GoodsCode, c.GoodsName, c.Model, c.BaseUnit, Cast(Sum(a.Quantity) As t_qty) As JGQuantity,'
    || ' Cast(Sum(Coalesce(a.InStoreQty,0)) As t_qty) As InStoreQty,'
    || ' Cast(Sum(Coalesce(a.Quantity,0)-Coalesce(a.InStoreQty,0)) As t_qty) As UnFinishQty, Count(*) As BillCount'
    || pg_temp.manu_from(true) || ' Group By ' || v.grp || 'c.GoodsNo, c.GoodsCode, c.GoodsName, c.Model, c.BaseUnit'
    || ' Order By ' || v.ord || 'lower(c.GoodsCode::text)')
from (values ('SqlQrySCInStoreGoodsTotal', '商品生产入库汇总表', '', '', ''),
             ('SqlQrySCInStoreDepTotal', '部门生产入库汇总表', 'dp.DepartmentCode, dp.DepartmentName, ',
              'dp.DepartmentCode, dp.DepartmentName, ', 'lower(dp.DepartmentCode::text), lower(dp.DepartmentName::text), '))
    v (k, n, cols, grp, ord);
select pg_temp.report_fields(v.k, v.cols || array['GoodsCode|商品编号|90', 'GoodsName|商品名称|150',
    'Model|型号规格|80', 'BaseUnit|单位|50', 'JGQuantity|加工数量|85', 'InStoreQty|已入库|85', 'UnFinishQty|未完成|85',
    'BillCount|单据数|60'])
from (values ('SqlQrySCInStoreGoodsTotal', array[]::text[]),
             ('SqlQrySCInStoreDepTotal', array['DepartmentCode|部门车间编号|90', 'DepartmentName|部门车间名称|110']))
    v (k, cols);

-- ------------------------------------------------------------------ production receipts

select pg_temp.report_text('SqlQrySCInStoreTotal', '生产验收入库汇总表',
    'Select a.OrderNo As OrderNO, a.OrderDate, t.StoreName, dp.DepartmentName, e.EmployeeName, a.ManuOrderNo,'
    || ' c.GoodsCode, c.GoodsName, c.Model, c.BaseUnit, a.ManuQuantity, a.Quantity, a.CKPrice, a.CKAmount'
    || pg_temp.report_state('a') || ' From SCInStoreOrder a Left Join JBGoods c On c.GoodsNo=a.GoodsNo'
    || ' Left Join JBStore t On t.StoreNo=a.StoreNo Left Join JBDepartMent dp On dp.DepartmentNo=a.DepartmentNo'
    || ' Left Join JBEmployee e On e.EmployeeNo=a.EmployeeNo Where %s Order By a.OrderDate, a.OrderNo');
-- a receipt's product, then the materials it consumed (a receipt without
-- lines shows its product alone)
select pg_temp.report_text('SqlSqySCInStoreDetail', '生产验收入库明细表',
    'Select a.OrderNo, a.OrderDate, t.StoreName, dp.DepartmentName, a.ManuOrderNo, c.GoodsCode As MainGoodsCode,'
    || ' c.GoodsName As MainGoodsName, a.Quantity As MainQuantity, d.SerialNo, m.MaterialCode As GoodsCode,'
    || ' m.MaterialName As GoodsName, m.MaterialModel As Model, d.Unit, d.Quantity, d.CKPrice, d.CKAmount'
    || pg_temp.report_state('a') || ' From SCInStoreOrder a Left Join Lateral (Select x.SerialNo, x.GoodsNo, x.Unit,'
    || ' x.Quantity, x.CKPrice, x.CKAmount From SCInStoreOrderDetail x Where x.OrderNo=a.OrderNo) d On True'
    || ' Left Join Lateral (Select y.GoodsCode As MaterialCode, y.GoodsName As MaterialName, y.Model As MaterialModel'
    || ' From JBGoods y Where y.GoodsNo=d.GoodsNo) m On True Left Join JBGoods c On c.GoodsNo=a.GoodsNo'
    || ' Left Join JBStore t On t.StoreNo=a.StoreNo Left Join JBDepartMent dp On dp.DepartmentNo=a.DepartmentNo'
    || ' Where %s Order By a.OrderDate, a.OrderNo, d.SerialNo');
select pg_temp.report_fields('SqlQrySCInStoreTotal', array['OrderNO|单据编号|130', 'OrderDate|单据日期|135',
    'StoreName|入库仓库|90', 'DepartmentName|部门车间|90', 'EmployeeName|生产工人|70', 'ManuOrderNo|生产单号|120',
    'GoodsCode|商品编号|90', 'GoodsName|商品名称|150', 'Model|型号规格|80', 'BaseUnit|单位|50',
    'ManuQuantity|生产数量|80', 'Quantity|入库数量|80', 'CKPrice|成本价|75', 'CKAmount|成本金额|90']
    || pg_temp.report_state_fields());
select pg_temp.report_fields('SqlSqySCInStoreDetail', array['OrderNo|单据编号|130', 'OrderDate|单据日期|135',
    'StoreName|入库仓库|90', 'DepartmentName|部门车间|90', 'ManuOrderNo|生产单号|120', 'MainGoodsCode|产品编号|90',
    'MainGoodsName|产品名称|140', 'MainQuantity|入库数量|80', 'SerialNo|序号|0', 'GoodsCode|材料编号|90',
    'GoodsName|材料名称|150', 'Model|型号规格|80', 'Unit|单位|50', 'Quantity|耗用数量|80', 'CKPrice|成本价|75',
    'CKAmount|成本金额|90'] || pg_temp.report_state_fields());

-- ------------------------------------------------------------------ requisitions by goods and by department

-- What was issued to production and came back, per goods (and department),
-- of audited issues and returns in the period (of the goods asked about
-- only, read once: kg).
create or replace function pg_temp.take_goods(p_Department boolean) returns text[] language sql immutable as $$
    select array[':GoodsCode::citext', pg_temp.report_contains('k.GoodsCode', ':GoodsCode'), ':GoodsName::citext',
                 case when p_Department then 'k.GoodsName = :GoodsName::citext'
                      else pg_temp.report_contains('k.GoodsName', ':GoodsName') end]
$$;
create or replace function pg_temp.take_text(p_Department boolean) returns text language sql immutable as $$
    select 'With kg As (' || pg_temp.report_picked('k.GoodsNo', 'JBGoods k', pg_temp.take_goods(p_Department)) || ')'
        || ' Select ' || case when p_Department then 'dp.DepartmentCode, dp.DepartmentName, ' else '' end
        || 'g.GoodsNo, g.GoodsCode, g.GoodsName, g.Model, g.BaseUnit, Cast(Sum(m.TakeQty) As t_qty) As TakeQty,'
        || ' Cast(Sum(m.ReturnQty) As t_qty) As ReturnQty, Cast(Sum(m.TakeQty-m.ReturnQty) As t_qty) As UsedQty,'
        || ' Cast(Sum(m.CKAmount) As t_money) As CKAmount'
        || ' From (Select a.DepartmentNo, d.GoodsNo, Coalesce(d.Quantity,0) As TakeQty, 0 As ReturnQty,'
        || ' Coalesce(d.CKAmount,0) As CKAmount From SCTakeMaterial a Join SCTakeMaterialDetail d On d.OrderNo=a.OrderNo'
        || ' Where a.CheckFlag=1 And a.OrderDate >= :BeginDate::timestamp'
        || ' And a.OrderDate < :EndDate::timestamp + interval ''1 day'''
        || ' And ' || pg_temp.report_pick('d.GoodsNo', 'Select kg.GoodsNo From kg', pg_temp.take_goods(p_Department))
        || ' Union All Select a.DepartmentNo, d.GoodsNo, 0, Coalesce(d.Quantity,0), -Coalesce(d.CKAmount,0)'
        || ' From SCReturnMaterial a Join SCReturnMaterialDetail d On d.OrderNo=a.OrderNo'
        || ' Where a.CheckFlag=1 And a.OrderDate >= :BeginDate::timestamp'
        || ' And a.OrderDate < :EndDate::timestamp + interval ''1 day'''
        || ' And ' || pg_temp.report_pick('d.GoodsNo', 'Select kg.GoodsNo From kg', pg_temp.take_goods(p_Department))
        || ') m'
        || ' Join JBGoods g On g.GoodsNo=m.GoodsNo Left Join JBDepartMent dp On dp.DepartmentNo=m.DepartmentNo'
        || ' Where (Coalesce(:GoodsCode::citext,'''') = '''' Or strpos(g.GoodsCode, :GoodsCode::citext) > 0)'
        || case when p_Department
                then ' And (Coalesce(:GoodsName::citext,'''') = '''' Or g.GoodsName = :GoodsName::citext)'
                     || ' And (Coalesce(:DepartmentName::citext,'''') = '''' Or dp.DepartmentName = :DepartmentName::citext)'
                     || ' And (Coalesce(:DepartmentCode::citext,'''') = '''' Or strpos(dp.DepartmentCode, :DepartmentCode::citext) > 0)'
                     || ' Group By dp.DepartmentNo, dp.DepartmentCode, dp.DepartmentName, g.GoodsNo, g.GoodsCode, g.GoodsName,'
                     || ' g.Model, g.BaseUnit Order By lower(dp.DepartmentCode::text), lower(g.GoodsCode::text)'
                else ' And (Coalesce(:GoodsName::citext,'''') = '''' Or strpos(g.GoodsName, :GoodsName::citext) > 0)'
                     || ' Group By g.GoodsNo, g.GoodsCode, g.GoodsName, g.Model, g.BaseUnit Order By lower(g.GoodsCode::text)' end
$$;
select pg_temp.report_text('SqlQrySCTakeGoodsTotal', '商品领料汇总表', pg_temp.take_text(false));
select pg_temp.report_text('SqlQrySCTakeDepGoodsTotal', '部门车间领料汇总表', pg_temp.take_text(true));
select pg_temp.report_fields(v.k, v.cols || array['GoodsNo|商品内码|0', 'GoodsCode|商品编号|90',
    'GoodsName|商品名称|150', 'Model|型号规格|80', 'BaseUnit|单位|50', 'TakeQty|领料数量|85', 'ReturnQty|退料数量|85',
    'UsedQty|实际领用|85', 'CKAmount|成本金额|90'])
from (values ('SqlQrySCTakeGoodsTotal', array[]::text[]),
             ('SqlQrySCTakeDepGoodsTotal', array['DepartmentCode|部门车间编号|90', 'DepartmentName|部门车间名称|110']))
    v (k, cols);

-- ------------------------------------------------------------------ material issues and returns, opening stock

select pg_temp.report_text(v.k, v.n,
    'Select a.OrderNo, a.OrderDate, t.StoreName, dp.DepartmentName, e.EmployeeName, l.Quantity, l.CKAmount'
    || pg_temp.report_state('a') || ' From ' || v.t || ' a'
    || pg_temp.report_sums(v.t || 'Detail', array['Quantity:q', 'CKAmount'])
    || pg_temp.report_joins(array['store', 'department', 'employee']) || ' Where %s Order By a.OrderDate, a.OrderNo')
from (values ('SQLQryTakeMateriTotal', '领料单汇总表', 'SCTakeMaterial'),
             ('QryTakeReMaterialTotal', '退料单汇总表', 'SCReturnMaterial'),
             ('SQLQryInitStoreTotal', '期初库存录入单汇总表', 'CKInitStore')) v (k, n, t);
select pg_temp.report_text(v.k, v.n,
    'Select a.OrderNo, a.OrderDate, t.StoreName, dp.DepartmentName, e.EmployeeName, d.SerialNo, g.GoodsCode,'
    || ' g.GoodsName, g.Model, d.Unit, d.Quantity, d.CKPrice, d.CKAmount, d.RelatedOrderNo, d.Memo As LineMemo'
    || pg_temp.report_state('a') || ' From ' || v.t || ' a'
    || pg_temp.report_lines(v.t || 'Detail', 'x.SerialNo, x.GoodsNo, x.Unit, x.Quantity, x.CKPrice, x.CKAmount,'
       || ' x.RelatedOrderNo, x.Memo')
    || pg_temp.report_joins(array['goods', 'store', 'department', 'employee'])
    || ' Where %s Order By a.OrderDate, a.OrderNo, d.SerialNo')
from (values ('SQLQryTakeMaterialDetail', '领料单明细表', 'SCTakeMaterial'),
             ('SQLQryTakeReMaterialDetail', '退料单明细表', 'SCReturnMaterial'),
             ('SQLQryInitStoreDetail', '期初库存录入单明细表', 'CKInitStore')) v (k, n, t);
select pg_temp.report_fields(v.k, array['OrderNo|单据编号|130', 'OrderDate|单据日期|135', 'StoreName|' || v.s || '|90',
    'DepartmentName|部门车间|90', 'EmployeeName|业务员|70', 'Quantity|数量|80', 'CKAmount|成本金额|90']
    || pg_temp.report_state_fields())
from (values ('SQLQryTakeMateriTotal', '仓库'), ('QryTakeReMaterialTotal', '仓库'), ('SQLQryInitStoreTotal', '期初仓库'))
    v (k, s);
select pg_temp.report_fields(v.k, array['OrderNo|单据编号|130', 'OrderDate|单据日期|135', 'StoreName|' || v.s || '|90',
    'DepartmentName|部门车间|90', 'EmployeeName|业务员|70', 'SerialNo|序号|0', 'GoodsCode|商品编号|90',
    'GoodsName|商品名称|150', 'Model|型号规格|80', 'Unit|单位|50', 'Quantity|数量|80', 'CKPrice|成本价|75',
    'CKAmount|成本金额|90', 'RelatedOrderNo|' || v.r || '|' || v.w, 'LineMemo|行备注|120'] || pg_temp.report_state_fields())
from (values ('SQLQryTakeMaterialDetail', '仓库', '生产单号', 120), ('SQLQryTakeReMaterialDetail', '仓库', '生产单号', 120),
             ('SQLQryInitStoreDetail', '期初仓库', '来源单号', 0)) v (k, s, r, w);

-- ------------------------------------------------------------------ expenses and incomes by item

-- The lines of audited purchase, sales and other expenses (b the item), or of
-- other incomes (c the item), with the bill's kind, party, salesman and department.
create or replace function pg_temp.expense_from(p_Income boolean) returns text language sql immutable as $$
    select case when p_Income then
        ' From (Select h.OrderNo, ''其他收入单''::citext As OrderType, h.OrderDate, h.EmployeeNo, h.DepartmentNo,'
        || ' r.AccSubjectName As PartyName, x.SerialNo, x.ExpenseNo, x.Amount, x.Memo From CWInCome h'
        || ' Join CWInComeDetail x On x.OrderNo=h.OrderNo Left Join JBAccountDetail r On r.AccSubjectNo=h.RePayType'
        || ' Where h.CheckFlag=1) a Join JBExpense c On c.ExpenseNo=a.ExpenseNo'
    else
        ' From (Select h.OrderNo, ''采购费用单''::citext As OrderType, h.OrderDate, h.EmployeeNo, h.DepartmentNo,'
        || ' s.SupplierName As PartyName, x.SerialNo, x.ExpenseNo, x.Amount, x.Memo From JHExpense h'
        || ' Join JHExpenseDetail x On x.OrderNo=h.OrderNo Left Join JBSupplier s On s.SupplierNo=h.SupplierNo'
        || ' Where h.CheckFlag=1'
        || ' Union All Select h.OrderNo, ''销售费用单'', h.OrderDate, h.EmployeeNo, h.DepartmentNo, k.ClientName,'
        || ' x.SerialNo, x.ExpenseNo, x.Amount, x.Memo From XSExpense h Join XSExpenseDetail x On x.OrderNo=h.OrderNo'
        || ' Left Join JBClient k On k.ClientNo=h.ClientNo Where h.CheckFlag=1'
        || ' Union All Select h.OrderNo, ''其他费用单'', h.OrderDate, h.EmployeeNo, h.DepartmentNo, r.AccSubjectName,'
        || ' x.SerialNo, x.ExpenseNo, x.Amount, x.Memo From CWExpense h Join CWExpenseDetail x On x.OrderNo=h.OrderNo'
        || ' Left Join JBAccountDetail r On r.AccSubjectNo=h.RePayType Where h.CheckFlag=1) a'
        || ' Join JBExpense b On b.ExpenseNo=a.ExpenseNo'
    end
    || ' Left Join JBEmployee e On e.EmployeeNo=a.EmployeeNo Left Join JBDepartMent dp On dp.DepartmentNo=a.DepartmentNo'
    || ' Where %s'
$$;

select pg_temp.report_text(v.k, v.n,
    'Select ' || v.i || '.ExpenseNo, ' || v.i || '.ExpenseCode, ' || v.i || '.ExpenseName,'
    || ' Cast(Sum(a.Amount) As t_money) As Amount, Count(Distinct a.OrderNo) As BillCount' || pg_temp.expense_from(v.income)
    || ' Group By ' || v.i || '.ExpenseNo, ' || v.i || '.ExpenseCode, ' || v.i || '.ExpenseName Order By lower(' || v.i
    || '.ExpenseCode::text)')
from (values ('SQLExpenseTotal', '费用汇总表', 'b', false), ('SQLCWIncomeTotal', '其他收入汇总', 'c', true)) v (k, n, i, income);
select pg_temp.report_text(v.k, v.n,
    'Select a.OrderNo, a.OrderType, a.OrderDate, a.PartyName, ' || v.i || '.ExpenseCode, ' || v.i || '.ExpenseName,'
    || ' Cast(a.Amount As t_money) As Amount, e.EmployeeName, dp.DepartmentName, a.Memo'
    || pg_temp.expense_from(v.income) || ' Order By a.OrderDate, a.OrderNo, a.SerialNo')
from (values ('SQLExpenseDetail', '费用明细', 'b', false), ('SQLIncomeDetail', '其他收入单明细', 'c', true)) v (k, n, i, income);
select pg_temp.report_fields(v.k, array['ExpenseNo|项目内码|0', 'ExpenseCode|' || v.w || '编号|90',
    'ExpenseName|' || v.w || '名称|150', 'Amount|金额|100', 'BillCount|单据数|60'])
from (values ('SQLExpenseTotal', '费用项目'), ('SQLCWIncomeTotal', '收入项目')) v (k, w);
select pg_temp.report_fields(v.k, array['OrderNo|单据编号|130', 'OrderType|单据类型|90', 'OrderDate|单据日期|135',
    'PartyName|' || v.p || '|140', 'ExpenseCode|' || v.w || '编号|80', 'ExpenseName|' || v.w || '名称|130',
    'Amount|金额|95', 'EmployeeName|业务员|70', 'DepartmentName|部门|80', 'Memo|备注|140'])
from (values ('SQLExpenseDetail', '费用项目', '往来单位'), ('SQLIncomeDetail', '收入项目', '结算帐户')) v (k, w, p);

-- ------------------------------------------------------------------ the dates the reports range over

create index if not exists SCMPlan_OrderDate on SCMPlan (OrderDate);
create index if not exists SCManuOrder_OrderDate on SCManuOrder (OrderDate);

-- ------------------------------------------------------------------ modules and advanced find

select pg_temp.report_modules(2021, '报表统计', array[
    'frmQrySCMPDetail|主生产计划单汇总表', 'frmQrySCMPTotal|主生产计划商品汇总表', 'frmQrySCManuDetail|加工单汇总表',
    'frmQrySCManuDetail_TT|加工单明细表', 'frmQrySCInStoreGoodsTotal|商品生产入库汇总表',
    'frmQrySCInStoreDepTotal|部门生产入库汇总表', 'frmQrySCInStoreTotal|生产验收入库汇总表',
    'frmQrySCInStoreDetail|生产验收入库明细表', 'frmQrySCTakeGoodsTotal|商品领料汇总表',
    'frmQrySCTakeDepGoodsTotal|部门车间领料汇总表', 'frmQryExpenseTotal|费用汇总表', 'frmQryExpenseDetail|费用明细',
    'frmQryInComeTotal|其他收入汇总', 'frmQryInComeDetail|其他收入单明细']);
select pg_temp.report_modules(2005, '仓库管理', array[
    'frmQryTakeMateriTotal|领料单汇总表', 'frmQryTakeMaterialDetail|领料单明细表',
    'frmQryTakeReMaterialTotal|退料单汇总表', 'frmQryTakeReMaterialDetail|退料单明细表']);
select pg_temp.report_modules(2002, '基础资料', array[
    'frmQryInitStoreTotal|期初库存录入单汇总表', 'frmQryInitStoreDetail|期初库存录入单明细表']);

select pg_temp.report_find(m.modules, array['a.OrderNo|单据编号|1|1', 'a.OrderDate|单据日期|3|2',
    'Coalesce(a.CheckFlag,0)|审核状态|6|34', 'a.Operator|制单人|1|1'] || m.own)
from (values
    (array['frmQrySCMPDetail'], array['a.GoodsNo|商品|5|10']),
    (array['frmQrySCManuDetail', 'frmQrySCManuDetail_TT'],
     array['a.GoodsNo|商品|5|10', 'a.DepartmentNo|部门车间|5|26', 'a.EmployeeNo|负责人|5|14']),
    (array['frmQrySCInStoreTotal', 'frmQrySCInStoreDetail'],
     array['a.GoodsNo|商品|5|10', 'a.StoreNo|仓库|5|13', 'a.DepartmentNo|部门车间|5|26']),
    (array['frmQryTakeMateriTotal', 'frmQryTakeMaterialDetail', 'frmQryTakeReMaterialTotal',
           'frmQryTakeReMaterialDetail', 'frmQryInitStoreTotal', 'frmQryInitStoreDetail'],
     array['a.StoreNo|仓库|5|13', 'a.DepartmentNo|部门车间|5|26', 'a.EmployeeNo|业务员|5|14'])
) m (modules, own);
select pg_temp.report_find(array['frmQrySCMPTotal', 'frmQrySCInStoreGoodsTotal', 'frmQrySCInStoreDepTotal'],
    array['a.OrderDate|单据日期|3|2', 'a.GoodsNo|商品|5|10']);
select pg_temp.report_find(array['frmQrySCInStoreDepTotal'], array['a.DepartmentNo|部门车间|5|26']);
select pg_temp.report_find(array['frmQryExpenseTotal', 'frmQryExpenseDetail', 'frmQryInComeTotal',
    'frmQryInComeDetail'], array['a.OrderDate|单据日期|3|2', 'a.OrderNo|单据编号|1|1', 'a.ExpenseNo|项目|1|1',
    'a.EmployeeNo|业务员|5|14', 'a.DepartmentNo|部门|5|26', 'a.Amount|金额|2|1']);
