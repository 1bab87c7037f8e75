// The advanced find: condition rows to a condition and its words, the values
// that must find themselves, the number test, date ranges, and the dialog as
// an operator uses it (validation, required fields, cancel, pickers).
#include "tests/shell/reports/ReportFixture.h"

#include "shell/forms/FilterCondition.h"
#include "shell/forms/FilterString.h"
#include "shell/forms/RootTypeBase.h"
#include "ui_TfrmFilterCondition.h"

#include <QTreeWidget>

namespace {

// One condition as the tests write it down. v2 and shown have defaults, so a row with a single
// value can end at v1; only the date rows fill both.
struct Row {
    QString field, caption;
    int dataType, typeValue;
    QString op, andOr, v1, v2 = {}, shown = {};
};

// Replaces whatever rows held: PrepareFilterRows leaves the set without rows, and each list entry
// is then appended and posted. A test can therefore fill the same set twice and only the second
// list counts.
void fill(qdb::DataSet &rows, const std::vector<Row> &list)
{
    PrepareFilterRows(rows);
    for (const Row &r : list) {
        rows.append();
        rows.setValue(QStringLiteral("FieldsName"), r.field);
        rows.setValue(QStringLiteral("CFieldName"), r.caption);
        rows.setValue(QStringLiteral("DataType"), r.dataType);
        rows.setValue(QStringLiteral("TypeValue"), r.typeValue);
        rows.setValue(QStringLiteral("Operator"), r.op);
        rows.setValue(QStringLiteral("AndOr"), r.andOr);
        rows.setValue(QStringLiteral("CValue1"), r.v1);
        rows.setValue(QStringLiteral("CValue2"), r.v2);
        // CValue is the text for display. A row that gives no shown text displays its first value.
        rows.setValue(QStringLiteral("CValue"), r.shown.isEmpty() ? r.v1 : r.shown);
        rows.post();
    }
}

// Runs the condition as it stands, so all quoting must already be in it. It must not be empty,
// because the where keyword is written regardless. The temporary tables exist only on the
// connection that created them, so this connection has to be the one exec uses.
QStringList found(const QString &table, const QString &condition)
{
    QStringList out;
    const qdb::Result r = DMFM.PADOConnetion1.query(QStringLiteral("select v from ") + table +
                                                    QStringLiteral(" where ") + condition + QStringLiteral(" order by v"));
    for (int i = 0; i < r.rowCount(); ++i)
        out << r.value(i, 0).toString();
    return out;
}

// The values of table that one row on its text column v finds.
QStringList foundByRow(const QString &table, const char *op, const char *value)
{
    // The whole path of one operator's row: the row becomes a condition, the condition loses its
    // leading connective and the server decides what it finds. The connective stays empty because
    // there is no earlier row to join.
    qdb::DataSet rows;
    fill(rows, {{"v", "值", 1, 1, QString::fromUtf8(op), QString(), QString::fromUtf8(value)}});
    QString where, explain;
    MakeFilterString(rows, where, explain);
    return found(table, StripLeadingConnective(where));
}

} // namespace

// Adds nothing to ReportTest; it gives the tests below a suite of their own.
class FilterTest : public ReportTest {};

