// Operators, their passwords and their rights.
#include "AccountsFixture.h"

#include "platform/ui/DBGrid.h"
#include "shell/accounts/Operators.h"
#include "shell/framework/Rights.h"
#include "ui_TfrmChangePasswoed.h"
#include "ui_TfrmUserEdit.h"
#include "ui_TfrmUserRightEdit.h"

#include <QTreeWidget>

using namespace attest;

namespace {

// A new operator through the editor; the boxes it showed.
QStringList addOperator(const QString &code, const QString &name, const QString &password,
                        const QString &confirm = QString::fromLatin1("\x01"))
{
    // A new editor on each call, so nothing typed in one attempt is left in the boxes of the next.
    // Table, key and edit mode are set before Show(); the mode 1 used here is the one whose save
    // adds a row.
    TfrmUserEdit ed;
    ed.strTableName = QStringLiteral("JBUser");
    ed.strTableKey = QStringLiteral("UserNo");
    ed.intEdit = 1;
    ed.Show();
    type(ed.ui()->suidbCode, code);
    type(ed.ui()->suidbName, name);
    ed.ui()->suidbPassword->setText(password);
    // The default "\x01" stands for "same as the password", which an empty default could not do:
    // an empty confirmation is itself a value to test. So addOperator("zs", "张三", pw) confirms
    // with pw, while password "a" with confirm "A" reaches the editor as a mismatch.
    ed.ui()->suidbPswConfir->setText(confirm == QLatin1String("\x01") ? password : confirm);
    // Created after the boxes are filled and just before the save, so the returned texts are those
    // of the save, in the order shown. An accepted save returns the success text, a refused one
    // its reason.
    Boxes boxes;
    ed.suibtSaveClick();
    return boxes.texts();
}

// Reads the column as it stands, so a test can look at the form of the stored value (its prefix)
// apart from the question whether a password logs in.
QString storedPassword(const QString &name)
{
    return DMFM.PADOConnetion1.scalar(QStringLiteral("select Password from JBUser where UserName=?"), {name}).toString();
}

// Not a plain query: a successful check may rewrite the stored password, as the tests below expect
// for plain text and for older hashes. The order of logsIn() and storedPassword() calls therefore
// matters.
bool logsIn(const QString &name, const QString &password)
{
    return CheckOperatorPassword(DMFM.PADOConnetion1, OperatorKey::UserName, name, password).matches;
}

int count(const QString &sql, const QVariantList &params = {})
{
    return DMFM.PADOConnetion1.scalar(sql, params).toInt();
}

} // namespace

