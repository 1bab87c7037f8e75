-- User reports: the administrator's own SELECT texts (XTSqlData of DataType
-- '自定义报表'), run confined: inside udreport.rows, a SECURITY DEFINER
-- function owned by the role quendo_report (scripts/setup.sh makes it; it may
-- only read, and call only the few functions of the set a report needs), in a
-- read-only transaction with a short statement time-out.
-- The program runs this script too when it opens a set that lacks it or holds
-- an earlier revision of it (the comment on schema udreport at the end): keep
-- it re-runnable, and raise the revision with every change of what it grants.

create schema if not exists udreport;

-- The memory ceiling of a report's server process: the server extension
-- quendo_ceiling (db/ceiling; scripts/setup.sh builds it and installs it into
-- the local server). Where the server has it the set gets it, created by the
-- login, the only role that may call it; a set without it (a server set up
-- otherwise) runs its reports under the runner's counts instead.
do $$
begin
    if exists (select from pg_available_extensions where name = 'quendo_ceiling')
       and not exists (select from pg_extension where extname = 'quendo_ceiling') then
        create extension quendo_ceiling schema public;
    end if;
exception when insufficient_privilege then
    null; -- a login that may not create it in this set: the counts hold
end $$;

-- Holds this server process's private memory to its present size plus
-- p_budget bytes until the transaction ends (quendo_ceiling_hold) and returns
-- that ceiling in bytes; null where the set lacks the extension or the login
-- may not call it. Meanwhile the process's messages are cut to a few KB.
create or replace function udreport.hold(p_budget bigint) returns bigint
language plpgsql volatile as $$
begin
    if to_regprocedure('public.quendo_ceiling_hold(bigint)') is null then
        return null;
    end if;
    if not has_function_privilege('public.quendo_ceiling_hold(bigint)', 'execute') then
        return null;
    end if;
    return public.quendo_ceiling_hold(p_budget);
end $$;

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

-- Why the set is not confined, in the operator's words with what mends it
-- (null when it is): udreport.rows must run as quendo_report, a role that is
-- no superuser and holds no other role, that reads no secret column and may
-- call no function of the set but those a report may; with p_full also every
-- other column of every table and view, and every function a report may
-- call, and the memory ceiling where the server offers it. With p_revision
-- the set-up must be of that revision (a program
-- bringing another one confines the set again when it opens it).
create or replace function udreport.unconfined(p_full boolean default false, p_revision text default null)
returns text
language plpgsql stable as $$
declare
    r oid := (select oid from pg_roles where rolname = 'quendo_report');
    names text[];
