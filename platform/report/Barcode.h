#pragma once
// Barcodes: Code 128, EAN-13, EAN-8 and QR, encoded by zint into modules and
// laid into their box here, so that they scan.
//
// - Each symbology takes exactly its own data: EAN-13 twelve digits (the
//   check digit is added) or thirteen with the right check digit, EAN-8 seven
//   or eight likewise; anything else is refused with the reason ("条码123不是
//   有效的EAN-13码"), never cut, padded or "corrected" into another number.
// - Every module is at least 0.25 mm wide (0.33 mm for EAN, the standard's
//   nominal), a whole number of printer dots at the resolution drawn, and the
//   quiet zones are kept: a symbol that does not fit its box at that module
//   is not drawn, and the report says so.
#include "platform/report/Template.h"

#include <QList>
#include <QRect>
#include <QRectF>
#include <QString>
#include <memory>

namespace qreport {

// A symbol in modules: its bars (QR: its dark modules) and its
// human-readable text, its size with the quiet zones.
struct BarcodeSymbol {
    BarcodeKind kind = BarcodeKind::Code128;
    QString data;    // as given
    QString text;    // the human-readable text (EAN: with the check digit)
    int columns = 0; // modules across, quiet zones included
    int rows = 1;    // QR: modules down, quiet zones included
    int quietLeft = 0, quietRight = 0;
    QList<QRect> bars;  // in modules; 1-D: y 0, height 1 (the bar's full height)
    QList<int> guards;  // EAN: the bars (indexes into bars) that run down into the digits
};

// The narrowest module a symbology is printed with, in millimetres.
double minimumModule(BarcodeKind kind);

// Encodes data; false with the reason for the operator when the symbology
// cannot hold it.
bool encodeBarcode(BarcodeKind kind, const QString &data, BarcodeSymbol &out, QString *error);

// The module a symbol is drawn with in a box (mm): the widest that fits, a
// whole number of dots at dpi (0: no dots, any width), at least the minimum.
// 0 when the symbol does not fit.
double barcodeModule(const BarcodeSymbol &s, const QRectF &box, double dpi);
// The width in mm a box needs for the symbol at its minimum module (in whole
// dots at dpi; 0: any width).
double barcodeMinimumWidth(const BarcodeSymbol &s, double dpi = 0);

// The shapes to draw, in mm: the filled bars and the texts with their boxes.
struct BarcodeShapes {
    QList<QRectF> bars;
    QList<std::pair<QRectF, QString>> texts;
};
// The symbol laid into the box at the module (from barcodeModule), its
// edges on whole dots at dpi (0: none).
BarcodeShapes layoutBarcode(const BarcodeSymbol &s, const QRectF &box, double module, bool showText, double dpi);

// Whose dots a resolution counts: a printer's, or those of the pictures the
// preview exports.
enum class DotsOf { Printer, Picture };

// What an operator is told when a box is too narrow for data ("标签“商品
// 标签”的条码框宽50.0毫米，不够印Code 128码“...”：至少要68.8毫米"), at the
// resolution when dpi is given ("（打印机203 dpi）", "（图片150 dpi）").
QString barcodeTooNarrow(const QString &label, const BarcodeSymbol &s, const QRectF &box, double dpi = 0,
                         DotsOf dots = DotsOf::Printer);

// What a box holds at the least module, for the one who designs a label
// ("框宽50.0毫米，最多可印13个字母或26个数字的Code 128条码").
QString barcodeBoxAdvice(BarcodeKind kind, const QRectF &box);

} // namespace qreport
