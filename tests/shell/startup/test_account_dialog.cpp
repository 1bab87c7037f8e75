// The account-set dialog: the login check, the administrator confirmation,
// deleting a set and the keys that hide and show sets.
#include "StartupFixture.h"

#include "shell/startup/OpertorLogin.h"
#include "shell/startup/UseAccount.h"
#include "ui_TfrmOpertorLogin.h"
#include "ui_TfrmUseAccount.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace sutest;

namespace {

class AccountDialogTest : public StartupTest {
protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        openShared(testdb::name());
        qdb::Connection &db = DMFM.PADOConnetion1;
        db.execute(QStringLiteral("delete from JBUser where UserNo<>'001'"));
        db.execute(QStringLiteral(
            "insert into JBUser(UserNo,UserCode,UserName,Password,StopFlag,SystemFlag) values"
            " ('101','zs','张三','abc',0,0), ('102','ls','李四','',0,0), ('103','ww','王五',null,0,0),"
            " ('104','zl','赵六','x',1,0), ('105','sn','孙七','k',null,0), ('106','ty','停用管理','p',1,1),"
            " ('107','gl','管理员乙','secret',0,1)"));
        ProAndFunc::OrgDptNo = QStringLiteral("1111");
    }
    void TearDown() override
    {
        DMFM.PADOConnetion1.execute(QStringLiteral("delete from JBUser where UserNo<>'001'"));
        DMFM.PADOConnetion1.execute(QStringLiteral("delete from XTUserLog"));
        ProAndFunc::OrgDptNo.clear();
        StartupTest::TearDown();
    }
};

} // namespace

// Typed names and passwords are values, never SQL; an empty stored password
// matches an empty box, a null one nothing; a stopped operator is unknown here.
TEST_F(AccountDialogTest, LoginCheck)
{
    struct Case {
        const char *name, *password;
        const char *refusal; // null: logs in
    };
    const Case cases[] = {
        {"无此人", "", "用户名错误！"},
        {"张三", "abd", "密码错误！"},
        {"张三", "ABC", "密码错误！"}, // letter case counts
        {"张三", "abc", nullptr},     // a plain-text password of an older set still logs in
        {"张三", "' or '1'='1", "密码错误！"},
        {"张三' --", "", "用户名错误！"},
        {"' or '1'='1", "' or '1'='1", "用户名错误！"},
        {"赵六", "x", "用户名错误！"},   // stopped
        {"孙七", "k", "用户名错误！"},   // StopFlag null
        {"李四", "", nullptr},           // empty stored password
        {"王五", "", "密码错误！"},       // null stored password
        {"王五", "null", "密码错误！"},
    };
    TfrmUseAccount w;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(c.password);
        Boxes boxes;
        const bool ok = w.CheckOPerator(QString::fromUtf8(c.name), QString::fromUtf8(c.password));
        EXPECT_EQ(ok, c.refusal == nullptr);
        if (c.refusal) {
            ASSERT_EQ(boxes.seen.size(), 1u);
            EXPECT_EQ(boxes.seen[0].text, QString::fromUtf8(c.refusal));
            EXPECT_EQ(boxes.seen[0].caption, QStringLiteral("错误！"));
        }
    }
}

TEST_F(AccountDialogTest, ALoginSetsTheOperatorAndIsLogged)
{
    Boxes boxes;
    TfrmUseAccount w;
    w.setActivePage(TfrmUseAccount::PageLogin);
    w.Show();
    // every operator is offered, stopped ones too
    EXPECT_EQ(w.ui()->suicmbName->count(), 8);
    w.ui()->suicmbName->setCurrentText(QStringLiteral("张三"));
    w.ui()->suidbPassWord->setText(QStringLiteral(" abc ")); // blanks are trimmed
    w.ui()->suibtLogin->click();
    EXPECT_TRUE(boxes.seen.empty());
    EXPECT_TRUE(w.Loginflag);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(ProAndFunc::UserNo, QStringLiteral("101"));
    EXPECT_EQ(ProAndFunc::UserCode, QStringLiteral("zs"));
    EXPECT_EQ(ProAndFunc::UserName, QStringLiteral("张三"));
    EXPECT_TRUE(ProAndFunc::ClientRightFilter.contains(QStringLiteral("P101P")));
    EXPECT_EQ(DMFM.PADOConnetion1
                  .scalar(QStringLiteral("select count(*) from XTUserLog where UserNo='张三' and ActionContent='登陆系统'"))
                  .toInt(),
              1);
}

