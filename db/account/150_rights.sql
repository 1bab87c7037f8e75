-- Operators' passwords, the catalogue of right types, the module-group tree of
-- the rights editor with the system modules, and the two functions that feed
-- the rights editor's grids.

-- ---- passwords
-- Operators' passwords are kept as salted hashes made and compared by the
-- client with pgcrypto's crypt() (shell/framework/Rights.h).
create extension if not exists pgcrypto;

-- ---- right types
-- SysFlag 1: the open right of a module, without which the others mean
-- nothing. AsRightName is the action a right enables (docs of Rights.h).
insert into XTSysRight (RightTypeNo, RightTypeName, AsRightName, SysFlag) values
(1, '浏览', 'bView', 1),
(2, '新增', 'bAdd', 0),
(3, '修改', 'bEdit', 0),
(4, '删除', 'bDelete', 0),
(5, '打印', 'bPrint', 0),
(6, '导出', 'bExcel', 0),
(7, '审核', 'bCheck', 0),
(8, '红冲', 'bRed', 0),
(9, '反审核', 'bUnCheck', 0),
(10, '修改商品', 'bGoods', 0),
(11, '修改金额', 'bMoney', 0),
(12, '修改商品和金额', 'bGoodsNMoney', 0),
(13, '结算', 'bCollate', 0)
on conflict (RightTypeNo) do nothing;

-- ---- the module-group tree (top groups: ParentNo 0, four-character AutoCode)
insert into XTModuleGroup (GroupNo, GropName, ParentNo, AutoCode, VisableFlag) values
(2001, '系统管理', 0, '2001', 0),
(2020, '特殊权限', 0, '2020', 0)
on conflict (GroupNo) do nothing;

-- The system modules (ModuleNo is the form's Name) and the pseudo-modules
-- that gate figures (any right in them lets the operator see the figure).
insert into XTModule (ModuleId, GroupNo, ModuleNo, ModuleName, IsMain) values
(200101, 2001, 'frmUserInfo', '操作员及权限', 1),
(200102, 2001, 'frmSysTemReset', '系统重建', 1),
(200103, 2001, 'frmNDjiezhuan', '帐套结转', 1),
(200104, 2001, 'frmBackUp', '备份数据', 1),
(200105, 2001, 'frmDataBaseRestore', '恢复数据', 1),
(200106, 2001, 'frmAutoBackUp', '自动备份', 1),
(200107, 2001, 'frmSystemLog', '系统日志', 1),
(202001, 2020, 'CostPriceView', '查看成本价', 0),
(202002, 2020, 'BPriceView', '查看进价', 0),
(202003, 2020, 'SeeShopMoney', '查看零售店金额', 0),
(202004, 2020, 'SeeMonthMoney', '查看月销售金额', 0)
on conflict (ModuleId) do nothing;

insert into XTGroupRight (GroupNo, RightTypeNo)
select 2001, r.RightTypeNo from XTSysRight r
where r.SysFlag = 1 or r.AsRightName in ('bAdd', 'bEdit', 'bDelete', 'bPrint', 'bExcel')
union all
select 2020, r.RightTypeNo from XTSysRight r where r.SysFlag = 1
on conflict do nothing;

-- ---- the rights editor's grids

-- The right types offered for the modules of a top group (the first four
-- characters of a node's AutoCode), base right first. SelectStr starts "N";
-- the editor marks what the operator holds in the current module.
create or replace function P_GroupRight(pAutoCode text)
returns table (GroupNo integer, SelectStr text, RightTypeNo integer, RightTypeName citext, AsRightName citext,
               SysFlag smallint)
language sql stable as $$
    select g.GroupNo, 'N'::text, r.RightTypeNo, r.RightTypeName, r.AsRightName, coalesce(r.SysFlag, 0)::smallint
      from XTModuleGroup g
      join XTGroupRight gr on gr.GroupNo = g.GroupNo
      join XTSysRight r on r.RightTypeNo = gr.RightTypeNo
     where g.AutoCode = left(pAutoCode, 4)
     order by coalesce(r.SysFlag, 0) desc, r.RightTypeNo
$$;

-- The modules of a group and its subgroups (AutoCode starting with the node's
-- code) for an operator: SelectFlag starts unticked, RightCount is how many
-- rights the operator holds in the module.
create or replace function P_IniModuleName(pAutoCode text, pUserNo text)
returns table (ModuleId integer, ModuleNo citext, ModuleName citext, GroupNo integer, SelectFlag boolean,
               RightCount integer)
language sql stable as $$
    select m.ModuleId, m.ModuleNo, m.ModuleName, m.GroupNo, false,
           (select count(*)::integer from XTOPRight o where o.UserNo = pUserNo and o.ModuleId = m.ModuleId)
      from XTModule m
      join XTModuleGroup g on g.GroupNo = m.GroupNo
     where g.AutoCode like replace(replace(replace(pAutoCode, '\', '\\'), '%', '\%'), '_', '\_') || '%'
       and coalesce(g.VisableFlag, 0) = 0
     order by m.ModuleId
$$;

-- ---- the operator list
insert into XTSqlData (DataNo, Name, DataType, DataSql, ClientUseFlag) values
('SQLUser', '操作员资料', '系统管理',
 'Select a.UserNo, a.UserCode, a.UserName, a.StopFlag, a.SystemFlag, a.DepartmentNo,'
 ' case when coalesce(a.SystemFlag,0)=1 then ''是'' else '''' end As SystemName,'
 ' case when coalesce(a.StopFlag,0)=1 then ''停用'' else '''' end As StopName From JBUser a Where %s', 0)
on conflict (DataNo) do nothing;

insert into XTSqlField (DataNo, SerialNo, SqFieldName, SqCFieldName, FieldWidth, ReadFlag, VisibleFlag, FixFlag,
                        KeyFlag, CClientName, ClientWidth, ClientVisibleFlag, SumFlag)
select 'SQLUser', u.n, split_part(u.spec, '|', 1), split_part(u.spec, '|', 2), split_part(u.spec, '|', 3)::integer,
       0, (split_part(u.spec, '|', 3)::integer > 0)::integer, (u.spec like 'UserNo|%')::integer,
       (u.spec like 'UserNo|%')::integer, split_part(u.spec, '|', 2), split_part(u.spec, '|', 3)::integer,
       (split_part(u.spec, '|', 3)::integer > 0)::integer, 0
from unnest(array['UserCode|操作员编号|90', 'UserName|操作员名称|140', 'SystemName|系统管理员|80',
                  'StopName|状态|60', 'UserNo|操作员内码|0']) with ordinality as u (spec, n)
on conflict (DataNo, SerialNo) do nothing;
