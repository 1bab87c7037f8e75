#pragma once
// Operators' rights, read on the shared connection DMFM.PADOConnetion1. Every
// value is bound as a parameter.
#include "platform/db/Connection.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace qdb {
class DataSet;
}

// A JBUser row with this UserCode and SystemFlag 1 exists. For the logged-in
// operator's code the flag noted at his login (and renewed since) answers.
bool IsSystemAdmin(const QString &UserCode);
// A JBUser row with this UserName and SystemFlag 1 exists (administrator login).
bool IsSystemAdminName(const QString &UserName);
// The operator's password is this one (password change).
bool CheckUserPassword(const QString &UserCode, const QString &Password);

// ---- passwords
// The one password check of the system (the login, the administrator's
// confirmation, the password change): the JBUser row whose UserName (or
// UserCode) is key, and whether the typed password matches the stored one:
// exactly, letter case included. Passwords are stored as salted hashes
// (bcrypt, pgcrypto's crypt()); an empty stored password matches an empty
// box, a null one nothing, and a plain-text password of an older set or a
// restored backup still matches and is replaced by its hash on the way.
enum class OperatorKey { UserName, UserCode };
struct OperatorPassword {
    bool found = false;   // the operator exists
    bool matches = false; // and the password is his
    QString UserNo, UserCode, UserName;
    int StopFlag = 0;   // -1 when null (the login takes only 0)
    int SystemFlag = 0;
    bool SystemAdmin = false; // IsSystemAdmin(UserCode), read with the check
    // The pseudo-modules (PseudoModules) he holds a right in, read with the check.
    QStringList PseudoRights;
};
OperatorPassword CheckOperatorPassword(qdb::Connection &conn, OperatorKey by, const QString &key,
                                       const QString &password);
// What JBUser.Password stores for a typed password: its salted hash, the
// empty string for an empty one.
QString HashPassword(qdb::Connection &conn, const QString &password);

// The modules that stand for a right rather than a window: what the masks,
// the desktop's figures and its chart ask.
inline const QStringList PseudoModules = {QStringLiteral("CostPriceView"), QStringLiteral("BPriceView"),
                                          QStringLiteral("SeeShopMoney"), QStringLiteral("SeeMonthMoney")};

// What the login learnt of the operator it let in (his administrator flag and
// his pseudo-module rights, read with his password): kept for that operator
// on this account set, so that IsSystemAdmin of his code, HasModuleAccess of a
// pseudo-module and the price masks answer without a round trip of their own.
// Every read of a window's rights carries both again and renews them
// (GetModuleRights, or the rights a window's read-ahead holds): a flag or right
// changed at another workstation moves the account set's change counter and
// shows from the next window opened. While ProAndFunc::UserNo or UserCode is
// not the operator noted, the server is asked as before.
void NoteOperatorLogin(const OperatorPassword &op);

// True for an administrator (IsSystemAdmin of ProAndFunc::UserCode); else true
// when the logged-in operator (ProAndFunc::UserNo) holds any right in the module
// (a form Name or a pseudo-module: "CostPriceView", "BPriceView",
// "SeeShopMoney", "SeeMonthMoney").
bool HasModuleAccess(const QString &ModuleNo);
// The statements HasModuleAccess reads (for a window to read them ahead); none
// when it answers from what the login noted.
std::vector<qdb::Connection::Statement> ModuleAccessStatements(const QString &ModuleNo);
// True when the logged-in operator is an administrator (whatever UserNo is
// given); else when UserNo holds the right named RightName ("bAdd", "bGoods",
// "bCollate" ...) in the module.
bool HasModuleRight(const QString &UserNo, const QString &ModuleNo, const QString &RightName);

// Display format "0.###" on the named numeric fields (empty names skipped) when
// the operator may see cost prices (HasModuleAccess("CostPriceView")), else
// "******". The values stay; only their display is masked.
void MaskCostPriceFields(qdb::DataSet &ds, const QString &Field1, const QString &Field2 = QString(),
                         const QString &Field3 = QString());
// The same for any number of fields, the right asked once.
void MaskCostPriceFields(qdb::DataSet &ds, const QStringList &fields);
// The same for purchase prices ("BPriceView").
void MaskBuyPriceFields(qdb::DataSet &ds, const QString &Field1, const QString &Field2 = QString(),
                        const QString &Field3 = QString());
// The same for any number of fields, the right asked once.
void MaskBuyPriceFields(qdb::DataSet &ds, const QStringList &fields);

// The eight right-bearing actions of a form, in this order.
inline const QStringList RightActionNames = {
    QStringLiteral("bAdd"),  QStringLiteral("bEdit"),  QStringLiteral("bDeleteOrder"), QStringLiteral("bPrint"),
    QStringLiteral("bExcel"), QStringLiteral("bCheck"), QStringLiteral("bRed"),        QStringLiteral("bUnCheck")};

// What the form's IniRight applies, as data.
struct ModuleRights {
    // false: the actions keep their design state (no operator logged in yet, or
    // one of the forms that are never checked: the account-set and login
    // dialogs, the splash, the main and the navigation window).
    bool applies = false;
    // The form is a registered module (GetModuleName not empty); only read when
    // applies is true.
    bool registered = false;
    // The operator lacks the module's open right: the form shows
    // "对不起！您没有权限使用该功能，请与系统管理员联系!" and closes.
    bool noViewRight = false;
    // Action names (from RightActionNames) to enable with Tag 1; every other of
    // the eight is disabled with Tag 0. The right "bDelete" grants bDeleteOrder.
    QStringList granted;

    bool grants(const QString &action) const { return granted.contains(action); }
};

// The rights of the logged-in operator (ProAndFunc::UserNo / UserCode) in the
// form whose Name is ModuleNo. Administrators and forms that are not registered
// modules get all eight actions. Shows nothing.
ModuleRights GetModuleRights(const QString &ModuleNo);
// The statement GetModuleRights reads them with (for reading it ahead); none
// when it reads nothing.
std::optional<qdb::Connection::Statement> ModuleRightsStatement(const QString &ModuleNo);
