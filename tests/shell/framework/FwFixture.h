/*
 * SetUp saves the global settings and installs a message handler, and TearDown reverses both. A
 * derived fixture that overrides either method must therefore call the one here.
 */
#pragma once
// The shared connection opened on the test database, the operator's boxes
// answered and recorded, and the application state put back after each test.
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "tests/support/TestDb.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <ostream>

// Lets GoogleTest print a QString as readable UTF-8 text when a check fails.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

class FwTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!DMFM.PADOConnetion1.isOpen())
            DMFM.PADOConnetion1.open(testdb::params());
        // The order matters: TearDown puts these back by index.
        m_saved = {ProAndFunc::UserNo, ProAndFunc::UserCode, ProAndFunc::UserName, ProAndFunc::OrgDptNo};
        m_billType = ProAndFunc::GetBillType;
        m_length = ProAndFunc::OrderNoLength;
        // Every box is answered Ok, which is not a Yes to a question. The handler captures this,
        // so it must be removed before the fixture is destroyed.
        m_prev = setMessageHandler([this](const MessageRequest &r) {
            messages << r.text;
            return MsgResult::Ok;
        });
    }
    void TearDown() override
    {
        // Ends a transaction a test left open, since the connection stays open for the next one.
        // Rows already committed remain.
        DMFM.PADOConnetion1.rollback();
        setMessageHandler(m_prev);
        ProAndFunc::UserNo = m_saved[0];
        ProAndFunc::UserCode = m_saved[1];
        ProAndFunc::UserName = m_saved[2];
        ProAndFunc::OrgDptNo = m_saved[3];
        ProAndFunc::GetBillType = m_billType;
        ProAndFunc::OrderNoLength = m_length;
    }
    static qdb::Connection &db() { return DMFM.PADOConnetion1; }
    static void exec(const QString &sql, const QVariantList &params = {}) { db().execute(sql, params); }
    static QVariant scalar(const QString &sql, const QVariantList &params = {}) { return db().scalar(sql, params); }
    // Sets the globals only; no user is looked up and OrgDptNo is left alone.
    static void loginAs(const QString &no, const QString &code, const QString &name)
    {
        ProAndFunc::UserNo = no;
        ProAndFunc::UserCode = code;
        ProAndFunc::UserName = name;
    }

    // Whether a box told something containing part.
    bool saw(const QString &part) const
    {
        for (const QString &m : messages)
            if (m.contains(part))
                return true;
        return false;
    }

    QStringList messages;

private:
    QStringList m_saved;
    int m_billType = 0, m_length = 0;
    MessageHandler m_prev;
};
