-- The sales documents (documents/trade): the SQL texts of their windows and
-- finders with their grid columns, the numbering rows, the modules of the
-- sales group with their rights, the fields of their advanced find. The
-- helpers (pg_temp.trade_text, trade_fields, trade_modules, trade_find,
-- goods_names, state_names) are the purchase script's, run before this one in
-- the same session; the rules of the texts are written there.

-- ------------------------------------------------------------------ the names a header shows

-- The joins of a sales header: client, store, department, salesman, account.
-- Without a store: the expense bill and the collection.
create or replace function pg_temp.sales_joins(h text, store boolean default true) returns text language sql immutable as $$
    select ' Left Join JBClient c On c.ClientNo=' || h || '.ClientNo'
        || case when store then ' Left Join JBStore t On t.StoreNo=' || h || '.StoreNo' else '' end
        || ' Left Join JBDepartMent dp On dp.DepartmentNo=' || h || '.DepartmentNo'
        || ' Left Join JBEmployee e On e.EmployeeNo=' || h || '.EmployeeNo'
        || ' Left Join JBAccountDetail r On r.AccSubjectNo=' || h || '.RePayType'
$$;
create or replace function pg_temp.sales_names() returns text language sql immutable as $$
    select ', c.ClientCode, c.ClientName, t.StoreCode, t.StoreName, dp.DepartmentName, e.EmployeeName,'
        || ' r.AccSubjectName As RePayName'
$$;
-- What the client choice fills on an order (read-only here: not columns of the bill).
create or replace function pg_temp.client_contacts() returns text language sql immutable as $$
    select ', c.Address, c.SendAddress, c.TelePhone, c.LinkMan, c.NeedRecive'
$$;

-- The line columns of a sales order or return order, and of their finders.
create or replace function pg_temp.sales_line_fields(progress text) returns text[] language sql immutable as $$
    select array['GoodsCode|商品编号|90', 'GoodsName|商品名称|160', 'Model|型号规格|80|r', 'Unit|单位|50',
        'UnitQuantity|数量|70', 'UnitPrice|单价|75', 'Quantity|基本数量|75', 'OrigPrice|原价|75', 'DisCount|折扣%|55',
        'Price|基本单价|75', 'SaleAmount|金额|85', 'TaxRate|税率%|55', 'TaxAmount|税额|75', 'Amount|价税合计|90',
        'OutStoreQty|' || progress || '|70|r', 'ReturnQty|已退货|70|r', 'MixUnit|混合单位|90|r', 'Memo|备注|140',
        'CKPrice|成本价|0|r', 'CKAmount|成本金额|0|r', 'OrderNo|单据编号|0|r', 'SerialNo|序号|0|r']
$$;

-- ------------------------------------------------------------------ sales order

select pg_temp.trade_text('SQLXSOrder', '销售订单',  '单据',
    'Select a.*' || pg_temp.sales_names() || pg_temp.client_contacts() || ' From XSOrder a' || pg_temp.sales_joins('a'));
select pg_temp.trade_fields('SQLXSOrder', 'OrderNo', array['OrderNo|单据编号|130', 'OrderDate|单据日期|135',
    'ClientName|客户|160', 'StoreName|订货仓库|100', 'Amount|金额|90']);
select pg_temp.trade_text('SQLXSOderDetail', '销售订单明细', '单据',
    'Select a.*' || pg_temp.goods_names() || ' From XSOrderDetail a Left Join JBGoods g On g.GoodsNo=a.GoodsNo');
select pg_temp.trade_fields('SQLXSOderDetail', 'OrderNo', pg_temp.sales_line_fields('已出库'));

