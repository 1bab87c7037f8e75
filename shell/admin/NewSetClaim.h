#pragma once
// The making of the account set of one database name, by one workstation at a
// time: 新建帐套, the default set of a first start, the carry-forward and data
// processing all take the name's claim before they check the name and hold it
// until the set is registered or what they made is dropped. The clearing of a
// stopped carry-forward drops a database only while it holds that database's
// claim: a claim another workstation holds means the name is being made there
// now.
#include "platform/db/Connection.h"

#include <QString>

namespace admin {

// A session lock on the registry database, keyed by the name as the server
// folds it, taken on a connection of its own (so that a program that ends
// lets it go with its session).
class NewSetClaim {
public:
    // Tries to take the claim (qdb::DbError when the registry's server
    // cannot be reached).
    explicit NewSetClaim(const QString &dbName);
    bool held() const { return m_held; }
    const QString &dbName() const { return m_dbName; }

private:
    QString m_dbName;
    qdb::Connection m_conn;
    bool m_held = false;
};

// What the operator is told when another workstation is making a set of the
// name.
QString NameBeingMadeElsewhere(const QString &dbName);

} // namespace admin
