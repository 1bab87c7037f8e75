-- What names what: the one declaration of the kinds of base record that
-- other rows name, read by the delete guard below and by every save that
-- writes such a row (shell/framework/NamedRecords.h): nothing is left naming
-- a record that is gone.
--
--   * P_GuardedKinds: each kind of base record, its key, the names other
--     rows store that key under besides the key's own, the columns that only
--     look like one, and how the operator is told the record;
--   * a column names a kind when its name is one of the kind's names or ends
--     with one (InStoreNo and OutStoreNo name stores, CGoodsNo goods,
--     InRePayType a settlement account), in any table of the set but the
--     kind's own: documents (the tables with an OrderNo column), other base
--     data (a client's EmployeeNo, a shop's StoreNo), the stock rows. The
--     tables are found in the catalog when a delete happens, so that a table
--     added later is covered at once;
--   * P_GoesWith: the rows naming a record that go with it when it is
--     deleted (a goods' extra barcodes and its own components, a cashier's
--     rights, a stock row that holds nothing);
--   * P_GuardedColumns is the list that results; the guard, the saves, the
--     indexes below and the tests all read it.
--
-- A row names a record as the program's joins match them: in the naming
-- column's own type, so that citext keys match in any letter case and the
-- machine-made keys (text collate "C") byte for byte.
--
-- A record named by anything but what goes with it is refused on delete: a
-- foreign-key violation "该记录已被<what>[<table>]使用，不能删除", what named
-- in the error's detail ("单据[xsreceive]", "职员[jbclient]", "库存[ckcurrstore]").
--
-- Rows an earlier build left naming a record already gone stay as they are:
-- nothing here checks the rows a set holds, only the deletes that come.
--
-- Runs after every table is made (documents of every area included); as an
-- upgrade's script it makes again what it makes and may run again.

drop function if exists P_GuardedColumns();
drop function if exists P_GuardedColumns(name[]);
drop function if exists P_GuardedKinds();

