-- Stock and cost postings: P_InOutCurrStock, P_UpdateCostPrice, P_UpdateCKStock,
-- P_CreateNoCheckGoods, P_UpdateCKLose. docs/posting.md describes the model.

-- One goods quantity into (InOutFlag 0) or out of (1) one store. With NegInFlag 1
-- a movement that would take the store's stock below zero is refused: ReturnMsg
-- 1 and nothing moves. ReturnQty is the store's stock afterwards (before, when
-- refused). Red lines arrive as negative quantities; the direction that counts
-- is that of the resulting change.
drop function if exists P_InOutCurrStock(citext, citext, numeric, integer, integer);
create or replace function P_InOutCurrStock(pGoodsNo text, pStoreNo text, pQuantity numeric,
                                            pNegInFlag integer, pInOutFlag integer,
                                            out ReturnMsg smallint, out ReturnQty numeric)
    language plpgsql as $$
declare
    goods text[] := array[pGoodsNo];
    qty numeric[] := array[case when pInOutFlag = 0 then 1 else -1 end * coalesce(pQuantity, 0)];
    short record;
begin
    if coalesce(pInOutFlag, -1) not in (0, 1) then
        raise exception '出入库标志无效：%', pInOutFlag;
    end if;
    if coalesce(pGoodsNo, '') = '' or coalesce(pStoreNo, '') = '' then
        raise exception '商品和仓库不能为空！';
    end if;
    if not P_IsFinite(coalesce(pQuantity, 0)) then
        raise exception '商品《%》的数量无效：%', pGoodsNo, pQuantity;
    end if;
    ReturnMsg := 0;
    perform P_LockGoods(goods);
    if pNegInFlag = 1 then
        select * into short from P_FindShortfall(pStoreNo, goods, qty, array[1]);
        if found then
            ReturnMsg := 1;
            ReturnQty := short.Stock;
            return;
        end if;
    end if;
    perform P_MoveStock(pStoreNo, goods, qty);
    select coalesce(Quantity, 0) into ReturnQty from CKCurrStore where StoreNo = pStoreNo and GoodsNo = pGoodsNo;
end $$;

-- Folds a receipt (InOutFlag 0) or an issue (1) of BuyQty at BuyPrice into the
-- goods' cost price. Called before the stock moves. Given the store the goods
-- then move in and the bill posted (its table, number and date), what the fold
-- revalues is written to CKRevalue (P_FoldCost).
drop function if exists P_UpdateCostPrice(citext, numeric, numeric, integer);
drop function if exists P_UpdateCostPrice(text, numeric, numeric, integer);
create or replace function P_UpdateCostPrice(pGoodsNo text, pBuyQty numeric, pBuyPrice numeric,
                                             pInOutFlag integer, pStoreNo text default null,
                                             pBillKind text default null, pOrderNo text default null,
                                             pOrderDate timestamp default null) returns void language plpgsql as $$
declare
    qty numeric := case when pInOutFlag = 0 then 1 else -1 end * coalesce(pBuyQty, 0);
begin
    if coalesce(pInOutFlag, -1) not in (0, 1) then
        raise exception '出入库标志无效：%', pInOutFlag;
    end if;
    if not P_IsFinite(coalesce(pBuyQty, 0)) then
        raise exception '商品《%》的数量无效：%', pGoodsNo, pBuyQty;
    end if;
    perform P_LockGoods(array[pGoodsNo]);
    perform P_FoldCost(array[pGoodsNo], array[qty], array[qty * pBuyPrice], null, null,
                       nullif(pStoreNo, ''), pBillKind, pOrderNo, pOrderDate);
    perform P_MoveStock(null, array[pGoodsNo], array[0::numeric], true);
end $$;

-- The lines of a bill that moves goods at their cost take the goods' current
-- cost price at its audit (not the price they showed when typed): CKPrice
-- and CKAmount = Quantity x CKPrice rounded to the cent, and the header's
-- total of them (CKAmount; the stock-takings' Amount). pHeader 1: the header's
-- goods too (the goods dismantled: CKPrice its cost, CKAmount its quantity x
-- that); 2: the header's goods at the cost of its lines (the goods assembled:
-- CKAmount their sum, CKPrice that per unit). The goods are locked first,
-- unless pLocked (the caller holds them): the cost read is the one the
-- movement takes. Writes only what changes.
create or replace function P_TakeCurrentCost(pKind text, pOrderNo text, pHeader integer default 0,
                                             pLocked boolean default false) returns void
    language plpgsql as $$
