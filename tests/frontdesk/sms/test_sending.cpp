// The SMS bill walked through its window against the provider's stand-in:
// sending (pieces, times, the question, the balance, the provider stopped or
// failing, two workstations, the mark failing after the provider took the
// rows), un-auditing, the delivery states copied back, the phone rules at
// saving, and the import of recipients from a sheet.
#include "tests/frontdesk/sms/SmsFixture.h"

#include "documents/framework/DocDef.h"
#include "frontdesk/sms/SendMsg.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataControls.h"
#include "platform/xls/XlsExport.h"
#include "platform/xls/XlsReader.h"
#include "shell/forms/RootSelect.h"
#include "tests/documents/framework/Workstation.h"
#include "ui_TfrmSendMsg1.h"

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

// thirty characters, an apostrophe among them
const QString kText30 = QStringLiteral("It's ") + QString(25, QChar(0x606D));
const QString kText100 = QString(100, QChar(0x559C));

class SendingTest : public SmsTest {
protected:
    TfrmSendMsg1 *openBill(const QString &no = QString())
    {
        ProAndFunc::DrillOrderNo = no;
        auto *f = new TfrmSendMsg1(host.get());
        f->Show();
        return f;
    }
    // A new bill of that text and way with the recipients (CardNo, kind), as
    // the picker hands them over.
    static void newBill(TfrmSendMsg1 *f, const QString &text, const std::vector<std::pair<qlonglong, int>> &to,
                        const QString &type = QStringLiteral("即时发送"))
    {
        f->bAdd->trigger();
        f->dtsMain->edit();
        f->dtsMain->setValue(QStringLiteral("Memo"), text);
        f->dtsMain->setValue(QStringLiteral("TypeNo"), type);
        f->dtsMain->post();
        for (const auto &[cardNo, kind] : to)
            qui::SendMessage(f, qui::WM_SELECTRECIPIENT, qui::WPARAM(cardNo), qui::LPARAM(kind));
    }
    static QString state(const QString &no)
    {
        return scalar(QStringLiteral("select coalesce(CheckFlag,0) || '/' || coalesce(CheckMan,'') from SMOrder where "
                                     "OrderNo=?"),
                      {no})
            .toString();
    }
    // A saved bill of the text to the member card, the cashier and the client.
    QString savedBill(TfrmSendMsg1 *f, const QString &text)
    {
        newBill(f, text, {{1001000001, 1}, {1001000011, 2}, {1001000021, 3}});
        f->bSave->trigger();
        EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
        return f->dbOrderNo->text();
    }
};

} // namespace

// Three recipients by birthday two days ahead: one provider row each, at the
// time of its own line; then the provider's answers come back into the lines.
TEST_F(SendingTest, EachRecipientGetsOneRowAtItsOwnTimeAndItsStateComesBack)
{
    auto *f = openBill();
    f->bAdd->trigger();
    f->ui()->rbBirthday->setChecked(true);
    f->dtsMain->edit();
    f->dtsMain->setValue(QStringLiteral("TypeNo"), QStringLiteral("定时发送"));
    f->dtsMain->setValue(QStringLiteral("TimingDate"), QDateTime(QDate(2026, 4, 1), QTime(8, 0)));
    f->dtsMain->setValue(QStringLiteral("HeadDay"), 2);
    f->dtsMain->setValue(QStringLiteral("Memo"), kText30);
    f->dtsMain->post();
    // the member (10 March), the storekeeper (25 December), the client (no birthday)
    for (const auto &[cardNo, kind] : std::vector<std::pair<qlonglong, int>>{{1001000001, 1}, {1001000012, 2}, {1001000021, 3}})
        qui::SendMessage(f, qui::WM_SELECTRECIPIENT, qui::WPARAM(cardNo), qui::LPARAM(kind));
    EXPECT_EQ(column(*f->dtsDetail, QStringLiteral("HolderName")).mid(0, 4),
              (QStringList{QStringLiteral("会员甲"), QStringLiteral("仓管丙"), QStringLiteral("客户丁"), QString()}));
    f->bSave->trigger();
    ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    const QString no = f->dbOrderNo->text();
    EXPECT_EQ(no, QStringLiteral("1001DX0001"));

    f->bCheck->trigger();
    ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(state(no), QStringLiteral("1/系统管理员"));
    EXPECT_FALSE(f->imgCheck->isHidden());
    const QString piece = kText30 + QStringLiteral("[S]");
    EXPECT_EQ(sent(), (QStringList{QStringLiteral("13800000001|") + piece + QStringLiteral("|1|2026-03-08 08:00:00|") + no + QStringLiteral("|1"),
                                   QStringLiteral("13800000003|") + piece + QStringLiteral("|1|2026-12-23 08:00:00|") + no + QStringLiteral("|2"),
                                   QStringLiteral("13800000004|") + piece + QStringLiteral("|1|2026-03-30 08:00:00|") + no + QStringLiteral("|3")}));
    EXPECT_EQ(logTexts(QStringLiteral("审核%")), QStringList{QStringLiteral("审核[短信群发 ]完毕,单据编号为(") + no + QStringLiteral(")")});

    // the provider answers: a state with a remark holding a quote, a remark
    // without a state; the third line has no answer yet
    provider().execute(QStringLiteral("update SMSent set Status=1, Memo='O''Brien: 已送达' where SerailNo=1"));
    provider().execute(QStringLiteral("update SMSent set Memo='关机' where SerailNo=2"));
    f->Close();
    settle();
    f = openBill(no);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(column(*f->dtsDetail, QStringLiteral("SendType")).mid(0, 3),
              (QStringList{QStringLiteral("O'Brien: 已送达"), QStringLiteral("关机"), QString()}));
    EXPECT_EQ(scalar(QStringLiteral("select string_agg(coalesce(ISSucess::text,'-'), ',' order by SerialNo) from "
                                    "SMOrderMember where OrderNo=?"),
                     {no})
                  .toString(),
              QStringLiteral("1,0,-"));
}

