#pragma once
// Readers this project did not write, for the files that leave the program:
// poppler's pdftotext and pdftoppm (PDF), zbar's zbarimg (barcodes) and
// Python's xlrd (.xls). scripts/setup.sh installs them; a test that needs
// one that is missing fails, naming the Debian package to install.
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace readers {

// The program's path, or empty after failing the test with the package name.
inline QString tool(const QString &program, const char *package)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        ADD_FAILURE() << program.toStdString() << " is missing: install the Debian package " << package;
    return path;
}

struct Output {
    bool ok = false; // ran and ended with 0
    QString out, err;
};

inline Output run(const QString &program, const QStringList &args, const char *package, int timeoutMs = 300000)
{
    Output o;
    const QString path = tool(program, package);
    if (path.isEmpty())
        return o;
    QProcess p;
    p.start(path, args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << program.toStdString() << " did not finish";
        return o;
    }
    o.out = QString::fromUtf8(p.readAllStandardOutput());
    o.err = QString::fromUtf8(p.readAllStandardError());
    o.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return o;
}

// The text of a PDF as pdftotext extracts it, exactly: with layout, a
// printed line on one line; without, in the order it was drawn (-raw).
inline QString pdfText(const QString &pdf, bool layout = true)
{
    QStringList args{layout ? QStringLiteral("-layout") : QStringLiteral("-raw")};
    args << QStringLiteral("-enc") << QStringLiteral("UTF-8") << pdf << QStringLiteral("-");
    const Output o = run(QStringLiteral("pdftotext"), args, "poppler-utils");
    EXPECT_TRUE(o.ok) << o.err.toStdString();
    return o.out;
}

// The pages of a PDF as PNG pictures at dpi (pdftoppm), in page order.
inline QStringList pdfPages(const QString &pdf, const QString &prefix, int dpi = 300)
{
    const Output o = run(QStringLiteral("pdftoppm"),
                         {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"), pdf, prefix},
                         "poppler-utils");
    EXPECT_TRUE(o.ok) << o.err.toStdString();
    QStringList pages;
    for (int i = 1; i < 10000; ++i) {
        QString found;
        for (int width = 1; width <= 4 && found.isEmpty(); ++width) {
            const QString f = prefix + QStringLiteral("-%1.png").arg(i, width, 10, QLatin1Char('0'));
            if (QFile::exists(f))
                found = f;
        }
        if (found.isEmpty())
            break;
        pages << found;
    }
    return pages;
}

// What zbarimg decodes in a picture ("CODE-128:GD-00123", one line per
// symbol), empty when it finds nothing.
inline QString barcodes(const QString &image)
{
    // (zbarimg ends with 4 when it finds nothing)
    return run(QStringLiteral("zbarimg"), {QStringLiteral("-q"), image}, "zbar-tools").out.trimmed();
}

// Runs a Python 3 script with the system's interpreter; fails naming the
// package when the module the script imports is missing.
inline Output python(const QString &script, const QStringList &args, const char *module, const char *package)
{
    Output o;
    const QString py = QStringLiteral("/usr/bin/python3");
    if (!QFile::exists(py)) {
        ADD_FAILURE() << "python3 is missing: install the Debian package python3";
        return o;
    }
    QProcess check;
    check.start(py, {QStringLiteral("-c"), QStringLiteral("import ") + QLatin1String(module)});
    if (!check.waitForFinished(60000) || check.exitCode() != 0) {
        ADD_FAILURE() << "the Python module " << module << " is missing: install the Debian package " << package;
        return o;
    }
    return run(py, QStringList{QStringLiteral("-c"), script} + args, package);
}

} // namespace readers
