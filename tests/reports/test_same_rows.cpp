// The reports whose texts sort the case-insensitive codes by their lower case
// (lower(code::text), one folding a row instead of two a comparison) and read
// the goods or partners asked about first (column = Any(Array(…))), on the
// fixture firm with its codes in letters of both cases:
//   - each report, with its criteria empty and with each goods, partner and
//     store criterion it has, gives the rows, in their order, of its text as
//     it sorted and narrowed before (the case-insensitive columns themselves,
//     "column In (…)");
//   - a report of one goods or partner gives that goods' or partner's rows of
//     the report over all of them.
#include "tests/reports/FirmFixture.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QScopeGuard>

namespace {

// A text as it sorted and narrowed before: the LIKE of the lower case back to
// citext's strpos, lower(x::text) back to x, and "x = Any(Array(q))" back to
// "x In (q)".
QString formerText(QString sql)
{
    static const QRegularExpression contains(QStringLiteral(
        "lower\\(([\\w.]+)::text\\) Like '%' \\|\\| replace\\(replace\\(replace\\(lower\\((\\$\\d+)::text\\), "
        "'\\\\', '\\\\\\\\'\\), '%', '\\\\%'\\), '_', '\\\\_'\\) \\|\\| '%'"));
    sql.replace(contains, QStringLiteral("strpos(\\1, \\2::citext) > 0"));
    static const QRegularExpression lowered(QStringLiteral("lower\\(([A-Za-z_][\\w.]*)::text\\)"));
    sql.replace(lowered, QStringLiteral("\\1"));
    const QString any = QStringLiteral("= Any(Array(");
    for (qsizetype at; (at = sql.indexOf(any)) >= 0;) {
        // the parenthesis closing "Array(", then the one closing "Any("
        qsizetype i = at + any.size(), depth = 1;
        bool quoted = false;
        for (; i < sql.size() && depth > 0; ++i) {
            const QChar c = sql[i];
            if (c == QLatin1Char('\''))
                quoted = !quoted;
            else if (!quoted && c == QLatin1Char('('))
                ++depth;
            else if (!quoted && c == QLatin1Char(')'))
                --depth;
        }
        if (depth != 0 || i >= sql.size() || sql[i] != QLatin1Char(')'))
            return QStringLiteral("-- unbalanced: ") + sql;
        sql = sql.left(at) + QStringLiteral("In (") + sql.mid(at + any.size(), i - 1 - (at + any.size())) +
              QLatin1Char(')') + sql.mid(i + 1);
    }
    return sql;
}

// The criteria the test fills, one at a time, where a report has them, and
// the codes of the fixture firm in letters of both cases (internal number:
// code), so that their order is neither that of the numbers nor that of the
// bytes.
const std::vector<std::pair<const char *, const char *>> kCriteria{
    {"suiEdtGoodsCode", "ab0"},     {"suiEdtGoodsName", "饼"},      {"suiGoodsName", "苏打饼"},
    {"suiEdtClientCode", "KB2"},    {"suiEdtClient", "东方商行"},   {"suiEdtSupplierCode", "PB2"},
    {"suiEdtSupplier", "甲供应商"}, {"suiEdtStoreName", "一号仓"},  {"suiEdtStore", "一号仓"},
};

struct Recode {
    const char *table, *key, *code;
    std::vector<std::pair<const char *, const char *>> codes;
};
const std::vector<Recode> kCodes{
    {"JBGoods", "GoodsNo", "GoodsCode",
     {{"G1", "bA01"}, {"G2", "Ab02"}, {"G3", "äB03"}, {"G4", "AB04"}, {"G5", "ba05"}, {"G6", "Éc06"}}},
    {"JBStore", "StoreNo", "StoreCode", {{"S1", "sB"}, {"S2", "Sa"}}},
    {"JBClient", "ClientNo", "ClientCode", {{"C1", "kB2"}, {"C2", "Ka1"}, {"C3", "kc3"}}},
    {"JBSupplier", "SupplierNo", "SupplierCode", {{"P1", "pB2"}, {"P2", "Pa1"}, {"P3", "pc3"}}},
    {"JBAccountDetail", "AccSubjectNo", "AccSubjectCode", {{"A1", "zB"}, {"A2", "Za"}}},
    {"JBExpense", "ExpenseNo", "ExpenseCode", {{"X1", "eB"}, {"X2", "Ea"}, {"X3", "ec"}, {"I1", "Éd"}}},
    {"JBDepartMent", "DepartmentNo", "DepartmentCode", {{"D1", "dB"}, {"D2", "Da"}}},
    {"JBEmployee", "EmployeeNo", "EmployeeCode", {{"E1", "yB"}, {"E2", "Ya"}}},
    {"JBGoodsType", "GoodsTypeNo", "GoodsTypeCode", {{"10010001", "tB"}, {"10010002", "tB01"}, {"10010003", "Ta"}}},
};

} // namespace

