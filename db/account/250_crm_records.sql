-- Client relations: what the salesmen keep about each client (contacts, contact
-- persons, service records, return visits, sales chances with their goods,
-- contracts, ended cooperation), the history of handler changes written by
-- sharing and hand-over, the function that lists clients for those two
-- windows, and the SQL texts and grid columns of the client process window.
--
-- Every record has its own key (organisation sign + 6-digit serial) and belongs
-- to one client: a client with records cannot be deleted, nor a code row, a
-- contact person or a goods item that a record names. Operators are named by
-- UserNo without a reference, so that an operator can be removed.

-- ---- the code tables (240_crm_codes.sql): rows marked SysFlag 1 cannot be
-- deleted; codes are unique where the editor has a code box, names where its
-- failure message speaks of "相同编号或名称"

alter table JBClientLevel add column if not exists SysFlag smallint default 0;
alter table KHBSourece add column if not exists SysFlag smallint default 0;
alter table KHBStatus add column if not exists SysFlag smallint default 0;
alter table KHBClientKind add column if not exists SysFlag smallint default 0;
alter table KHBIndustry add column if not exists SysFlag smallint default 0;
alter table KHBCreditLevel add column if not exists SysFlag smallint default 0;
alter table KHContactMeans add column if not exists SysFlag smallint default 0;
alter table KHContactKind add column if not exists SysFlag smallint default 0;
alter table KHBChanceLevel add column if not exists SysFlag smallint default 0;
alter table KHBInterviewType add column if not exists SysFlag smallint default 0;

create unique index if not exists KHBSourece_KHSoureceCode on KHBSourece (KHSoureceCode);
create unique index if not exists KHBStatus_KHStatusCode on KHBStatus (KHStatusCode);
create unique index if not exists KHBClientKind_ClientKindName on KHBClientKind (ClientKindName);
create unique index if not exists KHBIndustry_IndustryName on KHBIndustry (IndustryName);
create unique index if not exists KHBCreditLevel_CreaditNAme on KHBCreditLevel (CreaditNAme);
create unique index if not exists KHContactMeans_CMeansName on KHContactMeans (CMeansName);
create unique index if not exists KHContactKind_CKindNAme on KHContactKind (CKindNAme);
create unique index if not exists KHBChanceLevel_ChanceLeveName on KHBChanceLevel (ChanceLeveName);

-- a code that clients carry cannot be deleted
alter table JBClient drop constraint if exists JBClient_KHSoureceNo_fkey;
alter table JBClient add constraint JBClient_KHSoureceNo_fkey foreign key (KHSoureceNo) references KHBSourece (KHSoureceNo);
alter table JBClient drop constraint if exists JBClient_KHStatusNo_fkey;
alter table JBClient add constraint JBClient_KHStatusNo_fkey foreign key (KHStatusNo) references KHBStatus (KHStatusNo);
alter table JBClient drop constraint if exists JBClient_CreditNo_fkey;
alter table JBClient add constraint JBClient_CreditNo_fkey foreign key (CreditNo) references KHBCreditLevel (CreditNo);
alter table JBClient drop constraint if exists JBClient_ClientKindNo_fkey;
alter table JBClient add constraint JBClient_ClientKindNo_fkey
    foreign key (ClientKindNo) references KHBClientKind (ClientKindNo);
alter table JBClient drop constraint if exists JBClient_IndustryNo_fkey;
alter table JBClient add constraint JBClient_IndustryNo_fkey foreign key (IndustryNo) references KHBIndustry (IndustryNo);

-- ---- the records

create table if not exists KHContactMan (
    LinkManNo   citext primary key,
    ClientNo    text collate "C" not null references JBClient (ClientNo),
    LinkManCode citext,
    LinkManName citext,
    Department  citext,
    Sex         citext,
    Duty        citext,
    TelePhone   citext,
    BirthDate   timestamp,
    MobilPhone  citext,
    Email       citext,
    QQ          citext,
    MSN         citext,
    Address     citext,
    Memo        citext,
    MainFlag    smallint default 0,          -- 1: the client's main contact
    unique (ClientNo, LinkManCode)
);

