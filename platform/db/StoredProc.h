#pragma once
#include "platform/db/Connection.h"

#include <QString>
#include <QVariant>
#include <vector>

namespace qdb {

class DataSet;

// A call of a server procedure by name with input and output parameters. The
// procedures are functions; input parameters go in positionally in the order they
// were added, output parameters come back as the columns of the function's row
// (names compared without case and without a leading '@').
class StoredProc {
public:
    StoredProc(Connection &conn, const QString &name);

    StoredProc &in(const QString &name, const QVariant &value);
    StoredProc &out(const QString &name);
    StoredProc &inOut(const QString &name, const QVariant &value);
    void setValue(const QString &name, const QVariant &value);

    // Runs the call; output values are read from its first row.
    void execute();
    // Runs the call and opens its rows in a dataset.
    void open(DataSet &ds);

    QVariant value(const QString &name) const;
    const Result &result() const { return m_result; }

private:
    struct Param {
        QString name;
        QVariant value;
        bool input, output;
    };
    QString sql() const;
    QVariantList inputs() const;
    static QString bare(const QString &n);
    Param *find(const QString &name);
    const Param *find(const QString &name) const;

    Connection &m_conn;
    QString m_name;
    std::vector<Param> m_params;
    Result m_result;
};

} // namespace qdb
