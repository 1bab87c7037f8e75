-- User reports: the administrator's own SELECT texts (XTSqlData of DataType
-- '自定义报表'), run confined: inside udreport.rows, a SECURITY DEFINER
-- function owned by the role quendo_report (scripts/setup.sh makes it; it may
-- only read, and call only the few functions of the set a report needs), in a
-- read-only transaction with a short statement time-out.
-- The program runs this script too when it opens a set that lacks it or holds
-- an earlier revision of it (the comment on schema udreport at the end): keep
-- it re-runnable, and raise the revision with every change of what it grants.

create schema if not exists udreport;

-- A column whose name says it holds a password; quendo_report never reads it.
create or replace function udreport.secret_column(p_name text) returns boolean
language sql immutable as $$ select p_name ~* '(password|psw|pwd)' $$;

-- The set's own functions (not an extension's, such as citext's operators)
-- with whether a report may call them: the compatibility functions report
-- texts are written with, and those the set's views call (a function in a
-- view runs with its reader's rights) unless they may change something. Every
-- other one (the postings, the locks such as P_LockBom, the log) is the
-- program's alone.
create or replace function udreport.set_functions()
returns table (fn oid, signature regprocedure, allowed boolean)
language sql stable as $$
    select p.oid, p.oid::regprocedure,
           p.pronamespace = 'public'::regnamespace
           and (lower(p.proname) in ('isnull', 'getdate', 'datediff', 'dateadd', 'datepart', 'len', 'charindex',
                                     'isnumeric', 'p_round', 'p_rounddiv')
                or (p.provolatile <> 'v' and p.prokind = 'f'
                    and exists (select from pg_depend d join pg_rewrite w on w.oid = d.objid
                                  join pg_class c on c.oid = w.ev_class
                                 where d.classid = 'pg_rewrite'::regclass and d.refclassid = 'pg_proc'::regclass
                                   and d.refobjid = p.oid and c.relnamespace = 'public'::regnamespace)))
      from pg_proc p
     where p.pronamespace in ('public'::regnamespace, 'udreport'::regnamespace)
       and p.oid is distinct from to_regprocedure('udreport.rows(text)')
       and not exists (select from pg_depend e
                        where e.classid = 'pg_proc'::regclass and e.objid = p.oid and e.deptype = 'e')
$$;

-- True when the set is confined: udreport.rows runs as quendo_report, a role
-- that is no superuser and holds no other role, that role reads no secret
-- column and may call no function of the set but those a report may; with
-- p_full also every other column of every table and view, and every function
-- a report may call.
create or replace function udreport.confined(p_full boolean default false) returns boolean
language plpgsql stable as $$
declare
    r oid := (select oid from pg_roles where rolname = 'quendo_report');
begin
    if r is null then
        return false;
    end if;
    if not exists (select from pg_proc p join pg_roles o on o.oid = p.proowner
                    where p.oid = to_regprocedure('udreport.rows(text)') and p.prosecdef
                      and o.oid = r and not o.rolsuper and not o.rolcreaterole and not o.rolbypassrls)
       or exists (select from pg_auth_members m where m.member = r)
       or exists (select from udreport.set_functions() f
                   where case when has_function_privilege(r, f.fn, 'execute') then not f.allowed
                              else p_full and f.allowed end) then
        return false;
    end if;
    return not exists (
        select from pg_attribute a join pg_class c on c.oid = a.attrelid
         where c.relnamespace = 'public'::regnamespace and c.relkind in ('r', 'v', 'm', 'p', 'f')
           and a.attnum > 0 and not a.attisdropped
           and (p_full or udreport.secret_column(a.attname))
           and has_column_privilege(r, c.oid, a.attnum, 'select') = udreport.secret_column(a.attname));
end $$;

-- Confines the set (run by the administrator login, which owns the tables and
-- functions and may hand objects to quendo_report): quendo_report reads every
-- table and view of public but their secret columns, calls only the functions
-- a report may (no one else but their owner calls the others: the program
-- works as the login; a function the login makes later is nobody else's
-- either), and owns udreport.rows. Nothing without the role: a user report
-- then refuses to run.
create or replace function udreport.setup() returns void
language plpgsql as $$
declare
    t record;
    f record;
    cols text;
begin
    if not exists (select from pg_roles where rolname = 'quendo_report') then
        return;
    end if;
    execute 'grant usage on schema public to quendo_report';
    for t in select c.oid, c.relname from pg_class c
              where c.relnamespace = 'public'::regnamespace and c.relkind in ('r', 'v', 'm', 'p', 'f') loop
        execute format('revoke all on public.%I from quendo_report', t.relname);
        if exists (select from pg_attribute a where a.attrelid = t.oid and a.attnum > 0 and not a.attisdropped
                      and udreport.secret_column(a.attname)) then
            select string_agg(quote_ident(a.attname), ', ' order by a.attnum) into cols
              from pg_attribute a where a.attrelid = t.oid and a.attnum > 0 and not a.attisdropped
               and not udreport.secret_column(a.attname);
            if cols is not null then
                execute format('grant select (%s) on public.%I to quendo_report', cols, t.relname);
            end if;
        else
            execute format('grant select on public.%I to quendo_report', t.relname);
        end if;
    end loop;
    execute format('alter default privileges for role %I revoke execute on routines from public', session_user);
    for f in select * from udreport.set_functions() loop
        if f.allowed then
            execute format('grant execute on routine %s to quendo_report', f.signature);
        else
            execute format('revoke execute on routine %s from public, quendo_report', f.signature);
        end if;
    end loop;
    -- the function is made again and handed over; the role may create in
    -- udreport only for that moment
    drop function if exists udreport.rows(text);
    create function udreport.rows(sql text) returns setof record
    language plpgsql security definer set search_path = public, pg_catalog as $f$
    begin
        -- on a line of its own: a comment at the end of the text ends there
        return query execute 'select * from (' || sql || E'\n) as ud';
    end $f$;
    revoke all on function udreport.rows(text) from public;
    execute format('grant execute on function udreport.rows(text) to %I', session_user);
    execute 'grant create on schema udreport to quendo_report';
    alter function udreport.rows(text) owner to quendo_report;
    execute 'revoke create on schema udreport from quendo_report';
end $$;

select udreport.setup();

comment on schema udreport is 'revision 2';