class SameRowsTest : public FirmTest {
protected:
    void SetUp() override
    {
        FirmTest::SetUp();
        for (const Recode &t : kCodes)
            for (const auto &[key, code] : t.codes) {
                const QString table = QLatin1String(t.table), keyCol = QLatin1String(t.key), codeCol = QLatin1String(t.code);
                kept.emplace_back(table, keyCol, codeCol, QString::fromLatin1(key),
                                  db().scalar(QStringLiteral("select %1 from %2 where %3=$1").arg(codeCol, table, keyCol),
                                              {QString::fromLatin1(key)}));
                exec(QStringLiteral("update %1 set %2=$2 where %3=$1").arg(table, codeCol, keyCol),
                     {QString::fromLatin1(key), QString::fromUtf8(code)});
            }
    }
    void TearDown() override
    {
        for (const auto &[table, keyCol, codeCol, key, code] : kept)
            exec(QStringLiteral("update %1 set %2=$2 where %3=$1").arg(table, codeCol, keyCol), {key, code});
        FirmTest::TearDown();
    }

    // A report queried on March with every criterion of kCriteria empty.
    TfrmRootReport *openInMarch(const rpt::ReportDef &def)
    {
        auto *r = open<TfrmRootReport>(def.name);
        for (const rpt::Param &p : def.params)
            if (p.kind == rpt::Param::Kind::Date)
                if (auto *d = r->findChild<qui::DateEdit *>(p.control))
                    d->setValue(p.name.contains(QLatin1String("End"), Qt::CaseInsensitive) ? QDate(2026, 3, 31)
                                                                                            : QDate(2026, 3, 1));
        for (QLineEdit *e : r->findChildren<QLineEdit *>())
            for (const auto &[name, value] : kCriteria)
                if (e->objectName() == QLatin1String(name))
                    e->clear();
        r->suiBtQueryClick();
        EXPECT_TRUE(r->dtsReport->active());
        return r;
    }
    // The rows of a text, each as its values' text, in order.
    static QStringList rowsOf(const QString &sql, const QVariantList &params)
    {
        const qdb::Result r = db().query(sql, params);
        QStringList rows;
        for (int i = 0; i < r.rowCount(); ++i) {
            QStringList cells;
            for (int j = 0; j < r.columnCount(); ++j)
                cells << (r.isNull(i, j) ? QStringLiteral("<null>") : r.text(i, j));
            rows << cells.join(QLatin1Char('|'));
        }
        return rows;
    }
    static QStringList rowsShown(TfrmRootReport *r) { return rowsOf(r->dtsReport->commandText(), r->dtsReport->params()); }

    std::vector<std::tuple<QString, QString, QString, QString, QVariant>> kept;
};

