// The recipient picker "通讯记录" and the two lists of SMS bills: the choice
// in selection order, kinds and search modes, birthday windows, the
// department tree, a search text that finds itself, and the lists' drill-down.
#include "tests/frontdesk/sms/SmsFixture.h"

#include "frontdesk/sms/SelectMsg.h"
#include "frontdesk/sms/SendMsg.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataControls.h"
#include "shell/forms/RootReport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// Opens the picker directly, without a bill behind it, for the tests that look at what a query
// finds; the first test goes through the bill instead.
class PickerTest : public SmsTest {
protected:
    std::unique_ptr<TfrmSelectMsg> openPicker()
    {
        auto p = std::make_unique<TfrmSelectMsg>(host.get());
        p->Show();
        return p;
    }
    // Sorted, so that a test does not depend on the query's row order; expected lists must be
    // written in sorted order too.
    static QStringList codes(TfrmSelectMsg &p)
    {
        QStringList out = column(*p.dtsSelect, QStringLiteral("CardsCode"));
        out.sort();
        return out;
    }
    // Sets all four boxes, so nothing ticked for an earlier query carries over to the next.
    static void kinds(TfrmSelectMsg &p, bool member, bool employee, bool client, bool supplier)
    {
        p.chkMember->setChecked(member);
        p.chkEmployee->setChecked(employee);
        p.chkClient->setChecked(client);
        p.chkSupplier->setChecked(supplier);
    }
};

} // namespace

