// Publishing to the hosted service, against its three stand-ins (the web
// location with db.xml, the hosted database, the FTP server): file names and
// public addresses, the article pages in GBK, the account's folder, a failure
// half-way, automatic replies keyed by code, and the second address.
#include "WxFixture.h"
#include "frontdesk/wx/Publish.h"
#include "frontdesk/wx/WXAutoReplay.h"
#include "frontdesk/wx/WXMsgData.h"
#include "platform/ini/Gbk.h"
#include "ui_TfrmWXAutoReplayEdit.h"
#include "ui_TfrmWXMsgDataEdit.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>

namespace {

// The tests insert rows into the local database, publish them through wx::PublishMessage or by
// clicking through an editor, then compare three places: the local tables read by scalar, the
// hosted tables read by hosted(), and the files and commands kept by stand->ftp. The article tests
// share one green cover picture, loaded before each test. The last test leaves the tables alone
// and drives wx::FtpPutFile directly. The account is gh_test throughout, so folder() and the
// expected addresses both have it built in.
class Publish : public WxTest {
protected:
    // A path that cannot be opened yields an empty array, not a test failure, so pass it only
    // files that picture() has just written.
    QByteArray bytesOf(const QString &path)
    {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    QString folder(const QString &name) const { return QStringLiteral("dovurud/wx/gh_test/") + name; }
    // A news message MsgID with its articles: (NewsNO, HTML body).
    void newsMessage(const QString &msgID, const std::vector<std::pair<QString, QString>> &articles)
    {
        // MsgType 3 marks a message made of articles; the other tests insert 2 for a picture and 1
        // for plain text.
        exec("insert into WXMsgData (MsgID, WXNo, MsgName, MsgType) values (?, 'gh_test', '新闻', 3)", {msgID});
        for (const auto &[no, html] : articles)
            exec("insert into WXNews (NewsNO, MsgID, WXNo, Tittle, Description, NewsContent, Picture, Memo) "
                 "values (?, ?, 'gh_test', ?, ?, ?, ?, '.jpg')",
                 {no, msgID, QString(QStringLiteral("标题") + no), QString(QStringLiteral("摘要") + no), html, cover});
    }
    void SetUp() override
    {
        WxTest::SetUp();
        cover = bytesOf(picture(QStringLiteral("cover.jpg"), Qt::green));
    }
    // Stored as the Picture of each article newsMessage inserts, and compared with the cover that
    // reaches the FTP folder.
    QByteArray cover;
};

// the picture's marker as the HTML editor writes it
QString img(const QString &path) { return QStringLiteral("<IMG src=\"") + QUrl::fromLocalFile(path).toString() + QStringLiteral("\">"); }

} // namespace

// Publishes the same picture message twice. The first run has to create the folder and the rows;
// the second must find both and add neither.
TEST_F(Publish, APictureArrivesUnderItsMessageAndIsAddressedOnTheWeb)
{
    // The local name p.jpg plays no part in the result: only the bytes go into the row, and the
    // uploaded file is named after MsgID 12.
    const QByteArray jpeg = bytesOf(picture(QStringLiteral("p.jpg")));
    exec("insert into WXMsgData (MsgID, WXNo, MsgName, MsgType, Tittle, MPicture, Memo, Subscribe) "
         "values ('12', 'gh_test', '图片', 2, '门店', ?, '.jpg', 1)",
         {jpeg});
    // The folder has to be missing at this point, or the MKD expected further down would prove
    // nothing.
    ASSERT_FALSE(stand->ftp.exists(QStringLiteral("dovurud/wx/gh_test")));
    // The last argument chooses the address of the hosted service: false for the first, true for
    // the second, as TheSecondAddressServesDatabaseAndFiles shows.
    wx::PublishMessage(db(), QStringLiteral("12"), QStringLiteral("gh_test"), false);
    EXPECT_EQ(stand->ftp.file(folder(QStringLiteral("12.jpg"))), jpeg) << "byte for byte";
    const QString url = QStringLiteral("http://wx.test/wx/gh_test/12.jpg");
    EXPECT_EQ(scalar("select URL from WXMsgData where MsgID='12'").toString(), url);
    const qdb::Result h =
        hosted().query(QStringLiteral("select MsgType, Tittle, URL, Subscribe from WXMsgData where WXNo='gh_test' and MsgID='12'"));
    ASSERT_EQ(h.rowCount(), 1);
    EXPECT_EQ(h.value(0, 0).toInt(), 2);
    EXPECT_EQ(h.value(0, 1).toString(), QStringLiteral("门店"));
    EXPECT_EQ(h.value(0, 2).toString(), url);
    EXPECT_EQ(h.value(0, 3).toInt(), 1);
    // the first publication made the folder, the second uses it
    EXPECT_EQ(stand->ftp.commandsOf(QStringLiteral("MKD")), QStringList{QStringLiteral("MKD gh_test")});
    EXPECT_EQ(stand->ftp.commandsOf(QStringLiteral("TYPE")), QStringList{QStringLiteral("TYPE I")});
    // With EPRT the client names a port of its own and the server connects back to it for the
    // data.
    EXPECT_FALSE(stand->ftp.commandsOf(QStringLiteral("EPRT")).isEmpty()) << "active mode";
    wx::PublishMessage(db(), QStringLiteral("12"), QStringLiteral("gh_test"), false);
    // The recorded commands pile up over both publications, so a size still at 1 means the second
    // run sent no MKD.
    EXPECT_EQ(stand->ftp.commandsOf(QStringLiteral("MKD")).size(), 1);
    EXPECT_EQ(stand->ftp.logins, 2) << "one connection per file";
    // Counts the whole hosted table: publishing again replaces the message's row instead of adding
    // another.
    EXPECT_EQ(hosted().scalar(QStringLiteral("select count(*) from WXMsgData")).toInt(), 1);
}

// Files of an article are named from MsgID and NewsNO. Message 20 with article 1001000001 gives
// 20_1001000001.html for the page, 20_1001000001.jpg for the cover, and _0, _1 and so on for the
// pictures in the body, in the order they appear.
TEST_F(Publish, AnArticleUploadsItsPicturesAndAPageThatNamesThem)
{
    // The two names cover separate cases: one that is not ASCII, and one whose extension has four
    // letters.
    const QString jpg = picture(QStringLiteral("一.jpg"), Qt::blue), jpeg = picture(QStringLiteral("two.jpeg"));
    const QString body = QStringLiteral("<BODY><P>新店🍎开业</P><P>") + img(jpg) + QStringLiteral("</P><P>") +
                         img(jpeg) + QStringLiteral("</P></BODY>");
    newsMessage(QStringLiteral("20"), {{QStringLiteral("1001000001"), body}});
    wx::PublishMessage(db(), QStringLiteral("20"), QStringLiteral("gh_test"), false);

    EXPECT_EQ(stand->ftp.file(folder(QStringLiteral("20_1001000001_0.jpg"))), bytesOf(jpg));
    // Both uploaded names end in the last four characters of the local path: ".jpg" from 一.jpg,
    // but "jpeg" from two.jpeg. The address in the page has to carry the same ending, or the
    // picture would not be found.
    EXPECT_EQ(stand->ftp.file(folder(QStringLiteral("20_1001000001_1jpeg"))), bytesOf(jpeg)) << "jpeg, no dot";
    EXPECT_EQ(stand->ftp.file(folder(QStringLiteral("20_1001000001.jpg"))), cover);
    const QByteArray page = stand->ftp.file(folder(QStringLiteral("20_1001000001.html")));
    const QString text = qini::fromGbk(page);
    // The head is put in front of the stored body, whose own BODY tag follows directly. The title
    // is a fixed text, not the article's Tittle.
    EXPECT_TRUE(text.startsWith(QStringLiteral(
        "<!DOCTYPE html><html><head><meta charset=\"gb2312\" /><meta name=\"viewport\" content=\"width=device-width, "
        "initial-scale=1\" /><title>澜拓</title><BODY>")))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("</BODY></html>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<IMG src=\"http://wx.test/wx/gh_test/20_1001000001_0.jpg\">")));
    EXPECT_TRUE(text.contains(QStringLiteral("<IMG src=\"http://wx.test/wx/gh_test/20_1001000001_1jpeg\">")));
    // The apple is U+1F34E, 127822 in decimal, and becomes a numeric character reference, so the
    // page can stay in GBK and a browser still shows the sign.
    EXPECT_TRUE(text.contains(QStringLiteral("新店&#127822;开业"))) << "a character without a GBK form";
    // No picture address may still point at the operator's own disk.
    EXPECT_FALSE(text.contains(QStringLiteral("file:")));

    // the page as a browser shows it, its files served from the FTP folder
    if (!qEnvironmentVariableIsEmpty("QUENDO_SHOT_DIR")) {
        struct Browser : QTextBrowser {
            QString root;
            QVariant loadResource(int type, const QUrl &url) override
            {
                QFile f(root + url.path());
                return f.open(QIODevice::ReadOnly) ? QVariant(f.readAll()) : QTextBrowser::loadResource(type, url);
            }
        } browser;
        browser.root = stand->ftp.path(QStringLiteral("dovurud"));
        browser.resize(420, 560);
        browser.setHtml(text);
        browser.show();
        shot(&browser, QStringLiteral("wx-published-page.png"));
    }

    // The trailing blank belongs to the stored value, locally and on the host; trimming it on
    // either side breaks the comparisons below.
    const QString coverUrl = QStringLiteral("http://wx.test/wx/gh_test/20_1001000001.jpg ");
    EXPECT_EQ(scalar("select PicUrl from WXNews where NewsNO='1001000001'").toString(), coverUrl);
    const qdb::Result h = hosted().query(
        QStringLiteral("select PicUrl, URL, Description, Tittle from WXNews where WXNo='gh_test' and MsgID='20'"));
    ASSERT_EQ(h.rowCount(), 1);
    EXPECT_EQ(h.value(0, 0).toString(), coverUrl) << "one blank after the cover's address";
    EXPECT_EQ(h.value(0, 1).toString(), QStringLiteral("http://wx.test/wx/gh_test/20_1001000001.html"));
    EXPECT_EQ(h.value(0, 2).toString(), QStringLiteral("摘要1001000001"));
    // the article as stored keeps its local pictures
    EXPECT_TRUE(scalar("select NewsContent from WXNews").toString().contains(QStringLiteral("file:///")));

    // a missing picture stops the publication, naming it
    exec("update WXNews set NewsContent=?",
         {QString(QStringLiteral("<BODY>") + img(QStringLiteral("/no/such.jpg")) + QStringLiteral("</BODY>"))});
    // Caught by hand because the text of the error has to be checked as well as its type;
    // ADD_FAILURE covers the case where nothing is thrown.
    try {
        wx::PublishMessage(db(), QStringLiteral("20"), QStringLiteral("gh_test"), false);
        ADD_FAILURE() << "published without its picture";
    } catch (const qdb::DbError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("/no/such.jpg"))) << e.message().toStdString();
    }
    // The failed attempt has not removed the hosted article or its cover address.
    EXPECT_EQ(hosted().scalar(QStringLiteral("select PicUrl from WXNews")).toString(), coverUrl);
}