-- The declaration. Names and tables in lower case, as the catalog holds them.
-- Word: the record's kind as the operator is told it; ByCode: told by its
-- code and name ("商品[G9]螺丝刀"), others by their name ("仓库“总仓”").
create or replace function P_GuardedKinds()
returns table (BaseTable name, KeyColumn name, DocNames name[], LookAlikes text[], Word text, ByCode boolean)
    language sql immutable as $$
    values
        -- (the carry-forward's scratch list AA holds bill numbers)
        ('jbgoods'::name, 'goodsno'::name, '{}'::name[], '{aa.goodsno}'::text[], '商品'::text, true),
        ('jbstore', 'storeno', '{}', '{}', '仓库', false),
        ('jbclient', 'clientno', '{}', '{}', '客户', false),
        ('jbsupplier', 'supplierno', '{}', '{}', '供应商', false),
        ('jbemployee', 'employeeno', '{}', '{}', '职员', false),
        ('jbdepartment', 'departmentno', '{}', '{}', '部门', false),
        ('jbexpense', 'expenseno', '{}', '{}', '费用/收入项目', false),
        -- settlement accounts: a bill's RePayType, a transfer's Out- and InRePayType
        ('jbaccountdetail', 'accsubjectno', '{repaytype}', '{}', '结算帐户', false),
        -- a client's, supplier's and account's BankNo is their bank account's number
        ('jbbank', 'bankno', '{}', '{jbclient.bankno,jbsupplier.bankno,jbaccountdetail.bankno}', '银行', false),
        -- the type of an other receipt or issue; the receipts' and
        -- deliveries' InOutTypeNo is their direction (1 in, 2 returned)
        ('jbstinouttype', 'stinouttypeno', '{inouttypeno}', '{ckjhcheck.inouttypeno,ckxscheck.inouttypeno}',
         '收发货类型', false),
        ('qtshop', 'shopno', '{}', '{}', '零售店', false),
        ('qtshoptem', 'shoptemno', '{}', '{}', '柜组', false),
        ('qtcashier', 'cashierno', '{}', '{}', '收银员', false),
        -- cards are named by the number on them; a message's recipient
        -- (SMOrderMember.CardsCode) is a member's, client's or employee's code
        ('qtcards', 'cardscode', '{cardcode}', '{smordermember.cardscode}', '卡', false),
        ('jbbrand', 'brandno', '{}', '{}', '品牌', false)
$$;

-- The rows that go with a record when it is deleted, in the same statement
-- (Unused: only the rows for which it holds; the others keep the record).
-- A stock row holding neither a quantity nor an amount is no use of its goods
-- or its store.
create or replace function P_GoesWith()
returns table (BaseTable name, DocTable name, DocColumn name, Unused text)
    language sql immutable as $$
    values
        ('jbgoods'::name, 'jbgoodsbarcode'::name, 'goodsno'::name, null::text),
        -- its own components; a component of other goods stays
        ('jbgoods', 'jbgoodscombine', 'goodsno', null),
        ('jbgoods', 'ckcurrstore', 'goodsno', 'coalesce(d.quantity, 0) = 0 and coalesce(d.amount, 0) = 0'),
        ('jbstore', 'ckcurrstore', 'storeno', 'coalesce(d.quantity, 0) = 0 and coalesce(d.amount, 0) = 0'),
        ('qtcashier', 'qtcashierright', 'cashierno', null)
$$;

-- How a refusal names a table that names a record, besides documents
-- ("单据") and the kinds' own tables (their word).
create or replace function P_NamingWords()
returns table (DocTable name, Word text)
    language sql immutable as $$
    values ('ckcurrstore'::name, '库存'::text), ('jbgoodscombine', '商品组成'), ('qtaddcardamount', '储值卡冲值'),
           ('jbuser', '操作员'), ('jbgoodsbarcode', '辅助条码'), ('qtcashierright', '收银员权限')
$$;

-- Every column that names a base record (of the tables given, or of all):
-- the kind, the naming table and column, the condition (over the naming row
-- d and a record g) under which the column names the record, whether the
-- table is a document, what the refusal calls it, and whether its rows go
-- with the record (GoesWith: null, they keep it; 'true', all of them go;
-- else the condition under which one goes).
create or replace function P_GuardedColumns(tables name[] default null)
returns table (BaseTable name, KeyColumn name, DocTable name, DocColumn name, Matches text, Document boolean,
               Word text, GoesWith text)
    language sql stable as $$
    select k.BaseTable, k.KeyColumn, d.relname, a.attname,
           case when a.atttypid = ka.atttypid and a.attcollation = ka.attcollation
                then format('d.%I = g.%I', a.attname, k.KeyColumn)
                else format('d.%I = cast(g.%I as %s)%s', a.attname, k.KeyColumn, format_type(a.atttypid, a.atttypmod),
                            coalesce((select format(' collate %I.%I', n.nspname, co.collname)
                                        from pg_type ty, pg_collation co join pg_namespace n on n.oid = co.collnamespace
                                       where ty.oid = a.atttypid and co.oid = a.attcollation
                                         and a.attcollation <> ty.typcollation), ''))
           end,
           doc.is,
           case when doc.is then '单据'
                else coalesce((select w.Word from P_GuardedKinds() w where w.BaseTable = d.relname),
                              (select w.Word from P_NamingWords() w where w.DocTable = d.relname), '资料') end,
           (select coalesce(gw.Unused, 'true') from P_GoesWith() gw
             where gw.BaseTable = k.BaseTable and gw.DocTable = d.relname and gw.DocColumn = a.attname)
      from P_GuardedKinds() k
      cross join lateral (select array_agg('%' || x.n) as endings from unnest(k.KeyColumn || k.DocNames) x(n)) kn
      join pg_class b on b.oid = to_regclass(k.BaseTable::text)
      join pg_attribute ka on ka.attrelid = b.oid and ka.attname = k.KeyColumn
      join pg_class d on d.relnamespace = b.relnamespace and d.relkind in ('r', 'p') and d.oid <> b.oid
      join pg_attribute a on a.attrelid = d.oid and a.attnum > 0 and not a.attisdropped
      cross join lateral (select exists (select 1 from pg_attribute o where o.attrelid = d.oid and o.attname = 'orderno'
                                            and o.attnum > 0 and not o.attisdropped) as is) doc
     where (tables is null or d.relname = any(tables))
       and a.attname::text like any(kn.endings)
       and (d.relname || '.' || a.attname) <> all(k.LookAlikes)
$$;

-- What a save needs to lock what the rows it writes name (the tables given,
-- in lower case): each naming column with its kind, the kind's key and the
-- key's type (as the save's lock compares the values the rows hold), and how
-- the operator is told the record.
create or replace function P_NamedColumns(tables text[])
returns table (DocTable name, DocColumn name, BaseTable name, KeyColumn name, KeyType text, Word text,
               ByCode boolean)
    language sql stable as $$
    select c.DocTable, c.DocColumn, c.BaseTable, c.KeyColumn, format_type(ka.atttypid, null), k.Word, k.ByCode
      from P_GuardedColumns(tables::name[]) c
      join P_GuardedKinds() k on k.BaseTable = c.BaseTable
      join pg_attribute ka on ka.attrelid = to_regclass(c.BaseTable::text) and ka.attname = c.KeyColumn
     order by 1, 2
$$;

