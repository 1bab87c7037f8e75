-- A memory ceiling for one server process (quendo_ceiling.c): the role that
-- creates the extension (the program's login, owner of the account set) may
-- hold its own processes under one; nobody else, the read-only report role
-- included, may call it.
\echo Use "CREATE EXTENSION quendo_ceiling" to load this file. \quit

create function quendo_ceiling_hold(budget bigint) returns bigint
    language c strict volatile parallel unsafe
    as 'MODULE_PATHNAME', 'quendo_ceiling_hold';

comment on function quendo_ceiling_hold(bigint) is
    'holds this server process''s private memory to its present size plus budget bytes until the transaction ends; returns the ceiling in bytes';

revoke all on function quendo_ceiling_hold(bigint) from public;
grant execute on function quendo_ceiling_hold(bigint) to @extowner@;
