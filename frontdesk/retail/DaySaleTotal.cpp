/*
 * Two dialogs over the functions of DayClose.h. The first hands the program's connection and the
 * user's settings to the close or the data check and turns their callbacks and messages into a
 * progress bar and boxes. Both run inside the click handler, so the bar has to be shown, drawn and
 * hidden by hand, also when an exception passes through. If the check reports a possible
 * shortfall, the first dialog opens the second modally; that one runs its own query when shown and
 * can export the grid.
 */
#include "frontdesk/retail/DaySaleTotal.h"
#include "ui_TfrmQTDaySale_Total.h"
#include "ui_TfrmQTSaleCheck.h"

#include "frontdesk/retail/DayClose.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DBGrid.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/forms/FormServices.h"
#include "shell/menu/FormRegistry.h"

TfrmQTDaySale_Total::TfrmQTDaySale_Total(QWidget *owner)
    : TfrmRootDialog(QStringLiteral("frmQTDaySale_Total"), owner), m_ui(std::make_unique<Ui::TfrmQTDaySale_Total>())
{
    m_ui->setupUi(this);
    m_ui->pgbBackup->setVisible(false);
    connect(m_ui->suiButton1, &QPushButton::clicked, this, &TfrmQTDaySale_Total::suiButton1Click);
    connect(m_ui->suiButton2, &QPushButton::clicked, this, &TfrmQTDaySale_Total::suiButton2Click);
}

TfrmQTDaySale_Total::~TfrmQTDaySale_Total() = default;

void TfrmQTDaySale_Total::showProgress(int position)
{
    m_ui->pgbBackup->setVisible(true);
    m_ui->pgbBackup->setValue(position);
    // Draws at once instead of waiting for the event loop, which gets its turn only after the
    // click handler has returned.
    m_ui->pgbBackup->repaint();
}

void TfrmQTDaySale_Total::suiButton1Click()
{
    retail::DayCloseRun run;
    run.minusStorage = ProAndFunc::MinusStorage;
    run.userName = ProAndFunc::UserName;
    run.unattended = ProAndFunc::AutoRunFlag == 1;
    run.progress = [this](int p) { showProgress(p); };
    run.message = [this](const QString &text, retail::DayCloseNote note) {
        // A box should not stand over a half-filled bar. If the close goes on after the message,
        // the next progress call shows the bar again through showProgress.
        m_ui->pgbBackup->setVisible(false);
        if (note == retail::DayCloseNote::Failure)
            ShowError(text);
        else if (note == retail::DayCloseNote::LeftOpen)
            ShowWarning(text);
        else
            ShowInfo(text);
    };
    retail::DayCloseOutcome outcome = retail::DayCloseOutcome::Nothing;
    try {
        outcome = retail::RunDayClose(DMFM.PADOConnetion1, run);
    } catch (...) {
        // A failure of the marking steps arrives here as an exception; the hiding below would be
        // skipped, so the bar goes before the exception travels on.
        m_ui->pgbBackup->setVisible(false);
        throw;
    }
    m_ui->pgbBackup->setVisible(false);
    // the day is closed: the dialog goes, so that no stray Enter on its
    // default button runs the close again
    if (outcome == retail::DayCloseOutcome::Closed)
        Close();
}

void TfrmQTDaySale_Total::suiButton2Click()
{
    // CheckSales returns plain texts, so this message is recognised by its exact wording. Changing
    // it on one side only would keep the shortfall list from opening.
    const QString shortfall = QStringLiteral("系统在检查库存时发生错误！某些商品可能产生负库存！");
    QStringList messages;
    try {
        messages = retail::CheckSales(DMFM.PADOConnetion1, ProAndFunc::MinusStorage,
                                      [this](int p) { showProgress(p); });
    } catch (...) {
        m_ui->pgbBackup->setVisible(false);
        throw;
    }
    for (const QString &m : messages) {
        // The closing message and the one for no data take the bar away before their box; during
        // the other messages it stays.
        if (m == QStringLiteral("数据检查完毕！") || m.startsWith(QStringLiteral("没有汇总")))
            m_ui->pgbBackup->setVisible(false);
        ShowInfo(m);
        if (m == shortfall) {
            // Modal, so the remaining messages wait until the list is closed.
            TfrmQTSaleCheck check(this);
            FormServices::RunModal(check);
        }
    }
    m_ui->pgbBackup->setVisible(false);
}

TfrmQTSaleCheck::TfrmQTSaleCheck(QWidget *owner)
    : TfrmRootDialog(QStringLiteral("frmQTSaleCheck"), owner), m_ui(std::make_unique<Ui::TfrmQTSaleCheck>())
{
    m_ui->setupUi(this);
    DBGridEh1 = m_ui->DBGridEh1;
    dtsQTSaleCheck = new qdb::DataSet(&DMFM.PADOConnetion1, this);
    dtsQTSaleCheck->setObjectName(QStringLiteral("dtsQTSaleCheck"));
    DBGridEh1->setReadOnly(true);
    connect(m_ui->suiButton1, &QPushButton::clicked, this, &TfrmQTSaleCheck::suiButton1Click);
    connect(m_ui->suiButton2, &QPushButton::clicked, this, [this] { Close(); });
}

TfrmQTSaleCheck::~TfrmQTSaleCheck() = default;

void TfrmQTSaleCheck::FormShow()
{
    TfrmRootDialog::FormShow();
    dtsQTSaleCheck->close();
    // With true the list includes goods that keep no stock. A pair with 5 sold and 3 in stock
    // appears with Quantity -2.
    dtsQTSaleCheck->open(retail::ShortfallSql(true));
    DBGridEh1->setDataSet(dtsQTSaleCheck);
    const auto col = [](const char *field, const char *caption, int width, bool visible = true) {
        qui::GridColumn c;
        c.fieldName = QLatin1String(field);
        c.caption = QString::fromUtf8(caption);
        c.width = width;
        c.visible = visible;
        c.readOnly = true;
        return c;
    };
    DBGridEh1->setColumns({col("StoreCode", "仓库编号", 80, false), col("StoreName", "仓库名称", 110),
                           col("GoodsCode", "商品编号", 90), col("GoodsName", "商品名称", 160),
                           col("Model", "规格", 80), col("BaseUnit", "单位", 50),
                           col("QTQuantity", "零售数量", 80), col("STQuantity", "库存数量", 80),
                           col("Quantity", "合计数量", 80)});
}

void TfrmQTSaleCheck::suiButton1Click()
{
    const QString file = FormServices::AskXlsFileName(this, QStringLiteral("导出数据"));
    if (file.isEmpty())
        return;
    FormServices::ExportGridToXls(*DBGridEh1, file);
}

QUENDO_REGISTER_FORM(TfrmQTDaySale_Total);
QUENDO_REGISTER_FORM(TfrmQTSaleCheck);
