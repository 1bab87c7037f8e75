/*
 * Turns text into barcode geometry in three steps. encodeBarcode lets zint encode the data and
 * keeps the dark modules as rectangles counted in modules, with the quiet zones as offsets;
 * barcodeModule chooses a module width in mm that fits a box, or 0; layoutBarcode scales the
 * symbol into that box. With a dpi above 0 the module is a whole number of printer or picture
 * dots, so bars of equal width print equal. The remaining functions word messages for the operator
 * from the same minimum sizes.
 */
#include "platform/report/Barcode.h"

#include <cmath>
#include <memory>
#include "platform/lazylib/Zint.h"

namespace qreport {

namespace {

// Accepts only "0" to "9", not the digits of other scripts, because eanCheckDigit subtracts '0'
// from each character. An empty text is refused.
bool allDigits(const QString &s)
{
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return !s.isEmpty();
}

// The check digit of an EAN's digits (without it): weights 3, 1, 3, ... from
// the right.
QChar eanCheckDigit(const QString &digits)
{
    int sum = 0;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        const int d = digits.at(digits.size() - 1 - i).unicode() - '0';
        sum += i % 2 == 0 ? 3 * d : d;
    }
    // For 690123456789 the sum is 128, so the digit is 10 - 8 = 2. The outer % 10 turns the 10 of
    // a sum ending in 0 into 0.
    return QLatin1Char(char('0' + (10 - sum % 10) % 10));
}

// The digits an EAN symbol is made of without its check digit, or empty when
// data is not exactly an EAN of n digits.
QString eanPayload(const QString &data, int n)
{
    if (!allDigits(data))
        return {};
    if (data.size() == n - 1)
        return data;
    // A full-length code must carry the right check digit: 6901234567892 passes, and any other
    // last digit gives an empty result.
    if (data.size() == n && eanCheckDigit(data.left(n - 1)) == data.at(n - 1))
        return data.left(n - 1);
    return {};
}

// Eight modules to a byte, lowest bit first: column 10 is bit 2 of byte 1.
bool moduleSet(const zint_symbol *s, int row, int col) { return (s->encoded_data[row][col >> 3] >> (col & 7)) & 1; }

// 1-D: the runs of dark modules of row 0, shifted by the quiet zone.
void runs(const zint_symbol *s, int shift, QList<QRect> &bars)
{
    for (int x = 0; x < s->width;) {
        if (!moduleSet(s, 0, x)) {
            ++x;
            continue;
        }
        int end = x;
        while (end < s->width && moduleSet(s, 0, end))
            ++end;
        bars << QRect(shift + x, 0, end - x, 1);
        x = end;
    }
}

// Rounded to whole dots at dpi (no change at 0).
double onDots(double mm, double dpi)
{
    if (dpi <= 0)
        return mm;
    // At 203 dpi a millimetre is about 7.99 dots, so 10 mm becomes 80 dots or about 10.01 mm.
    const double perMm = dpi / 25.4;
    return std::round(mm * perMm) / perMm;
}

// The fewest whole dots at perMm that make a module of at least minimum mm
// (rounded up: one dot of 0.17 mm at 150 dpi is below 0.25 mm).
int leastDots(double minimum, double perMm) { return std::max(1, int(std::ceil(minimum * perMm - 1e-6))); }

} // namespace

// The lower limit in mm that the fitting, the minimum width and the advice texts share; a change
// here moves them all together.
double minimumModule(BarcodeKind kind)
{
    return kind == BarcodeKind::Ean13 || kind == BarcodeKind::Ean8 ? 0.33 : 0.25;
}

