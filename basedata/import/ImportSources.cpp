/*
 * Turns an Excel book, an Access database or a PostgreSQL database into the same three things:
 * table names, column names and rows of text. The constructor of each source opens it or throws,
 * so a source that exists can be asked at once. Rows are pushed one by one into the caller's
 * reader, which ends the reading by returning false. The Excel source answers from sheets held in
 * memory, the Access source from a libmdb handle with its catalogue, and the PostgreSQL source
 * from a connection plus a map from shown names to quoted ones.
 */
#include "basedata/import/ImportSources.h"

#include "platform/db/Connection.h"
#include "platform/xls/XlsReader.h"

#include <QFile>
#include <QHash>
#include "platform/lazylib/Mdb.h"
#include <stdexcept>

namespace imp {

namespace {

// Being noreturn lets functions such as sheet() end in a failure without a return value after it.
[[noreturn]] void fail(const QString &message) { throw std::runtime_error(message.toStdString()); }

// An inner quote is doubled, so a"b becomes "a""b". Quoting also keeps capital letters, which
// PostgreSQL would otherwise fold to lower case.
QString quoteIdent(const QString &name) { return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"'); }

// ---- Excel: the whole book is read when opened
class XlsSource : public ImportSource {
public:
    explicit XlsSource(const QString &file)
    {
        QFile f(file);
        // An .xlsx book is a zip archive, and these four bytes start one. The content is tested,
        // not the extension, so a renamed book is recognised too. A file that cannot be opened
        // skips this test and goes on to readBook.
        if (f.open(QIODevice::ReadOnly) && f.peek(4) == QByteArray("PK\x03\x04", 4))
            fail(QStringLiteral("文件'%1'是新版 Excel 格式（.xlsx），不能读取：请在 Excel 中另存为“Excel 97-2003 工作簿”(.xls) 后再导入。")
                     .arg(file));
        // XlsError is turned into the std::runtime_error that callers of a source expect.
        try {
            for (qxls::XlsSheet &s : qxls::readBook(file))
                m_sheets.push_back(std::move(s));
        } catch (const qxls::XlsError &e) {
            fail(QStringLiteral("文件'%1'不能作为 Excel 表格读取：%2").arg(file, e.message()));
        }
    }
    QStringList tables() override
    {
        QStringList out;
        for (const auto &s : m_sheets)
            out << s.name;
        return out;
    }
    QStringList columns(const QString &table) override
    {
        const qxls::XlsSheet &s = sheet(table);
        QStringList out;
        // A blank heading still gets its entry, so that the position in this list equals the index
        // into SourceRow::values.
        for (int c = 0; c < s.columnCount; ++c)
            out << (s.rowCount() > 0 ? s.text(0, c).trimmed() : QString());
        return out;
    }
    // The rows that hold a cell, each up to its last one: the empty rows
    // between and the columns after a row's last cell cost nothing.
    void readRows(const QString &table, const RowReader &row) override
    {
        // A key holds the row above the low 8 bits and the column in them: 0x0203 is row 2, column
        // 3, both from 0. The loops rely on the cells being sorted by key.
        const std::vector<qxls::walk::Cell> &cells = sheet(table).cells();
        size_t i = 0;
        while (i < cells.size() && cells[i].key >> 8 == 0) // the header
            ++i;
        while (i < cells.size()) {
            const quint32 r = cells[i].key >> 8;
            SourceRow out{int(r) + 1, {}, {}};
            bool empty = true;
            for (; i < cells.size() && cells[i].key >> 8 == r; ++i) {
                const int c = int(cells[i].key & 0xFF);
                // Fills the gap before this cell with empty texts so that the value lands at index
                // c. With cells in columns 0 and 3 the list has one entry, grows to three, and the
                // append becomes entry 3. A cell out of column order would cut values off here.
                out.values.resize(c);
                out.values << qxls::XlsSheet::valueText(cells[i].value);
                empty = empty && out.values.last().trimmed().isEmpty();
                if (cells[i].value.typeId() == qMetaTypeId<qxls::CellError>())
                    out.errorColumns << c;
            }
            // A row of blank cells is passed over without ending the reading, yet the numbers of
            // later rows still count it.
            if (!empty && !row(out))
                return;
        }
    }

private:
    // The reference points into m_sheets, which is filled in the constructor and left unchanged
    // afterwards.
    const qxls::XlsSheet &sheet(const QString &name) const
    {
        for (const auto &s : m_sheets)
            if (s.name == name)
                return s;
        fail(QStringLiteral("工作表'%1'不存在").arg(name));
    }
    std::vector<qxls::XlsSheet> m_sheets;
};

// ---- Access through libmdb
class MdbSource : public ImportSource {
public:
    explicit MdbSource(const QString &file)
    {
        if (!QFile::exists(file))
            fail(QStringLiteral("文件'") + file + QStringLiteral("'并不存在！请检查。"));
        m_mdb = dyn::mdb().mdb_open(QFile::encodeName(file).constData(), MDB_NOFLAGS);
        if (!m_mdb || !dyn::mdb().mdb_read_catalog(m_mdb, MDB_TABLE))
            fail(QStringLiteral("文件'%1'不能作为 Access 数据库读取").arg(file));
    }
    ~MdbSource() override
    {
        if (m_mdb)
            dyn::mdb().mdb_close(m_mdb);
    }
    QStringList tables() override
    {
        QStringList out;
        for (guint i = 0; i < m_mdb->num_catalog; ++i) {
            auto *e = static_cast<MdbCatalogEntry *>(g_ptr_array_index(m_mdb->catalog, i));
            if (e->object_type == MDB_TABLE && !dyn::mdb().mdb_is_system_table(e))
                out << QString::fromUtf8(e->object_name);
        }
        return out;
    }
    QStringList columns(const QString &table) override
    {
        MdbTableDef *t = open(table);
        QStringList out;
        for (guint i = 0; i < t->num_cols; ++i)
            out << QString::fromUtf8(static_cast<MdbColumn *>(g_ptr_array_index(t->columns, i))->name);
        dyn::mdb().mdb_free_tabledef(t);
        return out;
    }
    void readRows(const QString &table, const RowReader &row) override
    {
        MdbTableDef *t = open(table);
        const int n = int(t->num_cols);
        // The copies share one block until data() below detaches them, which gives each column its
        // own buffer. libmdb writes into these addresses at every fetch, so neither vector may be
        // resized or moved before the last one.
        std::vector<QByteArray> bound(size_t(n), QByteArray(MDB_BIND_SIZE, '\0'));
        std::vector<int> lengths(size_t(n), 0);
        // libmdb numbers columns from 1, the vectors from 0.
        for (int i = 0; i < n; ++i)
            dyn::mdb().mdb_bind_column(t, i + 1, bound[size_t(i)].data(), &lengths[size_t(i)]);
        dyn::mdb().mdb_rewind_table(t);
        for (int number = 1; dyn::mdb().mdb_fetch_row(t); ++number) {
            SourceRow out{number, {}, {}};
            // A length of 0 yields an empty text without looking at the buffer.
            for (int i = 0; i < n; ++i)
                out.values << (lengths[size_t(i)] > 0 ? QString::fromUtf8(bound[size_t(i)].constData()) : QString());
            if (!row(out))
                break;
        }
        dyn::mdb().mdb_free_tabledef(t);
    }

private:
    // The caller owns the returned definition and must release it with mdb_free_tabledef.
    MdbTableDef *open(const QString &table)
    {
        QByteArray name = table.toUtf8();
        MdbTableDef *t = dyn::mdb().mdb_read_table_by_name(m_mdb, name.data(), MDB_TABLE);
        if (!t || !dyn::mdb().mdb_read_columns(t))
            fail(QStringLiteral("数据表'%1'不能读取").arg(table));
        return t;
    }
    MdbHandle *m_mdb = nullptr;
};

// ---- another PostgreSQL database
class PgSource : public ImportSource {
public:
    explicit PgSource(const qdb::ConnectParams &p)
    {
        QString error;
        if (!m_conn.tryOpen(p, &error))
            fail(error);
    }
    // Refills m_known as it builds the list. The third column is true for the current schema, and
    // sorting it descending puts those tables first.
    QStringList tables() override
    {
        // tables of the ordinary schemas; those of the search path's first
        // schema by their bare names
        const qdb::Result r = m_conn.query(QStringLiteral(
            "select table_schema, table_name, table_schema = current_schema()"
            " from information_schema.tables where table_type = 'BASE TABLE'"
            " and table_schema not in ('pg_catalog', 'information_schema') and table_schema not like 'pg\\_%'"
            " order by 3 desc, 1, 2"));
        QStringList out;
        m_known.clear();
        for (int i = 0; i < r.rowCount(); ++i) {
            const QString schema = r.text(i, 0), name = r.text(i, 1);
            // With public as the current schema, its table Goods is shown as Goods, while Goods of
            // schema old is shown as old.Goods. Both map to the full quoted form, "public"."Goods"
            // and "old"."Goods".
            const QString shown = r.value(i, 2).toBool() ? name : schema + QLatin1Char('.') + name;
            out << shown;
            m_known.insert(shown, quoteIdent(schema) + QLatin1Char('.') + quoteIdent(name));
        }
        return out;
    }
    QStringList columns(const QString &table) override
    {
        // The condition is false for every row, so the result brings just the column names.
        const qdb::Result r = m_conn.query(QStringLiteral("select * from %1 where 1=2").arg(qualified(table)));
        QStringList out;
        for (int c = 0; c < r.columnCount(); ++c)
            out << r.columnName(c);
        return out;
    }
    void readRows(const QString &table, const RowReader &row) override
    {
        // Without an order by, the numbers handed out follow whatever order the server returns.
        const qdb::Result r = m_conn.query(QStringLiteral("select * from %1").arg(qualified(table)));
        for (int i = 0; i < r.rowCount(); ++i) {
            SourceRow out{i + 1, {}, {}};
            for (int c = 0; c < r.columnCount(); ++c)
                out.values << (r.isNull(i, c) ? QString() : r.text(i, c));
            if (!row(out))
                return;
        }
    }

private:
    // The table of the list, its schema and name quoted as identifiers.
    QString qualified(const QString &table)
    {
        // Lets columns() and readRows() work before tables() was called. Identifiers cannot be
        // query parameters, so the SQL text takes the quoted form from the map, and a name not
        // listed there is refused.
        if (m_known.isEmpty())
            tables();
        const auto it = m_known.constFind(table);
        if (it == m_known.constEnd())
            fail(QStringLiteral("数据表'%1'不存在").arg(table));
        return *it;
    }
    qdb::Connection m_conn;
    QHash<QString, QString> m_known;
};

} // namespace

std::unique_ptr<ImportSource> OpenXlsSource(const QString &file) { return std::make_unique<XlsSource>(file); }
std::unique_ptr<ImportSource> OpenMdbSource(const QString &file) { return std::make_unique<MdbSource>(file); }
std::unique_ptr<ImportSource> OpenPgSource(const QString &server, const QString &user, const QString &password,
                                           const QString &database)
{
    qdb::ConnectParams p = qdb::ConnectParams::fromServerName(server, user, password, database);
    p.applicationName = QStringLiteral("quendo-import");
    return std::make_unique<PgSource>(p);
}

} // namespace imp
