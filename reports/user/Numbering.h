#pragma once
// The numbers of a new user report: DataNo "SQLDE" + n and ModuleId "2019" + n
// (group 2019), each the largest in use + 1; drawn inside the save's
// transaction.
#include <QString>

namespace qdb {
class Connection;
}

namespace udr {

QString NewUDReportDataNo(qdb::Connection &c);
int NewUDReportModuleId(qdb::Connection &c);

} // namespace udr
