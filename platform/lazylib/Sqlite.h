/*
 * Declares the table of SQLite functions that callers reach as members of sqlite(), with the types
 * taken from sqlite3.h.
 */
#pragma once
// SQLite: the local data files (platform/sqlite) and the goods library (basedata/goods).
#include "platform/lazylib/LazyLibrary.h"

#include <sqlite3.h>

// All names are looked up together at first use, so adding one that an older installed SQLite
// lacks stops every feature built on this table, not just the new call.
#define QUENDO_SQLITE_FUNCTIONS(X) \
    X(sqlite3_bind_blob64) X(sqlite3_bind_double) X(sqlite3_bind_int64) X(sqlite3_bind_null) \
    X(sqlite3_bind_text) X(sqlite3_bind_text64) X(sqlite3_busy_timeout) X(sqlite3_clear_bindings) \
    X(sqlite3_close) X(sqlite3_close_v2) X(sqlite3_column_blob) X(sqlite3_column_bytes) \
    X(sqlite3_column_count) X(sqlite3_column_double) X(sqlite3_column_int64) X(sqlite3_column_name) \
    X(sqlite3_column_text) X(sqlite3_column_type) X(sqlite3_errmsg) X(sqlite3_exec) X(sqlite3_finalize) \
    X(sqlite3_get_autocommit) X(sqlite3_open_v2) X(sqlite3_prepare_v2) X(sqlite3_reset) X(sqlite3_step)

namespace dyn {
struct SqliteTable {
    static const char *const soname; // LazyLibrary.cpp
    static constexpr const char *feature = "本地数据文件和商品库";
    QUENDO_LAZY_TABLE(QUENDO_SQLITE_FUNCTIONS)
};
inline const SqliteTable &sqlite() { return table<SqliteTable>(); }
} // namespace dyn