// The operator saves a published news message again and publishes it; the
// third file is refused by the server: the save stays, the hosted rows and
// the local addresses are as they were.
TEST_F(Publish, AFailureHalfWayLeavesTheHostedRowsAsTheyWere)
{
    // Neither body holds a picture, so each article sends two files, its cover and its page: four
    // for the whole message.
    newsMessage(QStringLiteral("30"), {{QStringLiteral("1001000001"), QStringLiteral("<BODY><P>一</P></BODY>")},
                                       {QStringLiteral("1001000002"), QStringLiteral("<BODY><P>二</P></BODY>")}});
    wx::PublishMessage(db(), QStringLiteral("30"), QStringLiteral("gh_test"), false);
    // One line per hosted article, then the message's type as the last entry. With two articles
    // that makes three entries, which the size check below relies on.
    const auto hostedRows = [&] {
        QStringList rows;
        const qdb::Result r = hosted().query(QStringLiteral(
            "select NewsNO || '|' || URL || '|' || PicUrl from WXNews where MsgID='30' order by NewsNO"));
        for (int i = 0; i < r.rowCount(); ++i)
            rows << r.value(i, 0).toString();
        return rows << hosted().scalar(QStringLiteral("select MsgType from WXMsgData where MsgID='30'")).toString();
    };
    const QStringList before = hostedRows();
    ASSERT_EQ(before.size(), 3);
    // Holds only the addresses, in the order of NewsNO, without the numbers themselves, because
    // the save below renumbers the articles.
    const QString localBefore = scalar("select string_agg(PicUrl, ',' order by NewsNO) from WXNews").toString();

    // Counted from the stores already made, since the first publication has used up some. Of the
    // four files about to be sent, the third is refused, so two have already arrived when the
    // failure comes.
    stand->ftp.failStorAt = stand->ftp.stores + 3;
    TfrmWXMsgDataEdit ed(host.get());
    // Mode 2 opens the existing row named by the key; mode 1, used by addCode below, opens the
    // editor for a new row.
    openEditor(ed, QStringLiteral("SQLWXMsgData"), QStringLiteral("WXMsgData"), QStringLiteral("MsgID"), 2,
               QStringLiteral("30"));
    ed.dtsBaseInfo->edit();
    ed.dtsBaseInfo->setValue(QStringLiteral("MsgName"), QStringLiteral("新闻（改）"));
    // One click runs the whole chain: save, question, upload, error message. The upload error can
    // only follow if the question was answered with yes.
    ed.suibtSave->click();
    EXPECT_TRUE(saw(QStringLiteral("保存成功，是否需要上传到服务器以便正常回复？")));
    ASSERT_TRUE(saw(QStringLiteral("上传出错！原因："))) << messages.join(QLatin1Char('|')).toStdString();
    // The editor closes even though the upload failed, because the save itself succeeded.
    EXPECT_FALSE(ed.isVisible());
    EXPECT_EQ(scalar("select MsgName from WXMsgData where MsgID='30'").toString(), QStringLiteral("新闻（改）"));
    EXPECT_EQ(scalar("select count(*) from WXNews where MsgID='30'").toInt(), 2) << "the save is committed";
    EXPECT_FALSE(db().inTransaction());
    // renumbered by the save, published under the old numbers: the hosted
    // rows are still the old ones, and so are the local addresses
    EXPECT_EQ(hostedRows(), before);
    EXPECT_EQ(scalar("select string_agg(PicUrl, ',' order by NewsNO) from WXNews").toString(), localBefore);

    // published again once the server takes files
    ASSERT_NO_THROW(wx::PublishMessage(db(), QStringLiteral("30"), QStringLiteral("gh_test"), false));
    // Two rows, not four: the articles under the old numbers are gone from the host, and the
    // lowest number there now matches the local one.
    EXPECT_EQ(hosted().scalar(QStringLiteral("select count(*) from WXNews where MsgID='30'")).toInt(), 2);
    EXPECT_EQ(hosted().scalar(QStringLiteral("select min(NewsNO) from WXNews where MsgID='30'")).toString(),
              scalar("select min(NewsNO) from WXNews where MsgID='30'").toString());
}

