// PDF files through cairo's PDF surface: the page drawn by the same routine
// as on screen and paper (Canvas.h), each text given to cairo with the
// characters of its glyphs, so that the file's text layer (ToUnicode maps, and
// ActualText where one glyph stands for two characters) says what is printed.
// The fonts are the ones Qt laid the text out with, found through fontconfig
// and embedded as subsets.
#include "platform/report/Canvas.h"

#include <QHash>
#include <QIODevice>
#include <QPainterPath>
#include "platform/lazylib/Cairo.h"
#include <fontconfig/fontconfig.h>
#include <memory>

namespace qreport {

namespace {

// cairo's output callback. A short write counts as a failure; the error then stays on the surface,
// where writePdf finds it at the end.
cairo_status_t writeTo(void *closure, const unsigned char *data, unsigned int length)
{
    auto *out = static_cast<QIODevice *>(closure);
    return out->write(reinterpret_cast<const char *>(data), length) == qint64(length) ? CAIRO_STATUS_SUCCESS
                                                                                       : CAIRO_STATUS_WRITE_ERROR;
}

// Draws on a cairo context that it borrows, in the units set by writePdf. It owns the font options
// and the cached faces, and releases them in the destructor; cairo counts references, so a face
// still set on the context stays valid.
class PdfCanvas : public PageCanvas {
public:
    explicit PdfCanvas(cairo_t *cr) : m_cr(cr)
    {
        m_options = dyn::cairo().cairo_font_options_create();
        // Hinting would fit outlines and advances to a pixel grid, while the glyph positions are
        // already fixed by Qt's layout.
        dyn::cairo().cairo_font_options_set_hint_style(m_options, CAIRO_HINT_STYLE_NONE);
        dyn::cairo().cairo_font_options_set_hint_metrics(m_options, CAIRO_HINT_METRICS_OFF);
    }
    ~PdfCanvas() override
    {
        for (cairo_font_face_t *f : std::as_const(m_faces))
            if (f)
                dyn::cairo().cairo_font_face_destroy(f);
        dyn::cairo().cairo_font_options_destroy(m_options);
    }
    // 0 as for a screen: a vector file has no dots that barcode modules must keep to.
    double dpi() const override { return 0; }
    // Passed on to setText by drawPage. This canvas draws from the block's clusters, where
    // PainterCanvas draws from its glyph runs.
    bool keepsText() const override { return true; }

