// The menu of user reports on the real main window: no separator left at the
// end without reports, a submenu in the order of their numbers that follows
// the definitions at once, the other set's reports after a change of set
// (none twice), the window a report's date row calls for.
#include "reports/user/UserReportWindows.h"
#include "shell/forms/DataChanges.h"
#include "shell/mainwin/MainForm.h"
#include "shell/menu/MainMenu.h"
#include "tests/reports/user/Shots.h"
#include "tests/shell/startup/StartupFixture.h"

#include <QAction>
#include <QMenu>

using namespace sutest;

namespace {

class UserReportMenuTest : public StartupTest {
protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        signInToTestSet();
        TfrmMain::TerminateApplication = [] {};
        reports(DMFM.PADOConnetion1, {});
    }
    void TearDown() override
    {
        if (main)
            main->hide();
        main.reset();
        settle();
        TfrmMain::TerminateApplication = nullptr;
        StartupTest::TearDown();
    }
    // The set's user reports: DataNo, and whether its date row is stopped
    // ("stopped"), live ("dated") or absent.
    static void reports(qdb::Connection &c, const std::vector<std::pair<QString, QString>> &list)
    {
        c.execute(QStringLiteral("delete from XTSqlData where DataType = '自定义报表'"));
        c.execute(QStringLiteral("delete from XTJDQry where ModuleId like 'SQLDE%'"));
        c.execute(QStringLiteral("delete from XTSqlField where DataNo like 'SQLDE%'"));
        for (const auto &[dataNo, date] : list) {
            c.execute(QStringLiteral("insert into XTSqlData (DataNo, Name, DataType, DataSql) values ($1, $2,"
                                     " '自定义报表', 'select OrderNo, OrderDate from CKXSCheck where %s')"),
                      {dataNo, QString(QStringLiteral("报表") + dataNo)});
            c.execute(QStringLiteral("insert into XTSqlField (DataNo, SerialNo, SqFieldName, SqCFieldName, ClientVisibleFlag)"
                                     " values ($1, 1, 'OrderNo', '单号', 1)"),
                      {dataNo});
            if (!date.isEmpty())
                c.execute(QStringLiteral("insert into XTJDQry (QryId, ModuleId, FileName, Helpkeyword, Tag, DateFlag, dtMemo, StopFlag)"
                                         " values ($1, $1, 'OrderDate', '日期', 31, 1, '本月', $2)"),
                          {dataNo, date == QLatin1String("stopped") ? 1 : 0});
        }
    }
    // The captions of each submenu "自定义报表" of the main window, each list
    // opened by "[".
    QStringList items() const
    {
        QStringList out;
        for (QMenu *menu : main->findChildren<QMenu *>())
            if (menu->title() == QStringLiteral("自定义报表")) {
                out << QStringLiteral("[");
                for (QAction *item : menu->actions())
                    out << item->text();
            }
        return out;
    }
    QAction *item(const QString &dataNo) const { return main->findChild<QAction *>(dataNo); }
    // The last item the menu shows: a separator there would be drawn after everything.
    static QAction *lastShown(QMenu *menu)
    {
        QAction *last = nullptr;
        for (QAction *a : menu->actions())
            if (a->isVisible())
                last = a;
        return last;
    }

    std::unique_ptr<TfrmMain> main;
};

TEST_F(UserReportMenuTest, ReportsOfTheOpenSetByNumber)
{
    main = std::make_unique<TfrmMain>();
    main->Show();
    settle();
    QAction *anchor = main->suiMainMenu1->item(QStringLiteral("NUDeRpt"));
    ASSERT_NE(nullptr, anchor);
    EXPECT_TRUE(anchor->isSeparator());
    // no report: the separator stays the last item, hidden as nothing follows it; no submenu
    QMenu *reportsMenu = main->suiMainMenu1->submenu(QStringLiteral("NReport")); // as when opened
    ASSERT_NE(nullptr, reportsMenu);
    EXPECT_EQ(anchor, reportsMenu->actions().constLast());
    ASSERT_NE(nullptr, lastShown(reportsMenu));
    EXPECT_FALSE(lastShown(reportsMenu)->isSeparator());
    EXPECT_EQ(QStringList(), items());

    // the first report saved in the definitions list shows at once, the last one deleted goes
    reports(DMFM.PADOConnetion1, {{QStringLiteral("SQLDE1"), QString()}});
    DataChanges::tableChanged(QStringLiteral("XTSqlData"));
    EXPECT_EQ((QStringList{QStringLiteral("["), QStringLiteral("报表SQLDE1")}), items());
    EXPECT_EQ(QStringLiteral("自定义报表"), lastShown(reportsMenu)->text());
    reports(DMFM.PADOConnetion1, {});
    DataChanges::tableChanged(QStringLiteral("XTSqlData"));
    EXPECT_EQ(QStringList(), items());
    EXPECT_FALSE(lastShown(reportsMenu)->isSeparator());

    reports(DMFM.PADOConnetion1, {{QStringLiteral("SQLDE10"), QStringLiteral("stopped")}, {QStringLiteral("SQLDE2"), QStringLiteral("dated")}});
    main->IniForm();
    EXPECT_EQ((QStringList{QStringLiteral("["), QStringLiteral("报表SQLDE2"), QStringLiteral("报表SQLDE10")}), items());
    for (QMenu *m : main->findChildren<QMenu *>())
        if (m->title() == QStringLiteral("自定义报表") || m == reportsMenu) {
            m->adjustSize();
            SaveUserReportShot(m, m == reportsMenu ? "menu_reports" : "menu_user_reports");
        }

    // a date row: the dated window; a stopped one: the window without dates
    ASSERT_NE(nullptr, item(QStringLiteral("SQLDE2")));
    {
        Boxes boxes;
        item(QStringLiteral("SQLDE2"))->trigger();
        item(QStringLiteral("SQLDE10"))->trigger();
        settle();
        EXPECT_TRUE(boxes.seen.empty()) << boxes.texts().join(QLatin1Char('|')).toStdString();
    }
    QWidget *dated = nullptr, *plain = nullptr;
    for (auto *w : main->findChildren<TfrmRootReport *>()) {
        if (w->property("Hint").toString() == QLatin1String("SQLDE2"))
            dated = w;
        if (w->property("Hint").toString() == QLatin1String("SQLDE10"))
            plain = w;
    }
    EXPECT_NE(nullptr, dynamic_cast<TfrmText *>(dated));
    EXPECT_NE(nullptr, dynamic_cast<TfrmText1 *>(plain));
    EXPECT_EQ(QStringLiteral("报表SQLDE2"), dated ? dated->windowTitle() : QString());

    // the other set's reports replace these
    const QString other = testdb::createDatabase(QStringLiteral("menu"));
    openShared(other);
    reports(DMFM.PADOConnetion1, {{QStringLiteral("SQLDE3"), QString()}});
    main->IniForm();
    EXPECT_EQ((QStringList{QStringLiteral("["), QStringLiteral("报表SQLDE3")}), items());
    openShared(testdb::name());
}

} // namespace
