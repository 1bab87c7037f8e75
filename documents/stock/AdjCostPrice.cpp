/*
 * Recomputes the cost prices when the user presses the dialog's first button; the second only
 * closes the window. The click passes the administrator check and then a question before one
 * transaction on the shared connection does the work. A false return covers refusal, a declined
 * question and a database error alike.
 */
#include "documents/stock/AdjCostPrice.h"
#include "ui_TfrmAdjCostPrice.h"

#include "documents/stock/CostPrices.h"
#include "shell/accounts/AdminCommon.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/framework/Rights.h"
#include "shell/framework/SqlHelpers.h"
#include "shell/menu/FormRegistry.h"

#include <QPushButton>

TfrmAdjCostPrice::TfrmAdjCostPrice(QWidget *owner)
    : TfrmRootDialog(QStringLiteral("frmAdjCostPrice"), owner), m_ui(std::make_unique<Ui::TfrmAdjCostPrice>())
{
    m_ui->setupUi(this);
    suiButton1 = m_ui->suiButton1;
    suiButton2 = m_ui->suiButton2;
    connect(suiButton1, &QPushButton::clicked, this, [this] { suiButton1Click(); });
    connect(suiButton2, &QPushButton::clicked, this, [this] { Close(); });
}

TfrmAdjCostPrice::~TfrmAdjCostPrice() = default;

bool TfrmAdjCostPrice::suiButton1Click()
{
    if (!IsSystemAdmin(ProAndFunc::UserCode)) {
        ShowInfo(QStringLiteral("对不起，只有系统管理员才拥有此权限！"));
        return false;
    }
    if (!AskYesNo(QStringLiteral("重算成本后将更新为最新成本，旧成本将无法恢复！是否需要重算？"), QStringLiteral("提示"),
                  MsgIcon::Information, MsgResult::No))
        return false;
    // The progress window lives inside the try block, so it is gone before the error or success
    // message appears. Only database errors are turned into a message here; other exceptions pass
    // on to the caller.
    try {
        const admin::ProgressWindow progress(this);
        const stock::ProgressStep step = progress.progress().step;
        qdb::inTransaction(fw::sharedConn(), [&] { stock::RecalculateCostPrices(fw::sharedConn(), step); });
    } catch (const qdb::DbError &e) {
        ShowMessageBox({QStringLiteral("错误"), QStringLiteral("重算失败！原因：") + e.message(), MsgIcon::Error});
        return false;
    }
    ShowInfo(QStringLiteral("重算完成!"));
    return true;
}

QUENDO_REGISTER_FORM(TfrmAdjCostPrice);
