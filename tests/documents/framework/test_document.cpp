// The document bases through the fixture document's window: states, numbering,
// navigation, saving (in place, once, never over another workstation's save),
// deleting, the posting actions under their locks, their log lines, printing.
#include "tests/documents/framework/DocumentFixture.h"
#include "tests/documents/framework/Workstation.h"

#include "platform/xls/XlsExport.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

namespace {

// The flags follow the order of the lists in the state table and in enabled(), so adding or moving
// one means changing those initializers too. The defaulted comparison lets EXPECT_EQ judge the
// whole set at once.
struct Enabled {
    bool edit, del, check, red, uncheck;
    bool operator==(const Enabled &) const = default;
};
// GoogleTest finds this through the argument's namespace and prints a failed comparison with it. A
// bill open for editing, deleting and auditing reads 11100.
std::ostream &operator<<(std::ostream &os, const Enabled &e)
{
    return os << e.edit << e.del << e.check << e.red << e.uncheck;
}
// Takes the document base, not the fixture document, and reads the live buttons, so it tells what
// the operator could press at that moment. Call it after the bill has been shown or the action has
// finished.
Enabled enabled(TfrmRootOrder *f)
{
    return {f->bEdit->isEnabled(), f->bDeleteOrder->isEnabled(), f->bCheck->isEnabled(), f->bRed->isEnabled(),
            f->bUnCheck->isEnabled()};
}

// Four stored states go through one window. An unaudited bill can be edited, deleted and audited;
// an audited one can be reversed or un-audited; a reversed bill and a red bill offer none of the
// five.
TEST_F(DocumentTest, TheBillsStateDecidesTheActionsAndStamps)
{
    const struct {
        const char *no;
        int check, red, hasRed;
        Enabled actions;
        bool stampCheck, stampRed, stampHasRed;
    } cases[] = {{"S0", 0, 0, 0, {true, true, true, false, false}, false, false, false},
                 {"S1", 1, 0, 0, {false, false, false, true, true}, true, false, false},
                 {"S2", 1, 0, 1, {false, false, false, false, false}, true, false, true},
                 {"S3", 1, 1, 0, {false, false, false, false, false}, true, true, false}};
    // The bills are all stored before the window opens. bill() takes the audit flag, while the two
    // red marks have to be set by an update of their own.
    for (const auto &c : cases) {
        bill(c.no, {{"G1", 1, 10}}, c.check);
        exec("update CKJHCheck set RedFlag=$1, HasRed=$2 where OrderNo=$3", {c.red, c.hasRed, QLatin1String(c.no)});
    }
    TfrmTestOrder *f = open();
    // The same window passes from state to state, so a button or stamp left over from the bill
    // before shows up as a failure: S2 shows the has-red stamp and S3 must drop it again.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.no);
        f->ShowOrder(QLatin1String(c.no));
        EXPECT_EQ(enabled(f), c.actions);
        // Qt's isHidden() looks at the widget's own flag and not at its parents, so the stamp is
        // judged correctly even if the window itself is not on screen.
        EXPECT_EQ(!f->imgCheck->isHidden(), c.stampCheck);
        EXPECT_EQ(!f->imgRed->isHidden(), c.stampRed);
        EXPECT_EQ(!f->imgHasRed->isHidden(), c.stampHasRed);
    }
    // an action the operator's rights do not grant is never enabled
    f->bCheck->Tag = 0;
    // S0 is unaudited and had its audit button enabled in the loop above, so the Tag of 0 is the
    // one thing that can hold it back now.
    f->ShowOrder(QStringLiteral("S0"));
    EXPECT_FALSE(f->bCheck->isEnabled());
    // Setting the toolbar state directly must respect the Tag as well; otherwise a change of state
    // with no bill shown anew would hand the action back.
    f->SetsuiToolar(3);
    EXPECT_FALSE(f->bCheck->isEnabled());
}

TEST_F(DocumentTest, AHandedOverBillIsOpenedOnceAndNavigationFollowsTheNumbers)
{
    for (const char *no : {"A1", "A2", "B1"})
        bill(no, {{"G1", 1, 10}});
    ProAndFunc::DrillOrderNo = QStringLiteral("A2");
    TfrmTestOrder *f = open();
    EXPECT_EQ(f->dbOrderNo->text(), QStringLiteral("A2"));
    // The number is used up by the window that opens on it. Left standing, it would send the next
    // window to the same bill, and a test wanting a second window on a bill has to set it again.
    EXPECT_TRUE(ProAndFunc::DrillOrderNo.isEmpty());
    EXPECT_EQ(lineValues(*f->dtsDetail, "GoodsCode").first(), QStringLiteral("G1"));

    f->bPreOrder->trigger();
    EXPECT_EQ(f->dbOrderNo->text(), QStringLiteral("A1"));
    f->bPreOrder->trigger(); // past the first: the bill stays, previous closes
    EXPECT_EQ(f->dbOrderNo->text(), QStringLiteral("A1"));
    EXPECT_FALSE(f->bPreOrder->isEnabled());
    // Arriving at the last bill closes next without a further press, since no number follows B1.
    f->bLastOrder->trigger();
    EXPECT_EQ(f->dbOrderNo->text(), QStringLiteral("B1"));
    EXPECT_FALSE(f->bNextOrder->isEnabled());
    f->bFirOrder->trigger();
    EXPECT_EQ(f->dbOrderNo->text(), QStringLiteral("A1"));
    f->bNextOrder->trigger();
    EXPECT_EQ(f->dbOrderNo->text(), QStringLiteral("A2"));

    // a handed-over number that does not exist shows nothing
    ProAndFunc::DrillOrderNo = QStringLiteral("X'9");
    // The quote is part of the number looked for. The window must come up with an empty header and
    // no error from the SQL.
    TfrmTestOrder *g = open();
    EXPECT_TRUE(g->dtsMain->isEmpty());
}

