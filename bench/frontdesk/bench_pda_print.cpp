// 200 print requests from 4 terminals at once, from the first connection to
// the last page at the (PDF) printer, against loading and printing the same
// 200 documents in a plain loop (the same window's request handling, without
// sockets or queue), in the same run.
#include "bench/support/BenchLogin.h"
#include "bench/support/Paired.h"
#include "frontdesk/pda/PDAPrint2.h"
#include "platform/ini/IniFile.h"
#include "shell/core/ProAndFunc.h"
#include "shell/core/ServerConfig.h"
#include "shell/print/Printing.h"
#include "shell/print/TemplatePrint.h"
#include "tests/support/TestDb.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QPrinter>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

namespace {

const int kRequests = 200, kTerminals = 4;

void prepare()
{
    BenchLogIn();
    InstallPrinting();
    qdb::Connection &db = DMFM.PADOConnetion1;
    db.executeBatch(QStringLiteral(
        "delete from CKXSCheckDetail; delete from CKXSCheck;"
        "insert into JBClient (ClientNo, ClientCode, ClientName) values ('BC1', '9001', '华联商场') on conflict do nothing;"
        "insert into JBStore (StoreNo, StoreCode, StoreName) values ('BS1', '901', '总仓') on conflict do nothing;"
        "insert into JBGoods (GoodsNo, GoodsCode, GoodsName, BaseUnit)"
        " select 'BG' || i, '9' || lpad(i::text, 4, '0'), '商品' || i, '个' from generate_series(1, 10) i on conflict do nothing;"
        "insert into CKXSCheck (OrderNo, OrderDate, InOutTypeNo, ClientNo, StoreNo, Amount, Operator)"
        " values ('CK0001', '2026-12-01', 1, 'BC1', 'BS1', 110, '张三');"
        "insert into CKXSCheckDetail (OrderNo, SerialNo, GoodsNo, Unit, UnitRate, Quantity, UnitQuantity, Price, UnitPrice,"
        " SaleAmount, Amount) select 'CK0001', i, 'BG' || i, '个', 1, i, i, 2, 2, 2 * i, 2 * i from generate_series(1, 10) i"));
}

// Four terminals send their share of the requests, one connection each, one
// after the other; done when the server has logged every one.
double serve(TfrmPDAPrint2 &form, quint16 port)
{
    form.Memo1->clear();
    QEventLoop loop;
    int sent = 0;
    // the terminals' sockets live no longer than this run: one still open when
    // the last request is logged is dropped here, its handlers taken off first
    QObject terminals;
    std::function<void()> next = [&] {
        if (sent >= kRequests)
            return;
        ++sent;
        auto *s = new QTcpSocket(&terminals);
        QObject::connect(s, &QTcpSocket::connected, s, [s] { s->write("1CK0001\r\n"); });
        QObject::connect(s, &QTcpSocket::disconnected, s, [s, &next] {
            s->deleteLater();
            next();
        });
        s->connectToHost(QHostAddress::LocalHost, port);
    };
    QObject::connect(form.Memo1, &QPlainTextEdit::textChanged, &loop, [&] {
        if (!form.Memo1->document()->isEmpty() && form.Memo1->blockCount() >= kRequests)
            loop.quit();
    });
    const double seconds = bench::timed([&] {
        for (int t = 0; t < kTerminals; ++t)
            next();
        loop.exec();
    });
    for (QTcpSocket *s : terminals.findChildren<QTcpSocket *>())
        s->disconnect();
    QObject::disconnect(form.Memo1, nullptr, &loop, nullptr);
    return seconds;
}

void BM_PrintServer200From4(benchmark::State &state)
{
    prepare();
    QTemporaryDir dir;
    ProAndFunc::ConfigIniFile = dir.filePath(QStringLiteral("ConfigServer.ini"));
    quint16 port;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port = probe.serverPort();
    }
    IniFile ini(ProAndFunc::ConfigIniFile);
    ini.writeString(kServerSection, QStringLiteral("IP"), QStringLiteral("127.0.0.1"));
    ini.writeString(kServerSection, QStringLiteral("Port"), QString::number(port));
    const QString pdf = dir.filePath(QStringLiteral("print.pdf"));
    ShellPrint::SetPrinterSetup([&](QPrinter &p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(pdf);
    });
    auto *form = new TfrmPDAPrint2;
    form->Show();
    if (!form->TcpServer1->isListening()) {
        state.SkipWithError("the print server does not listen");
        return;
    }
    const auto plain = [&] {
        return bench::timed([&] {
            for (int i = 0; i < kRequests; ++i)
                form->PrintRequest(QStringLiteral("1CK0001"), false);
        });
    };
    bench::alternate(state, [&] { return serve(*form, port); }, plain).report(state, "server", "plain");
    form->Close();
    QCoreApplication::processEvents();
    ShellPrint::SetPrinterSetup(nullptr);
}
BENCHMARK(BM_PrintServer200From4)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
