// The books are exact: what binary fractions got wrong, through the posting
// procedures against the server.
#include "tests/documents/framework/Bills.h"

#include <random>

using namespace fixture;
using namespace posting;

namespace {
const QString op = QStringLiteral("张三");

// A collection posted as the collection document posts it from the client:
// the receivable down, the account up, the deliveries it settles paid.
void collect(Postings &p, const char *client, const std::vector<std::pair<QString, qdb::Decimal>> &settles, Sign sign)
{
    auto l = lines({QStringLiteral("PayOrderNo"), QStringLiteral("TableType"), QStringLiteral("NowCollated"),
                    QStringLiteral("Adjust")},
                   {});
    qdb::Decimal total;
    for (const auto &[bill, amount] : settles) {
        l->append();
        l->setValue(QStringLiteral("PayOrderNo"), bill);
        l->setValue(QStringLiteral("TableType"), 1);
        l->setValue(QStringLiteral("NowCollated"), dv(amount));
        l->setValue(QStringLiteral("Adjust"), 0);
        l->post();
        total += amount;
    }
    p.UpdateClientBalance(QLatin1String(client), Balance::Payable, total, sign == Sign::Add ? Sign::Subtract : Sign::Add);
    p.UpdateAccountBalance(QStringLiteral("A1"), sign, total);
    p.WriteOffReceiveLines(*l, sign, sign == Sign::Add ? Settling::New : Settling::TakenBack);
}
} // namespace

