-- The stock and cash documents (documents/stock): the SQL texts of their
-- windows and finders with their grid columns, the numbering rows, the modules
-- of the stock and finance groups with their rights, the fields of their
-- advanced find.
--
-- The helpers (pg_temp.trade_text, trade_fields, trade_modules, trade_find,
-- goods_names, state_names) are the purchase script's, run before this one in
-- the same session; the rules of the texts are written there: a document's
-- text reads its header aliased a, without a trailing WHERE or ORDER BY; a
-- finder's text reads a derived table aliased a.

-- ------------------------------------------------------------------ one document's texts

-- The names a header shows and the joins that bring them, "#" standing for the
-- header's alias: a stock header's store, department and salesman; the
-- transfer's two stores; the header goods of assembly and dismantling; the
-- account of a cash bill; department and salesman alone.
create or replace function pg_temp.people_names() returns text language sql immutable as $$
    select ', dp.DepartmentName, e.EmployeeName'
$$;
create or replace function pg_temp.people_joins() returns text language sql immutable as $$
    select ' Left Join JBDepartMent dp On dp.DepartmentNo=#.DepartmentNo Left Join JBEmployee e On e.EmployeeNo=#.EmployeeNo'
$$;
create or replace function pg_temp.store_names() returns text language sql immutable as $$
    select ', t.StoreCode, t.StoreName' || pg_temp.people_names()
$$;
create or replace function pg_temp.store_joins() returns text language sql immutable as $$
    select ' Left Join JBStore t On t.StoreNo=#.StoreNo' || pg_temp.people_joins()
$$;

-- The texts of one document: its window's header (aliased a) and lines, its
-- finder's header and lines (a derived table aliased a), with their grid
-- columns. lines: the lines' select with "#" for their alias (null: the lines
-- of a goods bill with the goods' columns); finderHead: the finder's columns
-- between the date and the state.
create or replace function pg_temp.stock_document(master text, caption text, headKey text, linesKey text,
    finderKey text, finderLinesKey text, finderCaption text, names text, joins text,
    headFields text[], lineFields text[], finderHead text[], finderLineFields text[], lines text default null)
returns void language plpgsql as $$
declare
    detail text := master || 'Detail';
    lineSql text := coalesce(lines, 'Select #.*' || pg_temp.goods_names() || ' From ' || detail
                                    || ' # Left Join JBGoods g On g.GoodsNo=#.GoodsNo');
begin
    perform pg_temp.trade_text(headKey, caption, '单据',
        'Select a.*' || replace(names, '#', 'a') || ' From ' || master || ' a' || replace(joins, '#', 'a'));
    perform pg_temp.trade_fields(headKey, 'OrderNo', array['OrderNo|单据编号|130', 'OrderDate|单据日期|135'] || headFields);
    perform pg_temp.trade_text(linesKey, caption || '明细', '单据', replace(lineSql, '#', 'a'));
    perform pg_temp.trade_fields(linesKey, 'OrderNo', lineFields || array['OrderNo|单据编号|0|r', 'SerialNo|序号|0|r']);
    perform pg_temp.trade_text(finderKey, finderCaption, '单据选择',
        'Select a.* From (Select h.*' || replace(names, '#', 'h') || pg_temp.state_names() || ' From ' || master || ' h'
        || replace(joins, '#', 'h') || ') a');
    perform pg_temp.trade_fields(finderKey, 'OrderNo', array['OrderNo|单据编号|130', 'OrderDate|单据日期|135']
        || finderHead || array['DepartmentName|部门|90', 'EmployeeName|业务员|70', 'CheckName|状态|60',
                               'RedName|冲红|60', 'Operator|制单人|70', 'CheckMan|审核人|70', 'Memo|备注|160']);
    perform pg_temp.trade_text(finderLinesKey, finderCaption || '明细', '单据选择',
        'Select a.* From (' || replace(lineSql, '#', 'd') || ') a');
    perform pg_temp.trade_fields(finderLinesKey, 'OrderNo', finderLineFields || 'OrderNo|单据编号|0'::text);
end $$;

-- The line columns of a document whose lines carry a goods quantity and its
-- cost (opening stock with an editable cost, other receipts and issues, losses,
-- components of assembly and dismantling).
create or replace function pg_temp.cost_lines(cost_editable boolean) returns text[] language sql immutable as $$
    select array['GoodsCode|商品编号|90', 'GoodsName|商品名称|160', 'Model|型号规格|80|r', 'Unit|单位|50',
        'UnitQuantity|数量|70', 'Quantity|基本数量|75',
        case when cost_editable then 'CKPrice|成本价|75' else 'CKPrice|成本价|75|r' end, 'CKAmount|成本金额|85|r',
        'MixUnit|混合单位|90|r', 'Memo|备注|140', 'BaseUnit|基本单位|0|r']