    void line(const QPointF &a, const QPointF &b, double width) override
    {
        dyn::cairo().cairo_set_line_width(m_cr, width);
        dyn::cairo().cairo_set_line_cap(m_cr, CAIRO_LINE_CAP_SQUARE);
        dyn::cairo().cairo_move_to(m_cr, a.x(), a.y());
        dyn::cairo().cairo_line_to(m_cr, b.x(), b.y());
        dyn::cairo().cairo_stroke(m_cr);
    }
    void fill(const QRectF &r) override
    {
        dyn::cairo().cairo_rectangle(m_cr, r.x(), r.y(), r.width(), r.height());
        dyn::cairo().cairo_fill(m_cr);
    }
    void text(const TextBlock &t) override
    {
        const QList<GlyphCluster> &cs = t.clusters;
        // Cuts the clusters into stretches of one font, since cairo shows glyphs with one face at
        // a time: fonts A, A, B make two calls of show.
        for (qsizetype from = 0; from < cs.size();) {
            qsizetype to = from + 1;
            while (to < cs.size() && cs[to].font == cs[from].font)
                ++to;
            show(cs, from, to);
            from = to;
        }
        for (const QLineF &l : t.underlines)
            line(l.p1(), l.p2(), t.underlineWidth);
    }
    void image(const QRectF &target, const QImage &image) override
    {
        // The layout of CAIRO_FORMAT_ARGB32: 32 bits a pixel with premultiplied colours, so rows
        // can be copied as they are.
        const QImage img = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // cairo keeps the picture until the file is finished: a copy of its own
        cairo_surface_t *s = dyn::cairo().cairo_image_surface_create(CAIRO_FORMAT_ARGB32, img.width(), img.height());
        // Direct access to the pixels has to lie between flush and mark_dirty, or cairo may go on
        // using what it knew before.
        dyn::cairo().cairo_surface_flush(s);
        unsigned char *dst = dyn::cairo().cairo_image_surface_get_data(s);
        const int stride = dyn::cairo().cairo_image_surface_get_stride(s);
        // Row by row, because cairo and QImage may pad their rows differently.
        for (int y = 0; y < img.height(); ++y)
            memcpy(dst + y * stride, img.constScanLine(y), size_t(img.width()) * 4);
        dyn::cairo().cairo_surface_mark_dirty(s);
        // The restore also brings back the black source set by writePdf; without it the next text
        // would be painted with the picture.
        dyn::cairo().cairo_save(m_cr);
        dyn::cairo().cairo_rectangle(m_cr, target.x(), target.y(), target.width(), target.height());
        dyn::cairo().cairo_clip(m_cr);
        dyn::cairo().cairo_translate(m_cr, target.x(), target.y());
        // Scaled after moving to the target's corner, so that one pixel is one unit of the
        // picture: 200 pixels over 4000 units (40 mm) give a factor of 20.
        dyn::cairo().cairo_scale(m_cr, target.width() / img.width(), target.height() / img.height());
        dyn::cairo().cairo_set_source_surface(m_cr, s, 0, 0);
        dyn::cairo().cairo_paint(m_cr);
        dyn::cairo().cairo_restore(m_cr);
        dyn::cairo().cairo_surface_destroy(s);
    }
    void clip(const QRectF &r) override
    {
        // The restore is in unclip, so the two have to be called in pairs.
        dyn::cairo().cairo_save(m_cr);
        dyn::cairo().cairo_rectangle(m_cr, r.x(), r.y(), r.width(), r.height());
        dyn::cairo().cairo_clip(m_cr);
    }
    void unclip() override { dyn::cairo().cairo_restore(m_cr); }

private:
    // The font file Qt set the glyphs with (the glyph numbers are that file's).
    cairo_font_face_t *face(const QRawFont &f)
    {
        // The size is not part of the key, because show sets it for each stretch.
        const QString key = f.familyName() + QLatin1Char('|') + f.styleName() + QLatin1Char('|') +
                            QString::number(f.weight()) + QLatin1Char('|') + QString::number(int(f.style()));
        // A null entry is a hit too: a font that was not found is not searched for again.
        const auto it = m_faces.constFind(key);
        if (it != m_faces.constEnd())
            return *it;
        FcPattern *want = FcPatternCreate();
        const QByteArray family = f.familyName().toUtf8();
        FcPatternAddString(want, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family.constData()));
        FcPatternAddInteger(want, FC_WEIGHT, FcWeightFromOpenTypeDouble(f.weight()));
        FcPatternAddInteger(want, FC_SLANT, f.style() == QFont::StyleNormal ? FC_SLANT_ROMAN : FC_SLANT_ITALIC);
        // fontconfig expects both substitutions before a match, as they fill in what the pattern
        // leaves open.
        FcConfigSubstitute(nullptr, want, FcMatchPattern);
        FcDefaultSubstitute(want);
        FcResult result;
        FcPattern *found = FcFontMatch(nullptr, want, &result);
        cairo_font_face_t *face = nullptr;
        FcChar8 *foundFamily = nullptr;
        // FcFontMatch returns the nearest font, not necessarily the wanted one. With another
        // family the glyph numbers would select wrong characters, so the face stays null and show
        // draws outlines.
        if (found && FcPatternGetString(found, FC_FAMILY, 0, &foundFamily) == FcResultMatch &&
            QString::fromUtf8(reinterpret_cast<const char *>(foundFamily)).compare(f.familyName(), Qt::CaseInsensitive) == 0)
            face = dyn::cairo().cairo_ft_font_face_create_for_pattern(found);
        if (found)
            FcPatternDestroy(found);
        FcPatternDestroy(want);
        // The cache holds the reference; callers of face must not destroy it.
        m_faces.insert(key, face);
        return face;
    }

