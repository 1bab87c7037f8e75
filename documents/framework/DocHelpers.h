#pragma once
// Small helpers of the document base and the documents, one home for each: the
// connection their actions read and write on, a table or column name of the
// code checked before it is written into a statement, and a write to a field a
// dataset may lack (the documents' header and line sets differ in columns).
#include "platform/db/DataSet.h"
#include "shell/framework/BillNo.h"
#include "shell/framework/SqlHelpers.h"

#include <QString>
#include <QVariant>

namespace doc {

// The program's connection to the open account set.
inline qdb::Connection &conn() { return fw::sharedConn(); }

// The name as it stands once it is a plain SQL identifier (qdb::DbError otherwise).
inline QString ident(const QString &name)
{
    CheckSqlIdentifier(name);
    return name;
}

// Writes a field the dataset has; other names are left alone.
inline void setIf(qdb::DataSet &ds, const QString &name, const QVariant &v)
{
    if (qdb::Field *f = ds.findField(name))
        f->setValue(v);
}

} // namespace doc