$$;
create or replace function pg_temp.cost_finder_lines() returns text[] language sql immutable as $$
    select array['GoodsCode|商品编号|80', 'GoodsName|商品名称|160', 'Model|型号规格|90', 'BaseUnit|单位|50',
        'Quantity|数量|70', 'CKPrice|成本价|75', 'CKAmount|成本金额|85', 'MixUnit|混合单位|80', 'Memo|备注|140']
$$;
-- A stock-taking's lines: AccountQuantity the book quantity, RealQuantity the
-- count, Quantity their difference (a gain positive), CKAmount its cost.
create or replace function pg_temp.count_finder_lines() returns text[] language sql immutable as $$
    select array['GoodsCode|商品编号|80', 'GoodsName|商品名称|160', 'Model|型号规格|90', 'BaseUnit|单位|50',
        'AccountQuantity|账面数量|80', 'RealQuantity|盘点数量|80', 'Quantity|盈亏数量|80', 'CKPrice|成本价|75',
        'CKAmount|盈亏金额|85', 'Memo|备注|140']
$$;

-- ------------------------------------------------------------------ stock documents

select pg_temp.stock_document('CKInitStore', '期初库存录入单', 'SQLCKInitStore', 'SQLCKInitStoreDetail',
    'SelectSQLInitStore', 'SelectSQLInitStoreDetail', '选择期初库存录入单', pg_temp.store_names(), pg_temp.store_joins(),
    array['StoreName|仓库|100', 'CKAmount|成本金额|90'], pg_temp.cost_lines(true),
    array['StoreName|仓库|100', 'CKAmount|成本金额|90'], pg_temp.cost_finder_lines());

-- the transfer: out of OutStoreNo into InStoreNo; Price the sale reference price
select pg_temp.stock_document('CKMove', '仓库调拨单', 'SQLCKMove', 'SQLCKMoveDetail', 'SQLSelectCKMove',
    'SQLSelectCKMoveDetail', '选择调拨单',
    ', ot.StoreCode As OutStoreCode, ot.StoreName As OutStoreName, it.StoreCode As InStoreCode,'
    || ' it.StoreName As InStoreName' || pg_temp.people_names(),
    ' Left Join JBStore ot On ot.StoreNo=#.OutStoreNo Left Join JBStore it On it.StoreNo=#.InStoreNo'
    || pg_temp.people_joins(),
    array['OutStoreName|调出仓库|100', 'InStoreName|调入仓库|100', 'Amount|金额|90'],
    array['GoodsCode|商品编号|90', 'GoodsName|商品名称|160', 'Model|型号规格|80|r', 'Unit|单位|50',
          'UnitQuantity|数量|70', 'Quantity|基本数量|75', 'Price|单价|75|r', 'Amount|金额|85', 'CKPrice|成本价|75|r',
          'CKAmount|成本金额|85', 'MixUnit|混合单位|90|r', 'Memo|备注|140', 'BaseUnit|基本单位|0|r'],
    array['OutStoreName|调出仓库|100', 'InStoreName|调入仓库|100', 'Amount|金额|90', 'CKAmount|成本金额|90'],
    array['GoodsCode|商品编号|80', 'GoodsName|商品名称|160', 'Model|型号规格|90', 'BaseUnit|单位|50',
          'Quantity|数量|70', 'Price|单价|75', 'Amount|金额|85', 'CKPrice|成本价|75', 'CKAmount|成本金额|85',
          'MixUnit|混合单位|80', 'Memo|备注|140']);

-- other receipts and issues: InOutFlag 0 receipt (入库类), 1 issue (出库类); the
-- type a JBSTInOutType row
select pg_temp.stock_document('CKOtherInOut', '其他收发货单', 'SQLCKOtherInOut', 'SQLCKOtherInOutDetail',
    'SQLSelectCKOther', 'SQLSelectCKOtherDetail', '选择其他收发货单',
    pg_temp.store_names() || ', Case IsNull(#.InOutFlag,0) When 1 Then ''出库类'' Else ''入库类'' End As InOutName,'
    || ' ty.Name As InOutTypeName',
    pg_temp.store_joins() || ' Left Join JBSTInOutType ty On Cast(ty.STInOutTypeNo As citext)=#.InOutTypeNo',
    array['InOutTypeName|收发货类型|100', 'StoreName|仓库|100', 'CKAmount|成本金额|90'], pg_temp.cost_lines(false),
    array['InOutName|出入库类型|70', 'InOutTypeName|收发货类型|100', 'StoreName|仓库|100', 'CKAmount|成本金额|90'],
    pg_temp.cost_finder_lines());

