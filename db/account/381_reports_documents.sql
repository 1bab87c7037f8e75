-- The document reports (reports/documents): one summary and one detail per kind
-- of bill, purchase and sales orders, return orders, expense bills, payments
-- and collections, purchase receipts and sales deliveries, the stock documents
-- and the other expenses and incomes. Their SQL texts with their grid
-- columns, their modules in the rights editor's groups of their menus, and the
-- fields of their advanced find. The helpers below serve every report script
-- (38x_reports_*.sql), run after this one in the same session.
--
-- Rules of the texts (docs/reports.md):
--   - one "%s" where the report base puts its condition, outside any literal;
--   - the columns a condition names are those of the definition's criteria:
--     a bill's header is a, its lines come in through a lateral subquery d that
--     does not repeat OrderNo, so that "OrderNo", "a.OrderNo", "OrderDate" and
--     the names of the parties, stores and goods each name one column;
--   - the document reports list every bill with its audit and red marks.

-- ------------------------------------------------------------------ helpers

-- The grid columns of a report: 'Field|标题|宽度', a title of two levels as
-- 'Field|期初|数量|宽度' (everything between the field and the width), width 0
-- for a hidden column. OrderNo (OrderNO) is the key.
create or replace function pg_temp.report_fields(p_DataNo text, p_Specs text[])
returns void language plpgsql as $$
begin
    delete from XTSqlField where DataNo = p_DataNo;
    insert into XTSqlField (DataNo, SerialNo, SqFieldName, SqCFieldName, FieldWidth, ReadFlag, VisibleFlag, FixFlag,
                            KeyFlag, CClientName, ClientWidth, ClientVisibleFlag, SumFlag)
    select p_DataNo, u.n, f.field, f.caption, f.width, 1, (f.width > 0)::integer, 0,
           (lower(f.field) = 'orderno')::integer, f.caption, f.width, (f.width > 0)::integer, 0
    from unnest(p_Specs) with ordinality as u (spec, n)
    cross join lateral (
        select split_part(u.spec, '|', 1) as field,
               regexp_replace(regexp_replace(u.spec, '^[^|]*\|', ''), '\|[^|]*$', '') as caption,
               regexp_replace(u.spec, '^.*\|', '')::integer as width
    ) f;
end $$;

-- A report's text ('报表查询').
create or replace function pg_temp.report_text(p_DataNo text, p_Name text, p_Sql text)
returns void language sql as $$
    select pg_temp.trade_text(p_DataNo, p_Name, '报表查询', p_Sql)
$$;

-- Reports as modules of a group of the rights editor (made when missing), each
-- numbered after the group's last module; a module already there stays as it
-- is. A report offers its open right, "bPrint" and "bExcel".
create or replace function pg_temp.report_modules(p_Group integer, p_Name text, p_Modules text[])
returns void language plpgsql as $$
begin
    insert into XTModuleGroup (GroupNo, GropName, ParentNo, AutoCode, VisableFlag)
    values (p_Group, p_Name, 0, p_Group::text, 0)
    on conflict (GroupNo) do nothing;
    insert into XTModule (ModuleId, GroupNo, ModuleNo, ModuleName, IsMain)
    select coalesce((select max(m.ModuleId) from XTModule m where m.ModuleId between p_Group * 100 and p_Group * 100 + 99),
                    p_Group * 100) + row_number() over (order by u.n),
           p_Group, split_part(u.m, '|', 1), split_part(u.m, '|', 2), 1
    from unnest(p_Modules) with ordinality as u (m, n)
    where not exists (select 1 from XTModule x where x.ModuleNo = split_part(u.m, '|', 1));
    insert into XTGroupRight (GroupNo, RightTypeNo)
    select p_Group, r.RightTypeNo from XTSysRight r where r.SysFlag = 1 or r.AsRightName in ('bPrint', 'bExcel')
    on conflict do nothing;
end $$;

-- The advanced find of reports: 'Field|名称|DataType|TypeValue' for each of
-- the modules. DataType 1 text, 2 number, 3 date range (TypeValue 2: what
-- "时间段" restricts in advanced mode), 4 type code, 5 exact text, 6 exact
-- number; TypeValue 1 typed, 10 goods, 11 client, 12 supplier, 13 store,
-- 14 salesman, 17 account, 21 goods type, 26 department, 34 audit state.
create or replace function pg_temp.report_find(p_Modules text[], p_Fields text[])
returns void language sql as $$
    insert into XTFCondition (ModuleNo, FieldsName, CFieldName, DataType, TypeValue, DemandFlag)
    select m.m, split_part(f.spec, '|', 1), split_part(f.spec, '|', 2), split_part(f.spec, '|', 3)::integer,
           split_part(f.spec, '|', 4)::integer, 0
    from unnest(p_Modules) with ordinality as m (m, a)
    cross join unnest(p_Fields) with ordinality as f (spec, b)
    where not exists (select 1 from XTFCondition c where c.ModuleNo = m.m and c.FieldsName = split_part(f.spec, '|', 1))
    order by m.a, f.b
$$;

-- The audit and red marks of bill h.
create or replace function pg_temp.report_state(h text) returns text language sql immutable as $$
    select ', Case Coalesce(' || h || '.CheckFlag,0) When 1 Then ''已审核'' Else ''未审核'' End As CheckName'
        || ', Case When Coalesce(' || h || '.RedFlag,0)=1 Then ''红字'' When Coalesce(' || h
        || '.HasRed,0)=1 Then ''已冲红'' Else '''' End As RedName, ' || h || '.Operator, ' || h || '.CheckMan, '
        || h || '.Memo'
$$;
create or replace function pg_temp.report_state_fields() returns text[] language sql immutable as $$
    select array['CheckName|审核|60', 'RedName|冲红|60', 'Operator|制单人|70', 'CheckMan|审核人|70', 'Memo|备注|140']
$$;

-- The lines of bill a as the lateral subquery d: the named columns, without OrderNo.
create or replace function pg_temp.report_lines(p_Table text, p_Columns text) returns text language sql immutable as $$
    select ' Join Lateral (Select ' || p_Columns || ' From ' || p_Table || ' x Where x.OrderNo=a.OrderNo) d On True'
$$;
-- Their sums per bill as the lateral subquery l.
create or replace function pg_temp.report_sums(p_Table text, p_Columns text[]) returns text language sql immutable as $$
    select ' Left Join Lateral (Select '
        || (select string_agg(format('Cast(Sum(x.%s) As %s) As %s', split_part(c, ':', 1),
                                     case split_part(c, ':', 2) when 'q' then 't_qty' else 't_money' end,
                                     split_part(c, ':', 1)), ', ')
            from unnest(p_Columns) c)
        || ' From ' || p_Table || ' x Where x.OrderNo=a.OrderNo) l On True'
$$;

-- The header joins: supplier s, client k, store t, department dp, salesman e,
-- settlement account r (the columns h names).
create or replace function pg_temp.report_joins(p_Which text[]) returns text language sql immutable as $$
    select string_agg(case w
        when 'supplier' then ' Left Join JBSupplier s On s.SupplierNo=a.SupplierNo'
        when 'client' then ' Left Join JBClient k On k.ClientNo=a.ClientNo'
        when 'store' then ' Left Join JBStore t On t.StoreNo=a.StoreNo'
        when 'department' then ' Left Join JBDepartMent dp On dp.DepartmentNo=a.DepartmentNo'
        when 'employee' then ' Left Join JBEmployee e On e.EmployeeNo=a.EmployeeNo'
        when 'account' then ' Left Join JBAccountDetail r On r.AccSubjectNo=a.RePayType'
        when 'goods' then ' Left Join JBGoods g On g.GoodsNo=d.GoodsNo'
        end, '' order by n)
    from unnest(p_Which) with ordinality as u (w, n)
$$;

-- A parameterised text's criteria on the goods (the partner, ...) its rows
-- name in p_Column: p_Tests pairs each criterion's parameter ('' or null when
-- not given) with its test of a row of p_From, whose p_Key the rows name.
-- With every criterion empty the condition is true and leaves the server's
-- plan; else the keys the criteria pick are read first, once, as an array
-- (an InitPlan), so that the rows are read by p_Column's index and a report
-- of one goods costs about its own rows, not every row before one is kept.
-- report_picked is the query of the keys picked; a text that names the same
-- criteria on several branches reads it once as a CTE and hands report_pick
-- a query of that CTE as p_Picked.
create or replace function pg_temp.report_picked(p_Key text, p_From text, p_Tests text[])
returns text language sql immutable as $$
    select 'Select ' || p_Key || ' From ' || p_From || ' Where '
        || string_agg(format('(Coalesce(%s,'''') = '''' Or %s)', p_Tests[i], p_Tests[i + 1]), ' And ' order by i)
    from generate_series(1, array_length(p_Tests, 1), 2) i
$$;
create or replace function pg_temp.report_pick(p_Column text, p_Picked text, p_Tests text[])
returns text language sql immutable as $$
    select '((' || string_agg(format('Coalesce(%s,'''') = ''''', p_Tests[i]), ' And ' order by i)
        || ') Or ' || p_Column || ' = Any(Array(' || p_Picked || ')))'
    from generate_series(1, array_length(p_Tests, 1), 2) i
$$;

-- A goods' code or name holds the parameter's text, letter case aside: the
-- rows of "strpos(k.GoodsCode, :GoodsCode::citext) > 0" (citext's strpos
-- finds the lower case of one in the lower case of the other), written as the
-- LIKE of the lower case that the trigram indexes JBGoods_GoodsCode_lower and
-- JBGoods_GoodsName_lower (383) serve: the goods asked about are found without
-- reading the catalogue (a fragment of three characters or more).
create or replace function pg_temp.report_contains(p_Column text, p_Param text) returns text
language sql immutable as $$
    select format('lower(%s::text) Like ''%%'' || replace(replace(replace(lower(%s::text), ''\'', ''\\''),'
                  ' ''%%'', ''\%%''), ''_'', ''\_'') || ''%%''', p_Column, p_Param)