// A window reads its bill in the round trip of its metadata, by the texts the
// document's last window read: texts changed since are the ones it shows.
TEST_F(DocumentTest, AWindowShowsItsBillByTheTextsAsTheyAreNow)
{
    bill("A1", {{"G1", 1, 10}});
    ProAndFunc::DrillOrderNo = QStringLiteral("A1");
    // This first window reads the texts in their old form, which gives the next window something
    // outdated to start from. Without it the test would not show that changed texts are noticed.
    EXPECT_EQ(lineValues(*open()->dtsDetail, "GoodsCode").first(), QStringLiteral("G1"));

    // Doubled quotes inside the SQL literal stand for single ones, so the stored text gains 'X' ||
    // g.GoodsCode As GoodsCode, and a line with G1 now reads XG1.
    exec("update XTSqlData set DataSql=replace(DataSql, 'g.GoodsCode', '''X'' || g.GoodsCode As GoodsCode') "
         "where DataNo='SQLTestOrderDetail'");
    // The header's text gains a whole column, not just another value, so a window that kept its
    // old field list would have no Probe.
    exec("update XTSqlData set DataSql=replace(DataSql, 'Select a.*,', 'Select a.*, ''new'' As Probe,') "
         "where DataNo='SQLTestOrder'");
    ProAndFunc::DrillOrderNo = QStringLiteral("A1");
    TfrmTestOrder *f = open();
    EXPECT_EQ(lineValues(*f->dtsDetail, "GoodsCode").first(), QStringLiteral("XG1"));
    // Asserted, not merely expected: the next line reads the field and has no meaning if it is
    // absent.
    ASSERT_NE(f->dtsMain->findField(QStringLiteral("Probe")), nullptr);
    EXPECT_EQ(f->dtsMain->fieldByName(QStringLiteral("Probe")).asString(), QStringLiteral("new"));
    // and the bill as it is now
    exec("update CKJHCheckDetail set GoodsNo='G2' where OrderNo='A1'");
    // The texts are unchanged since the last window but the line is not. G2 stored and the changed
    // text together must give XG2, so neither the old data nor the old text may be reused.
    ProAndFunc::DrillOrderNo = QStringLiteral("A1");
    EXPECT_EQ(lineValues(*open()->dtsDetail, "GoodsCode").first(), QStringLiteral("XG2"));
}

TEST_F(DocumentTest, ANewBillIsNumberedProvisionallyWithThirtyLines)
{
    TfrmTestOrder *f = open();
    f->bAdd->trigger();
    const QString first = f->dbOrderNo->text();
    // The number shown is one past the stored counter, which is still 0 here.
    EXPECT_EQ(first, QStringLiteral("1001RK0001"));
    EXPECT_EQ(f->dtsDetail->recordCount(), 30);
    EXPECT_EQ(lineValues(*f->dtsDetail, "SerialNo").first(), QStringLiteral("1"));
    EXPECT_EQ(lineValues(*f->dtsDetail, "SerialNo").last(), QStringLiteral("30"));
    EXPECT_EQ(f->dtsMain->fieldByName(QStringLiteral("Operator")).asString(), ProAndFunc::UserName);
    EXPECT_EQ(f->dtsMain->fieldByName(QStringLiteral("InOutTypeNo")).asInteger(), 1);
    // the counter is not drawn: cancelling and starting again shows the same number
    f->bCancel->trigger();
    f->bAdd->trigger();
    EXPECT_EQ(f->dbOrderNo->text(), first);
    // Two bills have been begun by now and the stored counter has not moved, so a bill given up
    // leaves no gap in the numbers.
    EXPECT_EQ(scalar("select OrderNo from JBBill where BillName='CKJHCheck'").toInt(), 0);
    // a line appended goes on after the last number
    f->dtsDetail->append();
    // The appended line is posted before its number is read; the thirty lines ended at 30, so it
    // gets 31.
    f->dtsDetail->post();
    EXPECT_EQ(f->dtsDetail->fieldByName(QStringLiteral("SerialNo")).asInteger(), 31);
    // the grid: edit buttons on the picker columns, two frozen columns
    EXPECT_TRUE(f->dbgDetail->column(f->dbgDetail->columnByField(QStringLiteral("GoodsCode"))).editButton);
    EXPECT_TRUE(f->dbgDetail->column(f->dbgDetail->columnByField(QStringLiteral("Unit"))).editButton);
    EXPECT_EQ(f->dbgDetail->frozenCols(), 2);
}

TEST_F(DocumentTest, StoredLinesArePaddedAndNumberedOn)
{
    bill("N1", {{"G1", 1, 10}, {"G2", 1, 10}, {"G3", 1, 10}});
    exec("update CKJHCheckDetail set SerialNo=5 where OrderNo='N1' and SerialNo=3");
    ProAndFunc::DrillOrderNo = QStringLiteral("N1");
    TfrmTestOrder *f = open();
    const QStringList serials = lineValues(*f->dtsDetail, "SerialNo");
    ASSERT_EQ(serials.size(), 30);
    // Blank lines go on from the highest stored number, not from the count: after 1, 2 and 5 comes
    // 6.
    EXPECT_EQ(serials.mid(0, 4), (QStringList{"1", "2", "5", "6"}));
    // Three stored lines leave 27 blanks to reach thirty, and 5 + 27 = 32. The line appended below
    // then gets 33.
    EXPECT_EQ(serials.last(), QStringLiteral("32"));
    f->bEdit->trigger();
    f->dtsDetail->append();
    f->dtsDetail->post();
    EXPECT_EQ(f->dtsDetail->fieldByName(QStringLiteral("SerialNo")).asInteger(), 33);
}

TEST_F(DocumentTest, SavingStoresTheUsedLinesInPlace)
{
    TfrmTestOrder *f = open();
    f->bAdd->trigger();
    qdb::DataSet &h = *f->dtsMain;
    h.fieldByName(QStringLiteral("SupplierNo")).setValue(QStringLiteral("P1"));
    h.fieldByName(QStringLiteral("StoreNo")).setValue(QStringLiteral("S1"));
    // Three of the thirty lines are filled and the other 27 stay blank. The amounts are entered
    // outright, 2 x 10 = 20 a line, so the header totals must come to 60.
    for (int row = 0; row < 3; ++row) {
        setCell(f, row, "GoodsCode", QStringLiteral("G%1").arg(row + 1));
        setCell(f, row, "Quantity", 2);
        setCell(f, row, "Price", 10);
        setCell(f, row, "BuyAmount", 20);
        setCell(f, row, "Amount", 20);
    }
    f->bSave->trigger();
    // A message here would mean the save was refused, and the checks on the stored bill below
    // would then only repeat that one failure.
    ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    const QString no = QStringLiteral("1001RK0001");
    EXPECT_EQ(f->dbOrderNo->text(), no);
    EXPECT_EQ(stored("select count(*) from CKJHCheckDetail where OrderNo=$1", {no}), QStringLiteral("3"));
    EXPECT_EQ(stored("select Amount::text || '/' || CKAmount::text from CKJHCheck where OrderNo=$1", {no}),
              QStringLiteral("60.00/60.00"));
    // The window is back to thirty lines although three were stored; the blanks belong to the
    // screen and not to the bill.
    EXPECT_EQ(f->dtsDetail->recordCount(), 30);
    EXPECT_FALSE(f->bSave->isEnabled());
    EXPECT_EQ(logTexts(QStringLiteral("%[测试入库单]%")),
              QStringList{QStringLiteral("新增[测试入库单]完毕,单据编号为(1001RK0001)")});

    // another part of the system sets a column the form does not read
    exec("update CKJHCheckDetail set RelatedOrderNo='O1', OrderSerialNo=2 where OrderNo=$1 and SerialNo=3", {no});
    // edited: line 2 deleted, line 3 changed; numbers stay, the unread column too
    f->bEdit->trigger();
    // Record numbers count from 0, so 1 is the second line.
    f->dtsDetail->setRecNo(1);
    f->bDeleteLine->trigger();
    setCell(f, 1, "Memo", QStringLiteral("改"));
    f->bSave->trigger();
    ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(stored("select string_agg(SerialNo || ':' || GoodsNo || ':' || coalesce(Memo,'') || ':' || "
                     "coalesce(RelatedOrderNo,''), ' ' order by SerialNo) from CKJHCheckDetail where OrderNo=$1",
                     {no}),
              QStringLiteral("1:G1:: 3:G3:改:O1"));
    // One line of 20 less brings 60 down to 40. SaveCount stands at 1 after two saves, so the
    // first save of a new bill does not count.
    EXPECT_EQ(stored("select Amount::text || '/' || SaveCount from CKJHCheck where OrderNo=$1", {no}),
              QStringLiteral("40.00/1"));
    EXPECT_EQ(logTexts().last(), QStringLiteral("修改[测试入库单]完毕,单据编号为(1001RK0001)"));
}

