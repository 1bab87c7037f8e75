-- The ledgers (reports/ledgers): payables and receivables by partner, the cash
-- and bank accounts, each a summary and a detail with a running balance
-- (parameterised texts: the period and the party), and the three statements:
-- the bills clients and suppliers still owe, and the collections. The helpers
-- are those of 381_reports_documents.sql.
--
-- A partner's balance is what it owes less the prepayment it holds
-- (NeedPay - AdvanceAmount, NeedRecive - AdvanceAmount), starting from its
-- opening balance PreAmount; an account's from its BeginAmount. Every audited
-- bill that moves them is one row of V_PayLedger, V_RecLedger or
-- V_AccountLedger, red copies included (their negative amounts net out the
-- bills they reverse), with its kind (OrderType: the document it opens) and
-- the columns it fills:
--   goods (HKAmount)   receipts and deliveries, returns negative;
--   expenses (FYAmount) what the partner advanced (+ payable, - receivable)
--                       or the firm advanced (- payable, + receivable); the
--                       firm's own expenses owe nothing and are left out;
--   payments by their type: 1 paid (FK/SK) and written off (AdjustAmount),
--                       2 prepaid (YF/YS), 3 prepayment set against the debt
--                       (FK +, YF -), 4 debt turned into prepayment (FK -,
--                       YF +), 5 paid outright (FK/SK); 3 and 4 net to zero.
-- balance after a row = before + HK + FY - (FK + YF + AdjustAmount).

-- ------------------------------------------------------------------ the movements

create or replace function pg_temp.ledger_rows(p_Purchase boolean) returns text language sql immutable as $$
    select format($f$
select a.%1$s As PartyNo, a.OrderNo, (Case When a.InOutTypeNo = 2 Then %2$L Else %3$L End)::citext As OrderType,
       (Case When a.InOutTypeNo = 2 Then %4$L Else %5$L End)::citext As Type, a.OrderDate,
       (Case When a.InOutTypeNo = 2 Then -1 Else 1 End * Coalesce(a.Amount, 0))::numeric As HKAmount,
       0::numeric As FYAmount, 0::numeric As YFAmount, 0::numeric As FKAmount, 0::numeric As AdjustAmount, a.Memo
from %6$s a where a.CheckFlag = 1
union all
select a.%1$s, a.OrderNo, %7$L::citext, a.ExpenseType::citext, a.OrderDate, 0,
       (Case When a.ExpenseType = %8$L Then 1 Else -1 End * Coalesce(a.Amount, 0))::numeric, 0, 0, 0, a.Memo
from %9$s a where a.CheckFlag = 1 and a.ExpenseType in ('对方垫付', '我方垫付')
union all
select a.%1$s, a.OrderNo, %10$L::citext,
       (Case a.PayType When 1 Then %11$L When 2 Then %12$L When 3 Then %13$L When 4 Then %14$L When 5 Then %15$L End)::citext,
       a.OrderDate, 0, 0,
       (Case a.PayType When 2 Then a.Amount When 3 Then -a.Amount When 4 Then a.Amount Else 0 End)::numeric,
       (Case a.PayType When 1 Then a.Amount - Coalesce(a.TAdjustAmount, 0) When 3 Then a.Amount When 4 Then -a.Amount
                       When 5 Then a.Amount Else 0 End)::numeric,
       (Case a.PayType When 1 Then Coalesce(a.TAdjustAmount, 0) Else 0 End)::numeric, a.Memo
from %16$s a where a.CheckFlag = 1$f$,
        p.party, p.returnKind, p.goodsKind, p.returnType, p.goodsType, p.goods, p.expenseKind, p.owing, p.expense,
        p.payKind, p.t1, p.t2, p.t3, p.t4, p.t5, p.pay)
    from (select * from (values
        (true, 'SupplierNo', '采购退货出库单', '采购收货入库单', '进货退回', '进货收货', 'CKJHCheck', '采购费用单', '对方垫付',
         'JHExpense', '采购付款单', '应付款', '预付款', '预付冲应付', '应付转预付', '直接付款', 'JHPay'),
        (false, 'ClientNo', '销售退货入库单', '销售发货出库单', '销售退回', '销售出货', 'CKXSCheck', '销售费用单', '我方垫付',
         'XSExpense', '销售收款单', '应收款', '预收款', '预收冲应收', '应收转预收', '直接收款', 'XSReceive')
    ) v (purchase, party, returnKind, goodsKind, returnType, goodsType, goods, expenseKind, owing, expense, payKind,
         t1, t2, t3, t4, t5, pay)) p
    where p.purchase = p_Purchase