create table if not exists KHContact (
    ContactNo   citext primary key,
    ClientNo    text collate "C" not null references JBClient (ClientNo),
    ContactDate timestamp,
    CMeansNo    citext references KHContactMeans (CMeansNo),
    CKindNo     citext references KHContactKind (CKindNo),
    Content     citext,
    BackMsg     citext,
    NextDdate   timestamp,
    LinkManNo   citext references KHContactMan (LinkManNo)
);

create table if not exists KHServer (
    KHSeverNo     citext primary key,
    ClientNo      text collate "C" not null references JBClient (ClientNo),
    ServerDate    timestamp,
    ServerDays    integer,
    UserNo        citext,                    -- the operator who handled it
    LinkManNo     citext references KHContactMan (LinkManNo),
    ContactPhone  citext,
    MobilePohne   citext,
    ServerContent citext,
    Method        citext
);

create table if not exists KHInterview (
    InteviewNo       citext primary key,
    ClientNo         text collate "C" not null references JBClient (ClientNo),
    InterviewDate    timestamp,
    InterViewTime    citext,
    UserNo           citext,
    LinkManNo        citext references KHContactMan (LinkManNo),
    InteviewTypeNo   citext references KHBInterviewType (InteviewTypeNo),
    InterviewContent citext,
    BackMSG          citext
);

-- A sales chance; DiffAmount is the sum of its lines' DiffAmount.
create table if not exists KHSaleChance (
    SaleChanceNo  citext primary key,
    ClientNo      text collate "C" not null references JBClient (ClientNo),
    Theme         citext,
    ChanceLevelNo citext references KHBChanceLevel (ChanceLevelNo),
    UserNo        citext,                    -- our quoter
    LinkManNo     citext references KHContactMan (LinkManNo),
    PreDate       timestamp,
    PreAmount     t_money,
    CreateDate    timestamp,
    DiffAmount    t_money default 0,
    FinishFlag    smallint default 0,
    Description   citext
);

-- The goods of a sales chance, each at most once: cost, our quotation, the
-- client's, and the difference WeAmount - ClientAmount.
create table if not exists KHSaleChanceDetail (
    SaleChanceNo citext not null references KHSaleChance (SaleChanceNo),
    GoodsNo      text collate "C" not null references JBGoods (GoodsNo),
    CPrice       t_price,
    Quantity     t_qty default 0,
    CAmount      t_money,
    WePrice      t_price,
    WeAmount     t_money,
    ClientPrice  t_price,
    ClientAmount t_money,
    DiffAmount   t_money,
    Memo         citext,
    primary key (SaleChanceNo, GoodsNo)
);

create table if not exists KHCompact (
    CompactNo      citext primary key,
    ClientNo       text collate "C" not null references JBClient (ClientNo),
    EndorseDate    timestamp,
    UserNo         citext,
    LinkManNo      citext references KHContactMan (LinkManNo),
    ExcueDate      timestamp,
    EndDate        timestamp,
    CompactName    citext,
    CompactContent citext
);

-- Saving one sets the client's StopFlag.
create table if not exists KHStop (
    StopNo   citext primary key,
    ClientNo text collate "C" not null references JBClient (ClientNo),
    StopDate timestamp,
    Reasons  citext
);

-- One row per client and operator of each sharing (ChangeType "共享") or
-- hand-over ("转移"); the operators by name, as they were then.
create table if not exists KHOPChange (
    KHOPChangeNo citext primary key,
    ChangeDate   timestamp,
    ClientNo     text collate "C" not null references JBClient (ClientNo),
    OldOpName    citext,
    NewOpName    citext,
    Reasons      citext,
    ChangeType   citext
);

