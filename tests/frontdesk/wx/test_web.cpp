// The web directory of the hosted service: its rows, the site a double click
// opens, the hidden tool bar, a delete that does nothing, the editor writing
// to the hosted table, and the hosted service unreachable.
#include "WxFixture.h"
#include "frontdesk/wx/WebInfo.h"
#include "platform/ui/DBGrid.h"
#include "ui_TfrmQryWebEdit.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

// Each test starts from the same two hosted rows, so the counts below begin at 2. The forms are
// opened on host, while hosted() lets a test check the table itself, apart from what a form shows.
class Web : public WxTest {
protected:
    void SetUp() override
    {
        WxTest::SetUp();
        // One row has an address and the other an empty WebUrl, which gives the site-opening test
        // both of its cases.
        hosted().execute(QStringLiteral(
            "insert into WEB (WebTittle, WebType, WebDes, WebUrl, Memo) values "
            "('阿里巴巴', '综合', '发布供求信息', 'http://a.example/', '★★★★★'), "
            "('空白', '其他', '无', '', '★')"));
    }
    int hostedCount() { return hosted().scalar(QStringLiteral("select count(*) from WEB")).toInt(); }
};

} // namespace

TEST_F(Web, TheListShowsTheHostedSitesAndOpensThem)
{
    auto *list = new TfrmQryWebFinfo(host.get());
    list->Show();
    ASSERT_EQ(list->dtsBaseData->recordCount(), 2) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(list->dbgBaseInfo->column(0).caption, QStringLiteral("网站名"));
    EXPECT_EQ(list->dbgBaseInfo->column(2).caption, QStringLiteral("营销推广方式描述"));

    // a double click opens the row's site; an empty address opens nothing
    ASSERT_TRUE(list->dtsBaseData->locate(QStringLiteral("WebTittle"), QStringLiteral("阿里巴巴")));
    // The signal is emitted by hand, so the site expected is that of the row locate() has just
    // made current.
    emit list->dbgBaseInfo->doubleClicked(list->dbgBaseInfo->currentIndex());
    ASSERT_EQ(urls.opened.size(), 1);
    EXPECT_EQ(urls.opened.first(), QUrl(QStringLiteral("http://a.example/")));
    ASSERT_TRUE(list->dtsBaseData->locate(QStringLiteral("WebTittle"), QStringLiteral("空白")));
    list->OpenSite();
    // Still 1, the count left by the double click: the row without an address added nothing.
    EXPECT_EQ(urls.opened.size(), 1);

    // the tool bar shows for Ctrl+Alt+Shift+X only; delete does nothing
    EXPECT_TRUE(list->suitbHead->isHidden());
    list->dbgBaseInfo->setFocus();
    // focusWidget() is null when no widget of the application has the focus; the grid then takes
    // the keys.
    QWidget *keys = QApplication::focusWidget() ? QApplication::focusWidget() : list->dbgBaseInfo;
    // The near miss without Shift goes first, while the bar is still hidden, so a shortcut that
    // ignored Shift would show up here.
    QTest::keyClick(keys, Qt::Key_X, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(list->suitbHead->isHidden());
    QTest::keyClick(keys, Qt::Key_X, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_FALSE(list->suitbHead->isHidden());
    messages.clear();
    list->bDeleteOrder->trigger();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(hostedCount(), 2);
    list->Close();
}

TEST_F(Web, TheEditorWritesTheHostedRow)
{
    auto *list = new TfrmQryWebFinfo(host.get());
    list->Show();
    ASSERT_TRUE(list->dtsBaseData->locate(QStringLiteral("WebTittle"), QStringLiteral("阿里巴巴")));
    // Set before the action is triggered, because the handler has to be in place when the editor
    // appears. The cast to a reference throws if another form comes up.
    actInDialogs([&](TfrmRoot &f) {
        auto &ed = dynamic_cast<TfrmQryWebEdit &>(f);
        EXPECT_EQ(ed.ui()->suidbWebUrl->text(), QStringLiteral("http://a.example/"));
        ed.dtsBaseInfo->edit();
        // The quote inside the value would end an SQL literal early if it were pasted in
        // unescaped.
        ed.dtsBaseInfo->setValue(QStringLiteral("WebType"), QStringLiteral("批发'零售"));
        ed.suibtSave->click();
        return 0;
    });
    list->bEdit->trigger();
    EXPECT_TRUE(saw(QStringLiteral("新增完毕！")));
    EXPECT_EQ(hosted().scalar(QStringLiteral("select WebType from WEB where WebTittle='阿里巴巴'")).toString(),
              QStringLiteral("批发'零售"));
    // The list must show the new value too, without the test reopening it.
    EXPECT_EQ(list->dtsBaseData->value(QStringLiteral("WebType")).toString(), QStringLiteral("批发'零售"));
    EXPECT_EQ(logTexts(QStringLiteral("修改完毕%")), QStringList{QStringLiteral("修改完毕网络营销")});

    // a new site
    actInDialogs([&](TfrmRoot &f) {
        auto &ed = dynamic_cast<TfrmQryWebEdit &>(f);
        ed.dtsBaseInfo->append();
        ed.dtsBaseInfo->setValue(QStringLiteral("WebTittle"), QStringLiteral("新站"));
        ed.dtsBaseInfo->setValue(QStringLiteral("WebUrl"), QStringLiteral("http://new.example/"));
        ed.suibtSave->click();
        return 0;
    });
    list->bAdd->trigger();
    EXPECT_EQ(hostedCount(), 3);
    EXPECT_EQ(list->dtsBaseData->recordCount(), 3);
    list->Close();
}

TEST_F(Web, AnUnreachableHostIsToldWhenTheListOpens)
{
    // Taken down before the form is made, so its first read already fails.
    stand->setDatabaseDown(true);
    auto *list = new TfrmQryWebFinfo(host.get());
    list->Show();
    // An assertion that stops the test, since first() below needs a non-empty list.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().startsWith(QStringLiteral("打开数据失败！原因："))) << messages.first().toStdString();
    // A closed dataset and an open but empty one both pass; recordCount() is asked only when it is
    // active.
    EXPECT_FALSE(list->dtsBaseData->active() && list->dtsBaseData->recordCount() > 0);
    list->Close();
}
