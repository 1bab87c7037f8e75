// Creating an account set and its options.
#include "AccountsFixture.h"

#include "shell/accounts/CreateAccount.h"
#include "ui_TfrmCreateAccount.h"

#include <QRadioButton>

using namespace attest;

namespace {

// Types the names, picks the source and presses "下一步" in the creation page.
void create(TfrmCreateAccount &dlg, const QString &account, const QString &db, bool demo = false)
{
    dlg.ui()->suiedtAccountName->setText(account);
    dlg.ui()->suiedtDBName->setText(db);
    (demo ? dlg.ui()->suichkDemo : dlg.ui()->suichkEmpty)->setChecked(true);
    dlg.ui()->suibtNext->click();
}

int registered(const QString &db)
{
    return DMFM.MSDB.scalar(QStringLiteral("select count(*) from AccountInfo where DBName=?"), {db}).toInt();
}

} // namespace

// The name tests in their order, names compared as registry and server do.
TEST_F(AccountsTest, NameChecks)
{
    const QString taken = testdb::name() + QStringLiteral("_Set"); // the fixture's set, other letter case
    const QString kWordsOnly = QStringLiteral("数据库名只能由字母、数字和下划线组成，且第一个字符必须是字母");
    struct Case {
        QString account, db, refusal;
    };
    const Case cases[] = {
        {QString(), QStringLiteral("abc"), QStringLiteral("帐套名能为空")},
        {QStringLiteral("新帐套"), QString(), QStringLiteral("数据名能为空")},
        {QStringLiteral("新帐套"), QStringLiteral("Demo1"), QStringLiteral("数据库名前四位不能为Demo")},
        {QStringLiteral("新帐套"), QStringLiteral("demo1"), QString()}, // the test is case-sensitive
        {QStringLiteral("新帐套"), QStringLiteral("1abc"), QStringLiteral("数据库名的第一个字符不能为数字!  ")},
        {QStringLiteral("新帐套"), QStringLiteral("abc1"), QString()},
        // the whole name is checked: nothing of it reaches the server otherwise
        {QStringLiteral("新帐套"), QStringLiteral("walk'x"), kWordsOnly},
        {QStringLiteral("新帐套"), QStringLiteral("a\"b"), kWordsOnly},
        {QStringLiteral("新帐套"), QStringLiteral("a b"), kWordsOnly},
        {QStringLiteral("新帐套"), QStringLiteral("a-b;"), kWordsOnly},
        {QStringLiteral("新帐套"), QStringLiteral("_abc"), kWordsOnly},
        {QStringLiteral("新帐套"), QStringLiteral("shop_2026"), QString()},
        {QStringLiteral("新帐套"), QStringLiteral("门店帐套"), QString()},
        {QStringLiteral("测试帐套"), QStringLiteral("brandnew"), QStringLiteral("已存在相同的帐套名")},
        {QStringLiteral("新帐套"), taken, QStringLiteral("已存在相同的数据名")},
        // databases of the server that no set registers are never restored over
        {QStringLiteral("新帐套"), QStringLiteral("postgres"), QStringLiteral("已存在相同的数据名")},
        {QStringLiteral("新帐套"), QStringLiteral("MSDB"), QStringLiteral("已存在相同的数据名")},
        {QStringLiteral("新帐套"), templateDatabase().toUpper(), QStringLiteral("已存在相同的数据名")},
        {QStringLiteral("新帐套"), registryName(), QStringLiteral("已存在相同的数据名")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.db.toStdString());
        const auto refusal = admin::CheckAccountNames(c.account, c.db);
        EXPECT_EQ(refusal ? refusal->message : QString(), c.refusal);
    }
    // the digit refusal is a box of its own
    TfrmCreateAccount dlg;
    Boxes boxes;
    EXPECT_FALSE(dlg.CheckAccount(QStringLiteral("新帐套"), QStringLiteral("9x")));
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].caption, QStringLiteral("提示"));
}