TEST_F(AccountDialogTest, AdministratorConfirmation)
{
    struct Case {
        const char *name, *password;
        const char *refusal;
        const char *caption;
    };
    const Case cases[] = {
        {"张三", "abc", "只有系统管理员才可以进行该操作！", "提示！"},
        {"管理员乙", "wrong", "密码错误！", "错误！"},
        {"管理员乙", "' or '1'='1", "密码错误！", "错误！"},
        {"' or SystemFlag=1 --", "", "只有系统管理员才可以进行该操作！", "提示！"},
        {"停用管理", "p", "该用户帐号已停止！请与系统管理员联系", "错误！"},
        {"管理员乙", "SECRET", "密码错误！", "错误！"}, // letter case counts
        {"管理员乙", "secret", nullptr, nullptr},
        {"系统管理员", "", nullptr, nullptr},
    };
    TfrmOpertorLogin confirm;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Boxes boxes;
        EXPECT_EQ(confirm.CheckOPerator(QString::fromUtf8(c.name), QString::fromUtf8(c.password)), c.refusal == nullptr);
        if (c.refusal) {
            ASSERT_EQ(boxes.seen.size(), 1u);
            EXPECT_EQ(boxes.seen[0].text, QString::fromUtf8(c.refusal));
            EXPECT_EQ(boxes.seen[0].caption, QString::fromUtf8(c.caption));
        }
    }
}

// Deleting a set: asked, confirmed by an administrator of that set (the shared
// connection stays where it is), refused while somebody works in it; the
// database goes first, the registry row last.
TEST_F(AccountDialogTest, DeletingASet)
{
    const QString victim = testdb::createDatabase(QStringLiteral("del"));
    freshRegistry();
    registerSet(1, QStringLiteral("测试帐套"), testdb::name());
    registerSet(2, QStringLiteral("要删除的帐套"), victim.toUpper());

    TfrmUseAccount w;
    w.setActivePage(TfrmUseAccount::PageSelectAccount);
    w.Show();
    ASSERT_EQ(w.dtsAccount->recordCount(), 2);
    ASSERT_TRUE(w.dtsAccount->locate(QStringLiteral("AccountNo"), 2));

    const auto confirmAs = [](const QString &password) {
        return std::make_unique<Driver>(QStringLiteral("frmOpertorLogin"), [password](TfrmRoot &f) {
            auto &c = static_cast<TfrmOpertorLogin &>(f);
            EXPECT_EQ(c.ui()->suicmbName->currentText(), QStringLiteral("系统管理员"));
            c.ui()->suicmbPassword->setText(password);
            c.ui()->suibtLogin->click();
            if (c.isVisible()) // refused: give up
                c.ui()->suibtCancel->click();
        });
    };
    {   // No to the question: nothing happens
        Boxes boxes;
        boxes.answer(QStringLiteral("确实要删除该帐套吗"), MsgResult::No);
        w.ui()->suibtDeleteAccount->click();
        EXPECT_TRUE(databaseExists(victim));
        // the question names the set that would go
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].text, QStringLiteral("警告：删除后帐套〖要删除的帐套〗（数据库 %1）的数据将全部丢失\n\r"
                                                     "      确实要删除该帐套吗？")
                                          .arg(victim.toUpper()));
    }
    {   // a wrong administrator password: nothing happens
        Boxes boxes;
        auto driver = confirmAs(QStringLiteral("wrong"));
        w.ui()->suibtDeleteAccount->click();
        EXPECT_EQ(driver->runs(), 1);
        EXPECT_TRUE(databaseExists(victim));
        EXPECT_TRUE(boxes.saw(QStringLiteral("密码错误！")));
    }
    {   // somebody works in the set
        qdb::Connection user;
        user.open(paramsFor(victim));
        Boxes boxes;
        auto driver = confirmAs(QString());
        w.ui()->suibtDeleteAccount->click();
        EXPECT_TRUE(boxes.saw(QStringLiteral("删除帐套失败！可能有人正在使用该帐套")));
        EXPECT_TRUE(databaseExists(victim));
        EXPECT_TRUE(user.isOpen());
    }
    {
        Boxes boxes;
        auto driver = confirmAs(QString());
        w.ui()->suibtDeleteAccount->click();
        EXPECT_EQ(boxes.seen.size(), 1u) << boxes.texts().join(QLatin1Char('|')).toStdString(); // the question
        EXPECT_FALSE(databaseExists(victim));
        EXPECT_EQ(DMFM.MSDB.scalar(QStringLiteral("select count(*) from AccountInfo where AccountNo=2")).toInt(), 0);
        EXPECT_EQ(w.dtsAccount->recordCount(), 1);
    }
    EXPECT_EQ(DMFM.PADOConnetion1.database(), testdb::name());
}