TEST_F(DocumentTest, ABillSavedOrAuditedMeanwhileIsNotOverwritten)
{
    bill("M1", {{"G1", 1, 10}});
    ProAndFunc::DrillOrderNo = QStringLiteral("M1");
    TfrmTestOrder *f = open();
    f->bEdit->trigger();
    setCell(f, 0, "Memo", QStringLiteral("我的修改"));
    // Row 1 is one of the blank lines behind the single stored one, so the refused save has both a
    // changed line and a new line to keep on screen.
    setCell(f, 1, "GoodsCode", QStringLiteral("G2"));
    setCell(f, 1, "Quantity", 3);
    // another workstation saves the bill meanwhile
    {
        // A second connection plays the other workstation. It raises SaveCount just as saving an
        // edited bill does, while the window still holds the older count.
        qdb::Connection other;
        other.open(testdb::params());
        other.execute(QStringLiteral("update CKJHCheck set SaveCount=coalesce(SaveCount,0)+1, Memo='别人的' where OrderNo='M1'"));
    }
    f->bSave->trigger();
    EXPECT_EQ(messages, QStringList{QStringLiteral("该单已被其他用户修改，请关闭后重新打开！")});
    // nothing written, nothing typed lost, still editing
    EXPECT_EQ(stored("select Memo from CKJHCheck where OrderNo='M1'"), QStringLiteral("别人的"));
    // G2 was typed as a second line, and the count of 1 shows it was not stored before the save
    // was refused.
    EXPECT_EQ(stored("select count(*) from CKJHCheckDetail where OrderNo='M1'"), QStringLiteral("1"));
    EXPECT_TRUE(f->bSave->isEnabled());
    EXPECT_EQ(lineValues(*f->dtsDetail, "Memo").first(), QStringLiteral("我的修改"));
    EXPECT_EQ(lineValues(*f->dtsDetail, "GoodsCode").mid(0, 2), (QStringList{"G1", "G2"}));
    EXPECT_EQ(logTexts().last(),
              QStringLiteral("修改[测试入库单]发生错误,单据编号为(M1),原因:该单已被其他用户修改，请关闭后重新打开！"));

    // audited meanwhile: refused as audited
    messages.clear();
    f->bCancel->trigger();
    f->bEdit->trigger();
    // The flag is set once editing has begun, when the buttons have long been settled, and
    // SaveCount is left alone. The save itself therefore has to look at the stored audit flag.
    exec("update CKJHCheck set CheckFlag=1 where OrderNo='M1'");
    f->bSave->trigger();
    EXPECT_EQ(messages, QStringList{QStringLiteral("该单已审核，不允许操作！")});
}