    // Shows the clusters from..to-1, which share one font, either as text with its characters or,
    // without a face, as filled outlines.
    void show(const QList<GlyphCluster> &cs, qsizetype from, qsizetype to)
    {
        const QRawFont &font = cs[from].font;
        cairo_font_face_t *f = face(font);
        std::vector<cairo_glyph_t> glyphs;
        std::vector<cairo_text_cluster_t> clusters;
        QByteArray utf8;
        for (qsizetype i = from; i < to; ++i) {
            const GlyphCluster &c = cs[i];
            const QByteArray chars = c.text.toUtf8();
            utf8 += chars;
            // Each cluster tells how many bytes of UTF-8 and how many glyphs belong together: one
            // Chinese character drawn by one glyph is usually 3 and 1. The totals must match utf8
            // and glyphs exactly, or cairo refuses the call and the context stays in error.
            clusters.push_back({int(chars.size()), int(c.glyphs.size())});
            for (qsizetype g = 0; g < c.glyphs.size(); ++g)
                glyphs.push_back({c.glyphs[g], c.positions[g].x(), c.positions[g].y()});
        }
        if (!f) { // a font fontconfig does not know: its outlines, without text
            for (const cairo_glyph_t &g : glyphs) {
                const QPainterPath path = font.pathForGlyph(quint32(g.index)).translated(g.x, g.y);
                for (int e = 0; e < path.elementCount(); ++e) {
                    const QPainterPath::Element el = path.elementAt(e);
                    if (el.isMoveTo())
                        dyn::cairo().cairo_move_to(m_cr, el.x, el.y);
                    else if (el.isLineTo())
                        dyn::cairo().cairo_line_to(m_cr, el.x, el.y);
                    else if (el.type == QPainterPath::CurveToElement) {
                        // Qt stores a cubic curve as three elements: this one with the first
                        // control point, then the second control point and the end point. Hence
                        // the step of two more.
                        const QPainterPath::Element c1 = path.elementAt(e + 1), c2 = path.elementAt(e + 2);
                        dyn::cairo().cairo_curve_to(m_cr, el.x, el.y, c1.x, c1.y, c2.x, c2.y);
                        e += 2;
                    }
                }
            }
            // The stretch's outlines form one path and are filled at once. With the winding rule
            // overlapping contours stay solid, where even-odd would leave holes.
            dyn::cairo().cairo_set_fill_rule(m_cr, CAIRO_FILL_RULE_WINDING);
            dyn::cairo().cairo_fill(m_cr);
            return;
        }
        dyn::cairo().cairo_set_font_face(m_cr, f);
        // The context's unit is 0.01 mm, and so is the pixel of the font that the text was laid
        // out with.
        dyn::cairo().cairo_set_font_size(m_cr, font.pixelSize());
        dyn::cairo().cairo_set_font_options(m_cr, m_options);
        // Flags 0: the clusters follow the order of the glyphs, not the reverse.
        dyn::cairo().cairo_show_text_glyphs(m_cr, utf8.constData(), int(utf8.size()), glyphs.data(), int(glyphs.size()),
                               clusters.data(), int(clusters.size()), cairo_text_cluster_flags_t(0));
    }

    cairo_t *m_cr;
    cairo_font_options_t *m_options;
    QHash<QString, cairo_font_face_t *> m_faces;
};

} // namespace

// Writes pages from..to, 0-based, to a device that must be open and stay open until the surface is
// finished. False when drawing or writing failed; the caller then has to discard the output.
bool writePdf(const PreparedReport &r, QIODevice &out, int from, int to)
{
    // A negative end or one past the last page means the last page; for an empty report that is
    // -1, and the loop does not run.
    if (to < 0 || to >= r.pages.size())
        to = int(r.pages.size()) - 1;
    // PDF measures in points: A4 of 210 by 297 mm is about 595.3 by 841.9.
    const double w = r.page.width * 72.0 / 25.4, h = r.page.height * 72.0 / 25.4;
    cairo_surface_t *surface = dyn::cairo().cairo_pdf_surface_create_for_stream(writeTo, &out, w, h);
    dyn::cairo().cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, r.title.toUtf8().constData());
    dyn::cairo().cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "Quendo");
    cairo_t *cr = dyn::cairo().cairo_create(surface);
    {
        // The block ends the canvas, and releases its faces, while the context still exists.
        PdfCanvas canvas(cr);
        for (int i = std::max(0, from); i <= to; ++i) {
            dyn::cairo().cairo_save(cr);
            // Set anew for each page within save and restore, so that the factors do not multiply:
            // 100 units, 1 mm, are about 2.83 points.
            dyn::cairo().cairo_scale(cr, 72.0 / 2540.0, 72.0 / 2540.0); // from 0.01 mm
            dyn::cairo().cairo_set_source_rgb(cr, 0, 0, 0);
            drawPage(canvas, r, i);
            dyn::cairo().cairo_restore(cr);
            dyn::cairo().cairo_show_page(cr);
        }
        // Without pages to draw, one blank page is put out, so that the file still has a page.
        if (r.pages.isEmpty() || to < from)
            dyn::cairo().cairo_show_page(cr);
    }
    // cairo keeps the first error of a context, so one look after the last page covers them all.
    // It has to come before the destroy.
    const bool drawn = dyn::cairo().cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    dyn::cairo().cairo_destroy(cr);
    // Finishing writes the rest of the file, such as fonts and the page table, so a write error
    // may show only now; the surface's status is read after it and before the destroy.
    dyn::cairo().cairo_surface_finish(surface);
    const bool written = dyn::cairo().cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    dyn::cairo().cairo_surface_destroy(surface);
    return drawn && written;
}

} // namespace qreport