// A row whose database is gone (a half-done delete) can still be removed.
TEST_F(AccountDialogTest, ARowWithoutItsDatabaseCanBeDeleted)
{
    freshRegistry();
    registerSet(3, QStringLiteral("孤立的帐套"), testdb::name() + QStringLiteral("_gone"));
    TfrmUseAccount w;
    w.setActivePage(TfrmUseAccount::PageSelectAccount);
    w.Show();
    Boxes boxes;
    w.ui()->suibtDeleteAccount->click();
    EXPECT_EQ(w.dtsAccount->recordCount(), 0);
}

TEST_F(AccountDialogTest, HiddenSetsAndTheKeys)
{
    freshRegistry();
    registerSet(1, QStringLiteral("甲帐套"), testdb::name());
    registerSet(2, QStringLiteral("乙帐套"), QStringLiteral("db_b"));
    DMFM.MSDB.execute(QStringLiteral("update AccountInfo set HideFlag=1 where AccountNo=2"));
    TfrmUseAccount w;
    w.setActivePage(TfrmUseAccount::PageSelectAccount);
    w.Show();
    QApplication::setActiveWindow(&w);
    ASSERT_EQ(w.dtsAccount->recordCount(), 1); // hidden sets are not listed
    w.ui()->dbgAccount->setFocus();
    const auto keys = Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier;
    Boxes boxes;
    QTest::keyClick(w.ui()->dbgAccount, Qt::Key_Y, Qt::ControlModifier | Qt::ShiftModifier); // not all three
    EXPECT_TRUE(boxes.seen.empty());
    QTest::keyClick(w.ui()->dbgAccount, Qt::Key_Y, keys);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, QStringLiteral("您真的要设置〖甲帐套〗为隐藏状态吗？"));
    EXPECT_EQ(w.dtsAccount->recordCount(), 0);
    EXPECT_EQ(DMFM.MSDB.scalar(QStringLiteral("select count(*) from AccountInfo where HideFlag=1")).toInt(), 2);
    // an empty list: "下一步" does nothing
    w.ui()->suibtNext->click();
    EXPECT_EQ(w.activePage(), int(TfrmUseAccount::PageSelectAccount));
    QTest::keyClick(w.ui()->dbgAccount, Qt::Key_X, keys);
    EXPECT_EQ(boxes.seen.back().text, QStringLiteral("您真的要设置所有帐套为可见状态吗？"));
    EXPECT_EQ(w.dtsAccount->recordCount(), 2);
}

// The set's database cannot be reached: the operator is told and the list
// stays; an open set stays open.
TEST_F(AccountDialogTest, ASetThatCannotBeOpened)
{
    freshRegistry();
    registerSet(1, QStringLiteral("坏帐套"), testdb::name() + QStringLiteral("_missing"));
    ProAndFunc::DBName = testdb::name();
    TfrmUseAccount w;
    w.setActivePage(TfrmUseAccount::PageSelectAccount);
    w.Show();
    Boxes boxes;
    w.ui()->suibtNext->click();
    EXPECT_EQ(w.activePage(), int(TfrmUseAccount::PageSelectAccount));
    EXPECT_FALSE(w.SelectAccountFlag);
    EXPECT_TRUE(boxes.saw(QStringLiteral("坏帐套")));
    EXPECT_TRUE(DMFM.PADOConnetion1.isOpen());
    EXPECT_EQ(DMFM.PADOConnetion1.database(), testdb::name());
}

