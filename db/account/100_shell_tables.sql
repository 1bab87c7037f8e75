-- Tables of the application shell in every account set: the firm, the operators
-- and their rights, bill numbering, the metadata that drives lists, grids,
-- print menus and the find dialog, and the housekeeping tables (upgrade
-- versions, backup schedule, user log).
--
-- No foreign keys: the upgrade empties and refills the metadata tables one by
-- one while the operators' rights stay, and the system reset clears tables in
-- the order of XTTables.

-- The firm that keeps its books in this account set (a single row). OrganCode is
-- the 4-digit organisation sign that prefixes generated keys and bill numbers;
-- the row is created at the first opening when it is missing.
create table if not exists JBOrgan (
    OrganNO    citext primary key,
    OrganCode  citext,
    OrganName  citext,
    Telephone  citext,
    Fax        citext,
    LegMan     citext,
    Address    citext,
    Email      citext,
    Url        citext,
    Memo       citext,
    PinyinFlag smallint default 0          -- 0 no pinyin codes, 1 full pinyin, 2 initials
);

-- Operators. UserCode is what the administrator test and the password change
-- look up, UserName what the login page lists and checks. Password holds a
-- salted hash (P_PasswordHash, db/account/150_rights.sql), compared exactly; an
-- empty password is the empty string, never null: a null password matches
-- nothing at login.
create table if not exists JBUser (
    UserNo       citext primary key,
    UserCode     citext not null unique,
    UserName     citext not null unique,
    Password     text default '',
    StopFlag     smallint default 0,        -- 1: may not log in
    SystemFlag   smallint default 0,        -- 1: system administrator, passes every check
    DepartmentNo citext
);

-- Bill numbering, one row per bill type (BillName is the master table's name as
-- a rule). OrderNo is the running counter, BillLine/BillDate the daily counter
-- of the dated scheme; a reset sets the counters to null.
create table if not exists JBBill (
    BillName  citext primary key,
    PreNo     citext,
    OrderNo   integer default 0,
    BillLine  integer default 0,
    BillDate  timestamp,
    BillCount integer default 0
);

-- SQL texts of the lists, documents, pickers and reports, by key. Report texts
-- carry one %s for their condition; user-defined reports have DataType
-- '自定义报表'.
create table if not exists XTSqlData (
    DataNo        citext primary key,
    Name          citext,
    DataType      citext,
    DataSql       citext,
    ClientUseFlag smallint default 0      -- 1: offered in the column settings
);
create index if not exists XTSqlData_DataType on XTSqlData (DataType);

-- Grid columns of each SQL text, in display order. The Sq* columns, FieldWidth
-- and VisibleFlag are the developer's defaults; CClientName, ClientWidth and
-- ClientVisibleFlag are what the grids show and the column settings change.
create table if not exists XTSqlField (
    DataNo            citext not null,
    SerialNo          integer not null,
    SqFieldName       citext,
    SqCFieldName      citext,
    FieldWidth        integer,
    ReadFlag          smallint default 0,
    VisibleFlag       smallint default 1,
    FixFlag           smallint default 0,  -- 1: kept out of the column settings
    KeyFlag           smallint default 0,  -- 1: key field of the SQL result
    CClientName       citext,
    ClientWidth       integer,
    ClientVisibleFlag smallint default 1,
    SumFlag           smallint default 0,  -- 1: summed in the footer of user reports
    primary key (DataNo, SerialNo)
);

-- Modules of the rights model: ModuleNo is a form's Name (or a pseudo-module
-- such as CostPriceView); IsMain 1 marks a registered module form. User reports
-- add rows of group 2019 with ids "2019" followed by a number.
create table if not exists XTModule (
    ModuleId   integer primary key,
    GroupNo    integer,
    ModuleNo   citext,
    ModuleName citext,
    IsMain     smallint default 0
);
create index if not exists XTModule_ModuleNo on XTModule (ModuleNo);
create index if not exists XTModule_GroupNo on XTModule (GroupNo);

-- Right types. AsRightName names the action a right enables (bAdd, bEdit, ...);
-- SysFlag 1 marks the open right of a module, without which the others mean
-- nothing.
create table if not exists XTSysRight (
    RightTypeNo   integer primary key,
    RightTypeName citext,
    AsRightName   citext,
    SysFlag       smallint default 0
);

-- The rights granted to operators: one row per operator, module and right type.
create table if not exists XTOPRight (
    UserNo      citext not null,
    ModuleId    integer not null,
    RightTypeNo integer not null,
    primary key (UserNo, ModuleId, RightTypeNo)
);
create index if not exists XTOPRight_ModuleId on XTOPRight (ModuleId);

