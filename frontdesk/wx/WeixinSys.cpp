#include "frontdesk/wx/WeixinSys.h"

#include "shell/core/ProAndFunc.h"
#include "shell/startup/Startup.h"

void TfrmWeixinSys::GetSystemWXInfo()
{
    using namespace ProAndFunc;
    const qdb::Result r = DMFM.PADOConnetion1.query(QStringLiteral("Select * From WXSysSet"));
    const bool row = r.rowCount() > 0;
    const auto text = [&](const char *column) {
        return row ? r.value(0, QString::fromLatin1(column)).toString() : QString();
    };
    WXNo = text("WXNo");
    ClientServer = text("ClientServer");
    ClientSAPSW = text("ClientSAPSW");
    Use2 = row && r.value(0, QStringLiteral("Use2")).toInt() == 1;
}

// the settings are loaded whenever an account set is opened
QUENDO_ACCOUNT_OPEN_STEP(TfrmWeixinSys::GetSystemWXInfo);