// A text that needs two pieces asks first; Yes sends two rows per recipient
// (65 characters, then the rest signed); No leaves no trace at all.
TEST_F(SendingTest, ALongTextIsAskedForAndADeclineLeavesNothing)
{
    auto *f = openBill();
    const QString no = savedBill(f, kText100);
    answer = MsgResult::No;
    f->bCheck->trigger();
    EXPECT_EQ(messages, QStringList{QStringLiteral("短信内容和签名总长度大于65，系统将自动分拆多条短信发送，是否发送？。")});
    EXPECT_EQ(captions, QStringList{QStringLiteral("询问")});
    EXPECT_TRUE(sent().isEmpty());
    EXPECT_EQ(state(no), QStringLiteral("0/"));
    EXPECT_TRUE(f->imgCheck->isHidden());
    EXPECT_TRUE(logTexts(QStringLiteral("审核%")).isEmpty());

    answer = MsgResult::Yes;
    messages.clear();
    f->bCheck->trigger();
    ASSERT_EQ(messages.size(), 1);
    const QStringList rows = sent();
    ASSERT_EQ(rows.size(), 6);
    EXPECT_EQ(rows[0].section(QLatin1Char('|'), 1, 1), kText100.left(65));
    EXPECT_EQ(rows[1].section(QLatin1Char('|'), 1, 1), kText100.mid(65) + QStringLiteral("[S]"));
    EXPECT_EQ(rows[0].section(QLatin1Char('|'), 2, 3), QStringLiteral("0|2026-03-04 10:00:00"));
    EXPECT_EQ(state(no), QStringLiteral("1/系统管理员"));
}

// The account must pay for every unsent recipient line; an account the
// provider does not hold pays for nothing.
TEST_F(SendingTest, TheBalanceDecidesBeforeAnythingIsWritten)
{
    auto *f = openBill();
    const QString no = savedBill(f, kText30);
    struct Case {
        const char *name, *account;
        const char *update;
        const char *told;
    };
    const Case cases[] = {
        {"an account the provider does not hold", "nobody", "", "登陆失败，请确认用户名和密码！"},
        {"two pieces short", "firm", "update SMUser set Quantity=2, Price=0.10, Amount=0.29", "余额不足，请及时充值！。"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("update SMSet set CmpName=?"), {QString::fromUtf8(c.account)});
        if (*c.update)
            provider().execute(QString::fromUtf8(c.update));
        f->LoadSmsSettings();
        messages.clear();
        f->bCheck->trigger();
        EXPECT_EQ(messages, QStringList{QString::fromUtf8(c.told)});
        EXPECT_TRUE(sent().isEmpty());
        EXPECT_EQ(state(no), QStringLiteral("0/"));
    }
    // enough money for three pieces at ten cents
    provider().execute(QStringLiteral("update SMUser set Amount=0.30"));
    messages.clear();
    f->bCheck->trigger();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(sent().size(), 3);
}

