#pragma once
// The program as an operator finds it just after he logged in: nothing kept
// from an earlier session (the metadata, the documents' and lists' texts), the account
// set's session opened anew (through the latency relay when one runs), his
// password checked and his login taken as the login page takes them.
#include "documents/framework/RootOrder.h"
#include "shell/calc/Calc.h"
#include "shell/core/ProAndFunc.h"
#include "shell/forms/RootBaseInfo.h"
#include "shell/framework/Rights.h"
#include "shell/framework/SqlHelpers.h"
#include "shell/startup/UseAccount.h"
#include "tests/support/TestDb.h"

// False when the password is not his.
inline bool StartAndLogIn(const QString &name, const QString &password = QString())
{
    fw::ReadAhead::dropKeptMetadata();
    TfrmRootOrder::ForgetBillTexts();
    TfrmRootBaseInfo::ForgetOpenings();
    DMFM.PADOConnetion1.open(testdb::params());
    const OperatorPassword op = CheckOperatorPassword(DMFM.PADOConnetion1, OperatorKey::UserName, name, password);
    if (!op.matches)
        return false;
    LogInOperator(op, ProAndFunc::ClientShareFilterOf(op.UserNo, op.SystemAdmin, false));
    return true;
}
