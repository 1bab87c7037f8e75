// Shared calculations: capitals, period boundaries, stock and goods switches,
// client sharing.
#include "shell/calc/Calc.h"
#include "shell/core/ProAndFunc.h"
#include "tests/support/TestDb.h"

#include <gtest/gtest.h>

using namespace ProAndFunc;

// Amounts enter as text and are parsed as decimals, so 2.675 is an exact half and must round up to
// 2.68; as a binary double it would sit just below the half.
TEST(Capitals, Money)
{
    // Digits are spelled in groups of four under 万 and 亿. A ten that leads its group drops 壹 (10
    // is 拾, and 100010 ends in 零拾), but keeps it after a higher digit, as in 110 and 1010. A gap
    // of zeros is read as a single 零. 整 closes an amount without 角 or 分, and a zero 元 part is left
    // out when a fraction follows.
    const struct {
        const char *amount;
        const char *text;
    } cases[] = {
        {"0", "零元整"},
        {"10", "拾元整"},
        {"15", "拾伍元整"},
        {"110", "壹佰壹拾元整"},
        {"1001", "壹仟零壹元整"},
        {"1010", "壹仟零壹拾元整"},
        {"1100", "壹仟壹佰元整"},
        {"10500", "壹万零伍佰元整"},
        {"11000", "壹万壹仟元整"},
        {"100010", "拾万零拾元整"},
        {"12.05", "拾贰元零伍分"},
        {"0.50", "伍角"},
        {"0.05", "伍分"},
        {"10.5", "拾元伍角"},
        {"-3.2", "负叁元贰角"},
        {"2.999", "叁元整"},
        {"2.675", "贰元陆角捌分"},    // half away from zero, as the server rounds
        {"-2.675", "负贰元陆角捌分"},
        {"2.665", "贰元陆角柒分"},
        {"99.995", "壹佰元整"},       // the carry runs into the integer part
        {"-0.001", "零元整"},         // nothing left to be negative
        {"100000000", "壹亿元整"},
        {"123456789", "壹亿贰仟叁佰肆拾伍万陆仟柒佰捌拾玖元整"},
        {"100000001", "壹亿零壹元整"},
        {"100001000", "壹亿零壹仟元整"},
        {"1000010000", "拾亿零壹万元整"},
        {"1200005000.5", "拾贰亿零伍仟元伍角"},
        {"1000000000000", "壹万亿元整"},
        {"9999999999999999.99", "玖仟玖佰玖拾玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分"}, // the largest money
    };
    // The rows share one assertion, so the amount is streamed to tell which of them failed.
    for (const auto &c : cases)
        EXPECT_EQ(MoneyInCapitals(*qdb::Decimal::fromString(QLatin1String(c.amount))), QString::fromUtf8(c.text)) << c.amount;
    // Neither value has digits to spell, so the result is empty text instead of a misleading
    // amount.
    EXPECT_EQ(MoneyInCapitals(qdb::Decimal::nan()), QString());
    EXPECT_EQ(MoneyInCapitals(qdb::Decimal::infinity()), QString());
}

