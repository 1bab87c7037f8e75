#pragma once
// The SMS provider's database stood in for by a PostgreSQL database of the
// program's own (its test database's name + "_sms_db", reached with the
// server's administrator login, which may create databases but not logins),
// made on first use from db/standins/sms_provider.sql (the script's path is
// QUENDO_SMS_STANDIN) and pointed at as the provider (sms::SetProvider).
// Tests and benchmarks play the provider's service on it.
#include "frontdesk/sms/SmsProvider.h"
#include "tests/support/TestDb.h"

#include <QFile>

namespace smstest {

// The stand-in, made once per program.
class StandIn {
public:
    static StandIn &get()
    {
        static StandIn s;
        return s;
    }
    const sms::ProviderSettings &settings()
    {
        if (!m_made)
            make();
        return m_settings;
    }
    // A connection of the provider's own (the tests play its service on it).
    qdb::Connection &db()
    {
        settings();
        if (!m_db.isOpen())
            m_db.open(sms::ProviderParams());
        return m_db;
    }
    // The provider reachable, or not (nothing listens where it is said to be).
    void reachable(bool on)
    {
        sms::ProviderSettings s = settings();
        if (!on)
            s.port = 1; // nothing listens there
        sms::SetProvider(s);
    }
    void drop()
    {
        if (!m_made)
            return;
        m_db.close();
        try {
            testdb::serverExec(QStringLiteral("drop database if exists ") + m_settings.catalog() +
                               QStringLiteral(" with (force)"));
        } catch (const qdb::DbError &) {
        }
        m_made = false;
    }

private:
    void make()
    {
        // the server's administrator stands in for the provider's login (it
        // may create databases, not logins): the catalog is the program's own
        const qdb::ConnectParams test = testdb::params();
        m_settings.server = test.host;
        m_settings.port = test.port;
        m_settings.login = test.user;
        m_settings.password = test.password;
        m_settings.database = testdb::name() + QStringLiteral("_sms_db");
        testdb::serverExec(QStringLiteral("drop database if exists ") + m_settings.catalog() + QStringLiteral(" with (force)"));
        testdb::serverExec(QStringLiteral("create database ") + m_settings.catalog());
        m_made = true;
        sms::SetProvider(m_settings);
        QFile script(QStringLiteral(QUENDO_SMS_STANDIN));
        if (!script.open(QIODevice::ReadOnly))
            throw qdb::DbError(QStringLiteral("no stand-in script"));
        qdb::Connection c;
        c.open(sms::ProviderParams());
        c.executeBatch(QString::fromUtf8(script.readAll()));
    }
    bool m_made = false;
    sms::ProviderSettings m_settings;
    qdb::Connection m_db;
};

} // namespace smstest
