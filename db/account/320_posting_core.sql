-- Building blocks of the posting procedures (330 to 350). Every posting runs in
-- the caller's transaction and never commits.
--
-- Locks are taken in one fixed order, so that postings running at the same time
-- wait for each other instead of deadlocking:
--   1. the bill being posted (its master row),
--   2. the source orders whose progress moves (master rows, by OrderNo),
--   3. the goods (JBGoods rows, by GoodsNo): holding a goods row is the right to
--      change that goods' cost price and any of its CKCurrStore rows,
--   4. CKCurrStore rows (under the goods' locks); order lines and the bill's
--      own rows are written under the locks of 1 and 2, before the goods are
--      locked (P_UpdateCKStock), so that the goods are held only while the
--      cost and the stock change,
--   5. the numbering row of a bill generated on the server (JBBill),
--   6. supplier and client balances, 7. settlement accounts.
-- Quantities, prices and amounts are exact numerics (docs/money.md): zero is
-- zero, and a computed value is rounded where it is stored, by P_Round.

-- A number that can be stored: not null, not NaN, not infinite (parameters
-- are plain numeric, which holds both).
create or replace function P_IsFinite(v numeric) returns boolean language sql immutable as $$
    select v is not null and v not in ('NaN', 'Infinity', '-Infinity')
$$;

-- The cost price after a movement, moving weighted average over the stock of
-- all stores:
--   stock   quantity held before the movement, cost its cost price,
--   qty     the quantity moved (positive in, negative out), amount its value.
-- Goods received into no stock (or negative stock) take the price received;
-- a movement that leaves no stock, or whose result would be negative, infinite
-- or not a number, keeps the cost price as it was. The numerator and the
-- denominator are exact; the quotient is rounded once, to the price scale (8).
create or replace function P_NewCostPrice(stock numeric, cost numeric,
                                          qty numeric, amount numeric)
    returns numeric language sql immutable as $$
    -- one expression, so that the planner inlines it into the postings' updates
    select case
           when not P_IsFinite(qty) or not P_IsFinite(amount) or qty = 0
                or (stock is not null and not P_IsFinite(stock)) then cost
           when qty > 0 and (coalesce(stock, 0) <= 0 or not P_IsFinite(cost)) then
                case when amount >= 0 then P_RoundDiv(amount, qty, 8) else cost end
           when coalesce(stock, 0) + qty <= 0 or not P_IsFinite(cost) then cost
           when stock * cost + amount >= 0 then P_RoundDiv(stock * cost + amount, stock + qty, 8)
           else cost
           end
$$;

-- The posting state of a bill (its PostedFlag) after this call posts (or takes
-- back) the part: refuses a part already posted, or not posted. A bill marked
-- audited (generated: true) whose part was never posted here was born audited
-- and posted by what generated it (an order, a return order, the retail day
-- close): only that takes it back.
create or replace function P_NextPostedFlag(posted integer, part integer, posting boolean,
                                            generated boolean default false)
    returns integer language plpgsql immutable as $$
begin
    if posting and coalesce(posted, 0) & part <> 0 then
        raise exception '该单已审核，不能再次审核。';
    end if;
    if not posting and coalesce(posted, 0) & part = 0 then
        if generated then
            raise exception '该单为订单自动生成，不允许反审核，请反审核对应单据！';
        end if;
        raise exception '该单未审核，不能反审核。';
    end if;
    return case when posting then coalesce(posted, 0) | part else coalesce(posted, 0) & ~part end;
end $$;

-- Refuses a quantity or amount that cannot be posted.
drop function if exists P_CheckFinite(numeric, text, citext);
create or replace function P_CheckFinite(v numeric, what text, orderNo text) returns void
    language plpgsql as $$
begin
    if v is not null and not P_IsFinite(v) then
        raise exception '单据《%》的%无效：%', coalesce(orderNo, ''), what, v;
    end if;
end $$;

-- Locks the goods rows (step 3 of the lock order), always sorted by GoodsNo.
drop function if exists P_LockGoods(citext[]);
create or replace function P_LockGoods(goods text[]) returns void language plpgsql as $$
begin
    if cardinality(goods) > 200 then
        -- many goods (a whole stock-taking): planned for the list given, which
        -- reads the goods once against it instead of looking each goods up as
        -- the plan kept for a few goods does
        execute 'select 1 from JBGoods where GoodsNo = any($1) order by GoodsNo for no key update' using goods;
        return;
    end if;
    perform 1 from JBGoods where GoodsNo = any(goods) order by GoodsNo for no key update;
end $$;

-- Folds movements into the goods' cost prices and, for a purchase receipt,
-- stamps the last purchase price and date, in one pass over the goods rows.
-- goods are distinct and locked; qty signed (in positive); amount = qty x price
-- (null: the cost stays); lastPrice null: no stamp. A stamp does not replace
-- one from a later receipt. Runs before the stock moves.
--
-- With the store the goods move in (store, and the bill: its table, number
-- and date), what the fold revalues is written to CKRevalue: each other
-- store's stock by the change of the cost (its quantity x (new - old), rounded
-- to the cent), and the store moved in by the rest of the whole change, that
-- is the stock of every store at the new cost less the stock at the old cost
-- and the movement's amount (worked out exactly, rounded once): so that the
-- rows of one fold add up over all stores to what the average leaves of the
-- movement, which is nothing up to the price's rounding. Rows of 0.00 are not
-- written.
drop function if exists P_FoldCost(citext[], numeric[], numeric[], numeric[], timestamp);
drop function if exists P_FoldCost(text[], numeric[], numeric[], numeric[], timestamp);
-- The goods' stock rows are looked up by their index one goods at a time, not
-- gathered as a bitmap first (here and in P_MoveStock): while workstations post
-- the same goods, a stock row's update that cannot stay on its page leaves an
-- index entry behind; an index scan marks such entries dead once no snapshot
-- needs them and steps over them afterwards, a bitmap scan never does and
-- visits their pages on every posting until the table is vacuumed (180
-- entries for a goods' two rows seen after some hundred bills by eight
-- workstations: the fold took 5-9 ms instead of 1, holding the goods).
create or replace function P_FoldCost(goods text[], qty numeric[], amount numeric[],
                                      lastPrice numeric[] default null, lastDate timestamp default null,
                                      store text default null, billKind text default null,
                                      billNo text default null, billDate timestamp default null)
    returns void language plpgsql set enable_bitmapscan = off as $$
