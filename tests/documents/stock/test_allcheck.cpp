// The whole stock-taking (method 2) and its count sheets through their
// windows: the snapshot of a store, sheets counting against it, the summary
// with its lists of goods perhaps missed or counted in excess, the audit that
// stores and posts the merged counts once; sheets of an audited whole bill and
// sheets audited meanwhile.
#include "documents/stock/CKAllCheck.h"
#include "documents/stock/CKInputCheck.h"
#include "platform/ui/DataControls.h"
#include "tests/documents/stock/StockFixture.h"

#include <QPushButton>

namespace {

class WholeCountTest : public StockTest {
protected:
    void SetUp() override
    {
        StockTest::SetUp();
        exec("insert into JBStore (StoreNo, StoreCode, StoreName, StopFlag) values ('S3','003','空仓',0)");
        // 钳子 (93, at 6) is not held in 总仓
    }
    // A whole bill of 总仓 with its snapshot, saved; its number.
    QString snapshot()
    {
        auto *f = open<TfrmCKAllCheck>();
        f->bAdd->trigger();
        f->suibtCreateGoods->click();
        f->bSave->trigger();
        EXPECT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
        const QString no = f->dbOrderNo->text();
        delete f;
        return no;
    }
    // A count sheet of the whole bill with the lines (goods code, count), saved
    // and audited unless told; its number.
    QString sheet(const QString &whole, const QList<std::pair<const char *, int>> &lines, bool audit = true)
    {
        messages.clear();
        auto *f = open<TfrmCKInputCheck>();
        f->bAdd->trigger();
        const int i = f->suidbCheckOrderNo->findText(whole);
        EXPECT_GE(i, 0) << whole.toStdString();
        f->suidbCheckOrderNo->setCurrentIndex(i);
        emit f->suidbCheckOrderNo->activated(i);
        int row = 0;
        for (const auto &[code, count] : lines) {
            setCell(f, row, "GoodsCode", QLatin1String(code));
            setCell(f, row++, "Quantity", count);
        }
        f->bSave->trigger();
        if (audit)
            f->bCheck->trigger();
        EXPECT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
        const QString no = f->dbOrderNo->text();
        delete f;
        return no;
    }
    static QString stocks()
    {
        return text("select string_agg(GoodsNo || '=' || Quantity::numeric(18,0), ' ' order by GoodsNo) from CKCurrStore "
                    "where StoreNo='S1' and Quantity<>0");
    }
    static QString merged(TfrmRootOrder *f)
    {
        QStringList out;
        qdb::DataSet &d = *f->dtsDetail;
        for (int r = 0; r < d.recordCount(); ++r) {
            const auto v = [&](const char *n) { return d.valueAt(r, d.fieldIndex(QLatin1String(n))).toString(); };
            if (!v("GoodsNo").isEmpty())
                out << v("GoodsNo") + QLatin1Char('=') + v("RealQuantity") + QLatin1Char('/') + v("AccountQuantity");
        }
        return out.join(QLatin1Char(' '));
    }
};

TEST_F(WholeCountTest, AStoreWithoutStockGivesNoLinesAndNoBill)
{
    auto *f = open<TfrmCKAllCheck>();
    EXPECT_FALSE(f->suibtCreateGoods->isEnabled());
    f->bAdd->trigger();
    EXPECT_TRUE(f->suibtCreateGoods->isEnabled());
    EXPECT_TRUE(f->dbgDetail->isReadOnly());
    type(child(f, "suidbStoreName"), QStringLiteral("003"));
    f->suibtCreateGoods->click();
    EXPECT_EQ(merged(f), QString());
    f->bSave->trigger();
    EXPECT_EQ(messages, QStringList{QStringLiteral("单据明细不能为空！ ")});
    delete f;
}

TEST_F(WholeCountTest, SheetsMergeIntoTheSnapshotAndTheAuditPostsThemOnce)
{
    // the snapshot: every stock row of the store, book quantities and costs; the store fixed
    auto *f = open<TfrmCKAllCheck>();
    f->bAdd->trigger();
    f->suibtCreateGoods->click();
    EXPECT_EQ(merged(f), QStringLiteral("G1=0/100.0000 G2=0/50.0000 G3=0/20.0000"));
    EXPECT_TRUE(child(f, "suidbStoreName")->isReadOnly());
    f->bSave->trigger();
    const QString whole = f->dbOrderNo->text();
    EXPECT_FALSE(f->suibtCreateGoods->isEnabled());
    EXPECT_TRUE(f->suibtDistrCheck->isEnabled());
    EXPECT_FALSE(text("select BeginTime from CKWholeCheck where OrderNo=$1", {whole}).isEmpty());

    // the summary needs audited sheets, and none unaudited
    messages.clear();
    f->suibtDistrCheck->click();
    EXPECT_EQ(messages, QStringList{QStringLiteral("没有找到该单的盘点数据录入单(方法2),请先录入盘点数据！")});
    sheet(whole, {{"G1", 3}});
    const QString pending = sheet(whole, {{"G1", 4}, {"10003", 2}}, false);
    messages.clear();
    f->suibtDistrCheck->click();
    EXPECT_EQ(messages, QStringList{QStringLiteral("该单的盘点数据录入单(方法2)有单据未审核,请先审核！")});
    {
        auto *s = open<TfrmCKInputCheck>(pending);
        s->bCheck->trigger();
        // printed as the print menu prints it
        const QString page = printed(*s, "count-sheet");
        for (const QString &t : QStringList{QStringLiteral("盘点数录入单(方法2)|"),
                                             QStringLiteral("盘点单号：") + whole + QStringLiteral("|仓库：总仓"),
                                             QStringLiteral("|G1|螺丝刀||个|4|4|4个|"),
                                             QStringLiteral("|10003|钳子||个|2|2|2个|")})
            EXPECT_TRUE(page.contains(t)) << t.toStdString() << "\n" << page.toStdString();
        delete s;
    }

    // merged: 3 + 4 counted, two goods perhaps missed, one counted beyond the snapshot
    answerLists(true);
    messages.clear();
    f->suibtDistrCheck->click();
    EXPECT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
    EXPECT_EQ(merged(f), QStringLiteral("G1=7.0000/100.0000 G2=0.0000/50.0000 G3=0.0000/20.0000 93=2.0000/0.0000"));
    EXPECT_EQ(listed, (QStringList{QStringLiteral("总仓"), QStringLiteral("     2     扳手\n     3     锤子\n"),
                                   QStringLiteral("     4     钳子\n"), QStringLiteral("list")}));
    delete f;

    // audited without the summary: a refusal of the lists stops it
    f = open<TfrmCKAllCheck>(whole);
    answerLists(false);
    exec("delete from XTUserLog");
    messages.clear();
    f->bCheck->trigger();
    EXPECT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
    EXPECT_EQ(listed.value(3), QStringLiteral("confirm"));
    EXPECT_EQ(logTexts(QStringLiteral("审核%")),
              QStringList{QStringLiteral("审核[仓库盘点单（方法2）]发生错误,单据编号为(") + whole +
                          QStringLiteral("),原因:检查有错,停止审核.")});
    EXPECT_EQ(stocks(), QStringLiteral("G1=100 G2=50 G3=20"));

    answerLists(true);
    f->bCheck->trigger();
    EXPECT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
    EXPECT_EQ(stocks(), QStringLiteral("93=2 G1=7"));
    EXPECT_EQ(text("select CheckFlag || '/' || Amount || '/' || (EndTime is not null) from CKWholeCheck where OrderNo=$1",
                   {whole}),
              QStringLiteral("1/-1618.00/true"));
    EXPECT_EQ(text("select sum(CKAmount) from CKWholeCheckDetail where OrderNo=$1", {whole}), QStringLiteral("-1618.00"));
    EXPECT_FALSE(f->suibtDistrCheck->isEnabled());

    // un-audited and audited again: the same differences, once
    f->bUnCheck->trigger();
    EXPECT_EQ(stocks(), QStringLiteral("G1=100 G2=50 G3=20"));
    EXPECT_EQ(text("select coalesce(EndTime, 'none') from CKWholeCheck where OrderNo=$1", {whole}), QStringLiteral("none"));
    f->bCheck->trigger();
    EXPECT_EQ(stocks(), QStringLiteral("93=2 G1=7"));
    EXPECT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
    delete f;

    // a sheet of the audited whole bill: no longer offered, not saved, not
    // audited; an audited one may still be un-audited
    auto *s = open<TfrmCKInputCheck>(pending);
    EXPECT_EQ(s->suidbCheckOrderNo->findText(whole), -1);
    s->bUnCheck->trigger();
    EXPECT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
    s->bEdit->trigger();
    s->bSave->trigger();
    EXPECT_EQ(messages, QStringList{QStringLiteral("该盘点单已审核，不能再录入盘点数据！")});
    s->bCancel->trigger();
    messages.clear();
    s->bCheck->trigger();
    EXPECT_EQ(messages, QStringList{QStringLiteral("该盘点单已审核，不能再录入盘点数据！")});
    EXPECT_EQ(text("select CheckFlag from CKSaveCheck where OrderNo=$1", {pending}), QStringLiteral("0"));
    delete s;
}

// A sheet audited at another workstation while the audit merges: the audit
// reads the sheets again under its lock and stops.
TEST_F(WholeCountTest, ASheetAuditedMeanwhileStopsTheAudit)
{
    const QString whole = snapshot();
    sheet(whole, {{"G1", 90}});
    answerLists(true);
    // the lists are shown twice (missed, in excess): the sheet comes with the first
    handlers[QStringLiteral("frmAllCheckMsg")] = [this, whole, done = false,
                                                  next = handlers[QStringLiteral("frmAllCheckMsg")]](TfrmRoot &form) mutable {
        if (!std::exchange(done, true))
            stockfix::goodsBill("CKSaveCheck", "P9", {{"OrderNo", "P9"}, {"WholeOrderNo", whole}, {"StoreNo", "S1"}},
                                {{"G2", 40}});
        exec("update CKSaveCheck set CheckFlag=1 where OrderNo='P9'");
        next(form);
    };
    auto *f = open<TfrmCKAllCheck>(whole);
    messages.clear();
    f->bCheck->trigger();
    EXPECT_EQ(messages, QStringList{QStringLiteral("盘点数据已变化，请重新审核！")});
    EXPECT_EQ(stocks(), QStringLiteral("G1=100 G2=50 G3=20"));
    // audited again, with the sheet counted
    messages.clear();
    f->bCheck->trigger();
    EXPECT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
    EXPECT_EQ(stocks(), QStringLiteral("G1=90 G2=40"));
    delete f;
}

// The whole bills a sheet may count for are read whenever the choice opens:
// one made after the sheet's window opened is offered, its store taken.
TEST_F(WholeCountTest, ASheetOffersTheWholeBillsOpenNow)
{
    auto *s = open<TfrmCKInputCheck>();
    const QString whole = snapshot();
    s->bAdd->trigger();
    EXPECT_TRUE(s->suidbCheckOrderNo->isEnabled());
    const int i = s->suidbCheckOrderNo->findText(whole);
    ASSERT_GE(i, 0);
    s->suidbCheckOrderNo->setCurrentIndex(i);
    emit s->suidbCheckOrderNo->activated(i);
    EXPECT_EQ(child(s, "suidbeditStore")->text(), QStringLiteral("总仓"));
    EXPECT_FALSE(child(s, "suidbeditStore")->isEnabled());
    messages.clear();
    s->bSave->trigger();
    EXPECT_EQ(messages, QStringList{QStringLiteral("单据明细不能为空！ ")});
    setCell(s, 0, "GoodsCode", QStringLiteral("G1"));
    setCell(s, 0, "Quantity", 5);
    s->bSave->trigger();
    EXPECT_FALSE(s->suidbCheckOrderNo->isEnabled());
    EXPECT_EQ(text("select WholeOrderNo || '/' || StoreNo from CKSaveCheck where OrderNo=$1", {s->dbOrderNo->text()}),
              whole + QStringLiteral("/S1"));
    delete s;
}

} // namespace
