/*
 * Loads shared libraries at run time and finds functions in them, turning each failure into a
 * MissingLibrary with a message for the operator. The table template in the header calls
 * openLibrary, then libraryFunction once per listed name; moduleEntry does both steps for the
 * program's own modules.
 */
#include "platform/lazylib/LazyLibrary.h"
#include "platform/lazylib/Cairo.h"
#include "platform/lazylib/Curl.h"
#include "platform/lazylib/Mdb.h"
#include "platform/lazylib/Sqlite.h"
#include "platform/lazylib/Zint.h"

#include <QLibrary>

#include <dlfcn.h>

namespace dyn {

// the names the build found the libraries under (CMakeLists.txt)
const char *const CairoTable::soname = QUENDO_SONAME_CAIRO;
const char *const CurlTable::soname = QUENDO_SONAME_CURL;
const char *const MdbTable::soname = QUENDO_SONAME_MDB;
const char *const SqliteTable::soname = QUENDO_SONAME_SQLITE;
const char *const ZintTable::soname = QUENDO_SONAME_ZINT;

// Stored as UTF-8, which message() relies on when it reads what() back.
MissingLibrary::MissingLibrary(const QString &message) : std::runtime_error(message.toStdString()) {}

void *openLibrary(const char *soname, const char *feature)
{
    // RTLD_NOW resolves the library's own symbols here, so a broken dependency fails at loading
    // and not in a later call. RTLD_LOCAL keeps its symbols from serving libraries loaded
    // afterwards.
    if (void *library = dlopen(soname, RTLD_NOW | RTLD_LOCAL))
        return library;
    const char *why = dlerror();
    throw MissingLibrary(QStringLiteral("找不到程序库 %1，%2无法使用。请按程序说明（README）安装后再试。\n%3")
                             .arg(QLatin1String(soname), QString::fromUtf8(feature),
                                  why ? QString::fromLocal8Bit(why) : QString()));
}

void *libraryFunction(void *library, const char *name, const char *soname, const char *feature)
{
    dlerror();
    if (void *fn = dlsym(library, name))
        return fn;
    throw MissingLibrary(QStringLiteral("程序库 %1 缺少函数 %2，%3无法使用。请按程序说明（README）安装与本程序相配的版本。")
                             .arg(QLatin1String(soname), QLatin1String(name), QString::fromUtf8(feature)));
}

void *moduleEntry(const QString &name, const char *entry, const QStringList &dirs, const QString &feature)
{
    QString why;
    for (const QString &dir : dirs) {
        // Destroying a QLibrary does not unload the module, so the returned pointer outlives this
        // loop.
        QLibrary module(dir + QLatin1Char('/') + name);
        if (!module.load()) {
            why = module.errorString();
            continue;
        }
        if (QFunctionPointer fn = module.resolve(entry))
            return reinterpret_cast<void *>(fn);
        // A module without the entry does not end the search; the next directory is tried, and the
        // message carries the last error only.
        why = module.errorString();
    }
    throw MissingLibrary(QStringLiteral("找不到程序模块 lib%1.so，%2无法使用。请按程序说明（README）安装后再试。\n%3")
                             .arg(name, feature, why));
}

} // namespace dyn
