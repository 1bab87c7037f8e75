// The base-data import wizard: an Excel sheet whose headers are the goods
// captions maps itself and imports with consecutive keys, counted DownLogNo,
// pinyin codes, created types and the bad rows logged with their reasons; a
// cut or zipped book is refused on its page; an Access file and a table of
// another PostgreSQL database import with a mapping set by hand; member cards
// get their defaults; goods whose units cannot be counted are refused; many
// rows import in batches while the progress window moves; every kind reads a
// book's formulas as their stored results and refuses, row by row, error
// values, required fields left empty and texts too long for their column.
#include "tests/basedata/goods/GoodsFixture.h"

#include "basedata/import/ImportBaseInfo.h"
#include "tests/support/SheetBooks.h"
#include "tests/support/TestDb.h"

#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>

namespace {

class ImportTest : public BaseDataTest {
protected:
    void SetUp() override
    {
        BaseDataTest::SetUp();
        exec("delete from QTCards");
        exec("insert into JBBrand (BrandNo, BrandCode, BrandName) values ('B1','01','红星牌')");
        wizard = new TfrmImportBaseInfo(host.get());
        wizard->Show();
    }
    void TearDown() override
    {
        delete wizard;
        BaseDataTest::TearDown();
    }
    // The goods book of the fixture (or n generated rows, or the codes typed as
    // numbers), written by the script.
    QString goodsBook(int rows = 0, bool numbers = false)
    {
        const QString out = dir.filePath(rows ? QStringLiteral("many.xls")
                                         : numbers ? QStringLiteral("numbers.xls")
                                                   : QStringLiteral("goods.xls"));
        QStringList args{QStringLiteral(QUENDO_IMPORT_SCRIPT), out};
        if (rows)
            args << QStringLiteral("--rows") << QString::number(rows);
        if (numbers)
            args << QStringLiteral("--numbers");
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"), args);
        EXPECT_TRUE(p.waitForFinished(120000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return out;
    }
    // Page 0 to the page of a source, its boxes filled by fill, then "下一步".
    bool openSource(QRadioButton *kind, const std::function<void()> &fill)
    {
        wizard->PriorPage();
        kind->setChecked(true);
        wizard->NextPage();
        fill();
        return wizard->NextPage();
    }
    // A new database whose source table the statements make, chosen on the
    // server page of the wizard.
    bool openOtherDatabase(const QString &name, std::initializer_list<const char *> statements)
    {
        const QString other = testdb::createDatabase(name);
        {
            qdb::ConnectParams p = testdb::params();
            p.database = other;
            qdb::Connection src;
            src.open(p);
            for (const char *sql : statements)
                src.execute(QString::fromUtf8(sql));
        }
        messages.clear();
        const bool opened = openSource(wizard->rbServer, [&] {
            wizard->edtServer->setText(testdb::params().host.isEmpty() ? QStringLiteral(".") : testdb::params().host);
            wizard->edtUser->setText(testdb::params().user);
            wizard->edtPassword->setText(testdb::params().password);
            wizard->edtDatabase->setText(other);
        });
        EXPECT_TRUE(opened) << messages.join(QLatin1Char('|')).toStdString();
        return opened;
    }
    QString log() const { return wizard->memLog->toPlainText(); }
    TfrmImportBaseInfo *wizard = nullptr;
    QTemporaryDir dir;
};

} // namespace

TEST_F(ImportTest, GoodsFromAnExcelSheet)
{
    const QString book = goodsBook();
    wizard->PriorPage();
    SaveShot(wizard, "import_source");
    ASSERT_TRUE(openSource(wizard->rbExcel, [&] { wizard->edtExcelFile->setText(book); }));
    EXPECT_EQ(wizard->PageControl1->currentIndex(), 4);
    EXPECT_EQ(wizard->cmbTarget->currentText(), QStringLiteral("商品资料"));
    wizard->ChooseSourceTable(QStringLiteral("商品"));
    // the headers equal to captions mapped themselves; the unknown one not
    qdb::DataSet &m = *wizard->dtsMapping;
    ASSERT_TRUE(m.locate(QStringLiteral("SFieldName"), QStringLiteral("商品类别")));
    EXPECT_EQ(m.value(QStringLiteral("DFieldName")).toString(), QStringLiteral("GoodsTypeName"));
    ASSERT_TRUE(m.locate(QStringLiteral("SFieldName"), QStringLiteral("产地说明")));
    EXPECT_TRUE(m.value(QStringLiteral("DFieldName")).isNull());

    exec("insert into JBGoods (GoodsNo, GoodsCode, GoodsName, DownLogNo) values ('1001000007','00007','旧商品',41)");
    const imp::ImportResult r = wizard->StartImport();
    EXPECT_EQ(r.imported, 3);
    EXPECT_EQ(r.failed, 2);

    // consecutive keys after the largest, DownLogNo counting up, pinyin initials
    const qdb::Result rows = db().query(
        "select g.GoodsNo, g.GoodsCode, g.GoodsName, g.DownLogNo, g.PinyinCode, t.GoodsTypeName, g.BrandNo,"
        " g.SRefPrice::text, g.BRefPrice::text from JBGoods g left join JBGoodsType t on t.GoodsTypeNo=g.GoodsTypeNo"
        " where g.GoodsCode<>'00007' order by g.GoodsNo");
    ASSERT_EQ(rows.rowCount(), 3);
    const struct {
        const char *no, *code, *name;
        int downLog;
        const char *pinyin, *type, *brand, *sprice;
    } expected[] = {
        {"1001000008", "10001", "可口可乐", 42, "KKKL", "饮料", "", "3.50000000"},
        {"1001000009", "10002", "雪碧", 43, "XB", "饮料", "B1", "3.00000000"},
        {"1001000010", "10004", "康师傅面", 44, "KSFM", "零食's", "", "0.00000000"}, // blank price 0
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows.text(i, 0), QLatin1String(expected[i].no));
        EXPECT_EQ(rows.text(i, 1), QLatin1String(expected[i].code));
        EXPECT_EQ(rows.text(i, 2), QString::fromUtf8(expected[i].name));
        EXPECT_EQ(rows.value(i, 3).toInt(), expected[i].downLog);
        EXPECT_EQ(rows.text(i, 4), QLatin1String(expected[i].pinyin));
        EXPECT_EQ(rows.text(i, 5), QString::fromUtf8(expected[i].type));
        EXPECT_EQ(rows.text(i, 6), QLatin1String(expected[i].brand)); // an unknown brand stays empty
        EXPECT_EQ(rows.text(i, 7), QLatin1String(expected[i].sprice));
    }
    // the types were made as root nodes, their names bound (a quote is kept)
    EXPECT_EQ(scalar("select string_agg(GoodsTypeNo||'|'||GoodsTypeCode||'|'||GoodsTypeName||'|'||ParentNo||'|'||AutoCode,"
                     " ' ' order by GoodsTypeNo) from JBGoodsType")
                  .toString(),
              QStringLiteral("10010001|10010001|零食's|0|10010001 10010002|10010002|饮料|0|10010002"));
    // the log: checks, each row, its reason
    const QString text = log();
    EXPECT_TRUE(text.startsWith(QStringLiteral("--------------系统开始导入数据------------")));
    EXPECT_TRUE(text.contains(QStringLiteral("【可口可乐】导入成功！")));
    // the reasons in the operator's words: the row of the sheet, the column, the value
    EXPECT_TRUE(text.contains(QStringLiteral("【芬达's 橙味】导入失败！\n      原因：第4行 参考销价“abc”不是数字")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("【重复的可乐】导入失败！\n      原因：第5行 商品编号“10001”已存在")))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("--------------系统开始导入数据完毕！------------")));

    // a required field not mapped: nothing written, the reason in the log and a box
    wizard->SetMapping(QStringLiteral("商品名称"), QString());
    messages.clear();
    const imp::ImportResult refused = wizard->StartImport();
    EXPECT_FALSE(refused.started);
    EXPECT_EQ(messages, QStringList{QStringLiteral("导入初始化失败！原因：在目的字段中没有商品名称字段。")});
    EXPECT_EQ(scalar("select count(*) from JBGoods").toInt(), 4);
    SaveShot(wizard, "import_goods");
}

