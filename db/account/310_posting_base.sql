-- The base-data columns that the postings change or read. The tables belong to
-- the base-data modules; here each is created with its key only and the posting
-- columns are added when missing.

-- Goods: CostPrice is the moving weighted average cost of the goods over all
-- stores; LastBuyPrice/LastBuyDate are stamped by audited purchase receipts;
-- StoreFlag 1 marks goods that keep no stock (never refused for negative stock).
create table if not exists JBGoods (GoodsNo text collate "C" primary key);
alter table JBGoods
    add column if not exists GoodsCode citext, add column if not exists GoodsName citext,
    add column if not exists CostPrice t_price, add column if not exists LastBuyPrice t_price,
    add column if not exists LastBuyDate timestamp, add column if not exists StoreFlag smallint default 0,
    add column if not exists StopFlag smallint default 0, add column if not exists CombineFlag smallint default 0;

create table if not exists JBStore (StoreNo text collate "C" primary key);
alter table JBStore add column if not exists StoreCode citext, add column if not exists StoreName citext;

-- Payable to a supplier (NeedPay) and the prepayment held by it (AdvanceAmount).
create table if not exists JBSupplier (SupplierNo text collate "C" primary key);
alter table JBSupplier
    add column if not exists SupplierCode citext, add column if not exists SupplierName citext,
    add column if not exists NeedPay t_money default 0, add column if not exists AdvanceAmount t_money default 0;

-- Receivable from a client (NeedRecive) and its prepayment (AdvanceAmount).
create table if not exists JBClient (ClientNo text collate "C" primary key);
alter table JBClient
    add column if not exists ClientCode citext, add column if not exists ClientName citext,
    add column if not exists NeedRecive t_money default 0, add column if not exists AdvanceAmount t_money default 0;

-- Settlement accounts: Amount is the balance; a document's RePayType names AccSubjectNo.
create table if not exists JBAccountDetail (AccSubjectNo citext primary key);
alter table JBAccountDetail
    add column if not exists AccSubjectCode citext, add column if not exists AccSubjectName citext,
    add column if not exists Amount t_money default 0;

-- Current stock per store and goods. Quantity changes only through the stock
-- procedures; CostPrice is the goods' cost price (the same in every store) and
-- Amount = Quantity x CostPrice; LoseQty sums what loss bills wrote off.
create table if not exists CKCurrStore (StoreNo text collate "C" not null, GoodsNo text collate "C" not null, primary key (StoreNo, GoodsNo));
alter table CKCurrStore
    add column if not exists Quantity t_qty default 0, add column if not exists CostPrice t_price,
    add column if not exists Amount t_money, add column if not exists LoseQty t_qty default 0;

-- The stock procedures insert-or-update by store and goods: make sure a unique
-- key on the pair exists whoever created the table.
do $$
begin
    if not exists (
        select 1 from pg_index i
        where i.indrelid = 'ckcurrstore'::regclass and i.indisunique and i.indnatts = 2
          and (select array_agg(a.attname::text order by a.attname)
                 from pg_attribute a where a.attrelid = i.indrelid and a.attnum = any(i.indkey))
              = array['goodsno', 'storeno']) then
        create unique index CKCurrStore_StoreGoods on CKCurrStore (StoreNo, GoodsNo);
    end if;
end $$;
create index if not exists CKCurrStore_GoodsNo on CKCurrStore (GoodsNo);
