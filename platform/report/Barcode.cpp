#include "platform/report/Barcode.h"

#include <memory>
#include <zint.h>

namespace qreport {

bool encodeBarcode(BarcodeKind kind, const QString &data, bool showText, const QRectF &box, BarcodeShapes &out,
                   QString *error)
{
    out = BarcodeShapes();
    if (data.isEmpty()) {
        if (error)
            *error = QStringLiteral("条码内容为空");
        return false;
    }
    std::unique_ptr<zint_symbol, void (*)(zint_symbol *)> sym(ZBarcode_Create(), ZBarcode_Delete);
    switch (kind) {
    case BarcodeKind::Code128:
        sym->symbology = BARCODE_CODE128;
        break;
    case BarcodeKind::Ean13:
    case BarcodeKind::Ean8:
        sym->symbology = BARCODE_EANX;
        break;
    case BarcodeKind::QrCode:
        sym->symbology = BARCODE_QRCODE;
        break;
    }
    sym->input_mode = UNICODE_MODE;
    sym->show_hrt = showText && kind != BarcodeKind::QrCode ? 1 : 0;
    sym->output_options |= BARCODE_QUIET_ZONES;
    sym->height = 40;
    QByteArray text = data.toUtf8();
    // an EAN-8 is asked for by its 7 or 8 digits
    if (kind == BarcodeKind::Ean8 && text.size() > 8)
        text = text.left(8);
    const int rc = ZBarcode_Encode_and_Buffer_Vector(sym.get(), reinterpret_cast<const unsigned char *>(text.constData()),
                                                     int(text.size()), 0);
    if (rc >= ZINT_ERROR || !sym->vector) {
        if (error)
            *error = QString::fromLatin1(sym->errtxt);
        return false;
    }
    const zint_vector *v = sym->vector;
    if (v->width <= 0 || v->height <= 0)
        return false;
    double sx = box.width() / v->width, sy = box.height() / v->height;
    QPointF origin = box.topLeft();
    if (kind == BarcodeKind::QrCode) { // square modules, centred
        sx = sy = std::min(sx, sy);
        origin += QPointF((box.width() - v->width * sx) / 2, (box.height() - v->height * sy) / 2);
    }
    for (const zint_vector_rect *r = v->rectangles; r; r = r->next)
        if (r->colour <= 0 || r->colour == 7)
            out.bars << QRectF(origin.x() + r->x * sx, origin.y() + r->y * sy, r->width * sx, r->height * sy);
    const double scaleText = std::min(sx, sy); // the digits keep the proportions zint gives them
    for (const zint_vector_string *s = v->strings; s; s = s->next) {
        const double h = s->fsize * scaleText;
        const double w = (s->width > 0 ? s->width * sx : h * s->length);
        double left = origin.x() + s->x * sx;
        if (s->halign == 0)
            left -= w / 2;
        else if (s->halign == 2)
            left -= w;
        // zint's y is the text's baseline
        out.texts.append({QRectF(left, origin.y() + s->y * sy - h, w, h * 1.15),
                          QString::fromUtf8(reinterpret_cast<const char *>(s->text), s->length)});
    }
    return true;
}

} // namespace qreport