TEST_F(ImportTest, CodesAndPricesTypedAsNumbersKeepTheirDigits)
{
    // number cells: a code is its digits, never "1e+09"; a price its decimals
    ASSERT_TRUE(openSource(wizard->rbExcel, [&] { wizard->edtExcelFile->setText(goodsBook(0, true)); }));
    wizard->ChooseSourceTable(QStringLiteral("商品"));
    const imp::ImportResult r = wizard->StartImport();
    EXPECT_EQ(r.imported, 3) << log().toStdString();
    EXPECT_EQ(scalar("select string_agg(GoodsCode||'|'||coalesce(BarCode,'')||'|'||BRefPrice::text||'|'||SRefPrice::text,"
                     " ' ' order by GoodsCode) from JBGoods")
                  .toString(),
              QStringLiteral("1000000000|6900000000000|12.35000000|0.30000000 "
                             "123456789012345000||0.00000000|0.00000000 "
                             "1234567890123456|6901234567892|3.00000000|-2.50000000"));
}

TEST_F(ImportTest, SourcePagesRefuseWhatTheyCannotRead)
{
    const QString book = goodsBook();
    QFile whole(book);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    const QString cut = dir.filePath(QStringLiteral("cut.xls")), zipped = dir.filePath(QStringLiteral("new.xlsx"));
    const QString zeros = dir.filePath(QStringLiteral("zeros.xls")), csv = dir.filePath(QStringLiteral("goods.csv"));
    ASSERT_TRUE(sheetbook::save(cut, bytes.left(bytes.size() / 2)));
    ASSERT_TRUE(sheetbook::save(zipped, QByteArray("PK\x03\x04", 4) + QByteArray(100, '\0')));
    // full length, its last part zeros (a copy never finished)
    ASSERT_TRUE(sheetbook::save(zeros, bytes.left(bytes.size() * 6 / 10) + QByteArray(bytes.size() - bytes.size() * 6 / 10, '\0')));
    ASSERT_TRUE(sheetbook::save(csv, "\xEF\xBB\xBF" + QStringLiteral("商品编号,商品名称\r\n10001,可乐\r\n").toUtf8()));
    const auto unreadable = [](const QString &file, const char *reason) -> QString {
        return QStringLiteral("文件'%1'不能作为 Excel 表格读取：读取文件“%1”失败：").arg(file) + QString::fromUtf8(reason);
    };

    const struct {
        QRadioButton *kind;
        QLineEdit *box;
        QString text, message; // the start of the box's text
    } cases[] = {
        {wizard->rbExcel, wizard->edtExcelFile, QString(), QStringLiteral("请选择Execl文件！")},
        {wizard->rbExcel, wizard->edtExcelFile, dir.filePath(QStringLiteral("none.xls")),
         QStringLiteral("文件'") + dir.filePath(QStringLiteral("none.xls")) + QStringLiteral("'并不存在！请检查。")},
        {wizard->rbExcel, wizard->edtExcelFile, cut, unreadable(cut, "文件已损坏或不完整")},
        {wizard->rbExcel, wizard->edtExcelFile, zeros, unreadable(zeros, "文件已损坏或不完整")},
        {wizard->rbExcel, wizard->edtExcelFile, csv,
         unreadable(csv, "这是文本文件（如CSV），不是Excel 97-2003工作簿(.xls)：只能读取Excel 97-2003工作簿(.xls)，"
                         "请在Excel中打开它并另存为“Excel 97-2003 工作簿”")},
        {wizard->rbExcel, wizard->edtExcelFile, zipped, QStringLiteral("文件'") + zipped + QStringLiteral("'是新版 Excel 格式")},
        {wizard->rbAccess, wizard->edtAccessFile, QString(), QStringLiteral("请选择Access文件！")},
        {wizard->rbAccess, wizard->edtAccessFile, book, QStringLiteral("文件'") + book + QStringLiteral("'不能作为 Access 数据库读取")},
        {wizard->rbServer, wizard->edtServer, QString(), QStringLiteral("请选择服务器名！")},
        {wizard->rbServer, wizard->edtDatabase, QStringLiteral("no_such_database_here"), QStringLiteral("")},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.message.toStdString());
        messages.clear();
        EXPECT_FALSE(openSource(k.kind, [&] {
            wizard->edtServer->setText(QStringLiteral("."));
            k.box->setText(k.text);
        }));
        EXPECT_NE(wizard->PageControl1->currentIndex(), 4);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith(k.message)) << messages[0].toStdString();
    }
}

