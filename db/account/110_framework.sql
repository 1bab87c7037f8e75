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
