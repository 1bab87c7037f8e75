// The line recalculation as plain functions: each changed field's formulas,
// the refusals that leave the line as it was, the unit conversion and the
// mixed-unit text, with exact decimals rounded once where stored.
#include "documents/framework/LineCalc.h"

#include <gtest/gtest.h>

using doc::calc::Decimal;
using doc::calc::Line;
using doc::calc::Options;

namespace {

Decimal d(const char *text) { return *Decimal::fromString(QString::fromLatin1(text)); }
std::string s(const std::optional<Decimal> &v) { return v ? v->toPlainString().toStdString() : "absent"; }
std::string s(const std::optional<QString> &v) { return v ? v->toStdString() : "absent"; }

// A purchase line with every column: quantity q at original price p, tax rate t.
Line purchase(const char *q, const char *p, const char *t = "0")
{
    Line l;
    l.Quantity = d(q);
    l.OrigPrice = d(p);
    l.Price = d(p);
    l.Discount = d("100");
    l.TaxRate = d(t);
    l.UnitRate = d("1");
    l.UnitQuantity = d(q);
    l.UnitPrice = d(p);
    l.BuyAmount = l.TaxAmount = l.Amount = Decimal();
    l.CKPrice = d("5");
    l.CKAmount = Decimal();
    l.Unit = QStringLiteral("个");
    l.MixUnit = QString();
    l.BaseUnit = QStringLiteral("个");
    l.SmallUnit = QStringLiteral("盒");
    l.BigUnit = QStringLiteral("箱");
    l.SmallUnitQty = d("6");
    l.BigUnitQty = d("4");
    return l;
}

// Types a value into a field of the line and recalculates as the field's event does.
doc::calc::Outcome type(Line &l, const char *field, const char *value, const Options &o = {})
{
    const QString f = QLatin1String(field);
    std::optional<Decimal> *target = f == QLatin1String("Quantity")       ? &l.Quantity
                                     : f == QLatin1String("Price")        ? &l.Price
                                     : f == QLatin1String("Discount")     ? &l.Discount
                                     : f == QLatin1String("BuyAmount")    ? &l.BuyAmount
                                     : f == QLatin1String("SaleAmount")   ? &l.SaleAmount
                                     : f == QLatin1String("Amount")       ? &l.Amount
                                     : f == QLatin1String("UnitQuantity") ? &l.UnitQuantity
                                     : f == QLatin1String("UnitPrice")    ? &l.UnitPrice
                                     : f == QLatin1String("TaxRate")      ? &l.TaxRate
                                     : &l.TaxAmount;
    *target = d(value);
    if (f == QLatin1String("TaxRate") || f == QLatin1String("TaxAmount"))
        return doc::calc::TaxChanged(l, f, o);
    return doc::calc::LineAmountChanged(l, f, o);
}

TEST(LineCalc, EachFieldDrivesItsFormulas)
{
    // quantity 10 at 8 with 17 % tax, discounted to 90 %
    Line l = purchase("10", "8", "17");
    EXPECT_TRUE(type(l, "Discount", "90").error.isEmpty());
    EXPECT_EQ(s(l.Price), "7.2");
    EXPECT_EQ(s(l.BuyAmount), "72");
    EXPECT_EQ(s(l.TaxAmount), "12.24");
    EXPECT_EQ(s(l.Amount), "84.24");
    EXPECT_EQ(s(l.UnitPrice), "7.2");
    // the amount with tax solves the line back; the discount stays
    type(l, "Amount", "117");
    EXPECT_EQ(s(l.BuyAmount), "100");
    EXPECT_EQ(s(l.TaxAmount), "17");
    EXPECT_EQ(s(l.Price), "10");
    EXPECT_EQ(s(l.Discount), "90");
    // the tax amount gives the rate
    type(l, "BuyAmount", "200");
    type(l, "TaxAmount", "34");
    EXPECT_EQ(s(l.TaxRate), "17");
    EXPECT_EQ(s(l.Amount), "234");
    // a price against no original price is no discount
    Line free = purchase("3", "0");
    type(free, "Price", "9");
    EXPECT_EQ(s(free.Discount), "100");
    EXPECT_EQ(s(free.BuyAmount), "27");
    // discount 0 means none; the price stays
    Line z = purchase("2", "8");
    type(z, "Price", "6");
    type(z, "Discount", "0");
    EXPECT_EQ(s(z.Discount), "100");
    EXPECT_EQ(s(z.Price), "6");
    // a price solved from an amount keeps its eight decimals
    Line third = purchase("3", "0");
    type(third, "BuyAmount", "1");
    EXPECT_EQ(s(third.Price), "0.33333333");
    // the quantity drives the amounts and the cost amount
    Line q = purchase("1", "4.5", "13");
    type(q, "Quantity", "3");
    EXPECT_EQ(s(q.BuyAmount), "13.5");
    EXPECT_EQ(s(q.Amount), "15.26"); // 15.255 rounded half away from zero
    EXPECT_EQ(s(q.TaxAmount), "1.76");
    EXPECT_EQ(s(q.CKAmount), "15");
    EXPECT_EQ(s(q.MixUnit), "3个");
    // a tax rate change, then a typed sales amount recalculates the line
    Line sale;
    sale.Quantity = d("4");
    sale.Price = sale.OrigPrice = d("5");
    sale.TaxRate = d("0");
    sale.SaleAmount = d("20");
    sale.TaxAmount = d("0");
    sale.Amount = d("20");
    type(sale, "TaxRate", "10");
    EXPECT_EQ(s(sale.Amount), "22");
    type(sale, "SaleAmount", "30");
    EXPECT_EQ(s(sale.Price), "7.5");
    EXPECT_EQ(s(sale.Amount), "33");
    EXPECT_EQ(s(sale.TaxAmount), "3");
    // settlement lines
    Line pay;
    pay.NowCollated = d("80");
    pay.Adjust = d("-5");
    doc::calc::CollateChanged(pay);
    EXPECT_EQ(s(pay.Amount), "75");
}

// A line counted in packs of 3: once a pack price or a pack count is typed,
// the amounts are packs × pack price, not pieces × the piece price rounded to
// eight decimals; typed in pieces, pieces × piece price.
TEST(LineCalc, AmountsOfALineCountedInPacksDoNotDrift)
{
    const struct {
        const char *what;
        std::vector<std::pair<const char *, const char *>> typed;
        const char *quantity, *price, *amount;
    } cases[] = {
        {"pack price, then packs", {{"UnitPrice", "1"}, {"UnitQuantity", "1000000"}}, "3000000", "0.33333333", "1000000"},
        {"packs, then pack price", {{"UnitQuantity", "1000000"}, {"UnitPrice", "1"}}, "3000000", "0.33333333", "1000000"},
        {"pack price, then pieces", {{"UnitPrice", "1"}, {"Quantity", "3000000"}}, "3000000", "0.33333333", "1000000"},
        {"pack price, then 10 pieces", {{"UnitPrice", "1"}, {"Quantity", "10"}}, "10", "0.33333333", "3.33"},
        {"piece price", {{"UnitQuantity", "1000000"}, {"Price", "0.33333333"}}, "3000000", "0.33333333", "999999.99"},
        {"pack price of cents", {{"UnitQuantity", "7"}, {"UnitPrice", "0.1"}}, "21", "0.03333333", "0.7"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Line l = purchase("3", "1", "10");
        l.Unit = QStringLiteral("包");
        l.UnitRate = d("3");
        l.UnitQuantity = d("1");
        l.UnitPrice = d("3");
        l.SmallUnit = QStringLiteral("包");
        l.SmallUnitQty = d("3");
        for (const auto &[field, value] : c.typed)
            type(l, field, value);
        EXPECT_EQ(s(l.Quantity), c.quantity);
        EXPECT_EQ(s(l.Price), c.price);
        EXPECT_EQ(s(l.BuyAmount), c.amount);
        // tax on the amount before tax, the two adding up
        EXPECT_EQ(s(*l.Amount - *l.TaxAmount), c.amount);
    }
}

TEST(LineCalc, RefusalsLeaveTheLineAsItWas)
{
    const struct {
        const char *field, *value, *error;
        const char *quantity;
    } cases[] = {{"BuyAmount", "50", "数量不可为0", "0"},
                 {"Amount", "50", "数量不可为0", "0"},
                 {"Amount", "50", "税率不能为负数", "2"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.error);
        Line l = purchase(c.quantity, "8", QByteArray(c.error) == "税率不能为负数" ? "-100" : "0");
        const std::optional<Decimal> price = l.Price;
        const doc::calc::Outcome out = type(l, c.field, c.value);
        EXPECT_EQ(out.error, QString::fromUtf8(c.error));
        EXPECT_TRUE(out.stopped);
        EXPECT_EQ(s(l.Price), s(price));
    }
    // a quantity of 0 is told, the line still follows it
    Line l = purchase("3", "8");
    const doc::calc::Outcome zero = type(l, "Quantity", "0");
    EXPECT_EQ(zero.error, QStringLiteral("数量不可为0"));
    EXPECT_FALSE(zero.stopped);
    EXPECT_EQ(s(l.BuyAmount), "0");
    // goods that may not be discounted
    Options noDiscount;
    noDiscount.noDiscount = true;
    Line nd = purchase("1", "8");
    EXPECT_EQ(type(nd, "Discount", "90", noDiscount).info, QStringLiteral("该商品为非折扣商品，不能打折扣！"));
    EXPECT_EQ(s(nd.Discount), "100");
    EXPECT_EQ(s(nd.Price), "8");
}

TEST(LineCalc, AUnitChangeKeepsTheBaseQuantityAndTheAmounts)
{
    const doc::calc::GoodsUnits g{QStringLiteral("个"), QStringLiteral("盒"), QStringLiteral("箱"), d("6"), d("4"),
                                  d("50"),          d("70"),          Decimal(),       Decimal()};
    Options o;
    EXPECT_EQ(doc::calc::OfferedUnits(g, o), (QStringList{QStringLiteral("个"), QStringLiteral("盒"), QStringLiteral("箱")}));
    EXPECT_EQ(doc::calc::OfferedUnits({QStringLiteral("个")}, o), QStringList{QStringLiteral("个")});
    // a unit of packing quantity 0 is not offered, nor the big unit above it
    doc::calc::GoodsUnits broken = g;
    broken.SmallUnitQty = Decimal();
    EXPECT_EQ(doc::calc::OfferedUnits(broken, o), QStringList{QStringLiteral("个")});

    // 25 pieces at 2 each, counted in boxes of 4 x 6: no reference price of
    // the big unit, so the unit price follows the price
    Line l = purchase("25", "2");
    type(l, "Quantity", "25");
    l.Unit = QStringLiteral("箱");
    ASSERT_TRUE(doc::calc::UnitChanged(l, g, doc::Side::Purchase, o));
    EXPECT_EQ(s(l.UnitRate), "24");
    EXPECT_EQ(s(l.Quantity), "25");
    EXPECT_EQ(s(l.UnitQuantity), "1.0417");
    EXPECT_EQ(s(l.UnitPrice), "48");
    EXPECT_EQ(s(l.Price), "2");
    EXPECT_EQ(s(l.BuyAmount), "50");
    doc::calc::CalcMixUnit(l, o);
    EXPECT_EQ(s(l.MixUnit), "1箱0盒1个");

    // to the small unit, whose purchase reference price is 50 a box
    l.Unit = QStringLiteral("盒");
    ASSERT_TRUE(doc::calc::UnitChanged(l, g, doc::Side::Purchase, o));
    EXPECT_EQ(s(l.Quantity), "25");
    EXPECT_EQ(s(l.UnitPrice), "50");
    EXPECT_EQ(s(l.Price), "8.33333333");
    // typed in boxes: 2 boxes at 60 are 12 pieces for 120
    type(l, "UnitPrice", "60");
    type(l, "UnitQuantity", "2");
    EXPECT_EQ(s(l.Quantity), "12");
    EXPECT_EQ(s(l.Price), "10");
    EXPECT_EQ(s(l.BuyAmount), "120");
    EXPECT_EQ(s(l.MixUnit), "2盒");
    // a unit that is not the goods' changes nothing
    l.Unit = QStringLiteral("吨");
    EXPECT_FALSE(doc::calc::UnitChanged(l, g, doc::Side::Purchase, o));
    EXPECT_EQ(s(l.UnitRate), "6");

    // a negative quantity (a return) in mixed units
    Line r = purchase("-25", "2");
    r.Unit = QStringLiteral("箱");
    doc::calc::CalcMixUnit(r, o);
    EXPECT_EQ(s(r.MixUnit), "-1箱0盒1个");
    EXPECT_EQ(s(r.UnitQuantity), "-1.0417");
    // a stored rate of 0 divides nothing by zero
    Line zero = purchase("5", "2");
    zero.UnitRate = Decimal();
    type(zero, "UnitQuantity", "3");
    EXPECT_EQ(s(zero.Quantity), "3");
    type(zero, "UnitPrice", "4");
    EXPECT_EQ(s(zero.Price), "4");

    // a quantity typed on a line in boxes whose goods' packing has changed
    // since: the goods' own rate where they have one (the unit price moves with
    // it), else the line's rate, else the base unit; unit quantity × unit
    // price stays quantity × price
    const struct {
        const char *smallQty, *lineRate, *qty;
        const char *unit, *rate, *unitQty, *unitPrice, *mix;
    } repacked[] = {{"5", "24", "48", "箱", "20", "2.4", "240", "2箱1盒3个"},
                    {"0", "24", "48", "箱", "24", "2", "288", "2箱"},
                    {"0", "24", "-48", "箱", "24", "-2", "288", "-2箱"},
                    {"-6", "24", "48", "箱", "24", "2", "288", "2箱"},
                    {"0", "0", "48", "个", "1", "48", "12", "48个"}};
    for (const auto &c : repacked) {
        SCOPED_TRACE(std::string(c.smallQty) + "/" + c.lineRate + "/" + c.qty);
        Line b = purchase("24", "12");
        b.Unit = QStringLiteral("箱");
        b.UnitRate = d(c.lineRate);
        b.UnitQuantity = d("1");
        b.UnitPrice = d("288");
        b.SmallUnitQty = d(c.smallQty);
        type(b, "Quantity", c.qty);
        EXPECT_EQ(s(b.Unit), c.unit);
        EXPECT_EQ(s(b.UnitRate), c.rate);
        EXPECT_EQ(s(b.UnitQuantity), c.unitQty);
        EXPECT_EQ(s(b.UnitPrice), c.unitPrice);
        EXPECT_EQ(s(b.MixUnit), c.mix);
        EXPECT_EQ(s(b.Price), "12");
    }

    // stock-taking counts into RealQuantity
    Options counting;
    counting.stockTaking = true;
    Line count = purchase("0", "2");
    count.RealQuantity = Decimal();
    count.UnitRate = d("6");
    type(count, "UnitQuantity", "2", counting);
    EXPECT_EQ(s(count.RealQuantity), "12");
    EXPECT_EQ(s(count.Quantity), "0");
}

} // namespace

// The line's unit set to boxes of rate pieces and count boxes typed.
void typeBoxes(Line &l, const char *rate, const char *count)
{
    l.Unit = QStringLiteral("盒");
    l.UnitRate = d(rate);
    l.UnitQuantity = d(count);
}

// A transfer line: the amounts are products, whatever was typed into them;
// a unit quantity gives the base quantity and its text.
TEST(LineCalc, ATransferLineIsWorthItsQuantityAtItsPrices)
{
    Options o;
    Line l = purchase("7", "15");
    l.CKPrice = d("10");
    l.Discount.reset();
    l.TaxRate.reset();
    l.TaxAmount.reset();
    l.BuyAmount.reset();
    EXPECT_TRUE(doc::calc::TransferChanged(l, QStringLiteral("Quantity"), o).error.isEmpty());
    EXPECT_EQ(s(l.Amount), "105");
    EXPECT_EQ(s(l.CKAmount), "70");
    EXPECT_EQ(s(l.MixUnit), "7个");
    // a typed amount is replaced by the product, not solved into a price
    l.Amount = d("999");
    doc::calc::TransferChanged(l, QStringLiteral("Amount"), o);
    EXPECT_EQ(s(l.Amount), "105");
    EXPECT_EQ(s(l.Price), "15");
    // 3 boxes of 12
    typeBoxes(l, "12", "3");
    doc::calc::TransferChanged(l, QStringLiteral("UnitQuantity"), o);
    EXPECT_EQ(s(l.Quantity) + '/' + s(l.MixUnit) + '/' + s(l.Amount) + '/' + s(l.CKAmount), "36/3盒/540/360");
    // a quantity of 0 is no refusal
    l.Quantity = Decimal();
    EXPECT_TRUE(doc::calc::TransferChanged(l, QStringLiteral("Quantity"), o).error.isEmpty());
    EXPECT_EQ(s(l.Amount), "0");
}

// A stock-taking line: the difference is the count less the book quantity,
// worth it at the cost price; a typed difference is replaced.
TEST(LineCalc, ACountedLineDiffersFromTheBookQuantity)
{
    Options o;
    Line l = purchase("0", "0");
    l.RealQuantity = d("5");
    l.AccountQuantity = d("8");
    l.CKPrice = d("2.5");
    doc::calc::CountChanged(l, QStringLiteral("RealQuantity"), o);
    EXPECT_EQ(s(l.Quantity), "-3");
    EXPECT_EQ(s(l.CKAmount), "-7.5");
    EXPECT_EQ(s(l.MixUnit), "5个");
    l.Quantity = d("100");
    doc::calc::CountChanged(l, QStringLiteral("Quantity"), o);
    EXPECT_EQ(s(l.Quantity), "-3");
    // counted in boxes of 6: 2 boxes are 12
    typeBoxes(l, "6", "2");
    doc::calc::CountChanged(l, QStringLiteral("UnitQuantity"), o);
    EXPECT_EQ(s(l.RealQuantity) + '/' + s(l.Quantity) + '/' + s(l.CKAmount) + '/' + s(l.MixUnit), "12/4/10/2盒");
}