// A set this build cannot use is refused, naming it and its data version; the
// open set stays open and the refused one as it was: one made by a build
// that kept money as binary fractions (data version below 2.0), and one made
// by a newer program (a data version above this build's, however much).
TEST_F(AccountDialogTest, ASetOfAnotherDataVersionIsRefused)
{
    const QString mine = ProgramDataVersion();
    const QString next = QString::number(mine.toDouble() + 0.01, 'f', 2);
    struct Case {
        const char *name;
        QString sql, refusal;
    };
    const Case cases[] = {
        {"旧帐套", QStringLiteral("delete from XTUpgrade where CurrVersion >= 2"),
         QStringLiteral("帐套“旧帐套”由早期版本建立（数据版本 1）")},
        {"新一版帐套",
         QStringLiteral("insert into XTUpgrade (UpgradeID, CurrVersion) values (9001, %1)").arg(next),
         QStringLiteral("帐套“新一版帐套”由新版本的程序建立（数据版本 %1），本程序只能使用数据版本 %2 及以前的帐套")
             .arg(next, mine)},
        {"新版帐套", QStringLiteral("insert into XTUpgrade (UpgradeID, CurrVersion) values (9001, 3)"),
         QStringLiteral("帐套“新版帐套”由新版本的程序建立（数据版本 3）")},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString other = testdb::createDatabase(QStringLiteral("v%1").arg(++n));
        qdb::Connection set;
        qdb::ConnectParams p = testdb::params();
        p.database = other;
        set.open(p);
        set.execute(c.sql);
        const auto versionsOf = [&set] {
            return set.scalar(QStringLiteral("select string_agg(CurrVersion::text, ' ' order by CurrVersion) from XTUpgrade"))
                .toString();
        };
        const QString versions = versionsOf();
        freshRegistry();
        registerSet(1, QString::fromUtf8(c.name), other);
        registerSet(2, QStringLiteral("本帐套"), testdb::name());
        ProAndFunc::DBName = testdb::name();
        TfrmUseAccount w;
        w.setActivePage(TfrmUseAccount::PageSelectAccount);
        w.Show();
        Boxes boxes;
        ASSERT_TRUE(w.dtsAccount->locate(QStringLiteral("AccountNo"), 1));
        w.ui()->suibtNext->click();
        EXPECT_EQ(w.activePage(), int(TfrmUseAccount::PageSelectAccount));
        EXPECT_FALSE(w.SelectAccountFlag);
        EXPECT_TRUE(boxes.saw(c.refusal)) << boxes.texts().join('|').toStdString();
        EXPECT_EQ(DMFM.PADOConnetion1.database(), testdb::name());
        EXPECT_EQ(versionsOf(), versions);

        ASSERT_TRUE(w.dtsAccount->locate(QStringLiteral("AccountNo"), 2));
        w.ui()->suibtNext->click();
        EXPECT_EQ(w.activePage(), int(TfrmUseAccount::PageLogin)); // the template's own version opens
    }
}

// "上一步" from the account page shows the connection settings in force, so
// that "测试连接" and "下一步" work at once; a file without them shows the
// local server and "sa".
TEST_F(AccountDialogTest, BackToTheConnectionPageShowsTheSettingsInForce)
{
    freshRegistry();
    registerSet(1, QStringLiteral("帐套一"), testdb::name());
    const ServerConfig s = ServerConfig::read(ini);
    TfrmUseAccount w;
    w.setActivePage(TfrmUseAccount::PageSelectAccount);
    w.Show();
    Boxes boxes;
    w.ui()->suiSAPasssword->clear();
    w.ui()->suibtLast->click();
    EXPECT_EQ(w.activePage(), int(TfrmUseAccount::PageConnect));
    EXPECT_EQ(w.ui()->suiSerName->text(), s.server.isEmpty() ? QStringLiteral(".") : s.server);
    EXPECT_EQ(w.ui()->suiSaName->text(), s.login);
    EXPECT_EQ(w.ui()->suiSAPasssword->text(), s.password);
    EXPECT_EQ(w.ui()->suiSAPasssword->echoMode(), QLineEdit::Password);
    w.ui()->suiButton5->click();
    EXPECT_EQ(w.activePage(), int(TfrmUseAccount::PageSelectAccount));
    EXPECT_TRUE(boxes.seen.empty()) << boxes.seen.front().text.toStdString();
    w.Close();
    openShared(testdb::name()); // "下一步" left the shared connection on the server

    // a settings file that names no server and no login
    QFile::remove(ini);
    TfrmUseAccount fresh;
    fresh.setActivePage(TfrmUseAccount::PageConnect);
    fresh.Show();
    EXPECT_EQ(fresh.ui()->suiSerName->text(), QStringLiteral("."));
    EXPECT_EQ(fresh.ui()->suiSaName->text(), QStringLiteral("sa"));
    EXPECT_TRUE(fresh.ui()->suiSAPasssword->text().isEmpty());
}
