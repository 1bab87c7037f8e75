// The round trips an operator waits for from his login on, counted by the
// latency relay (tests/support/LatencyRelay.h) between the program and the
// server as a branch workstation meets them: the first action of each kind
// after the program's start and the next one, for the administrator and for
// an operator without the administrator's flag (whose purchase prices are
// shown and cost prices masked). A count is exact at any load and delay.
#include "basedata/forms/BaseLists.h"
#include "basedata/forms/SelectGoods.h"
#include "basedata/goods/GoodsInfo.h"
#include "tests/documents/trade/TradeFixture.h"
#include "tests/program/FromLogin.h"
#include "tests/support/LatencyRelay.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

class RoundTripTest : public TradeTest {
protected:
    void SetUp() override
    {
        // every connection of the program through the relay (20 ms a round
        // trip: a pipeline is never taken for two by a slow client)
        static const int port = [] {
            const qdb::ConnectParams direct = testdb::params();
            return latency::startRelay(direct.host, direct.port, 20);
        }();
        testdb::routeThrough(port);
        TradeTest::SetUp();
        // 李四 may open the purchase orders and the goods and clients lists,
        // enter and save orders, and see purchase prices, not cost prices
        exec("delete from XTOPRight where UserNo='301'");
        exec("delete from JBUser where UserNo='301'");
        exec("insert into JBUser (UserNo, UserCode, UserName, Password, StopFlag, SystemFlag)"
             " values ('301','ls','李四','',0,0)");
        exec("insert into XTOPRight (UserNo, ModuleId, RightTypeNo) select '301', m.ModuleId, r.RightTypeNo"
             " from XTModule m, XTSysRight r where m.ModuleNo in ('frmBuyOrder','frmGoodsInfo','frmClientInfo')"
             " and r.AsRightName in ('bView','bAdd','bEdit')"
             " union all select '301', m.ModuleId, r.RightTypeNo from XTModule m, XTSysRight r"
             " where m.ModuleNo='BPriceView' and r.AsRightName='bView'");
        exec("update JBGoods set CostPrice=7.25, BRefPrice=12");
    }

    // The round trips fn makes; a window's closing log line, sent without
    // waiting for its answer, is counted with the action that sent it.
    template <class Fn> static int64_t trips(Fn &&fn)
    {
        const latency::RoundTrips rt;
        fn();
        settle();
        return rt.taken();
    }
    template <class F> int64_t opening(F *&f)
    {
        return trips([&] {
            f = new F(host.get());
            f->Show();
        });
    }
    static int64_t closing(TfrmRoot *f)
    {
        return trips([&] {
            f->Close();
            settle();
        });
    }

    // What one operator's actions cost, first and second of each kind.
    struct Counts {
        int64_t order[2], orderClose, save[2], goods[2], clients[2], picker[2], search[2];
        bool operator==(const Counts &) const = default;
    };
    friend void PrintTo(const Counts &c, std::ostream *os)
    {
        *os << "order " << c.order[0] << '/' << c.order[1] << " close " << c.orderClose << ", save " << c.save[0]
            << '/' << c.save[1] << ", goods " << c.goods[0] << '/' << c.goods[1] << ", clients " << c.clients[0] << '/'
            << c.clients[1] << ", picker " << c.picker[0] << '/' << c.picker[1] << ", search " << c.search[0] << '/'
            << c.search[1];
    }

    // The prices of the goods list as shown: cost, purchase.
    QStringList goodsPrices(TfrmGoodsInfo *f)
    {
        qdb::DataSet &ds = *f->dtsBaseData;
        return {ds.fieldByName(QStringLiteral("CostPrice")).displayText(),
                ds.fieldByName(QStringLiteral("BRefPrice")).displayText()};
    }

