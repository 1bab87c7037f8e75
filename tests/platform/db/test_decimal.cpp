// The exact decimal type, held against the server: its text, its rounding and
// its arithmetic; and the values the server sends, read exactly or refused.
#include "platform/db/DataSet.h"
#include "platform/db/Decimal.h"
#include "tests/support/TestDb.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>

using namespace qdb;

namespace {

// The value() call throws std::bad_optional_access when the text is refused, so a mistyped literal
// stops the test that uses it and never passes on as a zero.
Decimal dec(const char *text) { return Decimal::fromString(QString::fromUtf8(text)).value(); }

// A text[] literal of plain number texts.
QString textArray(const QStringList &items) { return QLatin1Char('{') + items.join(QLatin1Char(',')) + QLatin1Char('}'); }

} // namespace

TEST(Decimal, ParsesAndPrintsTheExactText)
{
    // Scale is the number of decimals kept, and an exponent shifts it but never below zero: 25e-4
    // has no decimals of its own and gains four, while 1.5e3 would come to -2 and stays at 0.
    // Refused rows carry a scale only to fill the column; it is not read.
    const struct {
        const char *in;
        const char *out; // nullptr: refused
        int scale;
    } cases[] = {
        {"0", "0", 0},
        {"-0.00", "0.00", 2},
        {"12.50", "12.50", 2},
        {"  -3.05 ", "-3.05", 2},
        {"+7", "7", 0},
        {".5", "0.5", 1},
        {"5.", "5", 0},
        {"0.1", "0.1", 1},
        {"1.5e3", "1500", 0},
        {"25e-4", "0.0025", 4},
        {"9999999999999999.99", "9999999999999999.99", 2},     // the largest money
        {"9999999999.99999999", "9999999999.99999999", 8},     // the largest price
        {"99999999999999.9999", "99999999999999.9999", 4},     // the largest quantity
        {"9223372036854775807", "9223372036854775807", 0},     // 64 bits
        {"-9223372036854775807", "-9223372036854775807", 0},
        {"0.1234567890123456785", "0.123456789012345679", 18}, // decimals past 18 rounded by the rule
        {"2.00000000000000000050", "2.000000000000000001", 18},
        {"9223372036854775808", nullptr, 0},                   // one past 64 bits
        {"123456789012345678901.5", nullptr, 0},
        {"abc", nullptr, 0},
        {"1.2.3", nullptr, 0},
        {"1e", nullptr, 0},
        {"", nullptr, 0},
        {"-", nullptr, 0},
        {"1,234.50", nullptr, 0},                              // group separators: refused, as always
        {"１２", nullptr, 0},                                   // full-width digits: refused, as always
        {"NaN", nullptr, 0},                                   // typed input holds no special values
        {"Infinity", nullptr, 0},
    };
    for (const auto &c : cases) {
        const std::optional<Decimal> d = Decimal::fromString(QString::fromUtf8(c.in));
        if (!c.out) {
            EXPECT_FALSE(d) << c.in;
            continue;
        }
        // The fatal form is needed here, because the lines below dereference the optional.
        ASSERT_TRUE(d) << c.in;
        // The text shows the scale too, so "-0.00" must come back as "0.00": the sign of a zero
        // goes, its decimals stay.
        EXPECT_EQ(d->toString(), QString::fromLatin1(c.out)) << c.in;
        EXPECT_EQ(d->scale(), c.scale) << c.in;
    }
    // the server's own texts, special values among them
    Decimal d;
    // One d takes all four results, so each parse must replace the state left by the one before;
    // the plain number comes last and must clear the infinity.
    for (const char *t : {"NaN", "Infinity", "-Infinity", "-12.3400"}) {
        ASSERT_TRUE(Decimal::parse(t, qsizetype(strlen(t)), d)) << t;
        EXPECT_EQ(d.toString(), QString::fromLatin1(t));
    }
    // The same text is a valid number for fromString, which reads typed input; parse is the
    // stricter of the two.
    EXPECT_FALSE(Decimal::parse("1e5", 3, d)) << "the server writes no exponent";
    // Here the trailing zero goes, where toString would keep it and print 12.50.
    EXPECT_EQ(dec("12.50").toPlainString(), QStringLiteral("12.5"));
    // Equality goes by value, not by units and scale: 15 units at scale 1 equal 150 units at scale
    // 2.
    EXPECT_EQ(dec("1.5"), dec("1.50"));
    EXPECT_LT(dec("-0.01"), dec("0"));
    EXPECT_LT(dec("99999999999999.9999"), Decimal::infinity());
    EXPECT_LT(Decimal::infinity(), Decimal::nan()) << "the server's order";
}