-- Runs once a statement over the rows it deleted (the transition table
-- "gone"): first the rows that go with them are deleted, then each naming
-- column is looked up once, through its index, not once a row. Each lookup
-- reads what is committed when it runs (read committed): a save that holds
-- the record's row until it commits is seen by a delete that waited for it.
-- While the set is being emptied (quendo.clearing, P_EmptyingTables) only
-- what goes with the rows is deleted: the tables that name them are emptied
-- too, whatever their order.
create or replace function guard_referenced_delete() returns trigger
    language plpgsql as $$
declare
    r record;
    used boolean;
    clearing boolean := current_setting('quendo.clearing', true) = 'on';
begin
    if not exists (select 1 from gone) then
        return null;
    end if;
    -- what goes with the rows first, every naming table looked up after
    -- what goes from it
    for r in select * from P_GuardedColumns() c where c.BaseTable = TG_TABLE_NAME
              order by c.GoesWith is distinct from 'true', c.Document desc, c.DocTable, c.DocColumn loop
        if r.GoesWith is not null then
            execute format('delete from %1$I.%2$I d using gone g where g.%3$I is not null and %4$s and (%5$s)',
                           TG_TABLE_SCHEMA, r.DocTable, r.KeyColumn, r.Matches, r.GoesWith);
        end if;
        continue when r.GoesWith = 'true' or clearing;
        execute format('select exists (select 1 from gone g where g.%1$I is not null and g.%1$I::text <> %2$L'
                       ' and exists (select 1 from %3$I.%4$I d where %5$s))',
                       r.KeyColumn, '', TG_TABLE_SCHEMA, r.DocTable, r.Matches)
            into used;
        if used then
            raise exception '该记录已被%[%]使用，不能删除', r.Word, r.DocTable
                using errcode = 'foreign_key_violation', detail = format('%s[%s]', r.Word, r.DocTable);
        end if;
    end loop;
    return null;
end $$;

-- Emptying tables as a whole (the system reset, the carry-forward's new set):
-- P_EmptyingTables(true) before the first delete, so that tables naming each
-- other round about (a store's keeper works in a shop of that store) can go
-- in any order; P_EmptyingTables(false, the tables emptied) after the last,
-- which guards the deletes again and takes the names of records gone out of
-- the rows kept (an operator kept keeps no department emptied). Within the
-- caller's transaction. Returns the rows changed.
create or replace function P_EmptyingTables(starting boolean, emptied text[] default '{}') returns integer
    language plpgsql as $$
declare
    r record;
    n integer := 0;
    m integer;
begin
    perform set_config('quendo.clearing', case when starting then 'on' else 'off' end, true);
    if starting then
        return 0;
    end if;
    for r in select c.*, a.attnotnull from P_GuardedColumns() c
               join pg_attribute a on a.attrelid = to_regclass(c.DocTable::text) and a.attname = c.DocColumn
              where c.BaseTable = any(select lower(e) from unnest(emptied) e)
                and c.DocTable <> all(select lower(e) from unnest(emptied) e)
                and c.GoesWith is null and not a.attnotnull loop
        execute format('update %1$I d set %2$I = null where d.%2$I is not null'
                       ' and not exists (select 1 from %3$I g where %4$s)',
                       r.DocTable, r.DocColumn, r.BaseTable, r.Matches);
        get diagnostics m = row_count;
        n := n + m;
    end loop;
    return n;
end $$;

do $$
declare
    t record;
begin
    -- the guard on every kind (and on no table that is not one any more)
    for t in select g.tgrelid::regclass as tab from pg_trigger g where g.tgname = 'guard_delete' loop
        execute format('drop trigger guard_delete on %s', t.tab);
    end loop;
    for t in select to_regclass(k.BaseTable::text) as tab from P_GuardedKinds() k
              where to_regclass(k.BaseTable::text) is not null loop
        execute format('create trigger guard_delete after delete on %s referencing old table as gone '
                       'for each statement execute function guard_referenced_delete()', t.tab);
    end loop;

    -- an index led by every naming column, so that a lookup costs a few
    -- pages whatever the size of the naming table
    for t in select distinct c.DocTable, c.DocColumn from P_GuardedColumns() c
              where not exists (select 1 from pg_index i join pg_attribute a
                                    on a.attrelid = i.indrelid and a.attnum = i.indkey[0]
                                 where i.indrelid = to_regclass(c.DocTable::text) and a.attname = c.DocColumn
                                   and i.indpred is null and i.indexprs is null) loop
        -- named by the server (<table>_<column>_idx, made unique), so that no
        -- other relation's name keeps it from being made
        execute format('create index on %I (%I)', t.DocTable, t.DocColumn);
    end loop;
end $$;
