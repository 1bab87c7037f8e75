// The round trips an operator waits for from his login on, counted by the
// latency relay (tests/support/LatencyRelay.h) between the program and the
// server as a branch workstation meets them: the first action of each kind
// after the program's start and the next one, for the administrator and for
// an operator without the administrator's flag (whose purchase prices are
// shown and cost prices masked). A count is exact at any load and delay.
#include "basedata/forms/BaseLists.h"
#include "basedata/forms/SelectGoods.h"
#include "basedata/goods/GoodsInfo.h"
#include "documents/framework/RootOrderBill.h"
#include "documents/framework/SelectUnit.h"
#include "shell/menu/FormRegistry.h"
#include "shell/startup/Startup.h"
#include "tests/documents/framework/LineBillKinds.h"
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
        int64_t order[2], orderClose, code[2], quantity[2], save[2], goods[2], clients[2], picker[2], search[2];
        bool operator==(const Counts &) const = default;
    };
    friend void PrintTo(const Counts &c, std::ostream *os)
    {
        *os << "order " << c.order[0] << '/' << c.order[1] << " close " << c.orderClose << ", goods code "
            << c.code[0] << '/' << c.code[1] << ", quantity " << c.quantity[0] << '/' << c.quantity[1] << ", save "
            << c.save[0]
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

    // The lines of enterTwoLines, the goods code and the quantity of each
    // line counted.
    static void typeTwoLines(TfrmRootOrder *f, int64_t code[2], int64_t quantity[2])
    {
        type(child(f, "suidbSupplier"), QStringLiteral("0001"));
        type(child(f, "suidbStoreName"), QStringLiteral("001"));
        const char *goods[] = {"G1", "G2"};
        const int quantities[] = {10, 8};
        for (int i = 0; i < 2; ++i) {
            code[i] = trips([&] { setCell(f, i, "GoodsCode", QLatin1String(goods[i])); });
            quantity[i] = trips([&] { setCell(f, i, "Quantity", quantities[i]); });
        }
        EXPECT_EQ(trips([&] { setCell(f, 1, "Price", 30); }), 0);
    }

    Counts run(QStringList &prices)
    {
        Counts c{};
        for (int i = 0; i < 2; ++i) {
            TfrmBuyOrder *order = nullptr;
            c.order[i] = opening(order);
            c.orderClose = closing(order);
        }
        // two new orders saved in one window, the lines of the first typed
        // as counted: a goods code, then a quantity, on its first line and
        // on its second
        TfrmBuyOrder *order = open<TfrmBuyOrder>();
        for (int i = 0; i < 2; ++i) {
            order->bAdd->trigger();
            if (i == 0)
                typeTwoLines(order, c.code, c.quantity);
            else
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
    const Counts expected{{2, 1}, 1, {1, 1}, {0, 0}, {2, 2}, {2, 1}, {2, 1}, {2, 2}, {1, 1}};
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
    const Counts expected{{2, 1}, 1, {1, 1}, {0, 0}, {2, 2}, {2, 1}, {2, 1}, {2, 2}, {1, 1}};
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

// The set's opening steps after the login (those the main window waits for,
// then the others once it is painted): nothing of the user reports is sent
// there; their set-up waits for the first user report opened.
TEST_F(RoundTripTest, TheSetsOpeningStepsSendNothingForTheUserReports)
{
    ASSERT_TRUE(StartAndLogIn(QStringLiteral("系统管理员")));
    EXPECT_EQ(trips([] {
                  RunAccountOpenSteps(true);
                  RunDeferredAccountOpenSteps();
              }),
              0);
}

namespace {

// Typing lines in the documents of the other areas, and in every document
// kind with goods lines.
class LineRoundTripTest : public RoundTripTest {
protected:
    void SetUp() override
    {
        RoundTripTest::SetUp();
        // G2 also counted in boxes of 6, G3 scanned by its barcode
        exec("update JBGoods set SmallUnit='盒', SmallUnitQty=6, SUBRefPrice=70, SUSRefPrice=80 where GoodsNo='G2'");
        exec("update JBGoods set BarCode='6900003' where GoodsNo='G3'");
        handlers[QStringLiteral("frmSelectUnit")] = [](TfrmRoot &) {}; // the typed unit decides
    }
    TfrmRootOrderBill *openKind(const QString &name)
    {
        auto *f = qobject_cast<TfrmRootOrderBill *>(FormRegistry::global().create(name, host.get()));
        if (f)
            f->Show();
        return f;
    }
    // A new bill with its party and stores where its header has them.
    static void newBill(TfrmRootOrder *f)
    {
        f->bAdd->trigger();
        const std::pair<const char *, const char *> header[] = {
            {"SupplierNo", "P1"}, {"ClientNo", "C1"}, {"StoreNo", "S1"}, {"OutStoreNo", "S1"}, {"InStoreNo", "S2"}};
        for (const auto &[field, value] : header)
            if (qdb::Field *h = f->dtsMain->findField(QLatin1String(field)))
                h->setValue(QLatin1String(value));
    }
    // The unit dialog by itself, opened and left as a unit change opens it:
    // a window's opening (its rights, its log line) and its closing line.
    int64_t unitDialog()
    {
        return trips([&] {
            TfrmSelectUnit dialog(host.get());
            FormServices::RunModal(dialog);
        });
    }
    static bool editable(TfrmRootOrder *f, const char *field)
    {
        const int c = f->dbgDetail->columnByField(QLatin1String(field));
        return c >= 0 && !f->dbgDetail->column(c).readOnly && !f->dbgDetail->isColumnHidden(c);
    }
};

} // namespace

// A goods code typed on the first and on the second line of a new bill in a
// document kind of each area with typed goods lines, each from a fresh login:
// the goods' one read, and nothing for the quantity (the purchase order is
// the run above, for both operators).
TEST_F(LineRoundTripTest, ALineTypedInEachArea)
{
    for (const char *kind : {"frmSaleOrder", "frmCKCheck", "frmSCTakeMaterial"}) {
        SCOPED_TRACE(kind);
        ASSERT_TRUE(StartAndLogIn(QStringLiteral("系统管理员")));
        TfrmRootOrderBill *f = openKind(QLatin1String(kind));
        ASSERT_NE(f, nullptr);
        newBill(f);
        int64_t code[2], quantity[2];
        const char *goods[] = {"G1", "G2"};
        for (int i = 0; i < 2; ++i) {
            code[i] = trips([&] { setCell(f, i, "GoodsCode", QLatin1String(goods[i])); });
            quantity[i] = trips([&] { setCell(f, i, editable(f, "Quantity") ? "Quantity" : "RealQuantity", 4); });
        }
        EXPECT_EQ(f->dtsDetail->valueAt(1, f->dtsDetail->fieldIndex(QStringLiteral("GoodsNo"))).toString(),
                  QStringLiteral("G2"));
        EXPECT_EQ(std::to_string(code[0]) + '/' + std::to_string(code[1]) + ' ' + std::to_string(quantity[0]) + '/' +
                      std::to_string(quantity[1]),
                  "1/1 0/0");
        f->bCancel->trigger();
        closing(f);
    }
}

// Every document kind with goods lines: a goods code typed or a barcode
// scanned is one round trip at most, a change of quantity, price, discount,
// unit or amount on the line none.
TEST_F(LineRoundTripTest, EveryGoodsLineTakesItsGoodsInOneRoundTripAndItsChangesInNone)
{
    ASSERT_TRUE(StartAndLogIn(QStringLiteral("系统管理员")));
    int walked = 0;
    for (const QString &name : LineBillKinds(host.get())) {
        TfrmRootOrderBill *f = openKind(name);
        ASSERT_NE(f, nullptr);
        newBill(f);
        if (!editable(f, "GoodsCode") || f->dbgDetail->isReadOnly()) {
            f->bCancel->trigger();
            closing(f);
            continue;
        }
        ++walked;
        QStringList counted; // what each action took
        bool over = false;
        const auto count = [&](const QString &what, int64_t most, const std::function<void()> &act) {
            const int64_t n = trips(act);
            counted << what + QLatin1Char('=') + QString::number(n);
            over = over || n > most;
        };
        count(QStringLiteral("code"), 1, [&] { setCell(f, 0, "GoodsCode", QStringLiteral("G2")); });
        const std::pair<const char *, int> changes[] = {
            {"Quantity", 3},  {"RealQuantity", 5}, {"UnitQuantity", 2}, {"Price", 13},     {"OrigPrice", 14},
            {"Discount", 90}, {"UnitPrice", 20},   {"BuyAmount", 100},  {"SaleAmount", 100}, {"Amount", 120},
            {"TaxRate", 13},  {"CKAmount", 50},    {"CkNPrice", 11}};
        for (const auto &[field, value] : changes)
            if (editable(f, field))
                count(QLatin1String(field), 0, [&] { setCell(f, 0, field, value); });
        if (editable(f, "Unit"))
            count(QStringLiteral("Unit"), unitDialog(), [&] { setCell(f, 0, "Unit", QStringLiteral("盒")); });
        if (f->N18->isVisible()) {
            f->N18->trigger();
            count(QStringLiteral("scan"), 1, [&] {
                f->suiEdtBarcodeQty->setText(QStringLiteral("2"));
                f->suiEdtBarcode->setText(QStringLiteral("6900003"));
                f->suiEdtBarcodeKeyPress();
            });
        }
        EXPECT_FALSE(over) << name.toStdString() << ": " << counted.join(QLatin1Char(' ')).toStdString();
        f->bCancel->trigger();
        closing(f);
    }
    EXPECT_GT(walked, 15);
}

// A stored bill's lines: the facts of their goods come with the bill, so
// that changing them waits for no server either.
TEST_F(LineRoundTripTest, AStoredBillsLinesChangeWithoutTheServer)
{
    ASSERT_TRUE(StartAndLogIn(QStringLiteral("系统管理员")));
    TfrmBuyOrder *f = open<TfrmBuyOrder>();
    f->bAdd->trigger();
    enterTwoLines(f);
    f->bSave->trigger();
    const QString no = f->dbOrderNo->text();
    closing(f);
    TfrmBuyOrder *s = nullptr;
    EXPECT_EQ(trips([&] { s = open<TfrmBuyOrder>(no); }), 1);
    s->bEdit->trigger();
    const struct {
        int row;
        const char *field;
        QVariant value;
        int64_t trips; // the unit: the dialog's own
    } changes[] = {{0, "Quantity", 12, 0}, {1, "Price", 31, 0}, {1, "Discount", 90, 0},
                   {1, "Unit", QStringLiteral("盒"), unitDialog()}};
    for (const auto &c : changes)
        EXPECT_EQ(trips([&] { setCell(s, c.row, c.field, c.value); }), c.trips) << c.field;
    EXPECT_EQ(s->dtsDetail->valueAt(1, s->dtsDetail->fieldIndex(QStringLiteral("Unit"))).toString(), QStringLiteral("盒"));
    s->bCancel->trigger();
    closing(s);
}

// Whatever the price options, the default price comes with the goods' read:
// the party's last price and price level in its statement, the cost price's
// factor with the set's options.
TEST_F(LineRoundTripTest, EveryPriceOptionTakesTheGoodsInOneRoundTrip)
{
    ASSERT_TRUE(StartAndLogIn(QStringLiteral("系统管理员")));
    ProAndFunc::CPriceX = ProAndFunc::CPriceY = QStringLiteral("1.1");
    const struct {
        const char *kind;
        int *option;
        int value;
    } cases[] = {{"frmBuyOrder", &ProAndFunc::BuyPriceType, 1},   {"frmBuyOrder", &ProAndFunc::BuyPriceType, 2},
                 {"frmBuyOrder", &ProAndFunc::BuyPriceType, 3},   {"frmSaleOrder", &ProAndFunc::SGetPriceType, 1},
                 {"frmSaleOrder", &ProAndFunc::SGetPriceType, 2}, {"frmSaleOrder", &ProAndFunc::SGetPriceType, 3},
                 {"frmSaleOrder", &ProAndFunc::SGetPriceType, 4}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.value));
        *c.option = c.value;
        TfrmRootOrderBill *f = openKind(QLatin1String(c.kind));
        ASSERT_NE(f, nullptr);
        newBill(f);
        EXPECT_EQ(trips([&] { setCell(f, 0, "GoodsCode", QStringLiteral("G1")); }), 1);
        *c.option = 0;
        f->bCancel->trigger();
        closing(f);
    }
    ProAndFunc::CPriceX = ProAndFunc::CPriceY = QVariant();
}
