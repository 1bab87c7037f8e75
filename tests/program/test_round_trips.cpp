// The round trips an operator waits for from his login on, counted by the
// latency relay (tests/support/LatencyRelay.h) between the program and the
// server as a branch workstation meets them: the first action of each kind
// after the program's start and the next one, for the administrator and for
// an operator without the administrator's flag (whose purchase prices are
// shown and cost prices masked). A count is exact at any load and delay.
// Also a bill saved after another workstation changed or deleted what it
// names: what its save checks, in the save's own round trip.
#include "basedata/forms/BaseLists.h"
#include "basedata/forms/SelectGoods.h"
#include "basedata/goods/GoodsInfo.h"
#include "documents/framework/LineCalc.h"
#include "documents/framework/RootOrderBill.h"
#include "documents/framework/SelectUnit.h"
#include "shell/menu/FormRegistry.h"
#include "shell/accounts/Upgrade.h"
#include "shell/core/ProgramDir.h"
#include "shell/core/ServerConfig.h"
#include "shell/startup/Startup.h"
#include "shell/startup/UseAccount.h"
#include "tests/documents/framework/LineBillKinds.h"
#include "tests/documents/trade/TradeFixture.h"
#include "tests/program/FromLogin.h"
#include "tests/support/LatencyRelay.h"
#include "ui_TfrmUseAccount.h"

#include <QComboBox>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <future>
#include <thread>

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

