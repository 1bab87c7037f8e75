-- The ten code tables of client relations (client levels, sources, statuses,
-- kinds, industries, credit levels, contact means, contact kinds, sales-chance
-- levels and return-visit types) with the rows a new account set starts with.
-- The system reset refills them from the same rows (the build writes them into
-- "Data/Tova.MDB").
--
-- Like the other shared tables they are created with their key only and grown
-- column by column, so that the scripts of every area merge in any order.

create table if not exists KHContactMeans (CMeansNo citext primary key);
alter table KHContactMeans add column if not exists CMeansName citext;
alter table KHContactMeans add column if not exists Memo citext;

create table if not exists KHContactKind (CKindNo citext primary key);
alter table KHContactKind add column if not exists CKindNAme citext;
alter table KHContactKind add column if not exists Memo citext;

create table if not exists KHBChanceLevel (ChanceLevelNo citext primary key);
alter table KHBChanceLevel add column if not exists ChanceLeveName citext;
alter table KHBChanceLevel add column if not exists Memo citext;

create table if not exists KHBInterviewType (InteviewTypeNo citext primary key);
alter table KHBInterviewType add column if not exists InteviewTypeName citext;
alter table KHBInterviewType add column if not exists Memo citext;

-- ---- the default rows

insert into JBClientLevel (ClientLevelNo, LevelCode, LevelName) values
('001', '01', '一级客户'), ('002', '02', '二级客户'), ('003', '03', '三级客户')
on conflict do nothing;

insert into KHBSourece (KHSoureceNo, KHSoureceCode, KHSoureceName) values
('001', '01', '电话咨询'), ('002', '02', '网络推广'), ('003', '03', '客户介绍'), ('004', '04', '展会'),
('005', '05', '其他')
on conflict do nothing;

insert into KHBStatus (KHStatusNo, KHStatusCode, KHStatusNAme) values
('001', '01', '潜在客户'), ('002', '02', '意向客户'), ('003', '03', '成交客户'), ('004', '04', '流失客户')
on conflict do nothing;

insert into KHBClientKind (ClientKindNo, ClientKindName) values
('001', '企业客户'), ('002', '个人客户'), ('003', '代理商')
on conflict do nothing;

insert into KHBIndustry (IndustryNo, IndustryName) values
('001', '商业贸易'), ('002', '制造业'), ('003', '服务业'), ('004', '其他')
on conflict do nothing;

insert into KHBCreditLevel (CreditNo, CreaditNAme) values
('001', '优'), ('002', '良'), ('003', '一般'), ('004', '差')
on conflict do nothing;

insert into KHContactMeans (CMeansNo, CMeansName) values
('001', '电话'), ('002', '上门拜访'), ('003', '电子邮件'), ('004', '传真'), ('005', '即时通讯')
on conflict do nothing;

insert into KHContactKind (CKindNo, CKindNAme) values
('001', '售前咨询'), ('002', '商务洽谈'), ('003', '售后服务'), ('004', '客户回访')
on conflict do nothing;

insert into KHBChanceLevel (ChanceLevelNo, ChanceLeveName) values
('001', '高'), ('002', '中'), ('003', '低')
on conflict do nothing;

insert into KHBInterviewType (InteviewTypeNo, InteviewTypeName) values
('001', '电话回访'), ('002', '上门回访'), ('003', '邮件回访')
on conflict do nothing;

-- base data: kept by a reset that keeps base data, copied into new sets
insert into XTTables (TableName, TLevel, TType, SysDefault) values
('KHBSourece', 0, 1, 0),
('KHBStatus', 0, 1, 0),
('KHBClientKind', 0, 1, 0),
('KHBIndustry', 0, 1, 0),
('KHBCreditLevel', 0, 1, 0),
('KHContactMeans', 0, 1, 0),
('KHContactKind', 0, 1, 0),
('KHBChanceLevel', 0, 1, 0),
('KHBInterviewType', 0, 1, 0)
on conflict (TableName) do nothing;
