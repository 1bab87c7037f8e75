#pragma once
// The SMS provider's database. Messages are not sent by this system: it
// writes one row per message piece into the provider's table SMSent, which the
// provider's own service sends, and reads the firm's account (SMUser) and the
// delivery states back. The provider's database is an outside party, reached
// on a connection of its own (never the shared one) with the provider's
// login; db/standins/sms_provider.sql writes down the two tables as this
// system uses them.
//
// Every value goes to the provider bound: an apostrophe in a message, an
// account name or a password is a character like any other.
#include "frontdesk/sms/SmsRules.h"
#include "platform/db/Connection.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace sms {

// Where the provider's database is: deployment values compiled into the
// program, which section "SmsProvider" of ConfigServer.ini may override
// (keys Server, Port, Login, Password, Catalog). The catalog is the login +
// "_db" unless named.
struct ProviderSettings {
    QString server;
    int port = 1422;
    QString login;
    QString password;
    QString database; // empty: login + "_db"
    QString catalog() const { return database.isEmpty() ? login + QStringLiteral("_db") : database; }
};
// The compiled-in values, as section "SmsProvider" of that ini file
// overrides them.
ProviderSettings ReadProviderSettings(const QString &iniPath);
// The values in force (read from the workstation's ConfigServer.ini once,
// unless set by code).
const ProviderSettings &Provider();
void SetProvider(const ProviderSettings &settings);
// The connection's parameters: time-outs 53 s and 1800 s.
qdb::ConnectParams ProviderParams();

// One piece to send (SMSent): the firm's account is given with the batch.
struct SmsPiece {
    QString phone;
    QString text;
    int dingShi = 0; // 0 at once, 1 at sendTime
    QDateTime sendTime;
    QString orderNo;
    int serialNo = 0;
};

// A delivery state of one recipient line (the latest row of that line).
struct DeliveryState {
    int serialNo = 0;
    int status = 0;   // 0 when the provider wrote a remark but no state
    QString memo;
};

} // namespace sms

// (Re)opens conn on the provider's database; false when it cannot be
// reached (error: why), without a message.
bool ConnectSmsServer(qdb::Connection &conn, QString *error = nullptr);

// The account check: the account whose name and password these are.
std::optional<sms::SmsAccount> CheckSmsAccount(qdb::Connection &conn, const QString &account, const QString &password);
// The balance of an account by its name.
std::optional<sms::SmsAccount> ReadSmsBalance(qdb::Connection &conn, const QString &account);
// Writes the pieces of one sending (Status 0), in the caller's transaction
// on conn. Throws qdb::DbError.
void InsertSmsPieces(qdb::Connection &conn, const QString &account, const std::vector<sms::SmsPiece> &pieces);
// The states of a bill's recipient lines that the provider has answered
// (a state or a remark), one per line.
std::vector<sms::DeliveryState> ReadDeliveryStates(qdb::Connection &conn, const QString &account,
                                                   const QString &orderNo);