TEST_F(ImportTest, ClientsFromAnAccessFile)
{
    ASSERT_TRUE(openSource(wizard->rbAccess, [&] {
        wizard->edtAccessFile->setText(QStringLiteral(QUENDO_IMPORT_DATA "/testodbc.mdb"));
    }));
    QStringList tables;
    for (int i = 0; i < wizard->cmbSourceTable->count(); ++i)
        tables << wizard->cmbSourceTable->itemText(i);
    EXPECT_EQ(tables, QStringList{QStringLiteral("FPdev")}); // no system tables
    wizard->cmbTarget->setCurrentText(QStringLiteral("客户资料"));
    wizard->ChooseSourceTable(QStringLiteral("FPdev"));
    wizard->SetMapping(QStringLiteral("id"), QStringLiteral("ClientCode"));
    wizard->SetMapping(QStringLiteral("UserName"), QStringLiteral("ClientName"));
    wizard->SetMapping(QStringLiteral("InstEmail"), QStringLiteral("Email"));
    const imp::ImportResult r = wizard->StartImport();
    EXPECT_EQ(r.imported, 8);
    EXPECT_EQ(r.failed, 0);
    EXPECT_EQ(scalar("select count(*) from JBClient where ClientNo between '1001000001' and '1001000008'"
                     " and ClientName<>'' and Email like '%@%'")
                  .toInt(),
              8);
}

