// The WeChat settings against the hosted stand-in: the first opening takes
// this installation's server and password, a save writes the row here and on
// the hosted service (once, whatever quotes the ID holds), keeps the stored
// pictures unless new ones are chosen, and changes nothing on either side
// when the hosted service cannot be reached.
#include "WxFixture.h"
#include "frontdesk/wx/WeixinSys.h"
#include "shell/admin/Hosted.h"
#include "platform/ini/IniFile.h"
#include "shell/core/Password.h"
#include "shell/core/ServerConfig.h"
#include "ui_TfrmWeixinSys.h"

#include <QTest>

namespace {

// Gives each test a known server name and administrator password, the two values the settings
// dialog takes over when it has no row yet. The tests then drive TfrmWeixinSys through its fields
// and button handlers and compare the single WXSysSet row in the local database with the one on
// the host. Both sides must change together or not at all.
class Settings : public WxTest {
protected:
    void SetUp() override
    {
        WxTest::SetUp();
        ProAndFunc::ServerName = QStringLiteral("db1.firm.lan,5433");
        IniFile(ProAndFunc::ConfigIniFile)
            .writeString(kServerSection, QStringLiteral("管理员密码"), EncodePassword(QStringLiteral("Pa55word")));
    }
    // Sends real key events after selecting the old text, so the new text replaces it. An empty
    // text sends no keys and leaves the field as it was.
    static void type(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
};

} // namespace

TEST_F(Settings, FirstSaveFillsBothSidesAndASecondReplacesTheHostedRow)
{
    TfrmWeixinSys dlg;
    dlg.Show();
    // hidden, and taken from this installation
    EXPECT_TRUE(dlg.ui()->suidbClientSAPSW->isHidden());
    EXPECT_TRUE(dlg.ui()->suidbQryVIP->isHidden());
    // The port stays attached with its comma, and the password appears decoded although the ini
    // file holds it encoded.
    EXPECT_EQ(dlg.ui()->suidbClientServer->text(), QStringLiteral("db1.firm.lan,5433"));
    EXPECT_EQ(dlg.ui()->suidbClientSAPSW->text(), QStringLiteral("Pa55word"));

    // The apostrophe would end a string literal early in a statement put together from text, so it
    // tests both the local and the hosted write.
    type(dlg.ui()->suidbWXNo, QStringLiteral("gh_o'neil"));
    dlg.ui()->suidbQryK->click();
    // The picture choices are answered from this list in order: the first button gets wx.bmp, the
    // second web.jpg.
    files << picture(QStringLiteral("wx.bmp")) << picture(QStringLiteral("web.jpg"), Qt::blue);
    dlg.suiButton1Click();
    dlg.suiButton2Click();
    EXPECT_FALSE(dlg.ui()->imgWXBarCode->pixmap().isNull());
    shot(&dlg, QStringLiteral("wx-settings.png"));
    ASSERT_TRUE(dlg.suibtSaveClick()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(dlg.isVisible());

    const qdb::Result local = db().query(QStringLiteral("select WXNo, ClientServer, ClientSAPSW, QryK, WXBarCode, WebBarCode "
                                                        "from WXSysSet"));
    ASSERT_EQ(local.rowCount(), 1);
    EXPECT_EQ(local.value(0, 0).toString(), QStringLiteral("gh_o'neil"));
    EXPECT_EQ(local.value(0, 1).toString(), QStringLiteral("db1.firm.lan,5433"));
    EXPECT_EQ(local.value(0, 2).toString(), QStringLiteral("Pa55word"));
    EXPECT_EQ(local.value(0, 3).toInt(), 1);
    // Kept for the second save, which must leave exactly these bytes in place.
    const QByteArray wxCode = local.value(0, 4).toByteArray();
    EXPECT_TRUE(isJpeg(wxCode)) << "a BMP is stored as JPEG";
    EXPECT_TRUE(isJpeg(local.value(0, 5).toByteArray()));
    const auto hostedRow = [&] {
        return hosted().query(QStringLiteral("select WXNo, ClientServer, ClientDBName, ClientSAPSW, QryK, QryS, QryVIP "
                                             "from WXSysSet"));
    };
    qdb::Result h = hostedRow();
    ASSERT_EQ(h.rowCount(), 1);
    EXPECT_EQ(h.value(0, 0).toString(), QStringLiteral("gh_o'neil"));
    // The host also learns the name of the local database, which the test never typed into the
    // dialog.
    EXPECT_EQ(h.value(0, 2).toString(), testdb::name());
    EXPECT_EQ(h.value(0, 3).toString(), QStringLiteral("Pa55word"));
    EXPECT_EQ(h.value(0, 4).toInt(), 1);
    EXPECT_EQ(h.value(0, 5).toInt(), 0);
    EXPECT_EQ(h.value(0, 6).toInt(), 0);
    // A save refreshes the values held in memory too, so the running program works with the new
    // account at once.
    EXPECT_EQ(ProAndFunc::WXNo, QStringLiteral("gh_o'neil"));
    EXPECT_EQ(ProAndFunc::ClientServer, QStringLiteral("db1.firm.lan,5433"));
    EXPECT_EQ(ProAndFunc::ClientSAPSW, QStringLiteral("Pa55word"));
    EXPECT_FALSE(ProAndFunc::Use2);

    // again, without choosing pictures: the stored ones stay and show
    TfrmWeixinSys again;
    again.Show();
    EXPECT_FALSE(again.ui()->imgWXBarCode->pixmap().isNull());
    EXPECT_EQ(again.ui()->suidbWXNo->text(), QStringLiteral("gh_o'neil"));
    // Ticks one more box so that the second save has a visible effect: hosted QryS goes from 0 to
    // 1 while the row count stays at 1.
    again.ui()->suidbQryS->click();
    ASSERT_TRUE(again.suibtSaveClick()) << messages.join(QLatin1Char('|')).toStdString();
    h = hostedRow();
    ASSERT_EQ(h.rowCount(), 1);
    EXPECT_EQ(h.value(0, 5).toInt(), 1);
    EXPECT_EQ(scalar("select WXBarCode from WXSysSet").toByteArray(), wxCode);
    EXPECT_EQ(scalar("select count(*) from WXSysSet").toInt(), 1);
}

// One dialog goes through three attempts: host down, host back, and host address not set. A second
// dialog then tries to save without an ID.
TEST_F(Settings, NothingChangesWhenTheHostedServiceIsDownOrTheIdEmpty)
{
    // Both sides start from the same row with QryK 0, so a change on just one of them would show.
    exec("insert into WXSysSet (WXNo, ClientServer, QryK) values ('gh_old', 'srv', 0)");
    hosted().execute(QStringLiteral("insert into WXSysSet (WXNo, ClientServer, QryK) values ('gh_old', 'srv', 0)"));
    stand->setDatabaseDown(true);
    TfrmWeixinSys dlg;
    dlg.Show();
    dlg.ui()->suidbQryK->click();
    files << picture(QStringLiteral("new.jpg"));
    dlg.suiButton1Click();
    EXPECT_FALSE(dlg.suibtSaveClick());
    EXPECT_TRUE(saw(QStringLiteral("保存失败")));
    EXPECT_EQ(scalar("select QryK from WXSysSet").toInt(), 0);
    // The picture chosen before the failed save has not reached the local row either.
    EXPECT_TRUE(scalar("select WXBarCode from WXSysSet").isNull());
    EXPECT_EQ(hostedScalar(QStringLiteral("select QryK from WXSysSet")).toInt(), 0);

    // back up: the same dialog saves what it holds
    stand->setDatabaseDown(false);
    // The failed attempt has lost nothing: the tick for QryK is still in the dialog, and this save
    // takes it to both sides.
    ASSERT_TRUE(dlg.suibtSaveClick()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(scalar("select QryK from WXSysSet").toInt(), 1);
    EXPECT_EQ(hostedScalar(QStringLiteral("select QryK from WXSysSet")).toInt(), 1);

    // the installation's ConfigServer.ini without its section: the setting is named
    const HostedServiceSettings kept = HostedService();
    SetHostedService({});
    messages.clear();
    EXPECT_FALSE(dlg.suibtSaveClick());
    EXPECT_TRUE(saw(QStringLiteral("保存失败：无法连接到托管服务器的数据库：没有设置托管服务的地址：ConfigServer.ini 中 [HostedService] 的 Location2")))
        << messages.join(QLatin1Char('|')).toStdString();
    SetHostedService(kept);

    TfrmWeixinSys empty;
    empty.Show();
    type(empty.ui()->suidbWXNo, QString());
    // Needed because type() with an empty text sends no keys, so the ID loaded from the row would
    // still be there.
    empty.ui()->suidbWXNo->clear();
    messages.clear();
    EXPECT_FALSE(empty.suibtSaveClick());
    // Compares the whole list, which is why it was cleared before the save: the empty ID must
    // produce this one message and no connection error.
    EXPECT_EQ(messages, QStringList{QStringLiteral("微信公众ID不能为空！")});
}
