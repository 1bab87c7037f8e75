/*
 * Looks one barcode up in an SQLite file and returns the matching row as text. The file is opened
 * read-only and closed again within the same call, so no connection outlives a lookup. A missing
 * file and an unknown barcode both give no result, while a file that cannot be opened or queried
 * throws.
 */
#include "basedata/goods/GoodsLibrary.h"

#include "shell/core/ProgramDir.h"

#include <QFileInfo>
#include "platform/lazylib/Sqlite.h"
#include <stdexcept>

QString GoodsLibraryFile() { return programFile(QStringLiteral("Data/sysgoods.mdb")); }

namespace {

// The text is fetched before its byte count, so the count is that of the UTF-8 form. A NULL column
// becomes a null QString.
QString columnText(sqlite3_stmt *st, int col)
{
    const auto *text = reinterpret_cast<const char *>(dyn::sqlite().sqlite3_column_text(st, col));
    return text ? QString::fromUtf8(text, dyn::sqlite().sqlite3_column_bytes(st, col)) : QString();
}

} // namespace

std::optional<LibraryGoods> FindInGoodsLibrary(const QString &file, const QString &barcode)
{
    if (!QFileInfo(file).isFile())
        return std::nullopt;
    sqlite3 *db = nullptr;
    const QByteArray path = file.toUtf8();
    int rc = dyn::sqlite().sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    // The message is read before the close because it belongs to the connection. A failed open can
    // leave a handle too, which still has to be closed.
    auto fail = [&](const char *what) -> std::runtime_error {
        QString reason = QString::fromUtf8(what);
        if (db) {
            reason += QStringLiteral("：") + QString::fromUtf8(dyn::sqlite().sqlite3_errmsg(db));
            dyn::sqlite().sqlite3_close(db);
        }
        return std::runtime_error(reason.toStdString());
    };
    if (rc != SQLITE_OK)
        throw fail("商品库文件无法打开");
    sqlite3_stmt *st = nullptr;
    rc = dyn::sqlite().sqlite3_prepare_v2(db, "select Barcode, GoodsName, Model, Unit, PArea from xtgoods where Barcode = ?1", -1,
                            &st, nullptr);
    if (rc != SQLITE_OK)
        throw fail("商品库文件无法读取");
    const QByteArray code = barcode.toUtf8();
    dyn::sqlite().sqlite3_bind_text(st, 1, code.constData(), int(code.size()), SQLITE_TRANSIENT);
    std::optional<LibraryGoods> found;
    rc = dyn::sqlite().sqlite3_step(st);
    if (rc == SQLITE_ROW)
        found = LibraryGoods{columnText(st, 0), columnText(st, 1), columnText(st, 2), columnText(st, 3),
                             columnText(st, 4)};
    // Finalized ahead of both exits, since sqlite3_close refuses a connection that still has a
    // statement.
    dyn::sqlite().sqlite3_finalize(st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        throw fail("商品库文件无法读取");
    dyn::sqlite().sqlite3_close(db);
    return found;
}