TEST_F(FilterTest, TwoRowsGiveTheConditionAndItsWords)
{
    qdb::DataSet rows;
    // A row's connective joins it to the row before it: 或者 on the second row becomes the " Or "
    // between the two. The first row's 并且 still yields a leading " and ", which would be a syntax
    // error directly after where; StripLeadingConnective takes it off. The words leave that first
    // connective out by themselves.
    fill(rows, {{"F1", "C1", 1, 1, "包含", "并且", "a"}, {"F2", "C2", 1, 1, "等于", "或者", "01"}});
    QString where, explain;
    MakeFilterString(rows, where, explain);
    EXPECT_TRUE(where.startsWith(QStringLiteral(" and ")));
    // 包含 becomes a case-insensitive pattern with "%" on both sides. 等于 casts the column to citext
    // and keeps the value quoted, so the leading zero of 01 survives.
    EXPECT_EQ(StripLeadingConnective(where), QStringLiteral("F1 ilike E'%a%' Or (F2)::citext='01'"));
    EXPECT_EQ(explain, QStringLiteral("【C1 包含 a】 或者【C2 等于 01】 "));
    // no rows: nothing at all
    PrepareFilterRows(rows);
    where.clear();
    explain.clear();
    // Both strings are emptied beforehand, so this shows that no rows add no text, not that the
    // call wipes text from an earlier run.
    MakeFilterString(rows, where, explain);
    EXPECT_TRUE(where.isEmpty());
    EXPECT_TRUE(explain.isEmpty());
}

TEST_F(FilterTest, TheNumberTest)
{
    // Each case sits on an edge. Outer blanks and a plus sign are dropped from the canonical form,
    // -99999998 passes while -99999999 does not, and 2147483648 is one more than a signed 32-bit
    // integer holds. A point needs digits after it, so "5." is refused.
    const std::vector<std::tuple<const char *, bool, const char *>> cases = {
        {"12.5", true, "12.5"},       {"-99999998", true, "-99999998"}, {"12a", false, ""},
        {"-99999999", false, ""},     {" 7 ", true, "7"},               {"+3", true, "3"},
        {"1.2.3", false, ""},         {"12.-5", false, ""},             {"", false, ""},
        {"5.", false, ""},            {"2147483648", false, ""},        {"1;drop table x", false, ""},
    };
    for (const auto &[text, ok, canonical] : cases) {
        SCOPED_TRACE(text);
        QString c;
        EXPECT_EQ(IsFilterNumber(QString::fromUtf8(text), &c), ok);
        // What c holds after a refusal is not part of the contract checked here.
        if (ok) {
            EXPECT_EQ(c, QString::fromUtf8(canonical));
        }
    }
}

// Every value reaches SQL quoted: an apostrophe, "%", "_", "\", "[", "]", "^"
// and ";" in what an operator typed find exactly the rows that hold them.
// The machine-made numbers are compared by their bytes (text in "C"); a
// number typed in the other letter case still finds its rows, by every
// comparison of a text field.
TEST_F(FilterTest, NumbersTypedInEitherCaseFindTheirRows)
{
    // Under "C" a plain = tells JH from jh, so a match across letter case can only come from the
    // condition itself. It also fixes the sort order, capitals before small letters, which is why
    // the expected lists put jh-old last and need no sorting.
    exec("create temporary table numbers (v text collate \"C\")");
    exec("insert into numbers values ('JH-20260301-0001'),('XS-20260301-0002'),('jh-old')");
    // 右包含 lets anything follow on the right, so "Jh-" finds values that begin with it; 左包含 lets
    // anything precede, so "-OLD" finds values that end with it. The negated comparisons must
    // ignore case too: 不包含 JH drops jh-old as well as the JH number.
    const std::vector<std::tuple<const char *, const char *, QStringList>> cases = {
        {"等于", "jh-20260301-0001", {"JH-20260301-0001"}},
        {"不等于", "jh-20260301-0001", {"XS-20260301-0002", "jh-old"}},
        {"包含", "0301-000", {"JH-20260301-0001", "XS-20260301-0002"}},
        {"右包含", "Jh-", {"JH-20260301-0001", "jh-old"}},
        {"左包含", "-OLD", {"jh-old"}},
        {"不包含", "JH", {"XS-20260301-0002"}},
    };
    for (const auto &[op, value, expected] : cases) {
        SCOPED_TRACE(std::string(op) + " " + value);
        EXPECT_EQ(foundByRow(QStringLiteral("numbers"), op, value), expected);
    }
    exec("drop table numbers");
}