// Follows the automatic replies through adding, editing and deleting in the real forms, and checks
// after each step that the host holds one row per code, even when two codes share message 40.
TEST_F(Publish, TwoCodesAnswerWithOneMessageAndLeaveOneByOne)
{
    exec("insert into WXMsgData (MsgID, WXNo, MsgName, MsgType, MTetx) values ('40', 'gh_test', '营业时间', 1, '9:00-21:00')");
    // Opens a new editor for each code, because a successful save closes it.
    const auto addCode = [&](const QString &code) {
        TfrmWXAutoReplayEdit ed(host.get());
        openEditor(ed, QStringLiteral("SQLWXAutoReplay"), QStringLiteral("WXAutoReplay"), QStringLiteral("WXAutoNo"), 1);
        // findText gives -1 for a name that is not in the list, and that would clear the
        // selection, so the message has to be inserted before the editor opens.
        ed.ui()->suidbMsgID->setCurrentIndex(ed.ui()->suidbMsgID->findText(QStringLiteral("营业时间")));
        ed.dtsBaseInfo->append();
        ed.dtsBaseInfo->setValue(QStringLiteral("ReciveCode"), code);
        ed.dtsBaseInfo->setValue(QStringLiteral("MsgID"), QStringLiteral("40"));
        ed.suibtSave->click();
        EXPECT_FALSE(ed.isVisible()) << messages.join(QLatin1Char('|')).toStdString();
    };
    // Gives entries such as "sj:40", sorted by the joined text. The expected lists count on Latin
    // codes coming before 时间.
    const auto hostedCodes = [&] {
        QStringList codes;
        const qdb::Result r = hosted().query(
            QStringLiteral("select ReciveCode || ':' || MsgID from WXAutoReplay where WXNo='gh_test' order by 1"));
        for (int i = 0; i < r.rowCount(); ++i)
            codes << r.value(i, 0).toString();
        return codes;
    };
    addCode(QStringLiteral("sj"));
    addCode(QStringLiteral("时间"));
    EXPECT_EQ(hostedCodes(), (QStringList{QStringLiteral("sj:40"), QStringLiteral("时间:40")}));

    // a code edited replaces its former self on the host
    const QString no = scalar("select WXAutoNo from WXAutoReplay where ReciveCode='sj'").toString();
    {
        TfrmWXAutoReplayEdit ed(host.get());
        openEditor(ed, QStringLiteral("SQLWXAutoReplay"), QStringLiteral("WXAutoReplay"), QStringLiteral("WXAutoNo"), 2,
                   no);
        ed.dtsBaseInfo->edit();
        // Turns sj into yy. Afterwards sj:40 must be gone from the host, or customers would still
        // get an answer to the old code.
        ed.dtsBaseInfo->setValue(QStringLiteral("ReciveCode"), QStringLiteral("yy"));
        ed.suibtSave->click();
    }
    EXPECT_EQ(hostedCodes(), (QStringList{QStringLiteral("yy:40"), QStringLiteral("时间:40")}));

    // deleting one code from the list leaves the other answering
    auto *list = new TfrmWXAutoReplay(host.get());
    list->Show();
    // Makes the row current first, since the delete action works on the current row of the list.
    ASSERT_TRUE(list->dtsBaseData->locate(QStringLiteral("ReciveCode"), QStringLiteral("yy")));
    list->bDeleteOrder->trigger();
    EXPECT_EQ(hostedCodes(), QStringList{QStringLiteral("时间:40")});
    EXPECT_EQ(scalar("select count(*) from WXAutoReplay").toInt(), 1);

    // the host down: the delete is refused and nothing is deleted
    stand->setDatabaseDown(true);
    ASSERT_TRUE(list->dtsBaseData->locate(QStringLiteral("ReciveCode"), QStringLiteral("时间")));
    list->bDeleteOrder->trigger();
    EXPECT_EQ(scalar("select count(*) from WXAutoReplay").toInt(), 1);
    // The host has to be up again before hostedCodes can query it; the local count above needs
    // only the local database.
    stand->setDatabaseDown(false);
    EXPECT_EQ(hostedCodes(), QStringList{QStringLiteral("时间:40")});
    list->Close();
}

