/*
 * Sorts a failed write into a SaveFailure kind and tells the operator in words that fit it.
 * ReportSaveError classifies through SaveFailureOf, shows the matching box and returns the kind;
 * for a record in use, InUseNaming adds what refers to it. A lost connection goes to the installed
 * handler, shared with TellConnectionLost, or to a plain error box without one.
 */
#include "shell/core/SaveErrors.h"

#include "shell/core/Messages.h"

#include <QRegularExpression>

namespace {

ConnectionLostHandler &lostHandler()
{
    static ConnectionLostHandler h;
    return h;
}

} // namespace

bool IsUniqueClashOn(const qdb::DbError &e, const QString &column)
{
    // For column "Code" the needle "(Code)=" matches "Key (code)=(A1)", as case is ignored; a key
    // over several columns, "(a, b)=", does not match.
    if (!e.isUniqueViolation() || column.isEmpty())
        return false;
    // the server names the clashing key as "(column)=(value)", in any language
    const QString needle = QStringLiteral("(") + column + QStringLiteral(")=");
    return e.detail().contains(needle, Qt::CaseInsensitive) || e.message().contains(needle, Qt::CaseInsensitive);
}

SaveFailure SaveFailureOf(const qdb::DbError &e, const QStringList &codeColumns)
{
    if (e.connectionLost())
        return SaveFailure::ConnectionLost;
    // 40001: the dataset found the row changed or gone (or the server could
    // not serialise the write)
    if (e.sqlState() == QLatin1String("40001"))
        return SaveFailure::Conflict;
    if (e.isForeignKeyViolation())
        return SaveFailure::InUse;
    for (const QString &c : codeColumns)
        if (IsUniqueClashOn(e, c))
            return SaveFailure::DuplicateCode;
    // Unique clashes on columns outside codeColumns end here too.
    return SaveFailure::Refused;
}

QString InUseNaming(const qdb::DbError &e)
{
    if (!e.isForeignKeyViolation())
        return {};
    // the delete guard's: what names the record, as "职员[jbclient]"
    static const QRegularExpression guard(QStringLiteral("^[^\\[\\]]+\\[\\w+\\]$"));
    if (guard.match(e.detail()).hasMatch())
        return e.detail();
    // a foreign key's: the table it is on
    static const QRegularExpression from(QStringLiteral("from table \"(\\w+)\""));
    if (const QRegularExpressionMatch m = from.match(e.detail()); m.hasMatch())
        return QLatin1Char('[') + m.captured(1) + QLatin1Char(']');
    // The anchor matters: PostgreSQL's message may read 'update or delete on table "a" violates
    // foreign key constraint "c" on table "b"', and only the last table is the referring one.
    static const QRegularExpression on(QStringLiteral("on table \"(\\w+)\"$"));
    if (const QRegularExpressionMatch m = on.match(e.message()); m.hasMatch())
        return QLatin1Char('[') + m.captured(1) + QLatin1Char(']');
    return {};
}

SaveFailure ReportSaveError(const qdb::DbError &e, const SaveErrorReport &how)
{
    SaveFailure kind = SaveFailureOf(e, how.codeColumns);
    // Without a text for this case the server's message is shown instead, and the caller gets
    // Refused back as well.
    if (kind == SaveFailure::InUse && how.inUseText.isEmpty())
        kind = SaveFailure::Refused;
    switch (kind) {
    case SaveFailure::DuplicateCode: ShowError(how.duplicateText); break;
    case SaveFailure::Conflict:
        if (how.reload) {
            // reload runs only after Yes; its false means the record is gone, which the second box
            // tells.
            if (AskYesNo(QStringLiteral("该记录已在其他工作站被修改或删除，您的修改没有保存。\n是否重新读取该记录？"),
                         QStringLiteral("提示"), MsgIcon::Question, MsgResult::No) &&
                !how.reload())
                ShowInfo(QStringLiteral("该记录已在其他工作站被删除。"));
        } else {
            ShowError(QStringLiteral("该记录已在其他工作站被修改或删除，您的修改没有保存，请刷新后重试。"));
        }
        break;
    case SaveFailure::ConnectionLost:
        if (lostHandler())
            lostHandler()(e.message());
        else
            ShowError(e.message());
        break;
    case SaveFailure::InUse: {
        const QString naming = InUseNaming(e);
        ShowMessageBox({how.inUseCaption,
                        naming.isEmpty() ? how.inUseText
                                         : how.inUseText.trimmed() + QStringLiteral("\n（已被") + naming +
                                               QStringLiteral("使用）"),
                        MsgIcon::Information});
        break;
    }
    case SaveFailure::Refused: ShowError(how.refusedPrefix + e.message()); break;
    }
    return kind;
}

bool TellConnectionLost(const qdb::DbError &e)
{
    // False means nothing was shown, so the caller still has to report the error.
    if (!e.connectionLost())
        return false;
    if (lostHandler())
        lostHandler()(e.message());
    else
        ShowError(e.message());
    return true;
}

ConnectionLostHandler SetConnectionLostHandler(ConnectionLostHandler handler)
{
    // Moved out before the new handler goes in, so that the caller can put the old one back later.
    ConnectionLostHandler old = std::move(lostHandler());
    lostHandler() = std::move(handler);
    return old;
}
