// The retail windows on the firm of the sales tests: the close's bills in the
// sales windows (the delivery's and the collection's un-audit refused with
// nothing changed, the delivery's red reversal bringing the stock, the retail
// account and the retail customer back), the close's dialog with the data
// check and its shortfall list, the receipt viewer and the shift log. With
// QUENDO_SHOT_DIR set, the windows are saved there as pictures.
#include "documents/trade/SaleDelivery.h"
#include "documents/trade/SalePay.h"
#include "frontdesk/retail/DayClose.h"
#include "frontdesk/retail/DaySaleTotal.h"
#include "frontdesk/retail/QTOnOverLog.h"
#include "frontdesk/retail/QTSaleOrder.h"
#include "shell/print/Printing.h"
#include "shell/print/TemplatePrint.h"
#include "tests/documents/framework/Workstation.h"
#include "tests/documents/trade/SalesFixture.h"
#include "tests/support/Readers.h"
#include "ui_TfrmQTDaySale_Total.h"
#include "ui_TfrmQTOnOverLog.h"

#include <QMenu>
#include <QPrinter>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

// Drives the retail windows on a firm whose one receipt has already gone through the day close.
// DayCloseBills writes that receipt, runs the close and keeps the numbers of the resulting
// delivery and collection, which its tests open in the sales windows. RetailForms builds on it
// with printing installed and an extra short receipt, and tries the close dialog, the receipt
// viewer, printing, a delete against a concurrent close and the shift log. Messages gather in a
// shared list that tests clear between steps, and handlers keyed by form name act in place of the
// operator.
class DayCloseBills : public SalesTest {
protected:
    void SetUp() override
    {
        // the receipts name goods and stores, the shop its store: they go before the firm is laid down again
        testdb::conn().executeBatch(QStringLiteral("delete from QTSaleORderDetail; delete from QTSaleORder;"
                                                   " delete from QTCashier where CashierNo='C01';"
                                                   " delete from QTShop where ShopNo='SH1'"));
        SalesTest::SetUp();
        // The retail account starts with no rows, so the amount read later by retailBooks comes
        // from the close alone.
        exec("delete from JBAccountDetail where AccSubjectNo='003'");
        exec("insert into JBBill (BillName, PreNo, OrderNo, BillLine, BillCount) values ('XSReceive','SK',0,0,0)"
             " on conflict (BillName) do nothing");
        // one day, store S1, no shop assistant: 3 G1 sold at 15 with 1 rounded off, 1 G2 taken back
        exec("insert into QTShop (ShopNo, ShopCode, ShopName, StoreNo) values ('SH1','01','中山路店','S1')");
        exec("insert into QTCashier (CashierNo, CashierCode, CashierName, ShopNo) values ('C01','01','王收银','SH1')");
        // The head carries the net of the two lines, 45 - 15 = 30, and the money really taken, 30
        // - 1 = 29.
        insert("QTSaleORder", {{"OrderNo", QStringLiteral("R1")}, {"OrderDate", QStringLiteral("2026-03-01 10:00")},
                               {"StoreNo", QStringLiteral("S1")}, {"ShopNo", QStringLiteral("SH1")},
                               {"CashierNo", QStringLiteral("C01")}, {"CardCode", QStringLiteral("VIP0008")},
                               {"Operator", QStringLiteral("王收银")}, {"Amount", 30}, {"RealAmount", 29},
                               {"TotalFlag", 0}, {"AdjustAmount", 1}});
        insert("QTSaleORderDetail", {{"OrderNo", QStringLiteral("R1")}, {"SerialNo", 1}, {"GoodsNo", QStringLiteral("G1")},
                                     {"Quantity", 3}, {"Price", 15}, {"Discount", 100}, {"Amount", 45}});
        insert("QTSaleORderDetail", {{"OrderNo", QStringLiteral("R1")}, {"SerialNo", 2}, {"GoodsNo", QStringLiteral("G2")},
                                     {"Quantity", -1}, {"Price", 15}, {"Discount", 100}, {"Amount", -15}});
        retail::DayCloseRun run;
        run.userName = QStringLiteral("系统管理员");
        run.unattended = true;
        // A fatal failure here keeps the test body from running, so no test works on a delivery
        // that was never made.
        ASSERT_EQ(retail::RunDayClose(db(), run), retail::DayCloseOutcome::Closed);
        delivery = text("select OrderNo from CKXSCheck where InOutTypeNo=1");
        collection = text("select XSReceiveOrderNo from CKXSCheck where OrderNo=$1", {delivery});
    }
    // Stock of G1 in S1, amount of account 003 and NeedRecive of client 0, joined by slashes. Only
    // the last is coalesced: a missing stock or account row makes the whole text null, which no
    // expectation here matches.
    static QString retailBooks()
    {
        return text("select (select trim_scale(Quantity) from CKCurrStore where StoreNo='S1' and GoodsNo='G1')"
                    " || '/' || (select trim_scale(Amount) from JBAccountDetail where AccSubjectNo='003')"
                    " || '/' || (select trim_scale(coalesce(NeedRecive,0)) from JBClient where ClientNo='0')");
    }
    // JBBill is added to the posted tables so that a refused action that still moved a bill
    // counter would show as a difference.
    static QStringList everything()
    {
        return fixture::snapshot(db(), fixture::postedTables() << QStringLiteral("JBBill"));
    }
    QString delivery, collection;
};