// Rows picked in the order client, member, employee become the bill's lines in
// that order.
TEST_F(PickerTest, TheChosenRowsBecomeLinesInSelectionOrder)
{
    ProAndFunc::DrillOrderNo.clear();
    auto *bill = new TfrmSendMsg1(host.get());
    bill->Show();
    bill->bAdd->trigger();
    // Filed before OpenRecipientPicker runs, because the fixture looks the dialog up by name when
    // it opens. A failing ASSERT in here leaves this function alone, and the test body goes on.
    dialogs[QStringLiteral("frmSelectMsg")] = [](TfrmRoot &form) {
        auto &p = static_cast<TfrmSelectMsg &>(form);
        // opened narrowed to what the line's code held: nothing, so everybody
        ASSERT_EQ(p.dtsSelect->recordCount(), 5);
        // Ctrl+click on the client, the member, the storekeeper
        QItemSelectionModel *sel = p.dbgSelect->selectionModel();
        // Row numbers are taken from the dataset and used on the grid's model, so both must list
        // the rows in the same order.
        const QStringList shown = column(*p.dtsSelect, QStringLiteral("CardsCode"));
        for (const char *code : {"C01", "K001", "E02"}) {
            const int row = int(shown.indexOf(QString::fromUtf8(code)));
            ASSERT_GE(row, 0) << code;
            // Select without Clear keeps the rows already selected, as Ctrl+click does. The codes
            // are picked in an order that is not alphabetical, so a sorted result would fail the
            // check below.
            sel->select(p.dbgSelect->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        p.suibtSelect->click();
    };
    bill->OpenRecipientPicker();
    // The fourth, empty code shows that the line after the three chosen ones was left blank.
    EXPECT_EQ(column(*bill->dtsDetail, QStringLiteral("CardsCode")).mid(0, 4),
              (QStringList{QStringLiteral("C01"), QStringLiteral("K001"), QStringLiteral("E02"), QString()}));
    EXPECT_EQ(column(*bill->dtsDetail, QStringLiteral("Telephone")).mid(0, 3),
              (QStringList{QStringLiteral("13800000004"), QStringLiteral("13800000001"), QStringLiteral("13800000003")}));
    // the messages went to the bill, one per row, with the record's kind
    int toBill = 0;
    // The qualifier is needed: SmsTest::sent() hides the list of the same name in FormsTest.
    for (const auto &[receiver, msg] : FormsTest::sent)
        if (receiver == bill && msg == qui::WM_SELECTRECIPIENT)
            ++toBill;
    EXPECT_EQ(toBill, 3);
}

// One picker serves all the cases, so each query must also replace what the one before it found.
TEST_F(PickerTest, KindsAndSearchModes)
{
    struct Case {
        const char *name;
        bool member, employee, client, supplier;
        int mode; // 0 by code, 1 by name, 2 either
        const char *text;
        QStringList found;
    };
    // The text may stand anywhere in the code or name: "丁" finds 客户丁, and "0" finds all five
    // active codes. K002 holds a 0 as well but is stopped. An empty text filters nothing, so the
    // kinds alone decide.
    const Case cases[] = {
        {"employees by code", false, true, false, false, 0, "E0", {"E01", "E02"}},
        {"members and clients by name", true, false, true, false, 1, "丁", {"C01"}},
        {"every kind, code or name", true, true, true, true, 2, "0", {"C01", "E01", "E02", "K001", "P01"}},
        {"no kind ticked is every kind", false, false, false, false, 0, "P", {"P01"}},
        {"an empty text", true, false, false, true, 2, "", {"K001", "P01"}},
    };
    auto p = openPicker();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        kinds(*p, c.member, c.employee, c.client, c.supplier);
        p->suicmbSelectType->setCurrentIndex(c.mode);
        p->suiCodeWhere->setText(QString::fromUtf8(c.text));
        p->siobtQuery->click();
        EXPECT_EQ(codes(*p), c.found);
    }
}

// Month and day count and the year does not: 1990-03-10 lies inside a window given in 2000.
TEST_F(PickerTest, BirthdayWindows)
{
    struct Case {
        const char *name;
        QDate from, to;
        QStringList found;
    };
    // A window whose end comes before its start runs through New Year: 20 December to 10 January
    // finds 25 December. The dates use 2000 because it is a leap year, so 29 February is a valid
    // date there.
    const Case cases[] = {
        {"inside", QDate(2000, 3, 1), QDate(2000, 3, 31), {"K001"}},
        {"outside", QDate(2000, 4, 1), QDate(2000, 4, 30), {}},
        {"over the year end", QDate(2000, 12, 20), QDate(2000, 1, 10), {"E02"}},
        {"from 29 February, read as the 28th", QDate(2000, 2, 29), QDate(2000, 3, 1), {"E01"}},
    };
    auto p = openPicker();
    // Stays ticked to the end of the test, so the window applies to the later queries as well.
    p->CheckBox1->setChecked(true);
    EXPECT_TRUE(p->dtBegin->isEnabled());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        p->dtBegin->setDate(c.from);
        p->dtEnd->setDate(c.to);
        p->siobtQuery->click();
        EXPECT_EQ(codes(*p), c.found);
    }
    // members and clients outside the window are both left out
    kinds(*p, true, false, true, false);
    // E02's 25 December falls in this window but employees are not ticked; K001 was born in March
    // and the fixture gives C01 no birthday, so nothing is left.
    p->dtBegin->setDate(QDate(2000, 12, 1));
    p->dtEnd->setDate(QDate(2000, 12, 31));
    p->siobtQuery->click();
    EXPECT_TRUE(codes(*p).isEmpty());
}

// The tree's content follows the combo box, index 2 for departments and 0 for client types, and a
// click on a node runs the query without the search button.
TEST_F(PickerTest, ADepartmentListsItsSubtreesEmployees)
{
    auto p = openPicker();
    p->suiComboBox1->setCurrentIndex(2); // 部门
    QTreeWidgetItem *root = p->suiTreeSelect->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0), QStringLiteral("类别"));
    // 门店 and 仓库 have ParentNo 0 and hang directly under the root; 收银 belongs inside 门店.
    ASSERT_EQ(root->childCount(), 2);
    QTreeWidgetItem *shop = root->child(0); // 门店, with 收银 below it
    EXPECT_EQ(shop->text(0), QStringLiteral("门店"));
    EXPECT_EQ(shop->child(0)->text(0), QStringLiteral("收银"));
    // E01 works in 收银, so it is found through the subtree and not through 门店 itself; E02 in 仓库
    // stays out.
    p->TreeClick(shop);
    EXPECT_EQ(codes(*p), QStringList{QStringLiteral("E01")});
    // The root narrows nothing and brings back all kinds, not just employees.
    p->TreeClick(root);
    EXPECT_EQ(p->dtsSelect->recordCount(), 5);
    // a client type lists clients only
    p->suiComboBox1->setCurrentIndex(0);
    // The node is fetched from the tree again because root and shop were read while it showed
    // departments.
    p->TreeClick(p->suiTreeSelect->topLevelItem(0)->child(0));
    EXPECT_EQ(codes(*p), QStringList{QStringLiteral("C01")});
}

