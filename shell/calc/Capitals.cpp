/*
 * Words an exact decimal in Chinese capital numerals. AmountInCapitals settles sign and rounding
 * first, splits the decimal's text at the point, and from there on works on digit characters, so
 * no floating-point value comes in. integerText cuts the whole part into groups of four from the
 * right and groupText words one group. The 零 that bridges empty places inside a group comes from
 * groupText, the one between groups from lowGroup and integerText.
 */
#include "shell/calc/Calc.h"

namespace ProAndFunc {

namespace {

const QString kDigits = QStringLiteral("零壹贰叁肆伍陆柒捌玖");

// c must be a decimal digit: for a sign or a point digitValue gives -1, which lies outside
// kDigits.
QString digit(QChar c)
{
    return kDigits.at(c.digitValue());
}

// One group of four digits: thousands, hundreds, tens, units.
QString groupText(const QString &four)
{
    const int d0 = four.at(0).digitValue(), d1 = four.at(1).digitValue();
    const int d2 = four.at(2).digitValue(), d3 = four.at(3).digitValue();
    const QString zero = QStringLiteral("零");
    const QString thousands = d0 ? digit(four.at(0)) + QStringLiteral("仟") : QString();
    // Empty hundreds give 零 only after thousands, empty tens only after hundreds, so a run of
    // zeros gives a single one: 1005 becomes 壹仟零伍, 0105 壹佰零伍.
    const QString hundreds = d1 ? digit(four.at(1)) + QStringLiteral("佰") : (d0 ? zero : QString());
    QString tens;
    // A ten that opens the group drops its 壹: 0012 gives 拾贰, but 0112 gives 壹佰壹拾贰.
    if (d2 == 0)
        tens = d1 ? zero : QString();
    else if (d2 == 1 && d0 == 0 && d1 == 0)
        tens = QStringLiteral("拾");
    else
        tens = digit(four.at(2)) + QStringLiteral("拾");
    const QString units = d3 ? digit(four.at(3)) : QString();
    // These early returns drop a 零 prepared above when only zeros follow it: 1000 gives 壹仟, 1100
    // 壹仟壹佰, and 0000 an empty text.
    if (d1 == 0 && d2 == 0 && d3 == 0)
        return thousands;
    if (d2 == 0 && d3 == 0)
        return thousands + hundreds;
    if (d3 == 0)
        return thousands + hundreds + tens;
    return thousands + hundreds + tens + units;
}

bool allZero(const QString &digits)
{
    for (QChar c : digits)
        if (c != QLatin1Char('0'))
            return false;
    return true;
}

QString pad4(const QString &s)
{
    return s.rightJustified(4, QLatin1Char('0'));
}

// The last four digits after a 万 or 亿 part.
QString lowGroup(const QString &last)
{
    // A group below 1000 needs 零 to mark the gap: 10005 gives 壹万零伍, while 20000 ends at 万.
    const int value = last.toInt();
    if (value == 0)
        return QString();
    return (value < 1000 ? QStringLiteral("零") : QString()) + groupText(last);
}

// A digit text without leading zeros ("0" for zero).
QString integerText(const QString &digits)
{
    const int n = digits.size();
    if (allZero(digits))
        return QStringLiteral("零");
    if (n <= 4)
        return groupText(pad4(digits));
    if (n <= 8)
        return groupText(pad4(digits.left(n - 4))) + QStringLiteral("万") + lowGroup(digits.right(4));
    // The digits above the last eight go through this function again, so a head of more than four
    // digits gets its own 万: 1234500000000 starts with 壹万贰仟叁佰肆拾伍亿.
    QString text = integerText(digits.left(n - 8)) + QStringLiteral("亿");
    const QString middle = digits.mid(n - 8, 4), last = digits.right(4);
    // With an empty 万 group, 零 is added here only when last has thousands, because lowGroup adds
    // its own below 1000. Thus 100002000 gives 壹亿零贰仟 and 100000005 壹亿零伍, each with one 零.
    const int m = middle.toInt();
    if (m != 0)
        text += (m < 1000 ? QStringLiteral("零") : QString()) + groupText(middle) + QStringLiteral("万");
    else if (last.toInt() >= 1000)
        text += QStringLiteral("零");
    return text + lowGroup(last);
}

} // namespace

QString AmountInCapitals(int mode, const qdb::Decimal &amount)
{
    if (!amount.isFinite())
        return QString();
    const bool negative = amount.sign() < 0;
    // money to the fen by the one rounding rule (half away from zero), plain
    // numbers with every decimal they have
    const qdb::Decimal shown = (mode == CapitalsMoney ? amount.abs().rounded(2) : amount.abs()).normalized();
    const QString text = shown.toString();
    const int dot = int(text.indexOf(QLatin1Char('.')));
    const QString integer = dot < 0 ? text : text.left(dot);
    QString decimals = dot < 0 ? QString() : text.mid(dot + 1);
    const QString integerCaps = integerText(integer);
    // A negative amount that rounds to nothing has no sign.
    const QString sign = negative && (integerCaps != QStringLiteral("零") || !decimals.isEmpty())
                             ? QStringLiteral("负")
                             : QString();

    if (mode != CapitalsMoney) {
        QString result = sign + integerCaps;
        if (!decimals.isEmpty()) {
            result += QStringLiteral("点");
            for (QChar c : decimals)
                result += digit(c);
        }
        return result;
    }
    if (decimals.isEmpty())
        return sign + integerCaps + QStringLiteral("元整");
    // A lone decimal is the 角 digit; the added 0 lets the code below read both places, so 1.5
    // gives 壹元伍角.
    if (decimals.size() == 1)
        decimals += QLatin1Char('0');
    // Without whole yuan neither 零元 nor a 零 for the empty 角 is written: 0.05 gives 伍分, but 1.05
    // gives 壹元零伍分.
    const bool noYuan = integerCaps == QStringLiteral("零");
    QString jiao;
    if (decimals.at(0) != QLatin1Char('0'))
        jiao = digit(decimals.at(0)) + QStringLiteral("角");
    else if (!noYuan)
        jiao = QStringLiteral("零");
    const QString fen = decimals.at(1) != QLatin1Char('0') ? digit(decimals.at(1)) + QStringLiteral("分") : QString();
    if (noYuan)
        return sign + jiao + fen;
    return sign + integerCaps + QStringLiteral("元") + jiao + fen;
}

QString MoneyInCapitals(const qdb::Decimal &amount)
{
    return AmountInCapitals(CapitalsMoney, amount);
}

} // namespace ProAndFunc
