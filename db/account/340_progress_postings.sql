-- Order progress: P_UpdateJXOrderFinishi and P_UpdateManuFinishi.

-- Adds (AddFlag 0) or subtracts (AddFlag 1) a quantity to the progress of one
-- order line and sets the order's FinishFlag. JXFlag picks the order:
-- 0 purchase order (InStoreQty), 1 purchase return order (InStoreQty),
-- 2 sales order (OutStoreQty), 3 sales return order (OutStoreQty); 5 (not a
-- value the documents pass) the production order lines' TakeQuantity.
-- A line that does not exist is left alone.
drop function if exists P_UpdateJXOrderFinishi(citext, integer, numeric, integer, integer);
create or replace function P_UpdateJXOrderFinishi(pOrderNo text, pSerialNo integer, pQuantity numeric,
                                                  pAddFlag integer, pJXFlag integer) returns void language plpgsql as $$
begin
    if coalesce(pAddFlag, -1) not in (0, 1) then
        raise exception '增减标志无效：%', pAddFlag;
    end if;
    if coalesce(pOrderNo, '') = '' then
        return;
    end if;
    perform P_LockOrders(pJXFlag, array[pOrderNo]);
    perform P_AddProgress(pJXFlag, array[pOrderNo], array[pSerialNo],
                          array[case when pAddFlag = 0 then 1 else -1 end * coalesce(pQuantity, 0)]);
end $$;

-- The quantity issued to a production-order line (TakeQuantity): AddFlag 1
-- raises it by the quantity, 0 lowers it (the opposite sense to
-- P_UpdateJXOrderFinishi's AddFlag, as the documents pass it; see docs/posting.md).
-- What was issued may not fall below what the order's receipts used of it
-- (UsedQty): a return beyond the issue, or an issue taken back after a receipt
-- consumed it, is refused.
drop function if exists P_UpdateManuFinishi(citext, integer, numeric, integer);
create or replace function P_UpdateManuFinishi(pOrderNo text, pSerialNo integer, pQuantity numeric,
                                               pAddFlag integer) returns void language plpgsql as $$
begin
    if coalesce(pAddFlag, -1) not in (0, 1) then
        raise exception '增减标志无效：%', pAddFlag;
    end if;
    perform P_UpdateJXOrderFinishi(pOrderNo, pSerialNo, pQuantity, 1 - pAddFlag, 5);
    if exists (select 1 from SCManuOrderDetail
                where OrderNo = pOrderNo and SerialNo = pSerialNo
                  and coalesce(TakeQuantity, 0) < coalesce(UsedQty, 0)) then
        raise exception '生产单《%》第%行的领料数量不能小于已耗用数量！', pOrderNo, pSerialNo using errcode = 'QR001';
    end if;
end $$;
