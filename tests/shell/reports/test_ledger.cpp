// What the report base offers the ledgers and the stock reports, on the test
// ledger: named parameters bound from the criteria, the dates asked first, a
// running balance on the rows as read, titles of two levels in the grid, its
// printout and its export, one opening step that every opening passes, the
// masks after every opening, a drill that fills a parameterised detail, a
// view-0 report opening its document, and a report that closes the windows
// it opened before itself.
#include "tests/shell/reports/ReportFixture.h"

#include "platform/report/ListPrint.h"
#include "platform/ui/DataControls.h"
#include "platform/xls/XlsExport.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

// Runs the ledger, its summary and the sales report through their query, refresh, double-click and
// quit handlers, and checks rows, windows and messages. A ledger test usually fills TestLedger
// with rows(), opens the window through ledger(), which sets March 2026 without querying, and then
// runs the query itself, so the rows must be in by then. The static list openings outlives a
// window and is emptied in SetUp; tests read its size to tell whether a step really opened the
// query. The summary test reaches the ledger by a drill, and the last test uses the sales windows
// and needs no ledger rows.
struct LedgerRow {
    const char *party, *type, *order, *orderType, *date;
    const char *in, *out, *balance;
};

} // namespace

class LedgerTest : public ReportTest {
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        exec("delete from TestLedger");
        // The list is static, so entries left by an earlier test would upset the exact counts
        // expected below, such as one opening after one query.
        testrep::TfrmQryTestLedger::openings.clear();
    }
    // the ledger as the other tests find it: empty (the sweep drills into
    // any row it holds)
    void TearDown() override
    {
        exec("delete from TestLedger");
        ReportTest::TearDown();
    }
    // Replaces the whole table, so a second call in one test does not add to the first. Seq runs
    // from 1 in list order; the party's name is its number plus 名 (P1 gives P1名), and price 1.5
    // and goods type 10010001 are the same in all rows.
    static void rows(std::initializer_list<LedgerRow> list)
    {
        exec("delete from TestLedger");
        int seq = 0;
        for (const LedgerRow &r : list)
            exec(QStringLiteral("insert into TestLedger (Seq, PartyNo, PartyName, Type, OrderNo, OrderType, OrderDate,"
                                " InAmount, OutAmount, Balance, Price, GoodsTypeCode) values (?,?,?,?,?,?,?,?,?,?,1.5,?)"),
                 {++seq, QString::fromUtf8(r.party), QString(QString::fromUtf8(r.party) + QStringLiteral("名")),
                  QString::fromUtf8(r.type), QString::fromUtf8(r.order), QString::fromUtf8(r.orderType),
                  QString::fromUtf8(r.date), QString::fromUtf8(r.in), QString::fromUtf8(r.out),
                  QString::fromUtf8(r.balance), QStringLiteral("10010001")});
    }
    // Hands back an open window with both dates set but nothing read yet; the caller runs the
    // query after setting its other criteria.
    testrep::TfrmQryTestLedger *ledger()
    {
        auto *r = open<testrep::TfrmQryTestLedger>(QStringLiteral("frmQryTestLedger"));
        control<qui::DateEdit>(r, "dtBeginDate")->setValue(QDate(2026, 3, 1));
        control<qui::DateEdit>(r, "dtEndDate")->setValue(QDate(2026, 3, 31));
        return r;
    }
    // Passes the column's text through Decimal, so the expected strings are plain numbers: 100 +
    // 10.25 - 0.05 is compared as 110.2.
    static QStringList balances(TfrmRootReport *r)
    {
        QStringList out;
        for (const QString &b : column(*r->dtsReport, QStringLiteral("Balance")))
            out << qdb::Decimal::fromString(b)->toPlainString();
        return out;
    }
};