// The login as the login page takes it, the program folder shipping its
// upgrade package (the build's): "下一步" reads the set's data version with
// its organisation and operators, so that after "确定" (the password checked
// in one round trip) the upgrade step finds nothing newer in none, and the
// set's opening steps read in one, the login's log line with them: two
// round trips from "确定" to the main window's reads, with the package as
// without it.
TEST_F(RoundTripTest, TheLoginReadsTheDataVersionOnce)
{
    ASSERT_TRUE(QFileInfo::exists(programFile(QStringLiteral("Upgrade.dat"))));
    // the workstation reaches the server through the relay; a registry of
    // the test's own lists its set
    QTemporaryDir dir;
    const qdb::ConnectParams p = testdb::params();
    ServerConfig relay;
    relay.server = QStringLiteral("%1,%2").arg(p.host).arg(p.port);
    relay.login = p.user;
    relay.password = p.password;
    ASSERT_TRUE(relay.write(dir.filePath(QStringLiteral("ConfigServer.ini"))));
    const QString ini = ProAndFunc::ConfigIniFile, registry = Startup().registryDatabase;
    ProAndFunc::ConfigIniFile = dir.filePath(QStringLiteral("ConfigServer.ini"));
    Startup().registryDatabase = testdb::name() + QStringLiteral("_rtreg");
    const auto restore = qScopeGuard([&] {
        DMFM.MSDB.close();
        testdb::serverExec(QStringLiteral("drop database if exists ") + Startup().registryDatabase +
                           QStringLiteral(" with (force)"));
        ProAndFunc::ConfigIniFile = ini;
        Startup().registryDatabase = registry;
        DMFM.PADOConnetion1.open(testdb::params());
    });
    ASSERT_TRUE(OpenRegistry(relay.server, relay.login, relay.password));
    EnsureRegistryTable();
    DMFM.MSDB.execute(QStringLiteral("delete from AccountInfo"));
    DMFM.MSDB.execute(QStringLiteral("insert into AccountInfo (AccountNo, AccountName, DBName, VersionFlag) "
                                     "values (1, '测试帐套', ?, ?)"),
                      {testdb::name(), kVersionFlag});
    fw::ReadAhead::dropKeptMetadata();
    TfrmRootOrder::ForgetBillTexts();
    TfrmRootBaseInfo::ForgetOpenings();

    TfrmUseAccount w;
    w.setActivePage(TfrmUseAccount::PageSelectAccount);
    w.Show();
    ASSERT_TRUE(w.dtsAccount->locate(QStringLiteral("AccountNo"), 1));
    w.ui()->suibtNext->click();
    ASSERT_EQ(w.activePage(), int(TfrmUseAccount::PageLogin)) << messages.join('|').toStdString();
    w.ui()->suicmbName->setCurrentText(QStringLiteral("系统管理员"));
    w.ui()->suidbPassWord->clear();
    const int64_t login = trips([&] { w.ui()->suibtLogin->click(); });
    ASSERT_EQ(ProAndFunc::UserName, QStringLiteral("系统管理员")) << messages.join('|').toStdString();
    const int64_t upgrade = trips([] { EXPECT_EQ(admin::UpdateOldAccount(nullptr), 1); });
    const int64_t steps = trips([] {
        RunAccountOpenSteps(true);
        fw::sharedConn().sendWaiting();
    });
    EXPECT_EQ(login, 1);
    EXPECT_EQ(upgrade, 0);
    EXPECT_EQ(steps, 1);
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

namespace {

// A bill typed while another workstation changes or deletes what its lines
// and its header name.
class StaleBillTest : public LineRoundTripTest {
protected:
    void SetUp() override
    {
        LineRoundTripTest::SetUp();
        exec(QStringLiteral("insert into JBBill (BillName, PreNo, OrderNo, BillLine, BillCount) values "
                            "('XSOrder','XD',0,0,0), ('CKXSCheck','CK',0,0,0), ('CKMove','DB',0,0,0), "
                            "('CKOtherInOut','SF',0,0,0)"));
        other.open(testdb::params());
    }
    // Goods named by nothing but the bill about to be typed.
    static void freshGoods(const QString &no)
    {
        exec(QStringLiteral("insert into JBGoods (GoodsNo, GoodsCode, GoodsName, BaseUnit, BRefPrice, SRefPrice, "
                            "StopFlag) values (?, ?, '新货', '个', 5, 6, 0) on conflict (GoodsNo) do nothing"),
             {no, no});
    }
    // The window's used lines: "goods unit/rate/unit quantity/quantity/price".
    static QString shownLines(TfrmRootOrder *f)
    {
        const qdb::DataSet &d = *f->dtsDetail;
        QStringList out;
        for (int r = 0; r < d.recordCount(); ++r) {
            const QString goods = d.valueAt(r, d.fieldIndex(QStringLiteral("GoodsNo"))).toString();
            if (goods.isEmpty())
                continue;
            QString line = goods + QLatin1Char(' ') + d.valueAt(r, d.fieldIndex(QStringLiteral("Unit"))).toString();
            for (const char *n : {"UnitRate", "UnitQuantity", "Quantity", "Price"})
                line += QLatin1Char('/') + doc::calc::plainText(qdb::Decimal::fromVariant(
                                                                    d.valueAt(r, d.fieldIndex(QLatin1String(n))))
                                                                    .value_or(qdb::Decimal()));
            out << line;
        }
        return out.join(QStringLiteral(" | "));
    }
    // The same of a stored purchase order.
    static QString storedLines(const QString &no)
    {
        return text(QStringLiteral("select string_agg(GoodsNo||' '||Unit||'/'||trim_scale(UnitRate)||'/'||"
                                   "trim_scale(UnitQuantity)||'/'||trim_scale(Quantity)||'/'||trim_scale(Price), ' | ' "
                                   "order by SerialNo) from JHOrderDetail where OrderNo=?"),
                    {no});
    }
    // Whether the bill shown was stored.
    static bool stored(TfrmRootOrder *f)
    {
        return scalar(QStringLiteral("select count(*) from ") + f->strMTableName + QStringLiteral(" where OrderNo=?"),
                      {f->dtsMain->fieldByName(QStringLiteral("OrderNo")).asString()})
                   .toInt() == 1;
    }
    // Waits (at most 30 s) until a session of the test's database waits as
    // condition says (on pg_stat_activity).
    static void waitForSession(qdb::Connection &c, const char *condition)
    {
        for (int i = 0; i < 3000; ++i) {
            if (c.scalar(QStringLiteral("select count(*) from pg_stat_activity where datname=current_database() and ") +
                         QLatin1String(condition))
                    .toInt() > 0)
                return;
            QThread::msleep(10);
        }
        ADD_FAILURE() << "no session " << condition;
    }

    qdb::Connection other; // another workstation
};

const QString kGoodsChanged = QStringLiteral("以下商品已在其他工作站修改，请核对后重新保存：\n");
const QString kRecordsGone = QStringLiteral("以下资料已在其他工作站删除，单据不能保存，请重新选择：\n");

} // namespace

// A purchase order of four lines typed while another workstation changes
// what the lines took from their goods: the save refuses, in its own round
// trip, what no longer holds, names the lines concerned and puts back what
// it can (only those lines: G3, non-discount from the start with a price
// typed, keeps it); the next save stores the bill. A change no line depends
// on is saved at once, in the save's two round trips.
TEST_F(StaleBillTest, TheSaveChecksTheLinesAgainstTheGoodsAsTheyStand)
{
    ASSERT_TRUE(StartAndLogIn(QStringLiteral("系统管理员")));
    TfrmRootOrderBill *f = openKind(QStringLiteral("frmBuyOrder"));
    ASSERT_NE(f, nullptr);
    const QString typed = QStringLiteral("G1 个/1/2/2/20.5 | G2 盒/6/2/12/11.66666667 | G3 个/1/1/1/20.5 | %1 个/1/1/1/5");
    const struct {
        const char *change; // at the other workstation (%1: goods only this bill names)
        QString told;       // the save's refusal; empty: stored at once
        QString shown;      // the lines after the refusal
        bool storedNext;    // the next save stores them
    } cases[] = {
        {"delete from JBGoods where GoodsNo='%1'", kRecordsGone + QStringLiteral("第4行 商品[%1]新货"), typed, false},
        {"update JBGoods set SmallUnit=null, SmallUnitQty=null where GoodsNo='G2'",
         kGoodsChanged + QStringLiteral("第2行 [G2]扳手：已没有单位“盒”，已改回“个”"),
         QStringLiteral("G1 个/1/2/2/20.5 | G2 个/1/12/12/11.66666667 | G3 个/1/1/1/20.5 | %1 个/1/1/1/5"), true},
        {"update JBGoods set SmallUnitQty=12 where GoodsNo='G2'",
         kGoodsChanged + QStringLiteral("第2行 [G2]扳手：单位“盒”的换算率已由6改为12"),
         QStringLiteral("G1 个/1/2/2/20.5 | G2 盒/12/1/12/11.66666667 | G3 个/1/1/1/20.5 | %1 个/1/1/1/5"), true},
        {"update JBGoods set MaxBPrice=10 where GoodsNo='G1'",
         kGoodsChanged + QStringLiteral("第1行 [G1]螺丝刀：价格大于最高进价,最高进价为：10"), typed, true},
        {"update JBGoods set DiscountFlag=1 where GoodsNo='G1'",
         kGoodsChanged + QStringLiteral("第1行 [G1]螺丝刀：已设为非折扣商品，折扣已改回100"),
         QStringLiteral("G1 个/1/2/2/12 | G2 盒/6/2/12/11.66666667 | G3 个/1/1/1/20.5 | %1 个/1/1/1/5"), true},
        {"update JBGoods set MaxBPrice=50 where GoodsNo='G1'", {}, typed, true},
        {"update JBGoods set BigUnit='箱', BigUnitQty=4, SUBRefPrice=80 where GoodsNo='G2'", {}, typed, true},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.change);
        // the goods as the bill is begun
        exec(QStringLiteral("update JBGoods set MaxBPrice=30, DiscountFlag=0 where GoodsNo='G1'"));
        exec(QStringLiteral("update JBGoods set SmallUnit='盒', SmallUnitQty=6, SUBRefPrice=70, BigUnit=null, "
                            "BigUnitQty=null where GoodsNo='G2'"));
        exec(QStringLiteral("update JBGoods set DiscountFlag=1 where GoodsNo='G3'"));
        const QString fresh = QStringLiteral("N%1").arg(++n);
        const auto named = [&fresh](QString t) { return t.replace(QStringLiteral("%1"), fresh); };
        freshGoods(fresh);
        newBill(f);
        setCell(f, 0, "GoodsCode", QStringLiteral("G1"));
        setCell(f, 0, "Quantity", 2);
        setCell(f, 0, "Price", QStringLiteral("20.5"));
        setCell(f, 1, "GoodsCode", QStringLiteral("G2"));
        setCell(f, 1, "Unit", QStringLiteral("盒"));
        setCell(f, 1, "UnitQuantity", 2);
        setCell(f, 2, "GoodsCode", QStringLiteral("G3"));
        setCell(f, 2, "Price", QStringLiteral("20.5"));
        setCell(f, 3, "GoodsCode", fresh);
        ASSERT_EQ(shownLines(f), named(typed));
        other.execute(named(QString::fromUtf8(c.change)));

        messages.clear();
        const int64_t saving = trips([&] { f->bSave->trigger(); });
        if (c.told.isEmpty()) {
            EXPECT_EQ(messages, QStringList());
            EXPECT_EQ(saving, 2);
            EXPECT_EQ(storedLines(f->dbOrderNo->text()), named(typed));
            continue;
        }
        // refused: nothing stored, the lines concerned named and put back
        // (the number, the save, its rollback, the read of what changed,
        // the failure's log line)
        EXPECT_EQ(messages, QStringList{named(c.told)});
        EXPECT_EQ(saving, 5);
        EXPECT_FALSE(stored(f));
        EXPECT_EQ(shownLines(f), named(c.shown));
        messages.clear();
        const int64_t again = trips([&] { f->bSave->trigger(); });
        if (c.storedNext) {
            EXPECT_EQ(messages, QStringList());
            EXPECT_EQ(again, 2);
            EXPECT_EQ(storedLines(f->dbOrderNo->text()), named(c.shown));
        } else {
            EXPECT_EQ(messages, QStringList{named(c.told)});
            EXPECT_FALSE(stored(f));
            f->bCancel->trigger();
        }
    }
    closing(f);
}