begin
    if store is not null and amount is not null then
        with f as (
            select m.g, coalesce(j.CostPrice, 0) c0,
                   coalesce(P_NewCostPrice(s.stock, j.CostPrice, m.q, m.a), 0) c1,
                   coalesce(s.stock, 0) * (coalesce(P_NewCostPrice(s.stock, j.CostPrice, m.q, m.a), 0)
                                           - coalesce(j.CostPrice, 0))
                       + m.q * coalesce(P_NewCostPrice(s.stock, j.CostPrice, m.q, m.a), 0) - m.a whole
              from unnest(goods, qty, amount) m(g, q, a)
              join JBGoods j on j.GoodsNo = m.g
              left join lateral (select sum(c.Quantity) stock from CKCurrStore c where c.GoodsNo = m.g) s on true
             where m.a is not null and P_IsFinite(m.q) and P_IsFinite(m.a)
               and j.GoodsNo = any(goods)),
        o as (
            select f.g, c.StoreNo st, P_Round(coalesce(c.Quantity, 0) * (f.c1 - f.c0), 2) v
              from f join CKCurrStore c on c.GoodsNo = f.g
             where c.StoreNo <> store and f.c1 <> f.c0 and c.GoodsNo = any(goods)),
        r as (
            select g, st, v from o
            union all
            select f.g, store, P_Round(f.whole, 2) - coalesce((select sum(o.v) from o where o.g = f.g), 0) from f)
        insert into CKRevalue (OrderKind, OrderNo, OrderDate, StoreNo, GoodsNo, Amount)
        select lower(billKind), billNo, coalesce(billDate, getdate()), r.st, r.g, r.v from r where r.v <> 0;
    end if;
    update JBGoods j
       set CostPrice = P_NewCostPrice(s.stock, j.CostPrice, m.q, m.a),
           LastBuyPrice = case when lastPrice is not null
                                    and (j.LastBuyDate is null or lastDate is null or j.LastBuyDate <= lastDate)
                               then m.lp else j.LastBuyPrice end,
           LastBuyDate = case when lastPrice is not null
                                   and (j.LastBuyDate is null or lastDate is null or j.LastBuyDate <= lastDate)
                              then lastDate else j.LastBuyDate end
      from unnest(goods, qty, amount, lastPrice) m(g, q, a, lp)
      left join lateral (select sum(c.Quantity) stock from CKCurrStore c where c.GoodsNo = m.g) s on true
     where j.GoodsNo = m.g
       and j.GoodsNo = any(goods); -- an index condition: the work grows with the lines, not the goods
end $$;

-- Moves stock in one store (store null: none) and carries the goods' cost
-- prices into their store rows: the moved rows always, every row of the goods
-- with carryCost (after a cost fold). qty signed (in positive); goods distinct
-- and locked. A missing row of the store is created.
drop function if exists P_MoveStock(citext, citext[], numeric[], boolean);
create or replace function P_MoveStock(store text, goods text[], qty numeric[],
                                       carryCost boolean default false)
    returns void language plpgsql set enable_bitmapscan = off as $$