// A created set restores, registers and opens; its options page saves and
// reloads; No to the options question keeps the table's defaults.
TEST_F(AccountsTest, CreatesRegistersAndEditsOptions)
{
    const QString db = willMake(QStringLiteral("Made")), demoDb = willMake(QStringLiteral("demo"));
    {
        TfrmCreateAccount dlg;
        dlg.setActivePage(TfrmCreateAccount::PageCreate);
        dlg.Show();
        Boxes boxes;
        boxes.answer(QStringLiteral("是否设置该帐套参数选项目"), MsgResult::Yes);
        create(dlg, QStringLiteral("新帐套"), db);
        EXPECT_EQ(dlg.DBName, db);
        ASSERT_EQ(dlg.activePage(), int(TfrmCreateAccount::PageOptions));
        EXPECT_TRUE(dlg.ui()->Label7->isHidden());
        dlg.ui()->suidbchkMiStorage->click();
        dlg.ui()->suicmbGetBillType->setCurrentIndex(1);
        emit dlg.ui()->suicmbGetBillType->activated(1);
        EXPECT_FALSE(dlg.ui()->Label7->isHidden());
        type(dlg.ui()->suiOrderNo, QStringLiteral("6"));
        dlg.ui()->rbSale3->setChecked(true);
        type(dlg.ui()->suiCPriceY, QStringLiteral("1.25"));
        dlg.ui()->suibtSave->click();
        EXPECT_FALSE(boxes.saw(QStringLiteral("失败"))) << boxes.texts().join(QLatin1Char('|')).toStdString();
    }
    EXPECT_EQ(registered(db), 1);
    EXPECT_EQ(rowsOf(DMFM.MSDB,
                     QStringLiteral("select AccountName, VersionFlag, PosFlag, UseOA, MinusStorage, GetBillType, "
                                    "OrderNoLength, SGetPriceType, trim_scale(CPriceY) from AccountInfo where DBName=?"),
                     {db}),
              QStringList{QStringLiteral("新帐套|3|0|0|1|1|6|3|1.25")});
    // the app state stays on the set that is open
    EXPECT_EQ(ProAndFunc::DBName, set);
    EXPECT_FALSE(ProAndFunc::MinusStorage);
    {
        qdb::Connection made;
        open(made, db);
        EXPECT_EQ(made.scalar(QStringLiteral("select count(*) from JBUser where SystemFlag=1")).toInt(), 1);
        EXPECT_EQ(made.scalar(QStringLiteral("select count(*) from JBGoods")).toInt(), 0);
    }
    // the options page of that set shows what was saved
    {
        TfrmCreateAccount dlg;
        dlg.openOptions(DMFM.MSDB.scalar(QStringLiteral("select AccountNo from AccountInfo where DBName=?"), {db})
                            .toInt());
        EXPECT_TRUE(dlg.ui()->suidbchkMiStorage->isChecked());
        EXPECT_EQ(dlg.ui()->suicmbGetBillType->currentIndex(), 1);
        EXPECT_TRUE(dlg.ui()->rbSale3->isChecked());
        EXPECT_FALSE(dlg.ui()->Label7->isHidden());
    }
    // demo data, and No to the question: the set keeps the table's defaults
    {
        TfrmCreateAccount dlg;
        dlg.setActivePage(TfrmCreateAccount::PageCreate);
        dlg.Show();
        Boxes boxes;
        boxes.answer(QStringLiteral("是否设置该帐套参数选项目"), MsgResult::No);
        EXPECT_TRUE(dlg.ui()->suibtNext->isEnabled() && dlg.ui()->suibtNext->isVisible());
        create(dlg, QStringLiteral("演示帐套"), demoDb, true);
        EXPECT_TRUE(dlg.isHidden()) << boxes.texts().join('|').toStdString();
    }
    EXPECT_EQ(rowsOf(DMFM.MSDB, QStringLiteral("select MinusStorage, GetBillType, OrderNoLength from AccountInfo "
                                               "where DBName=?"),
                     {demoDb}),
              QStringList{QStringLiteral("0|0|4")});
    qdb::Connection demo;
    open(demo, demoDb);
    EXPECT_GT(demo.scalar(QStringLiteral("select count(*) from JBGoods")).toInt(), 5);
}

// A registration that fails leaves no database behind; the dialog says why.
TEST_F(AccountsTest, FailedRegistrationLeavesNoDatabase)
{
    const QString db = willMake(QStringLiteral("refused"));
    DMFM.MSDB.execute(QStringLiteral(
        "create function refuse() returns trigger language plpgsql as $$ begin raise exception '登记被拒绝'; end $$"));
    DMFM.MSDB.execute(QStringLiteral(
        "create trigger refuse before insert on AccountInfo for each row execute function refuse()"));
    TfrmCreateAccount dlg;
    dlg.setActivePage(TfrmCreateAccount::PageCreate);
    dlg.Show();
    Boxes boxes;
    create(dlg, QStringLiteral("被拒帐套"), db);
    DMFM.MSDB.execute(QStringLiteral("drop trigger refuse on AccountInfo; drop function refuse()"));
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, QStringLiteral("创建帐套失败！原因：登记被拒绝"));
    EXPECT_FALSE(sutest::databaseExists(db));
    EXPECT_EQ(registered(db), 0);
    EXPECT_EQ(dlg.activePage(), int(TfrmCreateAccount::PageCreate));
    EXPECT_TRUE(dlg.DBName.isEmpty());
}

// With a set open, only its administrator may create sets or change options.
TEST_F(AccountsTest, OnlyTheAdministrator)
{
    ProAndFunc::UserCode = QStringLiteral("nobody");
    TfrmCreateAccount dlg;
    Boxes boxes;
    dlg.Show();
    settle();
    EXPECT_TRUE(boxes.saw(QStringLiteral("对不起，只有系统管理员才有该权限！")));
    EXPECT_FALSE(dlg.isVisible());
}
