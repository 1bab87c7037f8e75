// What an operator waits for from his login on, at a branch's distance from
// the server (QUENDO_BENCH_RTT_MS, bench/support/Latency.h): in every
// repetition the program starts afresh and he logs in (not timed), then the
// first and the second action of each kind are timed: the purchase order
// window opened on a 30-line order, a new 30-line order saved, the goods list
// (100,000 goods) and the clients list (10,000 clients) opened, the goods
// picker opened and two digits of a code looked for (some 1,900 goods, the
// first page of 30 read). Each against its bare statements (the same rows
// read, or the same rows written with the COMMIT, in one round trip: the
// least a distant server allows), the bare side in turns before and after
// the actions; the picker's opening has none. Argument 0: the administrator;
// 1: an operator without the administrator's flag (purchase prices shown,
// cost prices masked).
//
// Counters: <action>_1_ms, <action>_2_ms (first, second; medians),
// <action>_bare_ms, and with the relay <action>_1_rt, <action>_2_rt,
// <action>_bare_rt; the closing of a window is not timed (its log line is
// not waited for) and its round trip not counted.
#include "basedata/forms/BaseLists.h"
#include "basedata/forms/SelectGoods.h"
#include "basedata/goods/GoodsInfo.h"
#include "bench/support/Latency.h"
#include "bench/support/ModuleArea.h"
#include "bench/support/Paired.h"
#include "documents/trade/BuyOrder.h"
#include "platform/db/DataSet.h"
#include "platform/db/Dialect.h"
#include "platform/ui/DBGrid.h"
#include "shell/core/Messages.h"
#include "tests/program/FromLogin.h"
#include "tests/support/TestDb.h"

#include <QComboBox>
#include <QPixmap>
#include <QLineEdit>
#include <QPushButton>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>