declare
    moved integer;
begin
    if cardinality(goods) > 200 then
        -- a large bill (a whole stock-taking): the same statements planned for
        -- the goods it holds, which joins the rows in one pass instead of
        -- looking each goods up
        execute 'with u as (
                 update CKCurrStore c
                    set Quantity = coalesce(c.Quantity, 0) + case when c.StoreNo = $1 then m.q else 0 end,
                        CostPrice = coalesce(j.CostPrice, c.CostPrice),
                        Amount = P_Round((coalesce(c.Quantity, 0) + case when c.StoreNo = $1 then m.q else 0 end)
                                         * coalesce(j.CostPrice, c.CostPrice), 2)
                   from unnest($2, $3) m(g, q) left join JBGoods j on j.GoodsNo = m.g
                  where c.GoodsNo = m.g and ($4 or c.StoreNo = $1)
                 returning c.StoreNo)
                 select count(*) filter (where StoreNo = $1) from u'
            into moved using store, goods, qty, carryCost;
        -- (the store's rows moved: one a goods, so all of them were there)
        if store is not null and moved < cardinality(goods) then
            execute 'insert into CKCurrStore as c (StoreNo, GoodsNo, Quantity, CostPrice, Amount, LoseQty)
                     select $1, m.g, m.q, j.CostPrice, P_Round(m.q * j.CostPrice, 2), 0
                       from unnest($2, $3) m(g, q) left join JBGoods j on j.GoodsNo = m.g
                      where not exists (select 1 from CKCurrStore x where x.StoreNo = $1 and x.GoodsNo = m.g)
                     on conflict (StoreNo, GoodsNo) do update
                        set Quantity = coalesce(c.Quantity, 0) + excluded.Quantity,
                            CostPrice = coalesce(excluded.CostPrice, c.CostPrice),
                            Amount = P_Round((coalesce(c.Quantity, 0) + excluded.Quantity)
                                             * coalesce(excluded.CostPrice, c.CostPrice), 2)'
                using store, goods, qty;
        end if;
        return;
    end if;
    with u as (
    update CKCurrStore c
       set Quantity = coalesce(c.Quantity, 0) + case when c.StoreNo = store then m.q else 0 end,
           CostPrice = coalesce(j.CostPrice, c.CostPrice),
           Amount = P_Round((coalesce(c.Quantity, 0) + case when c.StoreNo = store then m.q else 0 end)
                            * coalesce(j.CostPrice, c.CostPrice), 2)
      from unnest(goods, qty) m(g, q)
      -- looked up goods by goods: a few goods among many (offset 0 keeps the planner from a hash join)
      left join lateral (select CostPrice from JBGoods where GoodsNo = m.g offset 0) j on true
     where c.GoodsNo = m.g and (carryCost or c.StoreNo = store)
       and c.GoodsNo = any(goods) -- an index condition: the work grows with the lines, not the stock rows
    returning c.StoreNo)
    select count(*) filter (where u.StoreNo = store) into moved from u;
    -- every goods had its row in the store (the usual case): nothing to add
    if store is null or moved = cardinality(goods) then
        return;
    end if;
    insert into CKCurrStore as c (StoreNo, GoodsNo, Quantity, CostPrice, Amount, LoseQty)
    select store, m.g, m.q, j.CostPrice, P_Round(m.q * j.CostPrice, 2), 0
      from unnest(goods, qty) m(g, q)
      left join lateral (select CostPrice from JBGoods where GoodsNo = m.g offset 0) j on true
     where not exists (select 1 from CKCurrStore x where x.StoreNo = store and x.GoodsNo = m.g)
    on conflict (StoreNo, GoodsNo) do update
       set Quantity = coalesce(c.Quantity, 0) + excluded.Quantity,
           CostPrice = coalesce(excluded.CostPrice, c.CostPrice),
           Amount = P_Round((coalesce(c.Quantity, 0) + excluded.Quantity) * coalesce(excluded.CostPrice, c.CostPrice), 2);
end $$;

-- The first movement (by line position pos) that would take a goods below zero
-- in the store; goods that keep no stock (StoreFlag 1) are never short.
drop function if exists P_FindShortfall(citext, citext[], numeric[], integer[]);
create or replace function P_FindShortfall(store text, goods text[], qty numeric[], pos integer[])
    returns table (GoodsNo text, GoodsName citext, Stock numeric) language sql stable as $$
    select m.g, coalesce(j.GoodsName, m.g), coalesce(c.Quantity, 0)
      from unnest(goods, qty, pos) m(g, q, o)
      left join CKCurrStore c on c.StoreNo = store and c.GoodsNo = m.g
      left join JBGoods j on j.GoodsNo = m.g
     where m.q < 0 and coalesce(c.Quantity, 0) + m.q < 0 and coalesce(j.StoreFlag, 0) <> 1
     order by m.o
     limit 1
$$;

-- The order tables whose progress the postings keep, by JXFlag:
-- 0 purchase order lines' InStoreQty, 1 purchase return order lines' InStoreQty,
-- 2 sales order lines' OutStoreQty, 3 sales return order lines' OutStoreQty;
-- and, by a code of its own (5), the production order lines' issued quantity.
create or replace function P_ProgressTable(kind integer, out master text, out qtyColumn text)
    language plpgsql immutable as $$
begin
    case kind
    when 0 then master := 'JHOrder';   qtyColumn := 'InStoreQty';
    when 1 then master := 'JHReOrder'; qtyColumn := 'InStoreQty';
    when 2 then master := 'XSOrder';   qtyColumn := 'OutStoreQty';
    when 3 then master := 'XSReOrder'; qtyColumn := 'OutStoreQty';
    when 5 then master := 'SCManuOrder'; qtyColumn := 'TakeQuantity';
    else raise exception '订单类型标志无效：%', kind;
    end case;
end $$;

-- Each order of a list once (a bill's lines name their order line by line):
-- thirty copies of one number would make the server plan for thirty orders and
-- read the whole order table instead of its key. Compared by their bytes, as
-- the keys are (db/account/900_key_collation.sql).
drop function if exists P_DistinctOrders(citext[]);
create or replace function P_DistinctOrders(orders text[]) returns text[] language sql immutable as $$
    select array_agg(distinct o collate "C") from unnest(orders) o where o is not null
$$;

-- Locks the master rows of orders (step 2 of the lock order), sorted.
drop function if exists P_LockOrders(integer, citext[]);
create or replace function P_LockOrders(kind integer, orders text[]) returns void language plpgsql as $$
declare
    t record := P_ProgressTable(kind);
begin
    if orders is not null then
        execute format('select 1 from %s where OrderNo = any($1) order by OrderNo for no key update', t.master)
            using P_DistinctOrders(orders);
    end if;
end $$;

-- Adds quantities to the progress column of order lines (orders, serials, qty
-- aligned; qty signed) and sets each purchase or sales order's FinishFlag: 1
-- when every line has reached its quantity, else 0. The orders are locked by
-- the caller (P_LockOrders).
drop function if exists P_AddProgress(integer, citext[], integer[], numeric[]);
create or replace function P_AddProgress(kind integer, orders text[], serials integer[], qty numeric[])
    returns void language plpgsql as $$
declare
    t record := P_ProgressTable(kind);
begin
    if orders is null then
        return;
    end if;
    perform P_CheckFinite(q, '数量', o) from unnest(orders, qty) u(o, q);
    execute format(
        'update %1$sDetail d set %2$s = coalesce(d.%2$s, 0) + x.q
           from (select o, s, sum(q) q from unnest($1, $2, $3) u(o, s, q) group by o, s) x
          where d.OrderNo = x.o and d.SerialNo = x.s', t.master, t.qtyColumn)
        using orders, serials, qty;
    if kind = 5 then
        return;
    end if;
    execute format(
        'update %1$s h set FinishFlag = case when exists (
                select 1 from %1$sDetail d
                 where d.OrderNo = h.OrderNo and abs(coalesce(d.%2$s, 0)) < abs(coalesce(d.Quantity, 0)))
              then 0 else 1 end
          where h.OrderNo = any($1)', t.master, t.qtyColumn)
        using P_DistinctOrders(orders);
end $$;

-- A bill number drawn on the server in the dated scheme (PreNo + YYYYMMDD + "-"
-- + a four-digit daily counter), for bills a procedure generates when the caller
-- has not drawn the number itself. The JBBill row stays locked until the
-- transaction ends.
create or replace function P_NextBillNo(billName citext) returns citext language plpgsql as $$
declare
    pre citext;
    line integer;
    stored date;
    today date := getdate()::date;
begin
    select PreNo, coalesce(BillLine, 0), BillDate::date into pre, line, stored
      from JBBill where JBBill.BillName = P_NextBillNo.billName for update;
    if not found then
        raise exception '未找到该表相关单类型名';
    end if;
    if stored is not null and stored >= today then
        line := line + 1;
    else
        stored := today;
        line := 1;
    end if;
    update JBBill set BillLine = line, BillDate = stored where JBBill.BillName = P_NextBillNo.billName;
    return coalesce(pre, '') || to_char(stored, 'YYYYMMDD') || '-'
           || case when line > 9999 then line::text else lpad(line::text, 4, '0') end;
end $$;