// The one rounding rule, the client's and the server's P_Round, on one table.
TEST(Decimal, RoundsAsTheServerDoes)
{
    // Halves go away from zero on both sides: 2.675 gives 2.68 and -2.675 gives -2.68. The last
    // row catches rounding in steps: 12345.67894999 taken to five decimals first is 12345.67895,
    // which would then go up to 12345.6790, while one step gives 12345.6789. A scale wider than
    // the value pads it with zeros, as 1.5 at 3 does.
    const struct {
        const char *value;
        int scale;
        const char *want;
    } cases[] = {
        {"2.675", 2, "2.68"},   {"-2.675", 2, "-2.68"}, {"0.125", 2, "0.13"}, {"-0.125", 2, "-0.13"},
        {"0.005", 2, "0.01"},   {"-0.005", 2, "-0.01"}, {"0.0049", 2, "0.00"}, {"2.5", 0, "3"},
        {"-2.5", 0, "-3"},      {"1.4999", 0, "1"},     {"99.995", 2, "100.00"}, {"-99.995", 2, "-100.00"},
        {"1.5", 3, "1.500"},    {"0.123456785", 8, "0.12345679"}, {"12345.67894999", 4, "12345.6789"},
    };
    QStringList values, scales;
    for (const auto &c : cases) {
        EXPECT_EQ(dec(c.value).rounded(c.scale).toString(), QString::fromLatin1(c.want)) << c.value << " @" << c.scale;
        values << QString::fromLatin1(c.value);
        scales << QString::number(c.scale);
    }
    // The two arrays are unnested side by side, one row per pair, and the ordinality column i
    // brings the rows back in the order they were sent. The loop below relies on this to match row
    // i with cases[i].
    const Result r = testdb::conn().query(
        QStringLiteral("select P_Round(v::numeric, s::int)::text from unnest($1::text[], $2::text[]) with ordinality u(v, s, i)"
                       " order by i"),
        {textArray(values), textArray(scales)});
    ASSERT_EQ(r.rowCount(), int(std::size(cases)));
    for (int i = 0; i < r.rowCount(); ++i)
        EXPECT_EQ(r.value(i, 0).toString(), QString::fromLatin1(cases[i].want)) << cases[i].value;
}

// Line amounts (quantity × price to money), prices solved back (amount ÷
// quantity to a price), sums and differences: the client's against the
// server's on a table of random values and the halfway cases.
TEST(Decimal, ArithmeticMatchesTheServer)
{
    // The fixed seed gives the same values in every run, so a mismatch can be repeated. The raw
    // output is reduced with %, since the standard distributions may differ between libraries.
    std::mt19937_64 rnd(20);
    // The three lists are read by one shared index and must stay equally long. The first five rows
    // are picked by hand: 0.5 × 0.01 is 0.005, exactly half a cent, and must give 0.01; its
    // negative twin must give -0.01.
    std::vector<Decimal> qty, price, amount;
    for (const char *q : {"0.5", "-0.5", "1", "3", "0.0001"})
        qty.push_back(dec(q));
    for (const char *p : {"0.01", "0.01", "33.33333333", "0.00005", "12345.6789"})
        price.push_back(dec(p));
    for (const char *a : {"0.01", "-0.01", "100.00", "0.01", "1000000.00"})
        amount.push_back(dec(a));
    for (int i = 0; i < 300; ++i) {
        // Adding 1 keeps the quantity from being zero, which matters because the amount is divided
        // by it below.
        qint64 q = qint64(rnd() % 1000000000) + 1; // up to 100000.0000
        if (rnd() % 4 == 0)
            q = -q; // red lines
        qty.push_back(Decimal::fromUnits(q, 4));
        price.push_back(Decimal::fromUnits(qint64(rnd() % 1000000000000), 8)); // up to 10000
        // From -500000.00 to 499999.99, so quotients of either sign occur.
        amount.push_back(Decimal::fromUnits(qint64(rnd() % 100000000) - 50000000, 2));
    }
    QStringList qs, ps, as;
    for (size_t i = 0; i < qty.size(); ++i) {
        qs << qty[i].toString();
        ps << price[i].toString();
        as << amount[i].toString();
    }
    // The server picks the decimals of a quotient from its operands. Casting the amount to 30
    // decimals makes the quotient carry at least that many, so P_Round to 8 does not start from a
    // value already cut short. The cast leaves ten digits before the point, enough for the largest
    // amount, 1000000.00.
    const Result r = testdb::conn().query(
        QStringLiteral("select P_Round(q::numeric * p::numeric, 2)::text, P_Round(a::numeric(40,30) / q::numeric, 8)::text,"
                       " (a::numeric + q::numeric)::text, (a::numeric - p::numeric)::text"
                       " from unnest($1::text[], $2::text[], $3::text[]) with ordinality u(q, p, a, i) order by i"),
        {textArray(qs), textArray(ps), textArray(as)});
    ASSERT_EQ(r.rowCount(), int(qty.size()));
    for (int i = 0; i < r.rowCount(); ++i) {
        const size_t k = size_t(i);
        // The three operands in sending order, printed with a failure so the row can be worked out
        // by hand.
        const std::string at = qs[i].toStdString() + " " + ps[i].toStdString() + " " + as[i].toStdString();
        EXPECT_EQ(Decimal::mul(qty[k], price[k], 2).toString(), r.value(i, 0).toString()) << at;
        EXPECT_EQ(Decimal::div(amount[k], qty[k], 8).toString(), r.value(i, 1).toString()) << at;
        // Sums and differences are given no scale: the result keeps the larger of the two, so an
        // amount with 2 decimals plus a quantity with 4 must print 4, as on the server.
        EXPECT_EQ((amount[k] + qty[k]).toString(), r.value(i, 2).toString()) << at;
        EXPECT_EQ((amount[k] - price[k]).toString(), r.value(i, 3).toString()) << at;
    }
}