$$;

do $$ begin
    execute 'create or replace view V_PayLedger as ' || pg_temp.ledger_rows(true);
    execute 'create or replace view V_RecLedger as ' || pg_temp.ledger_rows(false);
end $$;

-- Money in and out of each settlement account: payments and collections by
-- what they paid (not what they wrote off; types 3 and 4 move no money), other
-- expenses and incomes, and both sides of a bank transfer's lines.
create or replace view V_AccountLedger as
select a.RePayType As AccSubjectNo, a.OrderNo, '采购付款单'::citext As OrderType, '采购付款'::citext As Type, a.OrderDate,
       s.SupplierName As PartyName, 0::numeric As NowInAmount,
       (Case a.PayType When 1 Then a.Amount - Coalesce(a.TAdjustAmount, 0) When 2 Then a.Amount When 5 Then a.Amount
                       Else 0 End)::numeric As NowOutAmount, a.Memo
from JHPay a left join JBSupplier s on s.SupplierNo = a.SupplierNo
where a.CheckFlag = 1 and a.PayType in (1, 2, 5)
union all
select a.RePayType, a.OrderNo, '销售收款单', '销售收款', a.OrderDate, k.ClientName,
       (Case a.PayType When 1 Then a.Amount - Coalesce(a.TAdjustAmount, 0) When 2 Then a.Amount When 5 Then a.Amount
                       Else 0 End)::numeric, 0, a.Memo
from XSReceive a left join JBClient k on k.ClientNo = a.ClientNo
where a.CheckFlag = 1 and a.PayType in (1, 2, 5)
union all
select a.RePayType, a.OrderNo, '其他费用单', '其他费用', a.OrderDate, Null, 0, Coalesce(a.Amount, 0), a.Memo
from CWExpense a where a.CheckFlag = 1
union all
select a.RePayType, a.OrderNo, '其他收入单', '其他收入', a.OrderDate, Null, Coalesce(a.Amount, 0), 0, a.Memo
from CWInCome a where a.CheckFlag = 1
union all
select d.OutRePayType, a.OrderNo, '银行存取款单', '转帐支出', a.OrderDate, Null, 0, Coalesce(d.Amount, 0), d.Memo
from CWBank a join CWBankDetail d on d.OrderNo = a.OrderNo where a.CheckFlag = 1
union all
select d.InRePayType, a.OrderNo, '银行存取款单', '转帐收入', a.OrderDate, Null, Coalesce(d.Amount, 0), 0, d.Memo
from CWBank a join CWBankDetail d on d.OrderNo = a.OrderNo where a.CheckFlag = 1;

create index if not exists CWBank_OrderDate on CWBank (OrderDate);

-- the partner a bill names: a ledger of one partner reads its bills by it
create index if not exists CKJHCheck_SupplierNo on CKJHCheck (SupplierNo);
create index if not exists JHExpense_SupplierNo on JHExpense (SupplierNo);
create index if not exists JHPay_SupplierNo on JHPay (SupplierNo);
create index if not exists CKXSCheck_ClientNo on CKXSCheck (ClientNo);
create index if not exists XSExpense_ClientNo on XSExpense (ClientNo);
create index if not exists XSReceive_ClientNo on XSReceive (ClientNo);

-- ------------------------------------------------------------------ payables and receivables

-- The criteria on the partners: the code and the name as typed, of the
-- partners p.
create or replace function pg_temp.ledger_tests(p_Code text, p_Name text) returns text[] language sql immutable as $$
    select array[format(':%s::citext', p_Code), format('p.%1$s = :%1$s::citext', p_Code),
                 format(':%s::citext', p_Name), format('p.%1$s = :%1$s::citext', p_Name)]
$$;

