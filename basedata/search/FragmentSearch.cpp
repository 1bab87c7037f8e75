#include "basedata/search/FragmentSearch.h"

#include "platform/db/Value.h"
#include "shell/forms/FormServices.h"

#include <algorithm>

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
    return QLatin1Char('(') + parts.join(QStringLiteral(" Or ")) + QLatin1Char(')');
}

// the shell's search fields (pickers, quick searches, lookups) find by fragment
static const auto installed = FormServices::SetSearchProvider(&FragmentCondition);
