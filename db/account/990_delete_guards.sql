-- A base record that a document names cannot be deleted: the document would
-- be left pointing at nothing. The refusal is a foreign-key violation
-- ("该记录已被单据[<document table>]使用，不能删除"), which the lists and
-- type trees report as a record already in business use.
--
-- What is guarded comes from one declaration and the catalog:
--   * P_GuardedKinds: each kind of base record documents name, its key, and
--     the names documents store that key under besides the key's own;
--   * documents are the tables with an OrderNo column, found when a delete
--     happens, so that a document table added later is covered at once;
--   * a column of a document names a kind when its name is one of the kind's
--     names or ends with one (InStoreNo and OutStoreNo name stores, CGoodsNo
--     goods, InRePayType a settlement account), unless P_GuardedKinds lists it
--     among the columns that only look like one.
-- P_GuardedColumns is the list that results; the guard, the indexes below and
-- the tests all read it.
--
-- A document names a record as the program's joins match them: in the
-- document column's own type, so that citext keys match in any letter case
-- and the machine-made keys (text collate "C") byte for byte.
--
-- Runs after every table is made (documents of every area included); as an
-- upgrade's script it makes again what it makes and may run again.

-- The declaration. Names and tables in lower case, as the catalog holds them.
create or replace function P_GuardedKinds()
returns table (BaseTable name, KeyColumn name, DocNames name[], LookAlikes text[])
    language sql immutable as $$
    values
        ('jbgoods'::name, 'goodsno'::name, '{}'::name[], '{}'::text[]),
        ('jbstore', 'storeno', '{}', '{}'),
        ('jbclient', 'clientno', '{}', '{}'),
        ('jbsupplier', 'supplierno', '{}', '{}'),
        ('jbemployee', 'employeeno', '{}', '{}'),
        ('jbdepartment', 'departmentno', '{}', '{}'),
        ('jbexpense', 'expenseno', '{}', '{}'),
        -- settlement accounts: a bill's RePayType, a transfer's Out- and InRePayType
        ('jbaccountdetail', 'accsubjectno', '{repaytype}', '{}'),
        ('jbbank', 'bankno', '{}', '{}'),
        -- the type of an other receipt or issue; the receipts' and
        -- deliveries' InOutTypeNo is their direction (1 in, 2 returned)
        ('jbstinouttype', 'stinouttypeno', '{inouttypeno}', '{ckjhcheck.inouttypeno,ckxscheck.inouttypeno}'),
        ('qtshop', 'shopno', '{}', '{}'),
        ('qtshoptem', 'shoptemno', '{}', '{}'),
        ('qtcashier', 'cashierno', '{}', '{}'),
        -- cards are named by the number on them
        ('qtcards', 'cardscode', '{cardcode}', '{}')
$$;

-- Every document column that names a base record: the kind, the document
-- table and column, and the condition (over the document row d and a deleted
-- row g) under which the column names the deleted record.
create or replace function P_GuardedColumns()
returns table (BaseTable name, KeyColumn name, DocTable name, DocColumn name, Matches text)
    language sql stable as $$
    select k.BaseTable, k.KeyColumn, d.relname, a.attname,
           case when a.atttypid = ka.atttypid and a.attcollation = ka.attcollation
                then format('d.%I = g.%I', a.attname, k.KeyColumn)
                else format('d.%I = cast(g.%I as %s)%s', a.attname, k.KeyColumn, format_type(a.atttypid, a.atttypmod),
                            coalesce((select format(' collate %I.%I', n.nspname, co.collname)
                                        from pg_type ty, pg_collation co join pg_namespace n on n.oid = co.collnamespace
                                       where ty.oid = a.atttypid and co.oid = a.attcollation
                                         and a.attcollation <> ty.typcollation), ''))
           end
      from P_GuardedKinds() k
      join pg_class b on b.oid = to_regclass(k.BaseTable::text)
      join pg_attribute ka on ka.attrelid = b.oid and ka.attname = k.KeyColumn
      join pg_class d on d.relnamespace = b.relnamespace and d.relkind in ('r', 'p') and d.oid <> b.oid
      join pg_attribute a on a.attrelid = d.oid and a.attnum > 0 and not a.attisdropped
     where exists (select 1 from pg_attribute o
                    where o.attrelid = d.oid and o.attname = 'orderno' and o.attnum > 0 and not o.attisdropped)
       and exists (select 1 from unnest(k.KeyColumn || k.DocNames) x(n)
                    where right(a.attname, length(x.n)) = x.n)
       and (d.relname || '.' || a.attname) <> all(k.LookAlikes)
$$;

-- Runs once a statement over the rows it deleted (the transition table
-- "gone"): each document column is looked up once, through its index, not
-- once a row. Each lookup reads what is committed when it runs (read
-- committed): a save that holds the record's row until it commits is seen
-- by a delete that waited for it.
create or replace function guard_referenced_delete() returns trigger
    language plpgsql as $$
declare
    r record;
    used boolean;
begin
    if not exists (select 1 from gone) then
        return null;
    end if;
    for r in select * from P_GuardedColumns() c where c.BaseTable = TG_TABLE_NAME order by c.DocTable, c.DocColumn loop
        execute format('select exists (select 1 from gone g where g.%1$I is not null and g.%1$I::text <> %2$L'
                       ' and exists (select 1 from %3$I.%4$I d where %5$s))',
                       r.KeyColumn, '', TG_TABLE_SCHEMA, r.DocTable, r.Matches)
            into used;
        if used then
            raise exception '该记录已被单据[%]使用，不能删除', r.DocTable
                using errcode = 'foreign_key_violation';
        end if;
    end loop;
    return null;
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

    -- an index led by every guarded column, so that a lookup costs a few
    -- pages whatever the size of the document table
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