create index if not exists KHContact_ClientNo on KHContact (ClientNo);
create index if not exists KHServer_ClientNo on KHServer (ClientNo);
create index if not exists KHInterview_ClientNo on KHInterview (ClientNo);
create index if not exists KHSaleChance_ClientNo on KHSaleChance (ClientNo);
create index if not exists KHCompact_ClientNo on KHCompact (ClientNo);
create index if not exists KHStop_ClientNo on KHStop (ClientNo);
create index if not exists KHOPChange_ClientNo on KHOPChange (ClientNo);
create index if not exists KHSaleChanceDetail_GoodsNo on KHSaleChanceDetail (GoodsNo);

-- Base data like the clients they belong to: kept by a reset that keeps base
-- data, copied into new sets after them.
insert into XTTables (TableName, TLevel, TType, SysDefault) values
('KHContactMan', 3, 1, 0),
('KHOPChange', 3, 1, 0),
('KHContact', 4, 1, 0),
('KHServer', 4, 1, 0),
('KHInterview', 4, 1, 0),
('KHSaleChance', 4, 1, 0),
('KHCompact', 4, 1, 0),
('KHStop', 4, 1, 0),
('KHSaleChanceDetail', 5, 1, 0)
on conflict (TableName) do nothing;

-- ---- the clients of the sharing and hand-over windows
--
-- condition: a search condition over JBClient a, JBClientType b,
-- JBClientLevel d, KHBSourece e and KHBStatus f (the windows build it with
-- every typed value quoted and each test parenthesised). One row per client,
-- SelectFlag 0 for the operator to tick.

drop function if exists P_MoveShareClient(text);
create function P_MoveShareClient(condition text)
returns table (SelectFlag smallint, ClientNo text, ClientCode citext, ClientName citext, TypeName citext,
               LevelName citext, ClientKindName citext, KHSoureceName citext, KHStatusNAme citext,
               CreaditNAme citext, IndustryName citext, Demand citext)
language plpgsql stable as $$
begin
    return query execute
        'select 0::smallint, a.ClientNo, a.ClientCode, a.ClientName, b.TypeName, d.LevelName, g.ClientKindName,'
        ' e.KHSoureceName, f.KHStatusNAme, h.CreaditNAme, i.IndustryName, a.Demand'
        ' from JBClient a'
        ' left join JBClientType b on b.TypeNo = a.TypeNo'
        ' left join JBClientLevel d on d.ClientLevelNo = a.ClientLevelNo'
        ' left join KHBSourece e on e.KHSoureceNo = a.KHSoureceNo'
        ' left join KHBStatus f on f.KHStatusNo = a.KHStatusNo'
        ' left join KHBClientKind g on g.ClientKindNo = a.ClientKindNo'
        ' left join KHBCreditLevel h on h.CreditNo = a.CreditNo'
        ' left join KHBIndustry i on i.IndustryNo = a.IndustryNo'
        ' where (' || coalesce(nullif(btrim(condition), ''), '1=1') || ')'
        ' order by a.ClientCode';
end
$$;

-- ---- the pages of the client process window: each text aliases its record
-- table a and takes "a.ClientNo='…'" (a record editor: "1=1" / "1=2" followed
-- by its key condition). Names of related rows come from derived tables whose
-- columns repeat none of the record's.

insert into XTSqlData (DataNo, Name, DataType, DataSql, ClientUseFlag) values
('KH_SQLContact', '联系记录', '客户关系',
 'Select a.*, b.CMeansName, c.CKindNAme, d.LinkManName From KHContact a'
 ' Left Join (Select CMeansNo As MeansKey, CMeansName From KHContactMeans) b On b.MeansKey=a.CMeansNo'
 ' Left Join (Select CKindNo As KindKey, CKindNAme From KHContactKind) c On c.KindKey=a.CKindNo'
 ' Left Join (Select LinkManNo As LinkKey, LinkManName From KHContactMan) d On d.LinkKey=a.LinkManNo'
 ' Where %s', 1),