TEST_F(ImportTest, GoodsFromAnotherDatabaseAndCardDefaults)
{
    // a table name that must be quoted to be read at all
    ASSERT_TRUE(openOtherDatabase(QStringLiteral("src"),
                                  {"create table \"旧 货品\"\"表\" (编号 text, 名称 text, 售价 text, 卡号 text)",
                                   "insert into \"旧 货品\"\"表\" values ('A1','铅笔','1.5','K1'), ('A2','橡皮',null,'K2')"}));
    ASSERT_GE(wizard->cmbSourceTable->findText(QStringLiteral("旧 货品\"表")), 0);
    wizard->ChooseSourceTable(QStringLiteral("旧 货品\"表"));
    wizard->SetMapping(QStringLiteral("编号"), QStringLiteral("GoodsCode"));
    wizard->SetMapping(QStringLiteral("名称"), QStringLiteral("GoodsName"));
    wizard->SetMapping(QStringLiteral("售价"), QStringLiteral("SRefPrice"));
    EXPECT_EQ(wizard->StartImport().imported, 2);
    EXPECT_EQ(scalar("select string_agg(GoodsCode||'='||SRefPrice::numeric(6,2), ' ' order by GoodsCode) from JBGoods")
                  .toString(),
              QStringLiteral("A1=1.50 A2=0.00"));

    // member cards: the defaults after the import
    wizard->cmbTarget->setCurrentText(QStringLiteral("会员资料"));
    wizard->SetMapping(QStringLiteral("卡号"), QStringLiteral("CardsCode"));
    wizard->SetMapping(QStringLiteral("名称"), QStringLiteral("HolderNAme"));
    EXPECT_EQ(wizard->StartImport().imported, 2);
    EXPECT_EQ(scalar("select string_agg(CardNo||' '||CardsCode||' '||CardType||' '||SalesType||' '||Discount::numeric(5,0),"
                     " ', ' order by CardNo) from QTCards")
                  .toString(),
              QStringLiteral("1001000001 K1 普通会员卡 固定折扣 100, 1001000002 K2 普通会员卡 固定折扣 100"));

    // a type tree: root nodes whose AutoCode is their key
    wizard->cmbTarget->setCurrentText(QStringLiteral("客户类别资料"));
    wizard->SetMapping(QStringLiteral("编号"), QStringLiteral("TypeCode"));
    wizard->SetMapping(QStringLiteral("名称"), QStringLiteral("TypeName"));
    EXPECT_EQ(wizard->StartImport().imported, 2);
    EXPECT_EQ(scalar("select string_agg(TypeNo||' '||TypeCode||' '||TypeName||' '||ParentNo||' '||AutoCode, ', '"
                     " order by TypeNo) from JBClientType")
                  .toString(),
              QStringLiteral("10010001 A1 铅笔 0 10010001, 10010002 A2 橡皮 0 10010002"));
}

