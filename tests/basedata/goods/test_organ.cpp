// The organisation record: the sign's rules, the sign locked by business
// data (also when a bill arrives while the dialog is open), and the registry
// and the keys following a saved sign.
#include "tests/basedata/forms/BaseDataFixture.h"

#include "basedata/forms/Organ.h"
#include "shell/framework/BillNo.h"
#include "ui_TfrmOrgan.h"

#include <QRadioButton>

namespace {

// Saves the organisation record through its dialog and checks what follows from it: the stored
// row, the global sign and pinyin option, the account registry and newly made keys. Every test
// starts from one organisation with the sign 1001 and no bill in CKJHCheck, since a single bill
// there locks the sign. Signs are written either into the dataset, past the edit box, or into the
// box itself, because each has checks of its own.
class OrganTest : public BaseDataTest {
protected:
    void SetUp() override
    {
        BaseDataTest::SetUp();
        exec("delete from CKJHCheck");
        exec("delete from JBOrgan");
        exec("insert into JBOrgan (OrganNO, OrganCode, OrganName, PinyinFlag) values ('001','1001','本公司',2)");
    }
    void TearDown() override
    {
        // A bill left behind would lock the sign for whatever runs next on this database.
        exec("delete from CKJHCheck");
        BaseDataTest::TearDown();
    }
    TfrmOrgan *openOrgan()
    {
        auto *dialog = new TfrmOrgan(host.get());
        dialog->Show();
        return dialog;
    }
    // The sign as a value that reached the row (typed, pasted or read), saved.
    bool saveSign(const QString &sign)
    {
        // Going through the dataset gets values as far as the save that the box would not accept,
        // such as 12a4. A refused save leaves the dialog open, so it is closed here.
        messages.clear();
        TfrmOrgan *dialog = openOrgan();
        dialog->dtsOrgan->edit();
        dialog->dtsOrgan->setValue(QStringLiteral("OrganCode"), sign);
        const bool saved = dialog->suibtOKClick();
        if (!saved)
            dialog->Close();
        return saved;
    }
    static QString storedSign() { return scalar("select OrganCode from JBOrgan").toString(); }
};

} // namespace

TEST_F(OrganTest, TheSignIsFourDigitsFrom1000To1999)
{
    // An empty message means refused without a text of its own, null means saved. The two good
    // signs come last, so 1999 is what the checks after the loop find.
    const struct {
        const char *sign;
        const char *message; // null: saved
    } cases[] = {{"0123", "机构标志第一位数不能为0 ！"}, {"123", "机构标志应为4位数！"},
                 {"2000", "机构标志不能大于1999！"}, {"12a4", ""}, {"1000", nullptr}, {"1999", nullptr}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sign);
        const QString before = storedSign();
        const bool saved = saveSign(QLatin1String(c.sign));
        EXPECT_EQ(saved, c.message == nullptr);
        // A refused sign must leave the stored one as it was: at first 1001, then the last one
        // saved.
        EXPECT_EQ(storedSign(), saved ? QLatin1String(c.sign) : before);
        if (c.message) {
            EXPECT_EQ(messages, *c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{});
        }
    }
    EXPECT_EQ(ProAndFunc::OrgDptNo, QStringLiteral("1999"));

    // the box itself takes no letters: a pasted 12a4 does not get in
    TfrmOrgan *dialog = openOrgan();
    dialog->ui()->suidbOrganCode->selectAll();
    // QLineEdit checks the text that would result and drops the insertion if its validator refuses
    // it, so the old sign stays even though it was selected.
    dialog->ui()->suidbOrganCode->insert(QStringLiteral("12a4"));
    EXPECT_EQ(dialog->ui()->suidbOrganCode->text(), QStringLiteral("1999"));
    dialog->Close();
}

