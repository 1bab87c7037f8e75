#pragma once
// The account-administration tests: a program folder and a registry of the
// test's own (the start-up fixture's), and an account set per test copied from
// the template, registered, open on the shared connection with its
// administrator logged in.
#include "tests/shell/admin/AdminFixture.h"
#include "tests/shell/startup/StartupFixture.h"

#include "shell/accounts/AdminCommon.h"
#include "shell/accounts/Install.h"
#include "shell/admin/DbAdmin.h"
#include "shell/core/ProAndFunc.h"
#include "shell/forms/FormServices.h"

#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

// Texts as texts in the failure messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace attest {

// Types into a box as the operator does (a bound box writes its field then).
inline void type(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    edit->del();
    edit->insert(text); // an edit as typing makes it (keyClicks knows no Chinese)
}

using sutest::Boxes;
using sutest::settle;

// A set made from the template, dropped at the end of the test.
inline QString makeSet(const QString &suffix)
{
    const QString name = testdb::name() + QStringLiteral("_") + suffix;
    sutest::dropDatabase(name);
    testdb::serverExec(QStringLiteral("create database ") + name + QStringLiteral(" template ") +
                       templateDatabase());
    return name;
}

// Rows of one query as text lines (for comparing tables in a test's terms).
inline QStringList rowsOf(qdb::Connection &conn, const QString &sql, const QVariantList &params = {})
{
    QStringList out;
    const qdb::Result r = conn.query(sql, params);
    for (int i = 0; i < r.rowCount(); ++i) {
        QStringList cells;
        for (int c = 0; c < r.columnCount(); ++c)
            cells << (r.isNull(i, c) ? QStringLiteral("null") : r.value(i, c).toString());
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// A small firm's books: two stores (one without stock), three goods (one with
// negative stock), a client and a supplier with balances and prepayments, a
// settlement account and a bank with balances, an audited and an unaudited
// opening-stock bill, a purchase receipt and a delivery with lines, a log line.
inline void addBooks(qdb::Connection &c)
{
    c.execute(QStringLiteral(R"(
insert into JBStore (StoreNo, StoreCode, StoreName) values ('S1','01','总仓'), ('S2','02','门市'), ('S3','03','空仓');
insert into JBGoods (GoodsNo, GoodsCode, GoodsName, CostPrice) values
  ('G1','001','笔',2.5), ('G2','002','纸',20), ('G3','003','墨',7.25);
insert into CKCurrStore (StoreNo, GoodsNo, Quantity, CostPrice, Amount) values
  ('S1','G1',100,2.5,250), ('S1','G2',10,20,200), ('S2','G1',40,2.5,100), ('S2','G3',-3,7.25,-21.75),
  ('S3','G2',0,20,0);
insert into JBClient (ClientNo, ClientCode, ClientName, PreAmount, NeedRecive, AdvanceAmount, SaleAmount, SaleCount)
  values ('C1','K1','客户甲',100,1234.56,50,9000,12);
insert into JBSupplier (SupplierNo, SupplierCode, SupplierName, PreAmount, NeedPay, AdvanceAmount, BuyAmount, BuyCount)
  values ('P1','G1','供应商甲',10,789.01,5,7000,3);
update JBAccountDetail set BeginAmount=1000, Amount=2345.67 where AccSubjectNo='001';
insert into JBBank (BankNo, BankName, BeginAmount, NowAmount) values ('B1','工商银行',300,456.78);
insert into CKInitStore (OrderNo, OrderDate, StoreNo, CheckFlag) values
  ('QC0001','2024-01-01','S1',1), ('QC0002','2024-01-01','S2',0);
insert into CKInitStoreDetail (OrderNo, SerialNo, GoodsNo, Quantity, CKPrice, CKAmount) values
  ('QC0001',1,'G1',60,2,120), ('QC0001',2,'G2',5,18,90), ('QC0002',1,'G3',9,7,63);
insert into CKJHCheck (OrderNo, OrderDate, StoreNo, SupplierNo, CheckFlag, Amount) values
  ('JH0001','2024-03-05','S1','P1',1,300), ('JH0002','2023-11-20','S1','P1',1,50);
insert into CKJHCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, CKPrice, CKAmount) values
  ('JH0001',1,'G1',100,2.5,250), ('JH0001',2,'G2',2.5,20,50), ('JH0002',1,'G2',2.5,20,50);
insert into CKXSCheck (OrderNo, OrderDate, StoreNo, ClientNo, CheckFlag, Amount) values
  ('XS0001','2024-06-01','S2','C1',1,1234.56);
insert into CKXSCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, CKPrice, CKAmount) values
  ('XS0001',1,'G1',10,2.5,25);
insert into XTUserLog (UserNo, Computer, ActionContent) values ('系统管理员','pc','登陆系统');
)"));
}

// The tables whose rows differ between two fingerprints, the user log left
// out (windows log their opening and closing).
inline QStringList changedTables(const QMap<QString, QString> &a, const QMap<QString, QString> &b)
{
    QStringList out;
    for (auto it = a.cbegin(); it != a.cend(); ++it)
        if (b.value(it.key()) != it.value() && it.key() != QLatin1String("xtuserlog"))
            out << it.key();
    for (auto it = b.cbegin(); it != b.cend(); ++it)
        if (!a.contains(it.key()))
            out << it.key();
    return out;
}

class AccountsTest : public sutest::StartupTest {
protected:
    void SetUp() override
    {
        const QString real = programDir(); // the build's program folder
        StartupTest::SetUp();
        // the program folder of the test: the shipped files, a writable Temp
        for (const char *f : {"Data/yszt.dat", "Data/Tova.MDB"})
            QFile::link(real + QLatin1Char('/') + QLatin1String(f), dir.filePath(QLatin1String(f)));
        QDir(dir.path()).mkpath(QStringLiteral("Temp"));
        admin::InstallAccountAdministration();
        admin::EndProgramHook = [this] { ++ended; };
        freshRegistry();
        set = makeSet(QStringLiteral("set"));
        registerSet(1, QStringLiteral("测试帐套"), set);
        openSet(set, 1, QStringLiteral("测试帐套"));
    }
    void TearDown() override
    {
        admin::EndProgramHook = nullptr;
        FormServices::SetModalRunner(nullptr);
        ProAndFunc::AutoRunFlag = 0;
        ProAndFunc::OrgDptNo.clear();
        ProAndFunc::SqlPath.clear();
        StartupTest::TearDown();
        for (const QString &db : QStringList{set} + extra)
            sutest::dropDatabase(db);
    }

    // The shared connection on a set, its administrator logged in.
    static void openSet(const QString &db, int accountNo, const QString &accountName)
    {
        openShared(db);
        using namespace ProAndFunc;
        DBName = db;
        AccountNo = accountNo;
        AccountName = accountName;
        SqlPath = programDir() + QStringLiteral("/Data");
        UserNo = QStringLiteral("001");
        UserCode = QStringLiteral("system");
        UserName = QStringLiteral("系统管理员");
        LoadOrganInfo();
    }
    static qdb::Connection &conn() { return DMFM.PADOConnetion1; }
    // A connection of its own to a set.
    static void open(qdb::Connection &c, const QString &db) { c.open(sutest::paramsFor(db)); }
    // A database that the test makes by way of the code under test: dropped at the end.
    QString willMake(const QString &suffix)
    {
        const QString name = testdb::name() + QStringLiteral("_") + suffix;
        sutest::dropDatabase(name);
        extra << name;
        return name;
    }

    QString set;
    QStringList extra;
    int ended = 0;
};

// Counts the ticks of a fast timer while a job runs: a job that keeps the
// event loop turning lets it fire throughout.
struct TickCounter {
    QTimer timer;
    int ticks = 0;
    TickCounter()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] { ++ticks; });
        timer.start(5);
    }
};

} // namespace attest
