/*
 * Checks the numbers drawn from the JBBill counters and the keys and codes worked out from table
 * contents, against a real database. The fixture sets up one counter row and the global numbering
 * settings, and the tests pick a scheme through ProAndFunc::GetBillType, draw numbers and then
 * read the row back. Drawing with false previews a number, while drawing with true stores the
 * counter in the caller's transaction, so commit and rollback decide whether it lasts. The last
 * two tests leave JBBill alone: one works on a scratch table, the other on a dataset in memory.
 */
#include "shell/framework/BillNo.h"
#include "tests/shell/framework/FwFixture.h"

#include "platform/db/DataSet.h"

#include <QDate>
#include <atomic>
#include <thread>

namespace {

// Gives the tests one row, FwTestCK, with prefix CK, both counters at 0 and no stored day.
// GetBillType is not set here, so a test that draws a number has to set it first.
class BillNoTest : public FwTest {
protected:
    void SetUp() override
    {
        FwTest::SetUp();
        // Clearing by prefix before the insert leaves exactly one FwTestCK row, and makes sure
        // that FwTestNone, used below as the missing type, does not exist.
        exec("delete from JBBill where BillName like 'FwTest%'");
        exec("insert into JBBill(BillName, PreNo, OrderNo, BillLine, BillDate) values('FwTestCK','CK',0,0,null)");
        // These two globals shape the expected texts: sign 1111, prefix CK and a serial padded to
        // 4 digits give 1111CK0001.
        ProAndFunc::OrgDptNo = "1111";
        ProAndFunc::OrderNoLength = 4;
    }
    // The day comes from the database server's clock, so expected dates do not depend on the
    // workstation's.
    static QDate today() { return scalar("select cast(getdate() as date)").toDate(); }
    static void setDay(const QDate &d, int line)
    {
        exec("update JBBill set BillDate=?, BillLine=? where BillName='FwTestCK'", {d, line});
    }
};

TEST_F(BillNoTest, RunningSchemeCountsPastItsWidthAndStoresOnlyOnCommit)
{
    ProAndFunc::GetBillType = 1;
    EXPECT_EQ(GetBillNo("FwTestCK", false), "1111CK0001");
    EXPECT_EQ(GetBillNo("FwTestCK", false), "1111CK0001") << "a provisional number is stable";
    // The committing draw returns the number already previewed and stores 1, which is why the next
    // preview moves on to 0002.
    EXPECT_EQ(GetBillNo("FwTestCK", true), "1111CK0001");
    EXPECT_EQ(GetBillNo("FwTestCK", false), "1111CK0002");

    // The length of 4 is a minimum: 9999 + 1 is written out as 10000, neither cut nor wrapped to
    // 0000.
    exec("update JBBill set OrderNo=9999 where BillName='FwTestCK'");
    EXPECT_EQ(GetBillNo("FwTestCK", true), "1111CK10000");
    EXPECT_EQ(scalar("select OrderNo from JBBill where BillName='FwTestCK'").toInt(), 10000);

    exec("update JBBill set OrderNo=null where BillName='FwTestCK'");
    EXPECT_EQ(GetBillNo("FwTestCK", false), "1111CK0001") << "a NULL counter counts as 0";

    // type 2 (typed by the operator) still gets a number when asked
    ProAndFunc::GetBillType = 2;
    // The counter is still NULL, because the preview before this one stored nothing.
    EXPECT_EQ(GetBillNo("FwTestCK", false), "1111CK0001");
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(BillNoTest, DatedSchemeRestartsOnANewDayAndKeepsALaterStoredDay)
{
    ProAndFunc::GetBillType = 0;
    const QDate d = today();
    const QString ymd = d.toString("yyyyMMdd");

    EXPECT_EQ(GetBillNo("FwTestCK", false), QString("CK%1-0001").arg(ymd)) << "no day stored yet";

    // Yesterday's 57 must not lead to 0058. The committing draw restarts at 1 and has to store
    // both the line and the new day, or the next draw would restart again.
    setDay(d.addDays(-1), 57);
    EXPECT_EQ(GetBillNo("FwTestCK", true), QString("CK%1-0001").arg(ymd)) << "first bill of a new day";
    EXPECT_EQ(scalar("select BillLine from JBBill where BillName='FwTestCK'").toInt(), 1);
    EXPECT_EQ(scalar("select cast(BillDate as date) from JBBill where BillName='FwTestCK'").toDate(), d);

    setDay(d, 12);
    EXPECT_EQ(GetBillNo("FwTestCK", true), QString("CK%1-0013").arg(ymd));

    setDay(d.addDays(3), 5);
    EXPECT_EQ(GetBillNo("FwTestCK", false), QString("CK%1-0006").arg(d.addDays(3).toString("yyyyMMdd")))
        << "a clock set back keeps numbering under the stored day";

    setDay(d, 9999);
    EXPECT_EQ(GetBillNo("FwTestCK", false), QString("CK%1-10000").arg(ymd));
}

TEST_F(BillNoTest, RollbackKeepsTheCounterAndAMissingTypeIsReported)
{
    ProAndFunc::GetBillType = 1;
    // GetBillNo without a connection argument has to write through db() inside this transaction,
    // otherwise the rollback could not return the counter to 0.
    db().begin();
    EXPECT_EQ(GetBillNo("FwTestCK", true), "1111CK0001");
    db().rollback();
    EXPECT_EQ(scalar("select OrderNo from JBBill where BillName='FwTestCK'").toInt(), 0);
    EXPECT_EQ(GetBillNo("FwTestCK", false), "1111CK0001");

    for (int type : {0, 1}) {
        ProAndFunc::GetBillType = type;
        // Cleared in each pass, so the comparison below proves exactly one message per scheme.
        messages.clear();
        EXPECT_EQ(GetBillNo("FwTestNone", true), QString());
        EXPECT_EQ(messages, QStringList{"未找到该表相关单类型名"});
    }
}

TEST_F(BillNoTest, TwoWorkstationsSavingAtOnceGetTwoNumbers)
{
    for (int type : {0, 1}) {
        ProAndFunc::GetBillType = type;
        // The two schemes count in different columns, so both counters and the day go back to the
        // start for each pass.
        exec("update JBBill set OrderNo=0, BillLine=0, BillDate=null where BillName='FwTestCK'");
        // Each thread needs a connection of its own to have its own transaction. They are declared
        // outside the threads and outlive them, since both threads are joined in this block.
        qdb::Connection a, b;
        a.open(testdb::params());
        b.open(testdb::params());
        QString first, second;
        std::atomic<bool> aHasNumber{false};

        // A draws inside its save transaction and holds it open while B draws.
        std::thread ta([&] {
            a.begin();
            first = GetBillNo(a, "FwTestCK", true);
            // Set after the draw but before the commit, so that B starts while A's change is still
            // uncommitted and has to wait for it.
            aHasNumber = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            a.commit();
        });
        std::thread tb([&] {
            while (!aHasNumber)
                std::this_thread::yield();
            b.begin();
            second = GetBillNo(b, "FwTestCK", true);
            b.commit();
        });
        // The joins also make it safe to read the two plain strings that the threads wrote.
        ta.join();
        tb.join();
        EXPECT_FALSE(first.isEmpty());
        EXPECT_NE(first, second) << "type " << type;
        // Being different is not enough: B must count on from A's committed value, so 0001 is
        // followed by 0002.
        EXPECT_TRUE(second.endsWith("0002")) << second.toStdString();
    }
}

TEST_F(BillNoTest, KeysAndCodes)
{
    exec("drop table if exists fw_codes");
    exec("create table fw_codes(ItemNo citext, Code citext)");

    // NextNumericCode: only codes of the length made of digits count
    EXPECT_EQ(NextNumericCode("fw_codes", "Code", 4), "0001");
    // With length 4, A003 is out for its letter and 12345 for its five digits, so the highest is
    // 0002 and the next 0003.
    exec("insert into fw_codes(Code) values('0001'),('0002'),('A003'),('12345')");
    EXPECT_EQ(NextNumericCode("fw_codes", "Code", 4), "0003");
    exec("insert into fw_codes(Code) values('999')");
    EXPECT_EQ(NextNumericCode("fw_codes", "Code", 3), "1000");

    // NextSerialNo: the sign + 000001, then max + 1; another length starts again
    ProAndFunc::OrgDptNo = "1001";
    EXPECT_EQ(NextSerialNo("fw_codes", "ItemNo", 6), "1001000001");
    // The next key follows the highest serial, 9 + 1 = 10, whatever the number or order of the
    // rows.
    exec("insert into fw_codes(ItemNo) values('1001000009'),('1001000002')");
    EXPECT_EQ(NextSerialNo("fw_codes", "ItemNo", 6), "1001000010");
    // With width 4 a key has 8 characters, so the 10-character keys above do not count and the
    // series starts at 0001.
    EXPECT_EQ(NextSerialNo("fw_codes", "ItemNo", 4), "10010001");
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(NextSerialNo("fw_codes", "ItemNo", 7), QString());
    EXPECT_EQ(messages, QStringList{"表序号超过6位"});

    // the key counts on as the text it is: a sign with leading zeros keeps
    // them, the serial keeps its width, and a full series is refused
    const struct {
        const char *sign;
        const char *keys; // comma-separated, added to the table
        int width;
        const char *next;
    } serials[] = {
        {"0123", "", 6, "0123000001"},
        {"0123", "0123000001,0123000002", 6, "0123000003"},
        {"0012", "00120009,0012000a", 4, "00120010"},
        {"0123", "0123000001,1001000005", 6, "1001000006"},
        {"0999", "999000002,0999000002", 6, "0999000003"},
    };
    for (const auto &c : serials) {
        // Key rows are inserted without a Code, so this removes the keys of the previous case and
        // keeps the code rows.
        exec("delete from fw_codes where Code is null");
        for (const QString &k : QString::fromLatin1(c.keys).split(',', Qt::SkipEmptyParts))
            exec("insert into fw_codes(ItemNo) values(?)", {k});
        ProAndFunc::OrgDptNo = c.sign;
        EXPECT_EQ(NextSerialNo("fw_codes", "ItemNo", c.width), c.next) << c.sign << " " << c.keys;
    }
    exec("delete from fw_codes where Code is null");
    // 0123999999 + 1 would be 0124000000, a key that carries another sign.
    exec("insert into fw_codes(ItemNo) values('0123999999')");
    EXPECT_THROW(NextSerialNo("fw_codes", "ItemNo", 6), qdb::DbError) << "999999 + 1 leaves the sign's series";
    exec("delete from fw_codes where Code is null");
    exec("insert into fw_codes(ItemNo) values('1001000009'),('1001000002')");
    ProAndFunc::OrgDptNo = "1001";

    EXPECT_EQ(GetMaxFieldValue("fw_codes", "ItemNo"), 1001000009);
    EXPECT_TRUE(RecordExists("fw_codes", "Code", "A003"));
    EXPECT_FALSE(RecordExists("fw_codes", "Code", "x' or '1'='1"));
    // The row is found but its Code is NULL, which comes back as an empty text.
    EXPECT_EQ(LookupFieldValue("fw_codes", "ItemNo", "Code", "1001000009"), QString());
    exec("update fw_codes set Code='Z9' where ItemNo='1001000009'");
    EXPECT_EQ(LookupFieldValue("fw_codes", "ItemNo", "Code", "1001000009"), "Z9");

    // names are code constants: anything else is refused before it reaches SQL
    for (const char *bad : {"fw_codes;drop table JBUser", "fw codes", "", "a'b"})
        EXPECT_THROW(RecordExists(bad, "Code", 1), qdb::DbError) << bad;
    EXPECT_TRUE(IsSqlIdentifier("public.JBGoods"));
    EXPECT_FALSE(IsSqlIdentifier("#TDataSQL"));
}

TEST_F(BillNoTest, DataSetScans)
{
    qdb::DataSet ds;
    ds.addField("SerialNo", qdb::FieldType::Integer);
    ds.addField("GoodsNo", qdb::FieldType::String, 20);
    ds.createDataSet();
    EXPECT_EQ(MaxFieldInDataSet(ds, "SerialNo"), 0);
    // GoodsNo A occurs twice and a and B once each; SerialNo holds a null and a negative, neither
    // of which may disturb the maximum of 7.
    for (auto [n, g] : std::initializer_list<std::pair<QVariant, const char *>>{
             {3, "A"}, {QVariant(), "a"}, {-8, "B"}, {7, "A"}, {2, "C"}}) {
        ds.append();
        ds.setValue("SerialNo", n);
        ds.setValue("GoodsNo", g);
        ds.post();
    }
    // The scans walk the whole dataset, so the cursor is placed on a known record to show at the
    // end that they put it back.
    ds.setRecNo(2);
    EXPECT_EQ(MaxFieldInDataSet(ds, "SerialNo"), 7);
    EXPECT_FALSE(IsValueRepeated(ds, "GoodsNo", "B"));
    EXPECT_FALSE(IsValueRepeated(ds, "GoodsNo", "a")) << "compared exactly";
    EXPECT_TRUE(IsValueRepeated(ds, "GoodsNo", "A"));
    EXPECT_EQ(ds.recNo(), 2);
}

} // namespace
