#include "basedata/search/FragmentSearch.h"

#include "platform/db/Value.h"
#include "shell/forms/FormServices.h"

QString FragmentCondition(const QStringList &columns, const QString &fragment, QVariantList &params)
{
    const QString pattern = QLatin1Char('%') + qdb::escapeLike(fragment) + QLatin1Char('%');
    QStringList parts;
    for (const QString &column : columns) {
        parts << column + QStringLiteral("::text collate \"C\" ilike ?");
        params << pattern;
    }
    return QLatin1Char('(') + parts.join(QStringLiteral(" Or ")) + QLatin1Char(')');
}

// the shell's search fields (pickers, quick searches, lookups) find by fragment
static const auto installed = FormServices::SetSearchProvider(&FragmentCondition);
