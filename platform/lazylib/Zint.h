#pragma once
// zint: the barcodes of the print templates (platform/report/Barcode.cpp).
#include "platform/lazylib/LazyLibrary.h"

#include <zint.h>

#define QUENDO_ZINT_FUNCTIONS(X) \
    X(ZBarcode_Create) X(ZBarcode_Delete) X(ZBarcode_Encode)

namespace dyn {
struct ZintTable {
    static const char *const soname; // LazyLibrary.cpp
    static constexpr const char *feature = "条码的打印";
    QUENDO_LAZY_TABLE(QUENDO_ZINT_FUNCTIONS)
};
inline const ZintTable &zint() { return table<ZintTable>(); }
} // namespace dyn