TEST_F(OrganTest, BusinessDataLocksTheSignButNotTheRest)
{
    exec("insert into CKJHCheck (OrderNo) values ('JH0001')");
    TfrmOrgan *dialog = openOrgan();
    EXPECT_TRUE(dialog->ui()->suidbOrganCode->isReadOnly());
    type(*dialog, "suidbOrganName", QStringLiteral("新名称"));
    dialog->ui()->rbPinyin1->setChecked(true);
    QStringList shown;
    // The dialog offered after the save is only noted and answered with 0; the save still counts
    // as done.
    actInDialogs([&](TfrmRoot &f) {
        shown << f.objectName();
        return 0;
    });
    EXPECT_TRUE(dialog->suibtOKClick());
    EXPECT_EQ(scalar("select OrganName from JBOrgan").toString(), QStringLiteral("新名称"));
    EXPECT_EQ(scalar("select PinyinFlag from JBOrgan").toInt(), 1);
    // the option holds at once, and codes are offered for the records there are
    EXPECT_EQ(ProAndFunc::PinyinFlag, 1);
    EXPECT_EQ(messages.last(), QStringLiteral("拼音码已启用。是否现在为已有的供应商、客户和商品生成拼音码？"));
    EXPECT_EQ(shown, QStringList{QStringLiteral("frmCreatePinyinCode")});
    EXPECT_EQ(storedSign(), QStringLiteral("1001"));

    // a bill saved at another workstation while the dialog was open
    exec("delete from CKJHCheck");
    dialog = openOrgan();
    EXPECT_FALSE(dialog->ui()->suidbOrganCode->isReadOnly());
    dialog->dtsOrgan->edit();
    // 1500 is a valid sign, so only the bill that arrives below can be the reason for the refusal.
    dialog->dtsOrgan->setValue(QStringLiteral("OrganCode"), QStringLiteral("1500"));
    // A second connection plays the other workstation. The box was still open for editing, so the
    // lock has to be looked up again at the save.
    qdb::Connection other;
    other.open(testdb::params());
    other.execute(QStringLiteral("insert into CKJHCheck (OrderNo) values ('JH0002')"));
    messages.clear();
    EXPECT_FALSE(dialog->suibtOKClick());
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(storedSign(), QStringLiteral("1001"));
    EXPECT_EQ(ProAndFunc::OrgDptNo, QStringLiteral("1001"));
    // After the refusal the open dialog itself is locked and shows the stored sign again, not
    // 1500.
    EXPECT_TRUE(dialog->ui()->suidbOrganCode->isReadOnly());
    EXPECT_EQ(dialog->ui()->suidbOrganCode->text(), QStringLiteral("1001"));
    dialog->Close();
}

TEST_F(OrganTest, TheRegistryAndNewKeysFollowASavedSign)
{
    // A small registry of its own with two accounts: 7 is the current one, 8 shows that no other
    // account is touched.
    const QString registry = testdb::createDatabase(QStringLiteral("organreg"));
    qdb::ConnectParams p = testdb::params();
    p.database = registry;
    DMFM.MSDB.open(p);
    DMFM.MSDB.execute(QStringLiteral("create table AccountInfo (AccountNo integer primary key, OrgDptNo citext)"));
    DMFM.MSDB.execute(QStringLiteral("insert into AccountInfo values (7, '1001'), (8, '1001')"));
    const int account = ProAndFunc::AccountNo;
    ProAndFunc::AccountNo = 7;

    EXPECT_TRUE(saveSign(QStringLiteral("1234")));
    EXPECT_EQ(DMFM.MSDB.scalar(QStringLiteral("select OrgDptNo from AccountInfo where AccountNo=7")).toString(),
              QStringLiteral("1234"));
    EXPECT_EQ(DMFM.MSDB.scalar(QStringLiteral("select OrgDptNo from AccountInfo where AccountNo=8")).toString(),
              QStringLiteral("1001"));
    // A key is the sign followed by the counter on six digits: 1234 and 000001.
    EXPECT_EQ(NextSerialNo(QStringLiteral("JBBrand"), QStringLiteral("BrandNo"), 6), QStringLiteral("1234000001"));

    // The account number and the registry connection are global, so both are put back for later
    // tests.
    ProAndFunc::AccountNo = account;
    DMFM.MSDB.close();
}
