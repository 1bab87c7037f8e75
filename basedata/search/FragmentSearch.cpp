#include "basedata/search/FragmentSearch.h"

#include "platform/db/Value.h"
#include "shell/forms/FormServices.h"

#include <algorithm>

// The columns whose characters and pairs are indexed (goods, clients and
// suppliers: db/account/200_basedata_tables.sql). Elsewhere the function
// would be worked out for every row the LIKE keeps, for nothing.
static bool hasGramIndex(const QString &column)
{
    static const QStringList indexed = {
        QStringLiteral("GoodsName"),  QStringLiteral("GoodsCode"),    QStringLiteral("PinyinCode"),
        QStringLiteral("ClientName"), QStringLiteral("ClientCode"),   QStringLiteral("SupplierName"),
        QStringLiteral("SupplierCode"),
    };
    const QString name = column.mid(column.lastIndexOf(QLatin1Char('.')) + 1);
    return indexed.contains(name, Qt::CaseInsensitive);
}

QString FragmentCondition(const QStringList &columns, const QString &fragment, QVariantList &params)
{
    const QString pattern = QLatin1Char('%') + qdb::escapeLike(fragment) + QLatin1Char('%');
    // Only ASCII letters have a case here: a fragment without them (Chinese
    // characters, digits) finds the same rows by a plain LIKE, which the server
    // works out at twice the speed where no index serves it (short fragments).
    const bool letters = std::any_of(fragment.begin(), fragment.end(), [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
    });
    const QString op = letters ? QStringLiteral("::text collate \"C\" ilike ?") : QStringLiteral("::text collate \"C\" like ?");
    QStringList parts;
    for (const QString &column : columns) {
        parts << column + op;
        params << pattern;
    }
    // One or two characters have no trigram to look up: the index of each
    // column's characters and character pairs (P_Grams) narrows the rows, and
    // the LIKE keeps them exact. A row the LIKE keeps always holds the
    // fragment among its pairs, so the two halves joined by And find the rows
    // of the LIKE alone; written apart, the server takes the first half for
    // its index scans and works the function out on no row.
    const qsizetype chars = fragment.toUcs4().size();
    if ((chars == 1 || chars == 2) && std::all_of(columns.begin(), columns.end(), hasGramIndex)) {
        QString gram = fragment;
        for (QChar &c : gram)
            if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                c = QChar(c.unicode() + 32);
        QStringList grams;
        for (const QString &column : columns) {
            grams << QStringLiteral("P_Grams(%1::text) @> array[?::text]").arg(column);
            params.insert(params.size() - columns.size(), gram);
        }
        return QStringLiteral("((") + grams.join(QStringLiteral(" Or ")) + QStringLiteral(") And (") +
               parts.join(QStringLiteral(" Or ")) + QStringLiteral("))");
    }
    return QLatin1Char('(') + parts.join(QStringLiteral(" Or ")) + QLatin1Char(')');
}

// the shell's search fields (pickers, quick searches, lookups) find by fragment
static const auto installed = FormServices::SetSearchProvider(&FragmentCondition);