$$;

-- The line columns of goods lines with prices, discount and tax.
create or replace function pg_temp.report_goods_fields(p_Amount text, p_Caption text, p_Progress text)
returns text[] language sql immutable as $$
    select array['SerialNo|序号|0', 'GoodsCode|商品编号|90', 'GoodsName|商品名称|150', 'Model|型号规格|80',
        'Unit|单位|50', 'Quantity|数量|75'] || case when p_Progress = '' then array[]::text[] else array[p_Progress] end
        || array['OrigPrice|原价|75', 'DisCount|折扣%|55', 'Price|单价|75', p_Amount || '|' || p_Caption || '|85',
        'TaxRate|税率%|55', 'TaxAmount|税额|75', 'Amount|价税合计|90', 'LineMemo|行备注|120']
$$;

-- ------------------------------------------------------------------ purchase orders and return orders

select pg_temp.report_text('SQLQryJHOrderTotal', '进货订单汇总表',
    'Select a.OrderNo, a.OrderDate, s.SupplierCode, s.SupplierName, t.StoreName, dp.DepartmentName, e.EmployeeName,'
    || ' l.Quantity, l.InStoreQty, l.BuyAmount, l.TaxAmount, l.Amount, a.PreAmount, a.DeliveryDate'
    || pg_temp.report_state('a') || ' From JHOrder a'
    || pg_temp.report_sums('JHOrderDetail', array['Quantity:q', 'InStoreQty:q', 'BuyAmount', 'TaxAmount', 'Amount'])
    || pg_temp.report_joins(array['supplier', 'store', 'department', 'employee'])
    || ' Where %s Order By a.OrderDate, a.OrderNo');
select pg_temp.report_text('SQLQryJHReOrderTotal', '采购退回总表',
    'Select a.OrderNo, a.OrderDate, s.SupplierCode, s.SupplierName, t.StoreName, dp.DepartmentName, e.EmployeeName,'
    || ' l.Quantity, l.InStoreQty, l.BuyAmount, l.TaxAmount, l.Amount, a.PreAmount'
    || pg_temp.report_state('a') || ' From JHReOrder a'
    || pg_temp.report_sums('JHReOrderDetail', array['Quantity:q', 'InStoreQty:q', 'BuyAmount', 'TaxAmount', 'Amount'])
    || pg_temp.report_joins(array['supplier', 'store', 'department', 'employee'])
    || ' Where %s Order By a.OrderDate, a.OrderNo');
select pg_temp.report_fields(k, array['OrderNo|单据编号|130', 'OrderDate|单据日期|135', 'SupplierCode|供应商编号|80',
    'SupplierName|供应商名称|150', 'StoreName|仓库|90', 'DepartmentName|部门|80', 'EmployeeName|业务员|70',
    'Quantity|数量|75', 'InStoreQty|' || p || '|75', 'BuyAmount|金额|90', 'TaxAmount|税额|80', 'Amount|价税合计|90',
    'PreAmount|预付金额|80'] || pg_temp.report_state_fields())
from (values ('SQLQryJHOrderTotal', '已入库'), ('SQLQryJHReOrderTotal', '已出库')) v (k, p);

select pg_temp.report_text('SQLQryJHOrderDetail', '进货订单明细表',
    'Select a.OrderNo, a.OrderDate, s.SupplierCode, s.SupplierName, t.StoreName, e.EmployeeName, d.SerialNo,'
    || ' g.GoodsCode, g.GoodsName, g.Model, d.Unit, d.Quantity, d.InStoreQty, d.ReturnQty, d.OrigPrice, d.DisCount,'
    || ' d.Price, d.BuyAmount, d.TaxRate, d.TaxAmount, d.Amount, d.Memo As LineMemo' || pg_temp.report_state('a')
    || ' From JHOrder a' || pg_temp.report_lines('JHOrderDetail', 'x.SerialNo, x.GoodsNo, x.Unit, x.Quantity, x.InStoreQty,'
    || ' x.ReturnQty, x.OrigPrice, x.DisCount, x.Price, x.BuyAmount, x.TaxRate, x.TaxAmount, x.Amount, x.Memo')
    || pg_temp.report_joins(array['goods', 'supplier', 'store', 'employee'])
    || ' Where %s Order By a.OrderDate, a.OrderNo, d.SerialNo');
select pg_temp.report_text('SQLQryJHReturnOrderDetail', '采购退回单明细表',
    'Select a.OrderNo, a.OrderDate, s.SupplierCode, s.SupplierName, t.StoreName, e.EmployeeName, d.SerialNo,'
    || ' g.GoodsCode, g.GoodsName, g.Model, d.Unit, d.Quantity, d.InStoreQty, d.OrigPrice, d.DisCount,'
    || ' d.Price, d.BuyAmount, d.TaxRate, d.TaxAmount, d.Amount, d.Memo As LineMemo' || pg_temp.report_state('a')
    || ' From JHReOrder a' || pg_temp.report_lines('JHReOrderDetail', 'x.SerialNo, x.GoodsNo, x.Unit, x.Quantity,'
    || ' x.InStoreQty, x.OrigPrice, x.DisCount, x.Price, x.BuyAmount, x.TaxRate, x.TaxAmount, x.Amount, x.Memo')
    || pg_temp.report_joins(array['goods', 'supplier', 'store', 'employee'])
    || ' Where %s Order By a.OrderDate, a.OrderNo, d.SerialNo');