bool encodeBarcode(BarcodeKind kind, const QString &data, BarcodeSymbol &out, QString *error)
{
    // The result is cleared first, so nothing of an earlier symbol remains when data is refused.
    // kind and data are set before the checks, since barcodeTooNarrow quotes them.
    out = BarcodeSymbol();
    out.kind = kind;
    out.data = data;
    const auto refuse = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (data.isEmpty())
        return refuse(QStringLiteral("条码内容为空"));
    QByteArray input;
    // The deleter frees the zint symbol on each return path below.
    std::unique_ptr<zint_symbol, void (*)(zint_symbol *)> sym(dyn::zint().ZBarcode_Create(), dyn::zint().ZBarcode_Delete);
    // Tells zint to read the input as UTF-8, which the Code 128 and QR cases pass.
    sym->input_mode = UNICODE_MODE;
    switch (kind) {
    case BarcodeKind::Ean13:
    case BarcodeKind::Ean8: {
        const bool thirteen = kind == BarcodeKind::Ean13;
        const QString payload = eanPayload(data, thirteen ? 13 : 8);
        if (payload.isEmpty())
            return refuse(QStringLiteral("条码%1不是有效的%2码").arg(data, barcodeKindName(kind)));
        sym->symbology = BARCODE_EANX; // 12 digits make an EAN-13, 7 an EAN-8
        input = payload.toLatin1();
        // The text below the bars has the check digit even when data came without it;
        // layoutBarcode counts on the full 13 or 8 digits.
        out.text = payload + eanCheckDigit(payload);
        out.quietLeft = thirteen ? 11 : 7;
        out.quietRight = 7;
        break;
    }
    case BarcodeKind::Code128:
        sym->symbology = BARCODE_CODE128;
        input = data.toUtf8();
        out.text = data;
        out.quietLeft = out.quietRight = 10;
        break;
    case BarcodeKind::QrCode:
        sym->symbology = BARCODE_QRCODE;
        sym->option_1 = 2; // error correction level M
        input = data.toUtf8();
        out.quietLeft = out.quietRight = 4;
        break;
    }
    const int rc = dyn::zint().ZBarcode_Encode(sym.get(), reinterpret_cast<const unsigned char *>(input.constData()),
                                   int(input.size()));
    // Codes below ZINT_ERROR are warnings, and their symbol is still used.
    if (rc >= ZINT_ERROR || sym->width <= 0) {
        if (kind == BarcodeKind::Code128)
            return refuse(QStringLiteral("条码%1不能印成Code 128码（只能有字母、数字和西文符号，且不能太长）").arg(data));
        return refuse(QStringLiteral("条码%1不能印成%2码：%3")
                          .arg(data, barcodeKindName(kind), QString::fromLatin1(sym->errtxt)));
    }
    if (kind == BarcodeKind::QrCode) {
        // A QR code has its quiet zone on all four sides, hence the shift in both directions. The
        // 1-D kinds leave rows unset, as their bars take the height of the box.
        const int q = out.quietLeft;
        out.columns = sym->width + 2 * q;
        out.rows = sym->rows + 2 * q;
        for (int y = 0; y < sym->rows; ++y)
            for (int x = 0; x < sym->width; ++x)
                if (moduleSet(sym.get(), y, x))
                    out.bars << QRect(q + x, q + y, 1, 1);
        return true;
    }
    out.columns = out.quietLeft + sym->width + out.quietRight;
    runs(sym.get(), out.quietLeft, out.bars);
    if (kind == BarcodeKind::Ean13 || kind == BarcodeKind::Ean8) {
        // the guard bars: the two of each end and the two of the middle
        const int middle = kind == BarcodeKind::Ean13 ? 45 : 31, last = sym->width - 3;
        for (int i = 0; i < out.bars.size(); ++i) {
            // Taken back to a position without the quiet zone, to match the numbers above.
            const int x = out.bars[i].x() - out.quietLeft;
            if (x < 3 || (x >= middle && x < middle + 5) || x >= last)
                out.guards << i;
        }
    }
    return true;
}

double barcodeMinimumWidth(const BarcodeSymbol &s, double dpi)
{
    const double minimum = minimumModule(s.kind);
    if (dpi <= 0)
        return s.columns * minimum;
    const double perMm = dpi / 25.4;
    // An EAN-13 of 113 columns at 203 dpi needs 3 dots a module, so 339 dots or about 42.4 mm,
    // against 37.29 mm when dpi is 0.
    return s.columns * leastDots(minimum, perMm) / perMm;
}

// The widest module that fits the box, or 0 when it would fall below the minimum; layoutBarcode
// draws nothing for 0.
double barcodeModule(const BarcodeSymbol &s, const QRectF &box, double dpi)
{
    if (s.columns <= 0)
        return 0;
    const double across = s.kind == BarcodeKind::QrCode ? std::min(box.width(), box.height()) : box.width();
    const double minimum = minimumModule(s.kind);
    if (dpi <= 0) {
        const double m = across / s.columns;
        return m + 1e-9 >= minimum ? m : 0;
    }
    const double perMm = dpi / 25.4;
    // The division drops the remainder to keep whole dots: 50 mm at 203 dpi is 399 dots, and 399 /
    // 113 gives 3. A box of 40 mm has 319 dots and gives 2, below the 3 needed, so the result is
    // 0. The 1e-6 keeps a box of exactly enough dots from losing one to floating-point error.
    const int dots = int(std::floor(across * perMm + 1e-6)) / s.columns;
    const int least = leastDots(minimum, perMm);
    return dots >= least ? dots / perMm : 0;
}