// In every kind of bill the issue met it in, a save whose line or header
// names a record deleted at another workstation since it was chosen is
// refused, naming it, and nothing is stored.
TEST_F(StaleBillTest, NoBillIsStoredNamingARecordDeletedMeanwhile)
{
    ASSERT_TRUE(StartAndLogIn(QStringLiteral("系统管理员")));
    const struct {
        const char *kind;
        const char *deleted; // at the other workstation
        // the header's key and name columns that name the record deleted,
        // and their values (goods: none, named by the second line)
        const char *key, *keyValue, *name, *nameValue;
        const char *told;
    } cases[] = {
        {"frmBuyOrder", "delete from JBGoods where GoodsNo='N1'", nullptr, nullptr, nullptr, nullptr, "第2行 商品[N1]新货"},
        {"frmCKJHOrder", "delete from JBGoods where GoodsNo='N1'", nullptr, nullptr, nullptr, nullptr, "第2行 商品[N1]新货"},
        {"frmSaleOrder", "delete from JBGoods where GoodsNo='N1'", nullptr, nullptr, nullptr, nullptr, "第2行 商品[N1]新货"},
        {"frmCKXSOrder", "delete from JBGoods where GoodsNo='N1'", nullptr, nullptr, nullptr, nullptr, "第2行 商品[N1]新货"},
        {"frmCKMove", "delete from JBGoods where GoodsNo='N1'", nullptr, nullptr, nullptr, nullptr, "第2行 商品[N1]新货"},
        {"frmBuyOrder", "delete from JBSupplier where SupplierNo='NP'", "SupplierNo", "NP", "SupplierName", "新供应商",
         "供应商“新供应商”"},
        {"frmSaleOrder", "delete from JBClient where ClientNo='NC'", "ClientNo", "NC", "ClientName", "新客户",
         "客户“新客户”"},
        {"frmCKMove", "delete from JBStore where StoreNo='NS'", "InStoreNo", "NS", "InStoreName", "新仓库",
         "仓库“新仓库”"},
        // a type named by no bill yet, deleted from its list while the bill is typed
        {"frmCKOtherInOut", "delete from JBSTInOutType where STInOutTypeNo=91", "InOutTypeNo", "91", "InOutTypeName",
         "临时入库", "收发货类型“临时入库”"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.kind) + ": " + c.deleted);
        freshGoods(QStringLiteral("N1"));
        exec(QStringLiteral("insert into JBSupplier (SupplierNo, SupplierCode, SupplierName, StopFlag) values "
                            "('NP', 'NP', '新供应商', 0) on conflict do nothing"));
        exec(QStringLiteral("insert into JBClient (ClientNo, ClientCode, ClientName, StopFlag) values "
                            "('NC', 'NC', '新客户', 0) on conflict do nothing"));
        exec(QStringLiteral("insert into JBStore (StoreNo, StoreCode, StoreName, StopFlag) values "
                            "('NS', 'NS', '新仓库', 0) on conflict do nothing"));
        exec(QStringLiteral("insert into JBSTInOutType (STInOutTypeNo, Name, InOutFlag) values (91, '临时入库', 0) "
                            "on conflict do nothing"));
        TfrmRootOrderBill *f = openKind(QLatin1String(c.kind));
        ASSERT_NE(f, nullptr);
        newBill(f);
        if (qdb::Field *direction = f->dtsMain->findField(QStringLiteral("InOutFlag")))
            direction->setValue(0); // (an other receipt)
        if (c.key) {
            // as the header's picker chose it
            const qdb::FieldEventsOff quiet(*f->dtsMain, {c.name});
            f->dtsMain->fieldByName(QLatin1String(c.key)).setValue(QString::fromUtf8(c.keyValue));
            f->dtsMain->fieldByName(QLatin1String(c.name)).setValue(QString::fromUtf8(c.nameValue));
        }
        setCell(f, 0, "GoodsCode", QStringLiteral("G1"));
        setCell(f, 1, "GoodsCode", QStringLiteral("N1"));
        other.execute(QLatin1String(c.deleted));
        messages.clear();
        f->bSave->trigger();
        EXPECT_EQ(messages, QStringList{kRecordsGone + QString::fromUtf8(c.told)});
        EXPECT_FALSE(stored(f));
        EXPECT_TRUE(f->bSave->isEnabled());
        f->bCancel->trigger();
        closing(f);
    }
}