TEST_F(DocumentTest, BillsThatCannotBeSaved)
{
    bill("D1", {{"G1", 1, 10}});
    // Each case spoils a bill in one way, and message is the single message the save must then
    // give. The last has nothing to enter, because the loop builds its bill from scratch.
    const struct {
        const char *name;
        std::function<void(TfrmTestOrder *)> enter;
        QString message;
    } cases[] = {
        {"goods typed that exist nowhere",
         [](TfrmTestOrder *f) {
             f->dtsDetail->setRecNo(1);
             f->dtsDetail->edit();
             // the picker was closed without a choice: the text stays, no goods
             const qdb::FieldEventsOff off{&f->dtsDetail->fieldByName(QStringLiteral("GoodsCode"))};
             // The guard lives until the lambda returns, so the post below also runs with the
             // field's events off and nothing replaces the text.
             f->dtsDetail->fieldByName(QStringLiteral("GoodsCode")).setValue(QStringLiteral("没有"));
             f->dtsDetail->post();
         },
         QStringLiteral("第2行商品不存在，请重新输入！")},
        {"quantity 0",
         [this](TfrmTestOrder *f) {
             setCell(f, 0, "Quantity", 0);
             EXPECT_EQ(messages, QStringList{QStringLiteral("数量不可为0")}); // told as it is typed
             // The loop expects exactly one message from the save, so the one told during typing
             // has to be out of the way first.
             messages.clear();
         },
         QStringLiteral("第1行：数量不可为0")},
        {"no supplier",
         [](TfrmTestOrder *f) { f->dtsMain->fieldByName(QStringLiteral("SupplierNo")).clear(); },
         QStringLiteral("请选择供应商！")},
        {"a number taken by another bill",
         [](TfrmTestOrder *) {},
         QStringLiteral("单据保存失败！失败原因：单号不允许重复，而您输入的单号已经存在。")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        TfrmTestOrder *f = open();
        // The case is recognised by its message, so rewording that expectation sends it down the
        // other branch, where its bill would be D1 itself and nothing would clash.
        if (c.message.contains(QStringLiteral("单号不允许重复"))) {
            // typed numbers: a new bill under D1's number
            ProAndFunc::GetBillType = 2;
            f->bAdd->trigger();
            // D1 is already stored. Supplier, store, goods and quantity are given below, so the
            // number is left as the only reason to refuse.
            f->dtsMain->fieldByName(QStringLiteral("OrderNo")).setValue(QStringLiteral("D1"));
            f->dtsMain->fieldByName(QStringLiteral("SupplierNo")).setValue(QStringLiteral("P1"));
            f->dtsMain->fieldByName(QStringLiteral("StoreNo")).setValue(QStringLiteral("S1"));
            setCell(f, 0, "GoodsCode", QStringLiteral("G1"));
            setCell(f, 0, "Quantity", 1);
        } else {
            f->ShowOrder(QStringLiteral("D1"));
            f->bEdit->trigger();
            c.enter(f);
        }
        f->bSave->trigger();
        EXPECT_EQ(messages, QStringList{c.message});
        // A refused save leaves the window in editing, so the operator can correct the entry.
        // Cancelling then ends the editing before the window is deleted.
        EXPECT_TRUE(f->bSave->isEnabled());
        f->bCancel->trigger();
        delete f;
    }
    EXPECT_TRUE(logTexts().last().startsWith(QStringLiteral("新增[测试入库单]发生错误,单据编号为(D1),原因:")))
        << logTexts().last().toStdString();
    // After four refused saves D1 still has the one line it began with; the bill typed under its
    // number added none.
    EXPECT_EQ(stored("select count(*) from CKJHCheckDetail where OrderNo='D1'"), QStringLiteral("1"));
}

// The audit marks name the operator in full, and the un-audit clears them,
// whether the receipt's payable posting writes them (a name it holds whole)
// or the action does (a longer one).
TEST_F(DocumentTest, TheAuditMarksNameTheOperatorInFull)
{
    const QString admin = ProAndFunc::UserName;
    // An ASSERT in the loop leaves the test at once. The guard puts the operator's name back on
    // that path too, as the global would otherwise carry over into later tests.
    const auto restore = qScopeGuard([&] { ProAndFunc::UserName = admin; });
    const struct {
        const char *no;
        QString name;
    } cases[] = {{"P1", admin}, {"P2", QStringLiteral("仓库管理员（总仓，夜班，临时顶替）张三李四王五")}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.no);
        ProAndFunc::UserName = k.name;
        bill(k.no, {{"G1", 10, 12}});
        ProAndFunc::DrillOrderNo = QLatin1String(k.no);
        TfrmTestOrder *f = open();
        f->bCheck->trigger();
        ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
        // The date must be cut to whole seconds and lie within the last minute. Both conditions
        // join the text as one boolean, so a good audit ends in /true.
        EXPECT_EQ(stored("select CheckFlag || '/' || CheckMan || '/' || (CheckDate = date_trunc('second', CheckDate) and "
                         "CheckDate > now() - interval '1 minute') from CKJHCheck where OrderNo=$1",
                         {QLatin1String(k.no)}),
                  QStringLiteral("1/") + k.name + QStringLiteral("/true"));
        f->bUnCheck->trigger();
        ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
        // CheckMan is joined without coalesce: the un-audit has to leave an empty text there,
        // because a null would make the whole result null and not 0//true.
        EXPECT_EQ(stored("select CheckFlag || '/' || CheckMan || '/' || (CheckDate is null) from CKJHCheck "
                         "where OrderNo=$1",
                         {QLatin1String(k.no)}),
                  QStringLiteral("0//true"));
        delete f;
    }
}

TEST_F(DocumentTest, AuditUnauditAndRedReversalPostTheStoredBill)
{
    bill("P1", {{"G1", 10, 12}, {"G2", 5, 20}});
    ProAndFunc::DrillOrderNo = QStringLiteral("P1");
    TfrmTestOrder *f = open();
    // Taken before anything is posted, for comparing the goods records as a whole after the
    // un-audit and not just a figure or two.
    const QStringList before = fixture::snapshot(db(), fixture::postedTables());
    // the screen's copy differs from the stored bill: the stored one is posted
    f->dtsDetail->first();
    f->dtsDetail->edit();
    // The 999 stays in the window and is never saved. Posting it would take the stock to 1099
    // instead of 110.
    f->dtsDetail->fieldByName(QStringLiteral("Quantity")).setValue(999);
    f->dtsDetail->post();

    f->bCheck->trigger();
    ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(fixture::stock(db(), "S1", "G1"), 110);
    // The supplier is owed 100 to begin with; the bill adds 10 x 12 + 5 x 20 = 220.
    EXPECT_EQ(fixture::value(db(), QStringLiteral("select NeedPay from JBSupplier where SupplierNo='P1'")), 100 + 220);
    EXPECT_EQ(stored("select CheckFlag || '/' || CheckMan from CKJHCheck where OrderNo='P1'"),
              QStringLiteral("1/系统管理员"));
    EXPECT_FALSE(f->imgCheck->isHidden());
    EXPECT_EQ(enabled(f), (Enabled{false, false, false, true, true}));

    f->bUnCheck->trigger();
    ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    // The goods rows must come back exactly as they were, so whatever the audit changed in them is
    // undone and not merely the stock.
    EXPECT_EQ(fixture::snapshot(db(), fixture::postedTables()).filter(QStringLiteral("JBGoods")),
              before.filter(QStringLiteral("JBGoods")));
    EXPECT_EQ(fixture::stock(db(), "S1", "G1"), 100);
    EXPECT_EQ(stored("select CheckFlag || '/' || coalesce(CheckMan,'') from CKJHCheck where OrderNo='P1'"),
              QStringLiteral("0/"));

    // Red reversal is offered for audited bills only, so the bill just un-audited is audited a
    // second time.
    f->bCheck->trigger();
    f->bRed->trigger();
    ASSERT_EQ(messages, QStringList{QStringLiteral("冲红后红单将保存，确认要冲红该单吗？")});
    // After the reversal the window shows the red copy and no longer P1; its number is kept for
    // the queries below.
    const QString red = f->dbOrderNo->text();
    EXPECT_NE(red, QStringLiteral("P1"));
    // The copy is audited from the start, carries the negated amount and names its source in the
    // memo. RedDate is a plain day with its time at midnight, unlike the audit date, which keeps
    // the seconds.
    EXPECT_EQ(stored("select RedFlag || '/' || CheckFlag || '/' || Memo || '/' || Amount || '/' || RedMan || '/' || "
                     "RedDate::time from CKJHCheck where OrderNo=$1",
                     {red}),
              QStringLiteral("1/1/冲红单据[P1]/-220.00/系统管理员/00:00:00"));
    // The quantities are the stored 10 and 5 negated, so the copy is made from the stored bill too
    // and not from the 999 on screen.
    EXPECT_EQ(stored("select string_agg(GoodsNo || ':' || Quantity, ' ' order by SerialNo) from CKJHCheckDetail "
                     "where OrderNo=$1",
                     {red}),
              QStringLiteral("G1:-10.0000 G2:-5.0000"));
    EXPECT_EQ(stored("select HasRed from CKJHCheck where OrderNo='P1'"), QStringLiteral("1"));
    // posted and reversed: stock and payable are back; neither bill offers more
    EXPECT_EQ(fixture::stock(db(), "S1", "G1"), 100);
    EXPECT_EQ(fixture::value(db(), QStringLiteral("select NeedPay from JBSupplier where SupplierNo='P1'")), 100);
    EXPECT_FALSE(f->bRed->isEnabled());
    EXPECT_FALSE(f->bUnCheck->isEnabled());
    f->ShowOrder(QStringLiteral("P1"));
    EXPECT_FALSE(f->bRed->isEnabled());
    EXPECT_FALSE(f->bUnCheck->isEnabled());
    // Two audits and one un-audit give three lines. The red copy is stored as audited but adds no
    // audit line of its own; the reversal is logged under its own verb. A finished action has a
    // space before the closing bracket.
    EXPECT_EQ(logTexts(QStringLiteral("%核%")).join(QLatin1Char('|')),
              QStringLiteral("审核[测试入库单 ]完毕,单据编号为(P1)|反审核[测试入库单 ]完毕,单据编号为(P1)|"
                             "审核[测试入库单 ]完毕,单据编号为(P1)"));
    EXPECT_EQ(logTexts(QStringLiteral("冲红%")), QStringList{QStringLiteral("冲红[测试入库单 ]完毕,单据编号为(") + red +
                                                           QStringLiteral(")")});
}

