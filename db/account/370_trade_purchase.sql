-- The purchase documents (documents/trade): the SQL texts of their windows,
-- finders and the open-bill chooser of the payment with their grid columns,
-- the numbering rows, the modules of the purchase group with their rights, the
-- fields of their advanced find.
--
-- Texts of a document read its header table aliased a (the window appends
-- " where OrderNo=?", navigation " where a.OrderNo=?") and its lines (the
-- window appends " where OrderNo=? Order By SerialNo"); no trailing WHERE or
-- ORDER BY. Texts of a finder read a derived table aliased a, so that the
-- finders' conditions name columns without ambiguity (OrderDate, CheckFlag,
-- a.StopFlag, a.SupplierNo, ...). They replace the generic finder texts of the
-- document framework.

-- The grid columns of a text from "field|caption|width[|r]": width 0 hides the
-- column, r makes it read-only, the key field is flagged. Rows of the text
-- made before are replaced.
create or replace function pg_temp.trade_fields(p_DataNo text, p_KeyField text, p_Specs text[])
returns void language plpgsql as $$
begin
    delete from XTSqlField where DataNo = p_DataNo;
    insert into XTSqlField (DataNo, SerialNo, SqFieldName, SqCFieldName, FieldWidth, ReadFlag, VisibleFlag, FixFlag,
                            KeyFlag, CClientName, ClientWidth, ClientVisibleFlag, SumFlag)
    select p_DataNo, u.n, f.field, f.caption, f.width, f.ro, f.visible, f.iskey, f.iskey, f.caption, f.width,
           f.visible, 0
    from unnest(p_Specs) with ordinality as u (spec, n)
    cross join lateral (
        select split_part(u.spec, '|', 1) as field,
               split_part(u.spec, '|', 2) as caption,
               split_part(u.spec, '|', 3)::integer as width,
               case when split_part(u.spec, '|', 3)::integer > 0 then 1 else 0 end as visible,
               case when split_part(u.spec, '|', 4) = 'r' then 1 else 0 end as ro,
               case when split_part(u.spec, '|', 1) = p_KeyField then 1 else 0 end as iskey
    ) f;
end $$;

create or replace function pg_temp.trade_text(p_DataNo text, p_Name text, p_Type text, p_Sql text)
returns void language sql as $$
    insert into XTSqlData (DataNo, Name, DataType, DataSql, ClientUseFlag)
    values (p_DataNo, p_Name, p_Type, p_Sql, 1)
    on conflict (DataNo) do update set Name = excluded.Name, DataType = excluded.DataType, DataSql = excluded.DataSql
$$;

-- A road's module group, its documents as modules ('ModuleNo|名称', numbered
-- group * 100 + 1 on) and the rights the documents offer, as far as the
-- catalogue has them.
create or replace function pg_temp.trade_modules(p_Group integer, p_Name text, p_Modules text[])
returns void language plpgsql as $$
begin
    insert into XTModuleGroup (GroupNo, GropName, ParentNo, AutoCode, VisableFlag)
    values (p_Group, p_Name, 0, p_Group::text, 0)
    on conflict (GroupNo) do nothing;
    insert into XTModule (ModuleId, GroupNo, ModuleNo, ModuleName, IsMain)
    select p_Group * 100 + u.n, p_Group, split_part(u.m, '|', 1), split_part(u.m, '|', 2), 1
    from unnest(p_Modules) with ordinality as u (m, n)
    order by u.n
    on conflict (ModuleId) do nothing;
    insert into XTGroupRight (GroupNo, RightTypeNo)
    select p_Group, r.RightTypeNo from XTSysRight r
    where r.SysFlag = 1 or r.AsRightName in ('bAdd', 'bEdit', 'bDelete', 'bCheck', 'bUnCheck', 'bRed', 'bPrint',
        'bExcel', 'bGoods', 'bMoney', 'bGoodsNMoney', 'bCollate')
    on conflict do nothing;
end $$;

