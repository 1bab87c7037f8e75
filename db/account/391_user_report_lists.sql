-- User reports: the rights group of their modules and the lists of their
-- definitions (the confinement of their runs: 389_user_reports.sql).

-- The rights of each report: its module (XTModule of group 2019, ModuleNo =
-- DataNo) in the group the rights editor offers, opened (bView) and exported.
insert into XTModuleGroup (GroupNo, GropName, ParentNo, AutoCode, VisableFlag)
values (2019, '自定义报表', 0, '2019', 0)
on conflict (GroupNo) do nothing;
insert into XTGroupRight (GroupNo, RightTypeNo)
select 2019, r.RightTypeNo from XTSysRight r where r.SysFlag = 1 or r.AsRightName = 'bExcel'
on conflict do nothing;

-- The lists of the definitions: the reports, their simple-query rows and their
-- advanced-query fields (each text's "%s" takes the list's condition).
insert into XTSqlData (DataNo, Name, DataType, DataSql, ClientUseFlag) values
('SQLUDeReport', '自定义报表', '系统管理',
 'Select DataNo, Name, DataType, DataSql From XTSqlData Where %s', 0),
('SQLJDQuery', '自定义报表简单查询条件', '系统管理',
 'Select QryId, ModuleId, FileName, Helpkeyword, Tag, btFlag, HelpContext, btHelpContext, DateFlag, dtMemo, StopFlag'
 ' From XTJDQry Where %s', 0),
('SQLXTFCondition', '高级查询', '系统管理',
 'Select a.FilterID, a.ModuleNo, a.FieldsName, a.CFieldName, a.DataType, a.TypeValue From XTFCondition a Where %s', 0)
on conflict (DataNo) do nothing;

select pg_temp.add_sql_fields(k.DataNo, k.KeyField, k.Specs)
from (values
    ('SQLUDeReport', 'DataNo', array['DataNo|SQL标志|80', 'Name|模块名称|160', 'DataSql|SQL语句|420', 'DataType|类型|0']),
    ('SQLJDQuery', 'QryId',
     array['QryId|编号|60', 'ModuleId|模块标记|80', 'FileName|字段名|110', 'Helpkeyword|字段中文名|110',
           'Tag|数据类型|60', 'btFlag|有按钮选择|70', 'HelpContext|按扭选择类型|80', 'DateFlag|日期|40',
           'dtMemo|时间段|60', 'StopFlag|是否停用|60', 'btHelpContext|按钮类型|0']),
    ('SQLXTFCondition', 'FilterID',
     array['FilterID|编号|60', 'ModuleNo|模块标记|80', 'FieldsName|字段名称|120', 'CFieldName|字段中文名|120',
           'DataType|数据类型|60', 'TypeValue|数据类型值|70'])
) k (DataNo, KeyField, Specs);
