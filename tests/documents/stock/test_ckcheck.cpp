// The stock-taking by sheet (method 1) through its window: the guards before a
// count, book quantities taken from the store and taken again after an import
// or a change of store, goods counted twice, the dataset files and the Excel
// column of counts, and the method chosen at audit.
#include "documents/stock/CKCheck.h"
#include "platform/xls/Biff.h"
#include "shell/desk/QryAllOrderMsg.h"
#include "tests/documents/stock/StockFixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

using namespace stockfix;

class CountTest : public StockTest {
protected:
    void TearDown() override
    {
        FormServices::SetSaveFileAsker(nullptr);
        FormServices::SetOpenFileAsker(nullptr);
        StockTest::TearDown();
    }
    // The used lines: goods=count/book/difference.
    static QString counted(TfrmRootOrder *f)
    {
        QStringList out;
        qdb::DataSet &d = *f->dtsDetail;
        for (int r = 0; r < d.recordCount(); ++r) {
            const auto v = [&](const char *n) { return d.valueAt(r, d.fieldIndex(QLatin1String(n))).toString(); };
            if (!v("GoodsNo").isEmpty())
                out << v("GoodsNo") + QLatin1Char('=') + v("RealQuantity") + QLatin1Char('/') + v("AccountQuantity") +
                           QLatin1Char('/') + v("Quantity");
        }
        return out.join(QLatin1Char(' '));
    }
    // A count of goods and counts as another workstation exported it (the
    // book quantities of its own store).
    static void countFile(const QString &file, const QList<std::pair<const char *, int>> &lines)
    {
        qdb::DataSet count;
        count.addField(QStringLiteral("GoodsNo"), qdb::FieldType::String);
        count.addField(QStringLiteral("RealQuantity"), qdb::FieldType::Decimal);
        count.addField(QStringLiteral("AccountQuantity"), qdb::FieldType::Decimal);
        count.createDataSet();
        for (const auto &[g, q] : lines) {
            count.append();
            count.fieldByName(QStringLiteral("GoodsNo")).setValue(QLatin1String(g));
            count.fieldByName(QStringLiteral("RealQuantity")).setValue(q);
            count.fieldByName(QStringLiteral("AccountQuantity")).setValue(999);
            count.post();
        }
        count.saveToFile(file);
    }
};

TEST_F(CountTest, ANewSheetWaitsForTheRetailDayClose)
{
    for (const QVariant &flag : {QVariant(), QVariant(0)}) {
        SCOPED_TRACE(flag.toString().toStdString());
        exec("delete from QTSaleORder");
        fixture::insert(db(), "QTSaleORder", {{"OrderNo", "Q1"}, {"TotalFlag", flag}});
        auto *f = open<TfrmCKCheck>();
        messages.clear();
        f->bAdd->trigger();
        EXPECT_EQ(messages, QStringList{stock::kDayClose});
        EXPECT_FALSE(f->bSave->isEnabled());
        delete f;
    }
    exec("update QTSaleORder set TotalFlag=1");
    auto *f = open<TfrmCKCheck>();
    messages.clear();
    f->bAdd->trigger();
    EXPECT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
    EXPECT_TRUE(f->bSave->isEnabled());
    delete f;
}

