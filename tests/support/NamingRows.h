#pragma once
// Rows made for the tests of what names what (db/account/990_delete_guards.sql):
// a record of a kind, and a row of any table naming it, whatever else the
// table requires.
#include "platform/db/Connection.h"

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace naming {

// A column that names a base record, as the declaration lists it: the
// kind's table and key and how the operator is told a record of it
// (kindWord), the naming table and column and what a refusal calls that
// table (word), what goes with the record.
struct Pair {
    QString base, key, table, column, word, goesWith;
    bool document = false;
    QString kindWord;
};

// Every pair of the declaration (P_GuardedColumns), by kind, then table.
inline std::vector<Pair> pairs(qdb::Connection &db)
{
    std::vector<Pair> out;
    const qdb::Result r = db.query(QStringLiteral(
        "select c.BaseTable, c.KeyColumn, c.DocTable, c.DocColumn, c.Word, coalesce(c.GoesWith, ''), c.Document, k.Word"
        " from P_GuardedColumns() c join P_GuardedKinds() k on k.BaseTable = c.BaseTable order by 1, 3, 4"));
    for (int i = 0; i < r.rowCount(); ++i)
        out.push_back({r.value(i, 0).toString(), r.value(i, 1).toString(), r.value(i, 2).toString(),
                       r.value(i, 3).toString(), r.value(i, 4).toString(), r.value(i, 5).toString(),
                       r.value(i, 6).toBool(), r.value(i, 7).toString()});
    return out;
}

// Whether a catalog foreign key holds the column (its refusal is the key's).
inline bool heldByForeignKey(qdb::Connection &db, const Pair &p)
{
    return db
        .scalar(QStringLiteral("select exists (select 1 from pg_constraint c join pg_attribute a"
                               " on a.attrelid = c.conrelid and a.attnum = any(c.conkey)"
                               " where c.contype = 'f' and c.conrelid = to_regclass(?) and a.attname = ?"
                               " and c.confrelid = to_regclass(?))"),
                {p.table, p.column, p.base})
        .toBool();
}

// "col, col" and "value, value" of the columns of a table that a row must
// have (not null, no default) besides those given.
inline std::pair<QString, QString> requiredColumns(qdb::Connection &db, const QString &table,
                                                   const QStringList &given)
{
    const qdb::Result r = db.query(
        QStringLiteral("select a.attname, t.typcategory from pg_attribute a join pg_type t on t.oid = a.atttypid"
                       " where a.attrelid = to_regclass(?) and a.attnum > 0 and not a.attisdropped"
                       " and a.attnotnull and not a.atthasdef and a.attidentity = '' order by a.attnum"),
        {table});
    QString columns, values;
    for (int i = 0; i < r.rowCount(); ++i) {
        const QString name = r.value(i, 0).toString();
        if (given.contains(name, Qt::CaseInsensitive))
            continue;
        columns += QStringLiteral(", ") + name;
        values += r.value(i, 1).toString() == QLatin1String("D") ? QStringLiteral(", now()") : QStringLiteral(", '1'");
    }
    return {columns, values};
}

// The statement that adds a row to table with column = value (quoted as a
// literal) and whatever else the table requires.
inline QString insertRow(qdb::Connection &db, const QString &table, const QString &column, const QString &value)
{
    const auto [columns, values] = requiredColumns(db, table, {column});
    return QStringLiteral("insert into %1 (%2%3) values ('%4'%5)").arg(table, column, columns, value, values);
}

// A key of the kind's type: a number for a numbered kind (in/out types).
inline QString keyFor(qdb::Connection &db, const Pair &p, const QString &text, const QString &number)
{
    return db.scalar(QStringLiteral("select format_type(atttypid, null) from pg_attribute"
                                    " where attrelid = to_regclass(?) and attname = ?"),
                     {p.base, p.key})
                   .toString() == QLatin1String("integer")
               ? number
               : text;
}

} // namespace naming
