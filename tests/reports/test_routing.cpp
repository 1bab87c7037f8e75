// Where a row leads: every movement type of the stock movement detail opens
// the document of its kind; a stock-taking sheet opens the window of its
// method whatever its number (serial, dated or typed, with or without "PD");
// names with quotes and wildcards, and empty names, find exactly their own
// rows when a summary hands them to its detail.
#include "tests/reports/FirmFixture.h"

#include "platform/ui/DataControls.h"
#include "reports/stock/StockReports.h"

#include <QLineEdit>
#include <QToolButton>
#include <map>

class RoutingTest : public FirmTest {};

// The movement types of the stock reports and the documents they open (the
// stock-taking types by the sheet's method).
TEST_F(RoutingTest, EveryMovementTypeOpensItsDocument)
{
    const std::map<QString, QString> byType = {
        {"进货收货", "frmCKJHOrder"},      {"进货退货", "frmCKJHOrder"},
        {"销售退货", "frmCKXSOrder"},      {"销售出货", "frmCKXSOrder"},
        {"调拨入库", "frmCKMove"},         {"调拨出库", "frmCKMove"},
        {"其他入库", "frmCKOtherInOut"},   {"其他出库", "frmCKOtherInOut"},
        {"组装入库", "frmCKCombine"},      {"组装出库", "frmCKCombine"},
        {"拆分入库", "frmCKDepart"},       {"拆分出库", "frmCKDepart"},
        {"期初录入", "frmInitStoreGoods"}, {"生产加工退料", "frmReturnMaterial"},
        {"生产加工验收入库", "frmSCInStoreOrder"}, {"生产加工领料", "frmSCTakeMaterial"},
        {"报损出库", "frmCKLose"}};
    const std::map<QString, QString> sheets = {{"PD1", "frmCKCheck"}, {"WC1", "frmCKAllCheck"}};
    auto *r = open<TfrmQryCKDetail>(QStringLiteral("frmQryCKDetail"));
    r->DBBeginDateTime->setValue(QDate(2026, 1, 1));
    r->dtEndDate->setValue(firm::Today());
    r->suiBtQueryClick();
    qdb::DataSet &m = *r->dtsReport;
    QStringList seen, types;
    for (int i = 0; i < m.recordCount(); ++i) {
        const QString type = m.valueAt(i, m.fieldIndex(QStringLiteral("Type"))).toString();
        const QString bill = m.valueAt(i, m.fieldIndex(QStringLiteral("OrderNO"))).toString();
        if (bill.isEmpty() || seen.contains(type + bill))
            continue;
        seen << type + bill;
        types << type;
        SCOPED_TRACE(QString(type + QLatin1Char(' ') + bill).toStdString());
        const QString form = type.startsWith(QStringLiteral("盘")) ? sheets.at(bill) : byType.at(type);
        m.setRecNo(i);
        const int made = TfrmStubDoc::made;
        r->dbgReportDblClick();
        settle();
        EXPECT_EQ(TfrmStubDoc::made, made + 1);
        EXPECT_EQ(TfrmStubDoc::billOf(form), bill);
        EXPECT_TRUE(ProAndFunc::DrillOrderNo.isEmpty());
    }
    types.removeDuplicates();
    EXPECT_EQ(types.size(), 19) << types.join(QLatin1Char(' ')).toStdString();
    // an opening row names no bill: it opens nothing
    r->DBBeginDateTime->setValue(QDate(2026, 3, 1));
    r->suiBtQueryClick();
    ASSERT_TRUE(m.locate(QStringLiteral("Type"), QStringLiteral("期初结存")));
    ASSERT_TRUE(m.value(QStringLiteral("OrderNO")).toString().isEmpty());
    const int made = TfrmStubDoc::made;
    r->dbgReportDblClick();
    EXPECT_EQ(TfrmStubDoc::made, made);
}

