/*
 * Declares the table of cairo functions the program calls through pointers; the headers give only
 * types and constants, and cairo() fills the table at first use.
 */
#pragma once
// cairo: the PDF writer's surfaces and drawing (platform/report/PdfWriter.cpp).
#include "platform/lazylib/LazyLibrary.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>

// Expanded twice by QUENDO_LAZY_TABLE, once into members and once into the lookups that fill them.
// A function missing here cannot be called through the table, and one missing from the installed
// library makes the whole table fail.
#define QUENDO_CAIRO_FUNCTIONS(X) \
    X(cairo_clip) X(cairo_create) X(cairo_curve_to) X(cairo_destroy) X(cairo_fill) X(cairo_font_face_destroy) \
    X(cairo_font_options_create) X(cairo_font_options_destroy) X(cairo_font_options_set_hint_metrics) \
    X(cairo_font_options_set_hint_style) X(cairo_ft_font_face_create_for_pattern) \
    X(cairo_image_surface_create) X(cairo_image_surface_get_data) X(cairo_image_surface_get_stride) \
    X(cairo_line_to) X(cairo_move_to) X(cairo_paint) X(cairo_pdf_surface_create_for_stream) \
    X(cairo_pdf_surface_set_metadata) X(cairo_rectangle) X(cairo_restore) X(cairo_save) X(cairo_scale) \
    X(cairo_set_fill_rule) X(cairo_set_font_face) X(cairo_set_font_options) X(cairo_set_font_size) \
    X(cairo_set_line_cap) X(cairo_set_line_width) X(cairo_set_source_rgb) X(cairo_set_source_surface) \
    X(cairo_show_page) X(cairo_show_text_glyphs) X(cairo_status) X(cairo_stroke) X(cairo_surface_destroy) \
    X(cairo_surface_finish) X(cairo_surface_flush) X(cairo_surface_mark_dirty) X(cairo_surface_status) \
    X(cairo_translate)

namespace dyn {
struct CairoTable {
    static const char *const soname; // LazyLibrary.cpp
    // Set into the operator's message before "无法使用", so it must read as a noun phrase.
    static constexpr const char *feature = "PDF 文件的输出";
    QUENDO_LAZY_TABLE(QUENDO_CAIRO_FUNCTIONS)
};
inline const CairoTable &cairo() { return table<CairoTable>(); }
} // namespace dyn
