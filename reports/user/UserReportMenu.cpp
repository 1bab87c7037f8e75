#include "reports/user/UserReportMenu.h"

#include "platform/db/DbError.h"
#include "reports/user/UserReportWindows.h"
#include "shell/core/ProAndFunc.h"
#include "shell/forms/DataChanges.h"
#include "shell/framework/SqlHelpers.h"
#include "shell/mainwin/MainForm.h"
#include "shell/menu/FormRegistry.h"
#include "shell/menu/MainMenu.h"

#include <QAction>
#include <QMenu>

namespace udr {

namespace {

const char *const kSubmenu = "NUDeRptMenu";
const char *const kWatching = "udrMenuWatching";

} // namespace

qdb::Connection::Statement UserReportMenuStatement()
{
    return {QStringLiteral("select DataNo, Name from XTSqlData where DataType = '自定义报表' and DataNo ~* "
                           "'^SQLDE[0-9]{1,18}$' order by substr(DataNo, 6)::numeric"),
            {}};
}

void FillUserReportMenu(TfrmMain &main)
{
    MainMenu *menu = main.suiMainMenu1;
    QAction *anchor = menu ? menu->item(QStringLiteral("NUDeRpt")) : nullptr;
    QAction *parent = anchor ? menu->parentItem(anchor) : nullptr;
    if (!parent)
        return;
    // a report saved or deleted in the definitions list shows in the menu at once
    if (!main.property(kWatching).toBool()) {
        main.setProperty(kWatching, true);
        QObject::connect(&DataChanges::instance(), &DataChanges::changed, &main, [&main](const QString &table) {
            if (!DataChanges::sameTable(table, QStringLiteral("XTSqlData")))
                return;
            try {
                FillUserReportMenu(main);
            } catch (const qdb::DbError &) {
                // the saved report shows at the next start; the save itself went through
            }
        });
    }
    // what an earlier account set had is replaced
    for (QAction *a : menu->items(parent))
        if (a->objectName() == QLatin1String(kSubmenu)) {
            menu->removeItem(a);
            delete a->menu();
        }
    // the separator is the menu's last item: with nothing after it, it stays hidden
    anchor->setVisible(false);
    const qdb::Result r = fw::read(UserReportMenuStatement());
    if (r.rowCount() == 0)
        return;
    auto *sub = new QMenu(QStringLiteral("自定义报表"), &main);
    sub->menuAction()->setObjectName(QLatin1String(kSubmenu));
    for (int i = 0; i < r.rowCount(); ++i) {
        const QString dataNo = r.value(i, 0).toString();
        QAction *item = sub->addAction(r.value(i, 1).toString());
        item->setObjectName(dataNo);
        item->setProperty("Hint", dataNo);
        QObject::connect(item, &QAction::triggered, &main, [dataNo, &main] { OpenUserReport(dataNo, &main); });
    }
    menu->insertItem(anchor, sub->menuAction());
}

QWidget *OpenUserReport(const QString &dataNo, QWidget *owner)
{
    // the lookup by "Hint": the first report window of that report
    for (QWidget *w : owner->findChildren<TfrmRootReport *>())
        if (w->property("Hint").toString() == dataNo) {
            ShowModuleWindow(w, owner);
            return w;
        }
    TfrmRootReport *form = udr::HasDateRow(dataNo) ? static_cast<TfrmRootReport *>(new TfrmText(dataNo, owner))
                                                    : new TfrmText1(dataNo, owner);
    form->Show();
    return form;
}

namespace {
[[maybe_unused]] const bool installed = [] {
    TfrmMain::FillUserReportMenu = &FillUserReportMenu;
    TfrmMain::UserReportMenuRead = &UserReportMenuStatement;
    return true;
}();
} // namespace

} // namespace udr
