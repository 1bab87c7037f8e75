#pragma once
// The base-data lookups as the shell offers them to every folder: what an
// operator typed into a base-data field (a code, a name or a pinyin code)
// becomes one chosen record. The base-data folder registers its lookups here
// when the program starts (basedata/forms/SelectBaseNOrder.h says what each
// does); documents, reports and editors run them by kind. The arguments are
// those of the lookups: the field to compare, the typed value, an extra
// condition written by code, the caller's dataset, which is left open on the
// chosen record. The department lookup opens its tree, which a text does not
// narrow, when no department has the typed value.
#include <QString>
#include <functional>

namespace qdb {
class DataSet;
}

enum class LookupKind { Employee, Counterman, Supplier, Client, Expense, RePay, Store, Goods, Department, Shop, Cashier };

using LookupFunction =
    std::function<bool(const QString &FieldName, const QString &Value, const QString &Where, qdb::DataSet &DataSet)>;

void RegisterLookup(LookupKind kind, LookupFunction fn);
// Runs the lookup of that kind: true when a record was found or chosen. Without
// a registered lookup nothing is chosen and the dataset is left as it was.
bool RunLookup(LookupKind kind, const QString &FieldName, const QString &Value, const QString &Where,
               qdb::DataSet &DataSet);
