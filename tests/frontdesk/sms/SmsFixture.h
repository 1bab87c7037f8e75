/*
 * Gives the SMS tests a known world before each test and undoes its lasting effects afterwards.
 * SetUp resets the provider's tables first, then fills the firm's, fixes the server clock, logs in
 * and installs two handlers: one records messages and replies with answer, the other hands an
 * opened dialog to the function filed in dialogs under its object name. A test therefore sets
 * answer and dialogs before the action that needs them, and afterwards checks messages, captions
 * and the provider's rows through sent().
 */
#pragma once
// The SMS tests: the provider's database stood in for by a PostgreSQL database
// of this test program's own (SmsStandIn.h, dropped when the program ends), which the
// tests also use to play the provider's service (SMUser rows, Status and Memo
// of SMSent rows). The firm: a member card, two employees in a department
// tree, a client and a supplier, every one with a mobile number; the server's
// clock stands on 2026-03-04 10:00:00; the SMS account "firm" with signature
// "S"; boxes recorded and answered (Yes unless told), dialogs acted in by the
// test.
#include "tests/frontdesk/sms/SmsStandIn.h"
#include "tests/shell/forms/FormsFixture.h"

#include "shell/menu/FormRegistry.h"

#include <functional>
#include <map>

// Global because gtest finds a printer through the argument's own namespace, and QStringList lives
// in the global one.
inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << '{' << l.join(QStringLiteral(" | ")).toStdString() << '}';
}

namespace smstest {

// Drops the stand-in when the program ends.
struct StandInEnvironment : ::testing::Environment {
    void TearDown() override { StandIn::get().drop(); }
};
// Registered during static initialisation, as gtest wants environments before RUN_ALL_TESTS; being
// inline, it is registered once however many test files include this header. gtest owns and
// deletes the object.
inline ::testing::Environment *const standInEnvironment = ::testing::AddGlobalTestEnvironment(new StandInEnvironment);

} // namespace smstest