-- assembly and dismantling: the header names the combination goods
select pg_temp.stock_document(k.master, k.caption, 'SQL' || k.master, 'SQL' || k.master || 'Detail', k.finder,
    k.finder || 'Detail', '选择' || k.caption, pg_temp.store_names() || ', hg.GoodsCode, hg.GoodsName, hg.Model, hg.BaseUnit',
    pg_temp.store_joins() || ' Left Join JBGoods hg On hg.GoodsNo=#.GoodsNo',
    array['StoreName|仓库|100', 'GoodsName|商品名称|140', 'Quantity|数量|70', 'CKAmount|成本金额|90'],
    pg_temp.cost_lines(false),
    array['StoreName|仓库|100', 'GoodsCode|商品编号|80', 'GoodsName|商品名称|140', 'Quantity|数量|70',
          'CKAmount|成本金额|90'],
    pg_temp.cost_finder_lines())
from (values ('CKCombine', '组装单', 'SQLSelectCKCombine'), ('CKDepart', '拆卸单', 'SelectSQLCKDepart')) k (master, caption, finder);

select pg_temp.stock_document('CKLose', '报损单', 'SQLCKLose', 'SQLCKLoseDetail', 'SelectSQLCKLose',
    'SelectSQLCKLoseDetail', '选择报损单', pg_temp.store_names(), pg_temp.store_joins(),
    array['StoreName|报损仓库|100', 'CKAmount|成本金额|90'], pg_temp.cost_lines(false),
    array['StoreName|报损仓库|100', 'CKAmount|成本金额|90'], pg_temp.cost_finder_lines());

-- ------------------------------------------------------------------ stock-takings and count sheets

-- method 1: the lines "SQLCKCheckeDetail" (spelled so)
select pg_temp.stock_document('CKCheck', '仓库盘点单（方法1）', 'SQLCKCheck', 'SQLCKCheckeDetail', 'SQLSelectCKCheck',
    'SQLSelectCKCheckDetail', '选择盘点单(方法1)', pg_temp.store_names(), pg_temp.store_joins(),
    array['StoreName|盘点仓库|100', 'Amount|盈亏金额|90'],
    array['GoodsCode|商品编号|90', 'GoodsName|商品名称|160', 'Model|型号规格|80|r', 'Unit|单位|50',
          'UnitQuantity|数量|70', 'AccountQuantity|账面数量|80|r', 'RealQuantity|盘点数量|80',
          'Quantity|盈亏数量|80|r', 'CKPrice|成本价|75|r', 'CKAmount|盈亏金额|85|r', 'MixUnit|混合单位|90|r',
          'Memo|备注|140', 'BaseUnit|基本单位|0|r'],
    array['StoreName|盘点仓库|100', 'BeginTime|开始时间|135', 'Amount|盈亏金额|90'], pg_temp.count_finder_lines());

-- method 2: the lines are never typed into
select pg_temp.stock_document('CKWholeCheck', '仓库盘点单（方法2）', 'SQLCKWholeCheck', 'SQLCKWholeCheckDetail',
    'SQLSelectCKWholeCheck', 'SQLSelectCKWholeCheckDetail', '选择盘点单（方法2）', pg_temp.store_names(),
    pg_temp.store_joins(), array['StoreName|盘点仓库|100', 'Amount|盈亏金额|90'],
    array['GoodsCode|商品编号|90', 'GoodsName|商品名称|160', 'BarCode|条形码|100|r', 'Model|型号规格|80|r',
          'BaseUnit|单位|50|r', 'AccountQuantity|账面数量|80|r', 'RealQuantity|盘点数量|80|r', 'Quantity|盈亏数量|80|r',
          'CKPrice|成本价|75|r', 'CKAmount|盈亏金额|85|r', 'Memo|备注|140'],
    array['StoreName|盘点仓库|100', 'BeginTime|开始时间|135', 'EndTime|结束时间|135', 'Amount|盈亏金额|90'],
    pg_temp.count_finder_lines());

