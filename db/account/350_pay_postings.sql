-- Payables, receivables and settlement accounts: P_UpdateJHPay (purchase side)
-- and P_UpdateXSPay (sales side), one body for both.
--
-- intType 0, blnGetJHPay 0: OrderNo is a purchase receipt (sales delivery).
--   The payable (receivable) moves by the bill's Amount: added with blnAddFlag 1,
--   taken off with 0. IsUnCheck 0 posts and writes the audit marks (unless the
--   bill already carries them), 1 takes back and clears them. With IsQingKuan 1
--   the bill settles at once: posting generates its audited payment (collection)
--   of PatchAmount paid + ThisAdjAmount written off, with one line settling the
--   bill, takes OrderPreAmt from the partner's prepayment, and moves the
--   settlement account by PatchAmount; taking back undoes that from the stored
--   payment and deletes it.
-- intType 1 / 2, blnGetJHPay 1: OrderNo is a payment (collection) an order
--   generated: 1 a prepayment (the partner's AdvanceAmount and the account move
--   by its Amount), 2 the settling payment of a goods-and-money order (only the
--   account moves). blnAddFlag 1 posts, 0 takes back.
-- The account moves down for payments to suppliers and up for collections.

-- ------------------------------------------------------------------ settlements
-- The one rule of the paid amounts of payable and receivable bills (purchase
-- receipts, purchase expenses, sales deliveries, sales expenses; the sign table
-- of docs/posting.md, "Settlements"). A bill owes P_SettleSign × Amount: signed
-- as it moves the partner's payable (receivable). PayAmount (settled with
-- money, or with a prepayment taken over) and AdjustAmount (written off) are
-- signed the same way: every settlement raises them by its signed amounts,
-- and afterwards their sum lies between 0 and what the bill owes. A new
-- settlement (not one taken back) is of the sign of what the bill owes.
-- Refusals carry the SQLSTATE QR001: the caller tells them as refusals.

create or replace function P_SettleSign(pTable text, pInOutTypeNo integer, pExpenseType text) returns integer
    language sql immutable as $$
    select case lower(pTable)
        when 'ckjhcheck' then case when pInOutTypeNo = 2 then -1 else 1 end
        when 'ckxscheck' then case when pInOutTypeNo = 2 then -1 else 1 end
        when 'jhexpense' then case trim(pExpenseType) when '对方垫付' then 1 when '我方垫付' then -1 else 0 end
        when 'xsexpense' then case trim(pExpenseType) when '我方垫付' then 1 when '对方垫付' then -1 else 0 end
        else 0 end
$$;

drop function if exists P_SettleBill(text, citext, numeric, numeric, boolean);
create or replace function P_SettleBill(pTable text, pOrderNo text, pPay numeric, pAdjust numeric, pNew boolean)
    returns void language plpgsql as $$
declare
    t text := lower(pTable);
    goods boolean := t in ('ckjhcheck', 'ckxscheck');
    vType integer; vExpense text; vAmount numeric; vSettled numeric;
    owed numeric; line numeric; after numeric;
    rc integer;