begin
    if r is null then
        return '缺少只读报表角色，请重新运行安装程序！';
    end if;
    if p_revision is not null
       and obj_description('udreport'::regnamespace, 'pg_namespace') is distinct from p_revision then
        return '帐套的报表权限设置不是本程序的版本，请重新打开帐套！';
    end if;
    select array_agg(x) into names from (
        select '超级用户' as x from pg_roles where oid = r and rolsuper
        union all select '可创建角色' from pg_roles where oid = r and rolcreaterole
        union all select '可绕过行级安全' from pg_roles where oid = r and rolbypassrls
        union all select '属于角色' || g.rolname from pg_auth_members m join pg_roles g on g.oid = m.roleid
                   where m.member = r) s;
    if names is not null then
        return format('只读报表角色quendo_report有多余的权限（%s），请重新运行安装程序！', array_to_string(names, '、'));
    end if;
    if not exists (select from pg_proc p
                    where p.oid = to_regprocedure('udreport.rows(text)') and p.prosecdef and p.proowner = r) then
        return '报表函数udreport.rows已被改动，请重新打开帐套！';
    end if;
    select array_agg(f.signature::text order by f.signature::text) into names
      from udreport.set_functions() f
     where not f.allowed and has_function_privilege(r, f.fn, 'execute');
    if names is not null then
        return format('函数%s%s可被只读报表角色调用（已授权给它或所有人），请重新打开帐套！',
                      array_to_string(names[1:3], '、'),
                      case when cardinality(names) > 3 then format('等%s个', cardinality(names)) else '' end);
    end if;
    select array_agg(format('%s.%s', c.relname, a.attname) order by c.relname, a.attnum) into names
      from pg_attribute a join pg_class c on c.oid = a.attrelid
     where c.relnamespace = 'public'::regnamespace and c.relkind in ('r', 'v', 'm', 'p', 'f')
       and a.attnum > 0 and not a.attisdropped and udreport.secret_column(a.attname)
       and has_column_privilege(r, c.oid, a.attnum, 'select');
    if names is not null then
        return format('只读报表角色可以读取密码列%s%s，请重新打开帐套！',
                      array_to_string(names[1:3], '、'),
                      case when cardinality(names) > 3 then format('等%s个', cardinality(names)) else '' end);
    end if;
    -- a set made or confined where the server lacked the memory ceiling gets
    -- it at its next opening once the server has it
    if p_full and exists (select from pg_available_extensions where name = 'quendo_ceiling')
       and not exists (select from pg_extension where extname = 'quendo_ceiling') then
        return '帐套缺少服务器的内存上限扩展（quendo_ceiling），请重新打开帐套！';
    end if;
    if p_full and (exists (select from udreport.set_functions() f
                            where f.allowed and not has_function_privilege(r, f.fn, 'execute'))
                   or exists (select from pg_attribute a join pg_class c on c.oid = a.attrelid
                               where c.relnamespace = 'public'::regnamespace and c.relkind in ('r', 'v', 'm', 'p', 'f')
                                 and a.attnum > 0 and not a.attisdropped and not udreport.secret_column(a.attname)
                                 and not has_column_privilege(r, c.oid, a.attnum, 'select'))) then
        return '帐套有尚未授权给只读报表角色的表、列或函数，请重新打开帐套！';
    end if;
    return null;
end $$;

-- True when the set is confined (udreport.unconfined gives no reason).
create or replace function udreport.confined(p_full boolean default false) returns boolean
language sql stable as $$ select udreport.unconfined(p_full) is null $$;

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
    declare
        -- on a line of its own: a comment at the end of the text ends there
        query text := 'select * from (' || sql || E'\n) as ud';
        plan jsonb;
    begin
        -- A hash the server cannot spill to disk (that of an IN or NOT IN
        -- subquery, or of an INTERSECT or EXCEPT) holds every row of its
        -- input in this process's memory, however the planner misjudged
        -- their number: refused over a join, whose rows grow as the product
        -- of its sides (over a table or a VALUES list they are as many as
        -- those hold). Under a memory ceiling (udreport.hold) the process
        -- cannot grow beyond it whatever the hash holds: the text is planned
        -- once, and runs.
        if current_setting('quendo_ceiling.held', true) is distinct from 'on' then
            execute 'explain (format json, costs off) ' || query into plan;
        end if;
        if plan is not null and exists (select from jsonb_path_query(plan, 'strict $.**') n
                    where jsonb_typeof(n) = 'object'
                      and (n ->> 'Subplan Name' in (select 'SubPlan ' || m[1]
                                                      from regexp_matches(plan::text, 'hashed SubPlan (\d+)', 'g') m)
                           or (n ->> 'Node Type' = 'SetOp' and n ->> 'Strategy' = 'Hashed'))
                      and jsonb_path_exists(n, 'lax $.**."Node Type" ? (@ == "Nested Loop" || @ == "Merge Join" || @ == "Hash Join")'))
        then
            raise exception '自定义报表不能对多表连接的结果用IN或NOT IN子查询（或INTERSECT、EXCEPT）：它们要整个放在服务器的内存中，请改用EXISTS或NOT EXISTS';
        end if;
        return query execute query;
    end $f$;
    revoke all on function udreport.rows(text) from public;
    execute format('grant execute on function udreport.rows(text) to %I', session_user);
    execute 'grant create on schema udreport to quendo_report';
    alter function udreport.rows(text) owner to quendo_report;
    execute 'revoke create on schema udreport from quendo_report';
end $$;

select udreport.setup();

comment on schema udreport is 'revision 4';

