/*
 * Shows user-log rows in a sortable, read-only grid and lets the operator narrow or delete them.
 * One dataset, dtsLog, carries everything: the constructor binds the grid to it, FormShow opens
 * it, and the two buttons query it again or delete through it. Database errors raised by the
 * buttons end in a message here.
 */
#include "shell/forms/SystemLog.h"
#include "ui_TfrmSystemLog.h"

#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/core/SaveErrors.h"
#include "shell/framework/UserLog.h"

TfrmSystemLog::TfrmSystemLog(QWidget *parent)
    : TfrmRootSui(QStringLiteral("frmSystemLog"), parent), m_ui(std::make_unique<Ui::TfrmSystemLog>())
{
    m_ui->setupUi(this);
    dtsLog = new qdb::DataSet(&DMFM.PADOConnetion1, this);
    dtsLog->setObjectName(QStringLiteral("dtsLog"));
    // the default range is today on the workstation's clock
    m_ui->dtStart->setValue(QDate::currentDate());
    m_ui->dtEnd->setValue(QDate::currentDate());
    qui::TDBGrid *g = m_ui->gdSystemLog;
    g->setReadOnly(true);
    g->setDataSet(dtsLog);
    g->setColumns({{QStringLiteral("ActionDate"), QStringLiteral("发生时间"), 140},
                   {QStringLiteral("Computer"), QStringLiteral("计算机名"), 110},
                   {QStringLiteral("UserNo"), QStringLiteral("用户登陆名"), 100},
                   {QStringLiteral("ActionContent"), QStringLiteral("操作过程描述"), 380}});
    g->setAutoSortMarking(true);
    g->setMultiSortMarking(true);
    g->setFindDialogEnabled(true);
    DrawRowNoTitle(g);
    connect(m_ui->btQuery, &QPushButton::clicked, this, &TfrmSystemLog::btQueryClick);
    connect(m_ui->btClear, &QPushButton::clicked, this, &TfrmSystemLog::btClearClick);
    // Set before FormShow opens the dataset, so the first list is formatted too; a result without
    // ActionDate is left as it is.
    dtsLog->afterOpen = [](qdb::DataSet &ds) {
        if (qdb::Field *f = ds.findField(QStringLiteral("ActionDate")))
            f->displayFormat = QStringLiteral("yyyy-MM-dd hh:nn:ss");
    };
}

// Defined here because the unique_ptr must see the complete Ui class, which the header only
// forward-declares.
TfrmSystemLog::~TfrmSystemLog() = default;

void TfrmSystemLog::FormShow()
{
    // the base steps (rights, opening log) first: the list shows its own entry
    TfrmRootSui::FormShow();
    OpenUserLog(*dtsLog);
}

void TfrmSystemLog::btQueryClick()
{
    UserLogFilter f;
    f.from = m_ui->dtStart->value();
    f.to = m_ui->dtEnd->value();
    f.computer = m_ui->txtComputer->text();
    f.content = m_ui->txtContent->text();
    f.userName = m_ui->txtUser->text();
    try {
        QueryUserLog(*dtsLog, f);
    } catch (const qdb::DbError &e) {
        if (!TellConnectionLost(e))
            ShowError(e.message());
    }
}

void TfrmSystemLog::btClearClick()
{
    if (!dtsLog->active())
        return;
    try {
        // Only the dataset is passed: conditions typed since the last query do not change what is
        // deleted.
        DeleteShownUserLog(*dtsLog);
    } catch (const qdb::DbError &e) {
        ShowError(e.message());
    }
}