('KH_SQLContactMan', '联系人', '客户关系', 'Select a.* From KHContactMan a Where %s', 1),
('KH_SQLSaleChance', '销售机会', '客户关系',
 'Select a.*, b.ChanceLeveName, c.UserName, d.LinkManName,'
 ' Case When a.FinishFlag=1 Then ''是'' Else ''否'' End As FinishName From KHSaleChance a'
 ' Left Join (Select ChanceLevelNo As LevelKey, ChanceLeveName From KHBChanceLevel) b On b.LevelKey=a.ChanceLevelNo'
 ' Left Join (Select UserNo As UserKey, UserName From JBUser) c On c.UserKey=a.UserNo'
 ' Left Join (Select LinkManNo As LinkKey, LinkManName From KHContactMan) d On d.LinkKey=a.LinkManNo'
 ' Where %s', 1),
('KH_SQLSever', '服务记录', '客户关系',
 'Select a.*, c.UserName, d.LinkManName From KHServer a'
 ' Left Join (Select UserNo As UserKey, UserName From JBUser) c On c.UserKey=a.UserNo'
 ' Left Join (Select LinkManNo As LinkKey, LinkManName From KHContactMan) d On d.LinkKey=a.LinkManNo'
 ' Where %s', 1),
('KH_SQLInterview', '回访记录', '客户关系',
 'Select a.*, b.InteviewTypeName, c.UserName, d.LinkManName From KHInterview a'
 ' Left Join (Select InteviewTypeNo As TypeKey, InteviewTypeName From KHBInterviewType) b On b.TypeKey=a.InteviewTypeNo'
 ' Left Join (Select UserNo As UserKey, UserName From JBUser) c On c.UserKey=a.UserNo'
 ' Left Join (Select LinkManNo As LinkKey, LinkManName From KHContactMan) d On d.LinkKey=a.LinkManNo'
 ' Where %s', 1),
('KH_SQLCompact', '相关合同', '客户关系',
 'Select a.*, c.UserName, d.LinkManName From KHCompact a'
 ' Left Join (Select UserNo As UserKey, UserName From JBUser) c On c.UserKey=a.UserNo'
 ' Left Join (Select LinkManNo As LinkKey, LinkManName From KHContactMan) d On d.LinkKey=a.LinkManNo'
 ' Where %s', 1),
('KH_SQLStop', '终止合作', '客户关系', 'Select a.* From KHStop a Where %s', 1),
('KH_SQLOPChange', '经手人变更记录', '客户关系', 'Select a.* From KHOPChange a Where %s', 1)
on conflict (DataNo) do nothing;

-- Grid columns: "field|caption|width" in display order, the key last and hidden.
insert into XTSqlField (DataNo, SerialNo, SqFieldName, SqCFieldName, FieldWidth, ReadFlag, VisibleFlag, FixFlag,
                        KeyFlag, CClientName, ClientWidth, ClientVisibleFlag, SumFlag)