// Passwords with quotes are stored hashed, changed and used to log in; letter
// case counts; codes and names are unique; the checks come in order.
TEST_F(AccountsTest, OperatorEditorAndPasswords)
{
    // Holds both kinds of quote, which would end a literal early if the text were pasted into SQL.
    // It also has letters, so toUpper() gives a really different password for the letter case
    // check.
    const QString pw = QStringLiteral("it's \"q\"");
    EXPECT_EQ(addOperator(QStringLiteral("zs"), QStringLiteral("张三"), pw), QStringList{QStringLiteral("保存成功")});
    // The prefix tells the current form, a bcrypt hash ("$2...") behind a "$sha256$" marker, from
    // a bare bcrypt hash, which starts with "$2", and from plain text.
    EXPECT_TRUE(storedPassword(QStringLiteral("张三")).startsWith(QStringLiteral("$sha256$$2")));
    EXPECT_TRUE(logsIn(QStringLiteral("张三"), pw));
    EXPECT_FALSE(logsIn(QStringLiteral("张三"), pw.toUpper()));

    struct Case {
        QString code, name, password, confirm, message;
    };
    // Rows follow the order of the checks. The third differs from its confirmation in letter case
    // alone. The fourth asks for "ZS" while "zs" is stored, so codes are compared without regard
    // to case; the fifth has a free code but a name already taken. Empty confirmations are passed
    // explicitly and match the empty passwords, so they do not fall back to the default marker.
    const Case refused[] = {
        {QString(), QStringLiteral("李四"), QString(), QString(), QStringLiteral("操作员编号不能为空")},
        {QStringLiteral("ls"), QString(), QString(), QString(), QStringLiteral("操作员称不能为空")},
        {QStringLiteral("ls"), QStringLiteral("李四"), QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("密码不一致")},
        {QStringLiteral("ZS"), QStringLiteral("李四"), QString(), QString(), QStringLiteral("保存失败，已存在相同编号")},
        {QStringLiteral("ls"), QStringLiteral("张三"), QString(), QString(), QStringLiteral("保存失败，已存在相同名称")},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.message.toStdString());
        EXPECT_EQ(addOperator(c.code, c.name, c.password, c.confirm), QStringList{c.message});
    }
    // The operator the set comes with and 张三: none of the five refused attempts left a row behind.
    EXPECT_EQ(count(QStringLiteral("select count(*) from JBUser")), 2);

    // the operator changes his own password
    ProAndFunc::UserCode = QStringLiteral("zs");
    // The dialog gets no operator as an argument; these globals say who is logged in, so they are
    // set before it is built.
    ProAndFunc::UserName = QStringLiteral("张三");
    const QString newPw = QStringLiteral("new'pw\"");
    TfrmChangePasswoed change;
    change.Show();
    // One dialog serves all three attempts, so every box is filled again on each call and nothing
    // carries over from the attempt before. Boxes is local, so each result holds the texts of one
    // save.
    const auto changeWith = [&](const QString &old, const QString &fresh, const QString &confirm) {
        change.ui()->edtOldPassword->setText(old);
        change.ui()->edtNewPassword->setText(fresh);
        change.ui()->edtConfirm->setText(confirm);
        Boxes boxes;
        change.suibtSaveClick();
        return boxes.texts();
    };
    // One fault at a time: here new password and confirmation agree and just the letter case of
    // the old one is wrong; next the old one is right and the confirmation has an extra x. That pw
    // is still accepted as the old password in the third call shows that the two refusals changed
    // nothing.
    EXPECT_EQ(changeWith(pw.toUpper(), newPw, newPw), QStringList{QStringLiteral("旧密码输入有误！")});
    EXPECT_EQ(changeWith(pw, newPw, newPw + QLatin1Char('x')), QStringList{QStringLiteral("确认密码和新密码不一致！")});
    EXPECT_EQ(changeWith(pw, newPw, newPw), QStringList{QStringLiteral("修改成功！")});
    EXPECT_TRUE(logsIn(QStringLiteral("张三"), newPw));
    EXPECT_FALSE(logsIn(QStringLiteral("张三"), pw));

    // a plain-text password of an older set logs in and is hashed on the way
    conn().execute(QStringLiteral("update JBUser set Password='Old''1' where UserCode='zs'"));
    // The doubled quote in the SQL stores Old'1. The wrong spelling is tried first, while the
    // value is still plain text; after a successful login the comparison would run against a hash
    // instead.
    EXPECT_FALSE(logsIn(QStringLiteral("张三"), QStringLiteral("old'1")));
    EXPECT_TRUE(logsIn(QStringLiteral("张三"), QStringLiteral("Old'1")));
    EXPECT_TRUE(storedPassword(QStringLiteral("张三")).startsWith(QStringLiteral("$sha256$$2")));
    // The same password once more, now checked against the hash that the login before wrote.
    EXPECT_TRUE(logsIn(QStringLiteral("张三"), QStringLiteral("Old'1")));
}