TEST_F(SameRowsTest, ReportsSortingByLowerCaseCodesGiveTheRowsOfTheirFormerText)
{
    int reports = 0;
    for (const rpt::ReportDef *def : rpt::Reports()) {
        const QString text = db().scalar(QStringLiteral("select DataSql from XTSqlData where DataNo=$1"), {def->sql}).toString();
        if (!text.contains(QLatin1String("::text)")) && !text.contains(QLatin1String("= Any(Array(")))
            continue;
        SCOPED_TRACE(def->name.toStdString());
        ++reports;
        auto *r = openInMarch(*def);
        const auto same = [&](const char *criterion) {
            SCOPED_TRACE(criterion);
            const QString former = formerText(r->dtsReport->commandText());
            ASSERT_FALSE(former.contains(QLatin1String("lower("))) << former.left(400).toStdString();
            EXPECT_EQ(rowsShown(r), rowsOf(former, r->dtsReport->params()));
        };
        same("none");
        for (const auto &[name, value] : kCriteria)
            if (auto *e = r->findChild<QLineEdit *>(QLatin1String(name)); e && e->isEnabled()) {
                e->setText(QString::fromUtf8(value));
                r->suiBtQueryClick();
                same(name);
                e->clear();
            }
        r->Close();
        settle();
    }
    // the stock, analysis, ledger, margin, production, client and front-desk reports
    EXPECT_GE(reports, 40);
}

TEST_F(SameRowsTest, AReportOfOneGoodsOrPartnerGivesItsRowsOfTheWholeReport)
{
    struct Case {
        const char *report, *edit, *value, *field;
        QStringList picked; // the codes the value picks
    };
    const QStringList cakes{"bA01", "Ab02", "ba05"}, ab0{"Ab02", "AB04"};
    const std::vector<Case> cases{
        {"frmQryCKDetail", "suiEdtGoodsName", "饼", "GoodsCode", cakes},
        {"frmQryCKTotal", "suiEdtGoodsCode", "ab0", "GoodsCode", ab0},
        {"frmQryCKTotal", "suiEdtGoodsName", "饼", "GoodsCode", cakes},
        {"frmQryCKXSMonthTotal", "suiEdtGoodsCode", "ab0", "GoodsCode", ab0},
        {"frmQryXSZSTotal", "suiEdtGoodsName", "饼", "GoodsCode", cakes},
        {"frmQryCKXSCheckAlas", "suiEdtGoodsCode", "AB02", "GoodsCode", {"Ab02"}},
        {"frmQrySCTakeGoodsTotal", "suiEdtGoodsCode", "ba0", "GoodsCode", {"bA01", "ba05"}},
        {"frmQryRecDetail", "suiEdtClientCode", "KB2", "ClientCode", {"kB2"}},
        {"frmQryRecTotal", "suiEdtClient", "西方商行", "ClientCode", {"Ka1"}},
        {"frmQryPayDetail", "suiEdtSupplier", "乙供应商", "SupplierCode", {"Pa1"}},
        {"frmQryPayTotal", "suiEdtSupplierCode", "PB2", "SupplierCode", {"pB2"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.report) + " " + c.edit);
        const rpt::ReportDef *def = nullptr;
        for (const rpt::ReportDef *d : rpt::Reports())
            if (d->name == QLatin1String(c.report))
                def = d;
        ASSERT_NE(def, nullptr);
        auto *r = openInMarch(*def);
        // the whole report's rows of the goods or partner picked
        QStringList expected;
        const int field = r->dtsReport->fieldIndex(QLatin1String(c.field));
        ASSERT_GE(field, 0);
        const QStringList all = rowsShown(r);
        for (int i = 0; i < r->dtsReport->recordCount(); ++i)
            if (c.picked.contains(r->dtsReport->valueAt(i, field).toString()))
                expected << all[i];
        ASSERT_FALSE(expected.isEmpty());
        ASSERT_LT(expected.size(), all.size());
        control<QLineEdit>(r, c.edit)->setText(QString::fromUtf8(c.value));
        r->suiBtQueryClick();
        EXPECT_EQ(rowsShown(r), expected);
        r->Close();
        settle();
    }
}