-- A partner's row of the summary: its balance before the first day, what
-- moved it in the period, its balance at the end. Every partner with a balance
-- or a movement; the code and name criteria as typed (empty: every partner).
create or replace function pg_temp.ledger_total(p_Purchase boolean) returns text language sql immutable as $$
    select format('Select s.%1$s, s.%2$s, s.%3$s,'
        || ' Cast(Coalesce(s.PreAmount,0)+Coalesce(m.Before,0) As t_money) As BeAmount,'
        || ' Cast(Coalesce(m.HK,0) As t_money) As HKAmount, Cast(Coalesce(m.FY,0) As t_money) As FYAmount,'
        || ' Cast(Coalesce(m.YF,0) As t_money) As %4$s, Cast(Coalesce(m.FK,0) As t_money) As %5$s,'
        || ' Cast(Coalesce(m.Adj,0) As t_money) As AdjustAmount,'
        || ' Cast(Coalesce(s.PreAmount,0)+Coalesce(m.Before,0)+Coalesce(m.HK,0)+Coalesce(m.FY,0)-Coalesce(m.YF,0)'
        || '-Coalesce(m.FK,0)-Coalesce(m.Adj,0) As t_money) As EnAmount'
        || ' From %6$s s Left Join (Select x.PartyNo,'
        || ' Sum(x.HKAmount+x.FYAmount-x.YFAmount-x.FKAmount-x.AdjustAmount) Filter (Where x.OrderDate < :BeginDate::timestamp) As Before,'
        || ' Sum(x.HKAmount) Filter (Where x.OrderDate >= :BeginDate::timestamp) As HK,'
        || ' Sum(x.FYAmount) Filter (Where x.OrderDate >= :BeginDate::timestamp) As FY,'
        || ' Sum(x.YFAmount) Filter (Where x.OrderDate >= :BeginDate::timestamp) As YF,'
        || ' Sum(x.FKAmount) Filter (Where x.OrderDate >= :BeginDate::timestamp) As FK,'
        || ' Sum(x.AdjustAmount) Filter (Where x.OrderDate >= :BeginDate::timestamp) As Adj,'
        || ' Count(*) Filter (Where x.OrderDate >= :BeginDate::timestamp) As Moves'
        || ' From %7$s x Where x.OrderDate < :EndDate::timestamp + interval ''1 day'' And %8$s Group By x.PartyNo) m'
        || ' On m.PartyNo=s.%1$s'
        || ' Where (Coalesce(:%2$s::citext,'''') = '''' Or s.%2$s = :%2$s::citext)'
        || ' And (Coalesce(:%3$s::citext,'''') = '''' Or s.%3$s = :%3$s::citext)'
        || ' And (Coalesce(s.PreAmount,0)+Coalesce(m.Before,0) <> 0 Or Coalesce(m.Moves,0) > 0)'
        || ' Order By lower(s.%2$s::text), s.%1$s',
        p.key, p.code, p.name, p.yf, p.fk, p.partners, p.ledger,
        pg_temp.report_pick('x.PartyNo', pg_temp.report_picked('p.' || p.key, p.partners || ' p', pg_temp.ledger_tests(p.code, p.name)),
                            pg_temp.ledger_tests(p.code, p.name)))
    from (values (true, 'SupplierNo', 'SupplierCode', 'SupplierName', 'YFAmount', 'FKAmount', 'JBSupplier', 'V_PayLedger'),
                 (false, 'ClientNo', 'ClientCode', 'ClientName', 'YSAmount', 'SKAmount', 'JBClient', 'V_RecLedger'))
        p (purchase, key, code, name, yf, fk, partners, ledger)
    where p.purchase = p_Purchase
$$;