select k.DataNo, f.n, f.field, f.caption, f.width, 0, f.visible, f.iskey, f.iskey, f.caption, f.width, f.visible, 0
from (values
    ('KH_SQLContact', 'ContactNo', array[
        'ContactDate|联系日期|90', 'CMeansName|联系方式|80', 'CKindNAme|联系性质|80', 'LinkManName|客户联系人|80',
        'Content|联系内容|260', 'BackMsg|反馈信息|200', 'NextDdate|下次联系日期|90', 'ContactNo|联系记录内码|0']),
    ('KH_SQLContactMan', 'LinkManNo', array[
        'LinkManCode|编号|70', 'LinkManName|姓名|80', 'Department|部门|90', 'Duty|职务|80', 'Sex|性别|40',
        'TelePhone|电话|100', 'MobilPhone|手机|100', 'Email|E_Mail|130', 'QQ|QQ|90', 'MSN|MSN|110',
        'BirthDate|生日|90', 'Address|地址|180', 'Memo|备注|150', 'LinkManNo|联系人内码|0']),
    ('KH_SQLSaleChance', 'SaleChanceNo', array[
        'Theme|机会主题|160', 'ChanceLeveName|机会等级|70', 'UserName|我方报价人|80', 'LinkManName|客户报价人|80',
        'PreDate|预计成交日|90', 'PreAmount|预计成交额|90', 'DiffAmount|双方报价差额|90', 'FinishName|是否已完成|70',
        'CreateDate|录入时间|90', 'Description|销售机会描述|220', 'SaleChanceNo|销售机会内码|0']),
    ('KH_SQLSever', 'KHSeverNo', array[
        'ServerDate|服务日期|90', 'ServerDays|服务天数|60', 'UserName|受理人|80', 'LinkManName|客户联系人|80',
        'ContactPhone|电话|100', 'MobilePohne|手机|100', 'ServerContent|服务内容|240', 'Method|解决方法|200',
        'KHSeverNo|服务记录内码|0']),
    ('KH_SQLInterview', 'InteviewNo', array[
        'InterviewDate|回访日期|90', 'InterViewTime|回访时间|70', 'InteviewTypeName|回访类型|80',
        'UserName|受理人|80', 'LinkManName|客户联系人|80', 'InterviewContent|回访内容|240', 'BackMSG|反馈信息|200',
        'InteviewNo|回访记录内码|0']),
    ('KH_SQLCompact', 'CompactNo', array[
        'CompactName|合同主题|160', 'EndorseDate|签订日期|90', 'UserName|我方签订人|80', 'LinkManName|客户签订人|80',
        'ExcueDate|生效日期|90', 'EndDate|结束日期|90', 'CompactContent|合同内容|260', 'CompactNo|合同内码|0']),
    ('KH_SQLStop', 'StopNo', array[
        'StopDate|终止日期|90', 'Reasons|终止原因|400', 'StopNo|终止记录内码|0']),
    ('KH_SQLOPChange', 'KHOPChangeNo', array[
        'ChangeDate|变更日期|130', 'ChangeType|变更类型|70', 'OldOpName|原经手人|90', 'NewOpName|新经手人|90',
        'Reasons|变更原因|300', 'KHOPChangeNo|变更记录内码|0'])
) k (DataNo, KeyField, Specs)
cross join lateral (
    select u.n::integer as n,
           split_part(u.spec, '|', 1) as field,
           split_part(u.spec, '|', 2) as caption,
           split_part(u.spec, '|', 3)::integer as width,
           case when split_part(u.spec, '|', 3)::integer > 0 then 1 else 0 end as visible,
           case when split_part(u.spec, '|', 1) = k.KeyField then 1 else 0 end as iskey
    from unnest(k.Specs) with ordinality as u (spec, n)
) f
on conflict (DataNo, SerialNo) do nothing;

-- ---- the modules of client relations

insert into XTModuleGroup (GroupNo, GropName, ParentNo, AutoCode, VisableFlag)
values (2007, '客户关系管理', 0, '2007', 0)
on conflict (GroupNo) do nothing;

insert into XTModule (ModuleId, GroupNo, ModuleNo, ModuleName, IsMain) values
(200701, 2007, 'frmClientManage', '客户进程管理', 1),
(200702, 2007, 'frmShareClient', '共享客户资料', 1),
(200703, 2007, 'frmMoveClient', '转移客户资料', 1),
(200704, 2007, 'frmKHBaseData', '客户基础数据', 1)
on conflict (ModuleId) do nothing;

insert into XTGroupRight (GroupNo, RightTypeNo)
select 2007, r.RightTypeNo from XTSysRight r
where r.SysFlag = 1 or r.AsRightName in ('bAdd', 'bEdit', 'bDelete', 'bPrint', 'bExcel')
on conflict do nothing;
