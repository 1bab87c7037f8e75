// The ledgers checked against the firm's books: payables, receivables and the
// accounts end on NeedPay - AdvanceAmount, NeedRecive - AdvanceAmount and the
// account's Amount; a month begins where the month before ended; each detail
// opens a party on the summary's opening and ends on its end. Where their rows
// lead: every type of row opens its bill's document by its kind, whatever
// letters the bill's number holds (serial, dated or typed numbers).
#include "tests/reports/FirmFixture.h"
#include "tests/support/Shots.h"

#include "platform/ui/DataControls.h"

#include <QLineEdit>
#include <QToolButton>
#include <map>

namespace {

using qdb::Decimal;

struct Ledger {
    const char *total, *detail, *key, *begin, *end, *opening, *books;
};

const Ledger kLedgers[] = {
    {"frmQryPayTotal", "frmQryPayDetail", "SupplierNo", "BeAmount", "EnAmount", "期初应付",
     "select SupplierNo, coalesce(NeedPay,0)-coalesce(AdvanceAmount,0) from JBSupplier"},
    {"frmQryRecTotal", "frmQryRecDetail", "ClientNo", "BeAmount", "EnAmount", "期初应收",
     "select ClientNo, coalesce(NeedRecive,0)-coalesce(AdvanceAmount,0) from JBClient"},
    {"frmQryAccountTotal", "frmQryAccountDetail", "AccSubjectNo", "BeginAmount", "EndAmount", "期初结存",
     "select AccSubjectNo, coalesce(Amount,0) from JBAccountDetail"},
};

} // namespace

class LedgerReportTest : public FirmTest {
protected:
    // A column per party: the first and the last row of each.
    static std::map<QString, std::pair<Decimal, Decimal>> perParty(TfrmRootReport *r, const QString &key,
                                                                   const QString &field)
    {
        std::map<QString, std::pair<Decimal, Decimal>> out;
        qdb::DataSet &ds = *r->dtsReport;
        for (int i = 0; i < ds.recordCount(); ++i) {
            const QString party = ds.valueAt(i, ds.fieldIndex(key)).toString();
            const Decimal v = dec(r, i, field);
            if (!out.count(party))
                out[party] = {v, v};
            out[party].second = v;
        }
        return out;
    }
};

TEST_F(LedgerReportTest, TheLedgersEndOnTheBooks)
{
    for (const Ledger &l : kLedgers) {
        SCOPED_TRACE(l.total);
        const QString key = QLatin1String(l.key), begin = QLatin1String(l.begin), end = QLatin1String(l.end);
        const qdb::Result books = db().query(QLatin1String(l.books));
        // from before the first bill to today: what the books hold now
        auto *all = openOn(QLatin1String(l.total), QDate(2026, 1, 1), firm::Today());
        const auto ends = perParty(all, key, end);
        for (int i = 0; i < books.rowCount(); ++i) {
            const QString party = books.value(i, 0).toString();
            const Decimal held = Decimal::fromVariant(books.value(i, 1)).value();
            SCOPED_TRACE(party.toStdString());
            if (!held.isZero()) {
                ASSERT_TRUE(ends.count(party));
            }
            if (ends.count(party)) {
                EXPECT_EQ(ends.at(party).second, held);
            }
        }
        // March begins where February ended
        const auto february = perParty(openOn(QLatin1String(l.total), QDate(2026, 2, 1), QDate(2026, 2, 28)), key, end);
        auto *march = openOn(QLatin1String(l.total), QDate(2026, 3, 1), firm::Today());
        const auto opens = perParty(march, key, begin), closes = perParty(march, key, end);
        for (const auto &[party, figures] : opens)
            EXPECT_EQ(figures.first, february.count(party) ? february.at(party).second : Decimal()) << party.toStdString();
        // the detail opens each party on the summary's opening and ends on its end
        auto *detail = openOn(QLatin1String(l.detail), QDate(2026, 3, 1), firm::Today());
        const auto balances = perParty(detail, key, end);
        EXPECT_EQ(balances.size(), closes.size());
        for (const auto &[party, figures] : balances) {
            SCOPED_TRACE(party.toStdString());
            ASSERT_TRUE(closes.count(party));
            EXPECT_EQ(figures.first, opens.at(party).first);
            EXPECT_EQ(figures.second, closes.at(party).second);
        }
        ASSERT_TRUE(detail->dtsReport->locate(key, detail->dtsReport->valueAt(0, detail->dtsReport->fieldIndex(key))));
        EXPECT_EQ(detail->dtsReport->value(QStringLiteral("Type")).toString(), QString::fromUtf8(l.opening));
        EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
        for (const QString &name : {QString::fromLatin1(l.total), QString::fromLatin1(l.detail)})
            for (QWidget *w : windows(name))
                w->close();
        settle();
    }
}

