// Codes typed into the documents' code fields as an operator types them: a
// known code fills its record, an unknown one is refused with a message and
// the field shows what it showed before. A sweep over the registered
// documents walks every code field an operator can type into on a new bill,
// header and lines, so that a code field nobody looks up is found.
#include "documents/framework/RootOrderBill.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataControls.h"
#include "shell/forms/RootSelect.h"
#include "tests/documents/framework/LineBillKinds.h"
#include "tests/documents/production/ProductionFixture.h"

#include <QPushButton>

namespace {

// What a code field takes, by its column: a code of the firm, the column that
// then shows the record and what it shows, the record's word in a refusal.
struct CodeKind {
    const char *field;
    bool header;
    const char *known, *shows, *shown, *word;
};
const CodeKind kKinds[] = {
    {"GoodsCode", false, "G2", "GoodsName", "扳手", "商品"},
    {"ExpenseCode", false, "201", "ExpenseName", "运费", "费用/收入项目"},
    {"StoreCode", false, "002", "StoreName", "分仓", "仓库"},
    // the header goods of a production order: a combination goods
    {"GoodsCode", true, "ZH01", "GoodsName", "组合件", "商品"},
    // the department box shows the name and takes the code
    {"DepartmentName", true, "02", "DepartmentName", "二车间", "部门"},
};

const CodeKind *kindOf(const QString &field, bool header)
{
    for (const CodeKind &k : kKinds)
        if (field.compare(QLatin1String(k.field), Qt::CaseInsensitive) == 0 && k.header == header)
            return &k;
    return nullptr;
}

class TypedCodeTest : public ProductionTest {
protected:
    void SetUp() override
    {
        ProductionTest::SetUp();
        // the pickers an unknown text opens, left as the operator leaves them
        for (const char *picker :
             {"frmSelectGoods", "frmSelectGoodsOne", "frmSelectExpense", "frmSelectStore", "frmDepartMent"})
            handlers[QLatin1String(picker)] = [](TfrmRoot &) {};
    }
    // Types into the header box as the keyboard does, then Enter.
    static void typeHeader(TfrmRootOrder *f, const QString &field, const QString &text)
    {
        for (qui::DBEdit *e : f->findChildren<qui::DBEdit *>())
            if (e->link().fieldName().compare(field, Qt::CaseInsensitive) == 0) {
                type(e, text);
                return;
            }
        ADD_FAILURE() << "no box of " << field.toStdString();
    }
    static QString headerValue(TfrmRootOrder *f, const char *field)
    {
        return f->dtsMain->fieldByName(QLatin1String(field)).asString();
    }
    static QString lineValue(TfrmRootOrder *f, const char *field)
    {
        return f->dtsDetail->valueAt(0, f->dtsDetail->fieldIndex(QLatin1String(field))).toString();
    }
};

} // namespace

// 其他费用单: "201" + Enter in 费用编号 fills 运费; "X" is refused and the line
// keeps 运费; the bill saves with its item.
TEST_F(TypedCodeTest, AnExpenseCodeFillsTheItemAndAnUnknownOneIsRefused)
{
    TfrmRootOrder *f = openForm("frmCWExpense");
    f->bAdd->trigger();
    setCell(f, 0, "ExpenseCode", QStringLiteral("201"));
    EXPECT_EQ(lineValue(f, "ExpenseName"), QStringLiteral("运费"));
    EXPECT_EQ(lineValue(f, "ExpenseNo"), QStringLiteral("EX1"));
    messages.clear();
    setCell(f, 0, "ExpenseCode", QStringLiteral("X"));
    EXPECT_EQ(messages, QStringList{QStringLiteral("费用/收入项目“X”不存在！")});
    EXPECT_EQ(lineValue(f, "ExpenseCode"), QStringLiteral("201"));
    EXPECT_EQ(lineValue(f, "ExpenseNo"), QStringLiteral("EX1"));
    // on an empty line the unknown code leaves nothing behind
    messages.clear();
    setCell(f, 1, "ExpenseCode", QStringLiteral("X"));
    EXPECT_EQ(messages, QStringList{QStringLiteral("费用/收入项目“X”不存在！")});
    EXPECT_EQ(f->dtsDetail->valueAt(1, f->dtsDetail->fieldIndex(QStringLiteral("ExpenseCode"))).toString(), QString());
    // a part of codes: the picker lists the items holding it, and the one
    // chosen is the line's
    QStringList listed;
    handlers[QStringLiteral("frmSelectExpense")] = [&listed](TfrmRoot &form) {
        auto &p = dynamic_cast<TfrmSelect &>(form);
        for (int r = 0; r < p.dtsSelect->recordCount(); ++r)
            listed << p.dtsSelect->valueAt(r, p.dtsSelect->fieldIndex(QStringLiteral("ExpenseCode"))).toString();
        p.dtsSelect->locate(QStringLiteral("ExpenseCode"), QStringLiteral("202"));
        p.suibtSelect->click();
    };
    messages.clear();
    setCell(f, 0, "ExpenseCode", QStringLiteral("20"));
    listed.sort();
    EXPECT_EQ(listed, (QStringList{"201", "202"}));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(lineValue(f, "ExpenseCode"), QStringLiteral("202"));
    EXPECT_EQ(lineValue(f, "ExpenseName"), QStringLiteral("房租"));
    EXPECT_EQ(lineValue(f, "ExpenseNo"), QStringLiteral("EX2"));
    picture(f, "expense-code");
}