// The provider stopped, or failing while it takes the rows: the bill stays
// unsent and nothing is at the provider; un-auditing needs no provider and
// leaves its rows; auditing again sends again.
TEST_F(SendingTest, AProviderThatFailsLeavesTheBillUnsent)
{
    auto *f = openBill();
    const QString no = savedBill(f, kText30);
    smstest::StandIn::get().reachable(false);
    f->bCheck->trigger();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("无法连接短信服务器："))) << messages[0].toStdString();
    EXPECT_EQ(state(no), QStringLiteral("0/"));
    smstest::StandIn::get().reachable(true);
    EXPECT_TRUE(sent().isEmpty());

    // the provider breaks off while taking the third row
    provider().execute(QStringLiteral(
        "create or replace function refuse_third() returns trigger language plpgsql as $$ begin "
        "if new.SerailNo = 3 then raise exception 'line down'; end if; return new; end $$"));
    provider().execute(QStringLiteral("create trigger refuse_third before insert on SMSent for each row execute "
                                      "function refuse_third()"));
    messages.clear();
    f->bCheck->trigger();
    provider().execute(QStringLiteral("drop trigger refuse_third on SMSent"));
    EXPECT_EQ(messages, QStringList{QStringLiteral("发送信息失败，可能网络连接异常！。")});
    EXPECT_EQ(state(no), QStringLiteral("0/"));
    EXPECT_TRUE(sent().isEmpty());

    messages.clear();
    f->bCheck->trigger();
    EXPECT_EQ(sent().size(), 3);
    smstest::StandIn::get().reachable(false);
    f->bUnCheck->trigger();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(state(no), QStringLiteral("0/"));
    smstest::StandIn::get().reachable(true);
    EXPECT_EQ(sent().size(), 3);
    f->contemp.close();
    f->bCheck->trigger();
    EXPECT_EQ(sent().size(), 6);
}

// Another workstation sends the bill while this one waits for its lock: this
// one is refused and the provider has the rows once.
TEST_F(SendingTest, TwoWorkstationsSendABillOnce)
{
    auto *f = openBill();
    const QString no = savedBill(f, kText30);
    const QString other = fixture::auditedTwiceAtOnce(
        QStringLiteral("SMOrder"), no,
        [&](posting::Postings &p) {
            qdb::Connection c;
            c.open(sms::ProviderParams());
            c.execute(QStringLiteral("insert into SMSent (UserName, SendPhone, MSG, OrderNo, SerailNo) values "
                                     "('firm','13800000001','另一台',?,1)"),
                      {no});
            p.connection().execute(QStringLiteral("update SMOrder set CheckFlag=1, CheckMan='李四' where OrderNo=?"), {no});
        },
        [&] { f->bCheck->trigger(); });
    EXPECT_TRUE(other.isEmpty()) << other.toStdString();
    EXPECT_EQ(messages, QStringList{QStringLiteral("该单已审核，不能再次审核。")});
    EXPECT_EQ(sent().size(), 1);
    EXPECT_EQ(state(no), QStringLiteral("1/李四"));
}

// The provider took the rows, then the bill's own mark failed at its commit:
// the operator learns that the messages are out.
TEST_F(SendingTest, AMarkThatFailsAfterTheProviderTookTheRowsIsToldAsSuch)
{
    auto *f = openBill();
    const QString no = savedBill(f, kText30);
    exec("create or replace function refuse_mark() returns trigger language plpgsql as $$ begin "
         "if new.CheckFlag = 1 then raise exception 'disk full'; end if; return new; end $$");
    exec("create constraint trigger refuse_mark after update on SMOrder deferrable initially deferred "
         "for each row execute function refuse_mark()");
    f->bCheck->trigger();
    exec("drop trigger refuse_mark on SMOrder");
    exec("drop function refuse_mark()");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("短信已提交，但单据未能标记为已发送："))) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(QStringLiteral("disk full")));
    EXPECT_EQ(sent().size(), 3);
    EXPECT_EQ(state(no), QStringLiteral("0/"));
}