// The opening row falls on 1 March and is there to be read, so an inactive dataset shows that no
// query ran, not that the table was empty.
TEST_F(LedgerTest, AParameterisedReportWaitsForItsFirstQueryWithItsColumnsShown)
{
    rows({{"P1", "期初", "", "", "2026-03-01", "0", "0", "5"}});
    auto *r = open<testrep::TfrmQryTestLedger>(QStringLiteral("frmQryTestLedger"));
    EXPECT_FALSE(r->dtsReport->active());
    EXPECT_TRUE(testrep::TfrmQryTestLedger::openings.isEmpty());
    EXPECT_EQ(r->dbgReport->columnCount(), 8);
    // The columns must be known without a result to take them from; a negative index would mean
    // that the field has no column yet.
    EXPECT_GE(r->dbgReport->columnByField(QStringLiteral("Balance")), 0);
    EXPECT_FALSE(r->suitbAdd->isVisibleTo(r));
    EXPECT_TRUE(r->bbtCC->isVisibleTo(r));
    // "刷新" before any query opens nothing
    r->bOtherBExecute();
    EXPECT_FALSE(r->dtsReport->active());
    // The refresh must also be silent: no message tells the operator that there is nothing to
    // refresh.
    EXPECT_TRUE(messages.isEmpty());
}

// With P1 and March asked for, J2 drops out by its party and J3 by its date of 2 April, which
// leaves the opening row with its empty order number and J1.
TEST_F(LedgerTest, NamedParametersTakeTheirValuesAndTheConditionOnlyExplains)
{
    rows({{"P1", "期初", "", "", "2026-03-01", "0", "0", "5"},
          {"P1", "进货", "J1", "采购收货入库单", "2026-03-05", "20", "0", "0"},
          {"P2", "进货", "J2", "采购收货入库单", "2026-03-06", "30", "0", "0"},
          {"P1", "进货", "J3", "采购收货入库单", "2026-04-02", "40", "0", "0"}});
    auto *r = ledger();
    control<QLineEdit>(r, "edtParty")->setText(QStringLiteral("  P1 "));
    control<QLineEdit>(r, "edtPartyName")->setText(QStringLiteral(" 甲 "));
    r->chkAll->setChecked(true);
    r->suiBtQueryClick();
    ASSERT_TRUE(r->dtsReport->active());
    EXPECT_EQ(column(*r->dtsReport, QStringLiteral("OrderNo")), (QStringList{"", "J1"}));
    // each name once, numbered by its first use; every kind as it binds
    const QVariantList &v = r->boundValues();
    // The order below is that of first use in the query text, so moving a parameter in that text
    // shifts these indexes although the report itself may be right.
    ASSERT_EQ(v.size(), 8);
    EXPECT_EQ(v[0].toString(), QStringLiteral("L"));        // Kind: the constant
    EXPECT_EQ(v[1].toString(), QStringLiteral("1"));        // ShowAll: ticked
    EXPECT_EQ(v[2].toString(), QStringLiteral(" 甲 "));     // PartyName: as typed
    EXPECT_EQ(v[3].toDateTime(), QDateTime(QDate(2026, 3, 1), QTime(0, 0)));
    // The last day binds as its midnight, not as the start of 1 April; taking in the whole day is
    // left to the query text.
    EXPECT_EQ(v[4].toDateTime(), QDateTime(QDate(2026, 3, 31), QTime(0, 0)));
    EXPECT_EQ(v[5].toString(), QStringLiteral("P1"));       // PartyNo: trimmed
    // An empty number box has to reach the server as null, which the query can tell from a minimum
    // of 0.
    EXPECT_TRUE(v[6].isNull());                             // MinAmount: empty
    // QString compares null and empty as equal, so this accepts either of them.
    EXPECT_EQ(v[7].toString(), QString());                  // TypeCode: nothing picked
    EXPECT_EQ(column(*r->dtsReport, QStringLiteral("AskedName")).value(0), QStringLiteral(" 甲 "));
    // the criteria explain; their condition is not used
    EXPECT_TRUE(r->lblExplain->text().contains(QStringLiteral("单位编号"))) << r->lblExplain->text().toStdString();
    EXPECT_EQ(testrep::TfrmQryTestLedger::openings.size(), 1);

    // unticked, a number, a type picked
    r->chkAll->setChecked(false);
    control<QLineEdit>(r, "edtMin")->setText(QStringLiteral("20"));
    control<QLineEdit>(r, "edtGoodsType")->setText(QStringLiteral("食品"));
    // The box shows the type's name while the bound value comes from this code, so both are set
    // here; setting the text alone would not give the 1001 expected below.
    r->strGoodsTypeNo = QStringLiteral("1001");
    r->suiBtQueryClick();
    EXPECT_EQ(r->boundValues()[1].toString(), QStringLiteral("0"));
    EXPECT_EQ(r->boundValues()[6].toString(), QStringLiteral("20"));
    EXPECT_EQ(r->boundValues()[7].toString(), QStringLiteral("1001"));
    EXPECT_EQ(column(*r->dtsReport, QStringLiteral("OrderNo")), QStringList{"J1"});

    // a number box that holds no number: told, nothing asked, the rows kept
    control<QLineEdit>(r, "edtMin")->setText(QStringLiteral("二十"));
    messages.clear();
    r->suiBtQueryClick();
    EXPECT_EQ(messages, QStringList{QStringLiteral("你输入的不是数字类型,请输入数字！ ")});
    EXPECT_EQ(column(*r->dtsReport, QStringLiteral("OrderNo")), QStringList{"J1"});
    // Two queries were opened above, one each; the refused one adds none, so the count stays at 2.
    EXPECT_EQ(testrep::TfrmQryTestLedger::openings.size(), 2);
}