TEST_F(FilterTest, HostileValuesFindThemselves)
{
    exec("create temporary table hostile (v citext)");
    // Most special values have a neighbour that an unescaped pattern would find as well: "50%"
    // would also hit 50x, "a_b" would hit axb, and "c\d" would hit cd, since a backslash in a
    // pattern makes the next character literal. Keep these pairs together when changing the list.
    exec("insert into hostile values ('a''b'),('50%'),('50x'),('a_b'),('axb'),('a;b'),('c\\d'),('cd'),('[x]'),('x'),"
         "('a''b''c'),('a]b'),('^x')");
    // Two cases expect nothing: "[^a]" must not act as a character class, and the value with or
    // '1'='1 must stay one literal instead of matching all 13 rows. 不包含 with an apostrophe leaves
    // 11 of the 13, all but a'b and a'b'c.
    const std::vector<std::tuple<const char *, const char *, QStringList>> cases = {
        {"包含", "'", {"a'b", "a'b'c"}},
        {"等于", "a'b", {"a'b"}},
        {"包含", "50%", {"50%"}},
        {"包含", "a_b", {"a_b"}},
        {"右包含", "a_", {"a_b"}},
        {"左包含", "%", {"50%"}},
        {"包含", ";", {"a;b"}},
        {"包含", "c\\d", {"c\\d"}},
        {"包含", "[x]", {"[x]"}},
        {"包含", "]", {"[x]", "a]b"}},
        {"包含", "^", {"^x"}},
        {"左包含", "[^a]", {}},
        {"不包含", "'", {"50%", "50x", "[x]", "^x", "a;b", "a]b", "a_b", "axb", "c\\d", "cd", "x"}},
        {"等于", "x' or '1'='1", {}},
    };
    for (const auto &[op, value, expected] : cases) {
        SCOPED_TRACE(std::string(op) + " " + value);
        // The order of a citext column follows the database's collation, so both lists are sorted
        // in Qt and only their contents are compared.
        QStringList want = expected;
        want.sort();
        QStringList got = foundByRow(QStringLiteral("hostile"), op, value);
        got.sort();
        EXPECT_EQ(got, want);
    }
    // a number field takes only a number: anything else is compared as a text,
    // which the server refuses for a number instead of running it
    qdb::DataSet rows;
    // The table has no column n; this condition is only compared as text and never run.
    fill(rows, {{"n", "数", 2, 1, "大于", QString(), "1 or 1=1"}});
    QString where, explain;
    MakeFilterString(rows, where, explain);
    EXPECT_EQ(StripLeadingConnective(where), QStringLiteral("n>'1 or 1=1'"));
    // an exact unquoted value that is not a number is quoted as well
    fill(rows, {{"v", "值", 6, 34, "等于", QString(), "x' or 'a'='a"}});
    where.clear();
    MakeFilterString(rows, where, explain);
    // If the apostrophe ended the literal, the condition would read as v='x' or 'a'='a' and return
    // every row. An empty result shows that it stayed inside the value.
    EXPECT_TRUE(found(QStringLiteral("hostile"), StripLeadingConnective(where)).isEmpty());
    exec("drop table hostile");
}