-- The advanced find of a road's documents and finders: the fields every one of
-- them offers, the party ('字段|名称|TypeValue') third, the amount ('字段|名称')
-- eighth, then each one's own ('ModuleNo|字段|名称|DataType|TypeValue'); an
-- empty party or amount is left out. A field a module has already is kept as
-- it stands.
-- DataType: 1 text, 2 number, 3 date range, 5 exact text, 6 exact number.
-- TypeValue: 1 typed, 2 date range, 11 client, 12 supplier, 13 store,
-- 14 salesman, 26 department, 34 audit state, 35 sales out/return,
-- 36 purchase in/return.
create or replace function pg_temp.trade_find(p_Modules text[], p_Party text, p_Own text[],
                                              p_Amount text default 'Amount|金额')
returns void language sql as $$
    insert into XTFCondition (ModuleNo, FieldsName, CFieldName, DataType, TypeValue, DemandFlag)
    select v.ModuleNo, v.FieldsName, v.CFieldName, v.DataType, v.TypeValue, 0
    from (
        select m.m as ModuleNo, f.FieldsName, f.CFieldName, f.DataType, f.TypeValue, m.n as a, f.n as b
        from unnest(p_Modules) with ordinality as m (m, n)
        cross join (values
            (1, 'OrderNo', '单据编号', 1, 1),
            (2, 'OrderDate', '单据日期', 3, 2),
            (3, split_part(p_Party, '|', 1), split_part(p_Party, '|', 2), 5,
             nullif(split_part(p_Party, '|', 3), '')::integer),
            (4, 'DepartmentNo', '部门', 5, 26),
            (5, 'EmployeeNo', '业务员', 5, 14),
            (6, 'CheckFlag', '审核状态', 6, 34),
            (7, 'Operator', '制单人', 1, 1),
            (8, split_part(p_Amount, '|', 1), split_part(p_Amount, '|', 2), 2, 1),
            (9, 'Memo', '备注', 1, 1)
        ) f (n, FieldsName, CFieldName, DataType, TypeValue)
        where f.FieldsName <> ''
        union all
        select split_part(o.spec, '|', 1), split_part(o.spec, '|', 2), split_part(o.spec, '|', 3),
               split_part(o.spec, '|', 4)::integer, split_part(o.spec, '|', 5)::integer, 1000000, o.n
        from unnest(p_Own) with ordinality as o (spec, n)
    ) v
    where not exists (select 1 from XTFCondition c where c.ModuleNo = v.ModuleNo and c.FieldsName = v.FieldsName)
    order by v.a, v.b
$$;

-- ------------------------------------------------------------------ the names a header shows

-- The joins of a purchase header: supplier, store, department, salesman, account.
create or replace function pg_temp.purchase_joins(h text) returns text language sql immutable as $$
    select ' Left Join JBSupplier s On s.SupplierNo=' || h || '.SupplierNo'
        || ' Left Join JBStore t On t.StoreNo=' || h || '.StoreNo'
        || ' Left Join JBDepartMent dp On dp.DepartmentNo=' || h || '.DepartmentNo'
        || ' Left Join JBEmployee e On e.EmployeeNo=' || h || '.EmployeeNo'
        || ' Left Join JBAccountDetail r On r.AccSubjectNo=' || h || '.RePayType'
$$;
create or replace function pg_temp.purchase_names() returns text language sql immutable as $$
    select ', s.SupplierCode, s.SupplierName, t.StoreCode, t.StoreName, dp.DepartmentName, e.EmployeeName,'
        || ' r.AccSubjectName As RePayName'
$$;
-- The goods columns of a line.
create or replace function pg_temp.goods_names() returns text language sql immutable as $$
    select ', g.GoodsCode, g.GoodsName, g.BarCode, g.Model, g.BaseUnit, g.SmallUnit, g.SmallUnitQty, g.BigUnit,'
        || ' g.BigUnitQty, g.ProduceArea, g.ProduceName'