// A save and a delete at another workstation of goods the bill names, at the
// same time: whichever comes first, not both succeed. A delete not yet
// committed holds the save until it is, and the save then finds the goods
// gone; a save that locked the goods first holds the delete until it has
// committed, and the delete's guard then finds the bill.
TEST_F(StaleBillTest, ASaveAndADeleteOfWhatItNamesDoNotBothSucceed)
{
    ASSERT_TRUE(StartAndLogIn(QStringLiteral("系统管理员")));
    TfrmRootOrderBill *f = openKind(QStringLiteral("frmBuyOrder"));
    ASSERT_NE(f, nullptr);
    const auto typeBill = [&] {
        freshGoods(QStringLiteral("N1"));
        newBill(f);
        setCell(f, 0, "GoodsCode", QStringLiteral("G1"));
        setCell(f, 1, "GoodsCode", QStringLiteral("N1"));
        messages.clear();
    };

    // the delete first: the save waits for it, then refuses
    typeBill();
    std::promise<void> deleting;
    std::thread first([&] {
        qdb::Connection b;
        b.open(testdb::params());
        b.begin();
        b.execute(QStringLiteral("delete from JBGoods where GoodsNo='N1'"));
        deleting.set_value();
        waitForSession(b, "wait_event_type='Lock'");
        b.commit();
    });
    deleting.get_future().wait();
    f->bSave->trigger();
    first.join();
    EXPECT_EQ(messages, QStringList{kRecordsGone + QStringLiteral("第2行 商品[N1]新货")});
    EXPECT_FALSE(stored(f));
    f->bCancel->trigger();

    // the save first: its header's insert (after the goods were locked) waits
    // until a delete waits for a lock, then commits
    exec(QStringLiteral("create function stale_bill_wait() returns trigger language plpgsql as $$ begin "
                        "for i in 1..3000 loop perform pg_stat_clear_snapshot(); exit when exists (select 1 from "
                        "pg_stat_activity where datname=current_database() and wait_event_type='Lock'); "
                        "perform pg_sleep(0.01); end loop; "
                        "return null; end $$"));
    exec(QStringLiteral("create trigger stale_bill_wait after insert on JHOrder for each statement "
                        "execute function stale_bill_wait()"));
    struct Drop {
        ~Drop()
        {
            exec(QStringLiteral("drop trigger if exists stale_bill_wait on JHOrder"));
            exec(QStringLiteral("drop function if exists stale_bill_wait()"));
        }
    } drop;
    typeBill();
    QString refused;
    std::thread second([&] {
        qdb::Connection b;
        b.open(testdb::params());
        waitForSession(b, "wait_event='PgSleep'");
        try {
            b.execute(QStringLiteral("delete from JBGoods where GoodsNo='N1'"));
        } catch (const qdb::DbError &e) {
            refused = e.message();
        }
    });
    f->bSave->trigger();
    second.join();
    EXPECT_EQ(messages, QStringList());
    EXPECT_TRUE(stored(f));
    EXPECT_TRUE(refused.startsWith(QStringLiteral("该记录已被单据"))) << refused.toStdString();
    EXPECT_EQ(text(QStringLiteral("select count(*) from JBGoods where GoodsNo='N1'")), QStringLiteral("1"));
    closing(f);
}

