-- Server procedures of the form framework.

-- Logs the opening of a module: one XTUserLog row with the server clock. The
-- close of a module is logged by the client as ' 退出' + caption + ' 模块'.
-- Parameters in the order the client passes them: @Caption, @ModuleNo,
-- @UserNo (the operator's name), @Computer.
create or replace function P_InsertUserLog(p_Caption citext, p_ModuleNo citext, p_UserNo citext, p_Computer citext)
returns void language plpgsql as $$
begin
    insert into XTUserLog (UserNo, ActionDate, Computer, ActionContent)
    values (p_UserNo, getdate(), p_Computer, ' 进入' || coalesce(p_Caption, '') || ' 模块');
end $$;

-- The grid columns of one SQL text (XTSqlField rows) from specs written as
-- "field|caption|width" in display order: width 0 hides the column, the key
-- field is flagged. A function of this script's session for the metadata
-- scripts that follow it; rows already there stay.
create or replace function pg_temp.add_sql_fields(p_DataNo text, p_KeyField text, p_Specs text[])
returns void language sql as $$
    insert into XTSqlField (DataNo, SerialNo, SqFieldName, SqCFieldName, FieldWidth, ReadFlag, VisibleFlag, FixFlag,
                            KeyFlag, CClientName, ClientWidth, ClientVisibleFlag, SumFlag)
    select p_DataNo, f.n, f.field, f.caption, f.width, 0, f.visible, f.iskey, f.iskey, f.caption, f.width, f.visible, 0
    from (
        select u.n::integer as n,
               split_part(u.spec, '|', 1) as field,
               split_part(u.spec, '|', 2) as caption,
               split_part(u.spec, '|', 3)::integer as width,
               case when split_part(u.spec, '|', 3)::integer > 0 then 1 else 0 end as visible,
               case when split_part(u.spec, '|', 1) = p_KeyField then 1 else 0 end as iskey
        from unnest(p_Specs) with ordinality as u (spec, n)
    ) f
    on conflict (DataNo, SerialNo) do nothing
$$;