// One good query comes first, so that there is a row to lose when a later query is refused.
TEST_F(LedgerTest, TheDatesComeFirstAndAMissingOneKeepsTheRows)
{
    rows({{"P1", "进货", "J1", "采购收货入库单", "2026-03-05", "20", "0", "0"}});
    auto *r = ledger();
    r->suiBtQueryClick();
    ASSERT_EQ(r->dtsReport->recordCount(), 1);
    for (const char *cleared : {"dtBeginDate", "dtEndDate"}) {
        SCOPED_TRACE(cleared);
        auto *d = control<qui::DateEdit>(r, cleared);
        // The date is put back at the end of the round, so the second round lacks the end date
        // alone.
        const QDate kept = d->value();
        d->clearValue();
        // Two criteria are now wrong at once; exactly one message, the one about dates, shows that
        // the check of the number was not reached.
        control<QLineEdit>(r, "edtMin")->setText(QStringLiteral("不是数字")); // the dates are asked first
        messages.clear();
        r->suiBtQueryClick();
        EXPECT_EQ(messages, QStringList{QStringLiteral("请选择开始日期和结束日期！")});
        EXPECT_EQ(r->dtsReport->recordCount(), 1);
        d->setValue(kept);
        control<QLineEdit>(r, "edtMin")->clear();
    }
    // Just the query before the loop was opened; neither refused round got that far.
    EXPECT_EQ(testrep::TfrmQryTestLedger::openings.size(), 1);
}

// The query text is changed in its table before the window opens. Brand is a name the report does
// not declare, and the ::text cast after it must not be taken for a parameter.
TEST_F(LedgerTest, ATextNamingAnUndeclaredParameterFailsNamingIt)
{
    exec("update XTSqlData set DataSql = replace(DataSql, ':Kind::text', ':Brand::text') where DataNo='SQLQryTestLedger'");
    auto *r = ledger();
    try {
        r->suiBtQueryClick();
        // FAIL leaves the test at once and throws nothing the catch could take, so the check after
        // the block is reached only when the error came.
        FAIL() << "no error";
    } catch (const qdb::DbError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Brand"))) << e.message().toStdString();
    }
    EXPECT_FALSE(r->dtsReport->active());
}

