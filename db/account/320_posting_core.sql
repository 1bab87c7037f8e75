-- Building blocks of the posting procedures (330 to 350). Every posting runs in
-- the caller's transaction and never commits.
--
-- Locks are taken in one fixed order, so that postings running at the same time
-- wait for each other instead of deadlocking:
--   1. the bill being posted (its master row),
--   2. the source orders whose progress moves (master rows, by OrderNo),
--   3. the goods (JBGoods rows, by GoodsNo): holding a goods row is the right to
--      change that goods' cost price and any of its CKCurrStore rows,
--   4. CKCurrStore rows and order lines (under the locks above),
--   5. the numbering row of a bill generated on the server (JBBill),
--   6. supplier and client balances, 7. settlement accounts.
-- Quantities within 1e-9 of zero count as zero.

-- The cost price after a movement, moving weighted average over the stock of
-- all stores:
--   stock   quantity held before the movement, cost its cost price,
--   qty     the quantity moved (positive in, negative out), amount its value.
-- Goods received into no stock (or negative stock) take the price received;
-- a movement that leaves no stock, or would make the price negative or not a
-- number, keeps the cost price as it was.
create or replace function P_NewCostPrice(stock double precision, cost double precision,
                                          qty double precision, amount double precision)
    returns double precision language sql immutable as $$
    select case
           when qty is null or amount is null or abs(qty) <= 1e-9
                or qty in ('NaN', 'Infinity', '-Infinity') or amount in ('NaN', 'Infinity', '-Infinity') then cost
           when qty > 0 and (coalesce(stock, 0) <= 1e-9 or cost is null) then
                case when amount / qty < 0 then cost else amount / qty end
           when coalesce(stock, 0) + qty <= 1e-9 then cost
           when (coalesce(stock, 0) * coalesce(cost, 0) + amount) / (coalesce(stock, 0) + qty) < 0 then cost
           else (coalesce(stock, 0) * coalesce(cost, 0) + amount) / (coalesce(stock, 0) + qty)
           end
$$;

-- The posting state of a bill (its PostedFlag) after this call posts (or takes
-- back) the part: refuses a part already posted, or not posted.
create or replace function P_NextPostedFlag(posted integer, part integer, posting boolean)
    returns integer language plpgsql immutable as $$
begin
    if posting and coalesce(posted, 0) & part <> 0 then
        raise exception '该单已审核，不能再次审核。';
    end if;
    if not posting and coalesce(posted, 0) & part = 0 then
        raise exception '该单未审核，不能反审核。';
    end if;
    return case when posting then coalesce(posted, 0) | part else coalesce(posted, 0) & ~part end;
end $$;

-- Locks the goods rows (step 3 of the lock order), always sorted by GoodsNo.
create or replace function P_LockGoods(goods citext[]) returns void language plpgsql as $$
begin
    perform 1 from JBGoods where GoodsNo = any(goods) order by GoodsNo for no key update;
end $$;

-- Folds movements into the goods' cost prices and carries the new prices into
-- the store rows of those goods (CostPrice, Amount = Quantity x CostPrice);
-- the rows of skipStore are left to the stock movement that follows.
-- goods are distinct; qty signed (in positive); amount = qty x price. Runs
-- before the stock moves, with the goods locked.
create or replace function P_FoldCost(goods citext[], qty double precision[], amount double precision[],
                                      skipStore citext default null)
    returns void language plpgsql as $$
begin
    update JBGoods j
       set CostPrice = P_NewCostPrice(s.stock, j.CostPrice, m.q, m.a)
      from unnest(goods, qty, amount) m(g, q, a)
      left join lateral (select sum(c.Quantity) stock from CKCurrStore c where c.GoodsNo = m.g) s on true
     where j.GoodsNo = m.g;
    update CKCurrStore c
       set CostPrice = j.CostPrice, Amount = coalesce(c.Quantity, 0) * j.CostPrice
      from JBGoods j
     where j.GoodsNo = c.GoodsNo and c.GoodsNo = any(goods) and j.CostPrice is not null
       and c.StoreNo is distinct from skipStore;
end $$;

-- Moves stock in one store: qty signed (in positive), goods distinct, locked.
-- A missing row is created; the row's value follows the goods' cost price.
create or replace function P_MoveStock(store citext, goods citext[], qty double precision[])
    returns void language plpgsql as $$
begin
    insert into CKCurrStore as c (StoreNo, GoodsNo, Quantity, CostPrice, Amount, LoseQty)
    select store, m.g, m.q, j.CostPrice, m.q * j.CostPrice, 0
      from unnest(goods, qty) m(g, q) left join JBGoods j on j.GoodsNo = m.g
    on conflict (StoreNo, GoodsNo) do update
       set Quantity = coalesce(c.Quantity, 0) + excluded.Quantity,
           CostPrice = coalesce(excluded.CostPrice, c.CostPrice),
           Amount = (coalesce(c.Quantity, 0) + excluded.Quantity) * coalesce(excluded.CostPrice, c.CostPrice);
end $$;

-- The first movement (by line position pos) that would take a goods below zero
-- in the store; goods that keep no stock (StoreFlag 1) are never short.
create or replace function P_FindShortfall(store citext, goods citext[], qty double precision[], pos integer[])
    returns table (GoodsNo citext, GoodsName citext, Stock double precision) language sql stable as $$
    select m.g, coalesce(j.GoodsName, m.g), coalesce(c.Quantity, 0)
      from unnest(goods, qty, pos) m(g, q, o)
      left join CKCurrStore c on c.StoreNo = store and c.GoodsNo = m.g
      left join JBGoods j on j.GoodsNo = m.g
     where m.q < 0 and coalesce(c.Quantity, 0) + m.q < -1e-9 and coalesce(j.StoreFlag, 0) <> 1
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

-- Locks the master rows of orders (step 2 of the lock order), sorted.
create or replace function P_LockOrders(kind integer, orders citext[]) returns void language plpgsql as $$
declare
    t record := P_ProgressTable(kind);
begin
    if orders is not null then
        execute format('select 1 from %s where OrderNo = any($1) order by OrderNo for no key update', t.master)
            using orders;
    end if;
end $$;

-- Adds quantities to the progress column of order lines (orders, serials, qty
-- aligned; qty signed) and sets each purchase or sales order's FinishFlag: 1
-- when every line has reached its quantity, else 0. The orders are locked by
-- the caller (P_LockOrders).
create or replace function P_AddProgress(kind integer, orders citext[], serials integer[], qty double precision[])
    returns void language plpgsql as $$
declare
    t record := P_ProgressTable(kind);
begin
    if orders is null then
        return;
    end if;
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
                 where d.OrderNo = h.OrderNo and abs(coalesce(d.%2$s, 0)) < abs(coalesce(d.Quantity, 0)) - 1e-9)
              then 0 else 1 end
          where h.OrderNo = any($1)', t.master, t.qtyColumn)
        using orders;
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
