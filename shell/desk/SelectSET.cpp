/*
 * Fills four choice boxes from the database and keeps their chosen keys as defaults. One table
 * ties each box to its query, its INI key and the application variable it sets, and both the
 * filling on show and the saving on OK walk that table. A further default therefore needs a row
 * there and a box in the form, but no new code.
 */
#include "shell/desk/SelectSET.h"
#include "ui_TfrmSelectSET.h"

#include "shell/core/ProAndFunc.h"
#include "shell/menu/FormRegistry.h"

#include <QComboBox>

namespace {

struct Box {
    // A pointer to member, since the table is static and exists before any dialog does; it is
    // resolved against the dialog's own m_ui at use.
    QComboBox *Ui::TfrmSelectSET::*box;
    const char *sql, *name, *key, *iniKey;
    QString *state;
};

const Box kBoxes[] = {
    {&Ui::TfrmSelectSET::dbcmbStore, "Select StoreNo, StoreName From JBStore Where ISNull(StopFlag,0)=0", "StoreName",
     "StoreNo", "StoreNo", &ProAndFunc::DefaultStoreNo},
    {&Ui::TfrmSelectSET::dbcmbClient, "Select ClientNo, ClientName From JBClient Where ISNull(StopFlag,0)=0 ",
     "ClientName", "ClientNo", "ClientNo", &ProAndFunc::DefaultClientNo},
    {&Ui::TfrmSelectSET::dbcmbSupplier, "Select SupplierNo, SupplierName From JBSupplier Where ISNull(StopFlag,0)=0 ",
     "SupplierName", "SupplierNo", "SupplierNo", &ProAndFunc::DefaultSupplierNo},
    {&Ui::TfrmSelectSET::dbcmbRePayType, "Select AccSubjectNo, AccSubjectName From JBAccountDetail ",
     "AccSubjectName", "AccSubjectNo", "RePayTypeNo", &ProAndFunc::DefaultRePayTypeNo},
};

} // namespace

TfrmSelectSET::TfrmSelectSET(QWidget *owner)
    : TfrmRootDialog(QStringLiteral("frmSelectSET"), owner), m_ui(std::make_unique<Ui::TfrmSelectSET>())
{
    m_ui->setupUi(this);
    setWindowTitle(QStringLiteral("默认选择参数设置"));
    connect(m_ui->btOK, &QPushButton::clicked, this, [this] { btOKClick(); });
    connect(m_ui->btCancel, &QPushButton::clicked, this, [this] { setModalResult(2); });
}

TfrmSelectSET::~TfrmSelectSET() = default;

void TfrmSelectSET::FormShow()
{
    TfrmRootDialog::FormShow();
    for (const Box &b : kBoxes) {
        QComboBox *box = m_ui.get()->*b.box;
        // Clearing first keeps a second show from listing the records twice.
        box->clear();
        box->addItem(QString(), QString());
        const qdb::Result r = DMFM.PADOConnetion1.query(QLatin1String(b.sql));
        for (int i = 0; i < r.rowCount(); ++i)
            box->addItem(r.value(i, QLatin1String(b.name)).toString(), r.value(i, QLatin1String(b.key)).toString());
        const QString preset =
            ReadIniString(ProAndFunc::ConfigIniFile, QStringLiteral("Select"), QLatin1String(b.iniKey));
        // Index 0 is the blank entry, so the search starts at 1 and stops at the first match; a
        // preset that matches no key leaves 0 selected.
        int at = 0;
        for (int i = 1; i < box->count() && at == 0 && !preset.isEmpty(); ++i)
            if (box->itemData(i).toString() == preset)
                at = i;
        box->setCurrentIndex(at);
    }
}

void TfrmSelectSET::btOKClick()
{
    for (const Box &b : kBoxes) {
        QComboBox *box = m_ui.get()->*b.box;
        // A box without a selection is skipped, so its variable and INI value stay as they were;
        // the blank entry has index 0 and is saved.
        if (box->currentIndex() < 0)
            continue;
        const QString key = box->currentData().toString();
        *b.state = key;
        WriteIniString(ProAndFunc::ConfigIniFile, QStringLiteral("Select"), QLatin1String(b.iniKey), key);
    }
    setModalResult(1);
}

QUENDO_REGISTER_FORM(TfrmSelectSET);