$$;
create or replace function pg_temp.state_names() returns text language sql immutable as $$
    select ', Case IsNull(h.CheckFlag,0) When 1 Then ''已审核'' Else ''未审核'' End As CheckName'
        || ', Case When IsNull(h.RedFlag,0)=1 Then ''红字'' When IsNull(h.HasRed,0)=1 Then ''已冲红'' Else '''' End As RedName'
$$;

-- ------------------------------------------------------------------ purchase order

select pg_temp.trade_text('SQLJHOrder', '进货订单', '单据',
    'Select a.*' || pg_temp.purchase_names() || ' From JHOrder a' || pg_temp.purchase_joins('a'));
select pg_temp.trade_fields('SQLJHOrder', 'OrderNo', array['OrderNo|单据编号|130', 'OrderDate|单据日期|135',
    'SupplierName|供应商|160', 'StoreName|订货仓库|100', 'Amount|金额|90']);
select pg_temp.trade_text('SQLJHOrderDetail', '进货订单明细', '单据',
    'Select a.*' || pg_temp.goods_names() || ' From JHOrderDetail a Left Join JBGoods g On g.GoodsNo=a.GoodsNo');
select pg_temp.trade_fields('SQLJHOrderDetail', 'OrderNo', array[
    'GoodsCode|商品编号|90', 'GoodsName|商品名称|160', 'Model|型号规格|80|r', 'Unit|单位|50', 'UnitQuantity|数量|70',
    'UnitPrice|单价|75', 'Quantity|基本数量|75', 'OrigPrice|原价|75', 'DisCount|折扣%|55', 'Price|基本单价|75',
    'BuyAmount|金额|85', 'TaxRate|税率%|55', 'TaxAmount|税额|75', 'Amount|价税合计|90', 'InStoreQty|已入库|70|r',
    'ReturnQty|已退货|70|r', 'MixUnit|混合单位|90|r', 'Memo|备注|140', 'OrderNo|单据编号|0|r', 'SerialNo|序号|0|r']);

-- finder: orders with their state, the party and store the source pickers test
select pg_temp.trade_text('SQLSelectBOrder', '选择进货订单', '单据选择',
    'Select a.* From (Select h.*' || pg_temp.purchase_names() || pg_temp.state_names()
    || ', Case IsNull(h.FinishFlag,0) When 1 Then ''已完成'' Else '''' End As FinishName From JHOrder h'
    || pg_temp.purchase_joins('h') || ') a');
select pg_temp.trade_fields('SQLSelectBOrder', 'OrderNo', array['OrderNo|单据编号|130', 'OrderDate|单据日期|135',
    'SupplierName|供应商|160', 'StoreName|订货仓库|100', 'Amount|金额|90', 'PreAmount|预付金额|80',
    'CheckName|状态|60', 'FinishName|完成|60', 'RedName|冲红|60', 'DeliveryDate|收货日期|90', 'Operator|制单人|70',
    'CheckMan|审核人|70', 'Memo|备注|160']);
select pg_temp.trade_text('SQLSelectBOrderDetail', '选择进货订单明细', '单据选择',
    'Select a.* From (Select d.*' || pg_temp.goods_names()
    || ' From JHOrderDetail d Left Join JBGoods g On g.GoodsNo=d.GoodsNo) a');
select pg_temp.trade_fields('SQLSelectBOrderDetail', 'OrderNo', array['GoodsCode|商品编号|80', 'GoodsName|商品名称|160',
    'Model|型号规格|90', 'BaseUnit|单位|50', 'Quantity|数量|70', 'InStoreQty|已入库|70', 'ReturnQty|已退货|70',
    'Price|单价|75', 'BuyAmount|金额|85', 'TaxAmount|税额|75', 'Amount|价税合计|90', 'MixUnit|混合单位|80', 'Memo|备注|140',
    'OrderNo|单据编号|0']);

-- ------------------------------------------------------------------ purchase receipt and return to the supplier

