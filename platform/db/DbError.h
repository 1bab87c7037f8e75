#pragma once
#include <QString>
#include <stdexcept>

namespace qdb {

// An error reported by the server or the client library. The message is the
// server's own text (a procedure's Chinese refusal reaches the operator as it was
// raised), cut to a few KB (platform/db/ErrorText.h); sqlState is the
// five-character SQLSTATE ("" for client-side errors).
class DbError : public std::runtime_error {
public:
    DbError(const QString &message, const QString &sqlState = QString(),
            const QString &detail = QString(), bool connectionLost = false);

    const QString &message() const { return m_message; }
    const QString &sqlState() const { return m_sqlState; }
    const QString &detail() const { return m_detail; }
    // True when the connection to the server is gone (terminated backend,
    // network failure, server shut down); a reconnect is needed.
    bool connectionLost() const { return m_connectionLost; }
    bool isUniqueViolation() const { return m_sqlState == QLatin1String("23505"); }
    bool isForeignKeyViolation() const { return m_sqlState == QLatin1String("23503"); }

private:
    QString m_message, m_sqlState, m_detail;
    bool m_connectionLost;
};

} // namespace qdb
