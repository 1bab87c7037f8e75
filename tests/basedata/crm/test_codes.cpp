// The client-relations code tables: the choice and the page in step, each
// editor on its table, staying open after a save with what is typed next a
// further record, refusals, and pages read only while empty.
#include "tests/basedata/crm/CrmFixture.h"

#include "basedata/crm/CodeTables.h"
#include "platform/ui/DBGrid.h"

#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>

namespace {

// Drives the code-table window through its choice box, tabs and editors, and checks the collected
// messages, the page's data set and the rows in the database. One index ties things together: the
// same number picks the choice, the tab, the entry in CodePages and the data set from pageDataSet.
// An editor is handled inside the call to NAddClick, so a test hands its steps to actInDialogs
// first and checks the outcome once NAddClick returns. Rows a test puts straight into a table
// reach the window only when a page is read, so the order of exec and page changes matters.
class CodeTest : public CrmTest {
protected:
    TfrmKHBaseData *openWindow()
    {
        auto *w = new TfrmKHBaseData(host.get());
        w->Show();
        return w;
    }
};

// The code and name boxes of an editor (the client level's have names of
// their own).
QLineEdit *box(TfrmRoot &form, const char *which)
{
    // Any value of which other than "Code" gives the name box here.
    if (form.objectName() == QLatin1String("frmClientLevelEdit"))
        return form.findChild<QLineEdit *>(QLatin1String(qstrcmp(which, "Code") == 0 ? "suidbLevelCode"
                                                                                       : "suidbLevelName"));
    // findChild returns null for an editor without such a box, so callers test the result for
    // "Code" before typing into it.
    return form.findChild<QLineEdit *>(QLatin1String("suidb") + QLatin1String(which));
}

} // namespace

TEST_F(CodeTest, EachChoiceShowsItsPageWhoseEditorAddsWhatIsTypedAfterASave)
{
    // The position is the page index: entry 0 belongs to the first choice, entry 9 to the last.
    // The strings are compared with object names, so their spelling must stay as it is.
    const char *editors[] = {"frmClientLevelEdit",  "frmClientSoureEdit",  "frmClientStatusEdit", "frmCllientKindEdit",
                             "frmIndustryEdit",     "frmCreditLevelEdit",  "frmContactMeansEdit", "frmContactKindEdit",
                             "frmSaleChanceLevelEdit", "frmInterviewType"};
    TfrmKHBaseData *w = openWindow();
    EXPECT_EQ(w->suiPageControl1->currentIndex(), 0);
    for (int i = 0; i < 10; ++i) {
        const CodePageDef &page = CodePages().at(i);
        SCOPED_TRACE(page.choice.toStdString());
        w->cmbDataType->setCurrentIndex(i);
        EXPECT_EQ(w->suiPageControl1->currentIndex(), i);
        QString caption;
        // The lambda runs during NAddClick below. It captures by reference, so caption is filled
        // by the time the check for page 4 reads it.
        actInDialogs([&](TfrmRoot &form) {
            EXPECT_EQ(form.objectName(), QLatin1String(editors[i]));
            caption = form.windowTitle();
            // A cast to a reference throws when the editor is of another class, so the test fails
            // here instead of going on with a null pointer.
            auto &ed = dynamic_cast<TfrmRootSet &>(form);
            // An editor may lack the code box or hide it. isVisibleTo asks about the box relative
            // to its form, so the answer does not depend on the form itself being on screen.
            if (QLineEdit *code = box(form, "Code"); code && code->isVisibleTo(&form))
                typeInto(form, code->objectName().toLatin1().constData(), QStringLiteral("T9"));
            typeInto(form, box(form, "Name")->objectName().toLatin1().constData(), QStringLiteral("新项"));
            ed.suibtSave->click();
            // the client level's editor closes; the others stay on the
            // record they saved, and what is typed next is a further record
            if (i > 0) {
                // The second code has to differ from T9, or the save could be refused as a
                // duplicate. T8 also sorts before T9, so the row order checked below comes from
                // the key and not from the code.
                if (QLineEdit *code = box(form, "Code"); code && code->isVisibleTo(&form))
                    typeInto(form, code->objectName().toLatin1().constData(), QStringLiteral("T8"));
                typeInto(form, box(form, "Name")->objectName().toLatin1().constData(), QStringLiteral("新项目"));
                ed.suibtSave->click();
            }
            return 0;
        });
        // Messages pile up from one round to the next, so they are cleared before each editor
        // opens.
        messages.clear();
        w->NAddClick();
        // One save gives one message: a single one for page 0, two for the other pages.
        EXPECT_EQ(messages, QStringList(i > 0 ? 2 : 1, QStringLiteral("保存成功")));
        QString nameField;
        // Takes the first column whose field name contains "name" in any case; the isEmpty test
        // keeps later matches from replacing it.
        for (const auto &[field, title] : page.columns)
            if (nameField.isEmpty() && field.contains(QLatin1String("name"), Qt::CaseInsensitive))
                nameField = field;
        // The pattern finds both 新项 and 新项目, and the order by key puts the earlier save first.
        const qdb::Result r = db().query(QStringLiteral("select ") + page.key + QStringLiteral(", ") + nameField +
                                         QStringLiteral(" from ") + page.table + QStringLiteral(" where ") +
                                         nameField + QStringLiteral(" like '新项%' order by ") + page.key);
        ASSERT_EQ(r.rowCount(), i > 0 ? 2 : 1);
        EXPECT_EQ(r.value(0, 0).toString(), QStringLiteral("1001000001"));
        EXPECT_EQ(r.value(0, 1).toString(), QStringLiteral("新项"));
        // The next serial, 1001000002, with the first row unchanged shows that the second save
        // inserted a row and did not overwrite the first.
        if (i > 0) {
            EXPECT_EQ(r.value(1, 0).toString(), QStringLiteral("1001000002"));
            EXPECT_EQ(r.value(1, 1).toString(), QStringLiteral("新项目"));
        }
        EXPECT_TRUE(w->pageDataSet(i)->locate(page.key, QStringLiteral("1001000001"))) << "the page was read again";
        if (i == 4) {
            EXPECT_EQ(caption, QStringLiteral("信用等级编辑")) << "the industry editor's caption as shipped";
        }
    }
    w->Close();
}