-- BillTitle: the name the bill prints under, by its type (a return to the
-- supplier is not printed as a receipt)
select pg_temp.trade_text('SQLCKJHCheck', '采购入库单', '单据',
    'Select a.*' || pg_temp.purchase_names()
    || ', Case a.InOutTypeNo When 2 Then ''进货退回'' Else ''采购入库单'' End As BillTitle'
    || ' From CKJHCheck a' || pg_temp.purchase_joins('a'));
select pg_temp.trade_fields('SQLCKJHCheck', 'OrderNo', array['OrderNo|单据编号|130', 'OrderDate|单据日期|135',
    'SupplierName|供应商|160', 'StoreName|仓库|100', 'Amount|金额|90']);
select pg_temp.trade_text('SQLCKJHCheckeDetail', '采购入库单明细', '单据',
    'Select a.*' || pg_temp.goods_names() || ' From CKJHCheckDetail a Left Join JBGoods g On g.GoodsNo=a.GoodsNo');
select pg_temp.trade_fields('SQLCKJHCheckeDetail', 'OrderNo', array[
    'GoodsCode|商品编号|90', 'GoodsName|商品名称|160', 'Model|型号规格|80|r', 'Unit|单位|50', 'UnitQuantity|数量|70',
    'UnitPrice|单价|75', 'Quantity|基本数量|75', 'OrigPrice|原价|75', 'DisCount|折扣%|55', 'Price|基本单价|75',
    'BuyAmount|金额|85', 'TaxRate|税率%|55', 'TaxAmount|税额|75', 'Amount|价税合计|90', 'CKPrice|成本价|75|r',
    'CKAmount|成本金额|85|r', 'RelatedOrderNo|订单号|110|r', 'MixUnit|混合单位|90|r', 'Memo|备注|140',
    'OrderNo|单据编号|0|r', 'SerialNo|序号|0|r', 'OrderSerialNo|订单序号|0|r']);

select pg_temp.trade_text('SQLSelectCKJH', '选择进货入库单', '单据选择',
    'Select a.* From (Select h.*' || pg_temp.purchase_names() || pg_temp.state_names()
    || ', Case h.InOutTypeNo When 1 Then ''进货收货'' When 2 Then ''进货退回'' Else '''' End As InOutTypeName'
    || ', Case IsNull(h.CollateType,0) When 1 Then ''结款'' Else '''' End As CollateName From CKJHCheck h'
    || pg_temp.purchase_joins('h') || ') a');
select pg_temp.trade_fields('SQLSelectCKJH', 'OrderNo', array['OrderNo|单据编号|130', 'OrderDate|单据日期|135',
    'InOutTypeName|入库类型|70', 'SupplierName|供应商|160', 'StoreName|仓库|100', 'Amount|金额|90',
    'PayAmount|已付金额|85', 'CollateName|结款|50', 'BillOrderNo|订单号|120', 'CheckName|状态|60', 'RedName|冲红|60',
    'Operator|制单人|70', 'CheckMan|审核人|70', 'Memo|备注|160']);
select pg_temp.trade_text('SQLSelectCKJHDetail', '选择进货入库单明细', '单据选择',
    'Select a.* From (Select d.*' || pg_temp.goods_names()
    || ' From CKJHCheckDetail d Left Join JBGoods g On g.GoodsNo=d.GoodsNo) a');
select pg_temp.trade_fields('SQLSelectCKJHDetail', 'OrderNo', array['GoodsCode|商品编号|80', 'GoodsName|商品名称|160',
    'Model|型号规格|90', 'BaseUnit|单位|50', 'Quantity|数量|70', 'Price|单价|75', 'BuyAmount|金额|85',
    'TaxAmount|税额|75', 'Amount|价税合计|90', 'CKAmount|成本金额|85', 'MixUnit|混合单位|80', 'Memo|备注|140', 'OrderNo|单据编号|0']);

-- ------------------------------------------------------------------ purchase return order

select pg_temp.trade_text('SQLJHReOrder', '进货退回单', '单据',
    'Select a.*' || pg_temp.purchase_names() || ' From JHReOrder a' || pg_temp.purchase_joins('a'));
