-- The scheduled backup's right to run a program on the database server, kept
-- apart from the login of the workstations.
--
-- Run by scripts/setup.sh as the server's superuser on the registry database
-- msdb (psql, with :role the administrator login of ConfigServer.ini); safe
-- to run again, and on a server set up before: the login loses the right it
-- was given then.
--
-- The login's password sits in every workstation's ConfigServer.ini, so the
-- login may not run programs on the server (COPY ... TO PROGRAM). The role
-- quendo_backup may, and logs in nowhere: it owns the one function that runs
-- a backup, quendo_backup.run_backup, which the login (and the scheduler's
-- jobs, which run as the login) may call. The function builds its command
-- from checked values only: the database name as a plain identifier, of a
-- database the caller owns, and a folder of the list quendo_backup.folders,
-- which only the server's administrator changes (as the superuser):
--     insert into quendo_backup.folders(folder) values ('/srv/backups');
-- (a folder the server's account may write, letters, digits, "_", "-", "."
-- and "/" only).
set client_min_messages = error;
-- one run at a time (two runs at once, a set-up and a test say, would
-- change the same catalogue rows at once); the lock ends with the session
do $$ begin perform pg_advisory_lock(hashtext('quendo_backup set-up')); end $$;

select 'create role quendo_backup nologin'
 where not exists (select from pg_roles where rolname = 'quendo_backup') \gexec
-- (and may read the server's socket folder and port, which the command names)
grant pg_execute_server_program, pg_read_all_settings to quendo_backup;
select format('revoke pg_execute_server_program from %I', :'role') \gexec
select format('revoke quendo_backup from %I', :'role') \gexec

create schema if not exists quendo_backup authorization quendo_backup;
revoke create on schema quendo_backup from public;

-- The folders backups may be written to; the default one first.
create table if not exists quendo_backup.folders (
    folder    text primary key check (folder ~ '^/[A-Za-z0-9._/-]*$'),
    isdefault boolean not null default false
);
alter table quendo_backup.folders owner to quendo_backup;
insert into quendo_backup.folders values ('/var/backups/quendo', true) on conflict do nothing;

-- Backs a set up now: "<database>_<yyyymmddhhmmss>.dat" in the folder, written
-- under a temporary name and renamed when complete. Returns the archive's
-- path. The server's own pg_dump runs through its local socket as the
-- server's account: no password travels and the authentication rules stay
-- as they are. Nothing the caller gives reaches the shell unchecked.
create or replace function quendo_backup.run_backup(pDatabaseName text, pFolder text) returns text
language plpgsql security definer set search_path = pg_catalog, pg_temp as $$
declare
    db text := lower(trim(coalesce(pDatabaseName, '')));
    dir text := rtrim(trim(coalesce(pFolder, '')), '/');
    dbOwner oid;
    sock text := trim(split_part(current_setting('unix_socket_directories'), ',', 1));
    bin text := '/usr/lib/postgresql/' || (current_setting('server_version_num')::integer / 10000)::text || '/bin';
    final text;
    part text;
begin
    if db !~ '^[a-z_][a-z0-9_]*$' or length(db) > 63 then
        raise exception '数据库名“%”不是由英文字母、数字和下划线组成的名称，不能备份', pDatabaseName;
    end if;
    select d.datdba into dbOwner from pg_database d where d.datname = db;
    if not found then
        raise exception '数据库“%”不存在，不能备份', db;
    end if;
    -- session_user: the login that called (current_user is this function's owner)
    if not pg_has_role(session_user, dbOwner, 'MEMBER') then
        raise exception '登录名“%”不能备份数据库“%”', session_user, db;
    end if;
    select rtrim(f.folder, '/') into dir from quendo_backup.folders f
     where rtrim(f.folder, '/') = dir or (dir = '' and f.isdefault)
     order by f.isdefault desc limit 1;
    if not found or dir !~ '^/[A-Za-z0-9._/-]*$' then
        raise exception '备份路径“%”不是数据库服务器允许的备份目录（%）', pFolder,
            (select string_agg(f.folder, '、' order by f.isdefault desc, f.folder) from quendo_backup.folders f);
    end if;
    if sock !~ '^/[A-Za-z0-9._/-]*$' then
        raise exception '服务器的连接目录“%”不能用于自动备份', sock;
    end if;
    final := dir || '/' || db || '_' || to_char(clock_timestamp(), 'YYYYMMDDHH24MISS') || '.dat';
    part := final || '.part';
    -- every part is checked to hold no quote: each goes as one word in quotes
    execute format('copy (select 1 where false) to program %L',
                   format('PATH=''%s'':/usr/bin:/bin; pg_dump -Fc -h ''%s'' -p %s -f ''%s'' ''%s'' && mv -f ''%s'' ''%s'' || { rm -f ''%s''; exit 1; }',
                          bin, sock, current_setting('port')::integer, part, db, part, final, part));
    return final;
end $$;
alter function quendo_backup.run_backup(text, text) owner to quendo_backup;
revoke all on function quendo_backup.run_backup(text, text) from public;

select format('grant usage on schema quendo_backup to %I', :'role') \gexec
select format('grant select on quendo_backup.folders to %I', :'role') \gexec
select format('grant execute on function quendo_backup.run_backup(text, text) to %I', :'role') \gexec