// A goods naming a small or big unit that its packing quantity cannot count
// (0, negative, blank, not a number) is logged as failed and not written, as
// the goods editor refuses it; a goods without units or with sound ones is.
TEST_F(ImportTest, GoodsWhoseUnitsCannotBeCountedAreNotWritten)
{
    ASSERT_TRUE(openOtherDatabase(
        QStringLiteral("units"),
        {"create table 单位 (编号 text, 名称 text, 小件 text, 小件数 text, 大件 text, 大件数 text)",
         "insert into 单位 values ('U1','无单位',null,null,null,null), ('U2','好单位','盒','10','箱','0.5'),"
         " ('U3','零小件','盒','0',null,null), ('U4','空小件','盒','',null,null),"
         " ('U5','负大件','盒','10','箱','-2'), ('U6','乱大件','盒','10','箱','十')"}));
    wizard->ChooseSourceTable(QStringLiteral("单位"));
    for (const auto &[source, target] : {std::pair{"编号", "GoodsCode"}, {"名称", "GoodsName"}, {"小件", "SmallUnit"},
                                         {"小件数", "SmallUnitQty"}, {"大件", "BigUnit"}, {"大件数", "BigUnitQty"}})
        wizard->SetMapping(QString::fromUtf8(source), QLatin1String(target));
    const imp::ImportResult r = wizard->StartImport();
    EXPECT_EQ(r.imported, 2);
    EXPECT_EQ(r.failed, 4);
    EXPECT_EQ(scalar("select string_agg(GoodsCode, ' ' order by GoodsCode) from JBGoods").toString(),
              QStringLiteral("U1 U2"));
    const QString text = log();
    for (const char *line : {"【零小件】导入失败！\n      原因：小件内装单位数必须大于0！",
                             "【空小件】导入失败！\n      原因：小件内装单位数必须大于0！",
                             "【负大件】导入失败！\n      原因：大件内装小件数必须大于0！",
                             "【乱大件】导入失败！\n      原因：大件内装小件数必须大于0！"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line;
}

TEST_F(ImportTest, ManyRowsInBatchesWhileTheWindowMoves)
{
    const int n = 100000; // two sheets of 50,000: an .xls sheet holds 65,536 rows
    const QString book = goodsBook(n);
    ASSERT_TRUE(openSource(wizard->rbExcel, [&] { wizard->edtExcelFile->setText(book); }));
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(50);
    int imported = 0;
    for (const char *sheet : {"商品1", "商品2"}) {
        wizard->ChooseSourceTable(QString::fromUtf8(sheet));
        const imp::ImportResult r = wizard->StartImport();
        imported += r.imported;
        EXPECT_EQ(r.failed, 0);
    }
    EXPECT_EQ(imported, n);
    EXPECT_GT(ticks, 10);
    EXPECT_GT(wizard->progressSteps(), 100);
    EXPECT_EQ(scalar("select count(distinct GoodsNo)::int || ' ' || min(GoodsNo) || ' ' || max(GoodsNo) || ' ' ||"
                     " max(DownLogNo) from JBGoods")
                  .toString(),
              QStringLiteral("100000 1001000001 1001100000 100000"));
}

// A book made as a spreadsheet program stores it, the same cells for every
// kind the import offers (its code, its name and, where the kind has one, a
// number or a date): formulas import as their stored results; a row is refused
// with its number, its column and the reason when a mapped cell holds an
// error value, when it leaves empty a field the kind's editor requires (in the
// editor's words), when a text is longer than its indexed column takes, or
// when a formula's text stands where a number or a date belongs. The other
// rows are imported.
TEST_F(ImportTest, EveryKindReadsFormulasAndRefusesBadRows)
{
    using namespace sheetbook;
    const QString longText(7000, QChar(0x7F16)); // 编
    for (const imp::TargetKind &kind : imp::TargetKinds()) {
        SCOPED_TRACE(kind.caption.toStdString());
        QHash<QString, QString> caption;
        for (const imp::TargetField &f : imp::TargetFields(kind))
            caption.insert(f.field, f.caption);
        const QString code = caption.value(kind.codeField), name = caption.value(kind.nameField);
        ASSERT_FALSE(code.isEmpty() || name.isEmpty());
        const auto message = [&](const QString &field) {
            for (const auto &[f, m] : kind.required)
                if (f == field)
                    return m;
            return QString();
        };
        const bool goods = kind.table == QLatin1String("JBGoods");
        // the third column: a price, a date or none
        const QString valueField = goods                                        ? QStringLiteral("BRefPrice")
                                   : kind.table == QLatin1String("QTCards")    ? QStringLiteral("SendDate")
                                   : kind.table == QLatin1String("JBEmployee") ? QStringLiteral("JoinDate")
                                                                               : QString();
        const QString value = caption.value(valueField);
        const auto row = [&](Cell c, Cell n, Cell v) {
            QList<Cell> r{c, n};
            if (!valueField.isEmpty())
                r << v;
            return r;
        };
        Sheet sheet{QStringLiteral("资料"), {row(text(code), text(name), text(value))}};
        const struct {
            QList<Cell> cells;
            QString reason; // empty: imported
        } rows[] = {
            {row(formula(str(QStringLiteral("F")) + str(QStringLiteral("003")) + concat(), text(QStringLiteral("F003"))),
                 formula(str(QStringLiteral("公式")) + str(QStringLiteral("名")) + concat(), text(QStringLiteral("公式名"))),
                 goods ? formula(num(2) + num(1.5) + add(), number(3.5)) : formula(num(45000) + num(1) + add(), number(45001, true))),
             QString()},
            {row(text(QStringLiteral("K3")), formula(num(1) + num(0) + divide(), error(Div0)), Cell()),
             QStringLiteral("第3行 %1“#DIV/0!”是错误值").arg(name)},
            {row(text(QStringLiteral("K4")), text(QStringLiteral("   ")), Cell()),
             message(kind.nameField).isEmpty() ? QString() : QStringLiteral("第4行 ") + message(kind.nameField)},
            {row(Cell(), text(QStringLiteral("无编号")), Cell()), QStringLiteral("第5行 ") + message(kind.codeField)},
            {row(error(NA), text(QStringLiteral("错码")), Cell()), QStringLiteral("第6行 %1“#N/A”是错误值").arg(code)},
            {row(text(longText), text(QStringLiteral("长编号")), Cell()),
             QStringLiteral("第7行 %1太长（最多500个字）").arg(code)},
            {row(text(QStringLiteral("K8")), text(longText), Cell()),
             goods ? QStringLiteral("第8行 商品名称太长（最多500个字）") : QString()},
            {row(text(QStringLiteral("K9")), text(QStringLiteral("值错")),
                 formula(num(12) + str(QStringLiteral("元")) + concat(), text(QStringLiteral("12元")))),
             valueField.isEmpty() ? QString()
                                  : QStringLiteral("第9行 %1“12元”%2").arg(value, goods ? QStringLiteral("不是数字") : QStringLiteral("不是日期"))},
        };
        int refused = 0;
        for (const auto &r : rows) {
            sheet.rows << r.cells;
            refused += !r.reason.isEmpty();
        }
        const QString file = dir.filePath(QStringLiteral("%1.xls").arg(kind.dataNo));
        ASSERT_TRUE(save(file, book({sheet})));
        ASSERT_TRUE(openSource(wizard->rbExcel, [&] { wizard->edtExcelFile->setText(file); }));
        wizard->cmbTarget->setCurrentText(kind.caption);
        wizard->ChooseSourceTable(QStringLiteral("资料"));
        const imp::ImportResult result = wizard->StartImport();
        EXPECT_EQ(result.failed, refused) << log().toStdString();
        EXPECT_EQ(result.imported, int(std::size(rows)) - refused);
        if (goods)
            SaveShot(wizard, "import_bad_rows");
        const QString text = log();
        for (const auto &r : rows) {
            if (!r.reason.isEmpty()) {
                EXPECT_TRUE(text.contains(QStringLiteral("导入失败！\n      原因：") + r.reason)) << r.reason.toStdString();
            }
        }
        // a long name by its first characters
        EXPECT_FALSE(text.contains(longText.left(41)));
        EXPECT_TRUE(text.contains(QStringLiteral("【") + longText.left(40) + QStringLiteral("…】")));
        // the formulas' results, as the book stores them
        const QString stored =
            scalar(QStringLiteral("select %1||'|'||%2||'|'||%3 from %4 where %1='F003'")
                       .arg(kind.codeField, kind.nameField,
                            valueField.isEmpty() ? QStringLiteral("''")
                            : goods              ? QStringLiteral("BRefPrice::numeric(8,2)::text")
                                                 : valueField + QStringLiteral("::date::text"),
                            kind.table))
                .toString();
        EXPECT_EQ(stored, QStringLiteral("F003|公式名|") + (valueField.isEmpty() ? QString()
                                                             : goods ? QStringLiteral("3.50")
                                                                     : QStringLiteral("2023-03-16")));
        // nothing of a refused row was written, no type made of an error value
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from %1 where %2 in ('K3','#N/A') or %3 in ('#DIV/0!','错码','无编号')")
                             .arg(kind.table, kind.codeField, kind.nameField))
                      .toInt(),
                  0);
    }
}