// Bill numbers are the operator's, the organisation sign's serial or a dated
// number: the sheet's method, not its letters, chooses the window.
TEST_F(RoutingTest, AStockTakingSheetOpensByItsMethodWhateverItsNumber)
{
    const struct {
        const char *table, *no, *form;
    } sheets[] = {
        {"CKCheck", "10010000001", "frmCKCheck"},       // serial
        {"CKCheck", "盘点甲", "frmCKCheck"},             // typed, no letters
        {"CKWholeCheck", "PD20260316-0007", "frmCKAllCheck"}, // dated, with the letters of the other method
        {"CKWholeCheck", "pd-2", "frmCKAllCheck"},
    };
    for (const auto &s : sheets) {
        exec(QStringLiteral("insert into %1 (OrderNo, OrderDate, StoreNo, CheckFlag) values ($1, '2026-03-16 11:00', 'S1', 0)")
                 .arg(QLatin1String(s.table)),
             {QString::fromUtf8(s.no)});
        exec(QStringLiteral("insert into %1Detail (OrderNo, SerialNo, GoodsNo, AccountQuantity, RealQuantity, Quantity)"
                            " values ($1, 1, 'G1', 1, 1, 0)")
                 .arg(QLatin1String(s.table)),
             {QString::fromUtf8(s.no)});
    }
    auto *r = open(QStringLiteral("frmQryCKCheckDetail"));
    for (const auto &s : sheets) {
        SCOPED_TRACE(s.no);
        ASSERT_TRUE(r->dtsReport->locate(QStringLiteral("OrderNo"), QString::fromUtf8(s.no)));
        r->tbC->click();
        settle();
        EXPECT_EQ(TfrmStubDoc::billOf(QLatin1String(s.form)), QString::fromUtf8(s.no));
    }
    for (const auto &s : sheets) {
        exec(QStringLiteral("delete from %1Detail where OrderNo=$1").arg(QLatin1String(s.table)), {QString::fromUtf8(s.no)});
        exec(QStringLiteral("delete from %1 where OrderNo=$1").arg(QLatin1String(s.table)), {QString::fromUtf8(s.no)});
    }
}

// A quote, a "%" and a "_" in a name, and a name that differs from it only
// where the wildcards stand: the drill finds the one supplier's rows.
TEST_F(RoutingTest, NamesWithQuotesAndWildcardsFindThemselves)
{
    exec("insert into JBSupplier (SupplierNo, SupplierCode, SupplierName) values ('P8','0008','O''Neil_%'),"
         " ('P9','0009','O''NeilX%ab')");
    for (const char *no : {"R81", "R91"}) {
        exec(QStringLiteral("insert into CKJHCheck (OrderNo, OrderDate, SupplierNo, StoreNo, InOutTypeNo, CheckFlag) values"
                            " ($1, '2026-03-14 10:00', $2, 'S1', 1, 1)"),
             {QLatin1String(no), QLatin1String(no[1] == '8' ? "P8" : "P9")});
        exec(QStringLiteral("insert into CKJHCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, Price, BuyAmount, TaxAmount,"
                            " Amount) values ($1, 1, 'G1', 1, 2, 2, 0, 2)"),
             {QLatin1String(no)});
    }
    auto *summary = open(QStringLiteral("frmQryCKSupplierTotal"));
    ASSERT_TRUE(summary->dtsReport->locate(QStringLiteral("SupplierName"), QStringLiteral("O'Neil_%")));
    summary->dbgReportDblClick();
    settle();
    auto *detail = qobject_cast<TfrmRootReport *>(FindOpenForm(QStringLiteral("frmQryCKSupplierDetail")));
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(column(*detail->dtsReport, QStringLiteral("OrderNo")), QStringList{"R81"});
    // typed into a criterion, it finds itself too
    control<QLineEdit>(detail, "suiEdtSupplier")->setText(QStringLiteral("O'Neil_%"));
    detail->suiBtQueryClick();
    EXPECT_EQ(column(*detail->dtsReport, QStringLiteral("OrderNo")), QStringList{"R81"});
    EXPECT_TRUE(messages.isEmpty());
    detail->Close();
    summary->Close();
    settle();
    exec("delete from CKJHCheckDetail where OrderNo in ('R81','R91')");
    exec("delete from CKJHCheck where OrderNo in ('R81','R91')");
    exec("delete from JBSupplier where SupplierNo in ('P8','P9')");
}