select pg_temp.trade_text('SQLSelectSOrder', '选择销售订单', '单据选择',
    'Select a.* From (Select h.*' || pg_temp.sales_names() || pg_temp.state_names()
    || ', Case IsNull(h.FinishFlag,0) When 1 Then ''已完成'' Else '''' End As FinishName From XSOrder h'
    || pg_temp.sales_joins('h') || ') a');
select pg_temp.trade_fields('SQLSelectSOrder', 'OrderNo', array['OrderNo|单据编号|130', 'OrderDate|单据日期|135',
    'ClientName|客户|160', 'StoreName|订货仓库|100', 'Amount|金额|90', 'PreAmount|预收金额|80',
    'CheckName|状态|60', 'FinishName|完成|60', 'RedName|冲红|60', 'DeliveryDate|发货日期|90', 'Operator|制单人|70',
    'CheckMan|审核人|70', 'Memo|备注|160']);
select pg_temp.trade_text('SQLSelectSOrderDetail', '选择销售订单明细', '单据选择',
    'Select a.* From (Select d.*' || pg_temp.goods_names()
    || ' From XSOrderDetail d Left Join JBGoods g On g.GoodsNo=d.GoodsNo) a');
select pg_temp.trade_fields('SQLSelectSOrderDetail', 'OrderNo', array['GoodsCode|商品编号|80', 'GoodsName|商品名称|160',
    'Model|型号规格|90', 'BaseUnit|单位|50', 'Quantity|数量|70', 'OutStoreQty|已出库|70', 'ReturnQty|已退货|70',
    'Price|单价|75', 'SaleAmount|金额|85', 'TaxAmount|税额|75', 'Amount|价税合计|90', 'MixUnit|混合单位|80', 'Memo|备注|140',
    'OrderNo|单据编号|0']);

-- ------------------------------------------------------------------ sales return order

select pg_temp.trade_text('SQLXSReOrder', '销售退回单', '单据',
    'Select a.*' || pg_temp.sales_names() || ' From XSReOrder a' || pg_temp.sales_joins('a'));
select pg_temp.trade_fields('SQLXSReOrder', 'OrderNo', array['OrderNo|单据编号|130', 'OrderDate|单据日期|135',
    'ClientName|客户|160', 'StoreName|仓库|100', 'Amount|金额|90']);
select pg_temp.trade_text('SQLXSReOrderDetail', '销售退回单明细', '单据',
    'Select a.*' || pg_temp.goods_names() || ' From XSReOrderDetail a Left Join JBGoods g On g.GoodsNo=a.GoodsNo');
select pg_temp.trade_fields('SQLXSReOrderDetail', 'OrderNo', pg_temp.sales_line_fields('已入库'));

select pg_temp.trade_text('SQLSelectSReOrder', '选择销售退回单', '单据选择',
    'Select a.* From (Select h.*' || pg_temp.sales_names() || pg_temp.state_names()
    || ', Case IsNull(h.FinishFlag,0) When 1 Then ''已完成'' Else '''' End As FinishName From XSReOrder h'
    || pg_temp.sales_joins('h') || ') a');
select pg_temp.trade_fields('SQLSelectSReOrder', 'OrderNo', array['OrderNo|单据编号|130', 'OrderDate|单据日期|135',
    'ClientName|客户|160', 'StoreName|仓库|100', 'Amount|金额|90', 'PreAmount|预收金额|80', 'ReturnOrderNo|订单号|130',
    'CheckName|状态|60', 'FinishName|完成|60', 'RedName|冲红|60', 'Operator|制单人|70', 'CheckMan|审核人|70',
    'Memo|备注|160']);
select pg_temp.trade_text('SQLSelectSReOrderDetail', '选择销售退回单明细', '单据选择',
    'Select a.* From (Select d.*' || pg_temp.goods_names()
    || ' From XSReOrderDetail d Left Join JBGoods g On g.GoodsNo=d.GoodsNo) a');
select pg_temp.trade_fields('SQLSelectSReOrderDetail', 'OrderNo', array['GoodsCode|商品编号|80', 'GoodsName|商品名称|160',
    'Model|型号规格|90', 'BaseUnit|单位|50', 'Quantity|数量|70', 'OutStoreQty|已入库|70', 'Price|单价|75',
    'SaleAmount|金额|85', 'TaxAmount|税额|75', 'Amount|价税合计|90', 'RelateOrderNo|订单号|120', 'MixUnit|混合单位|80', 'Memo|备注|140',
    'OrderNo|单据编号|0']);

-- ------------------------------------------------------------------ sales delivery and return from client

-- BillTitle: the name the bill prints under, by its type
select pg_temp.trade_text('SQLCKXSCheck', '销售出库单', '单据',
    'Select a.*' || pg_temp.sales_names() || pg_temp.client_contacts()
    || ', Case a.InOutTypeNo When 2 Then ''销售退回'' Else ''销售出库单'' End As BillTitle'
    || ' From CKXSCheck a' || pg_temp.sales_joins('a'));