// The delivery was born audited and the close moved its stock: its un-audit
// says so (its red reversal takes the group back, below).
TEST_F(DayCloseBills, UnAuditRefusedForTheDeliveryAndItsCollection)
{
    const QStringList before = everything();
    auto *d = open<TfrmCKXSOrder>(delivery);
    d->bUnCheck->trigger();
    EXPECT_EQ(messages, QStringList{QStringLiteral("反审核失败！失败原因：该单为订单自动生成，不允许反审核，请反审核对应单据！")});
    EXPECT_EQ(everything(), before);

    messages.clear();
    auto *p = open<TfrmXSPay>(collection);
    p->bUnCheck->trigger();
    EXPECT_EQ(messages, QStringList{QStringLiteral("该单为销售出库单自动生成，不允许反审核，请反审核对应单据！")});
    EXPECT_EQ(everything(), before);
}

// Reversing puts 3 G1 back, 97 + 3 = 100, and takes the 44 received out of the account, 29 - 44 =
// -15. The customer stands at 0 before and after because delivery and collection are reversed
// together.
TEST_F(DayCloseBills, RedReversalOfADeliveryNetsItsGroupToNothing)
{
    EXPECT_EQ(retailBooks(), QStringLiteral("97/29/0")); // 100 - 3; 45 - 1 taken in, 15 paid back
    auto *d = open<TfrmCKXSOrder>(delivery);
    d->bRed->trigger();
    EXPECT_EQ(messages, QStringList{QStringLiteral("冲红后红单将保存，确认要冲红该单吗？")});
    EXPECT_EQ(retailBooks(), QStringLiteral("100/-15/0")); // the sale gone, the refund stays
    EXPECT_EQ(text("select HasRed from XSReceive where OrderNo=$1", {collection}), QStringLiteral("1"));
}

} // namespace

// ---------------------------------------------------------------- the dialog and the check