// Runs the same message against both addresses: the call with false must fail on the first, and
// the call with true must deliver the row and the file through the second.
TEST_F(Publish, TheSecondAddressServesDatabaseAndFiles)
{
    // ip unreachable, ip2 the test server written with its port: the FTP
    // server is at the host of ip2 and the port of the settings
    const QString ip2 = QStringLiteral("localhost,") + QString::number(testdb::params().port);
    // Port 1 makes the first address unreachable, while ip2 carries its port after a comma, the
    // way SQL Server addresses are written.
    stand->describe(testServerHost() + QStringLiteral(":1"), ip2);
    const QByteArray jpeg = bytesOf(picture(QStringLiteral("q.jpg")));
    exec("insert into WXMsgData (MsgID, WXNo, MsgName, MsgType, Tittle, MPicture, Memo) "
         "values ('50', 'gh_test', '图片', 2, 't', ?, '.jpg')",
         {jpeg});
    EXPECT_THROW(wx::PublishMessage(db(), QStringLiteral("50"), QStringLiteral("gh_test"), false), qdb::DbError);
    ASSERT_NO_THROW(wx::PublishMessage(db(), QStringLiteral("50"), QStringLiteral("gh_test"), true));
    EXPECT_EQ(stand->ftp.file(folder(QStringLiteral("50.jpg"))), jpeg);
    EXPECT_EQ(hosted().scalar(QStringLiteral("select URL from WXMsgData where MsgID='50'")).toString(),
              QStringLiteral("http://wx.test/wx/gh_test/50.jpg"));
    // Read after the publication through the second address: the host is ip2 without its comma and
    // port, and the port is that of the FTP server, not of the database.
    const wx::FtpLogin login = wx::ReadFtpLogin();
    EXPECT_EQ(login.host, QStringLiteral("localhost"));
    EXPECT_EQ(login.port, stand->ftp.serverPort());
    EXPECT_EQ(login.user, QStringLiteral("ftp"));

    // a refused login is the publication's failure
    stand->ftp.refuseLogin = true;
    // The FTP refusal arrives as the same qdb::DbError as a database failure, so a caller needs
    // only one handler.
    EXPECT_THROW(wx::PublishMessage(db(), QStringLiteral("50"), QStringLiteral("gh_test"), true), qdb::DbError);
}