// The cost price's factor changed in the set's options at another
// workstation: the bill being typed is stored as it shows (its prices were
// the operator's to see), the next bill takes the new factor, its goods code
// still one round trip.
TEST_F(StaleBillTest, ACostFactorChangedElsewhereCountsFromTheNextBill)
{
    ASSERT_TRUE(StartAndLogIn(QStringLiteral("系统管理员")));
    qdb::ConnectParams p = testdb::params();
    p.database = testdb::createEmptyDatabase(QStringLiteral("costfactor"));
    DMFM.MSDB.open(p);
    DMFM.MSDB.execute(QStringLiteral("create table AccountInfo (AccountNo integer primary key, CPriceX numeric(12,6), "
                                     "CPriceY numeric(12,6))"));
    DMFM.MSDB.execute(QStringLiteral("insert into AccountInfo values (7, 1.5, 1)"));
    struct Restore {
        int account = ProAndFunc::AccountNo;
        ~Restore()
        {
            ProAndFunc::AccountNo = account;
            ProAndFunc::BuyPriceType = 0;
            ProAndFunc::CPriceX = ProAndFunc::CPriceY = QVariant();
            DMFM.MSDB.close();
        }
    } restore;
    // as the login read the options
    ProAndFunc::AccountNo = 7;
    ProAndFunc::BuyPriceType = 3;
    ProAndFunc::CPriceX = QStringLiteral("1.5");

    TfrmRootOrderBill *f = openKind(QStringLiteral("frmBuyOrder"));
    ASSERT_NE(f, nullptr);
    newBill(f);
    setCell(f, 0, "GoodsCode", QStringLiteral("G1"));
    EXPECT_EQ(shownLines(f), QStringLiteral("G1 个/1/1/1/10.875"));
    qdb::Connection registry; // the other workstation's options dialog
    registry.open(p);
    registry.execute(QStringLiteral("update AccountInfo set CPriceX=2 where AccountNo=7"));
    messages.clear();
    f->bSave->trigger();
    EXPECT_EQ(messages, QStringList());
    EXPECT_EQ(storedLines(f->dbOrderNo->text()), QStringLiteral("G1 个/1/1/1/10.875"));

    newBill(f);
    EXPECT_EQ(trips([&] { setCell(f, 0, "GoodsCode", QStringLiteral("G1")); }), 1);
    EXPECT_EQ(shownLines(f), QStringLiteral("G1 个/1/1/1/14.5"));
    f->bCancel->trigger();
    closing(f);
}
