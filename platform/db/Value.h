#pragma once
#include <QByteArray>
#include <QString>
#include <QVariant>

namespace qdb {

enum class FieldType : quint8 { String, Integer, LargeInt, Float, Boolean, Date, DateTime, Time, Blob, Unknown };

// Field type for a server type oid (unknown oids, citext among them, are text).
FieldType fieldTypeForOid(unsigned oid);
QMetaType metaTypeFor(FieldType t);

// Server text form of a value to a QVariant of the field's type.
QVariant valueFromText(FieldType t, const char *text, int len);
// The server's text of a number (Integer, LargeInt or Float) as the double that
// valueFromText's value converts to, without making the value.
double numberFromText(FieldType t, const char *text, int len);
// QVariant to the text sent as a bound parameter. Returns false for NULL.
bool valueToText(const QVariant &v, QByteArray &out);
// Convert a value to the field's type (the way a field assignment does).
QVariant coerce(FieldType t, const QVariant &v);

// Quote a text as an SQL string literal ('' for embedded quotes). For the few
// places where a condition text has to be built; typed values are bound instead.
QString quoteLiteral(const QString &s);
// Escape LIKE wildcards of a typed fragment (escape character '\').
QString escapeLike(const QString &s);

} // namespace qdb