// A sent bill opens with the states it has when the provider cannot be
// reached, and the operator is told once.
TEST_F(SendingTest, ABillOpensWhileTheProviderIsDown)
{
    auto *f = openBill();
    const QString no = savedBill(f, kText30);
    f->bCheck->trigger();
    exec(QStringLiteral("update SMOrderMember set SendType='已送达', ISSucess=1 where OrderNo=? and SerialNo=1"), {no});
    f->Close();
    settle();
    smstest::StandIn::get().reachable(false);
    messages.clear();
    f = openBill(no);
    EXPECT_EQ(messages, QStringList{QStringLiteral("无法连接短信服务器，发送状态未更新")});
    EXPECT_EQ(column(*f->dtsDetail, QStringLiteral("SendType")).value(0), QStringLiteral("已送达"));
    f->bFirOrder->trigger();
    f->ShowOrder(no);
    EXPECT_EQ(messages.size(), 1);
}

// Saving: the phone rules, the scheduled time, and "号码不规范不发送".
TEST_F(SendingTest, SavingChecksTheNumbersAndTimes)
{
    auto *f = openBill();
    newBill(f, kText30, {{1001000001, 1}, {1001000011, 2}, {1001000021, 3}});
    // two adjacent bad numbers
    for (int r : {0, 1}) {
        f->dtsDetail->setRecNo(r);
        f->dtsDetail->edit();
        f->dtsDetail->setValue(QStringLiteral("Telephone"), r == 0 ? QStringLiteral("1380000000") : QStringLiteral("1380000000X"));
        f->dtsDetail->post();
    }
    f->bSave->trigger();
    EXPECT_EQ(messages, QStringList{QStringLiteral("收信人[会员甲] 的手机号码不正确或为空！(非11位)")});
    EXPECT_EQ(scalar("select count(*) from SMOrder").toInt(), 0);
    f->ui()->chkBadPhone->setChecked(true);
    messages.clear();
    f->bSave->trigger();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(scalar("select string_agg(HolderName, ',' order by SerialNo) from SMOrderMember").toString(),
              QStringLiteral("客户丁"));

    // a scheduled bill whose recipient is due before now
    auto *g = openBill();
    g->bAdd->trigger();
    g->dtsMain->edit();
    g->dtsMain->setValue(QStringLiteral("TypeNo"), QStringLiteral("定时发送"));
    g->dtsMain->setValue(QStringLiteral("TimingDate"), QDateTime(QDate(2026, 3, 3), QTime(9, 0)));
    g->dtsMain->setValue(QStringLiteral("Memo"), kText30);
    g->dtsMain->post();
    qui::SendMessage(g, qui::WM_SELECTRECIPIENT, 1001000001, 1);
    messages.clear();
    g->bSave->trigger();
    EXPECT_EQ(messages, QStringList{QStringLiteral("发送时间不得小于当前时间！")});
}

// A number typed into a line's cell is a recipient without a name or a code:
// it is stored and sent; a bad one is named by itself; a line left blank is
// none.
TEST_F(SendingTest, ANumberTypedOnALineIsARecipient)
{
    auto *f = openBill();
    newBill(f, kText30, {});
    const auto typeNumber = [&](int row, const QString &number) {
        qui::TDBGrid *g = f->dbgDetail;
        ASSERT_TRUE(g->model()->setData(g->model()->index(row, g->columnByField(QStringLiteral("Telephone"))), number));
    };
    typeNumber(0, QStringLiteral("1390000000"));
    f->bSave->trigger();
    EXPECT_EQ(messages, QStringList{QStringLiteral("收信人[1390000000] 的手机号码不正确或为空！(非11位)")});
    messages.clear();
    typeNumber(0, QStringLiteral("13900000009"));
    f->bSave->trigger();
    ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    const QString no = f->dbOrderNo->text();
    EXPECT_EQ(scalar("select string_agg(SerialNo || ':' || Telephone, ',') from SMOrderMember where OrderNo=?", {no})
                  .toString(),
              QStringLiteral("1:13900000009"));
    f->bCheck->trigger();
    ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(sent().size(), 1);
    EXPECT_TRUE(sent().constFirst().startsWith(QStringLiteral("13900000009|") + kText30 + QStringLiteral("[S]|0|")));
    EXPECT_TRUE(sent().constFirst().endsWith(QLatin1Char('|') + no + QStringLiteral("|1")));
}