// A text holding U+0000, which the server cannot keep (it would cut the text
// there), refuses its row naming the cell and the character; dates after
// 2100-02-28 are stored as the book counts them.
TEST_F(ImportTest, ATextWithU0000IsRefusedAndFarDatesKeepTheirDay)
{
    using namespace sheetbook;
    const imp::TargetKind &kind = *imp::FindTargetKind(QStringLiteral("员工资料"));
    QHash<QString, QString> caption;
    for (const imp::TargetField &f : imp::TargetFields(kind))
        caption.insert(f.field, f.caption);
    const QString code = caption.value(kind.codeField), name = caption.value(kind.nameField), joined = caption.value(QStringLiteral("JoinDate"));
    ASSERT_FALSE(code.isEmpty() || name.isEmpty() || joined.isEmpty());
    QString memo;
    for (int i = 0; i < 9000; ++i)
        memo += i == 2946 ? QChar(0) : QChar(0x5907 + i % 7);
    const QDate base(1899, 12, 30);
    const auto day = [&](int y, int m, int d) { return number(double(base.daysTo(QDate(y, m, d))), true); };
    const struct {
        QList<Cell> cells;
        QString reason; // empty: imported
    } rows[] = {
        {{text(QStringLiteral("Z1")), text(QStringLiteral("前半") + QChar(0) + QStringLiteral("后半")), day(2026, 1, 2)},
         QStringLiteral("第2行 %1含有数据库不能存放的字符U+0000").arg(name)},
        {{text(QStringLiteral("Z2")), text(memo), day(2026, 1, 2)}, QStringLiteral("第3行 %1含有数据库不能存放的字符U+0000").arg(name)},
        {{text(QStringLiteral("Z3")), text(QStringLiteral("甲")), day(2100, 3, 1)}, QString()},
        {{text(QStringLiteral("Z4")), text(QStringLiteral("乙")), day(2199, 12, 31)}, QString()},
        {{text(QStringLiteral("Z5")), text(QStringLiteral("丙")), day(9999, 12, 31)}, QString()},
    };
    Sheet sheet{QStringLiteral("员工"), {{text(code), text(name), text(joined)}}};
    for (const auto &r : rows)
        sheet.rows << r.cells;
    const QString file = dir.filePath(QStringLiteral("employees.xls"));
    ASSERT_TRUE(save(file, book({sheet})));
    ASSERT_TRUE(openSource(wizard->rbExcel, [&] { wizard->edtExcelFile->setText(file); }));
    wizard->cmbTarget->setCurrentText(kind.caption);
    wizard->ChooseSourceTable(QStringLiteral("员工"));
    const imp::ImportResult result = wizard->StartImport();
    EXPECT_EQ(result.failed, 2) << log().toStdString();
    EXPECT_EQ(result.imported, 3);
    for (const auto &r : rows)
        if (!r.reason.isEmpty()) {
            EXPECT_TRUE(log().contains(QStringLiteral("导入失败！\n      原因：") + r.reason)) << r.reason.toStdString();
        }
    EXPECT_EQ(scalar("select string_agg(EmployeeCode||' '||JoinDate::date::text, '|' order by EmployeeCode) from JBEmployee"
                     " where EmployeeCode like 'Z%'")
                  .toString(),
              QStringLiteral("Z3 2100-03-01|Z4 2199-12-31|Z5 9999-12-31"));
}