namespace {

qdb::Connection &db() { return DMFM.PADOConnetion1; }

const int kGoods = 100000, kClients = 10000, kLines = 30;

QString goodsCode(int i) { return QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')); }

// Types a value into a line's cell as the grid does.
void setCell(TfrmRootOrder *f, int row, const char *field, const QVariant &v)
{
    qui::TDBGrid *g = f->dbgDetail;
    g->model()->setData(g->model()->index(row, g->columnByField(QLatin1String(field))), v);
}

// A new order of 30 lines entered in the window (not timed): the supplier
// and the store set, each line's goods typed by its code.
void enterOrder(TfrmBuyOrder *f, int serial)
{
    f->bAdd->trigger();
    qdb::DataSet &h = *f->dtsMain;
    h.fieldByName(QStringLiteral("SupplierNo")).setValue(QStringLiteral("P1"));
    h.fieldByName(QStringLiteral("StoreNo")).setValue(QStringLiteral("S1"));
    for (int i = 0; i < kLines; ++i) {
        setCell(f, i, "GoodsCode", goodsCode((serial * 97 + i * 41) % kGoods + 1));
        setCell(f, i, "Quantity", 3);
    }
}

void prepare()
{
    static bool done = false;
    if (done)
        return;
    db().open(testdb::params());
    db().executeBatch(QStringLiteral(
        "insert into JBGoodsType (GoodsTypeNo, GoodsTypeCode, GoodsTypeName, ParentNo, AutoCode)"
        " select '1001' || lpad(i::text, 4, '0'), lpad(i::text, 3, '0'), '类别' || i, '0', '1001' || lpad(i::text, 4, '0')"
        " from generate_series(1, 20) i;"
        "insert into JBGoods (GoodsNo, GoodsCode, GoodsName, Model, BaseUnit, BarCode, GoodsTypeNo, BRefPrice,"
        "                     SRefPrice, CostPrice, PinyinCode, StopFlag)"
        " select '1001' || lpad(i::text, 6, '0'), lpad(i::text, 6, '0'), '商品名称' || i, '型号' || (i % 50), '个',"
        "        '69' || lpad(i::text, 11, '0'), '1001' || lpad((i % 20 + 1)::text, 4, '0'),"
        "        1 + (i % 1000) / 100.0, 2 + (i % 1000) / 100.0, 1.5 + (i % 1000) / 100.0, 'spmc' || i, 0"
        " from generate_series(1, %1) i;"
        "insert into JBClientType (TypeNo, TypeCode, TypeName, ParentNo, AutoCode)"
        " select '1001' || lpad(i::text, 4, '0'), lpad(i::text, 3, '0'), '类别' || i, '0', '1001' || lpad(i::text, 4, '0')"
        " from generate_series(1, 20) i;"
        "insert into JBClient (ClientNo, ClientCode, ClientName, TypeNo, TelePhone, LinkMan, Address, PinyinCode)"
        " select '1001' || lpad(i::text, 6, '0'), lpad(i::text, 6, '0'), '客户名称有限公司' || i,"
        "        '1001' || lpad((i % 20 + 1)::text, 4, '0'), '0571-' || (80000000 + i), '联系人' || i,"
        "        '某省某市某路' || i || '号', 'khmc' || i"
        " from generate_series(1, %2) i;"
        "insert into JBSupplier (SupplierNo, SupplierCode, SupplierName, StopFlag) values ('P1', 'P1', '供应商一', 0);"
        "insert into JBStore (StoreNo, StoreCode, StoreName, StopFlag) values ('S1', 'S1', '总仓', 0);"
        "delete from JBBill where BillName='JHOrder';"
        "insert into JBBill (BillName, PreNo, OrderNo, BillLine, BillCount) values ('JHOrder', 'JD', 0, 0, 0);"
        // 李四: the purchase orders and the lists, purchase prices, no cost prices
        "insert into JBUser (UserNo, UserCode, UserName, Password, StopFlag, SystemFlag)"
        " values ('301', 'ls', '李四', '', 0, 0);"
        "insert into XTOPRight (UserNo, ModuleId, RightTypeNo) select '301', m.ModuleId, r.RightTypeNo"
        " from XTModule m, XTSysRight r where m.ModuleNo in ('frmBuyOrder', 'frmGoodsInfo', 'frmClientInfo')"
        " and r.AsRightName in ('bView', 'bAdd', 'bEdit')"
        " union all select '301', m.ModuleId, r.RightTypeNo from XTModule m, XTSysRight r"
        " where m.ModuleNo = 'BPriceView' and r.AsRightName = 'bView';")
                          .arg(kGoods)
                          .arg(kClients));
    db().execute(QStringLiteral("vacuum analyze"));
    setMessageHandler([](const MessageRequest &) { return MsgResult::Yes; });
    ProAndFunc::GetBillType = 1;
    ProAndFunc::OrderNoLength = 6;
    ProAndFunc::OrgDptNo = QStringLiteral("1001");
    ProAndFunc::BuyPriceType = 0;
    ProAndFunc::PinyinFlag = 2;
    // the order the window opens on
    StartAndLogIn(QStringLiteral("系统管理员"));
    bench::ModuleArea area;
    auto *f = new TfrmBuyOrder;
    f->Show();
    enterOrder(f, 0);
    f->bSave->trigger();
    f->Close();
    bench::settle();
    done = true;
}

// One action's measures: first and second after the login, and the bare side.
struct Action {
    std::vector<double> first, second, bare;
    int64_t trips[3] = {-1, -1, -1};
};

double run(const std::function<void()> &fn, int64_t &trips)
{
    return bench::timedTrips(trips, [&] {
        fn();
        bench::settle();
    });
}

// The text and values of a read sent alone through libpq, every row fetched.
double bareRead(const QString &sql, const QVariantList &params, int64_t &trips)
{
    const QByteArray text = qdb::translateSql(sql, !params.isEmpty()).toUtf8();
    std::vector<QByteArray> values;
    for (const QVariant &v : params)
        values.push_back(v.toString().toUtf8());
    std::vector<const char *> v;
    for (const QByteArray &b : values)
        v.push_back(b.constData());
    return bench::timedTrips(trips, [&] {
        PGresult *r = PQexecParams(db().raw(), text.constData(), int(v.size()), nullptr, v.data(), nullptr, nullptr, 0);
        size_t bytes = 0;
        for (int i = 0; i < PQntuples(r); ++i)
            for (int j = 0; j < PQnfields(r); ++j)
                bytes += strlen(PQgetvalue(r, i, j));
        benchmark::DoNotOptimize(bytes);
        PQclear(r);
    });
}

void BM_FromLogin(benchmark::State &state)
{
    prepare();
    const QString name = state.range(0) == 0 ? QStringLiteral("系统管理员") : QStringLiteral("李四");
    bench::ModuleArea area;
    const QString orderNo = db().scalar(QStringLiteral("select min(OrderNo) from JHOrder")).toString();
    std::map<std::string, Action> actions;
    // the bare sides: the statements the first repetition's windows ran
    std::vector<qdb::Connection::Statement> orderReads;
    QString goodsSql, clientsSql, searchSql;
    QVariantList searchParams;
    int serial = 1;
    bool bareFirst = false;
    auto bare = [&] {
        if (orderReads.empty())
            return;
        int64_t t = 0;
        actions["order_open"].bare.push_back(bench::timedTrips(t, [&] { db().queryAll(orderReads); }));
        actions["order_open"].trips[2] = t;
        const QString no = QStringLiteral("X%1").arg(serial);
        actions["order_save"].bare.push_back(bench::timedTrips(t, [&] {
            qdb::inTransaction(db(), [&] {
                db().executeLater(QStringLiteral("insert into JHOrder (OrderNo, OrderDate, SupplierNo, StoreNo, Operator, "
                                                 "Amount) values ($1, now(), 'P1', 'S1', '系统管理员', 945)"),
                                  {no});
                for (int i = 0; i < kLines; ++i)
                    db().executeLater(QStringLiteral("insert into JHOrderDetail (OrderNo, SerialNo, GoodsNo, Unit, "
                                                     "UnitRate, UnitQuantity, Quantity, Price, Amount) values "
                                                     "($1, $2, $3, '个', 1, 3, 3, 10.5, 31.5)"),
                                      {no, i + 1, QString(QStringLiteral("1001") + goodsCode(i * 41 + 7))});
            });
        }));
        actions["order_save"].trips[2] = t;
        db().execute(QStringLiteral("delete from JHOrderDetail where OrderNo=$1"), {no});
        db().execute(QStringLiteral("delete from JHOrder where OrderNo=$1"), {no});
        actions["goods_list"].bare.push_back(bareRead(goodsSql, {}, t));
        actions["goods_list"].trips[2] = t;
        actions["clients_list"].bare.push_back(bareRead(clientsSql, {}, t));
        actions["clients_list"].trips[2] = t;
        actions["picker_search"].bare.push_back(bareRead(searchSql, searchParams, t));
        actions["picker_search"].trips[2] = t;
    };
    for (auto _ : state) {
        if (bareFirst)
            bare();
        if (!StartAndLogIn(name)) {
            state.SkipWithError("the login failed");
            break;
        }
        for (int k = 0; k < 2; ++k) {
            // measured into first (k 0) or second
            const auto measure = [&](const char *action, const std::function<void()> &fn) {
                Action &a = actions[action];
                (k == 0 ? a.first : a.second).push_back(run(fn, a.trips[k]));
            };
            TfrmBuyOrder *order = nullptr;
            measure("order_open", [&] {
                ProAndFunc::DrillOrderNo = orderNo;
                order = new TfrmBuyOrder;
                order->Show();
            });
            if (orderReads.empty())
                orderReads = {{order->dtsMain->commandText(), order->dtsMain->params()},
                              {order->dtsDetail->commandText(), order->dtsDetail->params()}};
            if (order->dtsDetail->recordCount() < kLines)
                state.SkipWithError("the order does not show its lines");
            order->Close();
            bench::settle();
        }
        auto *order = new TfrmBuyOrder;
        order->Show();
        for (int k = 0; k < 2; ++k) {
            enterOrder(order, ++serial);
            Action &a = actions["order_save"];
            (k == 0 ? a.first : a.second).push_back(run([&] { order->bSave->trigger(); }, a.trips[k]));
            if (order->bSave->isEnabled())
                state.SkipWithError("the save failed");
        }
        order->Close();
        bench::settle();
        db().execute(QStringLiteral("delete from JHOrderDetail where OrderNo<>$1"), {orderNo});
        db().execute(QStringLiteral("delete from JHOrder where OrderNo<>$1"), {orderNo});
        // a list opened and painted (its rows' text kept for the bare side)
        const auto openList = [&]<class F>(const char *action, int k, QString &sql) {
            F *list = nullptr;
            Action &a = actions[action];
            (k == 0 ? a.first : a.second).push_back(run(
                [&] {
                    list = new F;
                    list->Show();
                    QPixmap shown(list->size());
                    list->render(&shown);
                },
                a.trips[k]));
            sql = list->dtsBaseData->commandText();
            list->Close();
            bench::settle();
        };
        for (int k = 0; k < 2; ++k) {
            openList.template operator()<TfrmGoodsInfo>("goods_list", k, goodsSql);
            openList.template operator()<TfrmClientInfo>("clients_list", k, clientsSql);
        }
        for (int k = 0; k < 2; ++k) {
            TfrmSelectGoods *picker = nullptr;
            Action &o = actions["picker_open"];
            (k == 0 ? o.first : o.second).push_back(run(
                [&] {
                    picker = new TfrmSelectGoods;
                    picker->Show();
                },
                o.trips[k]));
            picker->suicmbSelectType->setCurrentIndex(0);
            picker->suiCodeWhere->setText(k == 0 ? QStringLiteral("99") : QStringLiteral("98"));
            Action &s = actions["picker_search"];
            (k == 0 ? s.first : s.second).push_back(run([&] { picker->siobtQuery->click(); }, s.trips[k]));
            // (the first page of a two-character fragment, as the picker reads it)
            searchSql = QStringLiteral("select * from (") + picker->dtsSelect->commandText() +
                        QStringLiteral(") q order by q.GoodsNo limit 30");
            searchParams = picker->dtsSelect->params();
            delete picker;
            bench::settle();
        }
        if (!bareFirst)
            bare();
        bareFirst = !bareFirst;
    }
    // (and the spread, with the ratio of the first to the bare side in each
    // repetition, on standard error)
    fprintf(stderr, "%s\n", qPrintable(name));
    for (const auto &[action, a] : actions) {
        const auto spread = [](const std::vector<double> &v, double scale = 1000) {
            if (v.empty())
                return QStringLiteral("-");
            return QStringLiteral("%1 (%2-%3)")
                .arg(bench::median(v) * scale, 0, 'f', 1)
                .arg(*std::min_element(v.begin(), v.end()) * scale, 0, 'f', 1)
                .arg(*std::max_element(v.begin(), v.end()) * scale, 0, 'f', 1);
        };
        std::vector<double> ratio;
        for (size_t i = 0; i < a.first.size() && i < a.bare.size(); ++i)
            ratio.push_back(a.first[i] / a.bare[i]);
        fprintf(stderr, "  %-14s first %s ms (%lld trips), second %s ms (%lld), bare %s ms (%lld), first/bare %s\n",
                action.c_str(), qPrintable(spread(a.first)), (long long)a.trips[0], qPrintable(spread(a.second)),
                (long long)a.trips[1], qPrintable(spread(a.bare)), (long long)a.trips[2], qPrintable(spread(ratio, 1)));
    }
    for (const auto &[action, a] : actions) {
        state.counters[action + "_1_ms"] = bench::median(a.first) * 1000;
        state.counters[action + "_2_ms"] = bench::median(a.second) * 1000;
        if (!a.bare.empty())
            state.counters[action + "_bare_ms"] = bench::median(a.bare) * 1000;
        bench::reportTrips(state, action + "_1", a.trips[0]);
        bench::reportTrips(state, action + "_2", a.trips[1]);
        if (!a.bare.empty())
            bench::reportTrips(state, action + "_bare", a.trips[2]);
    }
}
BENCHMARK(BM_FromLogin)->Arg(0)->Arg(1)->Iterations(7)->Unit(benchmark::kMillisecond);

} // namespace
