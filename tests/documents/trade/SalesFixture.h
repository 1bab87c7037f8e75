#pragma once
// The sales documents through their windows, on the firm of the trade tests
// (TradeFixture.h) with client C1 as an operator knows it: code "0001", 华联商场
// (hlsc), owing 200 with an advance of 30, 30 credit days and a credit amount
// of 5000; goods sold at their reference price 15 (钳子 at 12).
#include "documents/trade/SaleOrder.h"
#include "tests/support/Shots.h"
#include "tests/documents/trade/TradeFixture.h"

#include <QDir>

class SalesTest : public TradeTest {
protected:
    void SetUp() override
    {
        TradeTest::SetUp();
        exec("insert into JBBill (BillName, PreNo, OrderNo, BillLine, BillCount) values ('XSOrder','XD',0,0,0),"
             " ('CKXSCheck','CK',0,0,0), ('XSReOrder','XT',0,0,0), ('XSExpens','XF',0,0,0)");
        exec("update JBClient set ClientCode='0001', ClientName='华联商场', PinyinCode='hlsc', StopFlag=0, SDayMax=30, "
             "SAmountMax=5000, Address='中山路1号', LinkMan='王经理' where ClientNo='C1'");
        exec("update JBGoods set SRefPrice=case GoodsNo when '93' then 12 else 15 end");
        ProAndFunc::SGetPriceType = 0;
        ProAndFunc::UnderCostSale = false;
    }
    void TearDown() override
    {
        ProAndFunc::SGetPriceType = 0;
        ProAndFunc::UnderCostSale = false;
        TradeTest::TearDown();
    }

    // Stock of G1 and G2 in S1, the client's receivable and advance, the account.
    static QString books()
    {
        return text("select (select coalesce(sum(Quantity),0)::numeric(18,2) from CKCurrStore where StoreNo='S1' and GoodsNo='G1')"
                    " || '/' || (select coalesce(sum(Quantity),0)::numeric(18,2) from CKCurrStore where StoreNo='S1' and GoodsNo='G2')"
                    " || '/' || (select NeedRecive || '/' || AdvanceAmount from JBClient where ClientNo='C1')"
                    " || '/' || (select Amount from JBAccountDetail where AccSubjectNo='A1')");
    }
    static QString link(const char *table, const QString &no, const char *column)
    {
        return text(QStringLiteral("select coalesce(%1,'') from %2 where OrderNo=$1")
                        .arg(QLatin1String(column), QLatin1String(table)),
                    {no});
    }
    static QString joined(const QStringList &l) { return l.join(QLatin1Char('|')); }
    // A sales order for C1 from S1 entered through its window and saved, each
    // line a goods code, a quantity and a price (none: the reference price);
    // then put in a settle mode (the window has no box for modes 1 and 3), with
    // a prepayment, and account A1 from mode 2 on.
    struct OrderLine {
        const char *goods;
        QVariant quantity;
        QVariant price = QVariant();
    };
    QString savedSalesOrder(const QList<OrderLine> &lines, int mode = 0, const char *pre = nullptr)
    {
        TfrmSaleOrder *f = open<TfrmSaleOrder>();
        f->bAdd->trigger();
        type(child(f, "suidbClient"), QStringLiteral("0001"));
        type(child(f, "suidbStoreName"), QStringLiteral("001"));
        for (int row = 0; row < lines.size(); ++row) {
            setCell(f, row, "GoodsCode", QString::fromLatin1(lines[row].goods));
            setCell(f, row, "Quantity", lines[row].quantity);
            if (lines[row].price.isValid())
                setCell(f, row, "Price", lines[row].price);
        }
        f->bSave->trigger();
        EXPECT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
        const QString no = f->dbOrderNo->text();
        delete f;
        exec("update XSOrder set SettleTypeFlag=$1, PreAmount=$2, RePayType=$3 where OrderNo=$4",
             {mode, pre ? QVariant(QLatin1String(pre)) : QVariant(), mode >= 2 ? QVariant("A1") : QVariant(), no});
        return no;
    }
    // With QUENDO_SHOT_DIR set, the window is saved there as a picture.
    static void picture(QWidget *w, const char *name)
    {
        if (qEnvironmentVariableIsEmpty("QUENDO_SHOT_DIR"))
            return;
        w->resize(1100, 640);
        testshot::save(w, QLatin1String(name) + QStringLiteral(".png"));
    }
};
