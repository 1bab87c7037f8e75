#pragma once
// The auxiliary tools' tests: the administrator and two operators (张三 002,
// 李四 003) with every right of the tools' modules, the organisation sign, no
// bulletins, memos or OA messages, boxes recorded and answered Yes, and the
// record editors acted in by the test (editorAction) instead of an operator
// (ModuleWindowTest).
#include "tests/shell/forms/FormsFixture.h"

class OfficeTest : public ModuleWindowTest {
protected:
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        for (const char *table : {"FZAffiche", "FZMemory", "FZOAInfo", "XTUserLog"})
            exec(QStringLiteral("delete from ") + QLatin1String(table));
        exec("delete from XTOPRight where UserNo in ('002','003')");
        exec("delete from JBUser where UserNo in ('002','003')");
        exec("insert into JBUser (UserNo, UserCode, UserName, Password, StopFlag, SystemFlag) values"
             " ('002','zhang','张三','',0,0), ('003','li','李四','',0,0)");
        // every right of the group's modules for both
        exec("insert into XTOPRight (UserNo, ModuleId, RightTypeNo) select u.UserNo, m.ModuleId, r.RightTypeNo"
             " from (values ('002'),('003')) u (UserNo) cross join XTModule m cross join XTSysRight r"
             " where m.GroupNo=2011 on conflict do nothing");
        ProAndFunc::OrgDptNo = QStringLiteral("1001");
        loginAs(QStringLiteral("001"), QStringLiteral("system"), QStringLiteral("系统管理员"));
    }
    static void asZhang() { loginAs(QStringLiteral("002"), QStringLiteral("zhang"), QStringLiteral("张三")); }
    static void asLi() { loginAs(QStringLiteral("003"), QStringLiteral("li"), QStringLiteral("李四")); }
    static void asAdmin() { loginAs(QStringLiteral("001"), QStringLiteral("system"), QStringLiteral("系统管理员")); }
};