TEST_F(DocumentTest, AStepFailingInsideRedReversalRollsEverythingBack)
{
    doc::DocDef failing = kTestOrder;
    // The step is appended behind the definition's own postings, so there is earlier work for the
    // rollback to undo when it throws.
    failing.postings.push_back({doc::Action::Red, {}, doc::step::Own{[](doc::ActionContext &) {
                                    throw qdb::DbError(QStringLiteral("磁盘已满"));
                                }}});
    // bill() stores the bill as audited without posting it, so the stock is still 100 and has to
    // be 100 again afterwards.
    bill("F1", {{"G1", 10, 12}}, 1);
    ProAndFunc::DrillOrderNo = QStringLiteral("F1");
    TfrmTestOrder *f = open(failing);
    f->bRed->trigger();
    EXPECT_EQ(messages, (QStringList{QStringLiteral("冲红后红单将保存，确认要冲红该单吗？"),
                                     QStringLiteral("冲红失败！失败原因：磁盘已满")}));
    // no red copy, no reversed mark, no stock moved, no number used
    EXPECT_EQ(stored("select count(*) || '/' || sum(HasRed) from CKJHCheck"), QStringLiteral("1/0"));
    EXPECT_EQ(fixture::stock(db(), "S1", "G1"), 100);
    // The number for the red copy comes from the same counter. It must roll back with the rest, or
    // the failed attempt would leave a gap.
    EXPECT_EQ(scalar("select OrderNo from JBBill where BillName='CKJHCheck'").toInt(), 0);
    EXPECT_EQ(f->dbOrderNo->text(), QStringLiteral("F1"));
    EXPECT_EQ(logTexts(QStringLiteral("冲红%")),
              QStringList{QStringLiteral("冲红[测试入库单]发生错误,单据编号为(F1),原因:磁盘已满")});
}

TEST_F(DocumentTest, TwoWorkstationsAuditingOneBillPostItOnce)
{
    bill("C1", {{"G1", 10, 12}});
    ProAndFunc::DrillOrderNo = QStringLiteral("C1");
    TfrmTestOrder *f = open();
    // the other workstation audits the same bill, slowly; the window waits for
    // it and then finds the bill audited
    const QString error = fixture::auditedTwiceAtOnce(
        QStringLiteral("CKJHCheck"), QStringLiteral("C1"),
        [](posting::Postings &p) {
            p.UpdateCKStock(QStringLiteral("C1"), QStringLiteral("CKJHCheck"), posting::InOut::In, true,
                            posting::JX::Purchase, posting::Marks::Keep, QString());
            p.UpdateJHPay(QStringLiteral("C1"), {0, 0, 0, 1, 0}, QStringLiteral("李四"));
        },
        [f] { f->bCheck->trigger(); });
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(messages, QStringList{QStringLiteral("该单已审核，不能再次审核。")});
    // One posting makes 100 + 10 = 110 in stock and 100 + 10 x 12 = 220 owed. Posted twice they
    // would read 120 and 340.
    EXPECT_EQ(fixture::stock(db(), "S1", "G1"), 110);
    EXPECT_EQ(fixture::value(db(), QStringLiteral("select NeedPay from JBSupplier where SupplierNo='P1'")), 220);
    // the form shows the bill as it now stands
    EXPECT_FALSE(f->imgCheck->isHidden());
}

namespace {
// A document whose stored bill names other bills every time it is read, as
// one another workstation keeps changing would.
class TfrmRestlessOrder : public TfrmTestOrder {
public:
    using TfrmTestOrder::TfrmTestOrder;
    // Counts the calls and also supplies the number for the next name, so no two reads agree.
    int reads = 0;

protected:
    // The first read names O1, the next O2 and so on. Locks taken for the bills of one read
    // therefore never cover those named by the next, and the action cannot settle.
    std::vector<posting::BillRef> RelatedBills(doc::Action, qdb::DataSet &, qdb::DataSet &) override
    {
        return {{QStringLiteral("JHOrder"), QStringLiteral("O") + QString::number(++reads)}};
    }
};
} // namespace