select pg_temp.report_fields('SQLQryJHOrderDetail', array['OrderNo|单据编号|130', 'OrderDate|单据日期|135',
    'SupplierCode|供应商编号|80', 'SupplierName|供应商名称|150', 'StoreName|仓库|90', 'EmployeeName|业务员|70']
    || pg_temp.report_goods_fields('BuyAmount', '金额', 'InStoreQty|已入库|75') || array['ReturnQty|已退货|75']
    || pg_temp.report_state_fields());
select pg_temp.report_fields('SQLQryJHReturnOrderDetail', array['OrderNo|单据编号|130', 'OrderDate|单据日期|135',
    'SupplierCode|供应商编号|80', 'SupplierName|供应商名称|150', 'StoreName|仓库|90', 'EmployeeName|业务员|70']
    || pg_temp.report_goods_fields('BuyAmount', '金额', 'InStoreQty|已出库|75') || pg_temp.report_state_fields());

-- ------------------------------------------------------------------ sales orders and return orders

select pg_temp.report_text(v.k, v.n,
    'Select a.OrderNo, a.OrderDate, k.ClientCode, k.ClientName, t.StoreName, dp.DepartmentName, e.EmployeeName,'
    || ' l.Quantity, l.OutStoreQty, l.SaleAmount, l.TaxAmount, l.Amount, a.PreAmount' || pg_temp.report_state('a')
    || ' From ' || v.t || ' a'
    || pg_temp.report_sums(v.t || 'Detail', array['Quantity:q', 'OutStoreQty:q', 'SaleAmount', 'TaxAmount', 'Amount'])
    || pg_temp.report_joins(array['client', 'store', 'department', 'employee'])
    || ' Where %s Order By a.OrderDate, a.OrderNo')
from (values ('SQLXSOrderTotal', '销售订单汇总', 'XSOrder'), ('SQLQryXSReOrderTotal', '销售退回汇总表', 'XSReOrder')) v (k, n, t);
select pg_temp.report_fields(k, array['OrderNo|单据编号|130', 'OrderDate|单据日期|135', 'ClientCode|客户编号|80',
    'ClientName|客户名称|150', 'StoreName|仓库|90', 'DepartmentName|部门|80', 'EmployeeName|业务员|70',
    'Quantity|数量|75', 'OutStoreQty|' || p || '|75', 'SaleAmount|金额|90', 'TaxAmount|税额|80', 'Amount|价税合计|90',
    'PreAmount|预收金额|80'] || pg_temp.report_state_fields())
from (values ('SQLXSOrderTotal', '已出库'), ('SQLQryXSReOrderTotal', '已入库')) v (k, p);

select pg_temp.report_text(v.k, v.n,
    'Select a.OrderNo, a.OrderDate, k.ClientCode, k.ClientName, t.StoreName, e.EmployeeName, d.SerialNo,'
    || ' g.GoodsCode, g.GoodsName, g.Model, d.Unit, d.Quantity, d.OutStoreQty, d.ReturnQty, d.OrigPrice, d.DisCount,'
    || ' d.Price, d.SaleAmount, d.TaxRate, d.TaxAmount, d.Amount, d.Memo As LineMemo' || pg_temp.report_state('a')
    || ' From ' || v.t || ' a' || pg_temp.report_lines(v.t || 'Detail', 'x.SerialNo, x.GoodsNo, x.Unit, x.Quantity,'
    || ' x.OutStoreQty, x.ReturnQty, x.OrigPrice, x.DisCount, x.Price, x.SaleAmount, x.TaxRate, x.TaxAmount, x.Amount,'
    || ' x.Memo') || pg_temp.report_joins(array['goods', 'client', 'store', 'employee'])
    || ' Where %s Order By a.OrderDate, a.OrderNo, d.SerialNo')
from (values ('SQLQryXSOrderDetail', '销售订单明细表', 'XSOrder'), ('SQLQryXSReOrderDetail', '销售退回明细表', 'XSReOrder'))
    v (k, n, t);
select pg_temp.report_fields(k, array['OrderNo|单据编号|130', 'OrderDate|单据日期|135', 'ClientCode|客户编号|80',
    'ClientName|客户名称|150', 'StoreName|仓库|90', 'EmployeeName|业务员|70']
    || pg_temp.report_goods_fields('SaleAmount', '金额', 'OutStoreQty|' || p || '|75') || array['ReturnQty|已退货|75']
    || pg_temp.report_state_fields())
from (values ('SQLQryXSOrderDetail', '已出库'), ('SQLQryXSReOrderDetail', '已入库')) v (k, p);