-- Each partner's opening row (its balance before the first day, in EnAmount),
-- then its movements in the order of their dates; the window works out the
-- balance after each.
create or replace function pg_temp.ledger_detail(p_Purchase boolean) returns text language sql immutable as $$
    select format('With s As (Select s.%1$s, s.%2$s, s.%3$s, s.PreAmount From %6$s s'
        || ' Where (Coalesce(:%2$s::citext,'''') = '''' Or s.%2$s = :%2$s::citext)'
        || ' And (Coalesce(:%3$s::citext,'''') = '''' Or s.%3$s = :%3$s::citext)),'
        || ' m As (Select x.* From %7$s x Join s On s.%1$s=x.PartyNo'
        || ' Where x.OrderDate < :EndDate::timestamp + interval ''1 day'' And %9$s),'
        || ' o As (Select s.%1$s As PartyNo, Coalesce(s.PreAmount,0)+Coalesce(Sum(m.HKAmount+m.FYAmount-m.YFAmount'
        || '-m.FKAmount-m.AdjustAmount) Filter (Where m.OrderDate < :BeginDate::timestamp),0) As Opening,'
        || ' Count(m.OrderNo) Filter (Where m.OrderDate >= :BeginDate::timestamp) As Moves'
        || ' From s Left Join m On m.PartyNo=s.%1$s Group By s.%1$s, s.PreAmount)'
        || ' Select x.PartyNo As %1$s, s.%2$s, s.%3$s, x.Type, x.OrderType, x.OrderNo As OrderNO, x.OrderDate,'
        || ' Cast(NullIf(x.HKAmount,0) As t_money) As HKAmount, Cast(NullIf(x.FYAmount,0) As t_money) As FYAmount,'
        || ' Cast(NullIf(x.YFAmount,0) As t_money) As %4$s, Cast(NullIf(x.FKAmount,0) As t_money) As %5$s,'
        || ' Cast(NullIf(x.AdjustAmount,0) As t_money) As AdjustAmount, Cast(x.Balance As t_money) As EnAmount, x.Memo'
        || ' From (Select 0 As Seq, o.PartyNo, %8$L::citext As Type, Null::citext As OrderType, Null::citext As OrderNo,'
        || ' :BeginDate::timestamp As OrderDate, 0::numeric As HKAmount, 0::numeric As FYAmount, 0::numeric As YFAmount,'
        || ' 0::numeric As FKAmount, 0::numeric As AdjustAmount, o.Opening As Balance, Null::citext As Memo From o'
        || ' Where o.Opening <> 0 Or o.Moves > 0'
        || ' Union All Select 1, m.PartyNo, m.Type, m.OrderType, m.OrderNo, m.OrderDate, m.HKAmount, m.FYAmount,'
        || ' m.YFAmount, m.FKAmount, m.AdjustAmount, Null, m.Memo From m Where m.OrderDate >= :BeginDate::timestamp) x'
        || ' Join s On s.%1$s=x.PartyNo'
        || ' Order By lower(s.%2$s::text), x.PartyNo, x.Seq, x.OrderDate, x.OrderNo, lower(x.Type::text)',
        p.key, p.code, p.name, p.yf, p.fk, p.partners, p.ledger, p.opening,
        pg_temp.report_pick('x.PartyNo', 'Select s.' || p.key || ' From s', pg_temp.ledger_tests(p.code, p.name)))
    from (values (true, 'SupplierNo', 'SupplierCode', 'SupplierName', 'YFAmount', 'FKAmount', 'JBSupplier', 'V_PayLedger',
                  '期初应付'),
                 (false, 'ClientNo', 'ClientCode', 'ClientName', 'YSAmount', 'SKAmount', 'JBClient', 'V_RecLedger',
                  '期初应收'))
        p (purchase, key, code, name, yf, fk, partners, ledger, opening)
    where p.purchase = p_Purchase
$$;

select pg_temp.report_text('SQLQryPayTotal', '应付款总帐', pg_temp.ledger_total(true));
select pg_temp.report_text('SQLQryRecTotal', '应收款总帐', pg_temp.ledger_total(false));
select pg_temp.report_text('SQLQryPayDetail', '应付款明细', pg_temp.ledger_detail(true));
select pg_temp.report_text('SQLQryRecDetail', '应收款明细表', pg_temp.ledger_detail(false));

select pg_temp.report_fields('SQLQryPayTotal', array['SupplierNo|供应商内码|0', 'SupplierCode|供应商编号|90',
    'SupplierName|供应商名称|170', 'BeAmount|期初应付|95', 'HKAmount|本期发生|货款|90', 'FYAmount|本期发生|费用|85',
    'YFAmount|本期发生|预付款|85', 'FKAmount|本期发生|付款|90', 'AdjustAmount|本期发生|优惠|80', 'EnAmount|期末应付|95']);
