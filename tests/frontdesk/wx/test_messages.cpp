// Reply messages and their editors: what each kind needs before it is saved,
// news articles (eight at most, numbered anew on every save), pictures stored
// as JPEG, the one follow reply (checked at the click and again, under a lock,
// inside the save), the list's kinds, the news editor's refusals and the
// voice player.
#include "WxFixture.h"
#include "frontdesk/wx/WXMsgData.h"
#include "frontdesk/wx/WXNewsEdit.h"
#include "platform/ui/HtmlEdit.h"
#include "ui_TfrmWXMsgDataEdit.h"
#include "ui_TfrmWXNewsEdit.h"

#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <thread>

namespace {

// The editors are driven through their widgets and public handlers, while file dialogs and
// questions are answered by the fixture's queue and rules. Local editors live on the stack with
// host as parent, so they are gone before the fixture is torn down.
class Messages : public WxTest {
protected:
    void SetUp() override
    {
        WxTest::SetUp();
        // A successful save asks whether to upload. The fixture would answer Yes, so this rule,
        // matched on part of the question, declines and the tests stay with the local tables.
        answers.push_back({QStringLiteral("是否需要上传"), MsgResult::No});
    }
    // Mode 1 starts a new message, 2 changes the one with msgID and 3 only views it.
    static void openMessage(TfrmWXMsgDataEdit &ed, int mode, const QString &msgID = QString())
    {
        openEditor(ed, QStringLiteral("SQLWXMsgData"), QStringLiteral("WXMsgData"), QStringLiteral("MsgID"), mode,
                   msgID);
    }
    // Starts a record only when the dataset is browsing: append if it is empty, edit otherwise.
    // Later calls go into the same open record, and nothing is posted here, so the editor's own
    // save finds the values still pending.
    static void set(TfrmWXMsgDataEdit &ed, const char *field, const QVariant &v)
    {
        if (ed.dtsBaseInfo->state() == qdb::DataSet::Browse) {
            if (ed.dtsBaseInfo->isEmpty())
                ed.dtsBaseInfo->append();
            else
                ed.dtsBaseInfo->edit();
        }
        ed.dtsBaseInfo->setValue(QLatin1String(field), v);
    }
    // Kinds count from 1 and the combo box from 0, so kind 3 selects index 2.
    static void setKind(TfrmWXMsgDataEdit &ed, int kind)
    {
        ed.ui()->cmbMsgData->setCurrentIndex(kind - 1);
        // Called directly because Qt reports no index change when the index is already current, as
        // can happen for kind 1.
        ed.cmbMsgDataChange(kind - 1);
    }
    // The operator's article in the news editor.
    void writeArticle(TfrmRoot &form, const QString &title)
    {
        // The cast throws if a dialog other than the news editor opens, so a wrong window cannot
        // pass unnoticed. The body is the title followed by 正文: "开业" gives "开业正文", which a later
        // check looks for.
        auto &news = dynamic_cast<TfrmWXNewsEdit &>(form);
        news.ui()->suiTittle->setText(title);
        news.editor()->setHtmlText(QStringLiteral("<BODY><P>") + title + QStringLiteral("正文</P></BODY>"));
        // Queued before the click, because the cover button asks for a file at once and an empty
        // queue answers with an empty name.
        files << picture(QStringLiteral("cover.jpg"));
        news.suiButton1Click();
        news.suibtSave->click();
    }
    // Titles start again at 文章1 on each call. Articles go through the add button, so this works
    // only while that button is enabled, that is below eight.
    void addArticles(TfrmWXMsgDataEdit &ed, int count)
    {
        for (int i = 1; i <= count; ++i) {
            actInDialogs([&](TfrmRoot &f) {
                writeArticle(f, QStringLiteral("文章%1").arg(i));
                return 0;
            });
            ed.ui()->suibtAdd->click();
        }
        // The dialog action refers to the loop's own counter, so it must not stay installed once
        // the loop is over.
        FormServices::SetModalRunner(nullptr);
    }
    // Sorted by number, so first() and last() are the lowest and highest numbers the message
    // holds.
    static QStringList newsNumbers(const QString &msgID)
    {
        QStringList out;
        const qdb::Result r =
            db().query(QStringLiteral("select NewsNO from WXNews where MsgID=? order by NewsNO"), {msgID});
        for (int i = 0; i < r.rowCount(); ++i)
            out << r.value(i, 0).toString();
        return out;
    }
};

} // namespace

