-- The WeChat official account's replies: reply messages (text, picture, news,
-- link, voice), the news articles of a news message, and the codes a WeChat
-- user sends that trigger a reply. Kept here and published to the hosted
-- service (db/hosted/wechat.sql) on the operator's request after each save.
-- Also the modules of the web-marketing and mobile menus.

-- MsgType: 1 文本, 2 图片, 3 新闻, 4 网址, 5 语音 (6 视频 is only named).
-- Tittle: a picture message's title, a voice message's file name. Memo: the
-- extension of the loaded picture or voice file, with its dot. URL: the
-- public address of the published picture or voice file. Subscribe 1: the
-- reply sent when a user starts following the account (one message at most).
create table if not exists WXMsgData (MsgID citext primary key);
alter table WXMsgData
    add column if not exists WXNo citext, add column if not exists MsgName citext,
    add column if not exists MsgType smallint, add column if not exists MTetx text,
    add column if not exists MUrl citext, add column if not exists Tittle citext,
    add column if not exists MPicture bytea, add column if not exists MMusic bytea,
    add column if not exists Memo citext, add column if not exists URL citext,
    add column if not exists Subscribe smallint default 0;

-- At most eight per message; NewsContent is the article's HTML body, Picture
-- its cover (JPEG), Memo the cover's extension, PicUrl and URL the public
-- addresses of the cover and of the published page.
create table if not exists WXNews (NewsNO citext primary key);
alter table WXNews
    add column if not exists MsgID citext, add column if not exists WXNo citext,
    add column if not exists Tittle citext, add column if not exists Description citext,
    add column if not exists NewsContent text, add column if not exists Picture bytea,
    add column if not exists Memo citext, add column if not exists PicUrl citext,
    add column if not exists URL citext;
create index if not exists WXNews_MsgID on WXNews (MsgID);

-- ReciveCode: the text a user sends; MsgID: the reply message.
create table if not exists WXAutoReplay (WXAutoNo citext primary key);
alter table WXAutoReplay
    add column if not exists ReciveCode citext, add column if not exists MsgID citext,
    add column if not exists WXNo citext;

-- ------------------------------------------------------------------ SQL texts and columns

insert into XTSqlData (DataNo, Name, DataType, DataSql, ClientUseFlag) values
-- the list reads no picture or voice bytes: its editor reads its one row whole
('SQLWXMsgData', '微信回复消息资料', '基本资料',
 'Select a.MsgID, a.WXNo, a.MsgName, a.MsgType,'
 ' (case IsNull(a.MsgType,0) when 1 then ''文本'' when 2 then ''图片'' when 3 then ''新闻'' when 4 then ''网址'''
 ' when 5 then ''语音'' when 6 then ''视频'' else ''未知'' end) As MsgTypeName,'
 ' a.MTetx, a.MUrl, a.Tittle, a.Memo, a.URL, a.Subscribe,'
 ' (case IsNull(a.Subscribe,0) when 1 then ''是'' else '''' end) As SubscribeName'
 ' From WXMsgData a Where %s', 1),
('SQLWXNews', '微信新闻', '基本资料', 'Select a.* From WXNews a Where %s', 1),
('SQLWXAutoReplay', '微信自动回复设置', '基本资料',
 'Select a.*, b.MsgName,'
 ' (case IsNull(b.MsgType,0) when 1 then ''文本'' when 2 then ''图片'' when 3 then ''新闻'' when 4 then ''网址'''
 ' when 5 then ''语音'' when 6 then ''视频'' else ''未知'' end) As MsgTypeName From WXAutoReplay a'
 ' Left Join (Select MsgID As MsgKey, MsgName, MsgType From WXMsgData) b On b.MsgKey=a.MsgID Where %s', 1)
on conflict (DataNo) do nothing;

select pg_temp.add_sql_fields('SQLWXMsgData', 'MsgID', array[
    'MsgName|名称|160', 'MsgTypeName|类型|60', 'MTetx|文本内容|220', 'MUrl|网址|160', 'Tittle|标题|120',
    'URL|上传地址|220', 'SubscribeName|关注回复|70', 'WXNo|微信公众ID|100', 'MsgID|编号|0', 'MsgType|类型号|0',
    'Memo|扩展名|0', 'Subscribe|关注|0']);
