-- Extensions and the small set of functions that let the code keep the
-- spelling operators and report writers are used to. Every account set has them.
create extension if not exists citext;

-- isnull(a, b): the first value that is not null
create or replace function isnull(a anycompatible, b anycompatible) returns anycompatible
    language sql immutable as 'select coalesce(a, b)';

-- getdate(): the server clock at the start of the statement (not frozen for the
-- whole transaction, as now() would be)
create or replace function getdate() returns timestamp
    language sql stable as 'select statement_timestamp()::timestamp';

-- datediff(part, start, end): how many part boundaries lie between the two
-- moments (weeks start on Sunday)
create or replace function datediff(part text, s timestamp, e timestamp) returns integer
    language plpgsql immutable as $$
begin
    if s is null or e is null then
        return null;
    end if;
    case lower(part)
    when 'day', 'dd', 'd', 'dayofyear', 'dy', 'y' then
        return e::date - s::date;
    when 'month', 'mm', 'm' then
        return (extract(year from e) - extract(year from s))::int * 12
             + (extract(month from e) - extract(month from s))::int;
    when 'year', 'yy', 'yyyy' then
        return (extract(year from e) - extract(year from s))::int;
    when 'quarter', 'qq', 'q' then
        return (extract(year from e) - extract(year from s))::int * 4
             + (extract(quarter from e) - extract(quarter from s))::int;
    when 'week', 'wk', 'ww' then
        return ((e::date - extract(dow from e)::int) - (s::date - extract(dow from s)::int)) / 7;
    when 'hour', 'hh' then
        return (extract(epoch from date_trunc('hour', e) - date_trunc('hour', s)) / 3600)::int;
    when 'minute', 'mi', 'n' then
        return (extract(epoch from date_trunc('minute', e) - date_trunc('minute', s)) / 60)::int;
    when 'second', 'ss', 's' then
        return extract(epoch from date_trunc('second', e) - date_trunc('second', s))::int;
    else
        raise exception 'datediff: 不支持的日期部分 %', part;
    end case;
end $$;

-- dateadd(part, n, d)
create or replace function dateadd(part text, n integer, d timestamp) returns timestamp
    language plpgsql immutable as $$
begin
    case lower(part)
    when 'day', 'dd', 'd', 'dayofyear', 'dy', 'y', 'weekday', 'dw' then return d + make_interval(days => n);
    when 'month', 'mm', 'm' then return d + make_interval(months => n);
    when 'year', 'yy', 'yyyy' then return d + make_interval(years => n);
    when 'quarter', 'qq', 'q' then return d + make_interval(months => 3 * n);
    when 'week', 'wk', 'ww' then return d + make_interval(weeks => n);
    when 'hour', 'hh' then return d + make_interval(hours => n);
    when 'minute', 'mi', 'n' then return d + make_interval(mins => n);
    when 'second', 'ss', 's' then return d + make_interval(secs => n);
    else raise exception 'dateadd: 不支持的日期部分 %', part;
    end case;
end $$;

-- datepart(part, d)
create or replace function datepart(part text, d timestamp) returns integer
    language plpgsql immutable as $$
begin
    case lower(part)
    when 'year', 'yy', 'yyyy' then return extract(year from d)::int;
    when 'quarter', 'qq', 'q' then return extract(quarter from d)::int;
    when 'month', 'mm', 'm' then return extract(month from d)::int;
    when 'dayofyear', 'dy', 'y' then return extract(doy from d)::int;
    when 'day', 'dd', 'd' then return extract(day from d)::int;
    when 'week', 'wk', 'ww' then return ((extract(doy from d)::int + extract(dow from date_trunc('year', d))::int - 1) / 7) + 1;
    when 'weekday', 'dw' then return extract(dow from d)::int + 1;
    when 'hour', 'hh' then return extract(hour from d)::int;
    when 'minute', 'mi', 'n' then return extract(minute from d)::int;
    when 'second', 'ss', 's' then return floor(extract(second from d))::int;
    else raise exception 'datepart: 不支持的日期部分 %', part;
    end case;
end $$;

-- len(s): characters without the trailing blanks
create or replace function len(s text) returns integer
    language sql immutable as 'select length(rtrim(s))';

-- charindex(sub, s [, start]): 1-based position ignoring letter case, 0 when absent
create or replace function charindex(sub text, s text, start integer default 1) returns integer
    language sql immutable as $$
    select case when sub is null or s is null then null
                when coalesce(start, 1) <= 1 then position(lower(sub) in lower(s))
                else coalesce(nullif(position(lower(sub) in lower(substr(s, start))), 0) + start - 1, 0) end
$$;

-- isnumeric(s): 1 for a text of digits only (what a Cast(... As Int) accepts), else 0
create or replace function isnumeric(s text) returns integer
    language sql immutable as $$ select case when s ~ '^\s*[0-9]+\s*$' then 1 else 0 end $$;

-- text + text concatenates (null when either side is null)
do $$
begin
    if not exists (select 1 from pg_operator where oprname = '+' and oprleft = 'text'::regtype and oprright = 'text'::regtype) then
        create operator + (leftarg = text, rightarg = text, function = textcat);
    end if;
end $$;