-- The tree of module groups shown by the rights editor. Top groups have
-- ParentNo 0; the first four characters of AutoCode name the top group.
create table if not exists XTModuleGroup (
    GroupNo     integer primary key,
    GropName    citext,
    ParentNo    integer default 0,
    AutoCode    citext,
    VisableFlag smallint default 0        -- 1: hidden from the rights editor
);
create index if not exists XTModuleGroup_ParentNo on XTModuleGroup (ParentNo);

-- The right types offered for the modules of each top group.
create table if not exists XTGroupRight (
    GroupNo     integer not null,
    RightTypeNo integer not null,
    primary key (GroupNo, RightTypeNo)
);

-- Print templates per module: the report stream, the same bytes as a .frf file.
-- IsDefault 1 marks the templates shipped with the account set, which may be
-- copied but not changed. The table numbers the templates itself.
create table if not exists XTReport (
    ReportNo   integer generated by default as identity primary key,
    ReportName citext,
    ModuleNo   citext,
    Report     bytea,
    IsDefault  smallint default 0
);
create index if not exists XTReport_ModuleNo on XTReport (ModuleNo);

-- Fields of the advanced find per module. DataType: 1 text, 2 number, 3 date,
-- 4 type code (prefix), 5 exact quoted, 6 exact unquoted; TypeValue says how the
-- value is entered (typed, date range, a picker, a type tree or a fixed list).
create table if not exists XTFCondition (
    FilterID   integer generated by default as identity primary key,
    ModuleNo   citext,
    FieldsName citext,
    CFieldName citext,
    DataType   integer,
    TypeValue  integer,
    DemandFlag smallint default 0         -- 1: a condition on the field is required
);
create index if not exists XTFCondition_ModuleNo on XTFCondition (ModuleNo);

-- Simple-query conditions of user-defined reports, at most eight per report.
-- ModuleId holds the report's DataNo; the row with DateFlag 1 is the report's
-- date range and dtMemo its default period.
create table if not exists XTJDQry (
    QryId         citext primary key,
    ModuleId      citext,
    FileName      citext,
    Helpkeyword   citext,
    Tag           integer,                -- operator code: 11-16 number, 21-26 text, 31-33 date
    btFlag        smallint default 0,     -- 1: the criteria edit gets a picker button
    HelpContext   integer,                -- picker kind
    btHelpContext integer,
    DateFlag      smallint default 0,
    dtMemo        citext,
    StopFlag      smallint default 0
);
create index if not exists XTJDQry_ModuleId on XTJDQry (ModuleId);

-- Every table of the account set with its clearing order: the system reset and
-- the year-end empty TLevel 8 first and -3 last. TType 1 marks base data;
-- SysDefault 1 keeps a table out of every clearing and copying.
create table if not exists XTTables (
    TableName  citext primary key,
    TLevel     integer,
    TType      integer,
    SysDefault smallint default 0
);

-- Data versions of the account set with the scripts that brought each one; the
-- set's version is the largest CurrVersion.
create table if not exists XTUpgrade (
    UpgradeID    integer primary key,
    CurrVersion  double precision not null unique,
    UpgradeDate  timestamp,
    TableSQL     citext,
    ProceViewSQL citext,
    Description  citext
);

-- The objects of the set's schema that are the system's, by the identity the
-- upgrade gives them ("table public.jbgoods", "column public.jbgoods.goodsname",
-- "function public.p_round(pg_catalog.numeric,pg_catalog.int4)"): those of
-- the template the set was made from or last upgraded to (Earlier 0) and those
-- of the templates before it (1). Written by the build; an upgrade replaces
-- them with its package's. An object of the set named here is the system's;
-- any other the firm's own, which an upgrade carries into the new schema.
create table if not exists XTSystemObjects (
    ObjectName text collate "C" primary key,
    Earlier    smallint not null default 0
);

-- Schedule of the automatic backup (only the first row is used). BackType 4
-- daily, 8 weekly; BackNum the weekday as a bit (1 Sunday ... 64 Saturday);
-- used 0 stops the automatic backup. PathFile is a folder on the database
-- server (the server writes the archives); scripts/setup.sh makes the default.
create table if not exists XTBackUp (
    Id       integer generated by default as identity primary key,
    PathFile citext default '/var/backups/quendo/',
    BackTime timestamp,
    BackType smallint default 4,
    BackNum  smallint,
    used     smallint default 1
);

-- The user log: one row per logged action. UserNo holds the operator's name,
-- not his number; ActionDate is the server's clock.
create table if not exists XTUserLog (
    LogID         integer generated by default as identity primary key,
    UserNo        citext,
    ActionDate    timestamp default getdate(),
    Computer      citext,
    ActionContent citext
);

-- A new account set starts with the system administrator and an empty password.
insert into JBUser (UserNo, UserCode, UserName, Password, StopFlag, SystemFlag)
values ('001', 'system', '系统管理员', '', 0, 1)
on conflict do nothing;
