#pragma once
// libcurl: the FTP uploads of the WeChat publishing (frontdesk/wx/Publish.cpp).
#include "platform/lazylib/LazyLibrary.h"

// the options are passed through the table: without the type checks of the
// header's macros (which would take the table's member for the function)
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#define QUENDO_CURL_FUNCTIONS(X) \
    X(curl_easy_cleanup) X(curl_easy_getinfo) X(curl_easy_init) X(curl_easy_perform) X(curl_easy_setopt) \
    X(curl_easy_strerror) \
    X(curl_global_cleanup) X(curl_global_init)

namespace dyn {
struct CurlTable {
    static const char *const soname; // LazyLibrary.cpp
    static constexpr const char *feature = "微信发布的上传";
    QUENDO_LAZY_TABLE(QUENDO_CURL_FUNCTIONS)
};
inline const CurlTable &curl() { return table<CurlTable>(); }
} // namespace dyn