TEST_F(FilterTest, DateRangesKeepBothEndDaysAndAMissingBoundOpen)
{
    exec("create temporary table days (v timestamp)");
    // One row on each side of both ends of July, a minute or less from midnight, so a bound that
    // is off by a day or loses the time of day changes the result.
    exec("insert into days values ('2014-06-30 23:59'),('2014-07-01 00:00'),('2014-07-31 23:59'),('2014-08-01 00:00')");
    // The end day counts in full: 2014-07-31 has to include 23:59 of that day, which
    // v<='2014-07-31' would miss because the bare date means midnight. An empty bound leaves its
    // side open, and so does text that is no date. A month or day without its leading zero is
    // still read as a date.
    const std::vector<std::tuple<const char *, const char *, QStringList>> cases = {
        {"2014-07-01", "2014-07-31", {"2014-07-01T00:00:00.000", "2014-07-31T23:59:00.000"}},
        {"2014-07-01", "", {"2014-07-01T00:00:00.000", "2014-07-31T23:59:00.000", "2014-08-01T00:00:00.000"}},
        {"", "2014-06-30", {"2014-06-30T23:59:00.000"}},
        {"2014-7-1", "not a date", {"2014-07-01T00:00:00.000", "2014-07-31T23:59:00.000", "2014-08-01T00:00:00.000"}},
    };
    for (const auto &[from, to, expected] : cases) {
        SCOPED_TRACE(std::string(from) + "…" + to);
        qdb::DataSet rows;
        fill(rows, {{"v", "日期", 3, 2, "属于", QString(), QString::fromUtf8(from), QString::fromUtf8(to),
                     QString::fromUtf8(from) + QStringLiteral("至") + QString::fromUtf8(to)}});
        QString where, explain;
        MakeFilterString(rows, where, explain);
        QStringList got;
        // Read here instead of through found() so that each value can be formatted from a
        // QDateTime; the comparison then rests on one ISO form with milliseconds.
        const qdb::Result r = db().query(QStringLiteral("select v from days where ") +
                                         StripLeadingConnective(where) + QStringLiteral(" order by v"));
        for (int i = 0; i < r.rowCount(); ++i)
            got << r.value(i, 0).toDateTime().toString(Qt::ISODateWithMs);
        EXPECT_EQ(got, expected);
        // The words open the same way even when a bound is missing or unreadable.
        EXPECT_TRUE(explain.startsWith(QStringLiteral("【时间段：")));
    }
    exec("drop table days");
}

// ---------------------------------------------------------------- the dialog

namespace {

// The cast is unchecked, so call this only from a handler registered under frmFilterCondition.
TfrmFilterCondition &dialog(TfrmRoot &f) { return static_cast<TfrmFilterCondition &>(f); }

// The operator adds a row: field, comparison, value and connective.
bool addRow(TfrmFilterCondition &d, const QString &field, const QString &op, const QString &value,
            const QString &andOr = QStringLiteral("并且"))
{
    // The field must come first: choosing it sets the comparisons for its kind and preselects one,
    // which would replace a comparison chosen earlier.
    d.ui()->cmbFieldName->setCurrentText(field);
    // An empty op keeps the comparison the dialog preselected for the field.
    if (!op.isEmpty())
        d.ui()->cmbOperator->setCurrentText(op);
    // Suits only fields whose value is typed. The status and date fields take theirs from cmbValue
    // and the two date editors, so the tests set those directly.
    d.ui()->edtValue->setText(value);
    d.ui()->cmbAndOr->setCurrentText(andOr);
    return d.btAddClick();
}

} // namespace

