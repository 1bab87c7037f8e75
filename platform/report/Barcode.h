#pragma once
// Barcodes drawn with zint: Code 128, EAN-13, EAN-8 and QR, as filled bars
// (and the human-readable digits) scaled into a box, so they print sharp at
// any resolution.
#include "platform/report/Template.h"

#include <QList>
#include <QRectF>
#include <QString>

namespace qreport {

struct BarcodeShapes {
    QList<QRectF> bars;
    QList<std::pair<QRectF, QString>> texts;
};

// False with error set when zint refuses the data (letters in an EAN, an
// empty text ...).
bool encodeBarcode(BarcodeKind kind, const QString &data, bool showText, const QRectF &box, BarcodeShapes &out,
                   QString *error);

} // namespace qreport