select pg_temp.trade_fields('SQLCKXSCheck', 'OrderNo', array['OrderNo|单据编号|130', 'OrderDate|单据日期|135',
    'ClientName|客户|160', 'StoreName|仓库|100', 'Amount|金额|90']);
select pg_temp.trade_text('SQLCKXSCheckeDetail', '销售出库单明细', '单据',
    'Select a.*' || pg_temp.goods_names() || ' From CKXSCheckDetail a Left Join JBGoods g On g.GoodsNo=a.GoodsNo');
select pg_temp.trade_fields('SQLCKXSCheckeDetail', 'OrderNo', array[
    'GoodsCode|商品编号|90', 'GoodsName|商品名称|160', 'Model|型号规格|80|r', 'Unit|单位|50', 'UnitQuantity|数量|70',
    'UnitPrice|单价|75', 'Quantity|基本数量|75', 'OrigPrice|原价|75', 'DisCount|折扣%|55', 'Price|基本单价|75',
    'SaleAmount|金额|85', 'TaxRate|税率%|55', 'TaxAmount|税额|75', 'Amount|价税合计|90', 'MixUnit|混合单位|90|r',
    'RelatedOrderNo|订单号|120|r', 'Memo|备注|140', 'CKPrice|成本价|0|r', 'CKAmount|成本金额|0|r',
    'OrderSerialNo|订单序号|0|r', 'OrderNo|单据编号|0|r', 'SerialNo|序号|0|r']);

