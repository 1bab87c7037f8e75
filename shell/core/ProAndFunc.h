#pragma once
// Application state of the running program and its shared connection. Filled at
// start-up, when an account set is opened and at login; read everywhere.
#include "platform/db/Connection.h"

#include <QString>

// The data module: the one connection of the process to the open account set
// (to the registry before an account set is chosen) and the connection to the
// registry database, which PostgreSQL cannot reach from another database.
class TDMFM {
public:
    qdb::Connection PADOConnetion1;
    qdb::Connection MSDB;
};
extern TDMFM DMFM;

namespace ProAndFunc {

// workstation
inline QString ConfigIniFile;
inline QString ServerName;
// the open account set (its AccountInfo row)
inline int AccountNo = 0;
inline QString AccountName;
inline QString DBName;
inline QString SqlPath;
inline int StorageCountType = 0;
inline int GetBillType = 0;
inline int OrderNoLength = 0;
inline bool MinusStorage = false;
inline bool UnderCostSale = false;
inline bool PrintPrivew = false;
inline bool USeOA = false;
inline bool DayAlarm = false;
inline bool BirthAlarm = false;
inline int AlarmBeforeDay = 0;
inline int SGetPriceType = 0;
inline int BuyPriceType = 0;
// the operator
inline QString UserNo;
inline QString UserCode;
inline QString UserName;
inline QString ClientRightFilter;
// organisation
inline QString OrgDptNo;
inline int PinyinFlag = 0;
inline QString ImeName;
// defaults of new documents ([Select] of ConfigServer.ini)
inline QString DefaultStoreNo;
inline QString DefaultClientNo;
inline QString DefaultSupplierNo;
inline QString DefaultRePayTypeNo;
// WeChat settings
inline QString WXNo;
inline QString ClientServer;
inline QString ClientSAPSW;
inline bool Use2 = false;
inline QString HostedDBName;
// values handed from one form to the next
inline QString DrillOrderNo;
inline QString DrillQuerystr;
inline QString DrillQueryExplain;
inline QString ReturnTypeNo;
inline QString ReturnTypeName;
inline QString UDReportDataNo;
inline bool ExpenseForIncome = false;
// run state
inline int AutoRunFlag = 0;
inline bool IsWindowsXP = false;

} // namespace ProAndFunc

// The workstation's name for the user log: the host name; "127.0.0.1" when it
// cannot be read, "未知计算机" when it is empty.
QString GetLocalComputerName();