select pg_temp.report_fields('SQLQryRecTotal', array['ClientNo|客户内码|0', 'ClientCode|客户编号|90',
    'ClientName|客户名称|170', 'BeAmount|期初应收|95', 'HKAmount|本期发生|货款|90', 'FYAmount|本期发生|费用|85',
    'YSAmount|本期发生|预收款|85', 'SKAmount|本期发生|收款|90', 'AdjustAmount|本期发生|优惠|80', 'EnAmount|期末应收|95']);
select pg_temp.report_fields('SQLQryPayDetail', array['SupplierNo|供应商内码|0', 'SupplierCode|供应商编号|90',
    'SupplierName|供应商名称|150', 'OrderDate|日期|135', 'Type|业务类型|85', 'OrderNO|单据编号|130',
    'OrderType|单据类型|0', 'HKAmount|货款|85', 'FYAmount|费用|80', 'YFAmount|预付款|80', 'FKAmount|付款|85',
    'AdjustAmount|优惠|75', 'EnAmount|应付余额|95', 'Memo|备注|140']);
select pg_temp.report_fields('SQLQryRecDetail', array['ClientNo|客户内码|0', 'ClientCode|客户编号|90',
    'ClientName|客户名称|150', 'OrderDate|日期|135', 'Type|业务类型|85', 'OrderNO|单据编号|130',
    'OrderType|单据类型|0', 'HKAmount|货款|85', 'FYAmount|费用|80', 'YSAmount|预收款|80', 'SKAmount|收款|85',
    'AdjustAmount|优惠|75', 'EnAmount|应收余额|95', 'Memo|备注|140']);

-- ------------------------------------------------------------------ cash and bank

-- Accounts by code (a part of it) and name (as picked), trimmed.
create or replace function pg_temp.ledger_accounts() returns text language sql immutable as $$
    select ' Where (Coalesce(:AccSubjectCode::citext,'''') = '''' Or strpos(r.AccSubjectCode, :AccSubjectCode::citext) > 0)'
        || ' And (Coalesce(:AccSubjectName::citext,'''') = '''' Or r.AccSubjectName = :AccSubjectName::citext)'
$$;

select pg_temp.report_text('SqlQryAccountTotal', '现金银行汇总表',
    'Select r.AccSubjectNo, r.AccSubjectCode, r.AccSubjectName,'
    || ' Cast(Coalesce(r.BeginAmount,0)+Coalesce(m.Before,0) As t_money) As BeginAmount,'
    || ' Cast(Coalesce(m.NowIn,0) As t_money) As NowInAmount, Cast(Coalesce(m.NowOut,0) As t_money) As NowOutAmount,'
    || ' Cast(Coalesce(r.BeginAmount,0)+Coalesce(m.Before,0)+Coalesce(m.NowIn,0)-Coalesce(m.NowOut,0) As t_money) As EndAmount'
    || ' From JBAccountDetail r Left Join (Select x.AccSubjectNo,'
    || ' Sum(x.NowInAmount-x.NowOutAmount) Filter (Where x.OrderDate < :BeginDate::timestamp) As Before,'
    || ' Sum(x.NowInAmount) Filter (Where x.OrderDate >= :BeginDate::timestamp) As NowIn,'
    || ' Sum(x.NowOutAmount) Filter (Where x.OrderDate >= :BeginDate::timestamp) As NowOut'
    || ' From V_AccountLedger x Where x.OrderDate < :EndDate::timestamp + interval ''1 day'' Group By x.AccSubjectNo) m'
    || ' On m.AccSubjectNo=r.AccSubjectNo' || pg_temp.ledger_accounts()
    || ' Order By lower(r.AccSubjectCode::text), r.AccSubjectNo');
