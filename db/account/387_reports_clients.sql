-- The client analyses (reports/clients): clients counted by level, source,
-- kind, industry and status (charts; clients without one counted as
-- "未设定"), the sales chances with their goods, the visits and the contact
-- tracking. Every client counts, whoever may see it. The helpers are those of
-- 381_reports_documents.sql; the client is k in every text.

select pg_temp.report_text(v.k, v.n,
    'Select Coalesce(c.' || v.name || ',''未设定'') As ' || v.alias || ', Cast(Count(*) As integer) As Qty'
    || ' From JBClient k Left Join ' || v.t || ' c On c.' || v.key || '=k.' || v.key
    || ' Where %s Group By c.' || v.key || ', c.' || v.name || ' Order By ' || v.ord)
from (values
    ('SQLQryClientLevel', '客户等级分析统计', 'JBClientLevel', 'ClientLevelNo', 'LevelName', 'LevelName',
     'Min(c.LevelCode), c.LevelName'),
    ('SqlQryClientSource', '客户来源分析', 'KHBSourece', 'KHSoureceNo', 'KHSoureceName', 'KHSoureceName',
     'Min(c.KHSoureceCode), c.KHSoureceName'),
    ('SQLQryClientKind', '客户类型分析', 'KHBClientKind', 'ClientKindNo', 'ClientKindName', 'ClientKindName',
     'c.ClientKindName'),
    ('SQLQryClientIndustry', '客户行业分析', 'KHBIndustry', 'IndustryNo', 'IndustryName', 'IndustryName', 'c.IndustryName'),
    ('SQLQryClientStatus', '客户状态分析', 'KHBStatus', 'KHStatusNo', 'KHStatusNAme', 'KHStatusName',
     'Min(c.KHStatusCode), c.KHStatusNAme')
) v (k, n, t, key, name, alias, ord);
select pg_temp.report_fields(v.k, array[v.alias || '|' || v.c || '|160', 'Qty|客户数|90'])
from (values ('SQLQryClientLevel', 'LevelName', '客户等级'), ('SqlQryClientSource', 'KHSoureceName', '客户来源'),
             ('SQLQryClientKind', 'ClientKindName', '客户类型'), ('SQLQryClientIndustry', 'IndustryName', '客户行业'),
             ('SQLQryClientStatus', 'KHStatusName', '客户状态')) v (k, alias, c);

-- ------------------------------------------------------------------ sales chances

select pg_temp.report_text('SqlQryClientChanceTotal', '客户销售机会分析汇总',
    'Select a.SaleChanceNo, a.Theme, k.ClientCode As clientCode, k.ClientName As clientName, lv.ChanceLeveName,'
    || ' a.CreateDate, a.PreDate, a.PreAmount, a.DiffAmount, u.UserName,'
    || ' Case When Coalesce(a.FinishFlag,0)=1 Then ''已结束'' Else ''进行中'' End As FinishName, a.Description'
    || ' From KHSaleChance a Join JBClient k On k.ClientNo=a.ClientNo'
    || ' Left Join KHBChanceLevel lv On lv.ChanceLevelNo=a.ChanceLevelNo Left Join JBUser u On u.UserNo=a.UserNo'
    || ' Where %s Order By lower(k.ClientCode::text), a.CreateDate, a.SaleChanceNo');
select pg_temp.report_text('SqlQryClientChanceDetail', '客户销售机会分析明细',
    'Select a.SaleChanceNo, a.Theme, k.ClientCode As clientCode, k.ClientName As clientName, a.CreateDate,'
    || ' g.GoodsCode, g.GoodsName, g.Model, g.BaseUnit, d.Quantity, d.CPrice, d.CAmount, d.WePrice, d.WeAmount,'
    || ' d.ClientPrice, d.ClientAmount As ClientAMount, d.DiffAmount, d.Memo'
    || ' From KHSaleChance a Join KHSaleChanceDetail d On d.SaleChanceNo=a.SaleChanceNo'
    || ' Join JBClient k On k.ClientNo=a.ClientNo Left Join JBGoods g On g.GoodsNo=d.GoodsNo'
    || ' Where %s Order By lower(k.ClientCode::text), a.SaleChanceNo, lower(g.GoodsCode::text)');
select pg_temp.report_fields('SqlQryClientChanceTotal', array['SaleChanceNo|机会编号|110', 'Theme|主题|150',
    'clientCode|客户编号|80', 'clientName|客户名称|150', 'ChanceLeveName|机会等级|80', 'CreateDate|创建日期|110',
    'PreDate|预计成交日期|110', 'PreAmount|预计金额|95', 'DiffAmount|报价差额|90', 'UserName|报价人|70',
    'FinishName|状态|60', 'Description|说明|150']);
select pg_temp.report_fields('SqlQryClientChanceDetail', array['SaleChanceNo|机会编号|110', 'Theme|主题|130',
    'clientCode|客户编号|80', 'clientName|客户名称|140', 'CreateDate|创建日期|0', 'GoodsCode|商品编号|90',
    'GoodsName|商品名称|140', 'Model|型号规格|80', 'BaseUnit|单位|50', 'Quantity|数量|70', 'CPrice|成本|成本价|75',
    'CAmount|成本|金额|85', 'WePrice|我方报价|单价|75', 'WeAmount|我方报价|金额|85', 'ClientPrice|客户报价|单价|75',
    'ClientAMount|客户报价|金额|85', 'DiffAmount|差额|85', 'Memo|备注|120']);

