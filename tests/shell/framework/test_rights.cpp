/*
 * Checks what an operator may do in a module, from rows inserted into the user, module and right
 * tables. Most checks log an operator in first, because GetModuleRights and HasModuleAccess take
 * no operator and go by the login, while HasModuleRight is given an operator number. The later
 * tests cover the masking of price fields, operator and password checks with hostile text, and a
 * password check on a database that lacks pgcrypto.
 */
#include "shell/framework/Rights.h"
#include "tests/shell/framework/FwFixture.h"

#include "platform/db/DataSet.h"

namespace {

// An administrator "system" (from the template), an operator "op" with rights in
// one registered module, a registered module without rights and a pseudo-module.
class RightsTest : public FwTest {
protected:
    // Clears the FW users and the 9000 to 9099 numbers before inserting, so rows left from an
    // earlier run cannot collide. The right names differ on purpose from the action names expected
    // later, as in bDelete and BCHECK.
    void SetUp() override
    {
        FwTest::SetUp();
        exec("delete from JBUser where UserNo like 'FW%'");
        exec("delete from XTModule where ModuleId between 9000 and 9099");
        exec("delete from XTSysRight where RightTypeNo between 9000 and 9099");
        exec("delete from XTOPRight where UserNo like 'FW%'");
        exec("insert into JBUser(UserNo, UserCode, UserName, Password, SystemFlag) values "
             "('FW1','op','操作员','Secret',0), ('FW2','viewer','查看员','',0)");
        exec("insert into XTModule(ModuleId, ModuleNo, ModuleName, IsMain) values "
             "(9001,'frmFwOrder','测试订单',1), (9002,'frmFwOther','其他',1), (9003,'CostPriceView','成本价',0), "
             "(9004,'frmFwHidden','未注册',0)");
        exec("insert into XTSysRight(RightTypeNo, RightTypeName, AsRightName, SysFlag) values "
             "(9000,'浏览','bView',1), (9001,'新增','bAdd',0), (9002,'删除','bDelete',0), (9003,'审核','BCHECK',0), "
             "(9004,'商品','bGoods',0), (9005,'保存','bSave',0)");
        // op: open, add, delete, audit, goods and an unrelated right in the order
        // module, a right (no open right) in the other one, cost prices visible
        exec("insert into XTOPRight(UserNo, ModuleId, RightTypeNo) values "
             "('FW1',9001,9000),('FW1',9001,9001),('FW1',9001,9002),('FW1',9001,9003),('FW1',9001,9004),"
             "('FW1',9001,9005),('FW1',9002,9001),('FW1',9003,9000),"
             "('FW2',9001,9000)");
    }
};

TEST_F(RightsTest, FormRightsByOperatorAndModule)
{
    // The full list of actions, expected where nothing is restricted: for the administrator and
    // for modules that are not registered forms.
    const QStringList all = RightActionNames;
    struct Case {
        const char *user, *code, *name, *module;
        bool applies, noView;
        QStringList granted;
    };
    // In frmFwOrder op's bDelete comes out as bDeleteOrder and BCHECK as bCheck, while bGoods and
    // bSave are held but not listed. In frmFwOther op holds bAdd without the open right, so noView
    // is set and nothing is granted. With applies false the empty list is no refusal: no check
    // took place.
    const Case cases[] = {
        {"001", "system", "系统管理员", "frmFwOrder", true, false, all},
        {"001", "system", "系统管理员", "frmFwUnknown", true, false, all},
        {"FW1", "op", "操作员", "frmFwUnknown", true, false, all},
        {"FW1", "op", "操作员", "frmFwHidden", true, false, all}, // IsMain 0: not a registered form
        {"FW1", "op", "操作员", "frmFwOrder", true, false, {"bAdd", "bDeleteOrder", "bCheck"}},
        {"FW2", "viewer", "查看员", "frmFwOrder", true, false, {}},
        {"FW1", "op", "操作员", "frmFwOther", true, true, {}},
        {"", "", "", "frmFwOrder", false, false, {}},          // before login
        {"FW1", "op", "操作员", "frmMain", false, false, {}}, // never checked
    };
    for (const Case &c : cases) {
        // GetModuleRights reads the operator from the login state, so each case logs in anew.
        loginAs(c.user, c.code, c.name);
        const ModuleRights r = GetModuleRights(c.module);
        SCOPED_TRACE(std::string(c.code) + " in " + c.module);
        EXPECT_EQ(r.applies, c.applies);
        EXPECT_EQ(r.noViewRight, c.noView);
        EXPECT_EQ(r.granted, c.granted);
    }
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(RightsTest, NamedRightsAndPseudoModules)
{
    loginAs("FW1", "op", "操作员");
    EXPECT_TRUE(HasModuleRight("FW1", "frmFwOrder", "bGoods"));
    EXPECT_FALSE(HasModuleRight("FW1", "frmFwOrder", "bMoney"));
    // The operator number passed in decides here, not the login: op is logged in, yet FW2 has no
    // bGoods.
    EXPECT_FALSE(HasModuleRight("FW2", "frmFwOrder", "bGoods"));
    // A pseudo-module is open to op through its open right (9003, 9000), although its IsMain is 0.
    EXPECT_TRUE(HasModuleAccess("CostPriceView"));
    EXPECT_FALSE(HasModuleAccess("BPriceView"));

    qdb::DataSet ds;
    ds.addField("CostPrice", qdb::FieldType::Float);
    ds.addField("BuyPrice", qdb::FieldType::Float);
    ds.createDataSet();
    ds.append();
    ds.setValue("CostPrice", 12.34567);
    ds.setValue("BuyPrice", 8.5);
    ds.post();
    // op may see cost prices, so 12.34567 is shown rounded to three places. BPriceView is refused,
    // so the buying price shows asterisks.
    MaskCostPriceFields(ds, "CostPrice");
    // The empty text stands where a field name could be given and must be passed over without an
    // error.
    MaskBuyPriceFields(ds, "", "BuyPrice");
    EXPECT_EQ(ds.fieldByName("CostPrice").displayText(), "12.346");
    EXPECT_EQ(ds.fieldByName("BuyPrice").displayText(), "******");
    EXPECT_EQ(ds.value("BuyPrice").toDouble(), 8.5) << "the value itself stays";

    // the administrator passes everything, whatever operator number is asked about
    loginAs("001", "system", "系统管理员");
    EXPECT_TRUE(HasModuleRight("FW2", "frmFwOther", "bMoney"));
    EXPECT_TRUE(HasModuleAccess("BPriceView"));
}

TEST_F(RightsTest, OperatorChecksTakeTypedTextAsAValue)
{
    EXPECT_TRUE(IsSystemAdmin("system"));
    EXPECT_FALSE(IsSystemAdmin("op"));
    EXPECT_TRUE(IsSystemAdminName("系统管理员"));
    EXPECT_TRUE(CheckUserPassword("op", "Secret"));
    EXPECT_FALSE(CheckUserPassword("op", "wrong"));
    // If these texts were pasted into the SQL, their quotes would end the literal and make the
    // condition true or comment out the rest.
    for (const char *injected : {"x' or '1'='1", "system' --", "' or SystemFlag=1 or ''='"}) {
        EXPECT_FALSE(IsSystemAdmin(injected)) << injected;
        EXPECT_FALSE(IsSystemAdminName(injected)) << injected;
        EXPECT_FALSE(CheckUserPassword("op", injected)) << injected;
    }
    // The operator number itself is hostile here. Taken as a value it matches no right row, so the
    // open right is missing and nothing is granted.
    loginAs("x' or '1'='1", "x' or '1'='1", "x");
    const ModuleRights r = GetModuleRights("frmFwOrder");
    EXPECT_TRUE(r.noViewRight);
    EXPECT_TRUE(r.granted.isEmpty());
}

// A set made before passwords were hashed has no pgcrypto: the login's check,
// sent straight away, finds the functions missing, brings the extension and
// answers.
TEST_F(RightsTest, PasswordCheckBringsTheCryptFunctionsToASetWithout)
{
    const auto hasCrypt = [] {
        return db().scalar(QStringLiteral("select count(*) from pg_extension where extname='pgcrypto'")).toInt() == 1;
    };
    exec("drop extension pgcrypto");
    // An ASSERT, since with the extension still present the check below would prove nothing.
    ASSERT_FALSE(hasCrypt());
    EXPECT_TRUE(CheckUserPassword("op", "Secret"));
    EXPECT_TRUE(hasCrypt());
    // A wrong password must still be refused after the extension is back, so the repair cannot
    // have answered true by itself.
    EXPECT_FALSE(CheckUserPassword("op", "wrong"));
    // the administrator flag comes with the check
    const OperatorPassword admin = CheckOperatorPassword(db(), OperatorKey::UserCode, QStringLiteral("system"), QString());
    EXPECT_TRUE(admin.found);
    EXPECT_TRUE(admin.SystemAdmin);
    EXPECT_FALSE(CheckOperatorPassword(db(), OperatorKey::UserCode, QStringLiteral("op"), QString()).SystemAdmin);

}

} // namespace