BarcodeShapes layoutBarcode(const BarcodeSymbol &s, const QRectF &box, double module, bool showText, double dpi)
{
    BarcodeShapes out;
    if (module <= 0)
        return out;
    const double width = s.columns * module;
    // Centred, then moved to a whole dot, so that each bar edge also falls on a dot when module is
    // whole dots.
    const double left = onDots(box.x() + (box.width() - width) / 2, dpi);
    if (s.kind == BarcodeKind::QrCode) {
        const double top = onDots(box.y() + (box.height() - s.rows * module) / 2, dpi);
        for (const QRect &b : s.bars)
            out.bars << QRectF(left + b.x() * module, top + b.y() * module, b.width() * module, b.height() * module);
        return out;
    }
    const bool ean = s.kind != BarcodeKind::Code128;
    // At most a quarter of the box, and no more than 9 modules: with 20 mm of height and a module
    // of 0.33 mm the text gets 2.97 mm.
    const double textHeight = showText ? std::min(box.height() * 0.25, 9 * module) : 0;
    const double top = onDots(box.y(), dpi);
    const double barHeight = onDots(box.height() - textHeight, dpi);
    // Guard bars reach halfway down the text line, between the groups of digits.
    const double guardHeight = onDots(box.height() - textHeight / 2, dpi);
    for (int i = 0; i < s.bars.size(); ++i) {
        const QRect &b = s.bars[i];
        out.bars << QRectF(left + b.x() * module, top, b.width() * module, s.guards.contains(i) ? guardHeight : barHeight);
    }
    if (!showText)
        return out;
    const double textTop = top + barHeight;
    // from and to are columns of the symbol with its quiet zones, so texts line up with the bars.
    const auto text = [&](int from, int to, const QString &t) {
        out.texts.append({QRectF(left + from * module, textTop, (to - from) * module, textHeight), t});
    };
    if (!ean) {
        text(s.quietLeft, s.columns - s.quietRight, s.text);
        return out;
    }
    const int q = s.quietLeft;
    if (s.kind == BarcodeKind::Ean13) {
        // The first of the 13 digits stands in the left quiet zone; the other twelve fill the two
        // halves between the guards.
        text(0, q - 1, s.text.left(1));
        text(q + 3, q + 45, s.text.mid(1, 6));
        text(q + 50, q + 92, s.text.mid(7, 6));
    } else {
        text(q + 3, q + 31, s.text.left(4));
        text(q + 36, q + 64, s.text.mid(4, 4));
    }
    return out;
}

QString barcodeTooNarrow(const QString &label, const BarcodeSymbol &s, const QRectF &box, double dpi, DotsOf dots)
{
    const double need = barcodeMinimumWidth(s, dpi);
    // The width needed is rounded up to a tenth, 42.42 to 42.5, so a box of the stated width is
    // not refused again. For a QR code the shorter side counts.
    return QStringLiteral("标签“%1”的条码框宽%2毫米，不够印%3码“%4”：至少要%5毫米%6")
        .arg(label, QString::number(s.kind == BarcodeKind::QrCode ? std::min(box.width(), box.height()) : box.width(),
                                    'f', 1),
             barcodeKindName(s.kind), s.data, QString::number(std::ceil(need * 10) / 10, 'f', 1),
             dpi > 0 ? QStringLiteral("（%1%2 dpi）")
                           .arg(dots == DotsOf::Picture ? QStringLiteral("图片") : QStringLiteral("打印机"))
                           .arg(qRound(dpi))
                     : QString());
}

QString barcodeBoxAdvice(BarcodeKind kind, const QRectF &box)
{
    const double minimum = minimumModule(kind);
    switch (kind) {
    case BarcodeKind::Code128: {
        // start, check and stop symbols of 11 modules, 2 closing modules, the quiet zones
        const int symbols = int(std::floor((box.width() / minimum + 1e-6 - 22) / 11)) - 3;
        if (symbols < 1)
            return QStringLiteral("框宽%1毫米，印不下Code 128条码").arg(box.width(), 0, 'f', 1);
        return QStringLiteral("框宽%1毫米，最多可印%2个字母或%3个数字的Code 128条码")
            .arg(box.width(), 0, 'f', 1)
            .arg(symbols)
            .arg(2 * symbols);
    }
    case BarcodeKind::Ean13:
    case BarcodeKind::Ean8: {
        // 113 and 81 are the columns encodeBarcode gives with quiet zones: 11 + 95 + 7 and 7 + 67
        // + 7.
        const double need = (kind == BarcodeKind::Ean13 ? 113 : 81) * minimum;
        if (box.width() + 1e-6 < need)
            return QStringLiteral("框宽%1毫米，印不下%2条码：至少要%3毫米")
                .arg(box.width(), 0, 'f', 1)
                .arg(barcodeKindName(kind))
                .arg(std::ceil(need * 10) / 10, 0, 'f', 1);
        return QStringLiteral("框宽%1毫米，可印%2条码").arg(box.width(), 0, 'f', 1).arg(barcodeKindName(kind));
    }
    case BarcodeKind::QrCode: {
        // the bytes versions 1 to 10 hold at error correction M
        static const int bytes[] = {14, 26, 42, 62, 84, 106, 122, 152, 180, 213};
        const double side = std::min(box.width(), box.height());
        // Version 1 has 21 modules a side and each further one 4 more, beside 8 for the quiet
        // zones. A side of 10 mm is 40 modules: 11 / 4 rounds down to 2, so version 3 and 42
        // bytes. floor, unlike a plain cast, takes a small negative down to -1, so a box just too
        // small gives version 0.
        const int version = std::min(10, int(std::floor((side / minimum + 1e-6 - 8 - 21) / 4)) + 1);
        if (version < 1)
            return QStringLiteral("框边长%1毫米，印不下二维码").arg(side, 0, 'f', 1);
        return QStringLiteral("框边长%1毫米，二维码最多可印%2%3个字节（一个汉字占3个字节）")
            .arg(side, 0, 'f', 1)
            .arg(version == 10 ? QStringLiteral("不少于") : QString())
            .arg(bytes[version - 1]);
    }
    }
    return {};
}

} // namespace qreport
