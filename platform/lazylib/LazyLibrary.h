#pragma once
// The C libraries that only a few features use (cairo for PDF files, zint for
// barcodes, mdbtools for the import of Access files, SQLite for the local data
// files and the goods library, libcurl for the WeChat publishing's uploads)
// are not linked into the program: each is
// loaded the first time one of its functions is needed, so that the program
// starts without mapping them and their own dependencies. One header per
// library (Cairo.h, Zint.h ...) names the functions used, in a table whose
// members have the functions' own names and types:
//
//     dyn::cairo().cairo_create(surface)
//
// A library that cannot be loaded, or lacks one of the functions, throws
// dyn::MissingLibrary with a message for the operator (which library, which
// feature, how to install it); the next use tries again.
#include <QString>
#include <QStringList>

#include <atomic>
#include <mutex>
#include <stdexcept>

namespace dyn {

class MissingLibrary : public std::runtime_error {
public:
    explicit MissingLibrary(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

// The library's handle (opened once a process); throws MissingLibrary.
void *openLibrary(const char *soname, const char *feature);
// A function of it; throws MissingLibrary naming the function.
void *libraryFunction(void *library, const char *name, const char *soname, const char *feature);

// The entry function of a module of the program's own (lib<name>.so, built
// beside the program): from the first of dirs that holds it; throws
// MissingLibrary naming the file and the feature.
void *moduleEntry(const QString &name, const char *entry, const QStringList &dirs, const QString &feature);

// The table of a library, its functions found the first time it is asked
// for. Table: soname, feature and QUENDO_LAZY_TABLE(its functions).
template <class Table>
const Table &table()
{
    static std::atomic<const Table *> loaded{nullptr};
    if (const Table *t = loaded.load(std::memory_order_acquire))
        return *t;
    static std::mutex lock;
    const std::lock_guard<std::mutex> guard(lock);
    if (const Table *t = loaded.load(std::memory_order_relaxed))
        return *t;
    static Table t;
    void *library = openLibrary(Table::soname, Table::feature);
    t.fill([library](const char *name) { return libraryFunction(library, name, Table::soname, Table::feature); });
    loaded.store(&t, std::memory_order_release);
    return t;
}

} // namespace dyn

#define QUENDO_LAZY_MEMBER(fn) decltype(&::fn) fn = nullptr;
#define QUENDO_LAZY_FILL(fn) fn = reinterpret_cast<decltype(fn)>(resolve(#fn));
// The members of a table: FUNCTIONS(X) names each function as X(name).
#define QUENDO_LAZY_TABLE(FUNCTIONS) \
    FUNCTIONS(QUENDO_LAZY_MEMBER)    \
    template <class Resolve>         \
    void fill(Resolve &&resolve)     \
    {                                \
        FUNCTIONS(QUENDO_LAZY_FILL)  \
    }