// Every byte of a password counts, however long: a wrong one that shares the
// first 72 bytes (all that bcrypt reads) is refused. A hash made before, of the
// password itself, still logs in and is made again on the way.
TEST_F(AccountsTest, LongPasswordsCountEveryByte)
{
    // The row is written directly, with an empty password that each case below replaces, so the
    // editor has no part in this test.
    conn().execute(QStringLiteral("insert into JBUser(UserNo,UserCode,UserName,Password,StopFlag,SystemFlag) values"
                                  " ('101','lp','长密码','',0,0)"));
    const QChar mi(0x5BC6); // 密: three bytes
    // Where the pairs part: 72 one-byte letters, then b or c at byte 73; 24 × 3 = 72 bytes, then 1
    // or 2; 30000 bytes against 29997 and an x, differing near the very end; and 30000 bytes
    // against their own first 72. Bare bcrypt would take the wrong one for the right one in all
    // four.
    const struct {
        QString right, wrong;
    } cases[] = {
        {QString(72, QLatin1Char('a')) + QLatin1Char('b'), QString(72, QLatin1Char('a')) + QLatin1Char('c')},
        {QString(24, mi) + QLatin1Char('1'), QString(24, mi) + QLatin1Char('2')},
        {QString(10000, mi), QString(9999, mi) + QLatin1Char('x')},
        {QString(10000, mi), QString(24, mi)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.right.size());
        // Hashed by the program's own function and bound as a parameter, so no length limit of an
        // input box can cut the 10000 characters short.
        conn().execute(QStringLiteral("update JBUser set Password=? where UserNo='101'"), {HashPassword(conn(), c.right)});
        EXPECT_TRUE(logsIn(QStringLiteral("长密码"), c.right));
        EXPECT_FALSE(logsIn(QStringLiteral("长密码"), c.wrong));
    }
    // pgcrypto's crypt() with a 'bf' salt gives a bare bcrypt hash of the password, the older
    // form, which starts with "$2" and lacks the "$sha256$" marker.
    conn().execute(QStringLiteral("update JBUser set Password=crypt('old pw', gen_salt('bf')) where UserNo='101'"));
    EXPECT_FALSE(logsIn(QStringLiteral("长密码"), QStringLiteral("old PW")));
    // A refused login must leave the old hash alone. Were it made again from the wrong password,
    // "old PW" would log in from then on and the right one would not.
    EXPECT_TRUE(storedPassword(QStringLiteral("长密码")).startsWith(QStringLiteral("$2")));
    EXPECT_TRUE(logsIn(QStringLiteral("长密码"), QStringLiteral("old pw")));
    // The login that succeeded had the password in hand, so the hash could be made again in the
    // current form; the next login has to pass against that one.
    EXPECT_TRUE(storedPassword(QStringLiteral("长密码")).startsWith(QStringLiteral("$sha256$$2")));
    EXPECT_TRUE(logsIn(QStringLiteral("长密码"), QStringLiteral("old pw")));
}