// A text with an exponent is rounded once, on its exact value, as the
// server's numeric rounds it: to 18 decimals at most, fewer where the units
// would not fit 64 bits; only what cannot fit is refused.
TEST(Decimal, ExponentTextsRoundOnceAsTheServerDoes)
{
    // The first row shows why one rounding matters. Its exact value is 0.01234567890123456745,
    // which ends in 567 at 18 decimals; rounding the digits before applying the exponent would
    // give 675 at the end, then 568. In 123456789012345678901e-3 only one decimal fits: at scale 1
    // the units are 1234567890123456789, at scale 2 they would pass 64 bits. Just at the limit,
    // 9223372036854775807.4 rounds down and fits, while .5 rounds up and is refused.
    const struct {
        const char *text;
        int scale; // -1: refused
    } cases[] = {
        {"0.1234567890123456745e-1", 18},
        {"4.99999999999999999999999e-19", 18},
        {"5.00000000000000000000001e-19", 18},
        {"-9.9999999999999999995e-1", 18},
        {"0e50", 0},
        {"0e-50", 18},
        {"-0.0e3", 0},
        {"123456789012345678901e-3", 1},
        {"1234567890123456789012345e-7", 1},
        {"12.5e-1", 2},
        {"1e-400", 18},
        {"9.2233720368547758074e18", 0},
        {"9.2233720368547758075e18", -1},
        {"1e19", -1},
        {"1e999999999999", -1},
    };
    QStringList texts, scales;
    for (const auto &c : cases) {
        const std::optional<Decimal> d = Decimal::fromString(QString::fromLatin1(c.text));
        if (c.scale < 0) {
            EXPECT_FALSE(d) << c.text;
            continue;
        }
        ASSERT_TRUE(d) << c.text;
        EXPECT_EQ(d->scale(), c.scale) << c.text;
        // Only accepted texts are collected, so from here on rows are matched by their place in
        // texts, not in cases.
        texts << QString::fromLatin1(c.text);
        scales << QString::number(c.scale);
    }
    // The scale sent is the one expected of the client, so the server rounds the exact value to
    // the same place and the texts can be compared whole.
    const Result r = testdb::conn().query(
        QStringLiteral("select round(t::numeric, s::int)::text from unnest($1::text[], $2::text[]) with ordinality u(t, s, i)"
                       " order by i"),
        {textArray(texts), textArray(scales)});
    ASSERT_EQ(r.rowCount(), int(texts.size()));
    for (int i = 0; i < r.rowCount(); ++i)
        EXPECT_EQ(Decimal::fromString(texts[i])->toString(), r.value(i, 0).toString()) << texts[i].toStdString();
}

