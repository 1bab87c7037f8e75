-- The change counter of the metadata a window reads as it opens.
--
-- A workstation keeps the rights, SQL texts, column rows and print templates
-- it read (shell/framework, fw::ReadAhead) with the stamp they were read at,
-- and at the next opening asks for the rows only when the stamp moved. The
-- stamp is one row's counter, moved by a statement trigger on every table
-- those reads take their rows from, in the writing transaction itself: the new
-- stamp becomes visible with the rows it stands for, never before them.
-- Writes of JBUser that no read of metadata looks at (a password) leave it.
--
-- P_MetaStamp() is the counter with the database's own oid: a set restored or
-- made again under the same name is another database, and nothing kept of the
-- one before is taken for it.
--
-- Runs after the tables are made; as an upgrade's table script it makes what
-- is missing and may run again.

create table if not exists XTMetaCounter (
    Counter bigint not null
);
insert into XTMetaCounter (Counter) select 0 where not exists (select 1 from XTMetaCounter);

create or replace function P_MetaChanged() returns trigger
    language plpgsql as $$
begin
    update XTMetaCounter set Counter = Counter + 1;
    return null;
end $$;

create or replace function P_MetaStamp() returns text
    language sql stable as $$
    select c.Counter || '.' || d.oid from XTMetaCounter c, pg_database d where d.datname = current_database()
$$;

do $$
declare
    t text;
begin
    foreach t in array array['xtmodule', 'xtopright', 'xtsysright', 'xtsqldata', 'xtsqlfield', 'xtreport'] loop
        execute format('create or replace trigger %I after insert or update or delete or truncate on %I '
                       'for each statement execute function P_MetaChanged()', t || '_meta', t);
    end loop;
end $$;

create or replace trigger jbuser_meta after insert or delete or truncate on JBUser
    for each statement execute function P_MetaChanged();
create or replace trigger jbuser_meta_columns after update of UserNo, UserCode, UserName, SystemFlag on JBUser
    for each statement execute function P_MetaChanged();