select pg_temp.trade_fields('SQLJHReOrder', 'OrderNo', array['OrderNo|单据编号|130', 'OrderDate|单据日期|135',
    'SupplierName|供应商|160', 'StoreName|仓库|100', 'Amount|金额|90']);
select pg_temp.trade_text('SQLJHReORderDetail', '进货退回单明细', '单据',
    'Select a.*' || pg_temp.goods_names() || ' From JHReOrderDetail a Left Join JBGoods g On g.GoodsNo=a.GoodsNo');
select pg_temp.trade_fields('SQLJHReORderDetail', 'OrderNo', array[
    'GoodsCode|商品编号|90', 'GoodsName|商品名称|160', 'Model|型号规格|80|r', 'Unit|单位|50', 'UnitQuantity|数量|70',
    'UnitPrice|单价|75', 'Quantity|基本数量|75', 'OrigPrice|原价|75', 'DisCount|折扣%|55', 'Price|基本单价|75',
    'BuyAmount|金额|85', 'TaxRate|税率%|55', 'TaxAmount|税额|75', 'Amount|价税合计|90', 'InStoreQty|已出库|70|r',
    'RelateOrderNo|订单号|110|r', 'MixUnit|混合单位|90|r', 'Memo|备注|140', 'OrderNo|单据编号|0|r',
    'SerialNo|序号|0|r', 'OrderSerialNo|订单序号|0|r']);