select pg_temp.trade_text('SQLSelectCKXS', '选择销售出库单', '单据选择',
    'Select a.* From (Select h.*' || pg_temp.sales_names() || pg_temp.state_names()
    || ', Case h.InOutTypeNo When 1 Then ''销售出货'' When 2 Then ''销售退回'' Else '''' End As InOutTypeName'
    || ' From CKXSCheck h' || pg_temp.sales_joins('h') || ') a');
select pg_temp.trade_fields('SQLSelectCKXS', 'OrderNo', array['OrderNo|单据编号|130', 'OrderDate|单据日期|135',
    'InOutTypeName|出库类型|70', 'ClientName|客户|160', 'StoreName|仓库|100', 'Amount|金额|90',
    'PayAmount|已收款|80', 'BillOrderNo|订单号|130', 'CheckName|状态|60', 'RedName|冲红|60', 'Operator|制单人|70',
    'CheckMan|审核人|70', 'Memo|备注|160']);
select pg_temp.trade_text('SQLSelectCKXSDetail', '选择销售出库单明细', '单据选择',
    'Select a.* From (Select d.*' || pg_temp.goods_names()
    || ' From CKXSCheckDetail d Left Join JBGoods g On g.GoodsNo=d.GoodsNo) a');
select pg_temp.trade_fields('SQLSelectCKXSDetail', 'OrderNo', array['GoodsCode|商品编号|80', 'GoodsName|商品名称|160',
    'Model|型号规格|90', 'BaseUnit|单位|50', 'Quantity|数量|70', 'Price|单价|75', 'SaleAmount|金额|85',
    'TaxAmount|税额|75', 'Amount|价税合计|90', 'RelatedOrderNo|订单号|120', 'MixUnit|混合单位|80', 'Memo|备注|140', 'OrderNo|单据编号|0']);

-- ------------------------------------------------------------------ sales expense

select pg_temp.trade_text('SQLXSExpense', '销售费用单', '单据',
    'Select a.*, c.ClientCode, c.ClientName, dp.DepartmentName, e.EmployeeName, r.AccSubjectName As RePayName'
    || ' From XSExpense a' || pg_temp.sales_joins('a', false));
select pg_temp.trade_fields('SQLXSExpense', 'OrderNo', array['OrderNo|单据编号|130', 'OrderDate|单据日期|135',
    'ClientName|客户|160', 'ExpenseType|费用类型|80', 'Amount|金额|90']);
select pg_temp.trade_text('SQLXSExpenseDetail', '销售费用单明细', '单据',
    'Select a.*, x.ExpenseCode, x.ExpenseName From XSExpenseDetail a Left Join JBExpense x On x.ExpenseNo=a.ExpenseNo');
select pg_temp.trade_fields('SQLXSExpenseDetail', 'OrderNo', array['ExpenseCode|费用编号|90',
    'ExpenseName|费用名称|180', 'Amount|金额|100', 'Memo|备注|220', 'ExpenseNo|费用|0|r', 'OrderNo|单据编号|0|r',
    'SerialNo|序号|0|r']);

select pg_temp.trade_text('SQLSelectXSExpense', '选择销售费用单', '单据选择',
    'Select a.* From (Select h.*, c.ClientCode, c.ClientName, dp.DepartmentName, e.EmployeeName,'
    || ' r.AccSubjectName As RePayName' || pg_temp.state_names() || ' From XSExpense h'
    || pg_temp.sales_joins('h', false) || ') a');
select pg_temp.trade_fields('SQLSelectXSExpense', 'OrderNo', array['OrderNo|单据编号|130', 'OrderDate|单据日期|135',
    'ClientName|客户|160', 'ExpenseType|费用类型|80', 'Amount|金额|90', 'PayAmount|已结款|80', 'CheckName|状态|60',
    'RedName|冲红|60', 'Operator|制单人|70', 'CheckMan|审核人|70', 'Memo|备注|160']);
select pg_temp.trade_text('SQLSelectXSExpenseDetail', '选择销售费用单明细', '单据选择',
    'Select a.* From (Select d.*, x.ExpenseCode, x.ExpenseName From XSExpenseDetail d'
    || ' Left Join JBExpense x On x.ExpenseNo=d.ExpenseNo) a');
select pg_temp.trade_fields('SQLSelectXSExpenseDetail', 'OrderNo', array['ExpenseCode|费用编号|90',
    'ExpenseName|费用名称|180', 'Amount|金额|100', 'Memo|备注|220', 'OrderNo|单据编号|0']);

-- ------------------------------------------------------------------ client collection

-- What a client owes on a bill, signed as it moves the receivable: a delivery
-- +Amount, a return from the client -Amount, an expense the firm advanced
-- ("我方垫付") +Amount, one the client advanced ("对方垫付") -Amount; the
-- firm's own expenses are nobody's debt (P_SettleSign). RealPayAmount is what collections
-- have settled and written off of it so far (PayAmount + AdjustAmount, which
-- the collection lines raise by their signed NowCollated and Adjust).
create or replace function pg_temp.receivable(k text, x text) returns text language sql immutable as $$
    select 'Case When ' || k || '.OrderNo Is Not Null Then P_SettleSign(''CKXSCheck'', ' || k || '.InOutTypeNo, Null) * '
        || k || '.Amount Else P_SettleSign(''XSExpense'', Null, ' || x || '.ExpenseType) * ' || x || '.Amount End'
$$;

select pg_temp.trade_text('SQLXSPay', '销售收款单', '单据',
    'Select a.*, c.ClientCode, c.ClientName, dp.DepartmentName, e.EmployeeName, r.AccSubjectName As RePayName'
    || ' From XSReceive a' || pg_temp.sales_joins('a', false));
select pg_temp.trade_fields('SQLXSPay', 'OrderNo', array['OrderNo|单据编号|130', 'OrderDate|单据日期|135',
    'ClientName|客户|160', 'Amount|金额|90']);
-- the settled bill's figures come with each line, also when a stored collection is read again
select pg_temp.trade_text('SQLXSPayDetail', '销售收款单明细', '单据',
    'Select a.* From (Select d.*, coalesce(k.OrderDate, x.OrderDate) As PDOrderDate, k.BillOrderNo As PDRelateOrderNo,'
    || ' coalesce(k.CollateType, x.CollateType) As CollateType, t.StoreName,'
    || ' coalesce(k.Operator, x.Operator) As PDOperator, coalesce(k.CheckMan, x.CheckMan) As PDCheckMan,'
    || ' coalesce(k.CheckDate, x.CheckDate) As PDCheckDate, dp.DepartmentName As PDDptNAme,'
    || ' e.EmployeeName As PDEployName, ' || pg_temp.receivable('k', 'x') || ' As NeedPayAmount,'
    || ' IsNull(coalesce(k.PayAmount, x.PayAmount),0)+IsNull(coalesce(k.AdjustAmount, x.AdjustAmount),0) As RealPayAmount'
    || ' From XSReceiveDetail d Left Join CKXSCheck k On IsNull(d.TableType,1)<>2 And k.OrderNo=d.PayOrderNo'
    || ' Left Join XSExpense x On d.TableType=2 And x.OrderNo=d.PayOrderNo Left Join JBStore t On t.StoreNo=k.StoreNo'
    || ' Left Join JBDepartMent dp On dp.DepartmentNo=coalesce(k.DepartmentNo, x.DepartmentNo)'
    || ' Left Join JBEmployee e On e.EmployeeNo=coalesce(k.EmployeeNo, x.EmployeeNo)) a');
select pg_temp.trade_fields('SQLXSPayDetail', 'OrderNo', array['PayOrderNo|单据编号|130|r', 'PDOrderDate|单据日期|90|r',
    'PDRelateOrderNo|订单号|120|r', 'StoreName|仓库|80|r', 'NeedPayAmount|应收金额|90|r', 'RealPayAmount|已收金额|90|r',
    'NowCollated|本次收款|90', 'Adjust|抹零|70', 'Amount|合计|90|r', 'PDOperator|制单人|70|r', 'PDCheckMan|审核人|70|r',
    'PDDptNAme|部门|80|r', 'PDEployName|业务员|70|r', 'Memo|备注|140', 'TableType|类别|0|r', 'OrderNo|单据编号|0|r',
    'SerialNo|序号|0|r']);

-- the open-bill chooser: one row per audited delivery and sales expense
select pg_temp.trade_text('SQLSelectReciveDetail', '收款选择销售单', '单据选择',
    'Select a.* From (Select k.OrderNo As PDOrderNo, k.OrderNo, k.OrderDate, k.BillOrderNo, k.CollateType,'
    || ' k.StoreNo, t.StoreName, k.Operator, k.CheckMan, k.CheckDate, k.DepartmentNo, dp.DepartmentName,'
    || ' k.EmployeeNo, e.EmployeeName, 1 As TableType, ' || pg_temp.receivable('k', 'x') || ' As NeedPayAmount,'
    || ' IsNull(k.PayAmount,0)+IsNull(k.AdjustAmount,0) As RealPayAmount, k.ClientNo, k.CheckFlag, k.RedFlag,'
    || ' k.HasRed, k.PayAmount, k.AdjustAmount From CKXSCheck k Left Join XSExpense x On 1=0'
    || ' Left Join JBStore t On t.StoreNo=k.StoreNo Left Join JBDepartMent dp On dp.DepartmentNo=k.DepartmentNo'
    || ' Left Join JBEmployee e On e.EmployeeNo=k.EmployeeNo'
    || ' Union All Select x.OrderNo, x.OrderNo, x.OrderDate, Null::citext, x.CollateType, Null::citext, Null::citext,'
    || ' x.Operator, x.CheckMan, x.CheckDate, x.DepartmentNo, dp.DepartmentName, x.EmployeeNo, e.EmployeeName, 2, '
    || pg_temp.receivable('k', 'x') || ', IsNull(x.PayAmount,0)+IsNull(x.AdjustAmount,0), x.ClientNo, x.CheckFlag,'
    || ' x.RedFlag, x.HasRed, x.PayAmount, x.AdjustAmount From XSExpense x Left Join CKXSCheck k On 1=0'
    || ' Left Join JBDepartMent dp On dp.DepartmentNo=x.DepartmentNo Left Join JBEmployee e On e.EmployeeNo=x.EmployeeNo'
    || ' Where x.ExpenseType In (''我方垫付'', ''对方垫付'')) a');
select pg_temp.trade_fields('SQLSelectReciveDetail', 'PDOrderNo', array['PDOrderNo|单据编号|130', 'OrderDate|单据日期|90',
    'BillOrderNo|订单号|120', 'StoreName|仓库|80', 'NeedPayAmount|应收金额|90', 'RealPayAmount|已收金额|90',
    'Operator|制单人|70', 'CheckMan|审核人|70', 'DepartmentName|部门|80', 'EmployeeName|业务员|70',
    'TableType|类别|0']);

select pg_temp.trade_text('SQLSelectXSPay', '选择销售收款单', '单据选择',
    'Select a.* From (Select h.*, c.ClientCode, c.ClientName, dp.DepartmentName, e.EmployeeName,'
    || ' r.AccSubjectName As RePayName' || pg_temp.state_names()
    || ', Case h.PayType When 1 Then ''应收款'' When 2 Then ''预收款'' When 3 Then ''预收冲应收'''
    || ' When 4 Then ''应收转预收'' When 5 Then ''直接收款'' Else '''' End As PayTypeName'
    || ' From XSReceive h' || pg_temp.sales_joins('h', false) || ') a');
select pg_temp.trade_fields('SQLSelectXSPay', 'OrderNo', array['OrderNo|单据编号|130', 'OrderDate|单据日期|135',
    'PayTypeName|收款类型|80', 'ClientName|客户|160', 'Amount|金额|90', 'RePayName|结算帐户|100',
    'BillOrderNo|来源单号|130', 'CheckName|状态|60', 'RedName|冲红|60', 'Operator|制单人|70', 'CheckMan|审核人|70',
    'Memo|备注|160']);
select pg_temp.trade_text('SQLSelectXSPayDetail', '选择销售收款单明细', '单据选择',
    'Select a.* From (Select d.* From XSReceiveDetail d) a');
select pg_temp.trade_fields('SQLSelectXSPayDetail', 'OrderNo', array['PayOrderNo|单据编号|130',
    'NowCollated|本次收款|90', 'Adjust|抹零|70', 'Amount|合计|90', 'Memo|备注|160', 'OrderNo|单据编号|0']);

-- ------------------------------------------------------------------ numbering

insert into JBBill (BillName, PreNo, OrderNo, BillLine, BillCount) values
('XSOrder', 'XD', 0, 0, 0),
('XSReOrder', 'XT', 0, 0, 0),
('XSExpens', 'XF', 0, 0, 0),
('CKXSCheck', 'CK', 0, 0, 0),
('XSReceive', 'SK', 0, 0, 0)
on conflict (BillName) do nothing;

-- ------------------------------------------------------------------ modules, rights and the advanced find

select pg_temp.trade_modules(2004, '销售管理', array['frmSaleOrder|销售订单', 'frmCKXSOrder|销售出库单',
    'frmSaleReturnOrder|销售退回单', 'frmXSExpense|销售费用单', 'frmXSPay|销售收款单']);

select pg_temp.trade_find(
    array['frmSaleOrder', 'frmSelectSOrder', 'frmSaleReturnOrder', 'frmSelectReSOrder', 'frmCKXSOrder',
          'frmSelectCKXSOrder', 'frmXSExpense', 'frmSelectXSExpense', 'frmXSPay', 'frmSelectXSPay'],
    'ClientNo|客户|11',
    array['frmSaleOrder|StoreNo|订货仓库|5|13', 'frmSelectSOrder|StoreNo|订货仓库|5|13',
          'frmSaleReturnOrder|StoreNo|仓库|5|13', 'frmSelectReSOrder|StoreNo|仓库|5|13',
          'frmSaleReturnOrder|ReturnOrderNo|订单号|1|1', 'frmSelectReSOrder|ReturnOrderNo|订单号|1|1',
          'frmCKXSOrder|StoreNo|仓库|5|13', 'frmSelectCKXSOrder|StoreNo|仓库|5|13',
          'frmCKXSOrder|InOutTypeNo|出库类型|6|35', 'frmSelectCKXSOrder|InOutTypeNo|出库类型|6|35',
          'frmCKXSOrder|BillOrderNo|订单号|1|1', 'frmSelectCKXSOrder|BillOrderNo|订单号|1|1',
          'frmXSExpense|ExpenseType|费用类型|1|1', 'frmSelectXSExpense|ExpenseType|费用类型|1|1',
          'frmSelectReciveDetail|PDOrderNo|单据编号|1|1',
          'frmSelectReciveDetail|OrderDate|单据日期|3|2',
          'frmSelectReciveDetail|StoreNo|仓库|5|13',
          'frmSelectReciveDetail|EmployeeNo|业务员|5|14',
          'frmSelectReciveDetail|NeedPayAmount|应收金额|2|1']);