namespace {

// Adds what the window tests need on top of the closed receipt R1: the printing services, and on
// request an open receipt R9 that the stock cannot cover.
class RetailForms : public DayCloseBills {
protected:
    void SetUp() override
    {
        DayCloseBills::SetUp();
        InstallPrinting();
    }
    // The hooks are set through static calls and outlast a test; the file asker holds a reference
    // to a local of its test, so it is dropped before the base fixture is torn down.
    void TearDown() override
    {
        FormServices::SetSaveFileAsker(nullptr);
        FormServices::SetExporters(nullptr, nullptr);
        DayCloseBills::TearDown();
    }
    // an open receipt of S1: G3 beyond its stock of 20, G4 keeps no stock
    void shortReceipt()
    {
        // R9 is written after the fixture's close has run, so it stays open until a test closes
        // it.
        insert("QTSaleORder", {{"OrderNo", QStringLiteral("R9")}, {"OrderDate", QStringLiteral("2026-03-04 10:00")},
                               {"StoreNo", QStringLiteral("S1")}, {"TotalFlag", 0}});
        insert("QTSaleORderDetail", {{"OrderNo", QStringLiteral("R9")}, {"SerialNo", 1}, {"GoodsNo", QStringLiteral("G3")},
                                     {"Quantity", 25}, {"Price", 15}, {"Amount", 375}});
        insert("QTSaleORderDetail", {{"OrderNo", QStringLiteral("R9")}, {"SerialNo", 2}, {"GoodsNo", QStringLiteral("G4")},
                                     {"Quantity", 3}, {"Price", 2}, {"Amount", 6}});
    }
};

// One dialog goes through the whole path: a check that finds a shortfall, a close refused for it,
// then stock raised, a check that only warns of a receipt without a store, and a close that
// succeeds.
TEST_F(RetailForms, TheCheckListsTheShortfallAndExportsIt)
{
    shortReceipt();
    // The process id keeps parallel runs off each other's file. The name has no extension; the
    // export adds .xls itself.
    const QString file = QDir::temp().filePath(QStringLiteral("零售数据检查_%1").arg(QCoreApplication::applicationPid()));
    FormServices::SetSaveFileAsker([&](QWidget *, const QString &title, const QString &filter) {
        EXPECT_EQ(title, QStringLiteral("导出数据"));
        EXPECT_EQ(filter, QStringLiteral("Excel 97-2003 工作簿(*.xls)"));
        return file;
    });
    QStringList shown;
    // Runs while the check's list is open, in the middle of suiButton2Click: it reads the rows,
    // exports them and takes the picture before the check goes on to its last message.
    handlers[QStringLiteral("frmQTSaleCheck")] = [&](TfrmRoot &form) {
        auto *check = qobject_cast<TfrmQTSaleCheck *>(&form);
        ASSERT_NE(check, nullptr);
        EXPECT_EQ(check->windowTitle(), QStringLiteral("零售数据检查"));
        qdb::DataSet &ds = *check->dtsQTSaleCheck;
        for (ds.first(); !ds.eof(); ds.next())
            shown << ds.value(QStringLiteral("GoodsName")).toString() + QLatin1Char('|') +
                         ds.fieldByName(QStringLiteral("QTQuantity")).asDecimal().toString() + QLatin1Char('|') +
                         ds.fieldByName(QStringLiteral("STQuantity")).asDecimal().toString() + QLatin1Char('|') +
                         ds.fieldByName(QStringLiteral("Quantity")).asDecimal().toString();
        check->suiButton1Click();
        check->show();
        QApplication::processEvents();
        picture(check, "i34-shortfall-list");
        check->hide();
    };
    auto *dialog = open<TfrmQTDaySale_Total>();
    picture(dialog, "i34-close-dialog");
    dialog->suiButton2Click();
    EXPECT_EQ(messages, (QStringList{QStringLiteral("系统在检查库存时发生错误！某些商品可能产生负库存！"),
                                     QStringLiteral("已导出到") + file + QStringLiteral(".xls"),
                                     QStringLiteral("数据检查完毕！")}));
    // the list shows the goods without stock too
    EXPECT_EQ(shown, (QStringList{QStringLiteral("锤子|25.0000|20.0000|-5.0000"),
                                  QStringLiteral("标签|3.0000|0.0000|-3.0000")}));
    EXPECT_FALSE(dialog->ui()->pgbBackup->isVisible());

    // The workbook is read back by xlrd, independent of the program's own writer. Python prints a
    // numeric cell as 25.0, so the expected rows also show that quantities were stored as numbers;
    // text would come back just as it was written.
    const readers::Output py = readers::python(
        QStringLiteral("import sys,xlrd\ns=xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                       "for r in range(s.nrows): print('|'.join(str(s.cell_value(r,c)) for c in range(s.ncols)))"),
        {file + QStringLiteral(".xls")}, "xlrd", "python3-xlrd");
    EXPECT_EQ(py.out.trimmed().split(QLatin1Char('\n')),
              (QStringList{QStringLiteral("仓库名称|商品编号|商品名称|规格|单位|零售数量|库存数量|合计数量"),
                           QStringLiteral("总仓|G3|锤子||个|25.0|20.0|-5.0"),
                           QStringLiteral("总仓|G4|标签||个|3.0|0.0|-3.0")}))
        << py.err.toStdString();
    QFile::remove(file + QStringLiteral(".xls"));

    // the close refuses the same shortfall
    messages.clear();
    // Only 锤子 stops the close. G4 is short in the list too but keeps no stock, so raising G3 to 30
    // below is enough.
    dialog->suiButton1Click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("零售日结失败！失败原因:商品\"锤子\" 的出库数量可能使库存变为负数！")));
    EXPECT_TRUE(dialog->isVisible()) << "a failed close stays open to be run again";
    exec("update CKCurrStore set Quantity=30 where StoreNo='S1' and GoodsNo='G3'");
    // a receipt without a store: named by the check, left open by the close, the rest closed
    insert("QTSaleORder", {{"OrderNo", QStringLiteral("R10")}, {"OrderDate", QStringLiteral("2026-03-04 11:00")},
                           {"TotalFlag", 0}});
    insert("QTSaleORderDetail", {{"OrderNo", QStringLiteral("R10")}, {"SerialNo", 1}, {"GoodsNo", QStringLiteral("G1")},
                                 {"Quantity", 1}, {"Price", 15}, {"Amount", 15}});
    const QString noStore = QStringLiteral("零售单R10没有仓库，日结时不处理，请修改后再日结！");
    messages.clear();
    // G4 is still 3 short, yet neither the warning nor the list appears: goods without stock are
    // listed only beside a real shortfall.
    dialog->suiButton2Click();
    EXPECT_EQ(messages, (QStringList{noStore, QStringLiteral("数据检查完毕！")}));
    messages.clear();
    // the close is the dialog's default button: Enter runs it
    dialog->ui()->suiButton1->setFocus();
    // sendEvent delivers the key synchronously, so the close has finished when the messages are
    // compared.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(dialog->ui()->suiButton1, &enter);
    EXPECT_EQ(messages, (QStringList{noStore, QStringLiteral("零售日结完成！")}));
    // closed, the dialog goes: no second Enter runs it again
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(text("select string_agg(OrderNo||':'||TotalFlag, ' ' order by OrderNo) from QTSaleORder"
                   " where OrderNo in ('R9','R10')"),
              QStringLiteral("R10:0 R9:1"));
    EXPECT_FALSE(dialog->ui()->pgbBackup->isVisible());
}