// The running balance by the rule of the ledgers: a party's first row keeps
// its balance (the report's first party, opening with a movement, starts at
// 0), an opening row resets, every other row adds its plus and takes its
// minus columns.
TEST_F(LedgerTest, TheRunningBalanceOfEachParty)
{
    // In the first case the stored 999 is ignored: 0 + 10 = 10, then 10 - 3 = 7. In the second the
    // opening row resets 105 to 50, and 50 - 20 = 30. In the third P2 is not the first party, so
    // its first row keeps 40 without adding its own 1, the next gives 41, and P3 goes from 0 to
    // -5.
    const struct Case {
        const char *name;
        std::initializer_list<LedgerRow> rows;
        QStringList expected;
    } cases[] = {
        {"no opening row",
         {{"P1", "进货", "J1", "", "2026-03-02", "10", "0", "999"}, {"P1", "付款", "F1", "", "2026-03-03", "0", "3", "0"}},
         {"10", "7"}},
        {"an opening row in the middle",
         {{"P1", "期初", "", "", "2026-03-01", "0", "0", "100"},
          {"P1", "进货", "J1", "", "2026-03-02", "5", "0", "0"},
          {"P1", "期初", "", "", "2026-03-03", "0", "0", "50"},
          {"P1", "付款", "F1", "", "2026-03-04", "0", "20", "0"}},
         {"100", "105", "50", "30"}},
        {"three parties",
         {{"P1", "期初", "", "", "2026-03-01", "0", "0", "100"},
          {"P1", "进货", "J1", "", "2026-03-02", "10.25", "0.05", "0"},
          {"P2", "进货", "J2", "", "2026-03-02", "1", "0", "40"},
          {"P2", "进货", "J3", "", "2026-03-03", "1", "0", "0"},
          {"P3", "期初", "", "", "2026-03-01", "0", "0", "0"},
          {"P3", "付款", "F3", "", "2026-03-05", "0", "5", "0"}},
         {"100", "110.2", "40", "41", "0", "-5"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        rows(c.rows);
        auto *r = ledger();
        r->suiBtQueryClick();
        EXPECT_EQ(balances(r), c.expected);
        // on the rows as read: nothing that could be written back
        EXPECT_FALSE(r->dtsReport->hasPendingUpdates());
        // The balances are replaced in rows already read, yet each row must still count as
        // unchanged; a row marked as modified would be one to write back.
        for (int i = 0; i < r->dtsReport->recordCount(); ++i)
            EXPECT_EQ(r->dtsReport->statusAt(i), qdb::DataSet::Unchanged);
        // Controls still disabled after the calculation would leave the grid without updates.
        EXPECT_FALSE(r->dtsReport->controlsDisabled());
        // "刷新" works it out again from the server's values, through the one opening
        const int before = int(testrep::TfrmQryTestLedger::openings.size());
        r->bOtherBExecute();
        // Exactly one more opening: a refresh that went round the common step would add none, and
        // one that read twice would add two.
        EXPECT_EQ(testrep::TfrmQryTestLedger::openings.size(), before + 1);
        EXPECT_EQ(balances(r), c.expected);
        // a title click keeps the text's order
        r->dbgReport->titleClick(r->dbgReport->columnByField(QStringLiteral("InAmount")));
        // A balance builds on the row above it, so sorting by amount would leave figures that no
        // longer follow from one another.
        EXPECT_EQ(balances(r), c.expected);
        EXPECT_TRUE(r->dtsReport->sort().isEmpty());
        r->Close();
        settle();
    }
}

TEST_F(LedgerTest, TitlesOfTwoLevelsInTheGridThePrintoutAndTheExport)
{
    rows({{"P1", "进货", "J1", "", "2026-03-02", "10", "0", "0"}, {"P2", "付款", "F1", "", "2026-03-03", "0", "3", "0"}});
    auto *r = ledger();
    r->suiBtQueryClick();
    r->resize(1000, 500);
    const qui::GridTable t = r->dbgReport->displayedTable();
    // The checks on in + 1 rely on the outgoing column standing directly after the incoming one.
    const int in = int(t.fieldNames.indexOf(QStringLiteral("InAmount")));
    ASSERT_GE(in, 0);
    EXPECT_EQ(t.spans.value(in), QStringLiteral("本期"));
    EXPECT_EQ(t.captions.value(in), QStringLiteral("收入"));
    EXPECT_EQ(t.spans.value(in + 1), QStringLiteral("本期"));
    EXPECT_EQ(t.captions.value(in + 1), QStringLiteral("支出"));
    EXPECT_EQ(t.spans.value(0), QString());
    // the printout: one spanning cell over both columns
    const QList<qreport::ListColumn> cols = r->dbgReport->printColumns();
    const qreport::Template tpl = qreport::ListTemplate(QStringLiteral("往来"), cols, true, true);
    int spans = 0;
    double spanWidth = 0, ownWidths = 0;
    for (const qreport::Band &b : tpl.bands)
        for (const qreport::ReportObject &o : b.objects) {
            if (o.name.startsWith(QLatin1String("Span"))) {
                ++spans;
                // Holds the width of the last span found, which is enough because exactly one is
                // required after the loop.
                spanWidth = o.w;
                EXPECT_EQ(o.text, QStringLiteral("本期"));
            }
            if (o.text == QStringLiteral("收入") || o.text == QStringLiteral("支出"))
                ownWidths += o.w;
            if (o.name == QLatin1String("Condition")) {
                EXPECT_EQ(o.text, QStringLiteral("查询条件：[查询条件]"));
            }
        }
    EXPECT_EQ(spans, 1);
    // The spanning cell must be as wide as its two titles together; the small tolerance allows for
    // rounding in the sum of doubles.
    EXPECT_NEAR(spanWidth, ownWidths, 0.01);
    // the export, as another program reads it: two title rows
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("往来.xls"));
    ASSERT_TRUE(qxls::ExportGridToXls(*r->dbgReport, file));
    // The skip comes after the grid, printout and export call have been checked, so a machine
    // without xlrd still tests those.
    if (!QFileInfo::exists(QStringLiteral("/usr/lib/python3/dist-packages/xlrd")))
        GTEST_SKIP() << "xlrd not installed";
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"), QStringLiteral("import sys,xlrd\ns=xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                                                  "for r in range(s.nrows): print('|'.join(str(v) for v in s.row_values(r)))"),
              file});
    ASSERT_TRUE(py.waitForFinished(30000));
    const QStringList lines = QString::fromUtf8(py.readAllStandardOutput()).trimmed().split(QLatin1Char('\n'));
    // Two title rows and two data rows. The trimming takes off the final line break and leaves the
    // empty leading cells, since the first line starts with a bar.
    ASSERT_EQ(lines.size(), 4) << py.readAllStandardError().toStdString();
    // Eight cells: the span's text sits in the fifth, over 收入, and the sixth, over 支出, reads as
    // empty because the two share one title.
    EXPECT_EQ(lines[0], QStringLiteral("||||本期|||"));
    EXPECT_EQ(lines[1], QStringLiteral("单位编号|单位名称|类型|单据编号|收入|支出|余额|单价"));
    // 10.0 instead of 10 shows that amounts are exported as numbers. The third figure is the
    // worked-out balance, 0 + 10 - 0, not the 0 stored in the table.
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("P1|P1名|进货|J1|10.0|0.0|10.0|"))) << lines[2].toStdString();
}

