// Vouchers in batches, and the two WeChat campaigns saved here and copied to
// the hosted database (the stand-in of tests/support).
#include "tests/frontdesk/retail/RetailFixture.h"
#include "platform/db/Decimal.h"

#include "frontdesk/retail/RetailLists.h"
#include "frontdesk/retail/RetailSettings.h"
#include "frontdesk/retail/Vouchers.h"
#include "tests/support/Hosted.h"
#include "ui_TfrmAllAddVoucher.h"
#include "ui_TfrmQTWXVipSet.h"
#include "ui_TfrmVoucherEdit.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace qdb::literals;

namespace {

// Adds nothing to RetailTest; it only gives the voucher tests below a suite of their own, with the
// base's host, db(), exec and messages.
class VoucherTest : public RetailTest {};

// The voucher editor opened to add: 2027-01-31 typed into the empty 有效日期
// is the date shown and stored; a 有效日期 before the 开始日期 is refused
// with both dates named, in the editor and in the batch.
TEST_F(VoucherTest, ATypedEndDateIsKeptAndMayNotComeBeforeTheStart)
{
    TfrmVoucherEdit ed(host.get());
    // The 1 opens the editor on a new row. The Esc test below passes 2 together with a VoucherNo
    // to open a stored voucher.
    openEditor(ed, QStringLiteral("SQLVoucherInfo"), QStringLiteral("QTVoucher"), QStringLiteral("VoucherNo"), 1);
    QApplication::setActiveWindow(&ed);
    QTest::keyClicks(ed.ui()->suidbCode, QStringLiteral("L001"));
    QTest::keyClicks(ed.ui()->suiDBAmount, QStringLiteral("50"));
    qui::DBDateEdit *end = ed.ui()->suiDBEndDate;
    ASSERT_TRUE(end->isEmpty());
    // The click lands 8 pixels from the left edge, in the text part; near the right edge it would
    // hit the arrow that opens the calendar.
    QTest::mouseClick(end, Qt::LeftButton, {}, QPoint(8, end->height() / 2));
    QTest::keyClicks(end, QStringLiteral("2027-01-31"));
    EXPECT_EQ(end->text(), QStringLiteral("2027-01-31"));
    retailShot(&ed, QStringLiteral("voucher_typed_end_date.png"));

    // the start typed after the end
    qui::DBDateEdit *begin = ed.ui()->suiDBBeginDate;
    QTest::mouseClick(begin, Qt::LeftButton, {}, QPoint(8, begin->height() / 2));
    // Selecting everything first makes the typed date replace whatever the field holds instead of
    // being inserted into it.
    begin->selectAll();
    QTest::keyClicks(begin, QStringLiteral("2027-02-01"));
    messages.clear();
    ed.suibtSaveClick();
    // The whole list is compared, so a second message would fail the test too. That is why
    // messages is cleared before each save.
    EXPECT_EQ(messages, QStringList{QStringLiteral("有效日期（2027-01-31）不能早于开始日期（2027-02-01）！")});
    EXPECT_EQ(db().scalar("select count(*) from QTVoucher").toInt(), 0);

    // the same day for both is a voucher of one day
    begin->selectAll();
    QTest::keyClicks(begin, QStringLiteral("2027-01-31"));
    messages.clear();
    ed.suibtSaveClick();
    EXPECT_EQ(messages, QStringList{QStringLiteral("保存成功")});
    // Column 1 is EndDate; the casts to date drop any time of day, so the comparison is between
    // plain days.
    EXPECT_EQ(db().query("select BeginDate::date, EndDate::date from QTVoucher where VoucherCode='L001'").value(0, 1).toDate(),
              QDate(2027, 1, 31));

    TfrmAllAddVoucher batch(host.get());
    batch.Show();
    batch.ui()->suiEdit1->setText(QStringLiteral("A1"));
    batch.ui()->suiNumberEdit1->setText(QStringLiteral("2"));
    batch.ui()->suiNumberEdit2->setText(QStringLiteral("10"));
    batch.ui()->suiDBBeginDate->setValue(QDate(2026, 12, 1));
    // One day before the start, the smallest step that breaks the rule; number, count and value
    // are all valid, so only the dates can cause the refusal.
    batch.ui()->suiDBEndDate->setValue(QDate(2026, 11, 30));
    messages.clear();
    EXPECT_FALSE(batch.suibtSaveClick());
    EXPECT_EQ(messages, QStringList{QStringLiteral("有效日期（2026-11-30）不能早于开始日期（2026-12-01）！")});
    // The one row is L001, saved by the editor above; the refused batch must add none of its two.
    EXPECT_EQ(db().scalar("select count(*) from QTVoucher").toInt(), 1);
}

// VoucherCodes counts up from the digits at the end of the start number and keeps what stands
// before them, while SplitVoucherNumber does the cutting into prefix and number.
TEST_F(VoucherTest, StartNumbersSplitIntoPrefixAndRunningNumber)
{
    struct Case {
        const char *start;
        int count;
        // The expected codes joined by commas; an empty string stands for an empty list.
        const char *codes;
    };
    // Leading zeros keep their width (A0012 to A0013), but a number that outgrows it gets longer
    // (A99 to A100). The hyphen of B-7 belongs to the prefix and is no minus sign, so B-8 follows.
    // AB has no digits at the end and yields no codes. The 19 digits of the last case still fit a
    // signed 64-bit integer.
    for (const Case &c : {Case{"A0012", 3, "A0012,A0013,A0014"}, Case{"A98", 3, "A98,A99,A100"},
                          Case{"1001", 2, "1001,1002"}, Case{"X9", 2, "X9,X10"}, Case{"AB", 2, ""},
                          Case{"B-7", 2, "B-7,B-8"}, Case{"1234567890123456789", 1, "1234567890123456789"}}) {
        SCOPED_TRACE(c.start);
        EXPECT_EQ(VoucherCodes(QLatin1String(c.start), c.count).join(QLatin1Char(',')), QLatin1String(c.codes));
    }
    QString text = QStringLiteral("A0012");
    // The argument is changed in place: 12 is returned and "A" stays in text. Neither result tells
    // that the digits were four wide, so a caller who needs the width must take it before the
    // call.
    EXPECT_EQ(SplitVoucherNumber(text), 12);
    EXPECT_EQ(text, QStringLiteral("A"));
}

TEST_F(VoucherTest, ABatchIsStoredWholeOrNotAtAll)
{
    // This row sets up three later checks: the batch must number on from VoucherNo 1001000007 and
    // from DownLogNo 41, and its code Z5 is the one the batch starting at Z3 runs into.
    exec("insert into QTVoucher (VoucherNo, VoucherCode, Amount, DownLogNo) values ('1001000007', 'Z5', 1, 41)");
    TfrmAllAddVoucher dlg(host.get());
    dlg.Show();
    // Fills the dialog and saves. The dates are fixed and in order, so a refusal can only come
    // from the start number, the count or the value. The same dialog serves all runs, so a refused
    // or failed run must not spoil the next one.
    auto run = [&](const char *start, const char *count, const char *value) {
        dlg.ui()->suiEdit1->setText(QString::fromUtf8(start));
        dlg.ui()->suiNumberEdit1->setText(QLatin1String(count));
        dlg.ui()->suiNumberEdit2->setText(QLatin1String(value));
        dlg.ui()->suiDBBeginDate->setValue(QDate(2026, 12, 1));
        dlg.ui()->suiDBEndDate->setValue(QDate(2027, 3, 31));
        messages.clear();
        return dlg.suibtSaveClick();
    };
    struct Refusal {
        const char *start, *count, *value, *message;
    };
    // Each row has one fault and is otherwise valid, so the message shows which check refused it.
    // A leading zero is refused only at the very start: 0123 fails here, while A0012 is accepted
    // below.
    for (const Refusal &r : {Refusal{"", "3", "10", "起始号码不能为空！"}, Refusal{"0123", "3", "10", "起始号码不能以0开头！"},
                             Refusal{"A1", "0", "10", "生成张数必须大于0！"}, Refusal{"A1", "3", "0", "面值必须大于0！"},
                             Refusal{"AB", "3", "10", "起始号码必须以数字结尾！"}}) {
        SCOPED_TRACE(r.message);
        EXPECT_FALSE(run(r.start, r.count, r.value));
        EXPECT_EQ(messages, QStringList{QString::fromUtf8(r.message)});
    }
    EXPECT_TRUE(run("A0012", "3", "50"));
    // The pattern leaves out the seeded Z5, and the order by code lets row i be compared with the
    // i-th code of the batch.
    const qdb::Result r = db().query("select VoucherNo, VoucherCode, Amount, BeginDate::date, EndDate::date, IsBack,"
                                     " DownLogNo from QTVoucher where VoucherCode like 'A%' order by VoucherCode");
    ASSERT_EQ(r.rowCount(), 3);
    for (int i = 0; i < 3; ++i) {
        // Padded to two digits, 8 + i gives 08, 09 and 10, so the numbers run from 1001000008 to
        // 1001000010 with the carry into the tens.
        EXPECT_EQ(r.value(i, 0).toString(), QStringLiteral("10010000%1").arg(8 + i, 2, 10, QLatin1Char('0')));
        EXPECT_EQ(r.value(i, 1).toString(), QStringLiteral("A001%1").arg(2 + i));
        EXPECT_EQ(qdb::Decimal::fromVariant(r.value(i, 2)), 50_dec);
        EXPECT_EQ(r.value(i, 3).toDate(), QDate(2026, 12, 1));
        EXPECT_EQ(r.value(i, 4).toDate(), QDate(2027, 3, 31));
        EXPECT_EQ(r.value(i, 5).toInt(), 0);
        // Each voucher gets a DownLogNo of its own, 42, 43 and 44, following the seeded 41.
        EXPECT_EQ(r.value(i, 6).toInt(), 42 + i);
    }
    // a clash in the middle of a batch: none of it stays, told as a duplicate
    EXPECT_FALSE(run("Z3", "4", "5"));
    EXPECT_EQ(messages, QStringList{QStringLiteral("保存失败，已存在相同编号")});
    // Z5 and the three A vouchers; a Z3 or Z4 left behind would make it more.
    EXPECT_EQ(db().scalar("select count(*) from QTVoucher").toInt(), 4);
    // A start of digits alone has an empty prefix. It also shows that the connection still works
    // after the failed batch.
    EXPECT_TRUE(run("1001", "2", "5"));
    // The pattern picks the codes made of digits only, which leaves out the A vouchers and Z5.
    EXPECT_EQ(db().scalar("select string_agg(VoucherCode, ',' order by VoucherCode) from QTVoucher"
                          " where VoucherCode ~ '^[0-9]+$'")
                  .toString(),
              QStringLiteral("1001,1002"));
}

// Esc asks only over a change: a voucher whose calendar was opened and shut,
// or a new one with nothing typed, closes without "基本资料未保存".
TEST_F(VoucherTest, EscAsksOnlyWhenSomethingChanged)
{
    exec("insert into QTVoucher (VoucherNo, VoucherCode, Amount, BeginDate, EndDate, IsBack, IsWXTake)"
         " values ('1001000001', 'V1', 50, '2026-12-14', '2027-01-31', 0, 0)");
    const QString question = QStringLiteral("基本资料未保存,是否要退出吗？");
    // The reply given to any question. With No the editor stays open, which the last part of the
    // test relies on.
    answer = MsgResult::No;
    // 2 opens the stored voucher and 1 a new one, which therefore gets no key.
    for (const int mode : {2, 1}) {
        SCOPED_TRACE(mode);
        TfrmVoucherEdit ed(host.get());
        openEditor(ed, QStringLiteral("SQLVoucherInfo"), QStringLiteral("QTVoucher"), QStringLiteral("VoucherNo"), mode,
                   mode == 2 ? QStringLiteral("1001000001") : QString());
        QApplication::setActiveWindow(&ed);
        // the calendar of 开始日期 opened by its arrow, and shut
        qui::DBDateEdit *begin = ed.ui()->suiDBBeginDate;
        // Six pixels from the right edge is on the arrow, unlike the clicks into the text in the
        // first test.
        QTest::mouseClick(begin, Qt::LeftButton, {}, QPoint(begin->width() - 6, begin->height() / 2));
        auto *calendar = ed.findChild<QCalendarWidget *>();
        ASSERT_NE(calendar, nullptr);
        EXPECT_TRUE(calendar->window()->isVisible());
        calendar->window()->close();
        // Lets the closing of the calendar finish, with any change of focus, before Esc is sent.
        QApplication::processEvents();
        messages.clear();
        // Esc goes to the widget that has the focus once the calendar is shut, as a real key press
        // would; the date field is the fallback when nothing has it.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : begin, Qt::Key_Escape);
        EXPECT_EQ(messages, QStringList());
        EXPECT_FALSE(ed.isVisible());
        // Opening the calendar without picking a day must not write a date back; the table holds
        // just the one voucher, so no condition is needed.
        EXPECT_EQ(scalar("select BeginDate::date::text from QTVoucher").toString(), QStringLiteral("2026-12-14"));
    }
    // a change typed: asked
    TfrmVoucherEdit ed(host.get());
    openEditor(ed, QStringLiteral("SQLVoucherInfo"), QStringLiteral("QTVoucher"), QStringLiteral("VoucherNo"), 2,
               QStringLiteral("1001000001"));
    QApplication::setActiveWindow(&ed);
    ed.ui()->suiDBAmount->setFocus();
    QTest::keyClicks(ed.ui()->suiDBAmount, QStringLiteral("0"));
    messages.clear();
    // Esc arrives while the amount still has the focus, so the typed 0 must count as a change
    // before the field is left.
    QTest::keyClick(ed.ui()->suiDBAmount, Qt::Key_Escape);
    EXPECT_EQ(messages, QStringList{question});
    EXPECT_TRUE(ed.isVisible());
    // The answer is still No, so another Esc would ask again and leave the editor open.
    ed.CloseDiscarding();
}

// Gives each campaign test a hosted database beside the local one and a known WeChat ID, and puts
// the changed globals back afterwards.
class CampaignTest : public RetailTest {
protected:
    void SetUp() override
    {
        RetailTest::SetUp();
        stand = std::make_unique<HostedStandIn>();
        // WXNo and Use2 are global to the process; they are saved here because the tests overwrite
        // them, and TearDown restores them for whatever runs next.
        wxNo = ProAndFunc::WXNo;
        use2 = ProAndFunc::Use2;
        ProAndFunc::WXNo = QStringLiteral("gh_test");
        ProAndFunc::Use2 = false;
        exec("delete from WXMsgData; delete from WXNews");
        // Together with the articles below, only m1 qualifies as a reply to offer: m2 has two
        // articles and m3 is of type 1 instead of 3.
        exec("insert into WXMsgData (MsgID, WXNo, MsgName, MsgType) values ('m1', 'gh_test', '双十二', 3),"
             " ('m2', 'gh_test', '两篇', 3), ('m3', 'gh_test', '文字', 1)");
        exec("insert into WXNews (NewsNO, MsgID) values ('n1', 'm1'), ('n2', 'm2'), ('n3', 'm2')");
    }
    void TearDown() override
    {
        ProAndFunc::WXNo = wxNo;
        ProAndFunc::Use2 = use2;
        stand.reset();
        RetailTest::TearDown();
    }
    // Reads the hosted copy, not db(). The table name is put into the text because SQL cannot bind
    // one, so pass only literals.
    qdb::Result hostedRow(const char *table)
    {
        return stand->db().query(QStringLiteral("select * from %1 order by WXNo").arg(QLatin1String(table)));
    }
    std::unique_ptr<HostedStandIn> stand;
    QString wxNo;
    bool use2 = false;
};

TEST_F(CampaignTest, TheCouponCampaignReplacesTheHostedRowAndSurvivesTheHostBeingDown)
{
    // An older hosted row under the same WXNo: the first save must replace it, so one row is
    // expected afterwards and not two.
    stand->db().execute(QStringLiteral("insert into QTVoucherSet (WXNo, BeginCode, Amount) values ('gh_test', 'OLD', 1)"));
    TfrmQTVoucherSet dlg(host.get());
    dlg.Show();
    // only replies of the news kind with one article are offered
    EXPECT_EQ(column(*dlg.dtsMsg, QStringLiteral("MsgID")), QStringList{QStringLiteral("m1")});
    // There is no local row yet, so one is appended; the second dialog further down finds it
    // stored and edits it instead.
    dlg.dtsSet->append();
    dlg.dtsSet->setValue(QStringLiteral("BeginCode"), QStringLiteral("L0001"));
    dlg.dtsSet->setValue(QStringLiteral("Amount"), 20);
    dlg.dtsSet->setValue(QStringLiteral("EndDate"), QDate(2027, 1, 31));
    dlg.dtsSet->setValue(QStringLiteral("MsgID"), QStringLiteral("m1"));
    // An empty ID refuses the save but keeps the entered row: the next save succeeds without
    // anything being typed again.
    ProAndFunc::WXNo.clear();
    EXPECT_FALSE(dlg.suibtSaveClick());
    EXPECT_EQ(messages, QStringList{QStringLiteral("请在微信公众接口中设置微信公众ID！")});
    ProAndFunc::WXNo = QStringLiteral("gh_test");
    EXPECT_TRUE(dlg.suibtSaveClick());
    const qdb::Result h = hostedRow("QTVoucherSet");
    ASSERT_EQ(h.rowCount(), 1);
    EXPECT_EQ(h.value(0, QStringLiteral("BeginCode")).toString(), QStringLiteral("L0001"));
    EXPECT_EQ(h.value(0, QStringLiteral("MsgID")).toString(), QStringLiteral("m1"));
    // the host down: the local row is kept, "保存失败", and saving again copies
    TfrmQTVoucherSet again(host.get());
    // A fresh dialog loads the row that the first one stored.
    again.Show();
    again.dtsSet->edit();
    again.dtsSet->setValue(QStringLiteral("BeginCode"), QStringLiteral("L0100"));
    stand->setDatabaseDown(true);
    messages.clear();
    EXPECT_FALSE(again.suibtSaveClick());
    EXPECT_EQ(messages, QStringList{QStringLiteral("保存失败")});
    // The local write is not undone when the copy fails, so the two databases differ here: L0100
    // locally, L0001 on the host.
    EXPECT_EQ(db().scalar("select BeginCode from QTVoucherSet where WXNo='gh_test'").toString(), QStringLiteral("L0100"));
    // The host must be up again before its row can be read.
    stand->setDatabaseDown(false);
    EXPECT_EQ(hostedRow("QTVoucherSet").value(0, QStringLiteral("BeginCode")).toString(), QStringLiteral("L0001"));
    // the host refuses the new row after the old one was deleted: the old one stays
    stand->db().executeBatch(QStringLiteral(
        "create or replace function refuse_row() returns trigger language plpgsql as $$"
        " begin raise exception 'refused'; end $$;"
        "create trigger refuse_row before insert on QTVoucherSet for each row execute function refuse_row();"));
    messages.clear();
    // The trigger fires on insert only, so the delete before it succeeds; the old row survives
    // only if both are undone together.
    EXPECT_FALSE(again.suibtSaveClick());
    EXPECT_EQ(messages, QStringList{QStringLiteral("保存失败")});
    // The trigger is dropped first because PostgreSQL will not drop a function that a trigger
    // still uses.
    stand->db().executeBatch(QStringLiteral("drop trigger refuse_row on QTVoucherSet; drop function refuse_row();"));
    EXPECT_EQ(hostedRow("QTVoucherSet").value(0, QStringLiteral("BeginCode")).toString(), QStringLiteral("L0001"));
    // Nothing was edited since the last attempt, so the copy to the host must not depend on the
    // local row having changed.
    EXPECT_TRUE(again.suibtSaveClick());
    EXPECT_EQ(hostedRow("QTVoucherSet").value(0, QStringLiteral("BeginCode")).toString(), QStringLiteral("L0100"));
}

TEST_F(CampaignTest, TheMemberCardCampaignKeepsTheRateOnlyForAFixedDiscount)
{
    TfrmQTWXVipSet dlg(host.get());
    dlg.Show();
    dlg.dtsSet->append();
    dlg.dtsSet->setValue(QStringLiteral("CardType"), QStringLiteral("普通会员卡"));
    dlg.dtsSet->setValue(QStringLiteral("SalesType"), QStringLiteral("固定折扣"));
    // The rate field is shown for a fixed discount and hidden again below, when the sales type
    // changes.
    EXPECT_TRUE(dlg.ui()->suidbDiscount->isVisibleTo(&dlg));
    dlg.dtsSet->setValue(QStringLiteral("MsgID"), QStringLiteral("m1"));
    struct Case {
        const char *discount, *message;
    };
    // A null pointer stands for a rate left empty, which has a message of its own, apart from a
    // rate of 0. The WeChat ID is valid here, so only the rate can cause the refusal.
    for (const Case &c : {Case{nullptr, "折扣率不能为空！"}, Case{"0", "折扣率必须大于0！"}}) {
        messages.clear();
        dlg.dtsSet->setValue(QStringLiteral("Discount"), c.discount ? QVariant(QLatin1String(c.discount)) : QVariant());
        EXPECT_FALSE(dlg.suibtSaveClick());
        EXPECT_EQ(messages, QStringList{QString::fromUtf8(c.message)});
    }
    // A valid rate is set first, so that the null found after the switch proves it was cleared.
    dlg.dtsSet->setValue(QStringLiteral("Discount"), 85);
    // switched to member prices: the rate goes, locally and on the host
    dlg.dtsSet->setValue(QStringLiteral("SalesType"), QStringLiteral("会员价消费"));
    EXPECT_FALSE(dlg.ui()->suidbDiscount->isVisibleTo(&dlg));
    // The rate is gone from the row as soon as the type changes, before any save.
    EXPECT_TRUE(dlg.dtsSet->fieldByName(QStringLiteral("Discount")).isNull());
    // without the account's WeChat ID nothing is stored anywhere
    ProAndFunc::WXNo = QStringLiteral(" ");
    messages.clear();
    EXPECT_FALSE(dlg.suibtSaveClick());
    EXPECT_EQ(messages, QStringList{QStringLiteral("请在微信公众接口中设置微信公众ID！")});
    // Covers the two refusals over the rate as well: none of the three attempts may have left a
    // row.
    EXPECT_EQ(db().scalar("select count(*) from QTWXVipSet").toInt(), 0);
    EXPECT_EQ(hostedRow("QTWXVipSet").rowCount(), 0);
    ProAndFunc::WXNo = QStringLiteral("gh_test");
    EXPECT_TRUE(dlg.suibtSaveClick());
    EXPECT_TRUE(db().scalar("select Discount from QTWXVipSet where WXNo='gh_test'").isNull());
    const qdb::Result h = hostedRow("QTWXVipSet");
    ASSERT_EQ(h.rowCount(), 1);
    EXPECT_EQ(h.value(0, QStringLiteral("SalesType")).toString(), QStringLiteral("会员价消费"));
    EXPECT_TRUE(h.value(0, QStringLiteral("Discount")).isNull());
}

} // namespace
