#pragma once
// Finding records by a typed fragment of their name, code or pinyin code, as
// the pickers, the quick searches and the lookups do: the search provider of
// the shell (FormServices::SearchCondition), installed when the program starts.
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
// the same rows.
QString FragmentCondition(const QStringList &columns, const QString &fragment, QVariantList &params);
