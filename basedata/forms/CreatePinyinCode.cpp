/*
 * Runs a bulk fill of pinyin codes for the kinds of records ticked in a dialog. The button handler
 * lets in system administrators only, passes the three ticks to CreatePinyinCodes and returns its
 * result.
 */
#include "basedata/forms/CreatePinyinCode.h"
#include "ui_TfrmCreatePinyinCode.h"

#include "basedata/pinyin/IMCode.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/framework/Rights.h"
#include "shell/menu/FormRegistry.h"

TfrmCreatePinyinCode::TfrmCreatePinyinCode(QWidget *owner)
    : TfrmRootDialog(QStringLiteral("frmCreatePinyinCode"), owner), m_ui(std::make_unique<Ui::TfrmCreatePinyinCode>())
{
    m_ui->setupUi(this);
    chkSupplier = m_ui->chkSupplier;
    chkClient = m_ui->chkClient;
    chkGoods = m_ui->chkGoods;
    btStart = m_ui->btStart;
    connect(btStart, &QPushButton::clicked, this, [this] { btStartClick(); });
}

TfrmCreatePinyinCode::~TfrmCreatePinyinCode() = default;

int TfrmCreatePinyinCode::btStartClick()
{
    if (!IsSystemAdmin(ProAndFunc::UserCode)) {
        ShowInfo(QStringLiteral("只有系统管理员才拥有此功能！"));
        return 0;
    }
    // A database failure is reported here and does not leave the click handler; 0 therefore stands
    // for a refusal and an error as well.
    try {
        return CreatePinyinCodes(chkSupplier->isChecked(), chkClient->isChecked(), chkGoods->isChecked());
    } catch (const qdb::DbError &e) {
        ShowError(e.message());
        return 0;
    }
}

QUENDO_REGISTER_FORM(TfrmCreatePinyinCode);