// The user is left without any entry in XTOPRight and logs in before the report opens; the price
// is then expected to be masked.
TEST_F(LedgerTest, MasksFollowEveryOpeningInCellsAndFooter)
{
    exec("insert into JBUser (UserNo, UserCode, UserName, Password, StopFlag, SystemFlag) values"
         " ('002','zhang','张三','',0,0) on conflict do nothing");
    exec("delete from XTOPRight where UserNo='002'");
    loginAs(QStringLiteral("002"), QStringLiteral("zhang"), QStringLiteral("张三"));
    rows({{"P1", "进货", "J1", "", "2026-03-02", "10", "0", "0"}});
    auto *r = ledger();
    // The first round queries and the second refreshes, because a new reading must not bring the
    // real price back.
    for (int round = 0; round < 2; ++round) {
        if (round == 0)
            r->suiBtQueryClick();
        else
            r->bOtherBExecute();
        const int price = r->dbgReport->columnByField(QStringLiteral("Price"));
        EXPECT_EQ(r->dbgReport->dataModel()->displayText(0, price), QStringLiteral("******"));
        EXPECT_EQ(r->dbgReport->footerText(price), QStringLiteral("******"));
        // The incoming amount's total stays readable, so the mask belongs to the column and does
        // not cover the whole footer.
        EXPECT_NE(r->dbgReport->footerText(r->dbgReport->columnByField(QStringLiteral("InAmount"))),
                  QStringLiteral("******"));
    }
}