// Without a currency unit the fraction is read digit by digit after 点, with no rounding to two
// places. Trailing zeros go (0.30 gives 零点叁), and a zero integer part is spoken, unlike in the
// money form. The 18-digit fraction has more digits than a double could hold.
TEST(Capitals, PlainNumber)
{
    const struct {
        const char *amount;
        const char *text;
    } cases[] = {
        {"12.5", "拾贰点伍"}, {"112", "壹佰壹拾贰"}, {"0.30", "零点叁"}, {"-7.05", "负柒点零伍"},
        {"3.14159", "叁点壹肆壹伍玖"}, {"0", "零"}, {"0.123456789012345678", "零点壹贰叁肆伍陆柒捌玖零壹贰叁肆伍陆柒捌"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AmountInCapitals(CapitalsPlain, *qdb::Decimal::fromString(QLatin1String(c.amount))), QString::fromUtf8(c.text))
            << c.amount;
}

// The first argument shifts by whole weeks, months or years from the date in the second. Weeks run
// from Sunday to Saturday and keep the time of day, while month and year boundaries come back at
// midnight.
TEST(Periods, WeekMonthYear)
{
    auto at = [](const char *text) { return QDateTime::fromString(QLatin1String(text), Qt::ISODate); };
    // Three days of one week: its first, a middle one and its last.
    const QDateTime sunday = at("2014-07-20T09:30:00"), wednesday = at("2014-07-23T18:05:07"),
                    saturday = at("2014-07-26T23:59:00");
    // A boundary day is its own boundary; it must not slip to the neighbouring week.
    EXPECT_EQ(GetWeekFirstDay(0, sunday), sunday);
    EXPECT_EQ(GetWeekLastDay(0, saturday), saturday);
    EXPECT_EQ(GetWeekFirstDay(0, wednesday), at("2014-07-20T18:05:07"));
    EXPECT_EQ(GetWeekLastDay(0, wednesday), at("2014-07-26T18:05:07"));
    // Saturday the 26th belongs to the week starting on the 20th, and one week back from there is
    // the 13th.
    EXPECT_EQ(GetWeekFirstDay(-1, saturday), at("2014-07-13T23:59:00"));
    EXPECT_EQ(GetWeekLastDay(1, sunday), at("2014-08-02T09:30:00"));

    EXPECT_EQ(GetMonthLastDay(0, at("2012-02-10T10:00:00")), at("2012-02-29T00:00:00"));
    EXPECT_EQ(GetMonthFirstDay(0, at("2012-02-10T10:00:00")), at("2012-02-01T00:00:00"));
    EXPECT_EQ(GetMonthFirstDay(-1, at("2014-01-31T08:00:00")), at("2013-12-01T00:00:00"));
    // February has no 31st, so the month has to be shifted before its last day is taken; 31 March
    // then gives 28 February.
    EXPECT_EQ(GetMonthLastDay(-1, at("2014-03-31T08:00:00")), at("2014-02-28T00:00:00"));
    // Eleven months after February 2014 is January 2015, so the year must carry over too.
    EXPECT_EQ(GetMonthLastDay(11, at("2014-02-15T08:00:00")), at("2015-01-31T00:00:00"));
    EXPECT_EQ(GetYearLastDay(-1, at("2014-06-01T12:00:00")), at("2013-12-31T00:00:00"));
    EXPECT_EQ(GetYearFirstDay(1, at("2014-12-31T23:00:00")), at("2015-01-01T00:00:00"));
}

namespace {

// Wraps each test in a transaction on the global connection and rolls it back, so tests may empty
// or fill tables freely. The tested functions are given no connection; they find these uncommitted
// rows only by reading through the same global one.
class CalcDb : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The connection outlives the suite, and another suite in the same program may already
        // have opened it.
        if (!DMFM.PADOConnetion1.isOpen())
            DMFM.PADOConnetion1.open(testdb::params());
    }
    qdb::Connection &db = DMFM.PADOConnetion1;
    void SetUp() override { db.begin(); }
    void TearDown() override { db.rollback(); }
    void exec(const QString &sql) { db.execute(sql); }
    // Returns the raw variant, not text, so that a null right can be told from an empty one.
    QVariant rights(const QString &clientNo)
    {
        return db.scalar(QStringLiteral("select OperatorRight from JBClient where ClientNo=?"), {clientNo});
    }
    // Lists the test clients that a condition lets through. The condition is joined in without
    // parentheses, which lets a test see how it binds next to other terms.
    QStringList visible(const QString &filter)
    {
        QStringList names;
        const auto r = db.query(QStringLiteral("select ClientNo from JBClient where ClientNo like 'T%' and ") + filter +
                                QStringLiteral(" order by ClientNo"));
        for (int i = 0; i < r.rowCount(); ++i)
            names << r.value(i, 0).toString();
        return names;
    }
};

} // namespace

TEST_F(CalcDb, StockQuantity)
{
    // The first check sums over all stores and goods, so rows from elsewhere would spoil its
    // total.
    exec(QStringLiteral("delete from CKCurrStore"));
    exec(QStringLiteral("insert into CKCurrStore (StoreNo, GoodsNo, Quantity) values"
                        " ('S1','G1',5), ('S1','G2',3), ('S2','G1',2.5)"));
    // An empty store or goods number leaves that restriction out: 5 + 3 + 2.5 = 10.5 for both
    // empty, 5 + 2.5 = 7.5 for G1 alone. Comparing text also pins the four decimals.
    EXPECT_EQ(GetStockQuantity(QString(), QString()).toString(), QStringLiteral("10.5000"));
    EXPECT_EQ(GetStockQuantity(QStringLiteral("S1"), QString()), 8);
    EXPECT_EQ(GetStockQuantity(QString(), QStringLiteral("G1")).toString(), QStringLiteral("7.5000"));
    EXPECT_EQ(GetStockQuantity(QStringLiteral("S2"), QStringLiteral("G1")).toString(), QStringLiteral("2.5000"));
    // A pair without a stock row counts as zero.
    EXPECT_EQ(GetStockQuantity(QStringLiteral("S2"), QStringLiteral("G2")), 0);
    // The whole text has to be taken as one store number, which no row has. Spliced into the SQL,
    // its "or" would match every row and give 10.5.
    EXPECT_EQ(GetStockQuantity(QStringLiteral("x' or '1'='1"), QString()), 0);
}

