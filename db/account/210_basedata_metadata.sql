-- SQL texts and grid columns of the base-data lists and pickers.
--
-- Every text ends in "Where %s": lists put their condition there, pickers
-- append " and (...)" after it, record editors append " And <key>=<value>".
-- The main table comes first after the first "From", aliased a (lookups pass
-- conditions such as "a.StopFlag=0"). Names of related rows come from derived
-- tables whose columns repeat none of the main table's, so that a condition
-- naming a column without alias is never ambiguous; the type trees' AutoCode
-- is there for the tree filter " AutoCode like '…%'".

insert into XTSqlData (DataNo, Name, DataType, DataSql, ClientUseFlag) values
('SQLClient', '客户资料', '基本资料',
 'Select a.*, b.TypeName, b.AutoCode, c.EmployeeName, d.LevelName From JBClient a'
 ' Left Join (Select TypeNo As TypeKey, TypeName, AutoCode From JBClientType) b On b.TypeKey=a.TypeNo'
 ' Left Join (Select EmployeeNo As SalesmanNo, EmployeeName From JBEmployee) c On c.SalesmanNo=a.EmployeeNo'
 ' Left Join (Select ClientLevelNo As LevelKey, LevelName From JBClientLevel) d On d.LevelKey=a.ClientLevelNo'
 ' Where %s', 1),
('SQLSelectClient', '选择客户', '资料选择',
 'Select a.*, b.TypeName, b.AutoCode From JBClient a'
 ' Left Join (Select TypeNo As TypeKey, TypeName, AutoCode From JBClientType) b On b.TypeKey=a.TypeNo'
 ' Where %s', 1),
('SQLSupplier', '供应商资料', '基本资料',
 'Select a.*, b.SupplierTypeName, b.AutoCode, c.EmployeeName From JBSupplier a'
 ' Left Join (Select SupplierTypeNo As TypeKey, SupplierTypeName, AutoCode From JBSupplierType) b On b.TypeKey=a.SupplierTypeNo'
 ' Left Join (Select EmployeeNo As SalesmanNo, EmployeeName From JBEmployee) c On c.SalesmanNo=a.EmployeeNo'
 ' Where %s', 1),
('SQLSelectSupplier', '选择供应商', '资料选择',
 'Select a.*, b.SupplierTypeName, b.AutoCode From JBSupplier a'
 ' Left Join (Select SupplierTypeNo As TypeKey, SupplierTypeName, AutoCode From JBSupplierType) b On b.TypeKey=a.SupplierTypeNo'
 ' Where %s', 1),
('SQLEmployee', '员工资料', '基本资料',
 'Select a.*, b.DepartmentName, b.AutoCode From JBEmployee a'
 ' Left Join (Select DepartmentNo As DeptKey, DepartmentName, AutoCode From JBDepartMent) b On b.DeptKey=a.DepartmentNo'
 ' Where %s', 1),
('SQLSelectEmployee', '选择员工', '资料选择',
 'Select a.*, b.DepartmentName, b.AutoCode From JBEmployee a'
 ' Left Join (Select DepartmentNo As DeptKey, DepartmentName, AutoCode From JBDepartMent) b On b.DeptKey=a.DepartmentNo'
 ' Where %s', 1),
('SQLStore', '仓库资料', '基本资料',
 'Select a.*, c.EmployeeName From JBStore a'
 ' Left Join (Select EmployeeNo As KeeperNo, EmployeeName From JBEmployee) c On c.KeeperNo=a.EmployeeNo'
 ' Where %s', 1),
('SQLSelectStore', '选择仓库', '资料选择',
 'Select a.*, c.EmployeeName From JBStore a'
 ' Left Join (Select EmployeeNo As KeeperNo, EmployeeName From JBEmployee) c On c.KeeperNo=a.EmployeeNo'
 ' Where %s', 1),
('SQLBrand', '品牌资料', '基本资料', 'Select a.* From JBBrand a Where %s', 1),
('SQLClientLevel', '客户级别资料', '基本资料', 'Select a.* From JBClientLevel a Where %s', 1),
('SQLRePayTypeInfo', '结算帐户', '基本资料',
 'Select a.*, b.TypeName From JBAccountDetail a'
 ' Left Join (Select TypeNo As SubjectNo, TypeName From JBAccountObj) b On b.SubjectNo=a.TypeNo'
 ' Where %s', 1),
('SQLSelectRePay', '选择结算帐户', '资料选择',
 'Select a.*, b.TypeName From JBAccountDetail a'
 ' Left Join (Select TypeNo As SubjectNo, TypeName From JBAccountObj) b On b.SubjectNo=a.TypeNo'
 ' Where %s', 1),