TEST_F(FilterTest, TheDialogTellsWhatIsMissingInItsOrder)
{
    TfrmRootMDI form(QStringLiteral("frmQryTestSales"));
    // The handler plays the operator while the dialog is open, and its return value stands for the
    // way the dialog was closed. It has to be registered before ShowFilterConditionDialog is
    // called.
    dialogs[QStringLiteral("frmFilterCondition")] = [&](TfrmRoot &f) {
        TfrmFilterCondition &d = dialog(f);
        auto *ui = d.ui();
        // the dates are preset to the last fifteen days of the workstation
        EXPECT_EQ(ui->dteStart->value(), QDate::currentDate().addDays(-15));
        EXPECT_EQ(ui->dteEnd->value(), QDate::currentDate());
        const auto choose = [&](const QString &field) {
            // A combo box signals only a change of index. Going through -1 makes choosing the
            // field already selected count as a new choice, so the dialog sets itself up again.
            ui->cmbFieldName->setCurrentIndex(-1);
            ui->cmbFieldName->setCurrentText(field);
        };
        struct Case {
            const char *expected;
            std::function<void()> arrange;
        };
        // The cases run in sequence on one dialog and inherit its state. The number case selects a
        // connective again because the case before it cleared that box. A value of blanks alone
        // counts as missing.
        const std::vector<Case> cases = {
            {"请选择条件项目！ ", [&] { ui->cmbFieldName->setCurrentIndex(-1); }},
            {"请选择比较符！ ",
             [&] {
                 choose(QStringLiteral("商品名称"));
                 ui->cmbOperator->setCurrentIndex(-1);
             }},
            {"请输入条件值！ ",
             [&] {
                 choose(QStringLiteral("商品名称"));
                 ui->edtValue->setText(QStringLiteral("   "));
             }},
            {"请选择连接符号！ ",
             [&] {
                 choose(QStringLiteral("商品名称"));
                 ui->edtValue->setText(QStringLiteral("饼"));
                 ui->cmbAndOr->setCurrentIndex(-1);
             }},
            {"你输入的不是数字类型,请输入数字！ ",
             [&] {
                 choose(QStringLiteral("数量"));
                 ui->cmbAndOr->setCurrentIndex(0);
                 ui->edtValue->setText(QStringLiteral("12a"));
             }},
            {"请输入条件值！ ", [&] { choose(QStringLiteral("审核状态")); }},
            {"请输入起止日期！ ",
             [&] {
                 choose(QStringLiteral("单据日期"));
                 ui->dteStart->clearValue();
             }},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.expected);
            messages.clear();
            c.arrange();
            EXPECT_FALSE(d.btAddClick());
            // Comparing the whole list also proves that a refused row gives one message and not a
            // series of them.
            EXPECT_EQ(messages, QStringList{QString::fromUtf8(c.expected)});
        }
        EXPECT_EQ(d.dtsQuery->recordCount(), 0);
        // comparisons by the field's kind, the preselected first
        ui->cmbFieldName->setCurrentText(QStringLiteral("商品名称"));
        EXPECT_EQ(ui->cmbOperator->currentText(), QStringLiteral("包含"));
        EXPECT_EQ(ui->cmbOperator->count(), 6);
        ui->cmbFieldName->setCurrentText(QStringLiteral("数量"));
        EXPECT_EQ(ui->cmbOperator->currentText(), QStringLiteral("等于"));
        ui->cmbFieldName->setCurrentText(QStringLiteral("单据日期"));
        EXPECT_EQ(ui->cmbOperator->currentText(), QStringLiteral("属于"));
        // 23 has no picker: the value is typed, the button offers nothing
        ui->cmbFieldName->setCurrentText(QStringLiteral("单据编号"));
        // isVisibleTo asks whether the button is hidden within the dialog, whatever the state of
        // the dialog's own window.
        EXPECT_FALSE(ui->btSelectType->isVisibleTo(&d));
        EXPECT_FALSE(ui->edtValue->isReadOnly());
        return 0;
    };
    QString where, explain;
    // True does not mean that conditions were confirmed: the handler returned 0 and the call still
    // succeeds. The caller learns the outcome from the strings.
    EXPECT_TRUE(ShowFilterConditionDialog(form, where, explain));
    // The checks above run only if the dialog really opened, so the opening itself is counted.
    EXPECT_EQ(shown[QStringLiteral("frmFilterCondition")], 1);
    EXPECT_TRUE(where.isEmpty());
}