// A goods line warns of the store's unaudited bills, its own or a transfer
// into it, and opens the pending list on the store; a line before the store
// counts against nothing, and choosing the store then gives it its book quantity.
TEST_F(CountTest, BookQuantitiesComeFromTheStoreAndItsPendingBillsAreShown)
{
    const struct {
        const char *what;
        std::function<void()> pending;
        bool warned;
    } cases[] = {
        {"nothing pending", [] {}, false},
        {"a loss of the store",
         [] { goodsBill("CKLose", "L1", {{"OrderNo", "L1"}, {"StoreNo", "S1"}}, {{"G2", 1}}); }, true},
        {"a transfer into the store",
         [] { goodsBill("CKMove", "M1", {{"OrderNo", "M1"}, {"OutStoreNo", "S2"}, {"InStoreNo", "S1"}}, {{"G2", 1}}); },
         true},
        {"a transfer out of another store into another",
         [] { goodsBill("CKMove", "M1", {{"OrderNo", "M1"}, {"OutStoreNo", "S2"}, {"InStoreNo", "S3"}}, {{"G2", 1}}); },
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        exec("delete from CKLoseDetail; delete from CKLose; delete from CKMoveDetail; delete from CKMove");
        c.pending();
        ProAndFunc::DefaultStoreNo.clear();
        auto *f = open<TfrmCKCheck>();
        f->bAdd->trigger();
        messages.clear();
        setCell(f, 0, "GoodsCode", QStringLiteral("G1"));
        EXPECT_EQ(messages, QStringList{QStringLiteral("请选择盘点仓库！")});
        EXPECT_EQ(counted(f), QStringLiteral("G1=1.0000/0.0000/1.0000"));
        messages.clear();
        type(child(f, "suidbStoreName"), QStringLiteral("001"));
        EXPECT_EQ(counted(f), QStringLiteral("G1=1.0000/100.0000/-99.0000"));
        setCell(f, 1, "GoodsCode", QStringLiteral("G2"));
        EXPECT_EQ(counted(f), QStringLiteral("G1=1.0000/100.0000/-99.0000 G2=0.0000/50.0000/-50.0000"));
        auto *list = qobject_cast<TfrmQryAllOrderMsg *>(FindOpenForm(QStringLiteral("frmQryAllOrderMsg")));
        if (c.warned) {
            EXPECT_EQ(messages, QStringList{QStringLiteral("有对应的仓库单据未审核，建议先审核未审核单据再盘点！")});
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(list->dtsReport->recordCount(), 1);
            // while it stays open the next line says it no more
            messages.clear();
            setCell(f, 2, "GoodsCode", QStringLiteral("G3"));
            EXPECT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
        } else {
            EXPECT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
            EXPECT_EQ(list, nullptr);
        }
        f->bCancel->trigger();
        delete f;
        if (list)
            list->Close();
        settle();
    }
}

// Goods entered again: 累加 adds the counts, 覆盖 keeps the new one, 取消 drops
// the new line; the same after the first save.
TEST_F(CountTest, GoodsCountedTwiceAreMergedReplacedOrDropped)
{
    const struct {
        int choice;
        const char *lines;
    } cases[] = {{0, "G1=12.0000/100.0000/-88.0000"},
                 {1, "G1=7.0000/100.0000/-93.0000"},
                 {-1, "G1=5.0000/100.0000/-95.0000"}};
    for (const bool saved : {false, true})
        for (const auto &c : cases) {
            SCOPED_TRACE(std::to_string(c.choice) + (saved ? " after the save" : ""));
            answerRepeat(c.choice);
            auto *f = open<TfrmCKCheck>();
            f->bAdd->trigger();
            setCell(f, 0, "GoodsCode", QStringLiteral("G1"));
            setCell(f, 0, "RealQuantity", 5);
            if (saved) {
                f->bSave->trigger();
                f->bEdit->trigger();
            }
            setCell(f, 1, "GoodsCode", QStringLiteral("G1"));
            setCell(f, 1, "RealQuantity", 7);
            f->dtsDetail->checkBrowseMode();
            EXPECT_EQ(counted(f), QLatin1String(c.lines));
            f->bSave->trigger();
            EXPECT_FALSE(f->bSave->isEnabled()) << joined(messages).toStdString();
            messages.clear();
            delete f;
        }
}

// The lines carried in a dataset file: ".tmp" added to the name chosen unless
// it ends in it; imported only while a sheet with a store is entered, the book
// quantities of this store read again and the counts kept; a file that is no
// count, or not a file of ours, changes nothing; goods counted on two lines of
// a file are not saved; the Excel column "盘点数量" gives the count.
TEST_F(CountTest, CountsTravelInFilesAndSheets)
{
    QTemporaryDir dir;
    QString filter;
    QString chosen = dir.filePath(QStringLiteral("count"));
    FormServices::SetSaveFileAsker([&](QWidget *, const QString &, const QString &f) {
        filter = f;
        return chosen;
    });
    auto *f = open<TfrmCKCheck>();
    EXPECT_EQ(f->suitbCopyOrder->text(), QStringLiteral("导入数据集"));
    EXPECT_EQ(f->suitbRed->text(), QStringLiteral("导出数据集"));
    EXPECT_FALSE(f->N16->isVisible());
    f->bAdd->trigger();
    setCell(f, 0, "GoodsCode", QStringLiteral("G1"));
    setCell(f, 0, "RealQuantity", 97);
    f->suitbRed->click();
    EXPECT_EQ(filter, QStringLiteral("数据集(*.tmp)"));
    EXPECT_TRUE(QFile::exists(chosen + QStringLiteral(".tmp")));
    chosen = dir.filePath(QStringLiteral("again.tmp"));
    f->suitbRed->click();
    EXPECT_TRUE(QFile::exists(chosen));
    EXPECT_FALSE(QFile::exists(chosen + QStringLiteral(".tmp")));
    f->bCancel->trigger();

    // import: not while browsing, not without a store
    QString open = dir.filePath(QStringLiteral("count.tmp"));
    FormServices::SetOpenFileAsker([&](QWidget *, const QString &, const QString &) { return open; });
    messages.clear();
    f->suitbCopyOrder->click();
    EXPECT_EQ(messages, QStringList{QStringLiteral("单据不在新增状态，不能导入")});
    ProAndFunc::DefaultStoreNo.clear();
    f->bAdd->trigger();
    messages.clear();
    f->suitbCopyOrder->click();
    EXPECT_EQ(messages, QStringList{QStringLiteral("请先选择仓库")});

    // the count of another workstation, for the store of this sheet
    type(child(f, "suidbStoreName"), QStringLiteral("002"));
    countFile(dir.filePath(QStringLiteral("other.tmp")), {{"G1", 8}, {"G2", 6}});
    open = dir.filePath(QStringLiteral("other.tmp"));
    messages.clear();
    f->suitbCopyOrder->click();
    EXPECT_EQ(counted(f), QStringLiteral("G1=8.0000/10.0000/-2.0000 G2=6.0000/5.0000/1.0000"));
    // a file that is no count changes nothing
    QFile junk(dir.filePath(QStringLiteral("junk.tmp")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("商品编号,数量\n");
    junk.close();
    open = junk.fileName();
    f->suitbCopyOrder->click();
    EXPECT_EQ(messages, QStringList{stock::kNotACountFile});
    EXPECT_EQ(counted(f), QStringLiteral("G1=8.0000/10.0000/-2.0000 G2=6.0000/5.0000/1.0000"));
    // goods on two lines of a file: the save refuses
    countFile(dir.filePath(QStringLiteral("twice.tmp")), {{"G1", 5}, {"G1", 7}});
    open = dir.filePath(QStringLiteral("twice.tmp"));
    messages.clear();
    f->suitbCopyOrder->click();
    f->bSave->trigger();
    EXPECT_EQ(messages, QStringList{QStringLiteral("商品[G1]螺丝刀在盘点单中重复，请合并后再保存！")});
    EXPECT_TRUE(f->bSave->isEnabled());

    // the Excel column of counts
    qxls::XlsBook book;
    book.setHeader({QStringLiteral("商品编号"), QStringLiteral("盘点数量"), QStringLiteral("备注")});
    for (const auto &[code, count] : {std::pair{"G1", "9"}, {"G2", "4"}}) {
        book.addText(QLatin1String(code));
        book.addText(QLatin1String(count));
        book.addText(QStringLiteral("架上"));
        book.nextRow();
    }
    const QString sheet = dir.filePath(QStringLiteral("count.xls"));
    book.save(sheet);
    messages.clear();
    ASSERT_TRUE(f->ImportLines(sheet));
    EXPECT_EQ(counted(f), QStringLiteral("G1=9.0000/10.0000/-1.0000 G2=4.0000/5.0000/-1.0000"));
    f->bSave->trigger();
    ASSERT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
    EXPECT_EQ(text("select string_agg(GoodsNo || '=' || Quantity || '/' || Memo, ' ' order by SerialNo) from CKCheckDetail "
                   "where OrderNo=$1",
                   {f->dbOrderNo->text()}),
              QStringLiteral("G1=-1.0000/架上 G2=-1.0000/架上"));
    delete f;
}

// The method at audit: a partial count leaves what was not counted, a full
// count clears it (and its un-audit gives it back); 取消 posts, tells and logs
// nothing.
TEST_F(CountTest, TheMethodAtAuditDecidesWhatIsNotCounted)
{
    fixture::stockBill(db(), "CKCheck", "B1", {{"G1", 95, 10}});
    auto *f = open<TfrmCKCheck>(QStringLiteral("B1"));
    const auto stocks = []() -> QString {
        return text("select string_agg(GoodsNo || '=' || Quantity::numeric(18,0), ' ' order by GoodsNo) from CKCurrStore "
                    "where StoreNo='S1' and Quantity<>0");
    };
    exec("delete from XTUserLog");
    messages.clear();
    answerMethod(-1);
    f->bCheck->trigger();
    EXPECT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
    EXPECT_EQ(logTexts(QStringLiteral("%审核%")), QStringList());
    EXPECT_EQ(stocks(), QStringLiteral("G1=100 G2=50 G3=20"));
    EXPECT_TRUE(f->imgCheck->isHidden());
    EXPECT_EQ(text("select CheckFlag from CKCheck where OrderNo='B1'"), QStringLiteral("0"));

    answerMethod(0);
    f->bCheck->trigger();
    EXPECT_EQ(stocks(), QStringLiteral("G1=95 G2=50 G3=20"));
    f->bUnCheck->trigger();
    answerMethod(1);
    f->bCheck->trigger();
    EXPECT_EQ(stocks(), QStringLiteral("G1=95"));
    EXPECT_EQ(text("select count(*) from CKCheckDetail where OrderNo='B1'"), QStringLiteral("3"));
    f->bUnCheck->trigger();
    EXPECT_EQ(stocks(), QStringLiteral("G1=100 G2=50 G3=20"));
    EXPECT_EQ(text("select count(*) from CKCheckDetail where OrderNo='B1'"), QStringLiteral("1"));
    EXPECT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
    delete f;
}

} // namespace