TEST_F(CalcDb, GoodsFlags)
{
    exec(QStringLiteral("insert into JBGoods (GoodsNo, StopFlag, DiscountFlag, StoreFlag, CombineFlag, NewFlag)"
                        " values ('TG1', 1, 0, 1, null, 1)"));
    // Listed in the column order of the insert, which the kinds follow from 1 upwards. The null
    // CombineFlag reads as false.
    const bool expected[] = {true, false, true, false, true};
    for (int kind = GoodsStop; kind <= GoodsNew; ++kind)
        EXPECT_EQ(GetGoodsFlag(QStringLiteral("TG1"), kind), expected[kind - 1]) << kind;
    // A kind past the last one and an unknown goods number both answer false instead of failing.
    EXPECT_FALSE(GetGoodsFlag(QStringLiteral("TG1"), 6));
    EXPECT_FALSE(GetGoodsFlag(QStringLiteral("missing"), GoodsStop));
}

// A mark is added once and removed with the operator it names, whoever is
// logged in; every copy goes and an empty value stays empty.
TEST_F(CalcDb, ShareMarks)
{
    exec(QStringLiteral("insert into JBClient (ClientNo, ClientCode, OperatorRight) values"
                        " ('T1','T1',null), ('T2','T2','P007PP007PP009P')"));
    // Differs from the operators marked for T1, so using the logged-in number by mistake would
    // show in the result.
    ProAndFunc::UserNo = QStringLiteral("009");
    // False adds a mark and true removes it. The first call starts from null, the second must
    // change nothing, and the third appends P008P with its own pair of P's.
    SetClientShare(QStringLiteral("T1"), QStringLiteral("007"), false);
    SetClientShare(QStringLiteral("T1"), QStringLiteral("007"), false);
    SetClientShare(QStringLiteral("T1"), QStringLiteral("008"), false);
    EXPECT_EQ(rights(QStringLiteral("T1")).toString(), QStringLiteral("P007PP008P"));

    SetClientShare(QStringLiteral("T1"), QStringLiteral("007"), true);
    EXPECT_EQ(rights(QStringLiteral("T1")).toString(), QStringLiteral("P008P"));
    SetClientShare(QStringLiteral("T2"), QStringLiteral("007"), true);
    EXPECT_EQ(rights(QStringLiteral("T2")).toString(), QStringLiteral("P009P"));
    SetClientShare(QStringLiteral("T2"), QStringLiteral("009"), true);
    // Null would open the client to every operator, so removing the last mark must leave empty
    // text instead.
    const QVariant emptied = rights(QStringLiteral("T2"));
    EXPECT_FALSE(emptied.isNull());
    EXPECT_EQ(emptied.toString(), QString());
    // A rollback does not reach this global, so it is reset by hand for later tests.
    ProAndFunc::UserNo.clear();
}

// Administrators see every client; others the clients with their mark or with
// no marks at all (null), never an emptied one, and the condition holds as one
// term next to an "or".
TEST_F(CalcDb, ShareFilter)
{
    exec(QStringLiteral("insert into JBUser (UserNo, UserCode, UserName, SystemFlag) values"
                        " ('T07','clerk','店员',0), ('T0_','clerk2','店员2',0)"));
    // T1 is open to everyone, T2 is marked for T07, T3 has been emptied and T4 belongs to someone
    // else. T5 would match T0_ if the underscore worked as a wildcard.
    exec(QStringLiteral("insert into JBClient (ClientNo, ClientCode, OperatorRight) values"
                        " ('T1','T1',null), ('T2','T2','PT07P'), ('T3','T3',''), ('T4','T4','PT08P'),"
                        " ('T5','T5','PT0xP')"));
    EXPECT_EQ(ClientShareFilter(QStringLiteral("T07"), QStringLiteral("system"), false), QStringLiteral(" 1=1 "));
    EXPECT_EQ(ClientShareFilter(QStringLiteral("T07"), QStringLiteral("system"), true), QStringLiteral(" 1=1 "));

    const QString clerk = ClientShareFilter(QStringLiteral("T07"), QStringLiteral("clerk"), false);
    EXPECT_EQ(visible(clerk), (QStringList{QStringLiteral("T1"), QStringLiteral("T2")}));
    EXPECT_EQ(visible(QStringLiteral("1=0 or ") + clerk), visible(clerk));
    // "And" binds tighter than "or", so T1 is excluded only if the condition stays grouped; as
    // loose terms its null part would let T1 back in. No space is added around the condition here,
    // so it must bring its own.
    EXPECT_EQ(visible(QStringLiteral("ClientCode='T4' or") + clerk + QStringLiteral("and ClientCode<>'T1'")),
              (QStringList{QStringLiteral("T2"), QStringLiteral("T4")}));
    // a wildcard in an operator number matches only itself
    EXPECT_EQ(visible(ClientShareFilter(QStringLiteral("T0_"), QStringLiteral("clerk2"), false)),
              QStringList{QStringLiteral("T1")});

    // the quoted form is the same condition inside a quoted SQL text
    const QString quoted = ClientShareFilter(QStringLiteral("T07"), QStringLiteral("clerk"), true);
    // The server undoes the quoting: put into a literal, the text must come back exactly as the
    // unquoted form.
    EXPECT_EQ(db.scalar(QStringLiteral("select '") + quoted + QStringLiteral("'")).toString(), clerk);
}
