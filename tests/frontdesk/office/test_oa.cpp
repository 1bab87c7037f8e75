// OA messages walked as two operators: choosing the recipients, sending (all
// or nothing), the refusals, the receiver's poll, and the OA report.
#include "tests/frontdesk/office/OfficeFixture.h"

#include "frontdesk/office/OASend.h"
#include "platform/ui/DBGrid.h"
#include "shell/forms/RootReport.h"
#include "shell/mainwin/MainForm.h"
#include "shell/mainwin/OARec.h"
#include "ui_TfrmOASend.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

namespace {

// Fixture for the message tests: SetUp adds two operators, so five can be chosen from, and the
// helpers open the sending form and pick recipients. The tests then drive the form's own buttons,
// keys and methods and read the result from the lists, the recorded messages and FZOAInfo.
class OATest : public OfficeTest {
protected:
    void SetUp() override
    {
        OfficeTest::SetUp();
        // Rows under these two numbers go first, so the insert cannot meet one already stored.
        exec("delete from JBUser where UserNo in ('004','005')");
        exec("insert into JBUser (UserNo, UserCode, UserName, Password, StopFlag, SystemFlag) values"
             " ('004','wang','王五','',0,0), ('005','zhao','赵六','',0,0)");
    }
    // The form has the host as parent but belongs to the caller: the pointer deletes it at the end
    // of the test.
    std::unique_ptr<TfrmOASend> openSender()
    {
        auto d = std::make_unique<TfrmOASend>(host.get());
        d->Show();
        return d;
    }
    // Moves the operator of that code to the recipients, as a double click does.
    static void choose(TfrmOASend &d, const char *code)
    {
        // MoveDts is given no key, so the row has to be made current first. A failed ASSERT leaves
        // only this helper; the calling test goes on with one recipient fewer.
        ASSERT_TRUE(d.dtsOperator->locate(QStringLiteral("UserCode"), QString::fromUtf8(code)));
        d.MoveDts(*d.dtsOperator, *d.dtsReceiver);
    }
};

} // namespace

TEST_F(OATest, TheListsMoveOneOrAllOperators)
{
    auto d = openSender();
    ASSERT_EQ(d->dtsOperator->recordCount(), 5);
    EXPECT_EQ(d->dtsReceiver->recordCount(), 0);
    d->ui()->btAllRight->click();
    EXPECT_EQ(d->dtsOperator->recordCount(), 0);
    EXPECT_EQ(d->dtsReceiver->recordCount(), 5);
    d->ui()->btAllLeft->click();
    EXPECT_EQ(d->dtsOperator->recordCount(), 5);
    EXPECT_EQ(d->dtsReceiver->recordCount(), 0);
    // one at a time: the current row, and a double click does the same
    d->dtsOperator->locate(QStringLiteral("UserCode"), QStringLiteral("li"));
    d->ui()->btRight->click();
    EXPECT_EQ(column(*d->dtsReceiver, QStringLiteral("UserName")), QStringList{QStringLiteral("李四")});
    // The signal is emitted directly, without a mouse event; row 0 is 李四, the only recipient at
    // this point, so the list ends empty.
    d->ui()->dbgReceiver->doubleClicked(d->ui()->dbgReceiver->model()->index(0, 0));
    EXPECT_EQ(d->dtsReceiver->recordCount(), 0);
    // nothing stored changed
    EXPECT_EQ(scalar("select count(*) from JBUser").toInt(), 5);
}