// A data connection that stalls: left alone, the transfer ends at the
// low-speed limit and says so; while it waits the operator sees its progress
// in a window that takes his click on "停止".
TEST_F(Publish, AStalledTransferEndsAndTheOperatorMayStopIt)
{
    // The low-speed limit of 2 seconds is well below the other two, so it is the one that ends the
    // stalled transfer.
    wx::FtpLimits limits;
    limits.lowSpeedSeconds = 2;
    limits.responseSeconds = 5;
    limits.totalSeconds = 30;
    wx::SetFtpTransferLimits(limits);
    stand->ftp.stallData = true;
    const QString big = fileWith(QStringLiteral("big.bin"), QByteArray(24 << 20, 'x')); // beyond what the kernel buffers
    const wx::FtpLogin login = wx::ReadFtpLogin();
    // Returns the error text, or an empty string if the upload went through, so an unexpected
    // success fails the comparisons too.
    const auto upload = [&] {
        try {
            wx::FtpPutFile(login, QStringLiteral("gh_test"), QStringLiteral("big.bin"), big);
        } catch (const qdb::DbError &e) {
            return e.message();
        }
        return QString();
    };
    EXPECT_EQ(upload(), QStringLiteral("上传文件 big.bin 失败：传输超时：FTP服务器2秒内没有接收数据或应答，或上传超过30秒"));

    // Raised to 60 seconds so that the click, not the low-speed limit, ends the second transfer.
    // The total of 30 seconds still applies if no click comes.
    limits.lowSpeedSeconds = 60;
    wx::SetFtpTransferLimits(limits);
    QString shown;
    // FtpPutFile does not return while the transfer waits, so the click has to come from a timer
    // that fires inside that wait; it must be started before the upload.
    QTimer operatorsHand;
    QObject::connect(&operatorsHand, &QTimer::timeout, [&] {
        // The timer fires every 100 ms, but once the label's text is in shown the window is not
        // handled again, so 停止 is clicked on one pass only.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("dlgFtpTransfer") && w->isVisible() && w->isModal() && shown.isEmpty()) {
                // The text is taken before the click, because stopping may close the window.
                shown = w->findChild<QLabel *>()->text();
                shot(w, QStringLiteral("ftp_progress.png"));
                for (QPushButton *b : w->findChildren<QPushButton *>())
                    if (b->text() == QStringLiteral("停止"))
                        b->click();
            }
    });
    operatorsHand.start(100);
    EXPECT_EQ(upload(), QStringLiteral("上传文件 big.bin 失败：已停止上传"));
    EXPECT_TRUE(shown.startsWith(QStringLiteral("正在上传 big.bin（"))) << shown.toStdString();
    // The limits are not tied to one upload, so the defaults are put back for whatever runs next.
    wx::SetFtpTransferLimits({});
}