TEST_F(FilterTest, ConfirmedRowsStayForTheNextOpeningAndCancelReturnsNothing)
{
    TfrmRootMDI form(QStringLiteral("frmQryTestSales"));
    dialogs[QStringLiteral("frmFilterCondition")] = [&](TfrmRoot &f) {
        TfrmFilterCondition &d = dialog(f);
        EXPECT_TRUE(addRow(d, QStringLiteral("商品名称"), QStringLiteral("包含"), QStringLiteral("饼")));
        EXPECT_TRUE(addRow(d, QStringLiteral("商品编码"), QStringLiteral("等于"), QStringLiteral("G3"),
                           QStringLiteral("或者")));
        // This field offers a list instead of an input box. The connective is set back to 并且
        // because the row before used 或者.
        d.ui()->cmbFieldName->setCurrentText(QStringLiteral("审核状态"));
        d.ui()->cmbValue->setCurrentText(QStringLiteral("未审核"));
        d.ui()->cmbAndOr->setCurrentText(QStringLiteral("并且"));
        EXPECT_TRUE(d.btAddClick());
        d.ui()->cmbFieldName->setCurrentText(QStringLiteral("单据日期"));
        d.ui()->dteStart->setValue(QDate(2026, 3, 1));
        d.ui()->dteEnd->setValue(QDate(2026, 3, 31));
        EXPECT_TRUE(d.btAddClick());
        EXPECT_TRUE(d.btOKClick());
        return 1;
    };
    QString where, explain;
    ASSERT_TRUE(ShowFilterConditionDialog(form, where, explain));
    // No brackets are added and SQL binds and tighter than Or, so this reads as the 饼 row, or else
    // G3 together with unchecked and March. 未审核 also covers a CheckFlag that is null. The end date
    // 2026-03-31 turns into "before 2026-04-01". Unlike the output of MakeFilterString, the
    // dialog's result has no leading connective.
    EXPECT_EQ(where, QStringLiteral("b.GoodsName ilike E'%饼%' Or (b.GoodsCode)::citext='G3' and IsNull(a.CheckFlag,0)=0 and "
                                    "a.OrderDate>='2026-03-01' and a.OrderDate<'2026-04-01'"));
    EXPECT_EQ(explain, QStringLiteral("【商品名称 包含 饼】 或者【商品编码 等于 G3】 并且【审核状态：未审核】 "
                                      "并且【时间段：2026-03-01至2026-03-31】 "));
    // cancelled: nothing comes back, the rows stay for the next opening
    dialogs[QStringLiteral("frmFilterCondition")] = [&](TfrmRoot &f) {
        EXPECT_EQ(dialog(f).dtsQuery->recordCount(), 4);
        dialog(f).btCancelClick();
        return 2;
    };
    // Both strings still hold the first result here, so finding them empty shows that cancelling
    // clears them. The rows survive because the same form is passed again.
    ASSERT_TRUE(ShowFilterConditionDialog(form, where, explain));
    EXPECT_TRUE(where.isEmpty());
    EXPECT_TRUE(explain.isEmpty());
    dialogs[QStringLiteral("frmFilterCondition")] = [&](TfrmRoot &f) {
        TfrmFilterCondition &d = dialog(f);
        EXPECT_EQ(d.dtsQuery->recordCount(), 4);
        d.ui()->grdCondition->setFocus();
        d.dtsQuery->first();
        d.btDeleteClick();
        // Only the count is checked, not which row went.
        EXPECT_EQ(d.dtsQuery->recordCount(), 3);
        d.btClearClick();
        EXPECT_EQ(d.dtsQuery->recordCount(), 0);
        // confirming without rows: an empty condition
        EXPECT_TRUE(d.btOKClick());
        return 1;
    };
    ASSERT_TRUE(ShowFilterConditionDialog(form, where, explain));
    EXPECT_TRUE(where.isEmpty());
}

