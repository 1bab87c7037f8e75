// The SMS account settings against the provider's stand-in: first use, a
// wrong password, an empty signature, a value its field refuses, the provider
// unreachable.
#include "tests/frontdesk/sms/SmsFixture.h"
#include "tests/basedata/forms/BaseDataFixture.h"

#include "frontdesk/sms/SendMsgSet.h"
#include "ui_TfrmSendMsgSet.h"

#include <QLabel>

namespace {

// The tests type through the dialog's widgets but call its save handler directly, so the returned
// bool can be checked together with the messages shown and the SMSet row left behind.
class SettingsTest : public SmsTest {
protected:
    std::unique_ptr<TfrmSendMsgSet> openSettings()
    {
        auto d = std::make_unique<TfrmSendMsgSet>(host.get());
        d->Show();
        return d;
    }
    // The order is balance, price, quantity, and kEmpty has to keep the same one because the lists
    // are compared whole.
    static QStringList labels(TfrmSendMsgSet &d)
    {
        return {d.ui()->lblAmount->text(), d.ui()->lblPrice->text(), d.ui()->lblQuanity->text()};
    }
    static void fill(TfrmSendMsgSet &d, const QString &sign, const QString &account, const QString &password)
    {
        // An emptied signature is written through the dataset, which needs a row to edit. With no
        // row stored yet, even an empty signature goes through typeInto.
        if (sign.isEmpty() && !d.dtsSMSet->isEmpty()) { // the box emptied
            d.dtsSMSet->edit();
            d.dtsSMSet->setValue(QStringLiteral("Sign"), QString());
        } else {
            typeInto(d, "suidbSign", sign);
        }
        typeInto(d, "suidbCmpName", account);
        typeInto(d, "suidbCmpPassword", password);
    }
};

// The bare captions stand for an account whose figures have not been read: at first use, and when
// the provider cannot be reached.
const QStringList kEmpty{QStringLiteral("帐户余额："), QStringLiteral("单价："), QStringLiteral("可发短信量：")};

} // namespace

TEST_F(SettingsTest, FirstUseChecksTheAccountAndStoresTheRow)
{
    exec("delete from SMSet");
    auto d = openSettings();
    EXPECT_EQ(labels(*d), kEmpty);
    EXPECT_TRUE(d->ui()->lblState->text().isEmpty());
    // The quote in the password has to survive both the account check and the write to SMSet, as
    // the stored value read back below shows.
    fill(*d, QStringLiteral("好店"), QStringLiteral("firm"), QStringLiteral("se'cret"));
    EXPECT_TRUE(d->suibtSaveClick());
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    // The quantity is a figure of its own: 100.00 at 0.0500 would give 2000, not 1000.
    EXPECT_EQ(labels(*d), (QStringList{QStringLiteral("帐户余额：100.00"), QStringLiteral("单价：0.0500"),
                                       QStringLiteral("可发短信量：1000")}));
    // count(*) proves there is exactly one row; max() is there only so that the columns can stand
    // beside the count.
    EXPECT_EQ(scalar("select count(*) || '|' || max(Sign) || '|' || max(CmpName) || '|' || max(CmpPassword) from SMSet")
                  .toString(),
              QStringLiteral("1|好店|firm|se'cret"));
    // shown again: the account's figures straight away
    auto again = openSettings();
    EXPECT_EQ(labels(*again)[0], QStringLiteral("帐户余额：100.00"));
}

TEST_F(SettingsTest, WhatIsRefusedStoresNothing)
{
    struct Case {
        const char *name;
        const char *sign, *account, *password;
        bool reachable;
        const char *told; // the start of the message
        bool signRefused = false; // the Sign field refuses what is typed
    };
    // The empty signature gets the same message whether or not the provider answers, so it is
    // refused before the connection matters. The connection message goes on after the colon, which
    // is why the texts are compared by their start.
    const Case cases[] = {
        {"a wrong password", "S2", "firm", "' or '1'='1", true, "登陆失败，请确认用户名和密码！"},
        {"an unknown account", "S2", "nobody", "x", true, "登陆失败，请确认用户名和密码！"},
        {"an empty signature, the provider reachable", "", "firm", "se'cret", true, "短信签名不能为空！"},
        {"an empty signature, the provider stopped", "", "firm", "se'cret", false, "短信签名不能为空！"},
        {"the provider stopped", "S2", "firm", "se'cret", false, "无法连接短信服务器："},
        {"a signature its field refuses", "S2", "firm", "se'cret", true, "签名不可用", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        exec("delete from SMSet");
        // The stored signature is S and no case types S, so finding this row unchanged at the end
        // proves that nothing was saved.
        exec("insert into SMSet (Sign, CmpName, CmpPassword) values ('S', 'firm', 'se''cret')");
        smstest::StandIn::get().reachable(c.reachable);
        // Cleared before the dialog opens, not before the save: the single message expected below
        // therefore also shows that opening without the provider reports in lblState and raises no
        // message.
        messages.clear();
        auto d = openSettings();
        if (!c.reachable) {
            // told in the dialog, which opens all the same
            EXPECT_TRUE(d->ui()->lblState->text().startsWith(QStringLiteral("无法连接短信服务器：")));
            EXPECT_EQ(labels(*d), kEmpty);
        }
        // The validator throws when the signature reaches its field. Typing and saving together
        // must yield one message, and the save must still return false.
        if (c.signRefused)
            d->dtsSMSet->fieldByName(QStringLiteral("Sign")).onValidate = [](qdb::Field &, const QVariant &) {
                throw qdb::DbError(QStringLiteral("签名不可用"));
            };
        fill(*d, QString::fromUtf8(c.sign), QString::fromUtf8(c.account), QString::fromUtf8(c.password));
        EXPECT_FALSE(d->suibtSaveClick());
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith(QString::fromUtf8(c.told))) << messages[0].toStdString();
        EXPECT_TRUE(d->isVisible()); // the dialog stays for a correction
        EXPECT_EQ(scalar("select Sign || '|' || CmpName || '|' || CmpPassword from SMSet").toString(),
                  QStringLiteral("S|firm|se'cret"));
        d->suibtCancelClick();
        smstest::StandIn::get().reachable(true);
    }
}
