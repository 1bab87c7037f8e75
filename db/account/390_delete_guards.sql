-- A base record that a document names cannot be deleted: the document would
-- be left pointing at nothing. Documents are the tables with an OrderNo
-- column; the guard looks them up when a delete happens, so documents added
-- later are covered as well. The refusal is a foreign-key violation, which the
-- lists report as a record already in business use.
create or replace function guard_referenced_delete() returns trigger
    language plpgsql as $$
declare
    key_col text := lower(TG_ARGV[0]);
    col text;
    t record;
    used boolean;
begin
    -- Runs once a statement over the rows it deleted (the transition table
    -- "gone"), so that deleting many records looks each document table up
    -- once, not once a row. TG_ARGV[0]: the key column of the deleted rows;
    -- the others: the columns under which documents store that key.
    for i in 1 .. TG_NARGS - 1 loop
        col := lower(TG_ARGV[i]);
        for t in
            select c.table_name
              from information_schema.columns c
             where c.table_schema = current_schema() and c.column_name = col
               and c.table_name <> TG_TABLE_NAME
               and exists (select 1 from information_schema.columns o
                            where o.table_schema = c.table_schema and o.table_name = c.table_name
                              and o.column_name = 'orderno')
        loop
            execute format('select exists (select 1 from %I d join gone g on d.%I::text = g.%I::text'
                           ' where g.%I is not null and g.%I::text <> %L)',
                           t.table_name, col, key_col, key_col, key_col, '')
                into used;
            if used then
                raise exception '该记录已被单据[%]使用，不能删除', t.table_name
                    using errcode = 'foreign_key_violation';
            end if;
        end loop;
    end loop;
    return null;
end $$;

do $$
declare
    g record;
begin
    for g in
        select * from (values
            ('jbclient', 'ClientNo', array['ClientNo']),
            ('jbsupplier', 'SupplierNo', array['SupplierNo']),
            ('jbgoods', 'GoodsNo', array['GoodsNo']),
            ('jbstore', 'StoreNo', array['StoreNo', 'InStoreNo', 'OutStoreNo']),
            ('jbemployee', 'EmployeeNo', array['EmployeeNo']),
            ('jbexpense', 'ExpenseNo', array['ExpenseNo']),
            ('jbaccountdetail', 'AccSubjectNo', array['RePayType', 'OutRePayType', 'InRePayType'])
        ) as v(tab, keycol, cols)
    loop
        if to_regclass(g.tab) is not null then
            execute format('drop trigger if exists guard_delete on %I', g.tab);
            execute format('create trigger guard_delete after delete on %I referencing old table as gone '
                           'for each statement '
                           'execute function guard_referenced_delete(%s)',
                           g.tab, (select string_agg(quote_literal(x), ',') from unnest(g.keycol || g.cols) x));
        end if;
    end loop;
end $$;