TEST_F(FilterTest, ARequiredFieldKeepsTheDialogOpen)
{
    // The dialog offers the conditions whose ModuleNo is the name of the form it is opened for.
    // DemandFlag 1 makes 仓库 the required one.
    exec("insert into XTFCondition (ModuleNo, FieldsName, CFieldName, DataType, TypeValue, DemandFlag) values"
         " ('frmTestDemand','a.OrderNo','单据编号',1,1,0), ('frmTestDemand','a.StoreNo','仓库',5,1,1)");
    TfrmRootMDI form(QStringLiteral("frmTestDemand"));
    dialogs[QStringLiteral("frmFilterCondition")] = [&](TfrmRoot &f) {
        TfrmFilterCondition &d = dialog(f);
        EXPECT_TRUE(addRow(d, QStringLiteral("单据编号"), QStringLiteral("包含"), QStringLiteral("X")));
        messages.clear();
        EXPECT_FALSE(d.btOKClick());
        // The message names the field by its FieldsName, not its caption, and has a bare carriage
        // return between its two sentences.
        EXPECT_EQ(messages, QStringList{QStringLiteral("查询条件 [a.StoreNo] 为必须添加的条件！\r请将它添加到查询条件中。")});
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(addRow(d, QStringLiteral("仓库"), QString(), QStringLiteral("S01")));
        EXPECT_TRUE(d.btOKClick());
        return 1;
    };
    QString where, explain;
    ASSERT_TRUE(ShowFilterConditionDialog(form, where, explain));
    // The 仓库 row, with DataType 5, is compared without the citext cast that 等于 gives a text field.
    EXPECT_EQ(where, QStringLiteral("a.OrderNo ilike E'%X%' and a.StoreNo='S01'"));
    // XTFCondition is not a temporary table of this test, so its rows are taken out by hand.
    exec("delete from XTFCondition where ModuleNo='frmTestDemand'");
}

// A type-tree value is the node's AutoCode: the node and every node below it.
TEST_F(FilterTest, ATypeFromTheTreeFindsItsSubtypes)
{
    TfrmRootMDI form(QStringLiteral("frmQryTestSales"));
    // This dialog opens from inside the other one, during btSelectTypeClick, so its handler must
    // be in place before the condition dialog is shown.
    dialogs[QStringLiteral("frmGoodsType")] = [](TfrmRoot &f) {
        auto &tree = static_cast<TfrmTypeBase &>(f);
        // The iterator visits nested nodes too, so the type is found at any depth.
        QTreeWidgetItemIterator it(tree.suitreeBase);
        for (; *it; ++it)
            if ((*it)->text(0) == QStringLiteral("食品"))
                tree.suitreeBase->setCurrentItem(*it);
        tree.ReturnSelectedType();
        return 1;
    };
    dialogs[QStringLiteral("frmFilterCondition")] = [&](TfrmRoot &f) {
        TfrmFilterCondition &d = dialog(f);
        d.ui()->cmbFieldName->setCurrentText(QStringLiteral("商品类别"));
        EXPECT_TRUE(d.ui()->btSelectType->isVisibleTo(&d));
        EXPECT_TRUE(d.ui()->edtValue->isReadOnly());
        d.btSelectTypeClick();
        EXPECT_EQ(d.ui()->edtValue->text(), QStringLiteral("食品"));
        // The box shows the name while strRealValue keeps the code for the condition. Typing is
        // locked for this field, so the two cannot drift apart by hand.
        EXPECT_EQ(d.strRealValue, QStringLiteral("10010001"));
        EXPECT_TRUE(d.btAddClick());
        EXPECT_TRUE(d.btOKClick());
        return 1;
    };
    QString where, explain;
    ASSERT_TRUE(ShowFilterConditionDialog(form, where, explain));
    EXPECT_EQ(explain, QStringLiteral("【商品类别 属于 食品】 "));
    // The condition is run rather than compared as text. It brings its own table prefixes, so this
    // query has to supply the aliases b and t.
    const qdb::Result r = db().query(
        QStringLiteral("select b.GoodsCode from JBGoods b left join (select GoodsTypeNo as GoodsTypeKey, AutoCode from "
                       "JBGoodsType) t on t.GoodsTypeKey=b.GoodsTypeNo where ") +
        where + QStringLiteral(" order by 1"));
    ASSERT_EQ(r.rowCount(), 2);
    EXPECT_EQ(r.value(0, 0).toString(), QStringLiteral("G1"));
    EXPECT_EQ(r.value(1, 0).toString(), QStringLiteral("G2"));
}