class SmsTest : public FormsTest {
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        smstest::StandIn &provider = smstest::StandIn::get();
        // Must come first: it creates the database on first use, and db() below opens its
        // connection with whatever settings are current.
        provider.reachable(true);
        provider.db().execute(QStringLiteral("delete from SMSent"));
        provider.db().execute(QStringLiteral("delete from SMUser"));
        // The password holds a single quote, doubled for SQL, and must equal CmpPassword in SMSet
        // below.
        provider.db().execute(QStringLiteral("insert into SMUser (UserName, Psw, Amount, Price, Quantity) values "
                                             "('firm', 'se''cret', 100.00, 0.0500, 1000)"));
        testdb::emptyTables(DMFM.PADOConnetion1, {"SMOrderMember", "SMOrder", "SMSet", "QTCards", "JBEmployee",
                                                  "JBDepartMent", "JBClient", "JBClientType", "JBSupplier",
                                                  "JBSupplierType", "XTUserLog"});
        exec("insert into SMSet (Sign, CmpName, CmpPassword) values ('S', 'firm', 'se''cret')");
        exec("update JBBill set OrderNo=0, BillLine=0 where BillName='SMOrder'");
        // A child's AutoCode is its parent's followed by its own number: 10010001 and 10010002
        // give 1001000110010002, so a subtree shares a prefix.
        exec("insert into JBDepartMent (DepartmentNo, DepartmentCode, DepartmentName, ParentNo, AutoCode) values"
             " ('10010001','01','门店','0','10010001'),"
             " ('10010002','0101','收银','10010001','1001000110010002'),"
             " ('10010003','02','仓库','0','10010003')");
        exec("insert into JBClientType (TypeNo, TypeCode, TypeName, ParentNo, AutoCode) values"
             " ('10010011','01','批发','0','10010011')");
        exec("insert into JBSupplierType (SupplierTypeNo, SupplierTypeCode, SupplierTypeName, ParentNo, AutoCode) values"
             " ('10010021','01','厂家','0','10010021')");
        // K002 has StopFlag 1, which is why the tests count five recipients and not six.
        exec("insert into QTCards (CardNo, CardsCode, HolderNAme, BirhtDate, Telephone, StopFlag) values"
             " ('1001000001','K001','会员甲','1990-03-10','13800000001',0),"
             " ('1001000002','K002','停用卡','1990-03-10','13800000009',1)");
        // The birthdays are chosen for the edge cases: 29 February, and 25 December for a window
        // over the year end.
        exec("insert into JBEmployee (EmployeeNo, EmployeeCode, EmployeeName, DepartmentNo, BirthDay, MobilePhone, "
             "StopFlag) values"
             " ('1001000011','E01','收银员乙','10010002','1992-02-29','13800000002',0),"
             " ('1001000012','E02','仓管丙','10010003','1985-12-25','13800000003',0)");
        exec("insert into JBClient (ClientNo, ClientCode, ClientName, TypeNo, MobilePhone, StopFlag) values"
             " ('1001000021','C01','客户丁','10010011','13800000004',0)");
        exec("insert into JBSupplier (SupplierNo, SupplierCode, SupplierName, SupplierTypeNo, MobilePhone, StopFlag)"
             " values ('1001000031','P01','供应商戊','10010021','13800000005',0)");
        setServerDate(QStringLiteral("2026-03-04 10:00:00"));
        ProAndFunc::GetBillType = 1;
        ProAndFunc::OrderNoLength = 4;
        ProAndFunc::OrgDptNo = QStringLiteral("1001");
        ProAndFunc::DrillOrderNo.clear();
        loginAs(QStringLiteral("001"), QStringLiteral("system"), QStringLiteral("系统管理员"));
        setMessageHandler([this](const MessageRequest &r) {
            messages << r.text;
            captions << r.caption;
            return r.buttons == MsgButtons::Ok ? MsgResult::Ok : answer;
        });
        dialogs.clear();
        // A dialog without an entry fails the test and is answered with 0, so it does not wait for
        // input.
        actInDialogs([this](TfrmRoot &form) {
            const auto it = dialogs.find(form.objectName());
            if (it == dialogs.end()) {
                ADD_FAILURE() << "no operator for " << form.objectName().toStdString();
                return 0;
            }
            it->second(form);
            return 0;
        });
    }
    void TearDown() override
    {
        host->closeAllSubWindows();
        settle();
        // setServerDate replaces a function stored in the database, so the fixed clock would
        // outlast this test unless the running one is put back.
        exec("create or replace function getdate() returns timestamp language sql stable as "
             "'select statement_timestamp()::timestamp'");
        smstest::StandIn::get().reachable(true);
        ProAndFunc::DrillOrderNo.clear();
        FormsTest::TearDown();
    }
    // The text is pasted into an SQL literal, so it must be a plain timestamp without quotes. The
    // clock then stands still until the next call.
    static void setServerDate(const QString &at)
    {
        exec(QStringLiteral("create or replace function getdate() returns timestamp language sql stable as "
                            "'select timestamp ''%1'''")
                 .arg(at));
    }
    // SetUp has already opened this connection, so it still works after a test calls
    // reachable(false).
    static qdb::Connection &provider() { return smstest::StandIn::get().db(); }
    // One text per provider row: phone|MSG|DingShi|SendTime|OrderNo|SerailNo.
    static QStringList sent()
    {
        // In SQL a null operand makes the whole || text null, so a row with a null column comes
        // out as an empty string.
        const qdb::Result r = provider().query(QStringLiteral(
            "select SendPhone || '|' || MSG || '|' || DingShi || '|' || to_char(SendTime,'YYYY-MM-DD HH24:MI:SS') || '|' "
            "|| OrderNo || '|' || SerailNo from SMSent order by SentID"));
        QStringList out;
        for (int i = 0; i < r.rowCount(); ++i)
            out << r.value(i, 0).toString();
        return out;
    }

    MsgResult answer = MsgResult::Yes;
    // Filled together with messages, so equal indexes belong to the same message.
    QStringList captions;
    std::map<QString, std::function<void(TfrmRoot &)>> dialogs;
};
