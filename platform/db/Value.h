#pragma once
#include "platform/db/Decimal.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace qdb {

// Field types. Their numbers are stored in dataset files: new types go at the end.
// Float is a binary fraction (the server's real and float types) and never holds money:
// numeric columns are Decimal (docs/money.md).
enum class FieldType : quint8 { String, Integer, LargeInt, Float, Boolean, Date, DateTime, Time, Blob, Unknown, Decimal };

// Field type for a server type oid (unknown oids, citext among them, are text).
FieldType fieldTypeForOid(unsigned oid);
// The declared scale of a numeric column from its type modifier (PQfmod); -1
// when it has none.
int scaleForTypmod(unsigned oid, int typmod);
// Whether every value of such a column fits a Decimal: a declared precision of
// at most 18 digits.
bool decimalColumnFits(unsigned oid, int typmod);
// The declared precision of a numeric column from its type modifier; 0 when
// it has none.
int precisionForTypmod(unsigned oid, int typmod);
// Whether a numeric(precision, scale) column holds the number rounded to its
// scale: no more digits before the point than precision - scale (0: no
// declared precision, any number a Decimal holds at that scale).
bool numericHolds(const Decimal &d, int precision, int scale);
QMetaType metaTypeFor(FieldType t);
bool isNumberType(FieldType t); // Integer, LargeInt, Float, Decimal

// The server's text form of a value to a QVariant of the field's type, exactly:
// numbers and dates as the server wrote them (dates before the common era,
// years past 9999), NaN and infinities of float and numeric columns as such.
// Returns false for a text the type cannot hold (a date 'infinity', a number
// beyond 64 bits); the caller names the column in its refusal.
bool readValue(FieldType t, const char *text, int len, QVariant &out);
// The refusal of a text readValue does not take, naming the column.
[[noreturn]] void refuseUnreadable(const QString &column, const char *text, int len);
// The same where the text is known to fit (checked by textFits or read before):
// never fails, an unreadable text gives a null value.
QVariant valueFromText(FieldType t, const char *text, int len);
// Whether readValue would take the text. Cheap: looks at the few texts that
// can fail (long numbers, dates beginning with a letter or a sign).
bool textFits(FieldType t, const char *text, int len);
// The server's text of a number (Integer, LargeInt, Float or Decimal) as the
// exact decimal it spells, without making a QVariant. False when it is not one.
bool decimalFromText(FieldType t, const char *text, int len, Decimal &out);
// QVariant to the text sent as a bound parameter. Returns false for NULL.
bool valueToText(const QVariant &v, QByteArray &out);
// Convert a value to the field's type (the way a field assignment does); a
// Decimal is rounded by the one rule to scale decimals when scale >= 0, an
// Integer or LargeInt from a number with decimals likewise to a whole number.
// Throws std::invalid_argument for a value the type cannot take.
QVariant coerce(FieldType t, const QVariant &v, int scale = -1);

// Quote a text as an SQL string literal ('' for embedded quotes). For the few
// places where a condition text has to be built; typed values are bound instead.
QString quoteLiteral(const QString &s);
// Escape LIKE wildcards of a typed fragment (escape character '\'): "%", "_",
// and "[", so that a condition text with the fragment in a literal matches it
// as typed too (the dialect takes an unescaped "[...]" for a class).
QString escapeLike(const QString &s);

} // namespace qdb