-- ------------------------------------------------------------------ expense bills
-- The purchase expense summary has one row per bill and expense item; its
-- detail names the bill a, the item c, and b: the bill's number and the line's
-- item (b.OrderNo, b.ExpenseType = the item's ExpenseNo), what a summary row
-- hands over to narrow the detail to its item of its bill.

select pg_temp.report_text('SQLQryJHExpenseTotal', '采购费用汇总表',
    'Select a.OrderNo, a.OrderDate, a.ExpenseType, s.SupplierCode, s.SupplierName, c.ExpenseNo, c.ExpenseCode,'
    || ' c.ExpenseName, Cast(Sum(d.Amount) As t_money) As Amount' || pg_temp.report_state('a') || ' From JHExpense a'
    || pg_temp.report_lines('JHExpenseDetail', 'x.ExpenseNo, x.Amount')
    || ' Left Join JBExpense c On c.ExpenseNo=d.ExpenseNo' || pg_temp.report_joins(array['supplier'])
    || ' Where %s Group By a.OrderNo, c.ExpenseNo, s.SupplierNo Order By a.OrderDate, a.OrderNo, lower(c.ExpenseCode::text)');
select pg_temp.report_text('SQLQryJHExpenseDetail', '采购费用明细表',
    'Select a.OrderNo, a.OrderDate, a.ExpenseType, s.SupplierCode, s.SupplierName, d.SerialNo, c.ExpenseCode,'
    || ' c.ExpenseName, d.Amount, d.Memo As LineMemo' || pg_temp.report_state('a') || ' From JHExpense a'
    || pg_temp.report_lines('JHExpenseDetail', 'x.SerialNo, x.ExpenseNo, x.Amount, x.Memo')
    || ' Cross Join Lateral (Select a.OrderNo, d.ExpenseNo As ExpenseType) b'
    || ' Left Join JBExpense c On c.ExpenseNo=d.ExpenseNo' || pg_temp.report_joins(array['supplier'])
    || ' Where %s Order By a.OrderDate, a.OrderNo, d.SerialNo');
select pg_temp.report_fields('SQLQryJHExpenseTotal', array['OrderNo|单据编号|130', 'OrderDate|单据日期|135',
    'ExpenseType|费用类型|80', 'SupplierCode|供应商编号|80', 'SupplierName|供应商名称|150', 'ExpenseNo|费用内码|0',
    'ExpenseCode|费用编号|70', 'ExpenseName|费用名称|110', 'Amount|金额|90'] || pg_temp.report_state_fields());
select pg_temp.report_fields('SQLQryJHExpenseDetail', array['OrderNo|单据编号|130', 'OrderDate|单据日期|135',
    'ExpenseType|费用类型|80', 'SupplierCode|供应商编号|80', 'SupplierName|供应商名称|150', 'SerialNo|序号|0',
    'ExpenseCode|费用编号|70', 'ExpenseName|费用名称|110', 'Amount|金额|90', 'LineMemo|行备注|140']
    || pg_temp.report_state_fields());

select pg_temp.report_text('SQLQryXSExpenseTotal', '销售费用汇总表',
    'Select a.OrderNo, a.OrderDate, a.ExpenseType, k.ClientCode, k.ClientName, Cast(Sum(d.Amount) As t_money) As Amount,'
    || ' a.PayAmount' || pg_temp.report_state('a') || ' From XSExpense a'
    || pg_temp.report_lines('XSExpenseDetail', 'x.ExpenseNo, x.Amount')
    || ' Left Join JBExpense c On c.ExpenseNo=d.ExpenseNo' || pg_temp.report_joins(array['client'])
    || ' Where %s Group By a.OrderNo, k.ClientNo Order By a.OrderDate, a.OrderNo');
select pg_temp.report_text('SQLQryXSExpenseDetail', '销售费用明细表',
    'Select a.OrderNo, a.OrderDate, a.ExpenseType, k.ClientCode, k.ClientName, d.SerialNo, c.ExpenseCode,'
    || ' c.ExpenseName, d.Amount, d.Memo As LineMemo' || pg_temp.report_state('a') || ' From XSExpense a'
    || pg_temp.report_lines('XSExpenseDetail', 'x.SerialNo, x.ExpenseNo, x.Amount, x.Memo')
    || ' Left Join JBExpense c On c.ExpenseNo=d.ExpenseNo' || pg_temp.report_joins(array['client'])
    || ' Where %s Order By a.OrderDate, a.OrderNo, d.SerialNo');
select pg_temp.report_fields('SQLQryXSExpenseTotal', array['OrderNo|单据编号|130', 'OrderDate|单据日期|135',
    'ExpenseType|费用类型|80', 'ClientCode|客户编号|80', 'ClientName|客户名称|150', 'Amount|金额|90',
    'PayAmount|已结金额|80'] || pg_temp.report_state_fields());
select pg_temp.report_fields('SQLQryXSExpenseDetail', array['OrderNo|单据编号|130', 'OrderDate|单据日期|135',
    'ExpenseType|费用类型|80', 'ClientCode|客户编号|80', 'ClientName|客户名称|150', 'SerialNo|序号|0',
    'ExpenseCode|费用编号|70', 'ExpenseName|费用名称|110', 'Amount|金额|90', 'LineMemo|行备注|140']
    || pg_temp.report_state_fields());

-- ------------------------------------------------------------------ payments and collections

create or replace function pg_temp.report_pay_type(p_Purchase boolean) returns text language sql immutable as $$
    select case when p_Purchase
        then ', Case a.PayType When 1 Then ''应付款'' When 2 Then ''预付款'' When 3 Then ''预付冲应付'''
             || ' When 4 Then ''应付转预付'' When 5 Then ''直接付款'' Else '''' End As PayTypeName'
        else ', Case a.PayType When 1 Then ''应收款'' When 2 Then ''预收款'' When 3 Then ''预收冲应收'''
             || ' When 4 Then ''应收转预收'' When 5 Then ''直接收款'' Else '''' End As PayTypeName' end
$$;

select pg_temp.report_text(v.k, v.n,
    'Select a.OrderNo, a.OrderDate, ' || v.party || pg_temp.report_pay_type(v.p)
    || ', r.AccSubjectName, a.Amount, a.TAdjustAmount' || pg_temp.report_state('a') || ' From ' || v.t || ' a'
    || pg_temp.report_joins(array[case when v.p then 'supplier' else 'client' end, 'account'])
    || ' Where %s Order By a.OrderDate, a.OrderNo')
from (values ('SQLQryJHPayTotal', '采购付款汇总表', 'JHPay', true, 's.SupplierCode, s.SupplierName'),
             ('SQLQryXSReceiveTotal', '销售收款汇总表', 'XSReceive', false, 'k.ClientCode, k.ClientName')) v (k, n, t, p, party);
select pg_temp.report_text(v.k, v.n,
    'Select a.OrderNo, a.OrderDate, ' || v.party || pg_temp.report_pay_type(v.p) || ', r.AccSubjectName, d.SerialNo,'
    || ' d.PayOrderNo, Case d.TableType When 1 Then ''' || v.goods || ''' When 2 Then ''费用单'' Else '''' End'
    || ' As TableTypeName, d.NowCollated, d.Adjust, Coalesce(d.Amount, Case When d.SerialNo Is Null Then a.Amount End)'
    || ' As Amount, d.Memo As LineMemo' || pg_temp.report_state('a') || ' From ' || v.t || ' a Left'
    || pg_temp.report_lines(v.t || 'Detail', 'x.SerialNo, x.PayOrderNo, x.TableType, x.NowCollated, x.Adjust, x.Amount, x.Memo')
    || pg_temp.report_joins(array[case when v.p then 'supplier' else 'client' end, 'account'])
    || ' Where %s Order By a.OrderDate, a.OrderNo, d.SerialNo')
from (values ('SQLQryJHPayDetail', '采购付款明细表', 'JHPay', true, 's.SupplierCode, s.SupplierName', '进货单'),
             ('SQLQryXSReceiveDetail', '销售收款明细表', 'XSReceive', false, 'k.ClientCode, k.ClientName', '出货单'))
    v (k, n, t, p, party, goods);
select pg_temp.report_fields(v.k, array['OrderNo|单据编号|130', 'OrderDate|单据日期|135', v.party || 'Code|' || v.c || '编号|80',
    v.party || 'Name|' || v.c || '名称|150', 'PayTypeName|' || v.pay || '|90', 'AccSubjectName|结算帐户|100',
    'Amount|金额|90', 'TAdjustAmount|优惠金额|80'] || pg_temp.report_state_fields())
from (values ('SQLQryJHPayTotal', 'Supplier', '供应商', '付款类型'), ('SQLQryXSReceiveTotal', 'Client', '客户', '收款类型'))
    v (k, party, c, pay);
select pg_temp.report_fields(v.k, array['OrderNo|单据编号|130', 'OrderDate|单据日期|135', v.party || 'Code|' || v.c || '编号|80',
    v.party || 'Name|' || v.c || '名称|150', 'PayTypeName|' || v.pay || '|90', 'AccSubjectName|结算帐户|100',
    'SerialNo|序号|0', 'PayOrderNo|结算单号|130', 'TableTypeName|结算单类型|80', 'NowCollated|本次结算|90',
    'Adjust|优惠金额|80', 'Amount|金额|90', 'LineMemo|行备注|120'] || pg_temp.report_state_fields())
from (values ('SQLQryJHPayDetail', 'Supplier', '供应商', '付款类型'), ('SQLQryXSReceiveDetail', 'Client', '客户', '收款类型'))
    v (k, party, c, pay);

-- ------------------------------------------------------------------ purchase receipts and sales deliveries

select pg_temp.report_text('SQLQryCKJHCheckTotal', '采购入库汇总表',
    'Select a.OrderNo, a.OrderDate, Case a.InOutTypeNo When 2 Then ''进货退货'' Else ''进货收货'' End As TypeName,'
    || ' s.SupplierCode, s.SupplierName, t.StoreName, dp.DepartmentName, e.EmployeeName, l.Quantity, l.BuyAmount,'
    || ' l.TaxAmount, l.Amount, a.PayAmount, a.AdjustAmount' || pg_temp.report_state('a') || ' From CKJHCheck a'
    || pg_temp.report_sums('CKJHCheckDetail', array['Quantity:q', 'BuyAmount', 'TaxAmount', 'Amount'])
    || pg_temp.report_joins(array['supplier', 'store', 'department', 'employee'])
    || ' Where %s Order By a.OrderDate, a.OrderNo');
select pg_temp.report_text('SQLQryCKJHCheckDetail', '采购入库明细表',
    'Select a.OrderNo, a.OrderDate, Case a.InOutTypeNo When 2 Then ''进货退货'' Else ''进货收货'' End As TypeName,'
    || ' s.SupplierCode, s.SupplierName, t.StoreName, e.EmployeeName, d.SerialNo, g.GoodsCode, g.GoodsName, g.Model,'
    || ' d.Unit, d.Quantity, d.OrigPrice, d.DisCount, d.Price, d.BuyAmount, d.TaxRate, d.TaxAmount, d.Amount,'
    || ' d.Memo As LineMemo' || pg_temp.report_state('a') || ' From CKJHCheck a'
    || pg_temp.report_lines('CKJHCheckDetail', 'x.SerialNo, x.GoodsNo, x.Unit, x.Quantity, x.OrigPrice, x.DisCount,'
    || ' x.Price, x.BuyAmount, x.TaxRate, x.TaxAmount, x.Amount, x.Memo')
    || pg_temp.report_joins(array['goods', 'supplier', 'store', 'employee'])
    || ' Where %s Order By a.OrderDate, a.OrderNo, d.SerialNo');
