-- The purchase and sales analyses (reports/analysis): audited purchase receipts
-- and sales deliveries by supplier, client, goods, salesman, goods type and
-- store, with the details the summaries open. Returns count against
-- purchases and sales (a return's lines negative), red copies net out the
-- bills they reverse. The helpers are those of 381_reports_documents.sql.
--
-- The grouping names a summary's row hands its detail are never null
-- (Coalesce(…,'')): its detail compares IsNull(name,'') with the row's value.
-- The goods type criteria compare GoodstypeAutoCode, the type's AutoCode.

-- ------------------------------------------------------------------ the rows

-- The lines of audited receipts (purchase) or deliveries (sales), signed.
create or replace function pg_temp.analysis_from(p_Purchase boolean) returns text language sql immutable as $$
    select case when p_Purchase then
        ' From CKJHCheck a Join Lateral (Select x.SerialNo, x.GoodsNo, x.Unit, x.Price,'
        || ' Case When a.InOutTypeNo=2 Then -x.Quantity Else x.Quantity End As Quantity,'
        || ' Case When a.InOutTypeNo=2 Then -x.BuyAmount Else x.BuyAmount End As BuyAmount,'
        || ' Case When a.InOutTypeNo=2 Then -x.TaxAmount Else x.TaxAmount End As TaxAmount,'
        || ' Case When a.InOutTypeNo=2 Then -x.Amount Else x.Amount End As Amount'
        || ' From CKJHCheckDetail x Where x.OrderNo=a.OrderNo) d On True'
        || ' Left Join JBSupplier s On s.SupplierNo=a.SupplierNo'
    else
        ' From CKXSCheck a Join Lateral (Select x.SerialNo, x.GoodsNo, x.Unit, x.Price,'
        || ' Case When a.InOutTypeNo=2 Then -x.Quantity Else x.Quantity End As Quantity,'
        || ' Case When a.InOutTypeNo=2 Then -x.SaleAmount Else x.SaleAmount End As SaleAmount,'
        || ' Case When a.InOutTypeNo=2 Then -x.TaxAmount Else x.TaxAmount End As TaxAmount,'
        || ' Case When a.InOutTypeNo=2 Then -x.Amount Else x.Amount End As Amount'
        || ' From CKXSCheckDetail x Where x.OrderNo=a.OrderNo) d On True'
        || ' Left Join JBClient k On k.ClientNo=a.ClientNo'
    end
    || ' Left Join JBGoods g On g.GoodsNo=d.GoodsNo'
    || ' Left Join (Select GoodsTypeNo As TypeKey, GoodsTypeCode, GoodsTypeName, AutoCode As GoodstypeAutoCode'
    || ' From JBGoodsType) gt On gt.TypeKey=g.GoodsTypeNo'
    || ' Left Join JBStore t On t.StoreNo=a.StoreNo Left Join JBEmployee e On e.EmployeeNo=a.EmployeeNo'
    || ' Where Coalesce(a.CheckFlag,0)=1 And (%s)'
$$;

-- A salesman's commission on a line (his rate in percent of the amount).
create or replace function pg_temp.analysis_commission(p_Sum boolean) returns text language sql immutable as $$
    select case when p_Sum
        then 'Cast(Sum(Round(d.Amount*Coalesce(e.TSRate,0)/100, 2)) As t_money) As TSAmount'
        else 'Cast(Round(d.Amount*Coalesce(e.TSRate,0)/100, 2) As t_money) As TSAmount' end
$$;

create or replace function pg_temp.analysis_sums(p_Purchase boolean) returns text language sql immutable as $$
    select ' Cast(Sum(d.Quantity) As t_qty) As Quantity, Cast(Sum(d.' || case when p_Purchase then 'Buy' else 'Sale' end
        || 'Amount) As t_money) As ' || case when p_Purchase then 'Buy' else 'Sale' end
        || 'Amount, Cast(Sum(d.TaxAmount) As t_money) As TaxAmount, Cast(Sum(d.Amount) As t_money) As Amount,'
        || ' Count(Distinct a.OrderNo) As BillCount'
$$;

-- ------------------------------------------------------------------ purchase

select pg_temp.report_text(v.k, v.n, 'Select ' || v.cols || ',' || pg_temp.analysis_sums(true)
    || pg_temp.analysis_from(true) || ' Group By ' || v.grp || ' Order By lower(' || v.ord || '::text)')
from (values
    ('SQLQryCKSupplierTotal', '供应商供货汇总表', 's.SupplierCode, s.SupplierName', 's.SupplierNo', 's.SupplierCode'),
    ('SQLQryCKGoodsTotal', '商品采购汇总表', 'g.GoodsCode, g.GoodsName, g.Model, g.BaseUnit', 'g.GoodsNo', 'g.GoodsCode'),
    ('SQLQryCKEmployeeTotal', '业务员采购汇总表', 'e.EmployeeCode, Coalesce(e.EmployeeName,'''') As EmployeeName',
     'e.EmployeeNo', 'e.EmployeeCode'),
    ('SQLQryCKGoodsTypeTotal', '商品类别汇总表', 'gt.GoodsTypeCode, gt.GoodsTypeName', 'gt.TypeKey, gt.GoodsTypeCode, gt.GoodsTypeName',
     'gt.GoodsTypeCode'),
    ('SQLQryCKJHStoreTotal', '仓库采购汇总表', 't.StoreCode, t.StoreName', 't.StoreNo', 't.StoreCode')
) v (k, n, cols, grp, ord);
select pg_temp.report_fields(v.k, v.cols || array['Quantity|数量|80', 'BuyAmount|金额|90', 'TaxAmount|税额|80',
    'Amount|价税合计|90', 'BillCount|单据数|60'])
from (values
    ('SQLQryCKSupplierTotal', array['SupplierCode|供应商编号|90', 'SupplierName|供应商名称|170']),
    ('SQLQryCKGoodsTotal', array['GoodsCode|商品编号|90', 'GoodsName|商品名称|160', 'Model|型号规格|90', 'BaseUnit|单位|50']),
    ('SQLQryCKEmployeeTotal', array['EmployeeCode|业务员编号|90', 'EmployeeName|业务员名称|120']),
    ('SQLQryCKGoodsTypeTotal', array['GoodsTypeCode|类别编号|90', 'GoodsTypeName|类别名称|140']),
    ('SQLQryCKJHStoreTotal', array['StoreCode|仓库编号|90', 'StoreName|仓库名称|140'])
) v (k, cols);

select pg_temp.report_text(v.k, v.n,
    'Select a.OrderNo, a.OrderDate, Case a.InOutTypeNo When 2 Then ''进货退货'' Else ''进货收货'' End As TypeName,'
    || ' s.SupplierCode, s.SupplierName, t.StoreName, e.EmployeeCode, e.EmployeeName, d.SerialNo, g.GoodsCode,'
    || ' g.GoodsName, g.Model, d.Unit, d.Quantity, d.Price, d.BuyAmount, d.TaxAmount, d.Amount'
    || pg_temp.analysis_from(true) || ' Order By a.OrderDate, a.OrderNo, d.SerialNo')
from (values ('SQLQryCKSupplierDetail', '供应商供货明细表'), ('SQLQryCKGoodsDetail', '商品采购明细表'),
             ('SQLQryCKEmployeeDetail', '业务员采购明细表')) v (k, n);
select pg_temp.report_fields(k, array['OrderNo|单据编号|130', 'OrderDate|单据日期|135', 'TypeName|类型|70',
    'SupplierCode|供应商编号|80', 'SupplierName|供应商名称|150', 'StoreName|仓库|90', 'EmployeeCode|业务员编号|0',
    'EmployeeName|业务员|70', 'SerialNo|序号|0', 'GoodsCode|商品编号|90', 'GoodsName|商品名称|150', 'Model|型号规格|80',
    'Unit|单位|50', 'Quantity|数量|75', 'Price|单价|75', 'BuyAmount|金额|90', 'TaxAmount|税额|80', 'Amount|价税合计|90'])
from (values ('SQLQryCKSupplierDetail'), ('SQLQryCKGoodsDetail'), ('SQLQryCKEmployeeDetail')) v (k);

-- ------------------------------------------------------------------ sales

select pg_temp.report_text(v.k, v.n, 'Select ' || v.cols || ',' || pg_temp.analysis_sums(false) || v.more
    || pg_temp.analysis_from(false) || ' Group By ' || v.grp || ' Order By lower(' || v.ord || '::text)')
from (values
    ('SQLQryCKXSClientTotal', '客户销售汇总表', 'k.ClientCode, Coalesce(k.ClientName,'''') As ClientName', '',
     'k.ClientNo', 'k.ClientCode'),
    ('SQLQryCKXSGoodsTotal', '商品销售汇总表', 'g.GoodsCode, Coalesce(g.GoodsName,'''') As GoodsName, g.Model, g.BaseUnit', '',
     'g.GoodsNo', 'g.GoodsCode'),
    ('SQLQryCKXSEmployeeTotal', '业务员销售汇总表', 'e.EmployeeCode, Coalesce(e.EmployeeName,'''') As EmployeeName',
     ', ' || pg_temp.analysis_commission(true), 'e.EmployeeNo', 'e.EmployeeCode'),
    ('SQLQryCKXSGoodsType', '商品类别销售汇总表', 'gt.GoodsTypeCode, gt.GoodsTypeName', '',
     'gt.TypeKey, gt.GoodsTypeCode, gt.GoodsTypeName', 'gt.GoodsTypeCode'),
    ('SQLQryCKXSStoreTotal', '仓库销售汇总表', 't.StoreCode, t.StoreName', '', 't.StoreNo', 't.StoreCode')
) v (k, n, cols, more, grp, ord);
select pg_temp.report_fields(v.k, v.cols || array['Quantity|数量|80', 'SaleAmount|金额|90', 'TaxAmount|税额|80',
    'Amount|价税合计|90', 'BillCount|单据数|60'] || v.more)
from (values
    ('SQLQryCKXSClientTotal', array['ClientCode|客户编号|90', 'ClientName|客户名称|170'], array[]::text[]),
    ('SQLQryCKXSGoodsTotal', array['GoodsCode|商品编号|90', 'GoodsName|商品名称|160', 'Model|型号规格|90', 'BaseUnit|单位|50'],
     array[]::text[]),
    ('SQLQryCKXSEmployeeTotal', array['EmployeeCode|业务员编号|90', 'EmployeeName|业务员名称|120'], array['TSAmount|提成金额|90']),
    ('SQLQryCKXSGoodsType', array['GoodsTypeCode|类别编号|90', 'GoodsTypeName|类别名称|140'], array[]::text[]),
    ('SQLQryCKXSStoreTotal', array['StoreCode|仓库编号|90', 'StoreName|仓库名称|140'], array[]::text[])
) v (k, cols, more);

select pg_temp.report_text(v.k, v.n,
    'Select a.OrderNo, a.OrderDate, Case a.InOutTypeNo When 2 Then ''销售退货'' Else ''销售出货'' End As TypeName,'
    || ' k.ClientCode, k.ClientName, t.StoreName, e.EmployeeCode, e.EmployeeName, d.SerialNo, g.GoodsCode, g.GoodsName,'
    || ' g.Model, d.Unit, d.Quantity, d.Price, d.SaleAmount, d.TaxAmount, d.Amount, ' || pg_temp.analysis_commission(false)
    || pg_temp.analysis_from(false) || ' Order By a.OrderDate, a.OrderNo, d.SerialNo')
from (values ('SQLQryCKXSClientDetail', '客户销售明细表'), ('SQLQryCKXSGoodsDetail', '商品销售明细表'),
             ('SQLQryCKXSEmployeeDetail', '业务员销售明细表')) v (k, n);
select pg_temp.report_fields(k, array['OrderNo|单据编号|130', 'OrderDate|单据日期|135', 'TypeName|类型|70',
    'ClientCode|客户编号|80', 'ClientName|客户名称|150', 'StoreName|仓库|90', 'EmployeeCode|业务员编号|0',
    'EmployeeName|业务员|70', 'SerialNo|序号|0', 'GoodsCode|商品编号|90', 'GoodsName|商品名称|150', 'Model|型号规格|80',
    'Unit|单位|50', 'Quantity|数量|75', 'Price|单价|75', 'SaleAmount|金额|90', 'TaxAmount|税额|80',
    'Amount|价税合计|90', 'TSAmount|提成金额|80'])
from (values ('SQLQryCKXSClientDetail'), ('SQLQryCKXSGoodsDetail'), ('SQLQryCKXSEmployeeDetail')) v (k);

-- ------------------------------------------------------------------ modules and advanced find

select pg_temp.report_modules(2021, '报表统计', array[
    'frmQryCKSupplierTotal|供应商供货汇总表', 'frmQryCKSupplierDetail|供应商供货明细表',
    'frmQryCKGoodsTotal|商品采购汇总表', 'frmQryCKGoodsDetail|商品采购明细表',
    'frmQryCKEmployeeTotal|业务员采购汇总表', 'frmQryCKEmployeeDetail|业务员采购明细表',
    'frmQryCKGoodsTypeTotal|商品类别汇总表', 'frmQryCKJHStoreTotal|仓库采购汇总表',
    'frmQryCKXSClientTotal|客户销售汇总表', 'frmQryCKXSClientDetail|客户销售明细表',
    'frmQryCKXSGoodsTotal|商品销售汇总表', 'frmQryCKXSGoodsDetail|商品销售明细表',
    'frmQryCKXSEmployeeTotal|业务员销售汇总表', 'frmQryCKXSEmployeeDetail|业务员销售明细表',
    'frmQryCKXSGoodsTypeTotal|商品类别销售汇总表', 'frmQryCKXSStoreTotal|仓库销售汇总表']);

select pg_temp.report_find(m.modules, array['a.OrderDate|单据日期|3|2', m.party, 'a.StoreNo|仓库|5|13',
    'd.GoodsNo|商品|5|10', 'gt.GoodstypeAutoCode|商品类别|4|21', 'a.EmployeeNo|业务员|5|14',
    'a.OrderNo|单据编号|1|1', 'd.Quantity|数量|2|1', 'd.Amount|价税合计|2|1'])
from (values
    (array['frmQryCKSupplierTotal', 'frmQryCKSupplierDetail', 'frmQryCKGoodsTotal', 'frmQryCKGoodsDetail',
           'frmQryCKEmployeeTotal', 'frmQryCKEmployeeDetail', 'frmQryCKGoodsTypeTotal', 'frmQryCKJHStoreTotal'],
     'a.SupplierNo|供应商|5|12'),
    (array['frmQryCKXSClientTotal', 'frmQryCKXSClientDetail', 'frmQryCKXSGoodsTotal', 'frmQryCKXSGoodsDetail',
           'frmQryCKXSEmployeeTotal', 'frmQryCKXSEmployeeDetail', 'frmQryCKXSGoodsTypeTotal', 'frmQryCKXSStoreTotal'],
     'a.ClientNo|客户|5|11')
) m (modules, party);