// Sales and the collection that settles them leave the client owing exactly
// nothing: off the list of debtors, every delivery settled.
TEST_F(PostingTest, SettledSalesLeaveNothingOwed)
{
    const struct {
        const char *name;
        std::vector<const char *> sales; // one delivery of one G1 at each price
        const char *collected;
        const char *owed;
    } cases[] = {
        {"0.10 and 0.20, then 0.30", {"0.10", "0.20"}, "0.30", "0.00"},
        {"ten of 0.10, then 1.00", std::vector<const char *>(10, "0.10"), "1.00", "0.00"},
        {"thirds of 100", {"33.33", "33.33", "33.34"}, "100.00", "0.00"},
        {"0.10 and 0.20, then 0.29", {"0.10", "0.20"}, "0.29", "0.01"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        resetFirm(c);
        c.execute(QStringLiteral("insert into JBClient (ClientNo, ClientName, NeedRecive, AdvanceAmount) values ('C2', '乙', 0, 0)"));
        std::vector<std::pair<QString, qdb::Decimal>> due;
        qdb::Decimal rest = qdb::Decimal::fromString(QLatin1String(k.collected)).value();
        int n = 0;
        for (const char *price : k.sales) {
            const QByteArray no = "D" + QByteArray::number(++n);
            tradeBill(c, "CKXSCheck", no.constData(), 1, {{"G1", 1, qdb::Decimal::fromString(QLatin1String(price)).value()}});
            c.execute(QStringLiteral("update CKXSCheck set ClientNo='C2' where OrderNo=$1"), {QLatin1String(no)});
            post.UpdateXSPay(QLatin1String(no), {0, 0, 0, 1, 0}, op);
            const qdb::Decimal amount = value(c, QStringLiteral("select Amount from CKXSCheck where OrderNo=$1"), {QLatin1String(no)});
            const qdb::Decimal settled = std::min(amount, rest);
            rest -= settled;
            due.emplace_back(QLatin1String(no), settled);
        }
        collect(post, "C2", due, Sign::Add);
        EXPECT_EQ(c.scalar(QStringLiteral("select NeedRecive from JBClient where ClientNo='C2'")).toString(), QLatin1String(k.owed));
        const bool settled = QLatin1String(k.owed) == QLatin1String("0.00");
        // the debtors' list, as the reports ask it
        EXPECT_EQ(value(c, QStringLiteral("select count(*) from JBClient where ClientNo='C2' and NeedRecive > 0")), settled ? 0 : 1);
        EXPECT_EQ(value(c, QStringLiteral("select count(*) from CKXSCheck where ClientNo='C2' and PayAmount <> Amount")),
                  settled ? 0 : 1);
    }
}

// A run of random audits and un-audits of receipts, deliveries, payments and
// collections, each un-audit taking back the latest audit still standing, and
// at the end every one taken back: every balance, stock quantity and amount is
// again what it was, compared as the server's text. The cost prices come back
// up to the rounding of the average (docs/posting.md, Cost prices).
TEST_F(PostingTest, AuditsAndUnAuditsGiveTheBooksBackExactly)
{
    Postings loose(c, true, op); // negative stock allowed: nothing is refused
    std::mt19937_64 rnd(20);
    auto qty = [&] { return qdb::Decimal::fromUnits(qint64(rnd() % 200000) + 1, 4); };   // 0.0001 .. 20
    auto price = [&] { return qdb::Decimal::fromUnits(qint64(rnd() % 2000000000), 8); }; // 0 .. 20
    auto money = [&] { return qdb::Decimal::fromUnits(qint64(rnd() % 100000) + 1, 2); }; // 0.01 .. 1000
    const char *goods[] = {"G1", "G2", "G3"};

    // the bills: 0 receipt, 1 delivery, 2 payment, 3 collection
    struct Bill {
        int kind;
        QString no;
        qdb::Decimal amount, adjust;
        QString settles; // the receipt or delivery a payment or collection settles
    };
    std::vector<Bill> bills;
    for (int b = 0; b < 40; ++b) {
        Bill bill{b % 4, QStringLiteral("X%1").arg(b), {}, {}, {}};
        if (bill.kind < 2) {
            std::vector<Line> ls;
            for (int i = 0; i < 3; ++i)
                ls.push_back({goods[rnd() % 3], qty(), price()});
            tradeBill(c, bill.kind == 0 ? "CKJHCheck" : "CKXSCheck", bill.no.toLatin1().constData(), 1, ls);
        } else {
            // the receipt or delivery made just before it, settled within its amount
            bill.settles = bills[size_t(b - 2)].no;
            const qdb::Decimal owed =
                value(c, QStringLiteral("select Amount from %1 where OrderNo=$1")
                             .arg(bill.kind == 2 ? QLatin1String("CKJHCheck") : QLatin1String("CKXSCheck")),
                      {bill.settles});
            bill.adjust = std::min(owed, qdb::Decimal::fromUnits(qint64(rnd() % 100), 2));
            bill.amount = std::min(owed - bill.adjust, money());
        }
        bills.push_back(bill);
    }
    const auto exact = [&] {
        QStringList tables = postedTables();
        tables.removeAll(QStringLiteral("JBGoods"));
        tables.removeAll(QStringLiteral("CKCurrStore"));
        // a delivery keeps the cost of its audit (docs/posting.md, "Which cost a
        // movement takes"): all else of it comes back
        tables.removeAll(QStringLiteral("CKXSCheck"));
        tables.removeAll(QStringLiteral("CKXSCheckDetail"));
        QStringList s = snapshot(c, tables);
        const qdb::Result d = c.query(QStringLiteral(
            "select concat_ws('/', h.OrderNo, h.CheckFlag, h.PostedFlag, h.Amount, h.PayAmount, h.AdjustAmount, d.SerialNo,"
            " d.GoodsNo, d.Quantity, d.Price, d.Amount) from CKXSCheck h join CKXSCheckDetail d on d.OrderNo=h.OrderNo"
            " order by 1"));
        for (int i = 0; i < d.rowCount(); ++i)
            s << d.value(i, 0).toString();
        const qdb::Result g = c.query(QStringLiteral("select concat_ws('/', GoodsNo, LastBuyPrice, LastBuyDate) from JBGoods order by 1"));
        for (int i = 0; i < g.rowCount(); ++i)
            s << g.value(i, 0).toString();
        const qdb::Result st = c.query(QStringLiteral("select concat_ws('/', StoreNo, GoodsNo, Quantity, LoseQty) from CKCurrStore "
                                                      "where Quantity <> 0 or LoseQty <> 0 order by 1"));
        for (int i = 0; i < st.rowCount(); ++i)
            s << st.value(i, 0).toString();
        return s;
    };
    const QStringList before = exact();
    const auto post = [&](const Bill &b, bool audit) {
        qdb::inTransaction(c, [&] {
            const Sign sign = audit ? Sign::Add : Sign::Subtract;
            switch (b.kind) {
            case 0:
                loose.UpdateCKStock(b.no, QStringLiteral("CKJHCheck"), audit ? InOut::In : InOut::Out, true, JX::Purchase,
                                    Marks::Keep, QString());
                loose.UpdateJHPay(b.no, {0, 0, audit ? 0 : 1, audit ? 1 : 0, 0}, op);
                break;
            case 1:
                loose.UpdateCKStock(b.no, QStringLiteral("CKXSCheck"), audit ? InOut::Out : InOut::In, false, JX::Sale,
                                    Marks::Keep, QString());
                loose.UpdateXSPay(b.no, {0, 0, audit ? 0 : 1, audit ? 1 : 0, 0}, op);
                break;
            default: {
                const bool pay = b.kind == 2;
                auto l = lines({QStringLiteral("PayOrderNo"), QStringLiteral("TableType"), QStringLiteral("NowCollated"),
                                QStringLiteral("Adjust")},
                               {{b.settles, 1, dv(b.amount), dv(b.adjust)}});
                const qdb::Decimal settled = b.amount + b.adjust;
                if (pay) {
                    loose.UpdateSupplierBalance(QStringLiteral("P1"), Balance::Payable, settled,
                                                audit ? Sign::Subtract : Sign::Add);
                    loose.UpdateAccountBalance(QStringLiteral("A1"), audit ? Sign::Subtract : Sign::Add, b.amount);
                    loose.WriteOffPayLines(*l, sign, audit ? Settling::New : Settling::TakenBack);
                } else {
                    loose.UpdateClientBalance(QStringLiteral("C1"), Balance::Payable, settled,
                                              audit ? Sign::Subtract : Sign::Add);
                    loose.UpdateAccountBalance(QStringLiteral("A1"), sign, b.amount);
                    loose.WriteOffReceiveLines(*l, sign, audit ? Settling::New : Settling::TakenBack);
                }
            }
            }
        });
    };
    // receipts and deliveries are audited before the payments that settle them
    std::vector<size_t> standing;
    size_t next = 0;
    while (next < bills.size() || !standing.empty()) {
        const bool audit = next < bills.size() && (standing.empty() || rnd() % 3 != 0);
        if (audit) {
            post(bills[next], true);
            standing.push_back(next++);
            if (next == 1) {
                EXPECT_NE(exact(), before) << "the first receipt changed nothing";
            }
        } else {
            post(bills[standing.back()], false);
            standing.pop_back();
        }
    }
    const QStringList after = exact();
    EXPECT_EQ(after.join(QLatin1Char('\n')).toStdString(), before.join(QLatin1Char('\n')).toStdString());
    for (const char *g : goods) {
        const qdb::Decimal drift = (cost(c, g) - 10).abs();
        EXPECT_LT(drift, 0.0001_dec) << g << " cost " << cost(c, g).toString().toStdString();
    }
}