// ---------------------------------------------------------------- the receipt viewer

TEST_F(RetailForms, ReceiptsCloseBeforeTheyGo)
{
    shortReceipt(); // R9 open; R1 closed by the fixture's close
    auto *f = open<TfrmQTSaleOrder>(QStringLiteral("R1"));
    EXPECT_EQ(f->dtsMain->fieldByName(QStringLiteral("TotalFlag")).asInteger(), 1);
    // isVisibleTo asks whether the button would show with its form, so hidden buttons are told
    // apart from those merely under a form not on screen.
    for (QToolButton *b : {f->suitbAdd, f->suitbEdit, f->suitbSave, f->suitbCheck, f->suitbUnCheck, f->suitbRed})
        EXPECT_FALSE(b->isVisibleTo(f));
    EXPECT_TRUE(f->suitbDeleteOrder->isVisibleTo(f));
    picture(f, "i34-receipt-viewer");
    f->bDeleteOrder->trigger();
    EXPECT_EQ(messages, QStringList{QStringLiteral("该单已日结，不允许删除！")});
    EXPECT_EQ(text("select count(*) from QTSaleORderDetail where OrderNo='R1'"), QStringLiteral("2"));

    // the finder cancelled: the receipt shown stays
    handlers[QStringLiteral("frmSelectQTSaleORder")] = [](TfrmRoot &) {};
    // The handler returns without choosing anything, which the viewer has to treat as a cancel.
    f->bQueryExecute();
    EXPECT_EQ(f->dbOrderNo->text(), QStringLiteral("R1"));

    // an open one goes whole, logged
    messages.clear();
    f->ShowOrder(QStringLiteral("R9"));
    f->bDeleteOrder->trigger();
    EXPECT_EQ(messages, QStringList{QStringLiteral("删除该单后不能恢复，确认要删除该单吗？")});
    EXPECT_EQ(text("select count(*) from QTSaleORder where OrderNo='R9'"), QStringLiteral("0"));
    EXPECT_EQ(text("select count(*) from QTSaleORderDetail where OrderNo='R9'"), QStringLiteral("0"));
    EXPECT_EQ(text("select count(*) from XTUserLog where ActionContent='删除[前台零售单]完毕,单据编号为(R9)'"),
              QStringLiteral("1"));
}