-- the settlement-method list reads its text under its form's Name
('frmBalanceType', '结算方式', '基本资料',
 'Select a.*, b.TypeName From JBAccountDetail a'
 ' Left Join (Select TypeNo As SubjectNo, TypeName From JBAccountObj) b On b.SubjectNo=a.TypeNo'
 ' Where %s', 1),
('SQLExpense', '费用/收入项目资料', '基本资料',
 'Select a.*, b.TypeName, b.AutoCode From JBExpense a'
 ' Left Join (Select TypeNo As TypeKey, TypeName, AutoCode From JBExpenseType) b On b.TypeKey=a.TypeNo'
 ' Where %s', 1),
('SQLSelectExpense', '选择费用/收入项目', '资料选择',
 'Select a.*, b.TypeName, b.AutoCode From JBExpense a'
 ' Left Join (Select TypeNo As TypeKey, TypeName, AutoCode From JBExpenseType) b On b.TypeKey=a.TypeNo'
 ' Where %s', 1),
('SQLSTInOutType', '其他收发货类型', '基本资料',
 'Select a.*, Case a.InOutFlag When 0 Then ''入库类'' When 1 Then ''出库类'' End As InOutName'
 ' From JBSTInOutType a Where %s', 1),
-- goods: the picker reads no pictures; the goods editor reads every column
('SQLSelectGoods', '选择商品', '资料选择',
 'Select a.GoodsNo, a.GoodsCode, a.GoodsName, a.PinyinCode, a.BarCode, a.Model, a.BaseUnit, a.BRefPrice,'
 ' a.SRefPrice, a.CostPrice, a.StopFlag, a.GoodsTypeNo, a.BrandNo, b.GoodsTypeName, b.AutoCode, c.BrandName'
 ' From JBGoods a'
 ' Left Join (Select GoodsTypeNo As TypeKey, GoodsTypeName, AutoCode From JBGoodsType) b On b.TypeKey=a.GoodsTypeNo'
 ' Left Join (Select BrandNo As BrandKey, BrandName From JBBrand) c On c.BrandKey=a.BrandNo'
 ' Where %s', 1),
('SQLGoods', '商品资料', '基本资料',
 'Select a.*, b.GoodsTypeName, b.AutoCode, c.BrandName From JBGoods a'
 ' Left Join (Select GoodsTypeNo As TypeKey, GoodsTypeName, AutoCode From JBGoodsType) b On b.TypeKey=a.GoodsTypeNo'
 ' Left Join (Select BrandNo As BrandKey, BrandName From JBBrand) c On c.BrandKey=a.BrandNo'
 ' Where %s', 1)
on conflict (DataNo) do nothing;

