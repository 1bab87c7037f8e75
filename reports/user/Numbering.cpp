#include "reports/user/Numbering.h"

#include "platform/db/Connection.h"

namespace udr {

QString NewUDReportDataNo(qdb::Connection &c)
{
    // a number after "SQLDE" that is not all digits is skipped
    const qlonglong n = c.scalar(QStringLiteral("select coalesce(max(substr(DataNo, 6)::numeric), 0) + 1 from XTSqlData"
                                                " where DataNo ~* '^SQLDE[0-9]{1,18}$'"))
                            .toLongLong();
    return QStringLiteral("SQLDE") + QString::number(n);
}

int NewUDReportModuleId(qdb::Connection &c)
{
    // ModuleId is an integer, so the largest is the numeric one (201910 after 20199)
    const QString last = c.scalar(QStringLiteral("select max(ModuleId)::text from XTModule where GroupNo = 2019"
                                                 " and ModuleId::text like '2019_%'"))
                             .toString();
    const int n = last.isEmpty() ? 1 : last.mid(4).toInt() + 1;
    return QString(QStringLiteral("2019") + QString::number(n)).toInt();
}

} // namespace udr
