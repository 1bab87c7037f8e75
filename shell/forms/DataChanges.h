#pragma once
// Rows added, changed or deleted at this workstation, told to its open
// windows: the lists, pickers and type trees that show the table read it again
// without the operator asking (a client type added through the client editor
// appears in the open client list's tree, an employee added through a picker
// in another tab appears in the open employee list). Told once the change is
// committed; a rolled-back change is not told.
#include <QObject>
#include <QString>

class DataChanges : public QObject {
    Q_OBJECT
public:
    static DataChanges &instance();
    // Rows of table changed on the shared connection; source: the form that
    // changed them (its own owner is told otherwise, by WM_REFRESHDATA).
    static void tableChanged(const QString &table, QObject *source = nullptr);
    // Whether a table named in a change is this one (names ignore letter case).
    static bool sameTable(const QString &a, const QString &b);

signals:
    void changed(const QString &table, QObject *source);
};
