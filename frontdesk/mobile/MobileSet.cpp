/*
 * Edits one settings row in a dialog. Three fields are bound to their controls through the
 * dataset; three combo boxes are not, so FormShow loads them by index and suibtSaveClick copies
 * them back, both by way of kChoices. FormShow opens the dataset, so a save relies on the dialog
 * having been shown.
 */
#include "frontdesk/mobile/MobileSet.h"
#include "ui_TfrmMobileSet.h"

#include "platform/ui/DataControls.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/menu/FormRegistry.h"

namespace {
// the choices shown as lists: field and list
struct Choice {
    const char *field;
    QComboBox *Ui::TfrmMobileSet::*combo;
};
// The row stores the position of the entry in its combo box, not its text: the third entry is
// stored as 2. Reordering the entries in the form would change what a stored row means.
const Choice kChoices[] = {{"ChartMonth", &Ui::TfrmMobileSet::cmbChartMonth},
                           {"ChartQuantityTotal", &Ui::TfrmMobileSet::cmbChartQuantityTotal},
                           {"ChartBar", &Ui::TfrmMobileSet::cmbChartBar}};
} // namespace

TfrmMobileSet::TfrmMobileSet(QWidget *owner)
    : TfrmRootDialog(QStringLiteral("frmMobileSet"), owner), m_ui(std::make_unique<Ui::TfrmMobileSet>())
{
    m_ui->setupUi(this);
    dtsMBSet = new qdb::DataSet(&DMFM.PADOConnetion1, this);
    dtsMBSet->setObjectName(QStringLiteral("dtsMBSet"));
    m_ui->edtRptLines->bind(dtsMBSet, QStringLiteral("RptLines"));
    m_ui->edtAddGoodsCount->bind(dtsMBSet, QStringLiteral("AddGoodsCount"));
    m_ui->chkChart3D->bind(dtsMBSet, QStringLiteral("Chart3D"));
    connect(m_ui->suibtSave, &QPushButton::clicked, this, &TfrmMobileSet::suibtSaveClick);
    connect(m_ui->suibtCancel, &QPushButton::clicked, this, [this] { Close(); });
}

TfrmMobileSet::~TfrmMobileSet() = default;

void TfrmMobileSet::FormShow()
{
    TfrmRootDialog::FormShow();
    dtsMBSet->open(QStringLiteral("Select* From MB_SysSet"));
    for (const Choice &c : kChoices)
        (m_ui.get()->*c.combo)
            ->setCurrentIndex(dtsMBSet->isEmpty() ? 0 : dtsMBSet->value(QString::fromLatin1(c.field)).toInt());
}

bool TfrmMobileSet::suibtSaveClick()
{
    qdb::Connection &conn = DMFM.PADOConnetion1;
    // what is typed but not yet written goes in with the rest; a value
    // refused has been told and waits for correction
    if (!qui::FieldDataLink::updateRecord(dtsMBSet))
        return false;
    try {
        qdb::inTransaction(conn, [&] {
            // Without a row the save inserts one. An existing row is put into edit from Browse
            // alone, because typing in a bound control may have started the edit already.
            if (dtsMBSet->isEmpty())
                dtsMBSet->append();
            else if (dtsMBSet->state() == qdb::DataSet::Browse)
                dtsMBSet->edit();
            for (const Choice &c : kChoices)
                dtsMBSet->setValue(QString::fromLatin1(c.field), (m_ui.get()->*c.combo)->currentIndex());
            dtsMBSet->post();
            // Goes over the connection the transaction runs on, so the write belongs to it.
            dtsMBSet->applyUpdates(&conn);
        });
    } catch (const std::exception &) {
        ShowError(QStringLiteral("保存失败"));
        return false;
    }
    Close();
    return true;
}

QUENDO_REGISTER_FORM(TfrmMobileSet);