select pg_temp.report_fields('SQLQryCKJHCheckTotal', array['OrderNo|单据编号|130', 'OrderDate|单据日期|135',
    'TypeName|类型|70', 'SupplierCode|供应商编号|80', 'SupplierName|供应商名称|150', 'StoreName|仓库|90',
    'DepartmentName|部门|80', 'EmployeeName|业务员|70', 'Quantity|数量|75', 'BuyAmount|金额|90', 'TaxAmount|税额|80',
    'Amount|价税合计|90', 'PayAmount|已付金额|80', 'AdjustAmount|优惠金额|80'] || pg_temp.report_state_fields());
select pg_temp.report_fields('SQLQryCKJHCheckDetail', array['OrderNo|单据编号|130', 'OrderDate|单据日期|135',
    'TypeName|类型|70', 'SupplierCode|供应商编号|80', 'SupplierName|供应商名称|150', 'StoreName|仓库|90',
    'EmployeeName|业务员|70'] || pg_temp.report_goods_fields('BuyAmount', '金额', '') || pg_temp.report_state_fields());

select pg_temp.report_text('SQLQryCKXSCheckTotal', '销售出库汇总表',
    'Select a.OrderNo, a.OrderDate, Case a.InOutTypeNo When 2 Then ''销售退货'' Else ''销售出货'' End As TypeName,'
    || ' k.ClientCode, k.ClientName, t.StoreName, dp.DepartmentName, e.EmployeeName, l.Quantity, l.SaleAmount,'
    || ' l.CKAmount, l.TaxAmount, l.Amount, a.PayAmount, a.AdjustAmount' || pg_temp.report_state('a')
    || ' From CKXSCheck a'
    || pg_temp.report_sums('CKXSCheckDetail', array['Quantity:q', 'SaleAmount', 'CKAmount', 'TaxAmount', 'Amount'])
    || pg_temp.report_joins(array['client', 'store', 'department', 'employee'])
    || ' Where %s Order By a.OrderDate, a.OrderNo');
select pg_temp.report_text('SQLQryCKXSCheckDetail', '销售出库明细表',
    'Select a.OrderNo, a.OrderDate, Case a.InOutTypeNo When 2 Then ''销售退货'' Else ''销售出货'' End As TypeName,'
    || ' k.ClientCode, k.ClientName, t.StoreName, e.EmployeeName, d.SerialNo, g.GoodsCode, g.GoodsName, g.Model,'
    || ' d.Unit, d.Quantity, d.OrigPrice, d.DisCount, d.Price, d.SaleAmount, d.TaxRate, d.TaxAmount, d.Amount,'
    || ' d.CKPrice, d.CKAmount, d.Memo As LineMemo' || pg_temp.report_state('a') || ' From CKXSCheck a'
    || pg_temp.report_lines('CKXSCheckDetail', 'x.SerialNo, x.GoodsNo, x.Unit, x.Quantity, x.OrigPrice, x.DisCount,'
    || ' x.Price, x.SaleAmount, x.TaxRate, x.TaxAmount, x.Amount, x.CKPrice, x.CKAmount, x.Memo')
    || pg_temp.report_joins(array['goods', 'client', 'store', 'employee'])
    || ' Where %s Order By a.OrderDate, a.OrderNo, d.SerialNo');
select pg_temp.report_fields('SQLQryCKXSCheckTotal', array['OrderNo|单据编号|130', 'OrderDate|单据日期|135',
    'TypeName|类型|70', 'ClientCode|客户编号|80', 'ClientName|客户名称|150', 'StoreName|仓库|90',
    'DepartmentName|部门|80', 'EmployeeName|业务员|70', 'Quantity|数量|75', 'SaleAmount|金额|90', 'CKAmount|成本金额|90',
    'TaxAmount|税额|80', 'Amount|价税合计|90', 'PayAmount|已收金额|80', 'AdjustAmount|优惠金额|80']
    || pg_temp.report_state_fields());
select pg_temp.report_fields('SQLQryCKXSCheckDetail', array['OrderNo|单据编号|130', 'OrderDate|单据日期|135',
    'TypeName|类型|70', 'ClientCode|客户编号|80', 'ClientName|客户名称|150', 'StoreName|仓库|90',
    'EmployeeName|业务员|70'] || pg_temp.report_goods_fields('SaleAmount', '金额', '')
    || array['CKPrice|成本价|75', 'CKAmount|成本金额|90'] || pg_temp.report_state_fields());

-- ------------------------------------------------------------------ stock documents

-- transfers: the issuing store d, the receiving store c
select pg_temp.report_text('SQLQryCKMoveTotal', '调拨汇总表',
    'Select a.OrderNo, a.OrderDate, d.StoreName As OutStoreName, c.StoreName As InStoreName, dp.DepartmentName,'
    || ' e.EmployeeName, l.Quantity, l.CKAmount, l.Amount' || pg_temp.report_state('a') || ' From CKMove a'
    || pg_temp.report_sums('CKMoveDetail', array['Quantity:q', 'CKAmount', 'Amount'])
    || ' Left Join JBStore d On d.StoreNo=a.OutStoreNo Left Join JBStore c On c.StoreNo=a.InStoreNo'
    || pg_temp.report_joins(array['department', 'employee']) || ' Where %s Order By a.OrderDate, a.OrderNo');
select pg_temp.report_text('SQLQryCKMoveDetail', '调拨明细表',
    'Select a.OrderNo, a.OrderDate, d.StoreName As OutStoreName, c.StoreName As InStoreName, e.EmployeeName,'
    || ' m.SerialNo, g.GoodsCode, g.GoodsName, g.Model, m.Unit, m.Quantity, m.CKPrice, m.CKAmount, m.Price, m.Amount,'
    || ' m.Memo As LineMemo' || pg_temp.report_state('a') || ' From CKMove a'
    || ' Join Lateral (Select x.SerialNo, x.GoodsNo, x.Unit, x.Quantity, x.CKPrice, x.CKAmount, x.Price, x.Amount,'
    || ' x.Memo From CKMoveDetail x Where x.OrderNo=a.OrderNo) m On True Left Join JBGoods g On g.GoodsNo=m.GoodsNo'
    || ' Left Join JBStore d On d.StoreNo=a.OutStoreNo Left Join JBStore c On c.StoreNo=a.InStoreNo'
    || pg_temp.report_joins(array['employee']) || ' Where %s Order By a.OrderDate, a.OrderNo, m.SerialNo');
select pg_temp.report_fields('SQLQryCKMoveTotal', array['OrderNo|单据编号|130', 'OrderDate|单据日期|135',
    'OutStoreName|调出仓库|90', 'InStoreName|调入仓库|90', 'DepartmentName|部门|80', 'EmployeeName|业务员|70',
    'Quantity|数量|75', 'CKAmount|成本金额|90', 'Amount|调拨金额|90'] || pg_temp.report_state_fields());
select pg_temp.report_fields('SQLQryCKMoveDetail', array['OrderNo|单据编号|130', 'OrderDate|单据日期|135',
    'OutStoreName|调出仓库|90', 'InStoreName|调入仓库|90', 'EmployeeName|业务员|70', 'SerialNo|序号|0',
    'GoodsCode|商品编号|90', 'GoodsName|商品名称|150', 'Model|型号规格|80', 'Unit|单位|50', 'Quantity|数量|75',
    'CKPrice|成本价|75', 'CKAmount|成本金额|90', 'Price|调拨价|75', 'Amount|调拨金额|90', 'LineMemo|行备注|120']
    || pg_temp.report_state_fields());

