/*
 * Keeps one function per lookup kind in a table built at first use; registering a kind again
 * replaces its function, and an empty function counts as none.
 */
#include "shell/forms/Lookups.h"

#include <QHash>

namespace {
QHash<int, LookupFunction> &lookups()
{
    static QHash<int, LookupFunction> table;
    return table;
}
} // namespace

void RegisterLookup(LookupKind kind, LookupFunction fn) { lookups().insert(int(kind), std::move(fn)); }

bool RunLookup(LookupKind kind, const QString &FieldName, const QString &Value, const QString &Where,
               qdb::DataSet &DataSet)
{
    const auto it = lookups().constFind(int(kind));
    return it != lookups().constEnd() && *it && (*it)(FieldName, Value, Where, DataSet);
}
