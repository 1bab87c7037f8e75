#pragma once
// Finding records by a typed fragment of their name, code or pinyin code, as
// the pickers, the quick searches and the lookups do: the search provider of
// the shell (FormServices::SearchCondition), installed when the program starts.
#include "platform/db/Connection.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

// "(Col1::text collate "C" ilike ? Or ...)" with one bound "%fragment%" per
// column (columns not empty) appended to params; the fragment's LIKE wildcards
// match themselves. The letter case of ASCII letters is ignored (codes, pinyin
// codes, Latin parts of names); other letters match as typed. Written on the
// columns' text in the plain-byte collation so that the trigram indexes of
// names, codes and pinyin codes serve it (a condition on the case-insensitive
// column type cannot use them) and a scan without them stays quick. An empty
// fragment keeps the rows whose column is not null. A fragment without ASCII
// letters is matched with like instead of ilike: the same rows, found faster.
// A fragment of one or two characters on the indexed name, code and pinyin
// columns of goods, clients and suppliers also asks the index of their
// characters and character pairs (P_Grams), as the trigram indexes need three:
// "((P_Grams(Col1::text) @> array[?] Or ...) And (Col1... ilike ? Or ...))",
// the same rows. A fragment that many of the rows hold (the server's
// statistics of that index count it in at least twice the square root of the
// table's rows, on a table of 10,000 rows or more: CommonFragment) keeps the
// plain LIKE instead: the rows are then found soonest by walking the table's
// key, and a picker walks it where the condition asks no P_Grams index.
QString FragmentCondition(const QStringList &columns, const QString &fragment, QVariantList &params);
// The same, the statistics read on conn (FragmentCondition: the shared
// connection of the program).
QString FragmentCondition(qdb::Connection &conn, const QStringList &columns, const QString &fragment,
                          QVariantList &params);

// True when the server's statistics of the P_Grams index of one of columns
// count the 1 or 2 characters of fragment (ASCII letters in lower case) in at
// least twice the square root of the rows of a table of 10,000 rows or more
// (walking the key then finds the first screen sooner than the index).
// Read once a session on conn, outside transactions (inside one, and on
// columns without such an index: false); the statistics are those the
// server's last ANALYZE of the table left.
bool CommonFragment(qdb::Connection &conn, const QStringList &columns, const QString &fragment);
// The statistics are read again at the next short fragment.
void ForgetFragmentStatistics();