// A bill deleted at another workstation is said to be deleted; one that keeps
// naming other bills is locked again twice and then refused as changed
// elsewhere, never locked outside the one lock order; nothing posts.
TEST_F(DocumentTest, AnAuditOfABillDeletedOrChangingElsewhereIsRefused)
{
    bill("D1", {{"G1", 10, 12}});
    ProAndFunc::DrillOrderNo = QStringLiteral("D1");
    TfrmTestOrder *f = open();
    // Deleted behind the window's back: it still shows D1 as an unaudited bill with the audit on
    // offer, so the action has to find out for itself.
    exec("delete from CKJHCheckDetail where OrderNo='D1'");
    exec("delete from CKJHCheck where OrderNo='D1'");
    f->bCheck->trigger();
    EXPECT_EQ(messages, QStringList{QStringLiteral("该单据不存在，可能已被其他用户删除！")});
    messages.clear();

    bill("D2", {{"G1", 10, 12}});
    ProAndFunc::DrillOrderNo = QStringLiteral("D2");
    auto *restless = new TfrmRestlessOrder(host.get());
    restless->Show();
    restless->bCheck->trigger();
    EXPECT_EQ(messages, QStringList{QStringLiteral("该单已被其他用户修改，请关闭后重新打开！")});
    // With the counter at 4, the window's own copy named O1 and the reads under the locks O2 to
    // O4, which is one first try and two repeats.
    EXPECT_EQ(restless->reads, 4); // the window's copy, then three reads under the locks
    EXPECT_EQ(stored("select CheckFlag from CKJHCheck where OrderNo='D2'"), QStringLiteral("0"));
    EXPECT_EQ(fixture::stock(db(), "S1", "G1"), 100);
}

// The audit's log line is written inside its transaction; a line that cannot
// be written does not stop the audit, and the operator is told once it is done.
TEST_F(DocumentTest, AnAuditWhoseLogLineCannotBeWrittenIsKept)
{
    bill("L1", {{"G1", 10, 12}});
    ProAndFunc::DrillOrderNo = QStringLiteral("L1");
    TfrmTestOrder *f = open();
    // In PostgreSQL a failed statement spoils its whole transaction. The audit can still commit
    // only if the log insert is fenced off, as by a savepoint, so the trigger makes that insert
    // fail on purpose.
    exec("create function t_refuse_log() returns trigger language plpgsql as $$ begin raise exception '日志已满'; end $$");
    exec("create trigger t_refuse_log before insert on XTUserLog for each row execute function t_refuse_log()");
    f->bCheck->trigger();
    // Removed before any check, so the log table works again for what follows. The trigger goes
    // first because it depends on the function.
    exec("drop trigger t_refuse_log on XTUserLog");
    exec("drop function t_refuse_log()");
    EXPECT_EQ(messages, QStringList{QStringLiteral("日志写入错误，连接服务器失败或日志已满！")});
    EXPECT_EQ(stored("select CheckFlag from CKJHCheck where OrderNo='L1'"), QStringLiteral("1"));
    EXPECT_EQ(fixture::stock(db(), "S1", "G1"), 110);
    EXPECT_FALSE(f->imgCheck->isHidden());
    EXPECT_TRUE(logTexts(QStringLiteral("%核%")).isEmpty());
}

// The save's log line goes with its COMMIT: a line that cannot be written
// does not stop the save, and the operator is told once it is done.
TEST_F(DocumentTest, ASaveWhoseLogLineCannotBeWrittenIsKept)
{
    TfrmTestOrder *f = open();
    f->bAdd->trigger();
    f->dtsMain->fieldByName(QStringLiteral("SupplierNo")).setValue(QStringLiteral("P1"));
    f->dtsMain->fieldByName(QStringLiteral("StoreNo")).setValue(QStringLiteral("S1"));
    setCell(f, 0, "GoodsCode", QStringLiteral("G1"));
    setCell(f, 0, "Quantity", 2);
    // The same refusing trigger as for the audit, set once the bill is filled in, so the insert it
    // meets is the save's.
    exec("create function t_refuse_log() returns trigger language plpgsql as $$ begin raise exception '日志已满'; end $$");
    exec("create trigger t_refuse_log before insert on XTUserLog for each row execute function t_refuse_log()");
    f->bSave->trigger();
    exec("drop trigger t_refuse_log on XTUserLog");
    exec("drop function t_refuse_log()");
    EXPECT_EQ(messages, QStringList{QStringLiteral("日志写入错误，连接服务器失败或日志已满！")});
    // Save is disabled again, as after a successful save: the lost log line must not leave the
    // operator in editing and tempted to store the bill twice.
    EXPECT_FALSE(f->bSave->isEnabled());
    EXPECT_EQ(stored("select count(*) from CKJHCheckDetail where OrderNo='1001RK0001'"), QStringLiteral("1"));
    EXPECT_TRUE(logTexts(QStringLiteral("%[测试入库单]%")).isEmpty());
}

// After an audit or an un-audit the window shows the lines as stored: a line
// another workstation changed after the window read it, or one the action's
// own step changed, is shown as it now stands; lines nobody changed stay.
TEST_F(DocumentTest, AfterAnAuditTheWindowShowsTheLinesAsStored)
{
    doc::DocDef marking = kTestOrder;
    // The step changes the stored line directly and tells the window nothing. The new memo can
    // reach the screen only by reading the lines again after the action.
    marking.postings.push_back({doc::Action::UnAudit, {}, doc::step::Own{[](doc::ActionContext &ctx) {
                                    DMFM.PADOConnetion1.execute(
                                        QStringLiteral("update CKJHCheckDetail set Memo='反审核' where OrderNo=$1 and SerialNo=2"),
                                        {ctx.orderNo});
                                }}});
    bill("K1", {{"G1", 10, 12}, {"G2", 5, 20}});
    ProAndFunc::DrillOrderNo = QStringLiteral("K1");
    TfrmTestOrder *f = open(marking);
    // Joins the memos of the lines that have goods and skips the blank ones. With two lines
    // stored, a result ending in a bar means the second memo is empty.
    const auto memos = [f] {
        QStringList out;
        for (int r = 0; r < f->dtsDetail->recordCount(); ++r)
            if (!f->dtsDetail->valueAt(r, f->dtsDetail->fieldIndex(QStringLiteral("GoodsNo"))).toString().isEmpty())
                out << f->dtsDetail->valueAt(r, f->dtsDetail->fieldIndex(QStringLiteral("Memo"))).toString();
        return out.join(QLatin1Char('|'));
    };
    // changed at another workstation after the window read it (no save)
    exec("update CKJHCheckDetail set Memo='别处' where OrderNo='K1' and SerialNo=1");
    f->bCheck->trigger();
    ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(memos(), QStringLiteral("别处|"));
    EXPECT_EQ(f->dtsDetail->recordCount(), 30);
    // changed by the action's own step
    f->bUnCheck->trigger();
    ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(memos(), QStringLiteral("别处|反审核"));
    // nobody changed them: the same lines, from the first
    f->dtsDetail->last();
    // The third action meets lines that nobody has touched since they were last read, the case
    // where keeping the ones on screen gives the same result.
    f->bCheck->trigger();
    ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(memos(), QStringLiteral("别处|反审核"));
    EXPECT_FALSE(f->imgCheck->isHidden());
    // The cursor stood on the last of thirty lines before the audit, so 0 shows that the action
    // put it back on the first.
    EXPECT_EQ(f->dtsDetail->recNo(), 0);
    EXPECT_EQ(f->dtsDetail->recordCount(), 30);
}