-- other receipts and issues (InOutFlag 0 in, 1 out; the type of JBSTInOutType)
select pg_temp.report_text('SQLQryCKOtherInOutTotal', '其他出入库汇总表',
    'Select a.OrderNo, a.OrderDate, Case Coalesce(a.InOutFlag,0) When 1 Then ''出库'' Else ''入库'' End As InOutName,'
    || ' y.Name As InOutTypeName, t.StoreName, dp.DepartmentName, e.EmployeeName, l.Quantity, l.CKAmount'
    || pg_temp.report_state('a') || ' From CKOtherInOut a'
    || pg_temp.report_sums('CKOtherInOutDetail', array['Quantity:q', 'CKAmount'])
    || ' Left Join JBSTInOutType y On y.STInOutTypeNo::text=a.InOutTypeNo'
    || pg_temp.report_joins(array['store', 'department', 'employee']) || ' Where %s Order By a.OrderDate, a.OrderNo');
select pg_temp.report_text('SQLQryCKOtherInOutDetail', '其他出入库明细表',
    'Select a.OrderNo, a.OrderDate, Case Coalesce(a.InOutFlag,0) When 1 Then ''出库'' Else ''入库'' End As InOutName,'
    || ' y.Name As InOutTypeName, t.StoreName, e.EmployeeName, d.SerialNo, g.GoodsCode, g.GoodsName, g.Model, d.Unit,'
    || ' d.Quantity, d.CKPrice, d.CKAmount, d.Memo As LineMemo' || pg_temp.report_state('a') || ' From CKOtherInOut a'
    || pg_temp.report_lines('CKOtherInOutDetail', 'x.SerialNo, x.GoodsNo, x.Unit, x.Quantity, x.CKPrice, x.CKAmount, x.Memo')
    || ' Left Join JBSTInOutType y On y.STInOutTypeNo::text=a.InOutTypeNo'
    || pg_temp.report_joins(array['goods', 'store', 'employee']) || ' Where %s Order By a.OrderDate, a.OrderNo, d.SerialNo');
select pg_temp.report_fields('SQLQryCKOtherInOutTotal', array['OrderNo|单据编号|130', 'OrderDate|单据日期|135',
    'InOutName|出入库|60', 'InOutTypeName|出入库类型|90', 'StoreName|仓库|90', 'DepartmentName|部门|80',
    'EmployeeName|业务员|70', 'Quantity|数量|75', 'CKAmount|成本金额|90'] || pg_temp.report_state_fields());
select pg_temp.report_fields('SQLQryCKOtherInOutDetail', array['OrderNo|单据编号|130', 'OrderDate|单据日期|135',
    'InOutName|出入库|60', 'InOutTypeName|出入库类型|90', 'StoreName|仓库|90', 'EmployeeName|业务员|70',
    'SerialNo|序号|0', 'GoodsCode|商品编号|90', 'GoodsName|商品名称|150', 'Model|型号规格|80', 'Unit|单位|50',
    'Quantity|数量|75', 'CKPrice|成本价|75', 'CKAmount|成本金额|90', 'LineMemo|行备注|120']
    || pg_temp.report_state_fields());

-- assembly and dismantling: the goods of the header f (assembled or taken apart)
select pg_temp.report_text(v.k, v.n,
    'Select a.OrderNo, a.OrderDate, t.StoreName, f.GoodsCode, f.GoodsName, f.Model, a.Quantity, a.CKPrice, a.CKAmount,'
    || ' dp.DepartmentName, e.EmployeeName' || pg_temp.report_state('a') || ' From ' || v.t || ' a'
    || ' Left Join JBGoods f On f.GoodsNo=a.GoodsNo' || pg_temp.report_joins(array['store', 'department', 'employee'])
    || ' Where %s Order By a.OrderDate, a.OrderNo')
from (values ('SQLQryCKCombineTotal', '商品组装汇总表', 'CKCombine'), ('SQLQryCKDepartTotal', '商品拆卸汇总表', 'CKDepart'))
    v (k, n, t);
select pg_temp.report_text(v.k, v.n,
    'Select a.OrderNo, a.OrderDate, t.StoreName, f.GoodsCode As MainGoodsCode, f.GoodsName As MainGoodsName,'
    || ' a.Quantity As MainQuantity, d.SerialNo, g.GoodsCode, g.GoodsName, g.Model, d.Unit, d.Quantity, d.CKPrice,'
    || ' d.CKAmount, d.Memo As LineMemo' || pg_temp.report_state('a') || ' From ' || v.t || ' a'
    || pg_temp.report_lines(v.t || 'Detail', 'x.SerialNo, x.GoodsNo, x.Unit, x.Quantity, x.CKPrice, x.CKAmount, x.Memo')
    || ' Left Join JBGoods f On f.GoodsNo=a.GoodsNo' || pg_temp.report_joins(array['goods', 'store'])
    || ' Where %s Order By a.OrderDate, a.OrderNo, d.SerialNo')
from (values ('SQLQryCKCombineDetail', '商品组装明细表', 'CKCombine'), ('SQLQryCKDepartdetail', '商品拆卸明细表', 'CKDepart'))
    v (k, n, t);
select pg_temp.report_fields(v.k, array['OrderNo|单据编号|130', 'OrderDate|单据日期|135', 'StoreName|仓库|90',
    'GoodsCode|' || v.c || '编号|90', 'GoodsName|' || v.c || '名称|150', 'Model|型号规格|80', 'Quantity|数量|75',
    'CKPrice|成本价|75', 'CKAmount|成本金额|90', 'DepartmentName|部门|80', 'EmployeeName|业务员|70']
    || pg_temp.report_state_fields())
from (values ('SQLQryCKCombineTotal', '组装商品'), ('SQLQryCKDepartTotal', '拆卸商品')) v (k, c);
select pg_temp.report_fields(v.k, array['OrderNo|单据编号|130', 'OrderDate|单据日期|135', 'StoreName|仓库|90',
    'MainGoodsCode|' || v.c || '编号|90', 'MainGoodsName|' || v.c || '|130', 'MainQuantity|' || v.c || '数量|75',
    'SerialNo|序号|0', 'GoodsCode|商品编号|90', 'GoodsName|商品名称|150', 'Model|型号规格|80', 'Unit|单位|50',
    'Quantity|数量|75', 'CKPrice|成本价|75', 'CKAmount|成本金额|90', 'LineMemo|行备注|120'] || pg_temp.report_state_fields())
from (values ('SQLQryCKCombineDetail', '组装商品'), ('SQLQryCKDepartdetail', '拆卸商品')) v (k, c);

-- losses
select pg_temp.report_text('SQLQryCKCloseTotal', '仓库报损汇总表',
    'Select a.OrderNo, a.OrderDate, t.StoreName, dp.DepartmentName, e.EmployeeName, l.Quantity, l.CKAmount'
    || pg_temp.report_state('a') || ' From CKLose a' || pg_temp.report_sums('CKLoseDetail', array['Quantity:q', 'CKAmount'])
    || pg_temp.report_joins(array['store', 'department', 'employee']) || ' Where %s Order By a.OrderDate, a.OrderNo');
select pg_temp.report_text('SQLQryCKCloseDetail', '仓库报损明细表',
    'Select a.OrderNo, a.OrderDate, t.StoreName, e.EmployeeName, d.SerialNo, g.GoodsCode, g.GoodsName, g.Model, d.Unit,'
    || ' d.Quantity, d.CKPrice, d.CKAmount, d.Memo As LineMemo' || pg_temp.report_state('a') || ' From CKLose a'
    || pg_temp.report_lines('CKLoseDetail', 'x.SerialNo, x.GoodsNo, x.Unit, x.Quantity, x.CKPrice, x.CKAmount, x.Memo')
    || pg_temp.report_joins(array['goods', 'store', 'employee']) || ' Where %s Order By a.OrderDate, a.OrderNo, d.SerialNo');
