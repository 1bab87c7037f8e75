/*
 * Reads and edits an ini file as a plain list of lines, with nothing cached but the path. Each
 * query loads the whole file again, and each change loads it, alters the list and writes all of it
 * back through store. A lookup first finds the line of the section header, then searches from
 * there to the next header. Working on lines instead of parsed pairs is what carries comments,
 * blank lines and order through a write.
 */
#include "platform/ini/IniFile.h"
#include "platform/ini/Gbk.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

IniFile::IniFile(const QString &path) : m_path(path) {}

QString IniFile::decode(const QByteArray &raw)
{
    QByteArray data = raw;
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    // Stateless makes a UTF-8 sequence cut off at the end of the buffer count as an error, instead
    // of being held back for a next call, so such data also goes to the GBK reading.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString s = utf8.decode(data);
    if (!utf8.hasError())
        return s;
    return qini::fromGbk(data);
}

QStringList IniFile::load() const
{
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = decode(f.readAll());
    text.remove(QLatin1Char('\r'));
    QStringList lines = text.split(QLatin1Char('\n'));
    // The newline that ends the file leaves an empty last piece: "a\r\nb\r\n" splits into "a",
    // "b", "". Without dropping it, each load and store would add a blank line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool IniFile::store(const QStringList &lines) const
{
    // QSaveFile writes to a temporary file and replaces the old one in commit, so a failure part
    // way leaves the old file whole. A failed write also makes commit return false.
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray out;
    for (const QString &l : lines) {
        out += l.toUtf8();
        out += "\r\n";
    }
    f.write(out);
    return f.commit();
}

// A header must fill the whole trimmed line; blanks inside the brackets are dropped too, so "[
// Main ]" gives "Main". name may be null when only the test matters.
static bool sectionHeader(const QString &line, QString *name)
{
    const QString t = line.trimmed();
    if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
        if (name)
            *name = t.mid(1, t.size() - 2).trimmed();
        return true;
    }
    return false;
}

int IniFile::findSection(const QStringList &lines, const QString &section)
{
    QString name;
    for (int i = 0; i < lines.size(); ++i)
        if (sectionHeader(lines[i], &name) && name.compare(section.trimmed(), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Returns the line of the first match, or -1. The scan runs on to the next header even after a
// match, because sectionEnd needs the last line with content: for "[A]", "x=1", "", "[B]" it
// becomes 2, so a new key goes above the blank line.
int IniFile::findKey(const QStringList &lines, int sectionLine, const QString &key, int *sectionEnd)
{
    int i = sectionLine + 1;
    int found = -1;
    int lastContent = sectionLine;
    for (; i < lines.size(); ++i) {
        if (sectionHeader(lines[i], nullptr))
            break;
        const QString t = lines[i].trimmed();
        if (!t.isEmpty())
            lastContent = i;
        if (t.startsWith(QLatin1Char(';')))
            continue;
        const int eq = int(t.indexOf(QLatin1Char('=')));
        // eq > 0 leaves out lines that begin with "=", which have no key.
        if (eq > 0 && found < 0 && t.left(eq).trimmed().compare(key.trimmed(), Qt::CaseInsensitive) == 0)
            found = i;
    }
    if (sectionEnd)
        *sectionEnd = lastContent + 1;
    return found;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    const QStringList lines = load();
    const int s = findSection(lines, section);
    if (s < 0)
        return def;
    const int k = findKey(lines, s, key, nullptr);
    if (k < 0)
        return def;
    const QString t = lines[k].trimmed();
    // Only the first "=" separates: "a=b=c" reads as "b=c". One pair of quotes is taken off after
    // trimming, so blanks inside the quotes survive; a key with an empty value gives an empty
    // text, not def.
    QString v = t.mid(t.indexOf(QLatin1Char('=')) + 1).trimmed();
    if (v.size() >= 2 && v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')))
        v = v.mid(1, v.size() - 2);
    return v;
}

int IniFile::readInteger(const QString &section, const QString &key, int def) const
{
    bool ok = false;
    // A missing key reads as an empty text, which toInt refuses just as it does "12abc"; both give
    // def.
    const int v = readString(section, key).toInt(&ok);
    return ok ? v : def;
}

bool IniFile::readBool(const QString &section, const QString &key, bool def) const
{
    const QString v = readString(section, key).trimmed().toLower();
    if (v.isEmpty())
        return def;
    // def covers a missing or empty value only; other words, such as "on", read as false even when
    // def is true.
    return v == QLatin1String("1") || v == QLatin1String("true") || v == QLatin1String("yes");
}

bool IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    QStringList lines = load();
    int s = findSection(lines, section);
    if (s < 0) {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines << QString();
        lines << QLatin1Char('[') + section + QLatin1Char(']');
        lines << key + QLatin1Char('=') + value;
        return store(lines);
    }
    int end = 0;
    const int k = findKey(lines, s, key, &end);
    const QString line = key + QLatin1Char('=') + value;
    if (k >= 0)
        lines[k] = line;
    else
        lines.insert(end, line);
    return store(lines);
}

bool IniFile::deleteKey(const QString &section, const QString &key)
{
    QStringList lines = load();
    const int s = findSection(lines, section);
    if (s < 0)
        return true;
    const int k = findKey(lines, s, key, nullptr);
    if (k < 0)
        return true;
    lines.removeAt(k);
    return store(lines);
}

bool IniFile::eraseSection(const QString &section)
{
    QStringList lines = load();
    const int s = findSection(lines, section);
    if (s < 0)
        return true;
    // The section reaches up to the next header, so its comments and trailing blank lines go with
    // it.
    int e = s + 1;
    while (e < lines.size() && !sectionHeader(lines[e], nullptr))
        ++e;
    lines.erase(lines.begin() + s, lines.begin() + e);
    return store(lines);
}

QStringList IniFile::sections() const
{
    QStringList out;
    QString name;
    for (const QString &l : load())
        if (sectionHeader(l, &name))
            out << name;
    return out;
}

bool IniFile::sectionExists(const QString &section) const { return findSection(load(), section) >= 0; }

QStringList IniFile::keys(const QString &section) const
{
    const QStringList lines = load();
    const int s = findSection(lines, section);
    QStringList out;
    if (s < 0)
        return out;
    for (int i = s + 1; i < lines.size() && !sectionHeader(lines[i], nullptr); ++i) {
        const QString t = lines[i].trimmed();
        const int eq = int(t.indexOf(QLatin1Char('=')));
        if (!t.startsWith(QLatin1Char(';')) && eq > 0)
            out << t.left(eq).trimmed();
    }
    return out;
}