TEST_F(CodeTest, RequiredFieldsAndDuplicatesAreToldWithTheEditorsTexts)
{
    TfrmKHBaseData *w = openWindow();
    // A null or empty code or name leaves that box untouched. A null focus means the focus is not
    // checked for that case.
    struct Case {
        int page;
        const char *code, *name;
        QStringList said;
        const char *focus;
    };
    // The cases step through the checks: nothing typed stops at the code, 77 alone gets past it
    // and stops at the name, and 01 with a name passes both and meets the existing row with code
    // 01. On page 6 the name alone makes the duplicate.
    const Case cases[] = {
        {1, "", "", {QStringLiteral("编号不能为空")}, nullptr},
        {1, "77", "", {QStringLiteral("名称不能为空")}, nullptr},
        {1, "01", "又一个来源", {QStringLiteral("保存失败，已存在相同编号")}, "suidbCode"},
        {6, nullptr, "", {QStringLiteral("名称不能为空")}, nullptr},
        {6, nullptr, "电话", {QStringLiteral("保存失败，已存在相同编号或名称")}, "suidbName"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.page) + " " + c.name);
        w->cmbDataType->setCurrentIndex(c.page);
        actInDialogs([&](TfrmRoot &form) {
            if (c.code && *c.code)
                typeInto(form, "suidbCode", QString::fromUtf8(c.code));
            if (*c.name)
                typeInto(form, "suidbName", QString::fromUtf8(c.name));
            dynamic_cast<TfrmRootSet &>(form).suibtSave->click();
            // The focus is checked here, while the editor is still open.
            if (c.focus) {
                EXPECT_EQ(form.focusWidget(), form.findChild<QWidget *>(QLatin1String(c.focus)));
            }
            return 0;
        });
        messages.clear();
        w->NAddClick();
        // (closing the editor afterwards asks about the unsaved record)
        EXPECT_EQ(messages.mid(0, 1), c.said);
    }
    w->Close();
}

TEST_F(CodeTest, ASystemRowStaysAndOthersGoWithTheirLogLine)
{
    // The flag is set before the window opens, since a page that already has rows would not be
    // read again.
    exec("update KHBSourece set SysFlag=1 where KHSoureceCode='01'");
    TfrmKHBaseData *w = openWindow();
    w->cmbDataType->setCurrentIndex(1);
    qdb::DataSet &ds = *w->pageDataSet(1);
    const int before = ds.recordCount();
    ASSERT_TRUE(ds.locate(QStringLiteral("KHSoureceCode"), QStringLiteral("01")));
    // Delete works on the current row, so each call follows a locate.
    w->NDeleteClick();
    EXPECT_EQ(messages, QStringList{QStringLiteral("系统默认，不能删除")});
    ASSERT_TRUE(ds.locate(QStringLiteral("KHSoureceCode"), QStringLiteral("02")));
    // The key is read before the delete, because the log line ends in this key and not in the code
    // 02.
    const QString key = ds.value(QStringLiteral("KHSoureceNo")).toString();
    w->NDeleteClick();
    EXPECT_EQ(ds.recordCount(), before - 1);
    EXPECT_EQ(logTexts(QStringLiteral("删除%")), QStringList{QStringLiteral("删除客户基础数据删除") + key});
    w->Close();
}

TEST_F(CodeTest, APageIsReadOnlyWhileItIsEmptyOrAfterASave)
{
    exec("delete from KHBChanceLevel");
    TfrmKHBaseData *w = openWindow();
    w->cmbDataType->setCurrentIndex(8);
    EXPECT_TRUE(w->pageDataSet(8)->isEmpty());
    w->cmbDataType->setCurrentIndex(9);
    // This choice reads page 9 for the first time, and its row count is the base for the checks
    // below.
    const int types = w->pageDataSet(9)->recordCount();
    ASSERT_GT(types, 0);
    // Both rows go straight into the tables, so the window learns of them only by reading a page
    // again.
    exec("insert into KHBChanceLevel (ChanceLevelNo, ChanceLeveName) values ('901','特急')");
    exec("insert into KHBInterviewType (InteviewTypeNo, InteviewTypeName) values ('901','短信回访')");
    w->cmbDataType->setCurrentIndex(8);
    EXPECT_EQ(w->pageDataSet(8)->recordCount(), 1) << "an empty page is read each time";
    w->cmbDataType->setCurrentIndex(9);
    EXPECT_EQ(w->pageDataSet(9)->recordCount(), types) << "a page with rows keeps them";
    actInDialogs([](TfrmRoot &form) {
        typeInto(form, "suidbName", QStringLiteral("微信回访"));
        dynamic_cast<TfrmRootSet &>(form).suibtSave->click();
        return 0;
    });
    w->NAddClick();
    // The two extra rows are 短信回访, inserted above by SQL, and 微信回访, saved by the editor.
    EXPECT_EQ(w->pageDataSet(9)->recordCount(), types + 2) << "until one of its editors saves";
    w->Close();
}
