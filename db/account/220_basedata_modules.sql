-- The base-data modules: their group in the rights editor, the module rows
-- (ModuleNo is the form's Name), the fields of their advanced find, and the
-- clearing order of their tables.

insert into XTModuleGroup (GroupNo, GropName, ParentNo, AutoCode, VisableFlag)
values (2002, '基础资料', 0, '2002', 0)
on conflict (GroupNo) do nothing;

insert into XTModule (ModuleId, GroupNo, ModuleNo, ModuleName, IsMain) values
(200201, 2002, 'frmClientInfo', '客户资料', 1),
(200202, 2002, 'frmSupplierInfo', '供应商资料', 1),
(200203, 2002, 'frmEmployeeInfo', '员工资料', 1),
(200204, 2002, 'frmStoreInfo', '仓库资料', 1),
(200205, 2002, 'frmBrandInfo', '品牌资料', 1),
(200206, 2002, 'frmClientLevelInfo', '客户级别资料', 1),
(200207, 2002, 'frmRePayTypeInfo', '结算帐户', 1),
(200208, 2002, 'frmBalanceType', '结算方式', 1),
(200209, 2002, 'frmExpenseInfo', '费用/收入项目资料', 1),
(200210, 2002, 'frmInOutTypeInFo', '其他收发货类型', 1),
(200211, 2002, 'frmClientTpye', '客户类别', 1),
(200212, 2002, 'frmSupplierType', '供应商类别', 1),
(200213, 2002, 'frmGoodsType', '商品类别', 1),
(200214, 2002, 'frmDepartMent', '部门资料', 1),
(200215, 2002, 'frmExpenseType', '费用/收入类别', 1),
(200216, 2002, 'frmAccountObj', '会计科目', 1)
on conflict (ModuleId) do nothing;

-- The rights the rights editor offers for base-data modules: opening, adding,
-- editing, deleting, printing and exporting, as the right types name them.
insert into XTGroupRight (GroupNo, RightTypeNo)
select 2002, r.RightTypeNo from XTSysRight r
where r.SysFlag = 1 or r.AsRightName in ('bAdd', 'bEdit', 'bDelete', 'bPrint', 'bExcel')
on conflict do nothing;

-- DataType: 1 text, 2 number, 4 type code (AutoCode prefix), 5 exact text.
-- TypeValue: 1 typed, 14 salesman picker, 15 employee picker, 20 supplier type,
-- 22 client type, 25 expense type, 26 department tree.
insert into XTFCondition (ModuleNo, FieldsName, CFieldName, DataType, TypeValue, DemandFlag)
select v.ModuleNo, v.FieldsName, v.CFieldName, v.DataType, v.TypeValue, 0
from (values
    ('frmClientInfo', 'ClientCode', '客户编号', 1, 1),
    ('frmClientInfo', 'ClientName', '客户名称', 1, 1),
    ('frmClientInfo', 'AutoCode', '客户类别', 4, 22),
    ('frmClientInfo', 'LinkMan', '联系人', 1, 1),
    ('frmClientInfo', 'TelePhone', '联系电话', 1, 1),
    ('frmClientInfo', 'Address', '通讯地址', 1, 1),
    ('frmClientInfo', 'EmployeeNo', '业务员', 5, 14),
    ('frmClientInfo', 'PinyinCode', '拼音码', 1, 1),
    ('frmSupplierInfo', 'SupplierCode', '供应商编号', 1, 1),
    ('frmSupplierInfo', 'SupplierName', '供应商名称', 1, 1),
    ('frmSupplierInfo', 'AutoCode', '供应商类别', 4, 20),
    ('frmSupplierInfo', 'LinkMan', '联系人', 1, 1),
    ('frmSupplierInfo', 'TelePhone', '联系电话', 1, 1),
    ('frmSupplierInfo', 'Address', '通讯地址', 1, 1),
    ('frmSupplierInfo', 'EmployeeNo', '业务员', 5, 14),
    ('frmSupplierInfo', 'PinyinCode', '拼音码', 1, 1),
    ('frmEmployeeInfo', 'EmployeeCode', '员工编号', 1, 1),
    ('frmEmployeeInfo', 'EmployeeName', '员工名称', 1, 1),
    ('frmEmployeeInfo', 'AutoCode', '部门', 4, 26),
    ('frmEmployeeInfo', 'Duty', '职位', 1, 1),
    ('frmEmployeeInfo', 'MobilePhone', '手机', 1, 1),
    ('frmStoreInfo', 'StoreCode', '仓库编号', 1, 1),
    ('frmStoreInfo', 'StoreName', '仓库名称', 1, 1),
    ('frmStoreInfo', 'Place', '位置', 1, 1),
    ('frmStoreInfo', 'EmployeeNo', '仓管员', 5, 15),
    ('frmBrandInfo', 'BrandCode', '品牌编号', 1, 1),
    ('frmBrandInfo', 'BrandName', '品牌名称', 1, 1),
    ('frmBrandInfo', 'ProducerName', '厂家', 1, 1),
    ('frmClientLevelInfo', 'LevelCode', '级别编号', 1, 1),
    ('frmClientLevelInfo', 'LevelName', '级别名称', 1, 1),
    ('frmRePayTypeInfo', 'AccSubjectCode', '帐户编号', 1, 1),
    ('frmRePayTypeInfo', 'AccSubjectName', '帐户名称', 1, 1),
    ('frmRePayTypeInfo', 'BankNo', '银行帐号', 1, 1),
    ('frmExpenseInfo', 'ExpenseCode', '项目编号', 1, 1),
    ('frmExpenseInfo', 'ExpenseName', '项目名称', 1, 1),
    ('frmExpenseInfo', 'AutoCode', '项目类别', 4, 25),
    ('frmInOutTypeInFo', 'Name', '名称', 1, 1)
) v (ModuleNo, FieldsName, CFieldName, DataType, TypeValue)
where not exists (select 1 from XTFCondition c where c.ModuleNo = v.ModuleNo and c.FieldsName = v.FieldsName);

-- Clearing order (highest level first; copies run lowest first): type trees
-- and small lists, then what refers to them. TType 1 marks base data. The
-- chart of account subjects is shipped with the set and never cleared.
insert into XTTables (TableName, TLevel, TType, SysDefault) values
('JBClientType', 0, 1, 0),
('JBSupplierType', 0, 1, 0),
('JBGoodsType', 0, 1, 0),
('JBDepartMent', 0, 1, 0),
('JBExpenseType', 0, 1, 0),
('JBClientLevel', 0, 1, 0),
('JBBrand', 0, 1, 0),
('JBSTInOutType', 0, 1, 0),
('JBAccountObj', 0, 1, 1),
('JBEmployee', 1, 1, 0),
('JBExpense', 1, 1, 0),
('JBAccountDetail', 1, 1, 0),
('JBClient', 2, 1, 0),
('JBSupplier', 2, 1, 0),
('JBStore', 2, 1, 0),
('JBGoods', 2, 1, 0)
on conflict (TableName) do nothing;