TEST_F(LedgerTest, ASummaryRowFillsItsParameterisedDetailWhichRunsItsOwnQuery)
{
    rows({{"P1", "进货", "J1", "采购收货入库单", "2026-03-02", "10", "0", "0"},
          {"P2", "进货", "J2", "采购收货入库单", "2026-03-03", "4", "0", "0"},
          {"P2", "付款", "F2", "采购付款单", "2026-03-04", "0", "1", "0"}});
    auto *total = open(QStringLiteral("frmQryTestLedgerTotal"));
    control<qui::DateEdit>(total, "dtBeginDate")->setValue(QDate(2026, 3, 1));
    control<qui::DateEdit>(total, "dtEndDate")->setValue(QDate(2026, 3, 31));
    // Every party's name ends in 名, so this filters nothing out, but it gives the summary a
    // criterion that must not turn up in the detail.
    control<QLineEdit>(total, "edtPartyName")->setText(QStringLiteral("名"));
    total->suiBtQueryClick();
    ASSERT_TRUE(total->dtsReport->locate(QStringLiteral("PartyNo"), QStringLiteral("P2")));
    total->dbgReportDblClick();
    auto *detail = qobject_cast<testrep::TfrmQryTestLedger *>(FindOpenForm(QStringLiteral("frmQryTestLedger")));
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(control<qui::DateEdit>(detail, "dtBeginDate")->value(), QDate(2026, 3, 1));
    EXPECT_EQ(control<QLineEdit>(detail, "edtParty")->text(), QStringLiteral("P2"));
    EXPECT_TRUE(control<QLineEdit>(detail, "edtPartyName")->text().isEmpty()) << "only the copies named";
    EXPECT_EQ(column(*detail->dtsReport, QStringLiteral("OrderNo")), (QStringList{"J2", "F2"}));
    // In the detail P2 is the first party and opens with a movement, so it starts at 0: 0 + 4 = 4,
    // then 4 - 1 = 3.
    EXPECT_EQ(balances(detail), (QStringList{"4", "3"}));
    // The party and dates came over through the detail's own criteria boxes, so no drill condition
    // may be left beside them.
    EXPECT_TRUE(detail->DrillQuerystr.isEmpty());
    // a view-0 report opens the row's document on a double click
    ASSERT_TRUE(detail->dtsReport->locate(QStringLiteral("OrderNo"), QStringLiteral("J2")));
    detail->dbgReportDblClick();
    ASSERT_EQ(windows(QStringLiteral("frmCKJHOrder")).size(), 1);
    EXPECT_EQ(static_cast<testrep::TfrmTestDoc *>(windows(QStringLiteral("frmCKJHOrder")).first())->bill,
              QStringLiteral("J2"));
    // the next row replaces the detail
    ASSERT_TRUE(total->dtsReport->locate(QStringLiteral("PartyNo"), QStringLiteral("P1")));
    total->dbgReportDblClick();
    settle();
    ASSERT_EQ(windows(QStringLiteral("frmQryTestLedger")).size(), 1);
    // Fetched anew, since the earlier pointer belongs to the detail that was replaced and must not
    // be used after it.
    detail = qobject_cast<testrep::TfrmQryTestLedger *>(windows(QStringLiteral("frmQryTestLedger")).first());
    EXPECT_EQ(column(*detail->dtsReport, QStringLiteral("OrderNo")), QStringList{"J1"});
}

// A report closes the windows it opened first, each asking as it closes: a
// document that keeps its unsaved edits keeps its report open too.
TEST_F(LedgerTest, AReportClosesTheWindowsItOpenedBeforeItself)
{
    auto *r = open(QStringLiteral("frmQryTestSales"));
    ASSERT_TRUE(r->dtsReport->locate(QStringLiteral("GoodsCode"), QStringLiteral("G1")));
    r->dbgReportDblClick();
    auto *detail = qobject_cast<TfrmRootReport *>(FindOpenForm(QStringLiteral("frmQryTestSalesDetail")));
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(detail->dtsReport->locate(QStringLiteral("OrderNo"), QStringLiteral("X1")));
    detail->dbgReportDblClick();
    // The cast leaves a null pointer null, so testing it afterwards is enough.
    auto *doc = static_cast<testrep::TfrmTestDoc *>(FindOpenForm(QStringLiteral("frmCKXSOrder")));
    ASSERT_NE(doc, nullptr);
    doc->refuseClose = true; // its operator answers No
    r->bQuitExecute();
    settle();
    EXPECT_EQ(windows(QStringLiteral("frmQryTestSales")).size(), 1);
    EXPECT_EQ(windows(QStringLiteral("frmQryTestSalesDetail")).size(), 1);
    EXPECT_EQ(windows(QStringLiteral("frmCKXSOrder")).size(), 1);
    // The refused closing must not leave the report half taken down: its grid still has its
    // footer.
    EXPECT_TRUE(r->dbgReport->footerVisible());
    doc->refuseClose = false;
    // The same call now closes all three windows, so the refusal left nothing behind that would
    // block a later attempt.
    r->bQuitExecute();
    settle();
    EXPECT_TRUE(windows(QStringLiteral("frmQryTestSales")).isEmpty());
    EXPECT_TRUE(windows(QStringLiteral("frmQryTestSalesDetail")).isEmpty());
    EXPECT_TRUE(windows(QStringLiteral("frmCKXSOrder")).isEmpty());
}