-- ------------------------------------------------------------------ visits and contacts

select pg_temp.report_text('SqlQryClientInterview', '客户回访信息分析',
    'Select a.InteviewNo, k.ClientCode As clientCode, k.ClientName As clientName, a.InterviewDate, a.InterViewTime,'
    || ' it.InteviewTypeName, lm.LinkManName, u.UserName, a.InterviewContent, a.BackMSG'
    || ' From KHInterview a Join JBClient k On k.ClientNo=a.ClientNo'
    || ' Left Join KHBInterviewType it On it.InteviewTypeNo=a.InteviewTypeNo'
    || ' Left Join KHContactMan lm On lm.LinkManNo=a.LinkManNo Left Join JBUser u On u.UserNo=a.UserNo'
    || ' Where %s Order By lower(k.ClientCode::text), a.InterviewDate, a.InteviewNo');
select pg_temp.report_text('SqlQryClientLinkTotal', '客户跟踪汇总分析',
    'Select k.ClientCode As clientCode, k.ClientName As clientName, Cast(Count(a.ContactNo) As integer) As ContactCount,'
    || ' Min(a.ContactDate) As FirstDate, Max(a.ContactDate) As LastDate, Max(a.NextDdate) As NextDate'
    || ' From KHContact a Join JBClient k On k.ClientNo=a.ClientNo'
    || ' Where %s Group By k.ClientNo, k.ClientCode, k.ClientName Order By lower(k.ClientCode::text)');
select pg_temp.report_text('SqlQryClientLinkDetail', '客户跟踪分析明细',
    'Select a.ContactNo, k.ClientCode As clientCode, k.ClientName As clientName, a.ContactDate, cm.CMeansName,'
    || ' ck.CKindNAme, lm.LinkManName, a.Content, a.BackMsg, a.NextDdate'
    || ' From KHContact a Join JBClient k On k.ClientNo=a.ClientNo Left Join KHContactMeans cm On cm.CMeansNo=a.CMeansNo'
    || ' Left Join KHContactKind ck On ck.CKindNo=a.CKindNo Left Join KHContactMan lm On lm.LinkManNo=a.LinkManNo'
    || ' Where %s Order By lower(k.ClientCode::text), a.ContactDate, a.ContactNo');
select pg_temp.report_fields('SqlQryClientInterview', array['InteviewNo|回访编号|0', 'clientCode|客户编号|80',
    'clientName|客户名称|150', 'InterviewDate|回访日期|110', 'InterViewTime|时间|60', 'InteviewTypeName|回访方式|80',
    'LinkManName|联系人|70', 'UserName|回访人|70', 'InterviewContent|回访内容|200', 'BackMSG|客户反馈|180']);
select pg_temp.report_fields('SqlQryClientLinkTotal', array['clientCode|客户编号|90', 'clientName|客户名称|170',
    'ContactCount|跟进次数|80', 'FirstDate|首次跟进|110', 'LastDate|最近跟进|110', 'NextDate|下次跟进|110']);
select pg_temp.report_fields('SqlQryClientLinkDetail', array['ContactNo|跟进编号|0', 'clientCode|客户编号|80',
    'clientName|客户名称|150', 'ContactDate|跟进日期|110', 'CMeansName|联系方式|80', 'CKindNAme|联系类型|80',
    'LinkManName|联系人|70', 'Content|跟进内容|200', 'BackMsg|客户反馈|180', 'NextDdate|下次跟进|110']);

-- ------------------------------------------------------------------ modules and advanced find

select pg_temp.report_modules(2007, '客户关系管理', array[
    'frmQryClientLevel|客户等级分析统计', 'frmQryClientSource|客户来源分析', 'frmQryClientKind|客户类型分析',
    'frmQryClientIndustry|客户行业分析', 'frmQryClientStatus|客户状态分析',
    'frmQryClientChanceTotal|客户销售机会分析汇总', 'frmQryClientChanceDetail|客户销售机会分析明细',
    'frmQryClientInterview|客户回访信息分析', 'frmQryClientLinkTotal|客户跟踪汇总分析',
    'frmQryClientLinkDetail|客户跟踪分析明细']);

select pg_temp.report_find(array['frmQryClientChanceTotal', 'frmQryClientChanceDetail'], array[
    'a.SaleChanceNo|机会编号|1|1', 'a.Theme|主题|1|1', 'a.CreateDate|创建日期|3|2', 'a.ClientNo|客户|5|11',
    'a.PreAmount|预计金额|2|1']);
select pg_temp.report_find(array['frmQryClientInterview'], array['a.InterviewDate|回访日期|3|2', 'a.ClientNo|客户|5|11',
    'a.InterviewContent|回访内容|1|1']);
select pg_temp.report_find(array['frmQryClientLinkTotal', 'frmQryClientLinkDetail'], array[
    'a.ContactDate|跟进日期|3|2', 'a.ClientNo|客户|5|11', 'a.Content|跟进内容|1|1']);