// A detail's running balance is worked out in the text's order whatever the
// grid is sorted by: sorted by a title, then opened again ("刷新", "查 询"),
// every row keeps the balance after it in the order of the dates.
TEST_F(LedgerReportTest, ASortedDetailKeepsTheBalancesOfTheDates)
{
    for (const Ledger &l : kLedgers) {
        SCOPED_TRACE(l.detail);
        auto *d = openOn(QLatin1String(l.detail), QDate(2026, 3, 1), firm::Today());
        qdb::DataSet &m = *d->dtsReport;
        const auto rows = [&m] {
            QStringList out;
            for (int i = 0; i < m.recordCount(); ++i) {
                QStringList row;
                for (int f = 0; f < m.fieldCount(); ++f)
                    row << m.valueAt(i, f).toString();
                out << row.join(QLatin1Char('|'));
            }
            out.sort();
            return out;
        };
        const QStringList dated = rows();
        ASSERT_GT(dated.size(), 3);
        d->dbgReport->titleClick(d->dbgReport->columnByField(QLatin1String(l.end)));
        EXPECT_EQ(rows(), dated);
        d->bOtherBExecute();
        EXPECT_EQ(rows(), dated) << "刷新";
        testshot::save(d, QStringLiteral("%1-sorted.png").arg(QLatin1String(l.detail)));
        d->suiBtQueryClick();
        EXPECT_EQ(rows(), dated) << "查 询";
        d->Close();
        settle();
    }
}

// Where each row leads, by the kind of its bill. Three bills numbered the
// three ways a number is made (a dated number with another document's
// letters, a serial number of the organisation sign, a typed one) open what
// they are, not what their letters say.
TEST_F(LedgerReportTest, RowsOpenTheirBillsByKind)
{
    exec("insert into JHExpense (OrderNo, OrderDate, SupplierNo, ExpenseType, Amount, PayAmount, AdjustAmount, CheckFlag)"
         " values ('XS20260315-0001', '2026-03-15 10:00', 'P2', '对方垫付', 7, 0, 0, 1)");
    exec("insert into XSExpense (OrderNo, OrderDate, ClientNo, ExpenseType, Amount, PayAmount, AdjustAmount, CheckFlag)"
         " values ('10010000009', '2026-03-15 10:00', 'C2', '我方垫付', 9, 0, 0, 1)");
    exec("insert into CKXSCheck (OrderNo, OrderDate, ClientNo, StoreNo, InOutTypeNo, CollateType, RePayType, Amount,"
         " PatchAmount, ThisAdjAmount, PayAmount, AdjustAmount, CheckFlag) values"
         " ('出库甲', '2026-03-15 10:00', 'C2', 'S1', 1, 1, 'A1', 10, 10, 0, 10, 0, 1)");
    const std::map<QString, QString> purchase = {
        {"进货收货", "frmCKJHOrder"}, {"进货退回", "frmCKJHOrder"}, {"我方垫付", "frmJHExpense"},
        {"对方垫付", "frmJHExpense"}, {"应付款", "frmJHPay"}, {"预付款", "frmJHPay"}, {"预付冲应付", "frmJHPay"},
        {"应付转预付", "frmJHPay"}, {"直接付款", "frmJHPay"}};
    const std::map<QString, QString> sales = {
        {"销售出货", "frmCKXSOrder"}, {"销售退回", "frmCKXSOrder"}, {"我方垫付", "frmXSExpense"},
        {"对方垫付", "frmXSExpense"}, {"应收款", "frmXSPay"}, {"预收款", "frmXSPay"}, {"预收冲应收", "frmXSPay"},
        {"应收转预收", "frmXSPay"}, {"直接收款", "frmXSPay"}, {"销售出库直接收款", "frmCKXSOrder"}};
    const std::map<QString, QString> money = {
        {"采购付款", "frmJHPay"}, {"销售收款", "frmXSPay"}, {"其他费用", "frmCWExpense"},
        {"其他收入", "frmCWIncome"}, {"转帐支出", "frmCWBank"}, {"转帐收入", "frmCWBank"}};
    const struct {
        const char *report, *typeField, *billField;
        const std::map<QString, QString> &forms;
        int types; // the types the firm's rows show
    } reports[] = {
        {"frmQryPayDetail", "Type", "OrderNO", purchase, 9},
        {"frmQryRecDetail", "Type", "OrderNO", sales, 9},
        {"frmQryAccountDetail", "Type", "OrderNo", money, 6},
        {"frmQrySupplierTotal", "TypeName", "OrderNO", purchase, 4},
        {"frmQryClientTotal", "TypeName", "OrderNO", sales, 4},
        {"frmQryClientPayTotalALl", "CWType", "OrderNo", sales, 6},
    };
    const QStringList odd{"XS20260315-0001", "10010000009", "出库甲"};
    QStringList oddSeen;
    for (const auto &rep : reports) {
        SCOPED_TRACE(rep.report);
        auto *r = openOn(QLatin1String(rep.report), QDate(2026, 1, 1), firm::Today());
        qdb::DataSet &m = *r->dtsReport;
        ASSERT_GT(m.recordCount(), 0);
        QStringList types;
        for (int i = 0; i < m.recordCount(); ++i) {
            const QString type = m.valueAt(i, m.fieldIndex(QLatin1String(rep.typeField))).toString().trimmed();
            const QString bill = m.valueAt(i, m.fieldIndex(QLatin1String(rep.billField))).toString();
            m.setRecNo(i);
            const int made = TfrmStubDoc::made;
            r->dbgReportDblClick();
            settle();
            if (bill.isEmpty()) { // an opening row names no bill
                EXPECT_EQ(TfrmStubDoc::made, made);
                continue;
            }
            SCOPED_TRACE(QString(type + QLatin1Char(' ') + bill).toStdString());
            ASSERT_TRUE(rep.forms.count(type));
            EXPECT_EQ(TfrmStubDoc::made, made + 1);
            EXPECT_EQ(TfrmStubDoc::billOf(rep.forms.at(type)), bill);
            types << type;
            if (odd.contains(bill))
                oddSeen << bill;
        }
        types.removeDuplicates();
        EXPECT_EQ(types.size(), rep.types) << types.join(QLatin1Char(' ')).toStdString();
        r->Close();
        settle();
    }
    oddSeen.removeDuplicates();
    EXPECT_EQ(oddSeen.size(), 3) << oddSeen.join(QLatin1Char(' ')).toStdString();
    exec("delete from JHExpense where OrderNo='XS20260315-0001'");
    exec("delete from XSExpense where OrderNo='10010000009'");
    exec("delete from CKXSCheck where OrderNo='出库甲'");
}