    Counts run(QStringList &prices)
    {
        Counts c{};
        for (int i = 0; i < 2; ++i) {
            TfrmBuyOrder *order = nullptr;
            c.order[i] = opening(order);
            c.orderClose = closing(order);
        }
        // two new orders saved in one window
        TfrmBuyOrder *order = open<TfrmBuyOrder>();
        for (int i = 0; i < 2; ++i) {
            order->bAdd->trigger();
            enterTwoLines(order);
            c.save[i] = trips([&] { order->bSave->trigger(); });
            EXPECT_FALSE(order->bSave->isEnabled()) << messages.join(QLatin1Char('|')).toStdString();
        }
        closing(order);
        for (int i = 0; i < 2; ++i) {
            TfrmGoodsInfo *goods = nullptr;
            c.goods[i] = opening(goods);
            prices = goodsPrices(goods);
            closing(goods);
            TfrmClientInfo *clients = nullptr;
            c.clients[i] = opening(clients);
            closing(clients);
        }
        // the goods picker opened, a code fragment of two characters looked
        // for, then another
        for (int i = 0; i < 2; ++i) {
            TfrmSelectGoods *picker = nullptr;
            c.picker[i] = trips([&] {
                picker = new TfrmSelectGoods(nullptr);
                picker->Show();
            });
            picker->suicmbSelectType->setCurrentIndex(0);
            picker->suiCodeWhere->setText(i == 0 ? QStringLiteral("10") : QStringLiteral("G1"));
            c.search[i] = trips([&] { picker->siobtQuery->click(); });
            EXPECT_EQ(picker->dtsSelect->recordCount(), 1);
            delete picker;
        }
        return c;
    }
};

} // namespace

// The administrator: a window opens in one round trip (the first of a
// document or a list in two: the texts of its rows are learnt from the
// first), its closing log line goes without being waited for, a bill is saved
// in two (the number, then everything else with the COMMIT) from the first
// save on, and the picker's first search costs one as every other (the
// picker opens in two: its metadata and type tree, then its first page).
TEST_F(RoundTripTest, TheAdministratorFromHisLogin)
{
    ASSERT_TRUE(StartAndLogIn(QStringLiteral("系统管理员")));
    QStringList prices;
    const Counts counts = run(prices);
    const Counts expected{{2, 1}, 1, {2, 2}, {2, 1}, {2, 1}, {2, 2}, {1, 1}};
    EXPECT_EQ(counts, expected);
    EXPECT_EQ(prices, (QStringList{QStringLiteral("7.25"), QStringLiteral("12")}));
}

// An operator without the flag: the same counts, his masks as his rights
// say; a right taken from him at another workstation shows at his next
// window, still in its one round trip.
TEST_F(RoundTripTest, AnOperatorWithoutTheFlagFromHisLogin)
{
    ASSERT_TRUE(StartAndLogIn(QStringLiteral("李四")));
    QStringList prices;
    const Counts counts = run(prices);
    const Counts expected{{2, 1}, 1, {2, 2}, {2, 1}, {2, 1}, {2, 2}, {1, 1}};
    EXPECT_EQ(counts, expected);
    EXPECT_EQ(prices, (QStringList{QStringLiteral("******"), QStringLiteral("12")}));

    qdb::Connection other; // another workstation
    other.open(testdb::params());
    other.execute(QStringLiteral("delete from XTOPRight where UserNo='301' and ModuleId="
                                 "(select ModuleId from XTModule where ModuleNo='BPriceView')"));
    TfrmGoodsInfo *goods = nullptr;
    EXPECT_EQ(opening(goods), 1);
    EXPECT_EQ(goodsPrices(goods), (QStringList{QStringLiteral("******"), QStringLiteral("******")}));
    closing(goods);
    // made administrator there: everything shows at his next window
    other.execute(QStringLiteral("update JBUser set SystemFlag=1 where UserNo='301'"));
    EXPECT_EQ(opening(goods), 1);
    EXPECT_EQ(goodsPrices(goods), (QStringList{QStringLiteral("7.25"), QStringLiteral("12")}));
    EXPECT_TRUE(IsSystemAdmin(ProAndFunc::UserCode));
    closing(goods);
}
