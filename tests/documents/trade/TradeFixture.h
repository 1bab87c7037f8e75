#pragma once
// The purchase documents through their windows, on the small firm of the
// posting tests (goods G1..G4 at cost 10, stores S1 and S2, supplier P1 with
// NeedPay 100 and AdvanceAmount 50, account A1 with 1000) given the codes,
// names and pinyin initials an operator types: supplier "0001" 东方五金
// (dfwj), stores "001" 总仓 and "002" 分仓, account "A1" 现金一, goods G1
// 螺丝刀 (lsd), G2 扳手 (bs), G3 锤子 (cz) and 93 钳子 (qz, code 10003, at 8,
// no stock). Boxes are recorded and questions
// answered Yes; dialogs are acted in by the handler of their Name.
#include "documents/framework/RootSelectOrder.h"
#include "documents/trade/BuyOrder.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataControls.h"
#include "shell/forms/RootSelect.h"
#include "tests/documents/framework/DocFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <map>

class TradeTest : public DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        exec("insert into JBBill (BillName, PreNo, OrderNo, BillLine, BillCount) values ('JHOrder','JD',0,0,0),"
             " ('CKJHCheck','RK',0,0,0), ('JHReOrder','JT',0,0,0), ('JHExpense','JF',0,0,0)");
        exec("update JBSupplier set SupplierCode='0001', SupplierName='东方五金', PinyinCode='dfwj', StopFlag=0 "
             "where SupplierNo='P1'");
        exec("update JBStore set StoreCode='001', StoreName='总仓', StopFlag=0 where StoreNo='S1'");
        exec("update JBStore set StoreCode='002', StoreName='分仓', StopFlag=0 where StoreNo='S2'");
        exec("update JBAccountDetail set AccSubjectCode='A1', AccSubjectName='现金一' where AccSubjectNo='A1'");
        exec("update JBGoods set BaseUnit='个', StopFlag=0, BRefPrice=12, GoodsName=case GoodsNo when 'G1' then '螺丝刀' "
             "when 'G2' then '扳手' when 'G3' then '锤子' else '标签' end, PinyinCode=case GoodsNo when 'G1' then 'lsd' "
             "when 'G2' then 'bs' when 'G3' then 'cz' else 'bq' end");
        // the goods picker hands goods over by their number
        exec("insert into JBGoods (GoodsNo, GoodsCode, GoodsName, PinyinCode, BaseUnit, BRefPrice, CostPrice, StopFlag) "
             "values ('93', '10003', '钳子', 'qz', '个', 8, 6, 0)");
        exec("delete from XTUserLog");
        ProAndFunc::GetBillType = 1;
        ProAndFunc::OrderNoLength = 4;
        ProAndFunc::OrgDptNo = QStringLiteral("1001");
        ProAndFunc::DrillOrderNo.clear();
        ProAndFunc::PinyinFlag = 2;
        ProAndFunc::BuyPriceType = 0;
        ProAndFunc::MinusStorage = false;
        actInDialogs([this](TfrmRoot &form) {
            const auto it = handlers.find(form.objectName());
            if (it == handlers.end()) {
                ADD_FAILURE() << "no operator for " << form.objectName().toStdString();
                return 0;
            }
            it->second(form);
            return 0;
        });
    }
    void TearDown() override
    {
        for (QWidget *w : host->findChildren<TfrmRootOrder *>())
            delete w;
        ProAndFunc::PinyinFlag = 0;
        DocTest::TearDown();
    }

    template <class F> F *open(const QString &drill = QString())
    {
        ProAndFunc::DrillOrderNo = drill;
        auto *f = new F(host.get());
        f->Show();
        return f;
    }

    // Types into a box as a keyboard delivers it and presses Enter.
    static void type(QWidget *w, const QString &text)
    {
        auto *edit = qobject_cast<QLineEdit *>(w);
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        edit->selectAll();
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, text);
        QApplication::sendEvent(edit, &key);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(edit, &enter);
        // leaving the box writes what was typed (nothing when Enter did)
        emit edit->editingFinished();
    }
    template <class T = QLineEdit> static T *child(QWidget *f, const char *name)
    {
        T *w = f->findChild<T *>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Types a value into a line's cell as the grid does.
    static bool setCell(TfrmRootOrder *f, int row, const char *field, const QVariant &v)
    {
        qui::TDBGrid *g = f->dbgDetail;
        const QModelIndex ix = g->model()->index(row, g->columnByField(QLatin1String(field)));
        EXPECT_TRUE(ix.isValid()) << field;
        return g->model()->setData(ix, v);
    }
    static QStringList lineValues(qdb::DataSet &ds, const char *field)
    {
        QStringList out;
        for (int r = 0; r < ds.recordCount(); ++r)
            out << ds.valueAt(r, ds.fieldIndex(QLatin1String(field))).toString();
        return out;
    }
    // What the firm holds: stock of G1 and G2 in S1, the supplier's payable
    // and prepayment, the account.
    static QString books()
    {
        return text("select (select coalesce(sum(Quantity),0)::numeric(18,2) from CKCurrStore where StoreNo='S1' and GoodsNo='G1')"
                    " || '/' || (select coalesce(sum(Quantity),0)::numeric(18,2) from CKCurrStore where StoreNo='S1' and GoodsNo='G2')"
                    " || '/' || (select NeedPay || '/' || AdvanceAmount from JBSupplier where SupplierNo='P1')"
                    " || '/' || (select Amount from JBAccountDetail where AccSubjectNo='A1')");
    }
    // Every row the postings change, but the header of the bill acted on
    // (whose audit marks an un-audit clears to empty texts).
    static QStringList rows(const QString &table, const QString &no)
    {
        QStringList out = fixture::snapshot(db(), fixture::postedTables());
        const QString own = table + QStringLiteral(" (") + no + QLatin1Char(',');
        out.removeIf([&](const QString &r) { return r.startsWith(own, Qt::CaseInsensitive); });
        return out;
    }
    // Chooses a bill in a finder opened by the form: all states, the bill located.
    void chooseIn(const char *finder, const QString &no)
    {
        handlers[QLatin1String(finder)] = [no](TfrmRoot &form) {
            auto &f = dynamic_cast<TfrmRootSelectOrder &>(form);
            if (f.suicmbStatus->isEnabled())
                f.suicmbStatus->setCurrentIndex(2);
            f.btQuery->click();
            EXPECT_TRUE(f.dtsMain->locate(QStringLiteral("OrderNo"), no)) << no.toStdString();
            f.btSelect->click();
        };
    }
    // Picks the rows of a picker whose key column holds one of the values.
    void pickIn(const char *picker, const char *key, const QStringList &values)
    {
        handlers[QLatin1String(picker)] = [key, values](TfrmRoot &form) {
            auto &p = dynamic_cast<TfrmSelect &>(form);
            if (p.dtsSelect->isEmpty())
                p.OpenSelect(QString());
            const int k = p.dtsSelect->fieldIndex(QLatin1String(key));
            p.dbgSelect->selectionModel()->clearSelection();
            for (int r = 0; r < p.dtsSelect->recordCount(); ++r)
                if (values.contains(p.dtsSelect->valueAt(r, k).toString()))
                    p.dbgSelect->selectionModel()->select(p.dbgSelect->model()->index(r, 0),
                                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
            p.suibtSelect->click();
        };
    }

    // Enters on a bill just added the supplier "0001", the store "001" and 10
    // G1 at its reference price 12 and 8 G2 at 30 (360.00).
    static void enterTwoLines(TfrmRootOrder *f)
    {
        type(child(f, "suidbSupplier"), QStringLiteral("0001"));
        type(child(f, "suidbStoreName"), QStringLiteral("001"));
        setCell(f, 0, "GoodsCode", QStringLiteral("G1"));
        setCell(f, 0, "Quantity", 10);
        setCell(f, 1, "GoodsCode", QStringLiteral("G2"));
        setCell(f, 1, "Quantity", 8);
        setCell(f, 1, "Price", 30);
    }

    // An audited order of 10 G1 at 12 and 8 G2 at 30 (360.00) for P1 into S1,
    // in settle mode 2 with a prepayment of 80 when pre is given.
    QString auditedOrder(const char *pre = nullptr)
    {
        TfrmBuyOrder *f = open<TfrmBuyOrder>();
        f->bAdd->trigger();
        enterTwoLines(f);
        if (pre) {
            child<QCheckBox>(f, "chkSelectPay")->click();
            type(child(f, "suidbPreAmount"), QLatin1String(pre));
            type(child(f, "suidbRePayType"), QStringLiteral("A1"));
        }
        f->bSave->trigger();
        f->bCheck->trigger();
        EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
        const QString no = f->dbOrderNo->text();
        delete f;
        return no;
    }

    std::map<QString, std::function<void(TfrmRoot &)>> handlers;
};