TEST_F(DocumentTest, DeletingAsksFirstAndRefusesAuditedBills)
{
    bill("X1", {{"G1", 1, 10}});
    bill("X2", {{"G1", 1, 10}});
    ProAndFunc::DrillOrderNo = QStringLiteral("X1");
    TfrmTestOrder *f = open();
    answer = MsgResult::No;
    f->bDeleteOrder->trigger();
    EXPECT_EQ(messages, QStringList{QStringLiteral("删除该单后不能恢复，确认要删除该单吗？")});
    EXPECT_EQ(stored("select count(*) from CKJHCheck where OrderNo='X1'"), QStringLiteral("1"));
    answer = MsgResult::Yes;
    f->bDeleteOrder->trigger();
    // The lines go together with the header; a line left behind would belong to a bill that no
    // longer exists.
    EXPECT_EQ(stored("select count(*) from CKJHCheckDetail where OrderNo='X1'"), QStringLiteral("0"));
    EXPECT_TRUE(f->dtsMain->isEmpty());
    EXPECT_EQ(logTexts().last(), QStringLiteral("删除[测试入库单]完毕,单据编号为(X1)"));

    // nothing left on screen: nothing is asked, deleted or logged as deleted
    messages.clear();
    // Deleting with an empty window must not even ask, so the count of log lines is kept to show
    // that nothing was added.
    const int logged = logTexts().size();
    f->bDeleteOrder->trigger();
    EXPECT_EQ(messages, QStringList{QStringLiteral("没有可删除的单据！")});
    EXPECT_EQ(logTexts().size(), logged);

    // a stale screen: X2 was deleted at another workstation
    f->ShowOrder(QStringLiteral("X2"));
    exec("delete from CKJHCheckDetail where OrderNo='X2'");
    exec("delete from CKJHCheck where OrderNo='X2'");
    messages.clear();
    f->bDeleteOrder->trigger();
    // The question comes before the refusal and is in the list as well, hence last() and not a
    // comparison of the whole list.
    EXPECT_EQ(messages.last(), QStringLiteral("删除单据失败！，原因：该单据不存在，可能已被其他用户删除！"));
    EXPECT_EQ(logTexts().last(),
              QStringLiteral("删除[测试入库单]失败！,单据编号为(X2)  原因:该单据不存在，可能已被其他用户删除！"));
    // X2 is stored again, since the next part needs it present but audited.
    bill("X2", {{"G1", 1, 10}});

    // a stale screen: X2 was audited at another workstation
    f->ShowOrder(QStringLiteral("X2"));
    exec("update CKJHCheck set CheckFlag=1 where OrderNo='X2'");
    messages.clear();
    f->bDeleteOrder->trigger();
    EXPECT_EQ(messages.last(), QStringLiteral("删除单据失败！，原因：该单已审核，不允许操作！"));
    EXPECT_EQ(stored("select count(*) from CKJHCheckDetail where OrderNo='X2'"), QStringLiteral("1"));
    EXPECT_EQ(logTexts().last(), QStringLiteral("删除[测试入库单]失败！,单据编号为(X2)  原因:该单已审核，不允许操作！"));

    // the un-audit path of a source deletes the bill it generated, audited or not
    exec("update CKJHCheck set BillOrderNo='O1' where OrderNo='X2'");
    // The two bills now point at each other: X2 names its source O1, and O1 names the bill made
    // from it.
    exec("update JHOrder set CKJHCheckOrderNO='X2' where OrderNo='O1'");
    qdb::inTransaction(db(), [&] {
        // The arguments are the generated bill's two tables and number, then the source's table,
        // number and the column that links to it. X2 is still audited here, which stopped the
        // operator's delete above but does not stop this one.
        f->DeleteGeneratedBill(QStringLiteral("CKJHCheck"), QStringLiteral("CKJHCheckDetail"), QStringLiteral("X2"),
                               QStringLiteral("JHOrder"), QStringLiteral("O1"), QStringLiteral("CKJHCheckOrderNO"));
    });
    EXPECT_EQ(stored("select count(*) from CKJHCheck where OrderNo='X2'"), QStringLiteral("0"));
}

TEST_F(DocumentTest, ADocumentWithoutRedReversalRefusesIt)
{
    doc::DocDef noRed = kTestOrder;
    noRed.red = false;
    bill("R1", {{"G1", 1, 10}}, 1);
    ProAndFunc::DrillOrderNo = QStringLiteral("R1");
    TfrmTestOrder *f = open(noRed);
    // The bill is audited, a state in which the button is otherwise enabled, so the definition's
    // red flag alone keeps it off.
    EXPECT_FALSE(f->bRed->isEnabled());
    QString err;
    // Called past the disabled button: the method must refuse by itself, giving its reason in err,
    // and the count below shows that no copy was stored.
    f->RedOrder(*f->dtsMain, *f->dtsDetail, err);
    EXPECT_EQ(err, QStringLiteral("该单据不能冲红！"));
    EXPECT_EQ(stored("select count(*) from CKJHCheck"), QStringLiteral("1"));
}