// The rights editor: the base-right coupling, "three modules × two rights",
// the administrator's rights; deleting an operator takes his rights along.
TEST_F(AccountsTest, RightsEditorAndDelete)
{
    conn().execute(QStringLiteral("insert into JBUser(UserNo,UserCode,UserName,Password,StopFlag,SystemFlag) values"
                                  " ('101','zs','张三','',0,0)"));
    // rights he holds before: a delete right on the first module and on the fifth
    conn().execute(QStringLiteral("insert into XTOPRight(UserNo,ModuleId,RightTypeNo) values "
                                  "('101',200201,4), ('101',200205,1), ('101',200205,4)"));
    // The operator and his rights are in the database before the editor is shown, so what it
    // displays can be compared with the rows inserted above.
    TfrmUserRightEdit ed;
    ed.strOPN0 = QStringLiteral("101");
    ed.strOPName = QStringLiteral("张三");
    ed.Show();
    QTreeWidget *tree = ed.ui()->tvModuleGroup;
    const auto items = tree->findItems(QStringLiteral("基础资料"), Qt::MatchRecursive);
    ASSERT_EQ(items.size(), 1);
    ed.nodeClicked(items[0]);
    // References to the editor's own data sets, taken after the node click has chosen the module
    // group. The lambdas below read through them, so they see the grid as it is at the time of
    // each call.
    qdb::DataSet &rights = *ed.dtsGroupRight, &modules = *ed.dtsModule;
    // The test ticks rows 0 to 2 and expects the fifth module, 200205, to stay as it is, so the
    // group needs at least five.
    ASSERT_GE(modules.recordCount(), 5);
    // Finds the row by the right's internal name, so the test does not depend on the order of the
    // grid. A name that is absent gives -1.
    const auto rowOf = [&](const char *asRight) {
        for (int i = 0; i < rights.recordCount(); ++i)
            if (rights.valueAt(i, rights.fieldIndex(QStringLiteral("AsRightName"))).toString() == QLatin1String(asRight))
                return i;
        return -1;
    };
    // Lists the rights in grid order, not in the order they were clicked; the expected lists below
    // are written that way.
    const auto granted = [&] {
        QStringList out;
        for (int i = 0; i < rights.recordCount(); ++i)
            if (rights.valueAt(i, rights.fieldIndex(QStringLiteral("SelectStr"))).toString() == QLatin1String("Y"))
                out << rights.valueAt(i, rights.fieldIndex(QStringLiteral("AsRightName"))).toString();
        return out;
    };
    // The row (200201, 4) inserted above shows up as bDelete. The saved rows further down give the
    // other numbers in use: bView is 1 and bAdd is 2.
    EXPECT_EQ(granted(), QStringList{QStringLiteral("bDelete")}) << "the first module's rights as held";

    // Lives to the end of the test, so the saw() checks on the administrator and on deleting read
    // from this same collection.
    Boxes boxes;
    ed.toggleRight(rowOf("bAdd"));
    EXPECT_EQ(granted(), QStringList{QStringLiteral("bDelete")}) << "view state: nothing changes";
    ed.suibtRightClick();
    EXPECT_EQ(ed.intViewFlag, 2);
    // The editor is now in its granting state, but no module is ticked, so the click brings up a
    // message instead of changing a right.
    ed.toggleRight(rowOf("bAdd"));
    EXPECT_TRUE(boxes.saw(QStringLiteral("请选择授权模块名")));
    // Ticks the first three modules. The fifth stays unticked, which is what must protect its
    // rights when saving.
    for (int row : {0, 1, 2})
        ed.toggleModule(row);
    ed.toggleRight(rowOf("bDelete")); // off
    ed.toggleRight(rowOf("bEdit"));   // on, with the base right
    // Turning bEdit on brought bView with it, though bView was not clicked; bDelete went off by
    // its own click. The coupling runs the other way in the next step, where bView off clears
    // bEdit too.
    EXPECT_EQ(granted(), (QStringList{QStringLiteral("bView"), QStringLiteral("bEdit")}));
    ed.toggleRight(rowOf("bView")); // the base right off: everything off
    EXPECT_TRUE(granted().isEmpty());
    ed.toggleRight(rowOf("bView"));
    ed.toggleRight(rowOf("bAdd"));
    ed.suibtSaveClick();
    EXPECT_FALSE(ed.blnChange);
    // Three ticked modules times bView and bAdd give six rows, and 200205 keeps its two, eight in
    // total. The delete right (200201, 4) is gone: saving replaces the rights of a ticked module
    // and does not add to them.
    EXPECT_EQ(rowsOf(conn(), QStringLiteral("select ModuleId, RightTypeNo from XTOPRight where UserNo='101' "
                                            "order by 1, 2")),
              (QStringList{QStringLiteral("200201|1"), QStringLiteral("200201|2"), QStringLiteral("200202|1"),
                           QStringLiteral("200202|2"), QStringLiteral("200203|1"), QStringLiteral("200203|2"),
                           QStringLiteral("200205|1"), QStringLiteral("200205|4")}))
        << "three modules get exactly the two rights, the fifth keeps its own";

    // an administrator holds everything and is not granted anything
    TfrmUserRightEdit adminEd;
    // Operator 001 is given no rows in XTOPRight by this test, yet the grid must show Y
    // throughout: his rights do not come from stored grants.
    adminEd.strOPN0 = QStringLiteral("001");
    adminEd.Show();
    adminEd.nodeClicked(adminEd.ui()->tvModuleGroup->findItems(QStringLiteral("基础资料"), Qt::MatchRecursive)[0]);
    for (int i = 0; i < adminEd.dtsGroupRight->recordCount(); ++i)
        EXPECT_EQ(adminEd.dtsGroupRight->valueAt(i, adminEd.dtsGroupRight->fieldIndex(QStringLiteral("SelectStr"))),
                  QStringLiteral("Y"));
    adminEd.suibtRightClick();
    EXPECT_TRUE(boxes.saw(QStringLiteral("系统管理员拥有全部权限，不需要授权")));
    // Still 1, the view state; a granted request would have made it 2, as it did for the operator
    // above.
    EXPECT_EQ(adminEd.intViewFlag, 1);

    // deleting: the administrator row stays; an operator goes with his rights
    TfrmUserInfo list;
    list.Show();
    // The delete works on the current row of the list, so locate() has to find the row first.
    // ASSERT stops the test if it does not, before a different operator could be deleted.
    ASSERT_TRUE(list.dtsBaseData->locate(QStringLiteral("UserNo"), QStringLiteral("001")));
    list.bDeleteOrderExecute();
    EXPECT_TRUE(boxes.saw(QStringLiteral("系统默认，不能删除")));
    ASSERT_TRUE(list.dtsBaseData->locate(QStringLiteral("UserNo"), QStringLiteral("101")));
    list.bDeleteOrderExecute();
    EXPECT_EQ(count(QStringLiteral("select count(*) from JBUser where UserNo='101'")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from XTOPRight where UserNo='101'")), 0);
    // The log entry must end in the deleted operator's number; the pattern leaves the text between
    // free.
    EXPECT_EQ(count(QStringLiteral("select count(*) from XTUserLog where ActionContent like '删除%101'")), 1);
}