select pg_temp.report_text('SqlQryAccountDetail', '现金银行明细表',
    'With r As (Select r.AccSubjectNo, r.AccSubjectCode, r.AccSubjectName, r.BeginAmount From JBAccountDetail r'
    || pg_temp.ledger_accounts() || '),'
    || ' m As (Select x.* From V_AccountLedger x Join r On r.AccSubjectNo=x.AccSubjectNo'
    || ' Where x.OrderDate < :EndDate::timestamp + interval ''1 day'')'
    || ' Select x.AccSubjectNo, r.AccSubjectCode, r.AccSubjectName, x.Type, x.OrderType, x.OrderNo, x.OrderDate,'
    || ' x.PartyName, Cast(NullIf(x.NowInAmount,0) As t_money) As NowInAmount,'
    || ' Cast(NullIf(x.NowOutAmount,0) As t_money) As NowOutAmount, Cast(x.Balance As t_money) As EndAmount, x.Memo'
    || ' From (Select 0 As Seq, r.AccSubjectNo, ''期初结存''::citext As Type, Null::citext As OrderType,'
    || ' Null::citext As OrderNo, :BeginDate::timestamp As OrderDate, Null::citext As PartyName,'
    || ' 0::numeric As NowInAmount, 0::numeric As NowOutAmount,'
    || ' Coalesce(r.BeginAmount,0)+Coalesce((Select Sum(m.NowInAmount-m.NowOutAmount) From m'
    || ' Where m.AccSubjectNo=r.AccSubjectNo And m.OrderDate < :BeginDate::timestamp),0) As Balance, Null::citext As Memo'
    || ' From r Union All Select 1, m.AccSubjectNo, m.Type, m.OrderType, m.OrderNo, m.OrderDate, m.PartyName,'
    || ' m.NowInAmount, m.NowOutAmount, Null, m.Memo From m Where m.OrderDate >= :BeginDate::timestamp) x'
    || ' Join r On r.AccSubjectNo=x.AccSubjectNo'
    || ' Where x.Seq = 1 Or x.Balance <> 0 Or Exists (Select 1 From m Where m.AccSubjectNo=x.AccSubjectNo'
    || ' And m.OrderDate >= :BeginDate::timestamp)'
    || ' Order By lower(r.AccSubjectCode::text), x.AccSubjectNo, x.Seq, x.OrderDate, x.OrderNo, lower(x.Type::text)');
select pg_temp.report_fields('SqlQryAccountTotal', array['AccSubjectNo|帐户内码|0', 'AccSubjectCode|帐户编号|90',
    'AccSubjectName|帐户名称|160', 'BeginAmount|期初结存|100', 'NowInAmount|本期收入|100', 'NowOutAmount|本期支出|100',
    'EndAmount|期末结存|100']);
select pg_temp.report_fields('SqlQryAccountDetail', array['AccSubjectNo|帐户内码|0', 'AccSubjectCode|帐户编号|80',
    'AccSubjectName|帐户名称|120', 'OrderDate|日期|135', 'Type|业务类型|85', 'OrderNo|单据编号|130',
    'OrderType|单据类型|0', 'PartyName|往来单位|140', 'NowInAmount|收入|95', 'NowOutAmount|支出|95',
    'EndAmount|结存|100', 'Memo|备注|140']);

-- ------------------------------------------------------------------ what clients and suppliers still owe

