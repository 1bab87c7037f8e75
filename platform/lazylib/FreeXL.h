/*
 * Declares the table of FreeXL functions, each a pointer with the type from freexl.h, looked up by
 * name when freexl() is first called.
 */
#pragma once
// FreeXL: the reading of Excel 97 books (platform/xls/XlsReader.cpp).
#include "platform/lazylib/LazyLibrary.h"

#include <freexl.h>

#define QUENDO_FREEXL_FUNCTIONS(X) \
    X(freexl_close) X(freexl_get_cell_value) X(freexl_get_info) X(freexl_get_worksheet_name) X(freexl_open) \
    X(freexl_select_active_worksheet) X(freexl_worksheet_dimensions)

namespace dyn {
struct FreeXLTable {
    static const char *const soname; // LazyLibrary.cpp
    static constexpr const char *feature = "Excel 文件的读取";
    // Pointers stay null until fill has run, so use the table through freexl().
    QUENDO_LAZY_TABLE(QUENDO_FREEXL_FUNCTIONS)
};
inline const FreeXLTable &freexl() { return table<FreeXLTable>(); }
} // namespace dyn
