#pragma once
// The text of a PDF as pdftotext reads it (-layout keeps a printed line on
// one line). The PDF's text map names a few ideographs by the radical of the
// same glyph in the CJK font (金 as U+2FA6, 页 as U+2EDA, 角 as U+2EC6), and 户
// by its variant 戶 (U+6236): folded back here; the printed glyphs are the
// right ones.
#include <QProcess>
#include <QString>

inline QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000))
        return QString();
    QString t = QString::fromUtf8(p.readAllStandardOutput());
    for (QChar &c : t)
        if (c.unicode() >= 0x2F00 && c.unicode() <= 0x2FDF) // Kangxi radicals
            c = QString(c).normalized(QString::NormalizationForm_KC).at(0);
    t.replace(QChar(0x2EDA), QChar(0x9875));
    t.replace(QChar(0x2EC6), QChar(0x89D2));
    t.replace(QChar(0x6236), QChar(0x6237));
    return t;
}