TEST_F(PickerTest, ASearchTextFindsItselfAsTyped)
{
    // The first code is stored as A%'_1, holding both LIKE wildcards and a quote. AB1 is there to
    // be matched wrongly: an unescaped % would find it along with everybody else.
    exec("insert into QTCards (CardNo, CardsCode, HolderNAme, Telephone, StopFlag) values"
         " ('1001000003','A%''_1','百分号',  '13800000006',0), ('1001000004','AB1','普通','13800000007',0)");
    auto p = openPicker();
    p->suicmbSelectType->setCurrentIndex(0);
    for (const char *text : {"%'_", "%", "'"}) {
        SCOPED_TRACE(text);
        p->suiCodeWhere->setText(QString::fromUtf8(text));
        p->siobtQuery->click();
        // Checked before the codes, so that an error message raised by the quote shows up with its
        // text.
        EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(codes(*p), QStringList{QStringLiteral("A%'_1")});
    }
}

// Each list shows its bills of the month and opens the one clicked in the
// SMS bill's window (an open one is replaced).
TEST_F(PickerTest, TheListsOpenTheirBills)
{
    // With the clock on 2026-03-04, the January bill falls outside the month although it is unsent
    // too. CheckFlag separates the other two: 0 goes to the unsent list, 1 to the sent one.
    exec("insert into SMOrder (OrderNo, OrderDate, TypeNo, Memo, CheckFlag) values"
         " ('1001DX0001','2026-03-02','即时发送','未发的',0), ('1001DX0002','2026-03-03','定时发送','发了的',1),"
         " ('1001DX0003','2026-01-03','即时发送','上月的',0)");
    exec("insert into SMOrderMember (OrderNo, SerialNo, CardsCode, HolderName, Telephone) values"
         " ('1001DX0001',1,'K001','会员甲','13800000001'), ('1001DX0002',1,'K001','会员甲','13800000001')");
    const std::pair<const char *, const char *> lists[] = {{"frmQryNotSendMsg", "1001DX0001"},
                                                           {"frmQrySendMsg", "1001DX0002"}};
    for (const auto &[name, no] : lists) {
        SCOPED_TRACE(name);
        // Created by name through the registry, so this also checks that both names are
        // registered; the cast gives null if the form is not a report.
        auto *r = qobject_cast<TfrmRootReport *>(FormRegistry::global().create(QString::fromUtf8(name), host.get()));
        ASSERT_NE(r, nullptr);
        r->Show();
        EXPECT_EQ(column(*r->dtsReport, QStringLiteral("OrderNo")), QStringList{QString::fromUtf8(no)});
        EXPECT_EQ(column(*r->dtsReport, QStringLiteral("MemberCount")), QStringList{QStringLiteral("1")});
        r->DrillDown(2);
        // Nothing closes the bill's window between the rounds, so seeing 1001DX0002 in the second
        // one shows that the first bill did not stay in front.
        auto *bill = qobject_cast<TfrmSendMsg1 *>(FindOpenForm(QStringLiteral("frmSendMsg1")));
        ASSERT_NE(bill, nullptr);
        EXPECT_EQ(bill->dbOrderNo->text(), QString::fromUtf8(no));
    }
}