select pg_temp.report_fields('SQLQryCKCloseTotal', array['OrderNo|单据编号|130', 'OrderDate|单据日期|135',
    'StoreName|仓库|90', 'DepartmentName|部门|80', 'EmployeeName|业务员|70', 'Quantity|数量|75', 'CKAmount|成本金额|90']
    || pg_temp.report_state_fields());
select pg_temp.report_fields('SQLQryCKCloseDetail', array['OrderNo|单据编号|130', 'OrderDate|单据日期|135',
    'StoreName|仓库|90', 'EmployeeName|业务员|70', 'SerialNo|序号|0', 'GoodsCode|商品编号|90', 'GoodsName|商品名称|150',
    'Model|型号规格|80', 'Unit|单位|50', 'Quantity|数量|75', 'CKPrice|成本价|75', 'CKAmount|成本金额|90',
    'LineMemo|行备注|120'] || pg_temp.report_state_fields());

-- stock-taking, both methods: each sheet carries its kind (OrderType), by
-- which its row opens the sheet of its method
create or replace function pg_temp.report_checks(p_Lines boolean) returns text language sql immutable as $$
    select string_agg('Select h.OrderNo, ''' || m.kind || '''::citext As OrderType, h.OrderDate, h.StoreNo,'
        || ' h.DepartmentNo, h.EmployeeNo, h.CheckFlag, h.RedFlag, h.HasRed, h.Operator, h.CheckMan, h.Memo, '
        || case when p_Lines then 'x.SerialNo, x.GoodsNo, x.Unit, x.RealQuantity, x.AccountQuantity, x.Quantity,'
                               || ' x.CKPrice, x.CKAmount, x.Memo As LineMemo From ' || m.t || ' h Join ' || m.t
                               || 'Detail x On x.OrderNo=h.OrderNo'
                else 'l.RealQuantity, l.AccountQuantity, l.Quantity, l.CKAmount From ' || m.t || ' h'
                     || ' Left Join Lateral (Select Cast(Sum(x.RealQuantity) As t_qty) As RealQuantity,'
                     || ' Cast(Sum(x.AccountQuantity) As t_qty) As AccountQuantity, Cast(Sum(x.Quantity) As t_qty) As Quantity,'
                     || ' Cast(Sum(x.CKAmount) As t_money) As CKAmount From ' || m.t || 'Detail x Where x.OrderNo=h.OrderNo) l On True'
           end, ' Union All ' order by m.n)
    from (values (1, 'CKCheck', '盘点单(方法一)'), (2, 'CKWholeCheck', '盘点单(方法二)')) m (n, t, kind)
$$;
select pg_temp.report_text('SQLQryCKCheckTotal', '仓库盘点汇总表',
    'Select a.OrderNo, a.OrderType, a.OrderDate, t.StoreName, dp.DepartmentName, e.EmployeeName, a.RealQuantity,'
    || ' a.AccountQuantity, a.Quantity, a.CKAmount' || pg_temp.report_state('a') || ' From ('
    || pg_temp.report_checks(false) || ') a' || pg_temp.report_joins(array['store', 'department', 'employee'])
    || ' Where %s Order By a.OrderDate, a.OrderNo');
select pg_temp.report_text('SQLQryCKCheckDetail', '仓库盘点明细表',
    'Select a.OrderNo, a.OrderType, a.OrderDate, t.StoreName, e.EmployeeName, a.SerialNo, g.GoodsCode, g.GoodsName,'
    || ' g.Model, a.Unit, a.AccountQuantity, a.RealQuantity, a.Quantity, a.CKPrice, a.CKAmount, a.LineMemo'
    || pg_temp.report_state('a') || ' From (' || pg_temp.report_checks(true) || ') a'
    || ' Left Join JBGoods g On g.GoodsNo=a.GoodsNo' || pg_temp.report_joins(array['store', 'employee'])
    || ' Where %s Order By a.OrderDate, a.OrderNo, a.SerialNo');
select pg_temp.report_fields('SQLQryCKCheckTotal', array['OrderNo|单据编号|130', 'OrderType|盘点方法|110',
    'OrderDate|单据日期|135', 'StoreName|仓库|90', 'DepartmentName|部门|80', 'EmployeeName|业务员|70',
    'RealQuantity|实盘数量|80', 'AccountQuantity|帐面数量|80', 'Quantity|盈亏数量|80', 'CKAmount|盈亏金额|90']
    || pg_temp.report_state_fields());
select pg_temp.report_fields('SQLQryCKCheckDetail', array['OrderNo|单据编号|130', 'OrderType|盘点方法|110',
    'OrderDate|单据日期|135', 'StoreName|仓库|90', 'EmployeeName|业务员|70', 'SerialNo|序号|0', 'GoodsCode|商品编号|90',
    'GoodsName|商品名称|150', 'Model|型号规格|80', 'Unit|单位|50', 'AccountQuantity|帐面数量|80',
    'RealQuantity|实盘数量|80', 'Quantity|盈亏数量|80', 'CKPrice|成本价|75', 'CKAmount|盈亏金额|90',
    'LineMemo|行备注|120'] || pg_temp.report_state_fields());

-- ------------------------------------------------------------------ other expenses and incomes

select pg_temp.report_text(v.k, v.n,
    'Select a.OrderNo, a.OrderDate, r.AccSubjectName, dp.DepartmentName, e.EmployeeName, l.Amount'
    || pg_temp.report_state('a') || ' From ' || v.t || ' a' || pg_temp.report_sums(v.t || 'Detail', array['Amount'])
    || pg_temp.report_joins(array['account', 'department', 'employee']) || ' Where %s Order By a.OrderDate, a.OrderNo')
from (values ('SQLQryCWExpenseTotal', '其他费用汇总表', 'CWExpense'), ('SQLQryCWInComeTotal', '其他收入单汇总表', 'CWInCome'))
    v (k, n, t);
select pg_temp.report_text(v.k, v.n,
    'Select a.OrderNo, a.OrderDate, r.AccSubjectName, e.EmployeeName, d.SerialNo, c.ExpenseCode, c.ExpenseName,'
    || ' d.Amount, d.Memo As LineMemo' || pg_temp.report_state('a') || ' From ' || v.t || ' a'
    || pg_temp.report_lines(v.t || 'Detail', 'x.SerialNo, x.ExpenseNo, x.Amount, x.Memo')
    || ' Left Join JBExpense c On c.ExpenseNo=d.ExpenseNo' || pg_temp.report_joins(array['account', 'employee'])
    || ' Where %s Order By a.OrderDate, a.OrderNo, d.SerialNo')
from (values ('SQLQryCWExpenseDetail', '其他费用明细表', 'CWExpense'), ('SQLQryCWInComeDetail', '其他收入明细表', 'CWInCome'))
    v (k, n, t);
select pg_temp.report_fields(k, array['OrderNo|单据编号|130', 'OrderDate|单据日期|135', 'AccSubjectName|结算帐户|100',
    'DepartmentName|部门|80', 'EmployeeName|业务员|70', 'Amount|金额|90'] || pg_temp.report_state_fields())
from (values ('SQLQryCWExpenseTotal'), ('SQLQryCWInComeTotal')) v (k);
select pg_temp.report_fields(v.k, array['OrderNo|单据编号|130', 'OrderDate|单据日期|135', 'AccSubjectName|结算帐户|100',
    'EmployeeName|业务员|70', 'SerialNo|序号|0', 'ExpenseCode|' || v.c || '编号|70', 'ExpenseName|' || v.c || '名称|110',
    'Amount|金额|90', 'LineMemo|行备注|140'] || pg_temp.report_state_fields())
from (values ('SQLQryCWExpenseDetail', '费用'), ('SQLQryCWInComeDetail', '收入')) v (k, c);

-- ------------------------------------------------------------------ the dates the reports range over

create index if not exists JHOrder_OrderDate on JHOrder (OrderDate);
create index if not exists JHReOrder_OrderDate on JHReOrder (OrderDate);
create index if not exists XSOrder_OrderDate on XSOrder (OrderDate);
create index if not exists XSReOrder_OrderDate on XSReOrder (OrderDate);
create index if not exists JHExpense_OrderDate on JHExpense (OrderDate);
create index if not exists XSExpense_OrderDate on XSExpense (OrderDate);
create index if not exists JHPay_OrderDate on JHPay (OrderDate);
create index if not exists XSReceive_OrderDate on XSReceive (OrderDate);
create index if not exists CKJHCheck_OrderDate on CKJHCheck (OrderDate);
create index if not exists CKXSCheck_OrderDate on CKXSCheck (OrderDate);
create index if not exists CKMove_OrderDate on CKMove (OrderDate);
create index if not exists CKOtherInOut_OrderDate on CKOtherInOut (OrderDate);
create index if not exists CKCombine_OrderDate on CKCombine (OrderDate);
create index if not exists CKDepart_OrderDate on CKDepart (OrderDate);
create index if not exists CKLose_OrderDate on CKLose (OrderDate);
create index if not exists CKCheck_OrderDate on CKCheck (OrderDate);
create index if not exists CKWholeCheck_OrderDate on CKWholeCheck (OrderDate);
create index if not exists CWExpense_OrderDate on CWExpense (OrderDate);
create index if not exists CWInCome_OrderDate on CWInCome (OrderDate);

-- ------------------------------------------------------------------ modules and advanced find

select pg_temp.report_modules(2003, '采购管理', array[
    'frmQryJHOrderTotal|进货订单汇总表', 'frmQryJHOrderDetail|进货订单明细表', 'frmQryJHReOederTatol|采购退回总表',
    'frmQryJHReturnOrderDetail|采购退回单明细表', 'frmQryCKJHCheckTotal|采购入库汇总表',
    'frmQryCKJHCheckDetail|采购入库明细表', 'frmQryJHExpenseTotal|采购费用汇总表', 'frmQryJHExpenseDetail|采购费用明细表',
    'frmQryJHPayTotal|采购付款汇总表', 'frmQryJHPayDetail|采购付款明细表']);
select pg_temp.report_modules(2004, '销售管理', array[
    'frmQryXSOrderTatol|销售订单汇总', 'frmQryXSOrderDetail|销售订单明细表', 'frmQryXSReOrderTotal|销售退回汇总表',
    'frmQryXSReOrderDetail|销售退回明细表', 'frmQryCKXSCheckTotal|销售出库汇总表', 'frmQryCKXSCheckDetail|销售出库明细表',
    'frmQryXSExpenseTotal|销售费用汇总表', 'frmQryXSExpenseDetail|销售费用明细表', 'frmQryXSReceiveTotal|销售收款汇总表',
    'frmQryXSReceiveDetail|销售收款明细表']);
select pg_temp.report_modules(2005, '仓库管理', array[
    'frmQryCKMoveTotal|调拨汇总表', 'frmQryCKMoveDetail|调拨明细表', 'frmQryCKOtherInOutTotal|其他出入库汇总表',
    'frmQryCKOtherInOutDetail|其他出入库明细表', 'frmQryCKCombineTotal|商品组装汇总表', 'frmQryCKCombineDetail|商品组装明细表',
    'frmQryCKDepartTotal|商品拆卸汇总表', 'frmQryCKDepartDetail|商品拆卸明细表', 'frmQryCKLoseTotal|仓库报损汇总表',
    'frmQryCKLoseDetail|仓库报损明细表', 'frmQryCKCheckTotal|仓库盘点汇总表', 'frmQryCKCheckDetail|仓库盘点明细表']);
select pg_temp.report_modules(2006, '财务管理', array[
    'frmQryCWExpenseTotal|其他费用汇总表', 'frmQryCWExpenseDetail|其他费用明细表',
    'frmQryCWInComeTotal|其他收入单汇总表', 'frmQryCWInComeDetail|其他收入明细表']);

-- the bill's number, date, audit state and operator in every document report,
-- then its party, store, goods and salesman where it has them
select pg_temp.report_find(m.modules, array['a.OrderNo|单据编号|1|1', 'a.OrderDate|单据日期|3|2',
    'Coalesce(a.CheckFlag,0)|审核状态|6|34', 'a.Operator|制单人|1|1'] || m.own)
from (values
    (array['frmQryJHOrderTotal', 'frmQryJHOrderDetail', 'frmQryJHReOederTatol', 'frmQryJHReturnOrderDetail',
           'frmQryCKJHCheckTotal', 'frmQryCKJHCheckDetail'],
     array['a.SupplierNo|供应商|5|12', 'a.StoreNo|仓库|5|13', 'a.EmployeeNo|业务员|5|14', 'a.DepartmentNo|部门|5|26']),
    (array['frmQryXSOrderTatol', 'frmQryXSOrderDetail', 'frmQryXSReOrderTotal', 'frmQryXSReOrderDetail',
           'frmQryCKXSCheckTotal', 'frmQryCKXSCheckDetail'],
     array['a.ClientNo|客户|5|11', 'a.StoreNo|仓库|5|13', 'a.EmployeeNo|业务员|5|14', 'a.DepartmentNo|部门|5|26']),
    (array['frmQryJHExpenseTotal', 'frmQryJHExpenseDetail', 'frmQryJHPayTotal', 'frmQryJHPayDetail'],
     array['a.SupplierNo|供应商|5|12', 'a.Amount|金额|2|1']),
    (array['frmQryXSExpenseTotal', 'frmQryXSExpenseDetail', 'frmQryXSReceiveTotal', 'frmQryXSReceiveDetail'],
     array['a.ClientNo|客户|5|11', 'a.Amount|金额|2|1']),
    (array['frmQryCKMoveTotal', 'frmQryCKMoveDetail'],
     array['a.OutStoreNo|调出仓库|5|13', 'a.InStoreNo|调入仓库|5|13', 'a.EmployeeNo|业务员|5|14']),
    (array['frmQryCKOtherInOutTotal', 'frmQryCKOtherInOutDetail', 'frmQryCKCombineTotal', 'frmQryCKCombineDetail',
           'frmQryCKDepartTotal', 'frmQryCKDepartDetail', 'frmQryCKLoseTotal', 'frmQryCKLoseDetail', 'frmQryCKCheckTotal',
           'frmQryCKCheckDetail'],
     array['a.StoreNo|仓库|5|13', 'a.EmployeeNo|业务员|5|14', 'a.DepartmentNo|部门|5|26']),
    (array['frmQryCWExpenseTotal', 'frmQryCWExpenseDetail', 'frmQryCWInComeTotal', 'frmQryCWInComeDetail'],
     array['a.RePayType|结算帐户|5|17', 'a.EmployeeNo|业务员|5|14'])
) m (modules, own);
-- the goods of the details
select pg_temp.report_find(array['frmQryJHOrderDetail', 'frmQryJHReturnOrderDetail', 'frmQryCKJHCheckDetail',
    'frmQryXSOrderDetail', 'frmQryXSReOrderDetail', 'frmQryCKXSCheckDetail', 'frmQryCKOtherInOutDetail',
    'frmQryCKCombineDetail', 'frmQryCKDepartDetail', 'frmQryCKLoseDetail', 'frmQryCKCheckDetail'],
    array['g.GoodsCode|商品编号|1|1', 'g.GoodsName|商品名称|1|1']);
select pg_temp.report_find(array['frmQryCKMoveDetail'], array['g.GoodsCode|商品编号|1|1', 'g.GoodsName|商品名称|1|1']);
