-- Machine-made keys compared by their bytes.
--
-- The database's own collation is ICU (Chinese order for names), and its
-- character columns are citext, whose comparisons and hashes fold both sides
-- to lower case under that collation (ICU's case mapping, whatever the
-- column's own collation). Bill numbers, goods, store, client and supplier
-- numbers are made by the program (organisation sign, date, serial), so
-- their keys are declared `text collate "C"`: not folded, compared and
-- ordered by their bytes, so that no lookup, join, lock order or index of the
-- postings calls ICU. Where an operator types such a number (the bill finder,
-- the conditions of the query windows, the pickers) the statement that path
-- sends compares without letter case itself (docs/posting.md "Keys compared
-- by their bytes"). A comparison of such a key with a citext value (a
-- parameter, a PL/pgSQL variable, a column of another kind) is made as text
-- in "C": citext becomes text implicitly, and an explicit collation beats the
-- database's default. Codes, names and pinyin codes, which operators type and
-- search, stay citext in the database's collation.
--
-- This script runs last when the template is built and, as an upgrade's table
-- script, on a set made by an earlier build (keys citext, in the database's
-- collation or in "C"); it changes only columns not yet `text collate "C"`,
-- so it may run again. New tables declare such keys `text collate "C"`
-- themselves (the script catches any that do not).

drop function if exists P_SetColumnCollation(text[], name);

-- Sets the type and collation of every column of the account set's tables
-- named in cols (lower case) whose type has a collation and whose type or
-- collation differs: the views over those columns (and the views over them)
-- are dropped and made again with their owners, options, grants and
-- comments, the foreign keys from and to them dropped and made again, and
-- the changed tables' statistics taken again. Between the
-- character types (citext, text, varchar) only the indexes are rebuilt, the
-- rows stay as they are. Returns the number of columns changed.
create or replace function P_SetColumnType(cols text[], typ regtype, coll name) returns integer
    language plpgsql as $$
declare
    target oid := (select c.oid from pg_collation c
                    where c.collname = coll and c.collnamespace = 'pg_catalog'::regnamespace);
    v record;
    t record;
    n integer;
begin
    if target is null then
        raise exception '排序规则 % 不存在', coll;
    end if;
    if to_regclass('pg_temp.q_collcols') is not null then
        drop table if exists pg_temp.q_collcols, pg_temp.q_collviews, pg_temp.q_collfks;
    end if;
    create temp table q_collcols on commit drop as
    select a.attrelid, a.attnum, a.attname
      from pg_attribute a join pg_class c on c.oid = a.attrelid
     where c.relnamespace = 'public'::regnamespace and c.relkind in ('r', 'p')
       and lower(a.attname) = any(cols) and a.attnum > 0 and not a.attisdropped
       and a.attcollation <> 0 and (a.attcollation <> target or a.atttypid <> typ);
    get diagnostics n = row_count;
    if n = 0 then
        return 0;
    end if;

    -- the views over the columns, and over those views, each with the length
    -- of its longest path from a column: dropped longest first, made again
    -- shortest first
    create temp table q_collviews on commit drop as
    with recursive dep(oid, depth) as (
        select r.ev_class, 1
          from pg_depend d join pg_rewrite r on r.oid = d.objid
         where d.classid = 'pg_rewrite'::regclass and d.refclassid = 'pg_class'::regclass
           and ((d.refobjid, d.refobjsubid) in (select attrelid, attnum from q_collcols)
                or d.refobjsubid = 0 and d.refobjid in (select attrelid from q_collcols))
           and r.ev_class <> d.refobjid
        union
        select r.ev_class, dep.depth + 1
          from dep join pg_depend d on d.refobjid = dep.oid and d.refclassid = 'pg_class'::regclass
          join pg_rewrite r on r.oid = d.objid and d.classid = 'pg_rewrite'::regclass
         where r.ev_class <> dep.oid)
    select c.oid, c.relkind, n.nspname, c.relname, pg_get_viewdef(c.oid) def, c.reloptions,
           pg_get_userbyid(c.relowner) owner, c.relacl, obj_description(c.oid, 'pg_class') note,
           (select array_agg(a.attname order by a.attnum) from pg_attribute a
             where a.attrelid = c.oid and a.attnum > 0 and col_description(c.oid, a.attnum) is not null) notedcols,
           (select array_agg(col_description(c.oid, a.attnum) order by a.attnum) from pg_attribute a
             where a.attrelid = c.oid and a.attnum > 0 and col_description(c.oid, a.attnum) is not null) colnotes,
           max(dep.depth) depth
      from dep join pg_class c on c.oid = dep.oid join pg_namespace n on n.oid = c.relnamespace
     group by c.oid, n.nspname;

    -- what would be lost by making a view again from its text is refused
    for v in select q.relname from q_collviews q
              where q.relkind <> 'v'
                 or exists (select 1 from pg_trigger g where g.tgrelid = q.oid)
                 or exists (select 1 from pg_rewrite r where r.ev_class = q.oid and r.rulename <> '_RETURN')
                 or exists (select 1 from pg_attrdef d where d.adrelid = q.oid)
                 or exists (select 1 from pg_attribute a where a.attrelid = q.oid and a.attacl is not null) loop
        raise exception '视图 % 不能重建（物化视图、触发器、规则、默认值或列权限），请先删除', v.relname;
    end loop;

    for v in select * from q_collviews order by depth desc, oid desc loop
        execute format('drop view %I.%I', v.nspname, v.relname);
    end loop;

    -- the foreign keys from or to the columns: while one side is changed and
    -- the other not yet, the two types may have no equality to check them
    -- by, so they are dropped and made again from their definitions
    create temp table q_collfks on commit drop as
    select k.conrelid, k.conname, pg_get_constraintdef(k.oid) def
      from pg_constraint k
     where k.contype = 'f'
       and (exists (select 1 from q_collcols q where q.attrelid = k.conrelid and q.attnum = any(k.conkey))
            or exists (select 1 from q_collcols q where q.attrelid = k.confrelid and q.attnum = any(k.confkey)));
    for t in select * from q_collfks loop
        execute format('alter table %s drop constraint %I', t.conrelid::regclass, t.conname);
    end loop;

    for t in select attrelid, string_agg(format('alter column %I type %s collate %I', attname, typ::text, coll), ', '
                                         order by attnum) alters
               from q_collcols group by attrelid loop
        execute format('alter table %s %s', t.attrelid::regclass, t.alters);
    end loop;

    for t in select * from q_collfks loop
        execute format('alter table %s add constraint %I %s', t.conrelid::regclass, t.conname, t.def);
    end loop;

    for v in select * from q_collviews order by depth, oid loop
        execute format('create view %I.%I%s as %s', v.nspname, v.relname,
                       case when v.reloptions is null then ''
                            else ' with (' || array_to_string(v.reloptions, ', ') || ')' end,
                       v.def);
        execute format('alter view %I.%I owner to %I', v.nspname, v.relname, v.owner);
        if v.relacl is not null then
            execute format('revoke all on %I.%I from %I', v.nspname, v.relname, v.owner);
            for t in select a.privilege_type, case when a.grantee = 0 then 'public'
                                                  else quote_ident(pg_get_userbyid(a.grantee)) end grantee,
                            a.is_grantable
                       from aclexplode(v.relacl) a loop
                execute format('grant %s on %I.%I to %s%s', t.privilege_type, v.nspname, v.relname, t.grantee,
                               case when t.is_grantable then ' with grant option' else '' end);
            end loop;
        end if;
        if v.note is not null then
            execute format('comment on view %I.%I is %L', v.nspname, v.relname, v.note);
        end if;
        for i in 1 .. coalesce(cardinality(v.notedcols), 0) loop
            execute format('comment on column %I.%I.%I is %L', v.nspname, v.relname, v.notedcols[i], v.colnotes[i]);
        end loop;
    end loop;

    for t in select distinct attrelid from q_collcols loop
        execute format('analyze %s', t.attrelid::regclass);
    end loop;
    return n;
end $$;

select P_SetColumnType(array[
    -- bill numbers and the bills' references to each other
    'orderno', 'billorderno', 'relatedorderno', 'relateorderno', 'returnorderno', 'payorderno',
    'jhpayorderno', 'xsreceiveorderno', 'ckjhcheckorderno', 'ckxscheckorderno',
    'manuorderno', 'mplanorderno', 'wholeorderno', 'pdorderno', 'pdrelateorderno',
    -- goods, stores, clients and suppliers
    'goodsno', 'cgoodsno', 'storeno', 'instoreno', 'outstoreno', 'clientno', 'supplierno'], 'text', 'C');