TEST_F(OATest, SendingWritesOneUnreadRowPerRecipientAndThePollShowsEachOnce)
{
    asZhang();
    auto d = openSender();
    // both refusals
    d->ui()->EdtMsg->setPlainText(QStringLiteral("   "));
    // Blanks alone count as no text. Recipients are missing too, yet only the text is complained
    // about: the content is checked first, and the two calls together leave exactly two messages.
    EXPECT_FALSE(d->suiButton1Click());
    d->ui()->EdtMsg->setPlainText(QStringLiteral("下午三点开会"));
    EXPECT_FALSE(d->suiButton1Click());
    EXPECT_EQ(messages, (QStringList{QStringLiteral("请输入发送内容!"), QStringLiteral("请选择信息接收人员!")}));
    messages.clear();
    // three recipients, no subject, sent by Ctrl+Enter in the text
    for (const char *code : {"li", "wang", "zhao"})
        choose(*d, code);
    d->ui()->EdtMsg->setFocus();
    QKeyEvent ctrlEnter(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier);
    // sendEvent delivers before it returns, so the outcome can be checked on the next line and the
    // event may live on the stack.
    QApplication::sendEvent(d->ui()->EdtMsg, &ctrlEnter);
    EXPECT_EQ(messages, QStringList{QStringLiteral("OA发送成功!")});
    // The order by receiver lets row i be compared with 003, 004, 005 in turn; coalesce accepts a
    // missing subject stored either as null or as empty text.
    const qdb::Result rows = db().query(QStringLiteral(
        "select SendOperaterID, ReceiveOperaterID, SendTime, coalesce(SendSubject,''), SendMsg, Flag from FZOAInfo "
        "order by ReceiveOperaterID"));
    ASSERT_EQ(rows.rowCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rows.value(i, 0).toString(), QStringLiteral("002"));
        EXPECT_EQ(rows.value(i, 1).toString(), QStringList({"003", "004", "005"})[i]);
        // One sending carries one time: every row must equal row 0.
        EXPECT_EQ(rows.value(i, 2), rows.value(0, 2));
        EXPECT_EQ(rows.value(i, 3).toString(), QString());
        EXPECT_EQ(rows.value(i, 4).toString(), QStringLiteral("下午三点开会"));
        EXPECT_EQ(rows.value(i, 5).toInt(), 0);
    }
    // the lists start again, subject and text emptied
    EXPECT_EQ(d->dtsOperator->recordCount(), 5);
    EXPECT_EQ(d->dtsReceiver->recordCount(), 0);
    EXPECT_TRUE(d->ui()->EdtMsg->toPlainText().isEmpty());

    // 李四's main window shows it once
    asLi();
    TfrmMain main;
    // The poll is called by hand instead of waiting for the timer. It works for the operator
    // logged in above, 003, so the rows of 004 and 005 must keep Flag 0.
    main.Timer1Timer();
    QList<TfrmOARec *> popups = main.findChildren<TfrmOARec *>();
    ASSERT_EQ(popups.size(), 1);
    EXPECT_EQ(popups[0]->SendOperator->text(), QStringLiteral("张三"));
    EXPECT_EQ(popups[0]->ReceiveMsg->toPlainText(), QStringLiteral("下午三点开会"));
    EXPECT_EQ(popups[0]->lblSendTime->text(), rows.value(0, 2).toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    // The first poll has set Flag to 1, so the second finds nothing new and the count of popups
    // stays at one.
    main.Timer1Timer();
    EXPECT_EQ(main.findChildren<TfrmOARec *>().size(), 1);
    EXPECT_EQ(scalar("select string_agg(ReceiveOperaterID || ':' || Flag, ',' order by ReceiveOperaterID) from FZOAInfo")
                  .toString(),
              QStringLiteral("003:1,004:0,005:0"));
    // The fixture's host becomes the main host again before the local main window is destroyed at
    // the end of the test.
    TfrmRootMDI::setMainHost(host.get());
}

// A recipient whose row cannot be written leaves nobody served: a second
// sending then gives each one message, not two.
TEST_F(OATest, ASendingThatFailsPartWayLeavesNoRow)
{
    // Only the row for 005 is refused, and zhao is chosen last; the rows for 003 and 004 would be
    // accepted on their own.
    exec("create or replace function refuse_zhao() returns trigger language plpgsql as $$ begin "
         "if new.ReceiveOperaterID = '005' then raise exception 'no room for 005'; end if; return new; end $$");
    exec("create trigger refuse_zhao before insert on FZOAInfo for each row execute function refuse_zhao()");
    auto d = openSender();
    for (const char *code : {"li", "wang", "zhao"})
        choose(*d, code);
    d->ui()->EdtSubject->setText(QStringLiteral("报价"));
    d->ui()->EdtMsg->setPlainText(QStringLiteral("新报价"));
    EXPECT_FALSE(d->suiButton1Click());
    // The trigger goes before its function, which PostgreSQL will not drop while a trigger depends
    // on it. Both must be gone before the second sending.
    exec("drop trigger refuse_zhao on FZOAInfo");
    exec("drop function refuse_zhao()");
    EXPECT_EQ(scalar("select count(*) from FZOAInfo").toInt(), 0);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("OA发送失败！原因："))) << messages[0].toStdString();
    // what was chosen and typed is still there: sent again, once each
    EXPECT_EQ(d->dtsReceiver->recordCount(), 3);
    EXPECT_TRUE(d->suiButton1Click());
    // Three rows, one each; had 003 and 004 kept theirs from the failed sending, there would be
    // five.
    EXPECT_EQ(scalar("select count(*) from FZOAInfo").toInt(), 3);
}

TEST_F(OATest, TheReportListsTheMonthsMessagesByTheirSenderAndReceiver)
{
    // Two messages of today in opposite directions and an old one. Two months span at most 62
    // days, so 70 days back is outside the current month on whatever day the test runs.
    exec("insert into FZOAInfo (SendOperaterID, ReceiveOperaterID, SendTime, SendSubject, SendMsg, Flag) values"
         " ('002','003',now(),'周会','开会',1), ('003','002',now(),'','收到',0),"
         " ('002','004',now() - interval '70 days','旧','旧的',1)");
    auto *r = open<TfrmRootReport>(QStringLiteral("frmQryOAMSG"));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->dtsReport->recordCount(), 2);
    EXPECT_EQ(r->lblExplain->text(), QStringLiteral("【 时间段:本月 】"));
    r->findChild<QLineEdit *>(QStringLiteral("edtSendName"))->setText(QStringLiteral("张三"));
    r->suiBtQueryClick();
    // 张三 is the receiver of the second message and the sender of the old one. One row left shows
    // that the name is matched against the sender only and that the month still applies.
    EXPECT_EQ(column(*r->dtsReport, QStringLiteral("ReceiveName")), QStringList{QStringLiteral("李四")});
    EXPECT_EQ(column(*r->dtsReport, QStringLiteral("ReadName")), QStringList{QStringLiteral("已读")});
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}
