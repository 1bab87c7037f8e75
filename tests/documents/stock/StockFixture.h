#pragma once
// The stock and cash documents through their windows, on the firm of the
// trade tests (TradeFixture.h: goods G1 螺丝刀, G2 扳手, G3 锤子 at cost 10,
// stores "001" 总仓 (S1) and "002" 分仓 (S2) holding S1: G1 100, G2 50, G3 20;
// S2: G1 10, G2 5; account A1 现金一 with 1000) with what they need besides:
// the combination goods G5 组合件 (code "ZH01", at cost 50, no stock) made of
// 2 G1 and 3 G2 per unit, the accounts A2 银行一 (500) and A3 银行二 (300), the
// income item IN1 and the expense items EX1, EX2, the in/out types 1 赠品入库 (a
// receipt) and 2 样品出库, 3 内部领用 (issues), and the numbering of every bill.
#include "tests/support/Shots.h"
#include "documents/framework/BillPrint.h"
#include "platform/report/Output.h"
#include "shell/print/Printing.h"
#include "documents/stock/StockBill.h"
#include "shell/menu/FormRegistry.h"
#include "tests/documents/framework/Bills.h"
#include "tests/documents/trade/TradeFixture.h"

#include <QDir>
#include <QMap>

class StockTest : public TradeTest {
protected:
    void SetUp() override
    {
        // the bills that name the firm's records go before the firm is laid down again
        for (const char *t : {"CKCombine", "CKDepart", "CKWholeCheck", "CKSaveCheck", "CKAdjustPc", "CWExpense",
                              "CWInCome", "CWBank", "QTSaleORder", "CKCheck", "CKInitStore"})
            testdb::conn().executeBatch(QStringLiteral("delete from %1Detail; delete from %1").arg(QLatin1String(t)));
        testdb::conn().execute(QStringLiteral("delete from JBGoodsCombine"));
        TradeTest::SetUp();
        exec("delete from JBSTInOutType");
        exec("delete from JBExpense");
        exec("insert into JBBill (BillName, PreNo, OrderNo, BillLine, BillCount) values ('CKInitStore','QC',0,0,0),"
             " ('CKMove','DB',0,0,0), ('CKOtherInOut','SF',0,0,0), ('CKCombine','ZZ',0,0,0), ('CKDepart','CX',0,0,0),"
             " ('CKLose','BS',0,0,0), ('CKCheck','PD',0,0,0), ('CKWholeCheck','QP',0,0,0), ('CKSaveCheck','PL',0,0,0),"
             " ('CKAdjustPc','TJ',0,0,0), ('CWExpense','FY',0,0,0), ('CWInCome','SR',0,0,0), ('CWBank','YH',0,0,0)");
        exec("insert into JBGoods (GoodsNo, GoodsCode, GoodsName, PinyinCode, BaseUnit, CostPrice, SRefPrice, StopFlag,"
             " CombineFlag) values ('G5', 'ZH01', '组合件', 'zhj', '套', 50, 80, 0, 1)");
        exec("insert into JBGoodsCombine (GoodsNo, CGoodsNo, Quantity) values ('G5','G1',2), ('G5','G2',3)");
        exec("update JBGoods set SRefPrice=15, BigUnit=null where GoodsNo in ('G1','G2','G3')");
        exec("insert into JBAccountDetail (AccSubjectNo, AccSubjectCode, AccSubjectName, Amount) values"
             " ('A2','A2','银行一',500), ('A3','A3','银行二',300)");
        exec("insert into JBExpense (ExpenseNo, ExpenseCode, ExpenseName) values ('IN1','101','利息收入'),"
             " ('EX1','201','运费'), ('EX2','202','房租')");
        exec("insert into JBSTInOutType (STInOutTypeNo, Name, InOutFlag) values (1,'赠品入库',0), (2,'样品出库',1),"
             " (3,'内部领用',1)");
        ProAndFunc::DefaultStoreNo = QStringLiteral("S1");
        ProAndFunc::DefaultRePayTypeNo.clear();
    }
    void TearDown() override
    {
        ProAndFunc::DefaultStoreNo.clear();
        ProAndFunc::DefaultRePayTypeNo.clear();
        ProAndFunc::MinusStorage = false;
        TfrmRoot::setTemplatePrinter(nullptr);
        TradeTest::TearDown();
    }