TEST_F(DocumentTest, LogTextsAreWordForWord)
{
    // Two shapes are pinned down. Adding, changing and deleting keep quotes as they are; audit,
    // un-audit and reversal double them and put a space before the bracket on success. A failed
    // delete has wording of its own, with two spaces before the reason.
    const struct {
        const char *verb;
        bool ok;
        const char *text;
    } cases[] = {{"新增", true, "新增[采购'单]完毕,单据编号为(N'1)"},
                 {"修改", false, "修改[采购'单]发生错误,单据编号为(N'1),原因:E'x"},
                 {"删除", true, "删除[采购'单]完毕,单据编号为(N'1)"},
                 {"删除", false, "删除[采购'单]失败！,单据编号为(N'1)  原因:E'x"},
                 {"审核", true, "审核[采购''单 ]完毕,单据编号为(N''1)"},
                 {"反审核", false, "反审核[采购''单]发生错误,单据编号为(N''1),原因:E''x"},
                 {"冲红", true, "冲红[采购''单 ]完毕,单据编号为(N''1)"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // The same reason is passed in each case, so the successful ones also show that it is left
        // out of their text.
        EXPECT_EQ(TfrmRootOrder::LogText(QString::fromUtf8(c.verb), QStringLiteral("采购'单"), QStringLiteral("N'1"),
                                         QStringLiteral("E'x"), c.ok),
                  QString::fromUtf8(c.text));
    }
}

TEST_F(DocumentTest, PrintingDropsTheBlankLinesAndShowsThirtyAgain)
{
    bill("Q1", {{"G1", 1, 10}, {"G2", 2, 10}, {"G3", 3, 10}});
    // Starts at -1, so a printer that was never called cannot be mistaken for one that saw an
    // empty bill.
    int printed = -1;
    // The hook records how many lines the data set holds at the moment of printing. That is the
    // only time the blanks are gone, as they are back once the call returns.
    TfrmRoot::setTemplatePrinter([&](TfrmRoot &form, int) {
        printed = dynamic_cast<TfrmRootOrder &>(form).dtsDetail->recordCount();
    });
    ProAndFunc::DrillOrderNo = QStringLiteral("Q1");
    TfrmTestOrder *f = open();
    auto *item = new QAction(f);
    item->setObjectName(QStringLiteral("Pm1"));
    f->PrintMenuClick(item);
    // The hook holds a reference to a local variable, so it has to be taken out before the test
    // ends.
    TfrmRoot::setTemplatePrinter(nullptr);
    EXPECT_EQ(printed, 3);
    EXPECT_EQ(f->dtsDetail->recordCount(), 30);
    // nothing to print
    f->ShowOrder(QStringLiteral("none"));
    messages.clear();
    // CanPrint tells the operator why by itself; a caller has only to stop when it returns false.
    EXPECT_FALSE(f->CanPrint());
    EXPECT_EQ(messages, QStringList{QStringLiteral("没有可打印的数据！")});
}

// A question whose Yes throws work away or deletes a bill: Enter keeps it.
TEST_F(DocumentTest, EnterOnAQuestionThatDiscardsKeepsTheBill)
{
    struct Case {
        const char *what, *question;
        std::function<bool(TfrmTestOrder *)> act; // false: the window is closed
        const char *kept;                         // counts 1 while the bill stands
    };
    const Case cases[] = {
        {"closing a bill being entered", "数据没有保存，确实要退出吗？",
         [](TfrmTestOrder *f) {
             f->bAdd->trigger();
             setCell(f, 0, "GoodsCode", QStringLiteral("G1"));
             // Close returns false when the window stays, so the result is turned round to mean
             // that the window was kept.
             return !f->Close();
         },
         nullptr},
        {"deleting a stored bill", "删除该单后不能恢复，确认要删除该单吗？",
         [](TfrmTestOrder *f) {
             f->bDeleteOrder->trigger();
             return true;
         },
         "select count(*) from CKJHCheckDetail where OrderNo='X1'"},
    };
    bill("X1", {{"G1", 1, 10}});
    // From here the questions are answered by pressing Enter, which takes the default button and
    // not the value in answer.
    enter = true;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ProAndFunc::DrillOrderNo = QStringLiteral("X1");
        TfrmTestOrder *f = open();
        messages.clear();
        EXPECT_TRUE(c.act(f));
        EXPECT_EQ(messages, QStringList{QString::fromUtf8(c.question)});
        // A bill still being entered has no stored row to count, so its case gives no query and
        // only the window is checked.
        if (c.kept) {
            EXPECT_EQ(stored(QString::fromUtf8(c.kept)), QStringLiteral("1"));
        }
        EXPECT_FALSE(f->dtsMain->isEmpty());
        answer = MsgResult::Yes;
        // With Enter switched off the Yes set above counts, and the window with the unsaved bill
        // can really close. Enter is switched on again for the next case.
        enter = false;
        f->Close();
        enter = true;
    }
}

// A bill's lines to a spreadsheet: the lines in use, read back by a reader of
// another make, the file named when written; the window as it was.
TEST_F(DocumentTest, ExportWritesTheLinesInUseAndSaysWhere)
{
    bill("X1", {{"G1", 2, 10}, {"G2", 3, 20}});
    ProAndFunc::DrillOrderNo = QStringLiteral("X1");
    TfrmTestOrder *f = open();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("入库单"));
    // Answers in place of the save dialog with a name that has no ending; the message and the file
    // read back show that .xls is added to it.
    FormServices::SetSaveFileAsker([&](QWidget *, const QString &, const QString &) { return file; });
    FormServices::SetExporters([](qui::TDBGrid &g, const QString &name) { return qxls::ExportGridToXls(g, name); },
                               nullptr);
    messages.clear();
    f->bExcelExecute();
    // The hooks are cleared straight after the export, since the one for the name refers to a
    // local variable.
    FormServices::SetSaveFileAsker(nullptr);
    FormServices::SetExporters(nullptr, nullptr);
    EXPECT_EQ(messages, QStringList{QStringLiteral("已导出到") + QDir::toNativeSeparators(file + QStringLiteral(".xls"))});
    EXPECT_EQ(f->dtsDetail->recordCount(), 30);
    EXPECT_EQ(lineValues(*f->dtsDetail, "GoodsCode").mid(0, 2), (QStringList{QStringLiteral("G1"), QStringLiteral("G2")}));
    // Without the reader the test is marked as skipped and ends here; what was checked above still
    // counts, but the closing below is not reached.
    if (!QFileInfo::exists(QStringLiteral("/usr/lib/python3/dist-packages/xlrd")))
        GTEST_SKIP() << "xlrd not installed";
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"), QStringLiteral("import sys,xlrd\nprint(xlrd.open_workbook(sys.argv[1]).sheet_by_index(0).nrows)"),
              file + QStringLiteral(".xls")});
    ASSERT_TRUE(py.waitForFinished(30000));
    // One row of titles and two lines make 3. Had the blank lines been written as well, it would
    // be 31.
    EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()).trimmed(), QStringLiteral("3")) // the titles, two lines
        << py.readAllStandardError().toStdString();
    messages.clear();
    EXPECT_TRUE(f->Close()); // nothing to save: nothing asked
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}

TEST_F(DocumentTest, ClosingWhileEnteringAsksFirst)
{
    TfrmTestOrder *f = open();
    f->bAdd->trigger();
    setCell(f, 0, "GoodsCode", QStringLiteral("G1"));
    answer = MsgResult::No;
    // No keeps the window open, and the code just typed must still be there. The same question
    // answered with Yes then lets it close without saving.
    EXPECT_FALSE(f->Close());
    EXPECT_EQ(messages, QStringList{QStringLiteral("数据没有保存，确实要退出吗？")});
    EXPECT_EQ(lineValues(*f->dtsDetail, "GoodsCode").first(), QStringLiteral("G1"));
    answer = MsgResult::Yes;
    EXPECT_TRUE(f->Close());
}

} // namespace