-- The bills that still owe (signed as they move the balance: a return or an
-- advance the other way negative), neither red nor reversed: the amount, what
-- was settled (PayAmount) and written off, and what is left.
create or replace function pg_temp.ledger_owing(p_Purchase boolean) returns text language sql immutable as $$
    select format('Select a.OrderNo As OrderNO, a.OrderType, a.TypeName, a.OrderDate, k.%1$s, k.%2$s, e.EmployeeName,'
        || ' dp.DepartmentName, Cast(a.Amount As t_money) As Amount, Cast(a.PayAmount As t_money) As PayAmount,'
        || ' Cast(a.AdjustAmount As t_money) As AdjustAmount,'
        || ' Cast(a.Amount-a.PayAmount-a.AdjustAmount As t_money) As %3$s,'
        || ' Cast(datediff(''dd'',a.OrderDate,Getdate()) As integer) As Days, a.Memo'
        || ' From (Select b.OrderNo, (Case When b.InOutTypeNo=2 Then %4$L Else %5$L End)::citext As OrderType,'
        || ' (Case When b.InOutTypeNo=2 Then %6$L Else %7$L End)::citext As TypeName, b.OrderDate, b.%8$s As PartyNo,'
        || ' b.EmployeeNo, b.DepartmentNo, Case When b.InOutTypeNo=2 Then -1 Else 1 End*Coalesce(b.Amount,0) As Amount,'
        || ' Coalesce(b.PayAmount,0) As PayAmount, Coalesce(b.AdjustAmount,0) As AdjustAmount, b.Memo'
        || ' From %9$s b Where b.CheckFlag=1 And Coalesce(b.RedFlag,0)=0 And Coalesce(b.HasRed,0)=0'
        || ' Union All Select b.OrderNo, %10$L, b.ExpenseType, b.OrderDate, b.%8$s, b.EmployeeNo, b.DepartmentNo,'
        || ' Case When b.ExpenseType=%11$L Then 1 Else -1 End*Coalesce(b.Amount,0), Coalesce(b.PayAmount,0),'
        || ' Coalesce(b.AdjustAmount,0), b.Memo From %12$s b Where b.CheckFlag=1 And Coalesce(b.RedFlag,0)=0'
        || ' And Coalesce(b.HasRed,0)=0 And b.ExpenseType In (''对方垫付'',''我方垫付'')) a'
        || ' Left Join %13$s k On k.%14$s=a.PartyNo Left Join JBEmployee e On e.EmployeeNo=a.EmployeeNo'
        || ' Left Join JBDepartMent dp On dp.DepartmentNo=a.DepartmentNo'
        || ' Where a.Amount-a.PayAmount-a.AdjustAmount <> 0 And (%%s) Order By lower(k.%1$s::text), a.OrderDate, a.OrderNo',
        p.code, p.name, p.left_, p.returnKind, p.goodsKind, p.returnType, p.goodsType, p.key, p.goods, p.expenseKind,
        p.owing, p.expense, p.partners, p.key)
    from (values
        (true, 'SupplierCode', 'SupplierName', 'FKAmount', '采购退货出库单', '采购收货入库单', '进货退回', '进货收货',
         'SupplierNo', 'CKJHCheck', '采购费用单', '对方垫付', 'JHExpense', 'JBSupplier'),
        (false, 'ClientCode', 'ClientName', 'QKAmount', '销售退货入库单', '销售发货出库单', '销售退回', '销售出货',
         'ClientNo', 'CKXSCheck', '销售费用单', '我方垫付', 'XSExpense', 'JBClient'))
        p (purchase, code, name, left_, returnKind, goodsKind, returnType, goodsType, key, goods, expenseKind, owing,
           expense, partners)
    where p.purchase = p_Purchase
$$;

select pg_temp.report_text('SqlQryClientQKTotal', '客户催款统计表', pg_temp.ledger_owing(false));
select pg_temp.report_text('SqlQrySupplierTotal', '供应商欠款统计', pg_temp.ledger_owing(true));
select pg_temp.report_fields(v.k, array['OrderNO|单据编号|130', 'OrderType|单据类型|0', 'TypeName|业务类型|75',
    'OrderDate|单据日期|135', v.code || '|' || v.p || '编号|80', v.name || '|' || v.p || '名称|150',
    'EmployeeName|业务员|70', 'DepartmentName|部门|80', 'Amount|单据金额|95', 'PayAmount|已结金额|95',
    'AdjustAmount|优惠金额|80', v.left_ || '|欠款金额|95', 'Days|欠款天数|65', 'Memo|备注|140'])
from (values ('SqlQryClientQKTotal', 'ClientCode', 'ClientName', '客户', 'QKAmount'),
             ('SqlQrySupplierTotal', 'SupplierCode', 'SupplierName', '供应商', 'FKAmount')) v (k, code, name, p, left_);