    // The books the stock and cash documents move, key by key: the stock and
    // loss totals of each store row, each goods' cost price, each account.
    static QMap<QString, QString> state()
    {
        QMap<QString, QString> out;
        const qdb::Result stock = db().query(QStringLiteral(
            "select StoreNo || '.' || GoodsNo, Quantity::text, coalesce(LoseQty,0)::text from CKCurrStore "
            "where coalesce(Quantity,0)<>0 or coalesce(LoseQty,0)<>0"));
        for (int i = 0; i < stock.rowCount(); ++i) {
            out.insert(stock.value(i, 0).toString(), stock.value(i, 1).toString());
            if (qdb::Decimal::fromVariant(stock.value(i, 2)).value_or(qdb::Decimal()) != qdb::Decimal())
                out.insert(stock.value(i, 0).toString() + QStringLiteral(".lose"), stock.value(i, 2).toString());
        }
        const qdb::Result costs = db().query(QStringLiteral("select GoodsNo, CostPrice::text from JBGoods"));
        for (int i = 0; i < costs.rowCount(); ++i)
            out.insert(costs.value(i, 0).toString() + QStringLiteral(".cost"), costs.value(i, 1).toString());
        const qdb::Result accounts = db().query(QStringLiteral("select AccSubjectNo, Amount::text from JBAccountDetail"));
        for (int i = 0; i < accounts.rowCount(); ++i)
            out.insert(accounts.value(i, 0).toString(), accounts.value(i, 1).toString());
        return out;
    }
    // What changed between two states: "key a→b" (a missing value shows as 0).
    static QStringList changes(const QMap<QString, QString> &a, const QMap<QString, QString> &b)
    {
        QStringList keys = a.keys() + b.keys();
        keys.removeDuplicates();
        keys.sort();
        QStringList out;
        for (const QString &k : keys)
            if (a.value(k) != b.value(k))
                out << k + QLatin1Char(' ') + a.value(k, QStringLiteral("0")) + QStringLiteral("→") +
                           b.value(k, QStringLiteral("0"));
        return out;
    }
    static QString joined(const QStringList &l) { return l.join(QLatin1Char('|')); }
    // The shown bill laid out by its default template as the print menu
    // prints it: every text of every page, joined by "|" (with
    // QUENDO_SHOT_DIR set, the first page is saved there as name-print.png).
    static QString printed(TfrmRootOrder &f, const char *name)
    {
        InstallPrinting();
        const qreport::PreparedReport r = doc::PrepareBill(f);
        if (const QString dir = qEnvironmentVariable("QUENDO_SHOT_DIR"); !dir.isEmpty() && !r.pages.isEmpty())
            qreport::renderPage(r, 0, 110).save(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral("-print.png"));
        QStringList texts;
        for (const qreport::PreparedPage &p : r.pages)
            for (const qreport::PageItem &i : p.items)
                texts << i.text;
        return texts.join(QLatin1Char('|'));
    }
    // The goods and quantities of the used lines: "G1=2.0000 G2=3.0000".
    static QString goodsLines(TfrmRootOrder *f)
    {
        QStringList out;
        for (int r = 0; r < f->dtsDetail->recordCount(); ++r)
            if (const QString g = f->dtsDetail->valueAt(r, f->dtsDetail->fieldIndex(QStringLiteral("GoodsNo"))).toString();
                !g.isEmpty())
                out << g + QLatin1Char('=') + lineValues(*f->dtsDetail, "Quantity").value(r);
        return out.join(QLatin1Char(' '));
    }
    // With QUENDO_SHOT_DIR set, the window is saved there as a picture.
    static void picture(QWidget *w, const char *name)
    {
        testshot::save(w, QLatin1String(name) + QStringLiteral(".png"));
    }
public:
    // A window of that Name, on the bill given.
    TfrmRootOrder *openForm(const char *name, const QString &no = QString())
    {
        ProAndFunc::DrillOrderNo = no;
        auto *f = qobject_cast<TfrmRootOrder *>(FormRegistry::global().create(QLatin1String(name), host.get()));
        EXPECT_NE(f, nullptr) << name;
        if (f)
            f->Show();
        return f;
    }
    // The dialogs of a stock-taking answered: the method at audit (0 partial,
    // 1 full, -1 取消), goods entered again (0 累加, 1 覆盖, -1 取消), the lists
    // of the whole stock-taking (true 确 定, false 取 消; what they listed is
    // kept in listed).
    void answerMethod(int choice);
    void answerRepeat(int choice);
    void answerLists(bool ok);
    QStringList listed;
};

namespace stockfix {
// A stored goods bill of a stock document (header: its columns with OrderNo;
// lines: goods, quantity, the line's cost price, CKAmount their product, in
// the base unit), unaudited, dated today.
struct GoodsLine {
    const char *goods;
    int qty;
    int cost = 10;
};
void goodsBill(const char *table, const char *no, fixture::Row header, const std::vector<GoodsLine> &lines);
inline qdb::Connection &db() { return testdb::conn(); }
} // namespace stockfix
