#pragma once
#include <QString>
#include <QStringList>

// Profile files with the semantics operators know from "ConfigServer.ini":
// sections and keys found without regard to letter case, a missing key reads as
// the default, blanks around names and values are dropped, a value in double
// quotes loses them, comments (";") and unknown lines are kept on write, and a
// write goes to disk at once. Files are UTF-8; a file in GBK is read as well
// (and written back as UTF-8).
class IniFile {
public:
    explicit IniFile(const QString &path);

    QString readString(const QString &section, const QString &key, const QString &def = QString()) const;
    int readInteger(const QString &section, const QString &key, int def = 0) const;
    bool readBool(const QString &section, const QString &key, bool def = false) const;
    // Writes at once; returns false when the file cannot be written.
    bool writeString(const QString &section, const QString &key, const QString &value);
    bool deleteKey(const QString &section, const QString &key);
    bool eraseSection(const QString &section);
    QStringList sections() const;
    QStringList keys(const QString &section) const;
    bool sectionExists(const QString &section) const;
    const QString &path() const { return m_path; }

    // Text of a byte buffer: UTF-8 when valid, else GBK.
    static QString decode(const QByteArray &data);

private:
    QStringList load() const;
    bool store(const QStringList &lines) const;
    static int findSection(const QStringList &lines, const QString &section);
    static int findKey(const QStringList &lines, int sectionLine, const QString &key, int *sectionEnd);

    QString m_path;
};
