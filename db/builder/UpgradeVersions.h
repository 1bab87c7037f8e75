#pragma once
// The data versions of the account-set scripts, db/upgrade/versions: one line
// per version after 2, oldest first,
//
//   <version> <date> <checksum> <conversion> <description>
//
//   version     at most two decimals, above the line before; a version whose
//               integer part is higher than a set's makes that set's upgrade
//               a rebuild into a new set, so schema changes take the next
//               hundredth (2.01, 2.02, ...)
//   date        yyyy-mm-dd
//   checksum    ScriptsChecksum of db/account as the version left it
//   conversion  a script beside the list, run on sets below the version once
//               their rows are in the new schema ("-": none)
//   description the rest of the line (the package builder shows it)
//
// Blank lines and lines beginning with "#" are left out. The template gets
// one XTUpgrade row per version (mktemplate); the upgrade test fails, naming
// the line to add, when db/account differs from the last line's checksum.
#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <vector>

namespace upgradeversions {

struct Version {
    int hundredths = 0; // 2.01 -> 201
    QString text;       // as written
    QDate date;
    QString checksum;
    QString conversion; // file name beside the list, empty for none
    QString description;
    int line = 0;
};

// The scripts of a folder (and its subfolders) in the order the template runs
// them: by file name, then by path.
inline QStringList Scripts(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, {QStringLiteral("*.sql")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    std::sort(files.begin(), files.end(), [](const QString &a, const QString &b) {
        const QString fa = QFileInfo(a).fileName(), fb = QFileInfo(b).fileName();
        return fa == fb ? a < b : fa < fb;
    });
    return files;
}

// What the scripts of the folder say, as 16 hex digits: their paths under the
// folder and their bytes, in the order they run.
inline QString ScriptsChecksum(const QString &folder)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const QDir root(folder);
    for (const QString &f : Scripts(folder)) {
        QFile file(f);
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        const QByteArray body = file.readAll();
        const QByteArray head = root.relativeFilePath(f).toUtf8() + '\n' + QByteArray::number(body.size()) + '\n';
        hash.addData(head);
        hash.addData(body);
    }
    return QString::fromLatin1(hash.result().toHex().left(16));
}

// The versions of the list; a line that does not read as one, or a version not
// above the one before, is an error (*error names the line) and gives nothing.
inline std::vector<Version> Read(const QString &file, QString *error)
{
    const auto fail = [&](int line, const QString &why) {
        if (error)
            *error = QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(why);
        return std::vector<Version>();
    };
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return fail(0, QStringLiteral("cannot read the file"));
    static const QRegularExpression shape(
        QStringLiteral(R"(^(\d+)(?:\.(\d{1,2}))?\s+(\d{4}-\d{2}-\d{2})\s+([0-9a-f]{16})\s+(\S+)\s+(\S.*)$)"));
    std::vector<Version> out;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString l = lines[i].trimmed();
        if (l.isEmpty() || l.startsWith(QLatin1Char('#')))
            continue;
        const QRegularExpressionMatch m = shape.match(l);
        if (!m.hasMatch())
            return fail(i + 1, QStringLiteral("expected <version> <yyyy-mm-dd> <checksum> <conversion or -> "
                                              "<description>"));
        Version v;
        v.line = i + 1;
        v.hundredths = m.captured(1).toInt() * 100 + m.captured(2).leftJustified(2, QLatin1Char('0')).toInt();
        v.text = m.captured(1) + QLatin1Char('.') + m.captured(2).leftJustified(2, QLatin1Char('0'));
        v.date = QDate::fromString(m.captured(3), Qt::ISODate);
        v.checksum = m.captured(4);
        v.conversion = m.captured(5) == QLatin1String("-") ? QString() : m.captured(5);
        v.description = m.captured(6).trimmed();
        if (!v.date.isValid())
            return fail(v.line, QStringLiteral("no such date"));
        if (v.hundredths <= (out.empty() ? 200 : out.back().hundredths))
            return fail(v.line, QStringLiteral("the version must be above %1")
                                    .arg(out.empty() ? QStringLiteral("2") : out.back().text));
        if (!v.conversion.isEmpty() && !QFileInfo(QFileInfo(file).dir().filePath(v.conversion)).isFile())
            return fail(v.line, QStringLiteral("no conversion script %1 beside the list").arg(v.conversion));
        out.push_back(v);
    }
    return out;
}

// The line that records the scripts of the folder as the version after last.
inline QString NextLine(const std::vector<Version> &versions, const QString &checksum, const QDate &today)
{
    const int next = (versions.empty() ? 200 : versions.back().hundredths) + 1;
    return QStringLiteral("%1.%2 %3 %4 - <what changed>")
        .arg(next / 100)
        .arg(next % 100, 2, 10, QLatin1Char('0'))
        .arg(today.toString(Qt::ISODate), checksum);
}

} // namespace upgradeversions
