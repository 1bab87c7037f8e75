#pragma once
// The posting fixture's firm with the shops' receipts as the front desk writes
// them: three days, two stores, two shop assistants and none, sold and
// returned lines, lines that merge and one that does not (another memo), a
// line without price and discount, a receipt without lines, round-offs, and a
// receipt closed before. The close's messages are collected ("!" a failure,
// "?" receipts left open).
#include "frontdesk/retail/DayClose.h"
#include "tests/documents/framework/PostingFixture.h"

#include <QStringList>
#include <vector>

namespace fixture {

class DayCloseTest : public PostingTest {
protected:
    void SetUp() override { fresh(); }

    // The firm laid down again, no receipts, no retail account.
    void fresh()
    {
        // the receipts and the close's bills name goods and stores: they go first
        c.executeBatch(QStringLiteral("delete from QTSaleORderDetail; delete from QTSaleORder;"
                                      " delete from XSReceiveDetail; delete from CKXSCheckDetail"));
        resetFirm(c);
        c.executeBatch(QStringLiteral(
            "update JBStore set StoreCode=StoreNo;"
            " delete from JBEmployee where EmployeeNo in ('E1','E2');"
            " insert into JBEmployee (EmployeeNo, EmployeeCode, EmployeeName, QTEmployeeFlag) values"
            "   ('E1','E1','导购甲',1), ('E2','E2','导购乙',1);"
            " insert into JBBill (BillName, PreNo, OrderNo, BillLine, BillCount) values ('CKXSCheck','CK',0,0,0);"
            " delete from JBAccountDetail where AccSubjectNo='003'"));
        messages.clear();
        progress.clear();
    }

    // A receipt: no, sale time, store (nullptr: none), shop assistant (null:
    // none), TotalFlag (null allowed), round-off (AdjustAmount, Amount −
    // RealAmount); lines goods (nullptr: none), quantity, price, discount,
    // amount, memo.
    struct Line {
        const char *goods;
        int qty;
        QVariant price, discount;
        double amount;
        QVariant memo;
    };
    static QVariant orNull(const char *s) { return s ? QVariant(QString::fromUtf8(s)) : QVariant(); }
    void receipt(const char *no, const char *time, const char *store, const QVariant &emp, const QVariant &total,
                 const char *adjust, const std::vector<Line> &lines)
    {
        receipt(c, no, time, store, emp, total, adjust, lines);
    }
    static void receipt(qdb::Connection &db, const char *no, const char *time, const char *store, const QVariant &emp,
                        const QVariant &total, const char *adjust, const std::vector<Line> &lines,
                        const QString &memo = QStringLiteral("收银"))
    {
        insert(db, "QTSaleORder", {{"OrderNo", QLatin1String(no)}, {"OrderDate", QLatin1String(time)},
                                   {"StoreNo", orNull(store)}, {"EmployeeNo", emp}, {"TotalFlag", total},
                                   {"AdjustAmount", QLatin1String(adjust)}, {"Memo", memo}});
        int serial = 0;
        for (const Line &l : lines)
            insert(db, "QTSaleORderDetail",
                   {{"OrderNo", QLatin1String(no)}, {"SerialNo", ++serial}, {"GoodsNo", orNull(l.goods)},
                    {"Quantity", l.qty}, {"Price", l.price}, {"Discount", l.discount},
                    {"Amount", QString::number(l.amount, 'f', 2)}, {"CKPrice", 4}, {"Memo", l.memo}});
    }

    void writeReceipts()
    {
        const QVariant none;
        receipt("R01", "2026-03-01 09:10", "S1", QStringLiteral("E1"), 0, "0.50",
                {{"G1", 2, 10, 100, 20, none}, {"G1", 1, 10, 100, 10, none}, {"G2", 1, 5, 100, 5, QStringLiteral("赠品")}});
        receipt("R02", "2026-03-01 15:40", "S1", QStringLiteral("E1"), 0, "0.20",
                {{"G1", -1, 10, 100, -10, none}, {"G2", 1, none, none, 0, none}});
        // TotalFlag null: open, its line without a discount gets the default too
        receipt("R03", "2026-03-01 18:00", "S1", none, none, "1.00", {{"G3", 3, 7, none, 21, none}});
        receipt("R04", "2026-03-02 10:00", "S2", QStringLiteral("E2"), 0, "0", {{"G1", 2, 9, 90, 18, none}, {"G4", 1, 3, 100, 3, none}});
        receipt("R05", "2026-03-02 11:00", "S2", QStringLiteral("E2"), 0, "0.30", {{"G2", -1, 8, 100, -8, none}});
        receipt("R06", "2026-03-03 12:00", "S1", QStringLiteral("E2"), 0, "0.40", {{"G3", -2, 7, 100, -14, none}});
        receipt("R07", "2026-03-03 13:00", "S2", none, 0, "0", {});
        receipt("R08", "2026-02-28 13:00", "S1", QStringLiteral("E1"), 1, "0", {{"G1", 5, 10, 100, 50, none}});
    }

    retail::DayCloseOutcome close(bool minusStorage = false, bool unattended = false)
    {
        return close(c, minusStorage, unattended);
    }
    retail::DayCloseOutcome close(qdb::Connection &db, bool minusStorage, bool unattended)
    {
        retail::DayCloseRun run;
        run.minusStorage = minusStorage;
        run.userName = QStringLiteral("张三");
        run.unattended = unattended;
        run.progress = [this](int p) { progress << p; };
        run.message = [this](const QString &text, retail::DayCloseNote note) {
            messages << (note == retail::DayCloseNote::Failure    ? QStringLiteral("!")
                         : note == retail::DayCloseNote::LeftOpen ? QStringLiteral("?")
                                                                  : QString()) +
                            text;
        };
        return retail::RunDayClose(db, run);
    }

    QStringList rows(const QString &sql, const QVariantList &params = {})
    {
        QStringList out;
        const qdb::Result r = c.query(sql, params);
        for (int i = 0; i < r.rowCount(); ++i)
            out << r.value(i, 0).toString();
        return out;
    }

    QStringList messages;
    QList<int> progress;
};

} // namespace fixture
