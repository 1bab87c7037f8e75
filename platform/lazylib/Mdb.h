/*
 * Declares the table of mdbtools functions used for Access files, filled as a whole at the first
 * call of mdb().
 */
#pragma once
// mdbtools: the import of Access files (basedata/import/ImportSources.cpp).
#include "platform/lazylib/LazyLibrary.h"

#include <mdbtools.h>

// A further mdbtools call needs its name here first, since only listed functions become members.
#define QUENDO_MDB_FUNCTIONS(X) \
    X(mdb_bind_column) X(mdb_close) X(mdb_fetch_row) X(mdb_free_tabledef) X(mdb_is_system_table) X(mdb_open) \
    X(mdb_read_catalog) X(mdb_read_columns) X(mdb_read_table_by_name) X(mdb_rewind_table)

namespace dyn {
struct MdbTable {
    static const char *const soname; // LazyLibrary.cpp
    static constexpr const char *feature = "Access 文件的导入";
    QUENDO_LAZY_TABLE(QUENDO_MDB_FUNCTIONS)
};
inline const MdbTable &mdb() { return table<MdbTable>(); }
} // namespace dyn