select pg_temp.trade_text('SQLSelectBReOrder', '选择进货退货单', '单据选择',
    'Select a.* From (Select h.*' || pg_temp.purchase_names() || pg_temp.state_names()
    || ', Case IsNull(h.FinishFlag,0) When 1 Then ''已完成'' Else '''' End As FinishName From JHReOrder h'
    || pg_temp.purchase_joins('h') || ') a');
select pg_temp.trade_fields('SQLSelectBReOrder', 'OrderNo', array['OrderNo|单据编号|130', 'OrderDate|单据日期|135',
    'SupplierName|供应商|160', 'StoreName|仓库|100', 'Amount|金额|90', 'PreAmount|预付金额|80',
    'ReturnOrderNo|订单号|120', 'CheckName|状态|60', 'FinishName|完成|60', 'RedName|冲红|60', 'Operator|制单人|70',
    'CheckMan|审核人|70', 'Memo|备注|160']);
select pg_temp.trade_text('SQLSelectBReOrderDetail', '选择进货退货单明细', '单据选择',
    'Select a.* From (Select d.*' || pg_temp.goods_names()
    || ' From JHReOrderDetail d Left Join JBGoods g On g.GoodsNo=d.GoodsNo) a');
select pg_temp.trade_fields('SQLSelectBReOrderDetail', 'OrderNo', array['GoodsCode|商品编号|80',
    'GoodsName|商品名称|160', 'Model|型号规格|90', 'BaseUnit|单位|50', 'Quantity|数量|70', 'InStoreQty|已出库|70',
    'Price|单价|75', 'BuyAmount|金额|85', 'Amount|价税合计|90', 'MixUnit|混合单位|80', 'Memo|备注|140', 'OrderNo|单据编号|0']);

-- ------------------------------------------------------------------ purchase expense

select pg_temp.trade_text('SQLJHExpense', '进货费用单', '单据',
    'Select a.*, s.SupplierCode, s.SupplierName, dp.DepartmentName, e.EmployeeName, r.AccSubjectName As RePayName'
    || ' From JHExpense a Left Join JBSupplier s On s.SupplierNo=a.SupplierNo'
    || ' Left Join JBDepartMent dp On dp.DepartmentNo=a.DepartmentNo Left Join JBEmployee e On e.EmployeeNo=a.EmployeeNo'
    || ' Left Join JBAccountDetail r On r.AccSubjectNo=a.RePayType');
select pg_temp.trade_fields('SQLJHExpense', 'OrderNo', array['OrderNo|单据编号|130', 'OrderDate|单据日期|135',
    'SupplierName|供应商|160', 'ExpenseType|费用类型|80', 'Amount|金额|90']);
select pg_temp.trade_text('SQLJHExpenseDetail', '进货费用单明细', '单据',
    'Select a.*, x.ExpenseCode, x.ExpenseName From JHExpenseDetail a Left Join JBExpense x On x.ExpenseNo=a.ExpenseNo');
select pg_temp.trade_fields('SQLJHExpenseDetail', 'OrderNo', array['ExpenseCode|费用编号|90',
    'ExpenseName|费用名称|180', 'Amount|金额|100', 'Memo|备注|220', 'ExpenseNo|费用|0|r', 'OrderNo|单据编号|0|r',
    'SerialNo|序号|0|r']);

select pg_temp.trade_text('SQLSelectJHExpense', '选择进货费用单', '单据选择',
    'Select a.* From (Select h.*, s.SupplierCode, s.SupplierName, dp.DepartmentName, e.EmployeeName,'
    || ' r.AccSubjectName As RePayName' || pg_temp.state_names() || ' From JHExpense h'
    || ' Left Join JBSupplier s On s.SupplierNo=h.SupplierNo Left Join JBDepartMent dp On dp.DepartmentNo=h.DepartmentNo'
    || ' Left Join JBEmployee e On e.EmployeeNo=h.EmployeeNo Left Join JBAccountDetail r On r.AccSubjectNo=h.RePayType) a');
select pg_temp.trade_fields('SQLSelectJHExpense', 'OrderNo', array['OrderNo|单据编号|130', 'OrderDate|单据日期|135',
    'SupplierName|供应商|160', 'ExpenseType|费用类型|80', 'Amount|金额|90', 'PayAmount|已结款|80', 'CheckName|状态|60',
    'RedName|冲红|60', 'Operator|制单人|70', 'CheckMan|审核人|70', 'Memo|备注|160']);
select pg_temp.trade_text('SQLSelectJHExpenseDetail', '选择进货费用单明细', '单据选择',
    'Select a.* From (Select d.*, x.ExpenseCode, x.ExpenseName From JHExpenseDetail d'
    || ' Left Join JBExpense x On x.ExpenseNo=d.ExpenseNo) a');
select pg_temp.trade_fields('SQLSelectJHExpenseDetail', 'OrderNo', array['ExpenseCode|费用编号|90',
    'ExpenseName|费用名称|180', 'Amount|金额|100', 'Memo|备注|220', 'OrderNo|单据编号|0']);

-- ------------------------------------------------------------------ supplier payment

-- The bills a supplier payment settles, one row each: audited receipts (1)
-- and expenses (2) with what they ask to be paid. NeedPayAmount is signed as
-- the payable moves: a receipt +Amount, a return to the supplier -Amount, an
-- expense the supplier advanced (对方垫付) +Amount, one the firm advanced
-- (我方垫付) -Amount, the firm's own expense (自营费用) 0, which no payment
-- settles (P_SettleSign, the one sign table). RealPayAmount is what is
-- settled so far (paid and written off), signed alike.
create or replace view V_JHPayBill as
select h.OrderNo as PDOrderNo, h.OrderNo, 1 as TableType, h.OrderDate, h.BillOrderNo, h.CollateType, t.StoreName,
       h.Operator, h.CheckMan, h.CheckDate, dp.DepartmentName as DepartMentName, e.EmployeeName, h.SupplierNo,
       h.StoreNo, h.EmployeeNo, h.DepartmentNo, h.CheckFlag, h.RedFlag, h.HasRed, h.PayAmount, h.AdjustAmount,
       P_SettleSign('CKJHCheck', h.InOutTypeNo, null) * coalesce(h.Amount, 0) as NeedPayAmount,
       coalesce(h.PayAmount, 0) + coalesce(h.AdjustAmount, 0) as RealPayAmount, h.Memo
from CKJHCheck h
left join JBStore t on t.StoreNo = h.StoreNo
left join JBDepartMent dp on dp.DepartmentNo = h.DepartmentNo
left join JBEmployee e on e.EmployeeNo = h.EmployeeNo
union all
select h.OrderNo, h.OrderNo, 2, h.OrderDate, h.BillOrderNo, h.CollateType, null, h.Operator, h.CheckMan, h.CheckDate,
       dp.DepartmentName, e.EmployeeName, h.SupplierNo, null, h.EmployeeNo, h.DepartmentNo, h.CheckFlag, h.RedFlag,
       h.HasRed, h.PayAmount, h.AdjustAmount,
       P_SettleSign('JHExpense', null, h.ExpenseType) * coalesce(h.Amount, 0),
       coalesce(h.PayAmount, 0) + coalesce(h.AdjustAmount, 0), h.Memo
from JHExpense h
left join JBDepartMent dp on dp.DepartmentNo = h.DepartmentNo
left join JBEmployee e on e.EmployeeNo = h.EmployeeNo;

select pg_temp.trade_text('SQLJHPay', '进货付款单', '单据',
    'Select a.*, s.SupplierCode, s.SupplierName, dp.DepartmentName, e.EmployeeName, r.AccSubjectName As RePayName'
    || ' From JHPay a Left Join JBSupplier s On s.SupplierNo=a.SupplierNo'
    || ' Left Join JBDepartMent dp On dp.DepartmentNo=a.DepartmentNo Left Join JBEmployee e On e.EmployeeNo=a.EmployeeNo'
    || ' Left Join JBAccountDetail r On r.AccSubjectNo=a.RePayType');
select pg_temp.trade_fields('SQLJHPay', 'OrderNo', array['OrderNo|单据编号|130', 'OrderDate|单据日期|135',
    'SupplierName|供应商|160', 'Amount|金额|90']);
-- a saved payment's lines with the settled bills' columns
select pg_temp.trade_text('SQLJHPayDetail', '进货付款单明细', '单据',
    'Select a.* From (Select d.*, b.OrderDate As PDOrderDate, b.BillOrderNo As PDRelateOrderNo, b.CollateType,'
    || ' b.StoreName, b.Operator As PDOperator, b.CheckMan As PDCheckMan, b.CheckDate As PDCheckDate,'
    || ' b.DepartMentName As PDDptNAme, b.EmployeeName As PDEployName, b.NeedPayAmount, b.RealPayAmount'
    || ' From JHPayDetail d Left Join V_JHPayBill b On b.PDOrderNo=d.PayOrderNo And b.TableType=d.TableType) a');
select pg_temp.trade_fields('SQLJHPayDetail', 'OrderNo', array[
    'PayOrderNo|单据编号|130|r', 'PDOrderDate|单据日期|135|r', 'PDRelateOrderNo|订单号|120|r', 'StoreName|仓库|90|r',
    'NeedPayAmount|应付金额|90|r', 'RealPayAmount|已付金额|90|r', 'NowCollated|本次付款|90', 'Adjust|抹零|80',
    'Amount|本次结算|90|r', 'PDEployName|业务员|70|r', 'PDDptNAme|部门|80|r', 'Memo|备注|140',
    'OrderNo|单据编号|0|r', 'SerialNo|序号|0|r', 'TableType|类型|0|r']);

-- the open-bill chooser
select pg_temp.trade_text('SQLSelectPayDetail', '付款选择进货单', '单据选择', 'Select a.* From V_JHPayBill a');
select pg_temp.trade_fields('SQLSelectPayDetail', 'PDOrderNo', array['PDOrderNo|单据编号|130', 'OrderDate|单据日期|135',
    'BillOrderNo|订单号|120', 'StoreName|仓库|90', 'NeedPayAmount|应付金额|90', 'RealPayAmount|已付金额|90',
    'EmployeeName|业务员|70', 'DepartMentName|部门|80', 'Operator|制单人|70', 'Memo|备注|140']);

select pg_temp.trade_text('SQLSelectJHPay', '选择付款单', '单据选择',
    'Select a.* From (Select h.*, s.SupplierName, r.AccSubjectName As RePayName' || pg_temp.state_names()
    || ', Case h.PayType When 1 Then ''应付款'' When 2 Then ''预付款'' When 3 Then ''预付冲应付'' When 4 Then ''应付转预付'''
    || ' When 5 Then ''直接付款'' Else '''' End As PayTypeName From JHPay h'
    || ' Left Join JBSupplier s On s.SupplierNo=h.SupplierNo Left Join JBAccountDetail r On r.AccSubjectNo=h.RePayType) a');
select pg_temp.trade_fields('SQLSelectJHPay', 'OrderNo', array['OrderNo|单据编号|130', 'OrderDate|单据日期|135',
    'SupplierName|供应商|160', 'PayTypeName|付款类型|90', 'Amount|金额|90', 'TAdjustAmount|抹零|80',
    'RePayName|结算帐户|100', 'CheckName|状态|60', 'RedName|冲红|60', 'BillOrderNo|来源单号|120', 'Operator|制单人|70',
    'Memo|备注|160']);
select pg_temp.trade_text('SQLSelectJHPayDetail', '选择付款单明细', '单据选择',
    'Select a.* From (Select d.* From JHPayDetail d) a');
select pg_temp.trade_fields('SQLSelectJHPayDetail', 'OrderNo', array['PayOrderNo|单据编号|130',
    'NowCollated|本次付款|90', 'Adjust|抹零|80', 'Amount|本次结算|90', 'Memo|备注|140', 'OrderNo|单据编号|0']);

-- ------------------------------------------------------------------ numbering

insert into JBBill (BillName, PreNo, OrderNo, BillLine, BillCount) values
('JHOrder', 'JD', 0, 0, 0),
('JHReOrder', 'JT', 0, 0, 0),
('JHExpense', 'JF', 0, 0, 0),
('CKJHCheck', 'RK', 0, 0, 0),
('JHPay', 'FK', 0, 0, 0)
on conflict (BillName) do nothing;

-- ------------------------------------------------------------------ modules, rights and the advanced find

select pg_temp.trade_modules(2003, '采购管理', array['frmBuyOrder|进货订单', 'frmCKJHOrder|采购入库单',
    'frmBuyReturnOrder|进货退回单', 'frmJHExpense|进货费用单', 'frmJHPay|进货付款单']);

select pg_temp.trade_find(
    array['frmBuyOrder', 'frmSelectBOrder', 'frmBuyReturnOrder', 'frmSelectReBOrder', 'frmCKJHOrder',
          'frmSelectCKJHOrder', 'frmJHExpense', 'frmSelectJHExpense', 'frmJHPay', 'frmSelectJHPay'],
    'SupplierNo|供应商|12',
    array['frmBuyOrder|StoreNo|订货仓库|5|13', 'frmSelectBOrder|StoreNo|订货仓库|5|13',
          'frmBuyReturnOrder|StoreNo|仓库|5|13', 'frmSelectReBOrder|StoreNo|仓库|5|13',
          'frmCKJHOrder|StoreNo|仓库|5|13', 'frmSelectCKJHOrder|StoreNo|仓库|5|13',
          'frmCKJHOrder|InOutTypeNo|入库类型|6|36', 'frmSelectCKJHOrder|InOutTypeNo|入库类型|6|36',
          'frmCKJHOrder|BillOrderNo|订单号|1|1', 'frmSelectCKJHOrder|BillOrderNo|订单号|1|1',
          'frmJHExpense|ExpenseType|费用类型|1|1', 'frmSelectJHExpense|ExpenseType|费用类型|1|1',
          'frmSelectPayDetail|PDOrderNo|单据编号|1|1',
          'frmSelectPayDetail|OrderDate|单据日期|3|2',
          'frmSelectPayDetail|StoreNo|仓库|5|13',
          'frmSelectPayDetail|EmployeeNo|业务员|5|14',
          'frmSelectPayDetail|NeedPayAmount|应付金额|2|1']);