// A receipt printed from its print menu with its default template: the
// receipt's name, header and lines on the page, as pdftotext reads it.
TEST_F(RetailForms, AReceiptPrints)
{
    ProAndFunc::PrintPrivew = false;
    auto *f = open<TfrmQTSaleOrder>(QStringLiteral("R1"));
    const QString shots = qEnvironmentVariable("QUENDO_SHOT_DIR");
    QTemporaryDir dir;
    const QString pdf = (shots.isEmpty() ? dir.path() : shots) + QStringLiteral("/i34-receipt-print.pdf");
    // The hook turns the printer into a PDF writer before the job starts; it refers to the local
    // pdf, so it is cleared right after the trigger, ahead of the checks on the result that may
    // end the test.
    ShellPrint::SetPrinterSetup([&](QPrinter &p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(pdf);
    });
    const int reportNo =
        text("select ReportNo from XTReport where ModuleNo='frmQTSaleOrder' and IsDefault=1").toInt();
    // Menu actions are named Pm followed by the report number, so report 12 would be Pm12; this
    // finds the default template's entry.
    QAction *item = nullptr;
    for (QAction *a : f->suiPrintMenu->actions())
        if (a->objectName() == QStringLiteral("Pm%1").arg(reportNo))
            item = a;
    ASSERT_NE(item, nullptr);
    item->trigger();
    ShellPrint::SetPrinterSetup(nullptr);
    ASSERT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
    const QString printed = readers::pdfText(pdf);
    for (const char *t : {"前台零售单", "R1", "中山路店", "总仓", "王收银", "VIP0008", "螺丝刀", "扳手", "45", "-15"})
        EXPECT_TRUE(printed.contains(QString::fromUtf8(t))) << t << "\n" << printed.toStdString();
    if (!shots.isEmpty())
        readers::pdfPages(pdf, shots + QStringLiteral("/i34-receipt-print"), 80);
}

// A second connection locks R9 and closes it while this window deletes it. The form still holds
// the open receipt, so the confirmation is asked; the delete then waits for the lock, sees
// TotalFlag 1 and gives up with its own failure text.
TEST_F(RetailForms, ADeleteMeetingARunningCloseWaitsAndIsRefused)
{
    shortReceipt();
    exec("update CKCurrStore set Quantity=30 where StoreNo='S1' and GoodsNo='G3'");
    auto *f = open<TfrmQTSaleOrder>(QStringLiteral("R9"));
    std::atomic<bool> holds{false};
    // a close at another workstation holds the receipt while it posts
    fixture::Workstation other([&](qdb::Connection &db) {
        qdb::inTransaction(db, [&] {
            db.query(QStringLiteral("select 1 from QTSaleORder where OrderNo='R9' for update"));
            // Set only once the row lock is held, so the delete cannot start ahead of the close.
            holds = true;
            // The pause leaves the delete time to run into the lock before the flag changes; the
            // lock goes with the commit at the end of the transaction.
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            db.execute(QStringLiteral("update QTSaleORder set TotalFlag=1, Memo='' where OrderNo='R9'"));
        });
    });
    // Watching done as well keeps the loop from spinning forever when the other workstation fails
    // before taking the lock.
    while (!holds && !other.done)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    f->bDeleteOrder->trigger();
    other.join();
    EXPECT_EQ(other.error, QString());
    EXPECT_EQ(messages, (QStringList{QStringLiteral("删除该单后不能恢复，确认要删除该单吗？"),
                                     QStringLiteral("删除单据失败！，原因：该单已日结，不允许删除！")}));
    EXPECT_EQ(text("select count(*) from QTSaleORderDetail where OrderNo='R9'"), QStringLiteral("2"));
}

// ---------------------------------------------------------------- the shift log