TEST(Decimal, RefusesWhatDoesNotFit)
{
    // The largest units at scale 2, 92233720368547758.07. One more cent passes the limit, and so
    // does rounded(3), which leaves the value alone but needs ten times the units.
    const Decimal big = Decimal::fromUnits(std::numeric_limits<qint64>::max(), 2);
    EXPECT_THROW(big + dec("0.01"), DbError);
    EXPECT_THROW(Decimal::mul(big, dec("2"), 2), DbError);
    EXPECT_THROW(big.rounded(3), DbError);
    EXPECT_THROW(Decimal::div(dec("1"), dec("0.00"), 2), DbError) << "division by zero";
    EXPECT_THROW(Decimal::fromUnits(1, 19), DbError);
    EXPECT_EQ(Decimal::div(dec("1"), dec("3"), 8).toString(), QStringLiteral("0.33333333"));
    // The quotient is rounded, not cut: 0.666… at scale 0 is 1.
    EXPECT_EQ(Decimal::div(dec("2"), dec("3"), 0).toString(), QStringLiteral("1"));
    // Forms with no defined result give NaN and do not throw, unlike overflow and division by zero
    // above.
    EXPECT_TRUE((Decimal::infinity() + Decimal::infinity(true)).isNaN());
    EXPECT_TRUE(Decimal::mul(Decimal::infinity(), dec("0"), 2).isNaN());
}

// A QVariant holds the value as it is: in fields, in saved files, as a bound
// parameter, and compared across scales.
TEST(Decimal, TravelsThroughFieldsFilesAndParameters)
{
    // The last argument of addField is the scale, and setValue brings what it is given to that
    // scale: 0.1 is held as 0.1000, and 2.675 as 2.68.
    DataSet ds;
    ds.addField(QStringLiteral("Qty"), FieldType::Decimal, 0, 4);
    ds.addField(QStringLiteral("Amount"), FieldType::Decimal, 0, 2);
    ds.addField(QStringLiteral("N"), FieldType::Integer);
    ds.createDataSet();
    ds.append();
    ds.setValue(QStringLiteral("Qty"), QStringLiteral("0.1"));
    ds.setValue(QStringLiteral("Amount"), QStringLiteral("2.675"));
    ds.setValue(QStringLiteral("N"), QVariant::fromValue(dec("2.5"))); // a whole number by the rule, not cut
    ds.post();
    EXPECT_EQ(ds.value(QStringLiteral("Qty")).toString(), QStringLiteral("0.1000"));
    EXPECT_EQ(ds.value(QStringLiteral("Amount")).toString(), QStringLiteral("2.68"));
    EXPECT_EQ(ds.value(QStringLiteral("N")).toInt(), 3);
    ds.edit();
    // A refused text must throw, not store a zero; cancel then ends the edit, and the searches
    // below run on the posted values.
    EXPECT_THROW(ds.setValue(QStringLiteral("Amount"), QStringLiteral("1,234.50")), DbError);
    ds.cancel();
    // Searches match by value: 2.680 with three decimals finds the stored 2.68, and the text 0.1
    // finds 0.1000.
    EXPECT_TRUE(ds.locate(QStringLiteral("Amount"), QVariant::fromValue(dec("2.680"))));
    EXPECT_TRUE(ds.locate(QStringLiteral("Qty"), QStringLiteral("0.1")));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("d.qds"));
    ds.saveToFile(path);
    // No fields are defined here, so names, types and scales must all come from the file.
    DataSet back;
    back.loadFromFile(path);
    EXPECT_EQ(back.value(QStringLiteral("Qty")).toString(), QStringLiteral("0.1000"));
    EXPECT_EQ(back.fieldByName(QStringLiteral("Amount")).scale(), 2);

    // The four decimals of the answer show that the scale went along with the parameter; a bare
    // 0.1 would give 0.3.
    EXPECT_EQ(testdb::conn().scalar(QStringLiteral("select ($1::numeric * 3)::text"), {ds.value(QStringLiteral("Qty"))}).toString(),
              QStringLiteral("0.3000"));
}