// 加工单: "ZH01" + Enter in the header's 商品编号 fills the goods and its
// components; "G2" in a line's 商品编号 fills 扳手.
TEST_F(TypedCodeTest, AProductionOrderTakesItsGoodsByCode)
{
    TfrmRootOrder *f = openForm("frmSCManuOrder");
    f->bAdd->trigger();
    typeHeader(f, QStringLiteral("GoodsCode"), QStringLiteral("ZH01"));
    EXPECT_EQ(headerValue(f, "GoodsNo"), QStringLiteral("G5"));
    EXPECT_EQ(headerValue(f, "GoodsName"), QStringLiteral("组合件"));
    EXPECT_EQ(goodsLines(f), QStringLiteral("G1=2.0000 G2=3.0000"));
    messages.clear();
    typeHeader(f, QStringLiteral("GoodsCode"), QStringLiteral("G2"));
    EXPECT_EQ(messages, QStringList{QStringLiteral("商品“G2”不存在！")}) << "not a combination goods";
    picture(f, "production-order-code");
}

// 领料单: "02" + Enter in 部门车间 takes 二车间, and the bill is stored with it;
// "X" opens the department tree and, nothing chosen there, is refused.
TEST_F(TypedCodeTest, AnIssueTakesItsDepartmentByCode)
{
    TfrmRootOrder *f = openForm("frmSCTakeMaterial");
    f->bAdd->trigger();
    int trees = 0;
    handlers[QStringLiteral("frmDepartMent")] = [&trees](TfrmRoot &) { ++trees; };
    messages.clear();
    typeHeader(f, QStringLiteral("DepartmentName"), QStringLiteral("X"));
    EXPECT_EQ(trees, 1);
    EXPECT_EQ(messages, QStringList{QStringLiteral("部门“X”不存在！")});
    EXPECT_EQ(headerValue(f, "DepartmentNo"), QString());
    EXPECT_EQ(headerValue(f, "DepartmentName"), QString());
    messages.clear();
    typeHeader(f, QStringLiteral("DepartmentName"), QStringLiteral("02"));
    EXPECT_EQ(trees, 1) << "a code is taken without the tree";
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(headerValue(f, "DepartmentNo"), QStringLiteral("D2"));
    EXPECT_EQ(headerValue(f, "DepartmentName"), QStringLiteral("二车间"));
    // the button opens the tree over the name shown; nothing chosen there is
    // no text refused
    child<QPushButton>(f, "btDepartment")->click();
    EXPECT_EQ(trees, 2);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    typeHeader(f, QStringLiteral("DepartmentName"), QStringLiteral("02"));
    typeHeader(f, QStringLiteral("StoreName"), QStringLiteral("001"));
    setCell(f, 0, "GoodsCode", QStringLiteral("G1"));
    setCell(f, 0, "Quantity", 2);
    f->bSave->trigger();
    ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(text("select DepartmentNo from SCTakeMaterial where OrderNo=$1", {f->dbOrderNo->text()}),
              QStringLiteral("D2"));
    picture(f, "issue-department-code");
}

TEST_F(TypedCodeTest, EveryCodeFieldOfEveryDocumentLooksTheCodeUp)
{
    int walked = 0;
    for (const QString &name : LineBillKinds(host.get())) {
        SCOPED_TRACE(name.toStdString());
        TfrmRootOrder *f = openForm(name.toLatin1().constData());
        ASSERT_NE(f, nullptr);
        f->bAdd->trigger();
        // the code fields an operator can type into on a new bill
        std::vector<std::pair<QString, bool>> fields;
        for (qui::DBEdit *e : f->findChildren<qui::DBEdit *>())
            if ((e->link().fieldName().endsWith(QLatin1String("Code"), Qt::CaseInsensitive) ||
                 e->link().fieldName().compare(QLatin1String("DepartmentName"), Qt::CaseInsensitive) == 0) &&
                e->isVisibleTo(f) && !e->isReadOnly() && e->isEnabled())
                fields.emplace_back(e->link().fieldName(), true);
        qui::TDBGrid *g = f->dbgDetail;
        if (!g->isReadOnly())
            for (int c = 0; c < g->columnCount(); ++c)
                if (g->column(c).fieldName.endsWith(QLatin1String("Code"), Qt::CaseInsensitive) &&
                    !g->column(c).readOnly && !g->isColumnHidden(c))
                    fields.emplace_back(g->column(c).fieldName, false);
        for (const auto &[field, header] : fields) {
            SCOPED_TRACE((header ? "header " : "lines ") + field.toStdString());
            const CodeKind *k = kindOf(field, header);
            if (!k) {
                ADD_FAILURE() << "a code field nobody looks up";
                continue;
            }
            const auto shown = [&, k = k] {
                return header ? headerValue(f, k->shows) : lineValue(f, k->shows);
            };
            const auto typeCode = [&](const QString &code) {
                if (header)
                    typeHeader(f, field, code);
                else
                    setCell(f, 0, field.toLatin1().constData(), code);
            };
            typeCode(QLatin1String(k->known));
            EXPECT_EQ(shown(), QString::fromUtf8(k->shown));
            messages.clear();
            typeCode(QStringLiteral("X"));
            EXPECT_EQ(messages, QStringList{QString::fromUtf8(k->word) + QStringLiteral("“X”不存在！")});
            if (!header) {
                EXPECT_EQ(lineValue(f, field.toLatin1().constData()), QLatin1String(k->known));
            }
            ++walked;
        }
        f->bCancel->trigger();
        f->Close();
        settle();
    }
    EXPECT_GT(walked, 20) << "the goods lines of the stock and trade documents at least";
}