TEST_F(RetailForms, ShiftLogFilters)
{
    exec("delete from QTOnOverORder; delete from QTCashier where CashierNo like 'K0%';"
         " delete from QTShop where ShopNo like 'SX%'");
    // The names carry characters that matter in SQL: % is a LIKE wildcard and the doubled quote
    // stores O'Neil.
    exec("insert into QTShop (ShopNo, ShopCode, ShopName) values ('SX1','11','一号店'), ('SX2','12','50%折扣店'),"
         " ('SX3','13','O''Neil店')");
    exec("insert into QTCashier (CashierNo, CashierCode, CashierName) values ('K01','11','王收银'), ('K02','12','李收银')");
    exec("insert into QTOnOverORder (OrderNo, ShopNo, CashierNo, OnTime, OverTime, SaleAmount) values"
         " ('H1','SX1','K01','2026-03-01 08:00','2026-03-01 20:00',100),"
         " ('H2','SX2','K02','2026-03-01 09:00','2026-03-02 01:00',200),"
         " ('H3','SX3','K01','2026-03-02 08:00','2026-03-02 18:00',300),"
         " ('H4','SX1','K02','2026-03-03 08:00','2026-03-03 18:00',400)");
    auto *log = open<TfrmQTOnOverLog>();
    const auto shown = [&] {
        QStringList out;
        for (log->dtsLog->first(); !log->dtsLog->eof(); log->dtsLog->next())
            out << log->dtsLog->value(QStringLiteral("OrderNo")).toString();
        out.sort();
        return out;
    };
    EXPECT_EQ(shown(), (QStringList{"H1", "H2", "H3", "H4"}));
    const QDate none;
    // Both ends of a range count as whole days: closing dates 2 to 3 March take H2 at 01:00 on the
    // 2nd and H4 at 18:00 on the 3rd. Shop text is matched literally, so % finds only 50%折扣店 and _
    // finds nothing, where a wildcard would match every shop. Filters combine: start dates 2 to 3
    // March give H3 and H4, and 王 leaves H3.
    const struct {
        QDate onBegin, onEnd, overBegin, overEnd;
        const char *shop, *cashier;
        QStringList expected;
    } cases[] = {
        {none, none, none, none, "", "", {"H1", "H2", "H3", "H4"}},
        {QDate(2026, 3, 1), QDate(2026, 3, 1), none, none, "", "", {"H1", "H2"}},
        {QDate(2026, 3, 1), none, none, none, "", "", {"H1", "H2", "H3", "H4"}}, // half a range: ignored
        {none, none, QDate(2026, 3, 2), QDate(2026, 3, 3), "", "", {"H2", "H3", "H4"}},
        {none, none, none, QDate(2026, 3, 1), "", "", {"H1", "H2", "H3", "H4"}},
        {none, none, none, none, "号", "", {"H1", "H4"}},
        {none, none, none, none, "%", "", {"H2"}},
        {none, none, none, none, "'", "", {"H3"}},
        {none, none, none, none, "_", "", {}},
        {QDate(2026, 3, 2), QDate(2026, 3, 3), none, none, "", "王", {"H3"}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.expected.join(',').toStdString() + " " + k.shop + " " + k.cashier);
        log->ui()->dtOnBeginDate->setValue(k.onBegin);
        log->ui()->dtOnEndDate->setValue(k.onEnd);
        log->ui()->dtOverBeginDate->setValue(k.overBegin);
        log->ui()->dtOverEndDate->setValue(k.overEnd);
        log->ui()->suiEdtShop->setText(QString::fromUtf8(k.shop));
        log->ui()->edtCashier->setText(QString::fromUtf8(k.cashier));
        log->suiButton1Click();
        EXPECT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
        EXPECT_EQ(shown(), k.expected);
    }
    // sorted by the marked columns, in marking order
    log->ui()->suiEdtShop->clear();
    log->ui()->edtCashier->clear();
    // Clearing the start is enough: the end date of the last case remains, but half a range is
    // ignored, so all shifts come back.
    log->ui()->dtOnBeginDate->clearValue();
    log->suiButton1Click();
    // Clicking the same title twice leaves the column sorted downwards, from 400 to 100; this list
    // is compared as read, since the order is what is tested.
    log->gdSystemLog->titleClick(log->gdSystemLog->columnByField(QStringLiteral("SaleAmount")));
    log->gdSystemLog->titleClick(log->gdSystemLog->columnByField(QStringLiteral("SaleAmount")));
    QStringList order;
    for (log->dtsLog->first(); !log->dtsLog->eof(); log->dtsLog->next())
        order << log->dtsLog->value(QStringLiteral("OrderNo")).toString();
    EXPECT_EQ(order, (QStringList{"H4", "H3", "H2", "H1"}));
}

} // namespace