// What the server sends is read exactly, or refused naming the column: never
// a silent 0 or an invalid date.
TEST(ServerValues, ReadExactlyOrRefusedNamingTheColumn)
{
    Connection &c = testdb::conn();
    // QDate has no year 0, so 44 BC is year -44 and 1 BC is year -1. The refused rows are valid on
    // the server but have no counterpart in the client: 24 digits do not fit 64-bit units, QDate
    // has no infinity, and QTime ends before 24:00.
    const struct {
        const char *expr;
        QVariant want; // invalid: refused
    } cases[] = {
        {"'Infinity'::float8", std::numeric_limits<double>::infinity()},
        {"'-Infinity'::float4", -std::numeric_limits<double>::infinity()},
        {"'Infinity'::numeric", QVariant::fromValue(Decimal::infinity())},
        {"'-Infinity'::numeric", QVariant::fromValue(Decimal::infinity(true))},
        {"'NaN'::numeric", QVariant::fromValue(Decimal::nan())},
        {"(-1234.5)::money", QVariant::fromValue(dec("-1234.50"))},
        {"4294967295::oid", qlonglong(4294967295LL)},
        {"'0044-03-15 BC'::date", QDate(-44, 3, 15)},
        {"'10000-01-01'::date", QDate(10000, 1, 1)},
        {"'0001-12-31 23:59:59.5 BC'::timestamp", QDateTime(QDate(-1, 12, 31), QTime(23, 59, 59, 500))},
        {"'12345-06-07 08:09:10'::timestamp", QDateTime(QDate(12345, 6, 7), QTime(8, 9, 10))},
        {"123456789012345678901234::numeric", QVariant()},
        {"'infinity'::date", QVariant()},
        {"'-infinity'::timestamp", QVariant()},
        {"'24:00:00'::time", QVariant()},
    };
    for (const auto &k : cases) {
        const QString sql = QStringLiteral("select %1 as v").arg(QLatin1String(k.expr));
        DataSet ds(&c);
        if (!k.want.isValid()) {
            // The exception is caught by hand because its message is checked: it must name the
            // column, here the alias v given in the select.
            try {
                c.scalar(sql);
                ADD_FAILURE() << k.expr << " read";
            } catch (const DbError &e) {
                EXPECT_TRUE(e.message().contains(QStringLiteral("“v”"))) << e.message().toStdString();
            }
            // A DataSet must refuse the same value as scalar does, so both ways of reading are
            // tried on each row.
            EXPECT_THROW(ds.open(sql), DbError) << k.expr;
            continue;
        }
        const QVariant got = c.scalar(sql);
        // This holds for the NaN row too, since a decimal NaN equals itself, unlike a
        // floating-point one.
        EXPECT_EQ(got, k.want) << k.expr << " read " << got.toString().toStdString();
        ds.open(sql);
        EXPECT_EQ(ds.value(QStringLiteral("v")), k.want) << k.expr;
        // and sent back as the same value
        if (got.metaType() != QMetaType(QMetaType::Double)) {
            // The server names the expression's type, and the value read is cast back to that type
            // and compared there. For the NaN row this becomes $1::text::numeric = 'NaN'::numeric,
            // which is true on the server.
            const QString type = c.scalar(QStringLiteral("select pg_typeof(%1)::text").arg(QLatin1String(k.expr))).toString();
            EXPECT_TRUE(c.scalar(QStringLiteral("select $1::text::%1 = %2").arg(type, QLatin1String(k.expr)), {got}).toBool())
                << k.expr;
        }
    }
}

// A footer's sum of 10,000 lines is the server's sum(), to the last digit: as
// the rows came, and after edits made in the client and saved.
TEST(Decimal, FooterSumsOfTenThousandLinesAreTheServersSum)
{
    Connection &c = testdb::conn();
    // Calling setseed first, in the same session, makes random() repeat its sequence, so the table
    // holds the same rows each time.
    c.executeBatch(QStringLiteral(
        "create table sumlines (Id integer primary key, Quantity t_qty, Price t_price, Amount t_money);"
        "select setseed(0.2);"
        "insert into sumlines select i, round((random() * 2000 - 1000)::numeric, 4), round((random() * 100)::numeric, 8),"
        " round((random() * 200000 - 100000)::numeric, 2) from generate_series(1, 10000) i;"));
    DataSet ds(&c);
    ds.open(QStringLiteral("select * from sumlines order by Id"));
    // The query runs anew on each call, so the second check sees the table as saved. The sums are
    // cast to text so that they arrive with every digit.
    const auto serverSums = [&] {
        return c.query(QStringLiteral("select sum(Quantity)::text, sum(Price)::text, sum(Amount)::text from sumlines"));
    };
    const auto check = [&](const char *when) {
        const Result r = serverSums();
        const char *fields[] = {"Quantity", "Price", "Amount"};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(ds.columnSum(ds.fieldIndex(QLatin1String(fields[i]))).toString(), r.value(0, i).toString())
                << when << " " << fields[i];
    };
    check("as read");
    // every hundredth line edited in the client: values, not texts, are summed
    for (int i = 0; i < ds.recordCount(); i += 100) {
        ds.setRecNo(i);
        ds.edit();
        ds.setValue(QStringLiteral("Amount"), QStringLiteral("0.01"));
        ds.setValue(QStringLiteral("Quantity"), QStringLiteral("-0.0001"));
        ds.post();
    }
    // The edits must reach the table before the second check, because the server sums what is
    // stored there.
    ds.applyUpdates();
    check("after edits");
    // The comparisons in check do not end the test when they fail, so a differing sum still lets
    // the table be dropped.
    c.execute(QStringLiteral("drop table sumlines"));
}
