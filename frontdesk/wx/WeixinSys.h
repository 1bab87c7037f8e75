#pragma once
// The WeChat settings of the account set (table WXSysSet). What the start-up
// needs of them: loading the settings into the application state, a step of
// every opening of an account set (AccountOpenSteps, shell/startup/Startup.h).
#include <QString>

class TfrmWeixinSys {
public:
    // Reads the first row of "Select * From WXSysSet" on the shared connection:
    // WXNo, ClientServer and ClientSAPSW from the columns of the same names,
    // Use2 true when its column is 1. Without a row the texts are empty and
    // Use2 false. Errors of the query propagate (qdb::DbError).
    static void GetSystemWXInfo();
};