-- a count sheet: the whole bill it counts for and its store; Quantity the count
select pg_temp.stock_document('CKSaveCheck', '盘点数录入单(方法2)', 'SQLCKSaveCheck', 'SQLCKSaveCheckDetail',
    'SQLSelectCKSaveCheck', 'SQLSelectCKSaveCheckDetail', '选择盘点录入单（方法2）', pg_temp.store_names(),
    pg_temp.store_joins(), array['WholeOrderNo|盘点单号|130', 'StoreName|仓库|100'],
    array['GoodsCode|商品编号|90', 'GoodsName|商品名称|160', 'Model|型号规格|80|r', 'Unit|单位|50',
          'UnitQuantity|数量|70', 'Quantity|盘点数量|80', 'MixUnit|混合单位|90|r', 'Memo|备注|140',
          'BaseUnit|基本单位|0|r'],
    array['WholeOrderNo|盘点单号|130', 'StoreName|仓库|100'],
    array['GoodsCode|商品编号|80', 'GoodsName|商品名称|160', 'Model|型号规格|90', 'BaseUnit|单位|50',
          'Quantity|盘点数量|80', 'MixUnit|混合单位|80', 'Memo|备注|140']);

-- ------------------------------------------------------------------ cost price adjustment

-- CKOPrice the cost price before, CkNPrice the new one, Price their difference,
-- Quantity the stock over every store when the line was filled.
select pg_temp.stock_document('CKAdjustPc', '成本调价单', 'SQLCKAdjPrice', 'SQLCKAdjPriceDetail', 'SQLSelectCKAdjPrice',
    'SQLSelectCKAdjPriceDetail', '选择成本调价单', pg_temp.people_names(), pg_temp.people_joins(),
    array['Amount|调价金额|90'],
    array['GoodsCode|商品编号|90', 'GoodsName|商品名称|160', 'Model|型号规格|80|r', 'BaseUnit|单位|50|r',
          'Quantity|库存数量|80|r', 'CKOPrice|原成本价|80|r', 'CkNPrice|新成本价|80', 'Price|调价差额|80',
          'Amount|调价金额|85|r', 'Memo|备注|140'],
    array['Amount|调价金额|90'],
    array['GoodsCode|商品编号|80', 'GoodsName|商品名称|160', 'Model|型号规格|90', 'BaseUnit|单位|50',
          'Quantity|库存数量|80', 'CKOPrice|原成本价|80', 'CkNPrice|新成本价|80', 'Price|调价差额|80',
          'Amount|调价金额|85', 'Memo|备注|140']);

-- ------------------------------------------------------------------ cash documents

-- other expenses and incomes: the account of the header, items on the lines
select pg_temp.stock_document(k.master, k.caption, k.head, k.head || 'Detail', k.finder, k.finder || 'Detail',
    '选择' || k.caption, ', r.AccSubjectCode As RePayCode, r.AccSubjectName As RePayName' || pg_temp.people_names(),
    ' Left Join JBAccountDetail r On r.AccSubjectNo=#.RePayType' || pg_temp.people_joins(),
    array['RePayName|结算帐户|120', 'Amount|金额|90'],
    array['ExpenseCode|' || k.word || '编号|90', 'ExpenseName|' || k.word || '名称|180', 'Amount|金额|100',
          'Memo|备注|220', 'ExpenseNo|项目|0|r'],
    array['RePayName|结算帐户|120', 'Amount|金额|90'],
    array['ExpenseCode|项目编号|90', 'ExpenseName|项目名称|180', 'Amount|金额|100', 'Memo|备注|220'],
    'Select #.*, x.ExpenseCode, x.ExpenseName From ' || k.master || 'Detail # Left Join JBExpense x On x.ExpenseNo=#.ExpenseNo')
from (values ('CWExpense', '其他费用单', 'SQLCWExpense', 'SQLSelectCWExpense', '费用'),
             ('CWInCome', '其他收入单', 'SQLCWIncome', 'SelectSQLCWIncome', '收入')) k (master, caption, head, finder, word);

-- bank deposits and withdrawals: a line moves its Amount out of OutRePayType into InRePayType
select pg_temp.stock_document('CWBank', '银行存取款', 'SQLCWBank', 'SQLCWBankDetail', 'SQLSelectCWBank',
    'SQLSelectCWBankDetail', '选择银行存取款单', pg_temp.people_names(), pg_temp.people_joins(), array['Amount|金额|90'],
    array['OutRePayName|转出帐户|150', 'InRePayName|转入帐户|150', 'Amount|金额|100', 'Memo|备注|220',
          'OutRePayType|转出帐户编号|0|r', 'InRePayType|转入帐户编号|0|r'],
    array['Amount|金额|90'],
    array['OutRePayName|转出帐户|150', 'InRePayName|转入帐户|150', 'Amount|金额|100', 'Memo|备注|220'],
    'Select #.*, o.AccSubjectName As OutRePayName, i.AccSubjectName As InRePayName From CWBankDetail #'
    || ' Left Join JBAccountDetail o On o.AccSubjectNo=#.OutRePayType'
    || ' Left Join JBAccountDetail i On i.AccSubjectNo=#.InRePayType');