declare
    kind text := lower(coalesce(pKind, ''));
    total text;
    goods text[];
    part text;
begin
    if kind not in ('ckxscheck', 'ckotherinout', 'cklose', 'ckmove', 'ckcheck', 'ckwholecheck', 'ckcombine',
                    'ckdepart', 'sctakematerial', 'screturnmaterial') then
        raise exception '该单据类型不按当前成本过账：%', pKind;
    end if;
    total := case when kind in ('ckcheck', 'ckwholecheck') then 'Amount'
                  when kind in ('ckcombine', 'ckdepart') then null else 'CKAmount' end;
    if not pLocked then
        execute format('select array_agg(g) from (select GoodsNo g from %1$sdetail where OrderNo = $1%2$s) u
                         where g is not null',
                       kind, case when pHeader <> 0 then format(' union select GoodsNo from %s where OrderNo = $1', kind)
                                  else '' end)
            into goods using pOrderNo;
        if goods is not null then
            perform P_LockGoods(goods);
        end if;
    end if;
    -- the lines, and the goods dismantled, at their goods' cost
    foreach part in array array['detail', ''] loop
        continue when part = '' and pHeader <> 1;
        execute format('update %s%s x set CKPrice = j.CostPrice, CKAmount = P_Round(coalesce(x.Quantity, 0) * j.CostPrice, 2)
                          from JBGoods j
                         where x.OrderNo = $1 and j.GoodsNo = x.GoodsNo
                           and (x.CKPrice is distinct from j.CostPrice
                                or x.CKAmount is distinct from P_Round(coalesce(x.Quantity, 0) * j.CostPrice, 2))',
                       kind, part)
            using pOrderNo;
    end loop;
    -- the header's total of the lines
    if total is not null then
        execute format('update %1$s h set %2$s = s.a
                          from (select coalesce(sum(CKAmount), 0) a from %1$sdetail where OrderNo = $1) s
                         where h.OrderNo = $1 and h.%2$s is distinct from s.a', kind, total)
            using pOrderNo;
    end if;
    -- the goods assembled at the cost of its lines
    if pHeader = 2 then
        execute format('update %1$s h set CKAmount = s.a,
                               CKPrice = case when coalesce(h.Quantity, 0) <> 0 then P_RoundDiv(s.a, h.Quantity, 8)
                                              else h.CKPrice end
                          from (select coalesce(sum(CKAmount), 0) a from %1$sdetail where OrderNo = $1) s
                         where h.OrderNo = $1
                           and (h.CKAmount is distinct from s.a
                                or (coalesce(h.Quantity, 0) <> 0 and h.CKPrice is distinct from P_RoundDiv(s.a, h.Quantity, 8)))',
                       kind)
            using pOrderNo;
    end if;
end $$;

-- Posts the stock effect of one whole stored bill (see docs/posting.md for the
-- bills and flags). Posting or taking back is decided by InOutFlag against the
-- bill's own direction; IsUnCheck 0 writes the audit marks, 1 clears them, 4
-- leaves them. A shortfall with NegInFlag 1 comes back as ReturnMsg 1 and the
-- goods' name, with nothing changed; a bill already posted (or not posted, when
-- taking back) is refused with an error.
-- (ShortStore, the store that would go short, came later: the old shape goes)
drop function if exists P_UpdateCKStock(citext, integer, integer, integer, integer, citext, integer, citext);
drop function if exists P_UpdateCKStock(citext, integer, integer, integer, integer, citext, integer, citext);
create or replace function P_UpdateCKStock(pOrderNo text, pInOutFlag integer, pNegInFlag integer,
                                           pChangCPrice integer, pJXFlag integer, pTableName citext,
                                           pIsUnCheck integer, pCheckMan citext,
                                           out ReturnMsg smallint, out ReturnQty numeric,
                                           out GoodsName citext, out ShortStore citext)
    language plpgsql as $$