// A code typed into a line's 编号 is its person: "K001" fills the member's
// name and number and moves on; "E0" (no one's code) opens the picker narrowed
// to it, and leaving it picks nothing: the code is refused, the line empty.
TEST_F(SendingTest, ACodeTypedOnALineIsItsPerson)
{
    auto *f = openBill();
    newBill(f, kText30, {});
    qui::TDBGrid *g = f->dbgDetail;
    const auto typeCode = [&](int row, const QString &code) {
        ASSERT_TRUE(g->model()->setData(g->model()->index(row, g->columnByField(QStringLiteral("CardsCode"))), code));
    };
    typeCode(0, QStringLiteral("K001"));
    EXPECT_EQ(column(*f->dtsDetail, QStringLiteral("HolderName")).value(0), QStringLiteral("会员甲"));
    EXPECT_EQ(column(*f->dtsDetail, QStringLiteral("Telephone")).value(0), QStringLiteral("13800000001"));
    EXPECT_EQ(f->dtsDetail->recNo(), 1) << "on to the next line";
    QString narrowed;
    dialogs[QStringLiteral("frmSelectMsg")] = [&](TfrmRoot &form) {
        narrowed = dynamic_cast<TfrmSelect &>(form).strCodeFieldValue;
    };
    typeCode(1, QStringLiteral("E0"));
    EXPECT_EQ(narrowed, QStringLiteral("E0"));
    EXPECT_EQ(messages, QStringList{QStringLiteral("收信人“E0”不存在！")});
    EXPECT_EQ(column(*f->dtsDetail, QStringLiteral("CardsCode")).mid(0, 2), (QStringList{QStringLiteral("K001"), QString()}));
}

// A sheet written by the program's own export (one row without a number)
// becomes the lines, numbered from 1; outside editing the import is refused.
TEST_F(SendingTest, RecipientsComeFromASheet)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("收信人.xls"));
    qdb::DataSet rows;
    for (const char *name : {"编号", "收信人", "发送日期", "手机号码", "生日"})
        rows.addField(QString::fromUtf8(name), qdb::FieldType::String);
    rows.createDataSet();
    const char *const data[][5] = {{"V1", "王小明", "2026-03-08 09:30:00", "13900000001", "1991-07-01"},
                                   {"", "没编号", "", "13900000002", ""},
                                   {"V3", "李 O'Hara", "", "13900000003", ""}};
    for (const auto &row : data) {
        rows.append();
        for (int c = 0; c < 5; ++c)
            rows.field(c).setValue(QString::fromUtf8(row[c]));
        rows.post();
    }
    qxls::ExportDataSetToXls(file, true, rows);
    FormServices::SetOpenFileAsker([file](QWidget *, const QString &, const QString &) { return file; });

    auto *f = openBill();
    f->btAA->click();
    EXPECT_EQ(messages, QStringList{QStringLiteral("非编辑状态，不能导入！")});
    f->bAdd->trigger();
    messages.clear();
    f->btAA->click();
    FormServices::SetOpenFileAsker(nullptr);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(f->dtsDetail->recordCount(), 30);
    EXPECT_EQ(column(*f->dtsDetail, QStringLiteral("HolderName")).mid(0, 4),
              (QStringList{QStringLiteral("王小明"), QStringLiteral("没编号"), QStringLiteral("李 O'Hara"), QString()}));
    EXPECT_EQ(column(*f->dtsDetail, QStringLiteral("Telephone")).mid(0, 3),
              (QStringList{QStringLiteral("13900000001"), QStringLiteral("13900000002"), QStringLiteral("13900000003")}));
    EXPECT_EQ(f->dtsDetail->valueAt(0, f->dtsDetail->fieldIndex(QStringLiteral("TimingDate"))).toDateTime(),
              QDateTime(QDate(2026, 3, 8), QTime(9, 30)));
    EXPECT_EQ(f->dtsDetail->valueAt(0, f->dtsDetail->fieldIndex(QStringLiteral("BirhtDate"))).toDate(),
              QDate(1991, 7, 1));
    f->dtsMain->edit();
    f->dtsMain->setValue(QStringLiteral("Memo"), kText30);
    f->dtsMain->post();
    f->bSave->trigger();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    // the lines the bill was opened with are gone: the sheet's rows count from 1
    EXPECT_EQ(scalar("select string_agg(SerialNo::text, ',' order by SerialNo) from SMOrderMember").toString(),
              QStringLiteral("1,2,3"));
}
