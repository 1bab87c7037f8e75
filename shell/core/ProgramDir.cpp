#include "shell/core/ProgramDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString programDir()
{
    const QByteArray env = qgetenv("QUENDO_PROGRAM_DIR");
    if (!env.isEmpty())
        return QDir(QString::fromLocal8Bit(env)).absolutePath();
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

QString resolvePath(const QString &dir, const QString &relative)
{
    QString rel = relative;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QStringList parts = rel.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString cur = dir;
    for (int i = 0; i < parts.size(); ++i) {
        const QString exact = cur + QLatin1Char('/') + parts[i];
        if (QFileInfo::exists(exact)) {
            cur = exact;
            continue;
        }
        // the folder unsorted (sorting by name collates every entry); only
        // where several entries differ by letter case alone does the first
        // in name order win
        const auto matching = [&](QDir::SortFlags sort) {
            QStringList out;
            for (const QString &e : QDir(cur).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, sort))
                if (e.compare(parts[i], Qt::CaseInsensitive) == 0)
                    out << e;
            return out;
        };
        QStringList found = matching(QDir::NoSort);
        if (found.size() > 1)
            found = matching(QDir::Name);
        const QString match = found.value(0);
        if (match.isEmpty()) {
            // the rest does not exist: give it as written
            return cur + QLatin1Char('/') + parts.mid(i).join(QLatin1Char('/'));
        }
        cur += QLatin1Char('/') + match;
    }
    return cur;
}

QString programFile(const QString &relative) { return resolvePath(programDir(), relative); }

void prepareProcess()
{
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    // The texts are Simplified Chinese whatever the workstation's locale:
    // without this a system set to another language (or none, "C") draws
    // them with the faces its fonts offer first for Han, often the Japanese
    // or Traditional variants of the glyphs. Fontconfig takes its default
    // language from here before the environment's locale; one set by the
    // workstation's owner stays.
    if (qEnvironmentVariableIsEmpty("FC_LANG"))
        qputenv("FC_LANG", "zh-cn");
}