select pg_temp.add_sql_fields('SQLWXNews', 'NewsNO', array[
    'Tittle|标题|200', 'Description|摘要|220', 'PicUrl|封面地址|200', 'URL|页面地址|200', 'NewsNO|编号|0',
    'MsgID|消息编号|0', 'WXNo|微信公众ID|0', 'Memo|封面扩展名|0']);
select pg_temp.add_sql_fields('SQLWXAutoReplay', 'WXAutoNo', array[
    'ReciveCode|接受代码|140', 'MsgName|回复内容|200', 'MsgTypeName|回复类型|70', 'WXNo|微信公众ID|100',
    'WXAutoNo|编号|0', 'MsgID|消息编号|0']);

-- ------------------------------------------------------------------ modules and rights

insert into XTModuleGroup (GroupNo, GropName, ParentNo, AutoCode, VisableFlag) values
(2016, '网络营销', 0, '2016', 0),
(2017, '移动互联网办公', 0, '2017', 0)
on conflict (GroupNo) do nothing;

insert into XTModule (ModuleId, GroupNo, ModuleNo, ModuleName, IsMain) values
(201601, 2016, 'frmWeixinSys', '微信公众号接口', 1),
(201602, 2016, 'frmWXMsgData', '微信回复消息资料', 1),
(201603, 2016, 'frmWXAutoReplay', '微信自动回复设置', 1),
(201604, 2016, 'frmQryWebFinfo', '网络营销', 1),
(201701, 2017, 'frmPDAPrint2', 'PDA打印与设置', 1),
(201702, 2017, 'frmMBQryJHTotal', '手机端采购汇总', 1),
(201703, 2017, 'frmQryMBSaleTotal', '手机端销售汇总表', 1)
on conflict (ModuleId) do nothing;

insert into XTGroupRight (GroupNo, RightTypeNo)
select g.GroupNo, r.RightTypeNo from XTSysRight r cross join (values (2016), (2017)) g (GroupNo)
where r.SysFlag = 1 or r.AsRightName in ('bAdd', 'bEdit', 'bDelete', 'bPrint', 'bExcel')
on conflict do nothing;

-- DataType 1 text (TypeValue 1 typed), as the base-data lists' find fields.
insert into XTFCondition (ModuleNo, FieldsName, CFieldName, DataType, TypeValue, DemandFlag)
select v.ModuleNo, v.FieldsName, v.CFieldName, v.DataType, v.TypeValue, 0
from (values
    ('frmWXMsgData', 'MsgName', '名称', 1, 1),
    ('frmWXMsgData', 'MTetx', '文本内容', 1, 1),
    ('frmWXMsgData', 'Tittle', '标题', 1, 1),
    ('frmWXMsgData', 'MUrl', '网址', 1, 1),
    ('frmWXAutoReplay', 'ReciveCode', '接受代码', 1, 1),
    ('frmWXAutoReplay', 'MsgName', '回复内容', 1, 1)
) v (ModuleNo, FieldsName, CFieldName, DataType, TypeValue)
where not exists (select 1 from XTFCondition c where c.ModuleNo = v.ModuleNo and c.FieldsName = v.FieldsName);

-- The mobile client's summaries find as the receipt and delivery summaries
-- whose texts they read.
insert into XTFCondition (ModuleNo, FieldsName, CFieldName, DataType, TypeValue, DemandFlag)
select m.mobile, c.FieldsName, c.CFieldName, c.DataType, c.TypeValue, c.DemandFlag
from XTFCondition c
join (values ('frmMBQryJHTotal', 'frmQryCKJHCheckTotal'), ('frmQryMBSaleTotal', 'frmQryCKXSCheckTotal')) m (mobile, source)
  on c.ModuleNo = m.source
where not exists (select 1 from XTFCondition x where x.ModuleNo = m.mobile and x.FieldsName = c.FieldsName)
order by m.mobile, c.FilterID;

-- The replies are the firm's own records: the reset and the carry-forward keep
-- them with the base data (articles and codes before the messages they name).
insert into XTTables (TableName, TLevel, TType, SysDefault) values
('WXNews', 2, 1, 0), ('WXAutoReplay', 2, 1, 0), ('WXMsgData', 1, 1, 0)
on conflict (TableName) do nothing;