-- Grid columns: "field|caption|width" in display order; width 0 hides the
-- column. The key comes last, hidden and kept out of the column settings; the
-- first two columns (code and name) are the ones a list freezes.
select pg_temp.add_sql_fields(k.DataNo, k.KeyField, k.Specs)
from (values
    ('SQLClient', 'ClientNo', array[
        'ClientCode|客户编号|80', 'ClientName|客户名称|180', 'TypeName|客户类别|100', 'LinkMan|联系人|80',
        'TelePhone|联系电话|100', 'MobilePhone|手机|100', 'Fax|传真|90', 'Address|通讯地址|200',
        'SendAddress|送货地址|200', 'EmployeeName|业务员|80', 'LevelName|客户等级|80', 'PreAmount|期初应收|90',
        'NeedRecive|应收余额|90', 'PinyinCode|拼音码|80', 'Memo|备注|150', 'ClientNo|客户内码|0']),
    ('SQLSelectClient', 'ClientNo', array[
        'ClientCode|客户编号|80', 'ClientName|客户名称|180', 'TypeName|客户类别|100', 'LinkMan|联系人|80',
        'TelePhone|联系电话|100', 'Address|通讯地址|200', 'PinyinCode|拼音码|80', 'ClientNo|客户内码|0']),
    ('SQLSupplier', 'SupplierNo', array[
        'SupplierCode|供应商编号|80', 'SupplierName|供应商名称|180', 'SupplierTypeName|供应商类别|100',
        'LinkMan|联系人|80', 'TelePhone|联系电话|100', 'MobilePhone|手机|100', 'Fax|传真|90',
        'Address|通讯地址|200', 'SendAddress|收货地址|200', 'EmployeeName|业务员|80', 'PreAmount|期初应付|90',
        'NeedPay|应付余额|90', 'PinyinCode|拼音码|80', 'Memo|备注|150', 'SupplierNo|供应商内码|0']),
    ('SQLSelectSupplier', 'SupplierNo', array[
        'SupplierCode|供应商编号|80', 'SupplierName|供应商名称|180', 'SupplierTypeName|供应商类别|100',
        'LinkMan|联系人|80', 'TelePhone|联系电话|100', 'Address|通讯地址|200', 'PinyinCode|拼音码|80',
        'SupplierNo|供应商内码|0']),
    ('SQLEmployee', 'EmployeeNo', array[
        'EmployeeCode|员工编号|70', 'EmployeeName|员工名称|90', 'DepartmentName|部门|100', 'Sex|性别|50',
        'Duty|职位|80', 'Telephoe|联系电话|100', 'MobilePhone|手机|100', 'JoinDate|入职日期|90',
        'Email|Email|120', 'Memo|备注|150', 'EmployeeNo|员工内码|0']),
    ('SQLSelectEmployee', 'EmployeeNo', array[
        'EmployeeCode|员工编号|70', 'EmployeeName|员工名称|90', 'DepartmentName|部门|100', 'Duty|职位|80',
        'MobilePhone|手机|100', 'EmployeeNo|员工内码|0']),
    ('SQLStore', 'StoreNo', array[
        'StoreCode|仓库编号|70', 'StoreName|仓库名称|140', 'Place|位置|140', 'LAndHeight|面积|70',
        'EmployeeName|仓管员|80', 'Memo|备注|150', 'StoreNo|仓库内码|0']),
    ('SQLSelectStore', 'StoreNo', array[
        'StoreCode|仓库编号|70', 'StoreName|仓库名称|140', 'Place|位置|140', 'EmployeeName|仓管员|80',
        'StoreNo|仓库内码|0']),
    ('SQLBrand', 'BrandNo', array[
        'BrandCode|品牌编号|70', 'BrandName|品牌名称|140', 'ProduceArea|产地|100', 'ProducerName|厂家|140',
        'Telephone|电话|100', 'Fax|传真|90', 'LegName|法人|70', 'Email|Email|120', 'Url|网址|140',
        'Memo|备注|150', 'BrandNo|品牌内码|0']),
    ('SQLClientLevel', 'ClientLevelNo', array[
        'LevelCode|级别编号|80', 'LevelName|级别名称|160', 'ClientLevelNo|级别内码|0']),
    ('SQLRePayTypeInfo', 'AccSubjectNo', array[
        'AccSubjectCode|帐户编号|80', 'AccSubjectName|帐户名称|160', 'BankNo|银行帐号|160',
        'TypeName|会计科目|100', 'BeginAmount|期初金额|90', 'Amount|当前余额|90', 'AccSubjectNo|帐户内码|0']),
    ('SQLSelectRePay', 'AccSubjectNo', array[
        'AccSubjectCode|帐户编号|80', 'AccSubjectName|帐户名称|160', 'BankNo|银行帐号|160',
        'TypeName|会计科目|100', 'AccSubjectNo|帐户内码|0']),
    ('frmBalanceType', 'AccSubjectNo', array[
        'AccSubjectCode|编号|80', 'AccSubjectName|名称|160', 'TypeName|会计科目|100', 'AccSubjectNo|内码|0']),
    ('SQLExpense', 'ExpenseNo', array[
        'ExpenseCode|项目编号|80', 'ExpenseName|项目名称|160', 'TypeName|项目类别|100', 'Memo|备注|200',
        'ExpenseNo|项目内码|0']),
    ('SQLSelectExpense', 'ExpenseNo', array[
        'ExpenseCode|项目编号|80', 'ExpenseName|项目名称|160', 'TypeName|项目类别|100', 'Memo|备注|200',
        'ExpenseNo|项目内码|0']),
    ('SQLSTInOutType', 'STInOutTypeNo', array[
        'Name|名称|160', 'InOutName|出入库类型|90', 'STInOutTypeNo|类型编号|0']),
    ('SQLSelectGoods', 'GoodsNo', array[
        'GoodsCode|商品编号|80', 'GoodsName|商品名称|180', 'Model|型号规格|100', 'BaseUnit|基本单位|60',
        'BarCode|条形码|110', 'GoodsTypeName|商品类别|90', 'BrandName|品牌|80', 'BRefPrice|参考进价|80',
        'SRefPrice|参考销价|80', 'CostPrice|成本价|80', 'PinyinCode|拼音码|80', 'GoodsNo|商品内码|0']),
    ('SQLGoods', 'GoodsNo', array[
        'GoodsCode|商品编号|80', 'GoodsName|商品名称|180', 'Model|型号规格|100', 'BaseUnit|基本单位|60',
        'BarCode|条形码|110', 'GoodsTypeName|商品类别|90', 'BrandName|品牌|80', 'BRefPrice|参考进价|80',
        'SRefPrice|参考销价|80', 'CostPrice|成本价|80', 'PinyinCode|拼音码|80', 'Memo|备注|150',
        'GoodsNo|商品内码|0'])
) k (DataNo, KeyField, Specs);