// A supplier's row opens its detail on that supplier and the summary's dates,
// with its balances; a second row replaces it. The payables detail keeps its
// order when a title is clicked; without dates nothing is asked and the rows
// stay.
TEST_F(LedgerReportTest, ASupplierRowOpensItsLedger)
{
    auto *summary = openOn(QStringLiteral("frmQryPayTotal"), QDate(2026, 3, 1), firm::Today());
    for (const char *code : {"0002", "0001"}) {
        SCOPED_TRACE(code);
        ASSERT_TRUE(summary->dtsReport->locate(QStringLiteral("SupplierCode"), QLatin1String(code)));
        const Decimal end = dec(summary, summary->dtsReport->recNo(), QStringLiteral("EnAmount"));
        summary->dbgReportDblClick();
        settle();
        ASSERT_EQ(windows(QStringLiteral("frmQryPayDetail")).size(), 1);
        auto *detail = qobject_cast<TfrmRootReport *>(windows(QStringLiteral("frmQryPayDetail")).first());
        EXPECT_EQ(control<QLineEdit>(detail, "suiEdtSupplierCode")->text(), QLatin1String(code));
        EXPECT_EQ(control<qui::DateEdit>(detail, "dtBeginDate")->value(), QDate(2026, 3, 1));
        QStringList codes = column(*detail->dtsReport, QStringLiteral("SupplierCode"));
        codes.removeDuplicates();
        EXPECT_EQ(codes, QStringList{QLatin1String(code)});
        const int last = detail->dtsReport->recordCount() - 1;
        EXPECT_EQ(dec(detail, last, QStringLiteral("EnAmount")), end);
        const QStringList before = column(*detail->dtsReport, QStringLiteral("OrderNO"));
        detail->dbgReport->titleClick(detail->dbgReport->columnByField(QStringLiteral("OrderNO")));
        EXPECT_EQ(column(*detail->dtsReport, QStringLiteral("OrderNO")), before);
        EXPECT_EQ(dec(detail, last, QStringLiteral("EnAmount")), end);
    }
    auto *detail = qobject_cast<TfrmRootReport *>(windows(QStringLiteral("frmQryPayDetail")).first());
    const int rows = detail->dtsReport->recordCount();
    control<qui::DateEdit>(detail, "dtBeginDate")->clearValue();
    detail->suiBtQueryClick();
    EXPECT_EQ(messages, QStringList{QStringLiteral("请选择开始日期和结束日期！")});
    EXPECT_EQ(detail->dtsReport->recordCount(), rows);
}