-- Collections: every audited collection (red copies netting out), except the
-- ones a delivery settled at once generated, which show as that delivery
-- ("销售出库直接收款") with what it took at once and wrote off.
select pg_temp.report_text('SQLQryClientPayTotalALl', '客户收款情况汇总明细表',
    'Select a.OrderNo, a.OrderType, a.CWType, a.OrderDate, k.ClientCode, k.ClientName, r.AccSubjectName,'
    || ' e.EmployeeName, Cast(a.PatchAmount As t_money) As PatchAmount, Cast(a.ThisPayAmount As t_money) As ThisPayAmount,'
    || ' Cast(a.ThisAdjAmount As t_money) As ThisAdjAmount, a.Memo'
    || ' From (Select b.OrderNo, ''销售收款单''::citext As OrderType, (Case b.PayType When 1 Then ''应收款'''
    || ' When 2 Then ''预收款'' When 3 Then ''预收冲应收'' When 4 Then ''应收转预收'' When 5 Then ''直接收款'' End)::citext As CWType,'
    || ' b.OrderDate, b.ClientNo, b.RePayType, b.EmployeeNo, Coalesce(b.Amount,0) As PatchAmount,'
    || ' (Case When b.PayType In (3,4) Then 0 Else Coalesce(b.Amount,0)-Coalesce(b.TAdjustAmount,0) End) As ThisPayAmount,'
    || ' Coalesce(b.TAdjustAmount,0) As ThisAdjAmount, b.Memo From XSReceive b Where b.CheckFlag=1'
    || ' And Not Exists (Select 1 From CKXSCheck c Where c.OrderNo=b.BillOrderNo And c.CollateType=1)'
    || ' Union All Select c.OrderNo, (Case When c.InOutTypeNo=2 Then ''销售退货入库单'' Else ''销售发货出库单'' End)::citext,'
    || ' ''销售出库直接收款''::citext, c.OrderDate, c.ClientNo, c.RePayType, c.EmployeeNo,'
    || ' Case When c.InOutTypeNo=2 Then -1 Else 1 End*(Coalesce(c.PatchAmount,0)+Coalesce(c.ThisAdjAmount,0)),'
    || ' Case When c.InOutTypeNo=2 Then -1 Else 1 End*Coalesce(c.PatchAmount,0),'
    || ' Case When c.InOutTypeNo=2 Then -1 Else 1 End*Coalesce(c.ThisAdjAmount,0), c.Memo'
    || ' From CKXSCheck c Where c.CheckFlag=1 And c.CollateType=1) a'
    || ' Left Join JBClient k On k.ClientNo=a.ClientNo Left Join JBAccountDetail r On r.AccSubjectNo=a.RePayType'
    || ' Left Join JBEmployee e On e.EmployeeNo=a.EmployeeNo'
    || ' Where %s Order By lower(k.ClientCode::text), a.OrderDate, a.OrderNo');
select pg_temp.report_fields('SQLQryClientPayTotalALl', array['ClientCode|客户编号|80', 'ClientName|客户名称|150',
    'OrderNo|单据编号|130', 'OrderType|单据类型|0', 'CWType|收款方式|110', 'OrderDate|单据日期|135',
    'AccSubjectName|结算帐户|100', 'EmployeeName|业务员|70', 'PatchAmount|结算金额|95', 'ThisPayAmount|实收金额|95',
    'ThisAdjAmount|优惠金额|80', 'Memo|备注|140']);

-- ------------------------------------------------------------------ modules and advanced find

select pg_temp.report_modules(2021, '报表统计', array[
    'frmQryPayTotal|应付款总帐', 'frmQryPayDetail|应付款明细', 'frmQryRecTotal|应收款总帐',
    'frmQryRecDetail|应收款明细表', 'frmQryAccountTotal|现金银行汇总表', 'frmQryAccountDetail|现金银行明细表',
    'frmQryClientTotal|客户催款统计表', 'frmQrySupplierTotal|供应商欠款统计',
    'frmQryClientPayTotalALl|客户收款情况汇总明细表']);

select pg_temp.report_find(array['frmQryClientTotal'], array['a.OrderNo|单据编号|1|1', 'a.OrderDate|单据日期|3|2',
    'a.PartyNo|客户|5|11', 'a.EmployeeNo|业务员|5|14', 'a.DepartmentNo|部门|5|26', 'a.Amount|单据金额|2|1']);
select pg_temp.report_find(array['frmQrySupplierTotal'], array['a.OrderNo|单据编号|1|1', 'a.OrderDate|单据日期|3|2',
    'a.PartyNo|供应商|5|12', 'a.EmployeeNo|业务员|5|14', 'a.DepartmentNo|部门|5|26', 'a.Amount|单据金额|2|1']);
select pg_temp.report_find(array['frmQryClientPayTotalALl'], array['a.OrderNo|单据编号|1|1',
    'a.OrderDate|单据日期|3|2', 'a.ClientNo|客户|5|11', 'a.RePayType|结算帐户|5|17', 'a.EmployeeNo|业务员|5|14']);