declare
    kind text := lower(coalesce(pTableName, ''));
    detail text := kind || 'detail';
    cols text;
    vStore citext; vInStore citext; vType smallint; vPosted smallint; vGenerated boolean; vDate timestamp;
    vGoods citext; vQty numeric; vPrice numeric; vManu citext;
    ownDir smallint;
    newPosted integer;
    posting boolean;
    leg integer := 1;
    progress integer;          -- JXFlag kind of the source orders whose progress moves
    dir numeric := case when pInOutFlag = 0 then 1 else -1 end;
    sgn numeric;
    goods text[]; qty numeric[]; amount numeric[]; pos integer[]; lastPrice numeric[];
    orders text[]; serials integer[]; oqty numeric[];
    short record;
    goesOut boolean;
    folds boolean;
    rc integer;
    overOrder text; overSerial integer;
begin
    ReturnMsg := 0; ReturnQty := 0; GoodsName := ''; ShortStore := '';
    if coalesce(pInOutFlag, -1) not in (0, 1) then
        raise exception '出入库标志无效：%', pInOutFlag;
    end if;
    if coalesce(pIsUnCheck, -1) not in (0, 1, 4) then
        raise exception '审核标志无效：%', pIsUnCheck;
    end if;

    -- 1. the bill, locked, with what this kind of bill needs
    cols := case kind
        when 'ckjhcheck' then 'StoreNo, null, InOutTypeNo, PostedFlag, null, null, null, null'
        when 'ckxscheck' then 'StoreNo, null, InOutTypeNo, PostedFlag, null, null, null, null'
        when 'ckmove' then 'OutStoreNo, InStoreNo, null, PostedFlag, null, null, null, null'
        when 'ckotherinout' then 'StoreNo, null, InOutFlag, PostedFlag, null, null, null, null'
        when 'scinstoreorder' then 'StoreNo, null, null, PostedFlag, GoodsNo, Quantity, CKPrice, ManuOrderNo'
        when 'ckinitstore' then 'StoreNo, null, null, PostedFlag, null, null, null, null'
        when 'cklose' then 'StoreNo, null, null, PostedFlag, null, null, null, null'
        when 'ckcheck' then 'StoreNo, null, null, PostedFlag, null, null, null, null'
        when 'ckwholecheck' then 'StoreNo, null, null, PostedFlag, null, null, null, null'
    end;
    if cols is null then
        raise exception '该单据类型不能过账：%', pTableName;
    end if;
    execute format('select %s, coalesce(CheckFlag, 0) = 1, OrderDate
                      from %s where OrderNo = $1 for no key update', cols, kind)
        into vStore, vInStore, vType, vPosted, vGoods, vQty, vPrice, vManu, vGenerated, vDate using pOrderNo;
    get diagnostics rc = row_count;
    if rc = 0 then
        raise exception '单据《%》不存在！', pOrderNo;
    end if;

    -- 2. the bill's own direction, and whether this call posts or takes back
    case kind
    when 'ckjhcheck' then
        vType := case when coalesce(vType, case when pJXFlag = 1 then 2 else 1 end) = 2 then 2 else 1 end;
        ownDir := case when vType = 2 then 1 else 0 end;
        progress := case when vType = 2 then 1 else 0 end;
    when 'ckxscheck' then
        vType := case when coalesce(vType, case when pJXFlag = 3 then 2 else 1 end) = 2 then 2 else 1 end;
        ownDir := case when vType = 2 then 0 else 1 end;
        progress := case when vType = 2 then 3 else 2 end;
    when 'ckmove' then
        if pJXFlag = 12 then
            ownDir := 1;
        elsif pJXFlag = 13 then
            ownDir := 0; leg := 2; vStore := vInStore;
        else
            raise exception '调拨单的过账标志必须是12或13：%', pJXFlag;
        end if;
    when 'ckotherinout' then
        ownDir := case when vType = 1 then 1 else 0 end;
    when 'cklose' then
        ownDir := 1;
    else
        ownDir := 0;
    end case;
    posting := pInOutFlag = ownDir;
    if (pIsUnCheck = 0 and not posting) or (pIsUnCheck = 1 and posting) then
        raise exception '出入库标志与审核标志不符（单据《%》）', pOrderNo;
    end if;
    newPosted := P_NextPostedFlag(vPosted, leg, posting, vGenerated);
    sgn := case when posting then 1 else -1 end;
    if coalesce(vStore, '') = '' then
        raise exception '单据《%》没有仓库，不能过账。', pOrderNo;
    end if;

    -- 3. the movements, one per goods, in goods order; the source lines whose
    --    progress moves
    if kind = 'scinstoreorder' then
        if vGoods is not null and coalesce(vQty, 0) <> 0 then
            goods := array[vGoods]; qty := array[dir * vQty]; amount := array[dir * vQty * vPrice]; pos := array[1];
        end if;
    else
        execute format(
            'with l as (select GoodsNo, Quantity, %s p, SerialNo, %s from %s
                         where OrderNo = $1 and GoodsNo is not null and coalesce(Quantity, 0) <> 0),
                  m as (select GoodsNo g, sum($2 * Quantity) q, case when bool_and(p is not null) then sum($2 * Quantity * p) end a,
                               min(SerialNo) o, (array_agg(p order by SerialNo desc))[1] lp
                          from l group by GoodsNo),
                  r as (select o, s, $3 * Quantity q from l where coalesce(o, '''') <> '''' and s is not null)
             -- each set of lists in one pass, so that they stay in step (one
             -- sort of the goods, not one a list)
             select x.*, y.*
               from (select array_agg(g), array_agg(q), array_agg(a), array_agg(o), array_agg(lp)
                       from (select * from m order by g) ms) x,
                    (select array_agg(o), array_agg(s), array_agg(q) from r) y',
            case when kind = 'ckjhcheck' then 'Price' else 'CKPrice' end,
            case when progress is not null then 'RelatedOrderNo o, OrderSerialNo s' else 'null::text o, null::integer s' end,
            detail)
            into goods, qty, amount, pos, lastPrice, orders, serials, oqty using pOrderNo, dir, sgn;
    end if;

    perform P_CheckFinite(x, '数量', pOrderNo) from unnest(qty) x where not P_IsFinite(x);

    -- 4. locks: source orders
    if orders is not null then
        perform P_LockOrders(progress, orders);
    elsif kind = 'scinstoreorder' and coalesce(vManu, '') <> '' then
        perform 1 from SCManuOrder where OrderNo = vManu for no key update;
    end if;

    -- Everything that needs no goods is written first, under the bill's and
    -- the orders' locks, so that workstations posting the same goods hold each
    -- other up only for the stock itself. A shortfall found afterwards takes
    -- all of it back (the block's own savepoint): a refused bill changes
    -- nothing.
    begin
        -- 5. what follows from the kind of bill
        if orders is not null then
            perform P_AddProgress(progress, orders, serials, oqty);
        end if;
        if kind = 'scinstoreorder' and coalesce(vManu, '') <> '' then
            update SCManuOrder
               set InStoreQty = coalesce(InStoreQty, 0) + sgn * coalesce(vQty, 0),
                   InAllFlag = case when posting and coalesce(InStoreQty, 0) + sgn * coalesce(vQty, 0) >= coalesce(Quantity, 0)
                                    then 1 else InAllFlag end
             where OrderNo = vManu;
            update SCManuOrderDetail d
               set UsedQty = coalesce(d.UsedQty, 0) + x.q
              from (select RelateOrderNo o, OrderSerialNo s, sum(sgn * coalesce(Quantity, 0)) q
                      from SCInStoreOrderDetail
                     where OrderNo = pOrderNo and coalesce(RelateOrderNo, '') <> '' and OrderSerialNo is not null
                     group by RelateOrderNo, OrderSerialNo) x
             where d.OrderNo = x.o and d.SerialNo = x.s;
            -- a receipt consumes only what was issued and not yet used: read
            -- after the update, which waits for another receipt of the same
            -- order line and adds to what that one used
            if posting then
                select d.OrderNo, d.SerialNo into overOrder, overSerial
                  from SCManuOrderDetail d
                  join (select distinct RelateOrderNo o, OrderSerialNo s from SCInStoreOrderDetail
                         where OrderNo = pOrderNo and coalesce(RelateOrderNo, '') <> '' and OrderSerialNo is not null) x
                    on d.OrderNo = x.o and d.SerialNo = x.s
                 where coalesce(d.UsedQty, 0) > coalesce(d.TakeQuantity, 0)
                 order by d.OrderNo, d.SerialNo
                 limit 1;
                if found then
                    raise exception '生产单《%》第%行的领料数量不能小于已耗用数量！', overOrder, overSerial
                        using errcode = 'QR001';
                end if;
            end if;
        end if;
        if kind = 'ckcheck' and not posting then
            delete from CKCheckDetail where OrderNo = pOrderNo and NoCheckFlag = 1;
            -- (the audit's total counted them)
            update CKCheck h set Amount = s.a
              from (select sum(CKAmount) a from CKCheckDetail where OrderNo = pOrderNo) s
             where h.OrderNo = pOrderNo and h.Amount is distinct from s.a;
        end if;

        -- 6. the bill's posting state and audit marks
        execute format('update %s set PostedFlag = $2%s where OrderNo = $1', kind,
                       case pIsUnCheck when 0 then ', CheckFlag = 1, CheckMan = $3, CheckDate = date_trunc(''second'', getdate())'
                                       when 1 then ', CheckFlag = 0, CheckMan = '''', CheckDate = null'
                                       else '' end)
            using pOrderNo, newPosted, left(coalesce(pCheckMan, ''), 50);

        if goods is not null then
            -- 7. the goods, locked last; the refusal (whether any goods goes
            --    out is known before: the goods are held from their lock on)
            goesOut := pNegInFlag = 1 and (select min(x) from unnest(qty) x) < 0;
            perform P_LockGoods(goods);
            if goesOut then
                select * into short from P_FindShortfall(vStore, goods, qty, pos);
                if found then
                    raise exception using errcode = 'QS001'; -- caught below: everything above is undone
                end if;
            end if;

            -- 8. the cost (and the last purchase price of a receipt), then
            --    the stock. A bill of its own prices (ChangCPrice 1) folds
            --    them in; any other bill moves its goods at their current
            --    cost, which its lines take now, under the goods' locks; taking
            --    a bill back folds in the cost its lines carry, so that the
            --    goods go back at what they came or went at
            folds := pChangCPrice = 1 or not posting;
            if not folds and kind not in ('ckjhcheck', 'ckinitstore', 'scinstoreorder') then
                perform P_TakeCurrentCost(kind, pOrderNo, 0, true);
            end if;
            if folds or (kind = 'ckjhcheck' and vType = 1 and posting) then
                perform P_FoldCost(goods, qty, case when folds then amount end,
                                   case when kind = 'ckjhcheck' and vType = 1 and posting then lastPrice end, vDate,
                                   vStore, kind, pOrderNo, vDate);
            end if;
            perform P_MoveStock(vStore, goods, qty, folds);
        end if;
        if kind = 'ckjhcheck' and vType = 1 and not posting then
            perform P_RestoreLastBuyPrice(pOrderNo);
        end if;
    exception when sqlstate 'QS001' then
        ReturnMsg := 1;
        ReturnQty := short.Stock;
        GoodsName := short.GoodsName;
        ShortStore := vStore;
    end;
end $$;

-- P_UpdateCKStock's shortfall (ReturnMsg 1) as an error, for a caller that
-- sends the posting with statements that must not run after a refusal (a
-- document's audit sends its postings with its COMMIT):
--   select P_RefuseShortfall(s.ReturnMsg, s.GoodsName, s.ReturnQty, s.ShortStore)
--     from P_UpdateCKStock(...) s
-- SQLSTATE QS002; the message is the goods' name, the detail the store's stock
-- and the store, separated by a tab (the client words the refusal:
-- posting::Postings::ShortfallOf).
drop function if exists P_RefuseShortfall(smallint, citext, numeric, citext);
create or replace function P_RefuseShortfall(pReturnMsg smallint, pGoodsName citext, pReturnQty numeric,
                                             pStore text) returns void language plpgsql as $$
begin
    if pReturnMsg = 1 then
        raise exception using errcode = 'QS002', message = coalesce(pGoodsName, ''),
                              detail = coalesce(pReturnQty::text, '0') || E'\t' || coalesce(pStore, '');
    end if;
end $$;

-- The goods' last purchase price and date follow the audited purchase receipts:
-- posting a receipt stamps its prices (P_FoldCost) unless a later receipt
-- stamped them; taking it back, or reversing it in red, restores them from the
-- latest other audited receipt that stands (neither red nor reversed; none:
-- empty). Planned afresh on every call: the receipts grow
-- without bound.
drop function if exists P_RestoreLastBuyPrice(citext);
create or replace function P_RestoreLastBuyPrice(pOrderNo text) returns void language plpgsql
    set plan_cache_mode = force_custom_plan as $$
begin
    update JBGoods j
       set LastBuyPrice = y.Price, LastBuyDate = y.OrderDate
      from (select distinct GoodsNo from CKJHCheckDetail where OrderNo = pOrderNo and GoodsNo is not null) g
      left join lateral (
            select d.Price, h.OrderDate
              from CKJHCheckDetail d join CKJHCheck h on h.OrderNo = d.OrderNo
             where d.GoodsNo = g.GoodsNo and h.OrderNo <> pOrderNo and h.CheckFlag = 1
               and coalesce(h.InOutTypeNo, 1) = 1 and coalesce(h.RedFlag, 0) = 0 and coalesce(h.HasRed, 0) = 0
             order by h.OrderDate desc nulls last, h.CheckDate desc nulls last, h.OrderNo desc, d.SerialNo desc
             limit 1) y on true
     where j.GoodsNo = g.GoodsNo;
end $$;

-- Full stock-taking: every goods held in the store that the bill does not count
-- becomes a line of the bill counted 0 (NoCheckFlag 1), so that the audit clears
-- its stock and the un-audit, which removes these lines again, gives it back.
drop function if exists P_CreateNoCheckGoods(citext, citext);
create or replace function P_CreateNoCheckGoods(pOrderNo text, pStoreNo text) returns void language plpgsql
    set plan_cache_mode = force_custom_plan as $$
declare
    goods text[];
    base integer;
begin
    perform 1 from CKCheck where OrderNo = pOrderNo for no key update;
    if not found then
        raise exception '单据《%》不存在！', pOrderNo;
    end if;
    -- every goods the posting will touch, locked in one sorted go
    select array_agg(g order by g) into goods
      from (select GoodsNo g from CKCheckDetail where OrderNo = pOrderNo and GoodsNo is not null
            union
            select GoodsNo from CKCurrStore where StoreNo = pStoreNo and coalesce(Quantity, 0) <> 0) u;
    if goods is null then
        return;
    end if;
    perform P_LockGoods(goods);
    select coalesce(max(SerialNo), 0) into base from CKCheckDetail where OrderNo = pOrderNo;
    insert into CKCheckDetail (OrderNo, SerialNo, GoodsNo, AccountQuantity, RealQuantity, Quantity, CKPrice, CKAmount, NoCheckFlag)
    select pOrderNo, base + row_number() over (order by c.GoodsNo), c.GoodsNo, c.Quantity, 0, -c.Quantity,
           j.CostPrice, P_Round(-c.Quantity * j.CostPrice, 2), 1
      from CKCurrStore c left join JBGoods j on j.GoodsNo = c.GoodsNo
     where c.StoreNo = pStoreNo and coalesce(c.Quantity, 0) <> 0 and coalesce(j.StoreFlag, 0) <> 1
       and not exists (select 1 from CKCheckDetail d where d.OrderNo = pOrderNo and d.GoodsNo = c.GoodsNo);
end $$;

-- The loss totals of a store: blnAdd 1 adds the quantities of the loss bill's
-- lines to LoseQty, 0 takes them off; missing stock rows are created.
drop function if exists P_UpdateCKLose(citext, citext, integer);
create or replace function P_UpdateCKLose(pStoreNo text, pORderNo text, pblnAdd integer)
    returns void language plpgsql as $$
declare
    goods text[];
    qty numeric[];
begin
    select array_agg(g order by g), array_agg(q order by g) into goods, qty
      from (select GoodsNo g, sum(coalesce(Quantity, 0)) * case when pblnAdd = 1 then 1 else -1 end q
              from CKLoseDetail where OrderNo = pORderNo and GoodsNo is not null group by GoodsNo) m;
    if goods is null then
        return;
    end if;
    perform P_LockGoods(goods);
    insert into CKCurrStore as c (StoreNo, GoodsNo, Quantity, LoseQty, CostPrice, Amount)
    select pStoreNo, m.g, 0, m.q, j.CostPrice, 0
      from unnest(goods, qty) m(g, q) left join JBGoods j on j.GoodsNo = m.g
    on conflict (StoreNo, GoodsNo) do update set LoseQty = coalesce(c.LoseQty, 0) + excluded.LoseQty;
end $$;