TEST_F(Messages, EachKindRefusesWhatItLacks)
{
    // Each row supplies what is checked earlier and leaves out the next thing, which pins down the
    // order of the checks: a picture message with only a name is stopped at its title, and with a
    // title as well at its picture.
    const struct {
        int kind;
        std::function<void(TfrmWXMsgDataEdit &)> fill;
        const char *message;
    } cases[] = {
        {1, [](TfrmWXMsgDataEdit &) {}, "名称不能为空"},
        {1, [](TfrmWXMsgDataEdit &e) { set(e, "MsgName", QStringLiteral("欢迎")); }, "文本内容不能为空"},
        {2, [](TfrmWXMsgDataEdit &e) { set(e, "MsgName", QStringLiteral("图")); }, "标题不能为空"},
        {2, [](TfrmWXMsgDataEdit &e) { set(e, "MsgName", QStringLiteral("图")); set(e, "Tittle", QStringLiteral("t")); },
         "请上传图片"},
        {3, [](TfrmWXMsgDataEdit &e) { set(e, "MsgName", QStringLiteral("新闻")); }, "请新增新闻内容并记录数不能大于8条"},
        {4, [](TfrmWXMsgDataEdit &e) { set(e, "MsgName", QStringLiteral("网址")); }, "网址不能为空"},
        {5, [](TfrmWXMsgDataEdit &e) { set(e, "MsgName", QStringLiteral("语音")); }, "请上传语音"},
        {4,
         [](TfrmWXMsgDataEdit &e) {
             set(e, "MsgName", QStringLiteral("网址"));
             set(e, "MUrl", QStringLiteral("http://a.example"));
             // Cleared after the editor has opened, so the save itself has to look at the account.
             // The loop sets it again before each case.
             ProAndFunc::WXNo.clear();
         },
         "请在微信公众接口中设置微信公众ID！"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        ProAndFunc::WXNo = QStringLiteral("gh_test");
        TfrmWXMsgDataEdit ed(host.get());
        openMessage(ed, 1);
        setKind(ed, c.kind);
        c.fill(ed);
        messages.clear();
        ed.suibtSave->click();
        EXPECT_EQ(messages, QStringList{QString::fromUtf8(c.message)});
        EXPECT_TRUE(ed.isVisible());
        // The table was emptied in SetUp, so zero means that the refused save wrote no part of the
        // message.
        EXPECT_EQ(scalar("select count(*) from WXMsgData").toInt(), 0);
    }
}

TEST_F(Messages, EightArticlesAtMostRenumberedOnEverySave)
{
    TfrmWXMsgDataEdit ed(host.get());
    openMessage(ed, 1);
    setKind(ed, 3);
    EXPECT_EQ(ed.ui()->pnlPanels->currentWidget(), ed.ui()->pnlNews);
    set(ed, "MsgName", QStringLiteral("本周新品"));
    addArticles(ed, 8);
    EXPECT_EQ(ed.dtsNews->recordCount(), 8);
    // The limit is kept in two places: here by disabling the button, and in the save by counting,
    // which is tested further down.
    EXPECT_FALSE(ed.ui()->suibtAdd->isEnabled()) << "no ninth article";
    ed.dtsNews->first();
    shot(&ed, QStringLiteral("wx-message-news.png"));
    ed.suibtSave->click();
    ASSERT_FALSE(ed.isVisible()) << messages.join(QLatin1Char('|')).toStdString();
    const QString msgID = scalar("select MsgID from WXMsgData").toString();
    const QStringList first = newsNumbers(msgID);
    ASSERT_EQ(first.size(), 8);
    // WXNews starts empty, so eight articles take 1001000001 to 1001000008. The leading 1001 is
    // the OrgDptNo the fixture sets.
    EXPECT_EQ(first.first(), QStringLiteral("1001000001"));
    EXPECT_EQ(scalar("select Tittle from WXNews where NewsNO='1001000008'").toString(), QStringLiteral("文章8"));
    EXPECT_EQ(scalar("select count(*) from WXNews where WXNo='gh_test' and Picture is not null").toInt(), 8);

    // saved again: the articles get new numbers, in the same order; the
    // article deleted goes with the save
    TfrmWXMsgDataEdit again(host.get());
    openMessage(again, 2, msgID);
    ASSERT_EQ(again.dtsNews->recordCount(), 8);
    EXPECT_EQ(again.ui()->pnlPanels->currentWidget(), again.ui()->pnlNews);
    // Removing the eighth article leaves seven, which must enable the add button again.
    again.dtsNews->last();
    again.ui()->suibtDelete->click();
    EXPECT_TRUE(again.ui()->suibtAdd->isEnabled());
    again.suibtSave->click();
    ASSERT_FALSE(again.isVisible()) << messages.join(QLatin1Char('|')).toStdString();
    const QStringList second = newsNumbers(msgID);
    ASSERT_EQ(second.size(), 7);
    // The old rows are replaced, yet numbering goes on after the highest old number: 1001000008 is
    // followed by 1001000009. The last of the seven is still 文章7, so the order survived.
    EXPECT_EQ(second.first(), QStringLiteral("1001000009"));
    EXPECT_EQ(scalar("select Tittle from WXNews where NewsNO=?", {second.last()}).toString(), QStringLiteral("文章7"));

    // nine are refused, as are none
    TfrmWXMsgDataEdit nine(host.get());
    openMessage(nine, 2, msgID);
    // Seven stored articles and this one make eight, where the button stops. The ninth is appended
    // to the dataset directly, the only way here to reach the count inside the save.
    addArticles(nine, 1);
    nine.dtsNews->append();
    nine.dtsNews->setValue(QStringLiteral("Tittle"), QStringLiteral("第九"));
    nine.dtsNews->post();
    messages.clear();
    nine.suibtSave->click();
    EXPECT_EQ(messages, QStringList{QStringLiteral("请新增新闻内容并记录数不能大于8条")});
    // The same numbers as before show that the refusal came before any renumbering, since a save
    // that went through would have replaced them.
    EXPECT_EQ(newsNumbers(msgID), second);

    // in view mode the articles cannot be changed
    TfrmWXMsgDataEdit view(host.get());
    openMessage(view, 3, msgID);
    EXPECT_FALSE(view.ui()->suibtAdd->isEnabled());
    EXPECT_FALSE(view.ui()->suibtEdit->isEnabled());
    EXPECT_FALSE(view.ui()->suibtDelete->isEnabled());
}

TEST_F(Messages, APictureIsStoredAsJpegUnderTheExtensionItCameWith)
{
    TfrmWXMsgDataEdit ed(host.get());
    openMessage(ed, 1);
    setKind(ed, 2);
    set(ed, "MsgName", QStringLiteral("门店照片"));
    set(ed, "Tittle", QStringLiteral("新店开业"));
    files << picture(QStringLiteral("shop.bmp"));
    ed.suiButton1Click();
    EXPECT_FALSE(ed.ui()->imgMPicture->pixmap().isNull());
    ed.suibtSave->click();
    ASSERT_FALSE(ed.isVisible()) << messages.join(QLatin1Char('|')).toStdString();
    const qdb::Result r = db().query(QStringLiteral("select MPicture, Memo, MsgType, WXNo from WXMsgData"));
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_TRUE(isJpeg(r.value(0, 0).toByteArray()));
    // Memo keeps the extension of the chosen file while MPicture holds JPEG bytes, so the format
    // of the stored picture cannot be told from Memo.
    EXPECT_EQ(r.value(0, 1).toString(), QStringLiteral(".bmp"));
    EXPECT_EQ(r.value(0, 2).toInt(), 2);
    EXPECT_EQ(r.value(0, 3).toString(), QStringLiteral("gh_test"));
    // The question appears only as part of the success message; the rule from SetUp answers it
    // with No.
    EXPECT_TRUE(saw(QStringLiteral("保存成功，是否需要上传到服务器以便正常回复？")));
}

TEST_F(Messages, OneFollowReplyCheckedAtTheClickAndAgainInTheSave)
{
    const QString notice = QStringLiteral("已经有一条消息是被关注后自动回复的，关注事件只能回复一条消息，请检查其他消息是否已设置。");
    exec("insert into WXMsgData (MsgID, WXNo, MsgName, MsgType, MTetx, Subscribe) "
         "values ('1001000001', 'gh_test', '欢迎', 1, '欢迎关注', 1)");
    TfrmWXMsgDataEdit ed(host.get());
    openMessage(ed, 1);
    set(ed, "MsgName", QStringLiteral("再次欢迎"));
    set(ed, "MTetx", QStringLiteral("你好"));
    ed.ui()->suiDBchkSubscribe->click();
    EXPECT_EQ(messages.count(notice), 1);
    // Both the box and the field have to fall back. A field left at 1 would carry the flag into
    // the next save although the box looks clear.
    EXPECT_FALSE(ed.ui()->suiDBchkSubscribe->isChecked());
    EXPECT_EQ(ed.dtsBaseInfo->value(QStringLiteral("Subscribe")).toInt(), 0);

    // the first one gives it up; another workstation takes it while this one
    // saves: the save waits for it, then refuses
    exec("update WXMsgData set Subscribe=0");
    // With no flagged row left, the check at the click passes, so only the check inside the save
    // can stop what follows.
    ed.ui()->suiDBchkSubscribe->click();
    ASSERT_TRUE(ed.ui()->suiDBchkSubscribe->isChecked());
    // Raised by the other thread once it has the lock and its row is inserted but not committed;
    // saving any earlier could win the lock and pass.
    std::atomic<bool> holding{false};
    std::thread other([&] {
        // A connection of its own is needed: PostgreSQL lets one session take the same advisory
        // lock again, so over the shared connection nothing would wait.
        qdb::Connection c;
        c.open(testdb::params());
        c.begin();
        // The key must be the one the save uses, or the two would not exclude each other. The lock
        // lasts until the transaction ends.
        c.execute(QStringLiteral("select pg_advisory_xact_lock(hashtext('wxmsgdata.subscribe'))"));
        c.execute(QStringLiteral("insert into WXMsgData (MsgID, WXNo, MsgName, MsgType, MTetx, Subscribe) "
                                 "values ('1001000099', 'gh_test', '抢先', 1, '抢先', 1)"));
        holding = true;
        // Gives the save time to arrive at the lock. Until the commit the flagged row is invisible
        // to other sessions, so a save that did not wait would find no follow reply and store a
        // second one.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        c.commit();
    });
    while (!holding)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    messages.clear();
    ed.suibtSave->click();
    // Joined before the checks, since destroying a thread that is still joinable ends the program.
    other.join();
    EXPECT_EQ(messages, QStringList{notice});
    EXPECT_FALSE(ed.ui()->suiDBchkSubscribe->isChecked());
    // The one flagged row is the other workstation's; this editor's message was not stored at all,
    // with or without the flag.
    EXPECT_EQ(scalar("select count(*) from WXMsgData where IsNull(Subscribe,0)=1").toInt(), 1);
    EXPECT_EQ(scalar("select count(*) from WXMsgData where MsgName='再次欢迎'").toInt(), 0);
    // saved without the flag once the operator saves again
    ed.suibtSave->click();
    EXPECT_EQ(scalar("select Subscribe from WXMsgData where MsgName='再次欢迎'").toInt(), 0);
}

TEST_F(Messages, AddingUnderAKindOpensItsPanel)
{
    exec("insert into WXMsgData (MsgID, WXNo, MsgName, MsgType, MTetx) values "
         "('1001000001', 'gh_test', '文字', 1, 'a'), ('1001000002', 'gh_test', '声音', 5, null)");
    auto *list = new TfrmWXMsgData(host.get());
    list->Show();
    ASSERT_EQ(list->dtsBaseData->recordCount(), 2);
    QTreeWidgetItem *voice = nullptr;
    // MatchRecursive also searches below the top level, and the text must match in full.
    for (QTreeWidgetItem *i : list->suiWXType->findItems(QStringLiteral("语音"), Qt::MatchRecursive))
        voice = i;
    ASSERT_NE(voice, nullptr);
    list->suiWXType->setCurrentItem(voice);
    // The handler is called directly after the selection, and the list narrows from two rows to
    // the one voice message.
    list->TypeTreeClick(voice);
    ASSERT_EQ(list->dtsBaseData->recordCount(), 1);
    EXPECT_EQ(list->dtsBaseData->value(QStringLiteral("MsgName")).toString(), QStringLiteral("声音"));
    int shown = 0;
    actInDialogs([&](TfrmRoot &f) {
        auto &ed = dynamic_cast<TfrmWXMsgDataEdit &>(f);
        EXPECT_EQ(ed.ui()->pnlPanels->currentWidget(), ed.ui()->pnlVoice);
        EXPECT_EQ(ed.ui()->cmbMsgData->currentText(), QStringLiteral("语音"));
        ++shown;
        return 0;
    });
    list->bAdd->trigger();
    // The checks on the editor run inside the dialog action, so without this count they would be
    // skipped silently if no editor opened.
    EXPECT_EQ(shown, 1);
    // This global outlives the windows, so it must be empty again after the add or its value could
    // reach a later one.
    EXPECT_TRUE(ProAndFunc::ReturnTypeName.isEmpty());
    list->Close();
}

TEST_F(Messages, TheNewsEditorRefusesWhatAnArticleLacks)
{
    // Exactly one part is missing in each row, so the message can only be about that part.
    const struct {
        bool title, body, cover;
        const char *message;
    } cases[] = {{false, true, true, "标题不能为空"}, {true, false, true, "正文不能为空"},
                 {true, true, false, "请选择封面图片"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        TfrmWXNewsEdit news(host.get());
        // The mode has to be set before Show(), where the editor prepares its empty article.
        news.intEdit = 1;
        news.Show();
        EXPECT_EQ(news.ui()->cmbFontSize->currentText(), QStringLiteral("三号"));
        EXPECT_TRUE(news.editor()->Text().trimmed().isEmpty()) << "the empty article";
        if (c.title)
            news.ui()->suiTittle->setText(QStringLiteral("标题"));
        if (c.body)
            news.editor()->setHtmlText(QStringLiteral("<BODY><P>正文</P></BODY>"));
        if (c.cover) {
            files << picture(QStringLiteral("c.bmp"));
            news.suiButton1Click();
        }
        messages.clear();
        news.suibtSave->click();
        EXPECT_EQ(messages, QStringList{QString::fromUtf8(c.message)});
        // blnOKSave marks a finished article, so it must stay false after a refusal.
        EXPECT_FALSE(news.blnOKSave);
    }
    // a whole article goes back to its message with a JPEG cover and the body
    TfrmWXNewsEdit news(host.get());
    news.intEdit = 1;
    news.Show();
    const QString shelf = picture(QStringLiteral("shelf.jpg"), QColor(255, 200, 0));
    files << shelf;
    // Takes the queued file and puts it into the body as an image with a local file URL.
    news.InsertPicture();
    EXPECT_TRUE(news.editor()->Html().contains(QStringLiteral("IMG src=\"") + QUrl::fromLocalFile(shelf).toString()));
    // Runs only when screenshots are wanted. The title, body and cover set here are replaced by
    // writeArticle below, so the checks that follow hold either way.
    if (!qEnvironmentVariableIsEmpty("QUENDO_SHOT_DIR")) {
        news.ui()->suiTittle->setText(QStringLiteral("新店开业"));
        news.ui()->suiDescription->setText(QStringLiteral("本周六新店开业，全场八折"));
        news.editor()->setHtmlText(QStringLiteral("<BODY><P><B>新店开业</B></P><P>本周六上午九点，新店开业，全场八折。</P>"
                                                  "<P><IMG src=\"%1\"></P></BODY>")
                                       .arg(QUrl::fromLocalFile(shelf).toString()));
        files << picture(QStringLiteral("cover2.jpg"), QColor(0, 120, 200));
        news.suiButton1Click();
        shot(&news, QStringLiteral("wx-news-editor.png"));
    }
    writeArticle(news, QStringLiteral("开业"));
    EXPECT_TRUE(news.blnOKSave);
    // The finished article is read from the editor's public members after it has been saved: the
    // cover as bytes, its extension in strMemo and the body in varText.
    EXPECT_TRUE(isJpeg(news.varPicture));
    EXPECT_EQ(news.strMemo, QStringLiteral(".jpg"));
    EXPECT_TRUE(news.varText.contains(QStringLiteral("开业正文")));
    // The list runs from large to small, against the HTML sizes 1 to 7: the three items checked
    // fit 7 minus the index, so item 2 gives 5.
    EXPECT_EQ(TfrmWXNewsEdit::fontSizeOfItem(0), 7);
    EXPECT_EQ(TfrmWXNewsEdit::fontSizeOfItem(2), 5);
    EXPECT_EQ(TfrmWXNewsEdit::fontSizeOfItem(6), 1);
}

TEST_F(Messages, PlayingAVoiceWritesItsFileForTheDesktopPlayer)
{
    // The length is explicit: three letters, one control byte and eleven characters make 15,
    // without the closing zero.
    const QByteArray voice("ID3\x03voice bytes", 15);
    TfrmWXMsgDataEdit ed(host.get());
    openMessage(ed, 1);
    setKind(ed, 5);
    EXPECT_EQ(ed.ui()->pnlPanels->currentWidget(), ed.ui()->pnlVoice);
    files << fileWith(QStringLiteral("问候.mp3"), voice);
    ed.suiButton3Click();
    // A voice message has its file name in Tittle and the extension in Memo; the name is used
    // again for the file that is played.
    EXPECT_EQ(ed.dtsBaseInfo->value(QStringLiteral("Tittle")).toString(), QStringLiteral("问候.mp3"));
    EXPECT_EQ(ed.dtsBaseInfo->value(QStringLiteral("Memo")).toString(), QStringLiteral(".mp3"));
    // Nothing has been saved yet, so the voice must come from the open record and not from the
    // table.
    ed.ui()->suiButton2->click();
    // The fixture's handler for file URLs catches the request, so no player starts and the path
    // can be read here.
    ASSERT_EQ(urls.opened.size(), 1);
    const QString played = urls.opened.first().toLocalFile();
    EXPECT_TRUE(played.endsWith(QStringLiteral("/Temp/wx/问候.mp3"))) << played.toStdString();
    QFile f(played);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Unlike a picture, which is converted to JPEG, the voice must come out byte for byte as it
    // went in.
    EXPECT_EQ(f.readAll(), voice);
}