// The book's own formats through the import: times under the formats a book
// stores from number 50 on (as Gnumeric writes them: 50 hh:mm:ss) land in 备注
// as times, a day under 51 as its day; and a cell far from the others
// (IV65536) is one row of its own, refused for its empty code, the rows
// between never walked.
TEST_F(ImportTest, TimesKeepTheBooksFormatsAndAFarCellIsOneRow)
{
    using namespace sheetbook;
    const QStringList strings{QStringLiteral("商品编号"), QStringLiteral("商品名称"), QStringLiteral("备注"),
                              QStringLiteral("T1"), QStringLiteral("T2"), QStringLiteral("T3"), QStringLiteral("T4"),
                              QStringLiteral("T5"), QStringLiteral("时间")};
    const QByteArray globals = formatRecord(50, QStringLiteral("hh:mm:ss")) + formatRecord(51, QStringLiteral("yyyy-mm-dd")) +
                               xfRecord(50) + xfRecord(51);
    const double times[] = {1 / 86400.0, 0.5, 86399 / 86400.0, (8 * 3600 + 30 * 60 + 15) / 86400.0,
                            double(QDate(1899, 12, 30).daysTo(QDate(2026, 12, 15)))};
    QByteArray cells = labelSstRecord(0, 0, 0) + labelSstRecord(0, 1, 1) + labelSstRecord(0, 2, 2);
    for (int r = 1; r <= 5; ++r)
        cells += labelSstRecord(r, 0, quint32(2 + r)) + labelSstRecord(r, 1, 8) +
                 formattedNumberRecord(r, 2, times[r - 1], r < 5 ? 17 : 18);
    cells += numberRecord(65535, 255, 42);
    const QString file = dir.filePath(QStringLiteral("times.xls"));
    ASSERT_TRUE(save(file, recordBook({{QStringLiteral("商品"), cells}}, strings, globals)));
    ASSERT_TRUE(openSource(wizard->rbExcel, [&] { wizard->edtExcelFile->setText(file); }));
    wizard->cmbTarget->setCurrentText(QStringLiteral("商品资料"));
    wizard->ChooseSourceTable(QStringLiteral("商品"));
    const imp::ImportResult r = wizard->StartImport();
    EXPECT_EQ(r.imported, 5) << log().toStdString();
    EXPECT_EQ(r.failed, 1);
    EXPECT_TRUE(log().contains(QStringLiteral("导入失败！\n      原因：第65536行 商品编号不能为空"))) << log().toStdString();
    EXPECT_EQ(scalar("select string_agg(GoodsCode || ' ' || Memo, '|' order by GoodsCode) from JBGoods where GoodsCode like 'T%'")
                  .toString(),
              QStringLiteral("T1 00:00:01|T2 12:00:00|T3 23:59:59|T4 08:30:15|T5 2026-12-15"));
}