begin
    if t not in ('ckjhcheck', 'ckxscheck', 'jhexpense', 'xsexpense') then
        raise exception '无效的表名：%', pTable using errcode = '42602';
    end if;
    perform P_CheckFinite(pPay, '金额', pOrderNo), P_CheckFinite(pAdjust, '金额', pOrderNo);
    execute format('select %s, %s, coalesce(Amount, 0), coalesce(PayAmount, 0) + coalesce(AdjustAmount, 0)
                      from %s where OrderNo = $1 for no key update',
                   case when goods then 'InOutTypeNo' else 'null::integer' end,
                   case when goods then 'null::text' else 'ExpenseType::text' end, t)
        into vType, vExpense, vAmount, vSettled using pOrderNo;
    get diagnostics rc = row_count;
    if rc = 0 then
        raise exception '单据《%》不存在！', pOrderNo using errcode = 'QR001';
    end if;
    owed := P_SettleSign(t, vType, vExpense) * vAmount;
    line := coalesce(pPay, 0) + coalesce(pAdjust, 0);
    after := vSettled + line;
    if owed = 0 and (line <> 0 or after <> 0) then
        raise exception '单据《%》没有要结算的金额！', pOrderNo using errcode = 'QR001';
    end if;
    -- (nothing settled on a bill that owes nothing passes and writes nothing)
    if owed <> 0 and ((pNew and sign(line) = -sign(owed)) or sign(after) = -sign(owed)) then
        raise exception '单据《%》的结算金额与单据金额的正负相反，不能结算！', pOrderNo using errcode = 'QR001';
    end if;
    if abs(after) > abs(owed) then
        raise exception '单据《%》的结算金额不能大于单据金额！', pOrderNo using errcode = 'QR001';
    end if;
    if coalesce(pPay, 0) <> 0 or coalesce(pAdjust, 0) <> 0 then
        execute format('update %s set PayAmount = coalesce(PayAmount, 0) + $2, AdjustAmount = coalesce(AdjustAmount, 0) + $3
                         where OrderNo = $1', t)
            using pOrderNo, coalesce(pPay, 0), coalesce(pAdjust, 0);
    end if;
end $$;

drop function if exists P_PostPay(text, citext, integer, integer, citext, integer, integer, integer, citext);
create or replace function P_PostPay(side text, pOrderNo text, pintType integer, pIsQingKuan integer,
                                     pCheckMan citext, pIsUnCheck integer, pblnAddFlag integer,
                                     pblnGetJHPay integer, pPayOrderNo text) returns void language plpgsql as $$
declare
    purchase boolean := side = 'JH';
    bill text := case when purchase then 'CKJHCheck' else 'CKXSCheck' end;
    party text := case when purchase then 'JBSupplier' else 'JBClient' end;
    partyKey text := case when purchase then 'SupplierNo' else 'ClientNo' end;
    pay text := case when purchase then 'JHPay' else 'XSReceive' end;
    cash numeric := case when purchase then -1 else 1 end;  -- how money paid moves the account
    vCheckMan citext := left(coalesce(pCheckMan, ''), 20);
    posting boolean;
    s numeric;            -- the sign of this call's change of the payable
    d numeric;            -- the bill's own direction: 1 goods to or from the partner, -1 a return
    vParty citext; vAccount citext; vAmount numeric; vPosted smallint;
    vPre numeric; vAdj numeric; vPatch numeric; vLink citext;
    vDate timestamp; vDept citext; vEmp citext; vOper citext;
    patch numeric;
    payNo citext;
    memo citext;
    settled numeric := 0; -- payable settled by the settlement
    paid numeric := 0;    -- the bill's PayAmount change
    adjusted numeric := 0;
    advance numeric := 0;
    account numeric := 0;
    pa numeric; pt numeric; ph integer; n numeric; j numeric;
    rc integer;
    generated boolean;
begin
    if coalesce(pIsUnCheck, -1) not in (0, 1) then
        raise exception '审核标志无效：%', pIsUnCheck;
    end if;
    if coalesce(pblnAddFlag, -1) not in (0, 1) then
        raise exception '增减标志无效：%', pblnAddFlag;
    end if;
    posting := pIsUnCheck = 0;

    if pintType in (1, 2) then
        if coalesce(pblnGetJHPay, 0) <> 1 or posting <> (pblnAddFlag = 1) then
            raise exception '款项过账参数不符（单据《%》）', pOrderNo;
        end if;
        execute format('select %s, RePayType, coalesce(Amount, 0), PostedFlag from %s where OrderNo = $1 for no key update',
                       partyKey, pay)
            into vParty, vAccount, vAmount, vPosted using pOrderNo;
        get diagnostics rc = row_count;
        if rc = 0 then
            raise exception '单据《%》不存在！', pOrderNo;
        end if;
        vPosted := P_NextPostedFlag(vPosted, 1, posting);
        perform P_CheckFinite(vAmount, '金额', pOrderNo);
        s := case when posting then 1 else -1 end;
        if pintType = 1 then
            execute format('update %s set AdvanceAmount = coalesce(AdvanceAmount, 0) + $2 where %s = $1', party, partyKey)
                using vParty, s * vAmount;
        end if;
        update JBAccountDetail set Amount = coalesce(Amount, 0) + cash * s * vAmount where AccSubjectNo = vAccount;
        execute format('update %s set PostedFlag = $2 where OrderNo = $1', pay) using pOrderNo, vPosted;
        return;
    elsif coalesce(pintType, -1) <> 0 then
        raise exception '款项类型无效：%', pintType;
    end if;

    -- intType 0: the receipt or delivery itself
    if coalesce(pblnGetJHPay, 0) <> 0 then
        raise exception '款项过账参数不符（单据《%》）', pOrderNo;
    end if;
    -- (the statements a receipt's or delivery's audit runs are written out for
    -- each side, so that their plans are kept: an audit on goods other
    -- workstations post holds the goods while they run, docs/latency.md)
    if purchase then
        select SupplierNo, RePayType, coalesce(Amount, 0), PostedFlag, coalesce(OrderPreAmt, 0),
               coalesce(ThisAdjAmount, 0), PatchAmount, JHPayOrderNo, OrderDate, DepartmentNo, EmployeeNo, Operator,
               coalesce(CheckFlag, 0) = 1
          into vParty, vAccount, vAmount, vPosted, vPre, vAdj, vPatch, vLink, vDate, vDept, vEmp, vOper, generated
          from CKJHCheck where OrderNo = pOrderNo for no key update;
    else
        select ClientNo, RePayType, coalesce(Amount, 0), PostedFlag, coalesce(OrderPreAmt, 0),
               coalesce(ThisAdjAmount, 0), PatchAmount, XSReceiveOrderNo, OrderDate, DepartmentNo, EmployeeNo, Operator,
               coalesce(CheckFlag, 0) = 1
          into vParty, vAccount, vAmount, vPosted, vPre, vAdj, vPatch, vLink, vDate, vDept, vEmp, vOper, generated
          from CKXSCheck where OrderNo = pOrderNo for no key update;
    end if;
    get diagnostics rc = row_count;
    if rc = 0 then
        raise exception '单据《%》不存在！', pOrderNo;
    end if;
    vPosted := P_NextPostedFlag(vPosted, 4, posting, generated);
    perform P_CheckFinite(vAmount, '金额', pOrderNo), P_CheckFinite(vPre, '订单预付', pOrderNo),
            P_CheckFinite(vAdj, '本次优惠', pOrderNo), P_CheckFinite(vPatch, '本次付款', pOrderNo);
    s := case when pblnAddFlag = 1 then 1 else -1 end;
    d := case when posting then s else -s end;

    if pIsQingKuan = 1 and posting then
        patch := coalesce(vPatch, vAmount - vPre);
        payNo := coalesce(nullif(pPayOrderNo, ''), P_NextBillNo(pay::citext));
        memo := case when purchase then '由进货入库单《' || pOrderNo
                     || case when d > 0 then '》进货收货的<结款>方式生成' else '》进货退回的<结款>方式生成' end
                     else '由销售出库单《' || pOrderNo
                     || case when d > 0 then '》销售出货的<结款>方式生成' else '》销售退回的<结款>方式生成' end end;
        execute format('insert into %s (OrderNo, OrderDate, %s, DepartmentNo, EmployeeNo, Operator, PayType, Amount,
                                        TAdjustAmount, RePayType, CheckFlag, CheckMan, CheckDate, LastAmount, RecordCount,
                                        Memo, RedFlag, HasRed, BillOrderNo, PostedFlag)
                        values ($1, $2, $3, $4, $5, $6, 1, $7, $8, $9, 1, $10, $11, 0, 1, $12, 0, 0, $13, 1)', pay, partyKey)
            using payNo, vDate, vParty, vDept, vEmp, vOper, d * (patch + vAdj), d * vAdj, vAccount, vCheckMan,
                  getdate()::date::timestamp, memo, pOrderNo;
        execute format('insert into %sDetail (OrderNo, SerialNo, PayOrderNo, TableType, NowCollated, Adjust, Amount, Memo)
                        values ($1, 1, $2, 1, $3, $4, $5, $6)', pay)
            using payNo, pOrderNo, d * patch, d * vAdj, d * (patch + vAdj), memo;
        settled := d * (patch + vAdj + vPre);
        paid := d * (patch + vPre);
        adjusted := d * vAdj;
        advance := -d * vPre;
        account := cash * d * patch;
        vLink := payNo;
    elsif pIsQingKuan = 1 then
        if coalesce(vLink, '') <> '' then
            execute format('select Amount, TAdjustAmount, HasRed from %s where OrderNo = $1 for no key update', pay)
                into pa, pt, ph using vLink;
            get diagnostics rc = row_count;
            if rc > 0 then
                if ph = 1 then
                    raise exception '该单的结款单《%》已冲红，不能反审核。', vLink;
                end if;
                execute format('select coalesce(sum(NowCollated), 0), coalesce(sum(Adjust), 0) from %sDetail
                                 where OrderNo = $1 and PayOrderNo = $2', pay)
                    into n, j using vLink, pOrderNo;
                execute format('delete from %sDetail where OrderNo = $1', pay) using vLink;
                execute format('delete from %s where OrderNo = $1', pay) using vLink;
                settled := -coalesce(pa, 0);
                paid := -n;
                adjusted := -j;
                account := -cash * (coalesce(pa, 0) - coalesce(pt, 0));
            end if;
        end if;
        -- the prepayment the audit took over goes back to the partner
        settled := settled - d * vPre;
        paid := paid - d * vPre;
        advance := d * vPre;
        vLink := null;
    end if;

    -- the bill's settlement: paid now and the prepayment taken over, written off
    if paid <> 0 or adjusted <> 0 then
        perform P_SettleBill(bill, pOrderNo, paid, adjusted, posting);
    end if;
    -- the posting state, the settlement payment's number (settled at once) and
    -- the audit marks (kept when the bill already carries them)
    if purchase then
        update CKJHCheck h
           set PostedFlag = vPosted,
               JHPayOrderNo = case when pIsQingKuan = 1 then vLink else h.JHPayOrderNo end,
               CheckFlag = case when posting then 1 else 0 end,
               CheckMan = case when not posting then '' when h.CheckFlag = 1 then h.CheckMan else vCheckMan end,
               CheckDate = case when not posting then null when h.CheckFlag = 1 then h.CheckDate
                                else date_trunc('second', getdate()) end
         where h.OrderNo = pOrderNo;
    else
        update CKXSCheck h
           set PostedFlag = vPosted,
               XSReceiveOrderNo = case when pIsQingKuan = 1 then vLink else h.XSReceiveOrderNo end,
               CheckFlag = case when posting then 1 else 0 end,
               CheckMan = case when not posting then '' when h.CheckFlag = 1 then h.CheckMan else vCheckMan end,
               CheckDate = case when not posting then null when h.CheckFlag = 1 then h.CheckDate
                                else date_trunc('second', getdate()) end
         where h.OrderNo = pOrderNo;
    end if;
    -- the partner's balance, then the account, last of all: every bill for
    -- the partner changes its one row, held until this transaction's commit is
    -- on disk, so nothing more is done while it is held (docs/posting.md,
    -- "Locks"; the bill's own rows above are locked already)
    if purchase then
        update JBSupplier set NeedPay = coalesce(NeedPay, 0) + (s * vAmount - settled),
                              AdvanceAmount = coalesce(AdvanceAmount, 0) + advance
         where SupplierNo = vParty;
    else
        update JBClient set NeedRecive = coalesce(NeedRecive, 0) + (s * vAmount - settled),
                            AdvanceAmount = coalesce(AdvanceAmount, 0) + advance
         where ClientNo = vParty;
    end if;
    if account <> 0 then
        update JBAccountDetail set Amount = coalesce(Amount, 0) + account where AccSubjectNo = vAccount;
    end if;
end $$;

drop function if exists P_UpdateJHPay(citext, integer, integer, citext, integer, integer, integer, citext);
create or replace function P_UpdateJHPay(pOrderNo text, pintType integer, pIsQingKuan integer, pCheckMan citext,
                                         pIsUnCheck integer, pblnAddFlag integer, pblnGetJHPay integer,
                                         pPayOrderNo text default null) returns void language plpgsql as $$
begin
    perform P_PostPay('JH', pOrderNo, pintType, pIsQingKuan, pCheckMan, pIsUnCheck, pblnAddFlag, pblnGetJHPay, pPayOrderNo);
end $$;

drop function if exists P_UpdateXSPay(citext, integer, integer, citext, integer, integer, integer, citext);
create or replace function P_UpdateXSPay(pOrderNo text, pintType integer, pIsQingKuan integer, pCheckMan citext,
                                         pIsUnCheck integer, pblnAddFlag integer, pblnGetJHPay integer,
                                         pPayOrderNo text default null) returns void language plpgsql as $$
begin
    perform P_PostPay('XS', pOrderNo, pintType, pIsQingKuan, pCheckMan, pIsUnCheck, pblnAddFlag, pblnGetJHPay, pPayOrderNo);
end $$;