-- ------------------------------------------------------------------ numbering

insert into JBBill (BillName, PreNo, OrderNo, BillLine, BillCount) values
('CKMove', 'DB', 0, 0, 0),
('CKOtherInOut', 'SF', 0, 0, 0),
('CKCombine', 'ZZ', 0, 0, 0),
('CKDepart', 'CX', 0, 0, 0),
('CKLose', 'BS', 0, 0, 0),
('CKCheck', 'PD', 0, 0, 0),
('CKWholeCheck', 'QP', 0, 0, 0),
('CKSaveCheck', 'PL', 0, 0, 0),
('CKAdjustPc', 'TJ', 0, 0, 0),
('CWExpense', 'FY', 0, 0, 0),
('CWInCome', 'SR', 0, 0, 0),
('CWBank', 'YH', 0, 0, 0)
on conflict (BillName) do nothing;

-- ------------------------------------------------------------------ modules, rights and the advanced find

select pg_temp.trade_modules(2005, '仓库管理', array['frmInitStoreGoods|期初库存商品录入', 'frmCKMove|仓库调拨单',
    'frmCKOtherInOut|其他收发货单', 'frmCKCombine|组装单', 'frmCKDepart|拆卸单', 'frmCKLose|报损单',
    'frmCKCheck|仓库盘点单（方法1）', 'frmCKAllCheck|仓库盘点单（方法2）', 'frmCKInputCheck|盘点数录入单(方法2)',
    'frmCKAdjPrice|成本调价单', 'frmAdjCostPrice|重算成本']);
select pg_temp.trade_modules(2006, '财务管理', array['frmCWExpense|其他费用单', 'frmCWIncome|其他收入单',
    'frmCWBank|银行存取款']);

-- The fields every document offers, the store third (the out-store of a
-- transfer, the account of a cash bill), its amount where the header has one.
select pg_temp.trade_find(array['frmCKMove', 'frmSelectCKMove'], 'OutStoreNo|调出仓库|13',
    array['frmCKMove|InStoreNo|调入仓库|5|13', 'frmSelectCKMove|InStoreNo|调入仓库|5|13',
          'frmCKMove|CKAmount|成本金额|2|1', 'frmSelectCKMove|CKAmount|成本金额|2|1']);
select pg_temp.trade_find(array['frmCKCheck', 'frmSelectCKCheck', 'frmCKAllCheck', 'frmSelectCKAllCheck'],
    'StoreNo|盘点仓库|13', array[]::text[], 'Amount|盈亏金额');
select pg_temp.trade_find(array['frmCWExpense', 'frmSelectCWExpense', 'frmCWIncome', 'frmSelectCWInCome'],
    'RePayType|结算帐户|17', array[]::text[]);
select pg_temp.trade_find(array['frmInitStoreGoods', 'frmSelectCKInitStore', 'frmCKOtherInOut', 'frmSelecCKOtherInOut',
        'frmCKCombine', 'frmSelectCKCombine', 'frmCKDepart', 'frmSelectCKDepart', 'frmCKLose', 'frmSelectCKLose'],
    'StoreNo|仓库|13',
    array['frmCKOtherInOut|InOutFlag|出入库类型|6|1', 'frmSelecCKOtherInOut|InOutFlag|出入库类型|6|1',
          'frmCKCombine|GoodsNo|组装商品|5|10', 'frmSelectCKCombine|GoodsNo|组装商品|5|10',
          'frmCKDepart|GoodsNo|拆卸商品|5|10', 'frmSelectCKDepart|GoodsNo|拆卸商品|5|10'],
    'CKAmount|成本金额');
select pg_temp.trade_find(array['frmCKInputCheck', 'frmSelectInputCheck'], 'StoreNo|仓库|13',
    array['frmCKInputCheck|WholeOrderNo|盘点单号|1|1', 'frmSelectInputCheck|WholeOrderNo|盘点单号|1|1'], '');
select pg_temp.trade_find(array['frmCKAdjPrice', 'frmSelectCKAdjPrice', 'frmCWBank', 'frmSelectCWBank'], '',
    array[]::text[]);

-- ------------------------------------------------------------------ the stock-taking's lookups

-- The count sheets of a whole bill are summed per goods; the recalculation
-- reads the receipt and opening lines per goods.
create index if not exists CKSaveCheck_WholeOrderNo on CKSaveCheck (WholeOrderNo);
create index if not exists CKInitStoreDetail_GoodsNo on CKInitStoreDetail (GoodsNo);
create index if not exists QTSaleORderDetail_GoodsNo on QTSaleORderDetail (GoodsNo);
