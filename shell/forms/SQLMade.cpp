/*
 * Fills a list of SQL texts of one type and, below it in the data flow, the column rows of
 * whichever text is current. A reload through OpenTexts closes the field rows first; moving in the
 * list reaches openFields by signal, and m_fieldsOf remembers whose rows are shown so repeated
 * signals cost nothing. Edits stay in the two data sets until btSaveClick hands both, with the
 * current key, to SaveSqlMade.
 */
#include "shell/forms/SQLMade.h"
#include "ui_TfrmSQLMade.h"

#include "platform/ui/DataControls.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/framework/ModuleMeta.h"

#include <QKeyEvent>

TfrmSQLMade::TfrmSQLMade(QWidget *parent)
    : TfrmRoot(QStringLiteral("frmSQLMade"), parent), m_ui(std::make_unique<Ui::TfrmSQLMade>())
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
    m_ui->setupUi(this);
    m_ui->cmbType->setCurrentIndex(0); // "单据"
    // The stretch factors 1 and 3 match the starting sizes 240 and 720, so the list keeps about a
    // quarter of the width when the window grows.
    m_ui->splMain->setStretchFactor(0, 1);
    m_ui->splMain->setStretchFactor(1, 3);
    m_ui->splMain->setSizes({240, 720});
    dtsTexts = new qdb::DataSet(&DMFM.PADOConnetion1, this);
    dtsTexts->setObjectName(QStringLiteral("dtsTexts"));
    dtsFields = new qdb::DataSet(&DMFM.PADOConnetion1, this);
    dtsFields->setObjectName(QStringLiteral("dtsFields"));

    // The list itself is read-only; a text is edited through the boxes bound to the same data set,
    // which follow its current row.
    m_ui->dbgTexts->setReadOnly(true);
    m_ui->dbgTexts->setDataSet(dtsTexts);
    m_ui->dbgTexts->setColumns({{QStringLiteral("Name"), QStringLiteral("名称"), 180}});
    m_ui->txtViewID->bind(dtsTexts, QStringLiteral("DataNo"));
    m_ui->txtName->bind(dtsTexts, QStringLiteral("Name"));
    m_ui->DBComboBox1->bind(dtsTexts, QStringLiteral("DataType"));
    m_ui->chkClientUse->bind(dtsTexts, QStringLiteral("ClientUseFlag"));
    m_ui->txtSql->bind(dtsTexts, QStringLiteral("DataSql"));

    qui::TDBGrid *g = m_ui->dbgFields;
    g->setReadOnly(false);
    g->setAllowAppend(true);
    g->setDataSet(dtsFields);
    g->setColumns({{QStringLiteral("SerialNo"), QStringLiteral("序号"), 50},
                   {QStringLiteral("SqFieldName"), QStringLiteral("字段名"), 120},
                   {QStringLiteral("SqCFieldName"), QStringLiteral("中文名"), 120},
                   {QStringLiteral("FieldWidth"), QStringLiteral("宽度"), 50},
                   {QStringLiteral("ReadFlag"), QStringLiteral("只读"), 45},
                   {QStringLiteral("VisibleFlag"), QStringLiteral("可见"), 45},
                   {QStringLiteral("FixFlag"), QStringLiteral("固定"), 45},
                   {QStringLiteral("KeyFlag"), QStringLiteral("主键"), 45}});

    // Connected after setCurrentIndex above, so filling the combo box loads nothing; a type change
    // before the first load is ignored too, and FormShow does that load.
    connect(m_ui->cmbType, &QComboBox::currentTextChanged, this, [this] {
        if (dtsTexts->active())
            OpenTexts(false);
    });
    connect(m_ui->btFind, &QPushButton::clicked, this, [this] { OpenTexts(true); });
    // Both a move to another row and a rebuilt list can change the current text, so both lead to
    // openFields.
    connect(dtsTexts, &qdb::DataSet::currentChanged, this, &TfrmSQLMade::openFields);
    connect(dtsTexts, &qdb::DataSet::layoutReset, this, &TfrmSQLMade::openFields);
    connect(m_ui->btAdd, &QPushButton::clicked, this, &TfrmSQLMade::btAddClick);
    connect(m_ui->btDelete, &QPushButton::clicked, this, &TfrmSQLMade::btDeleteClick);
    connect(m_ui->btDeleteLine, &QPushButton::clicked, this, &TfrmSQLMade::btDeleteLineClick);
    connect(m_ui->btSave, &QPushButton::clicked, this, &TfrmSQLMade::btSaveClick);
    connect(m_ui->btCancel, &QPushButton::clicked, this, &TfrmSQLMade::btCancelClick);
}

TfrmSQLMade::~TfrmSQLMade() = default;

void TfrmSQLMade::FormShow()
{
    // its own show handler: no rights, no log
    OpenTexts(false);
}

bool TfrmSQLMade::FormKeyDown(QKeyEvent *e)
{
    // Enter in the search box searches and is consumed here; with the focus elsewhere the key goes
    // on to the base form.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && m_ui->suiEdit1->hasFocus()) {
        OpenTexts(true);
        return true;
    }
    return TfrmRoot::FormKeyDown(e);
}

QString TfrmSQLMade::currentDataNo() const
{
    // A closed set or one without a current row gives an empty key, which callers treat as "no
    // stored text".
    if (!dtsTexts->active() || dtsTexts->recNo() < 0)
        return QString();
    return dtsTexts->value(QStringLiteral("DataNo")).toString();
}

void TfrmSQLMade::OpenTexts(bool search)
{
    // Forgetting the shown key forces openFields to read again, even when the reloaded list lands
    // on the same text as before.
    dtsFields->close();
    m_fieldsOf.clear();
    try {
        OpenSqlDataList(*dtsTexts, m_ui->cmbType->currentText().trimmed(),
                        search ? m_ui->suiEdit1->text().trimmed() : QString());
    } catch (const qdb::DbError &e) {
        ShowError(e.message());
    }
    openFields();
}

void TfrmSQLMade::openFields()
{
    // a new text has no rows yet; its rows get its key when saved
    const QString dataNo = currentDataNo();
    // The active() test matters for the empty key: after a reload m_fieldsOf is empty too, so
    // comparing keys alone would leave the field rows closed.
    if (dtsFields->active() && dataNo == m_fieldsOf)
        return;
    m_fieldsOf = dataNo;
    try {
        OpenSqlFieldRows(*dtsFields, dataNo);
    } catch (const qdb::DbError &e) {
        ShowError(e.message());
    }
}

void TfrmSQLMade::btAddClick()
{
    m_ui->txtViewID->setFocus();
    dtsTexts->append();
    // Called directly so that the previous text's column rows do not stay on show beside the new
    // one.
    openFields();
}

void TfrmSQLMade::btDeleteLineClick()
{
    if (dtsFields->active() && !dtsFields->isEmpty())
        dtsFields->deleteRecord();
}

bool TfrmSQLMade::btSaveClick()
{
    // Moves what is still in the bound boxes into the row first, so the key read next is the one
    // just typed; when that fails nothing is saved.
    if (!qui::FieldDataLink::updateRecord(dtsTexts))
        return false;
    const QString dataNo = currentDataNo();
    return SaveSqlMade(*dtsTexts, *dtsFields, dataNo);
}

void TfrmSQLMade::btDeleteClick()
{
    // A text without a key skips the delete, and the reload then replaces the list, without any
    // search narrowing.
    const QString dataNo = currentDataNo();
    if (!dataNo.isEmpty())
        DeleteSqlMade(dataNo);
    OpenTexts(false);
}

void TfrmSQLMade::btCancelClick()
{
    for (qdb::DataSet *ds : {dtsTexts, dtsFields})
        if (ds->active()) {
            // The edit in progress is dropped before the changes already held in the set; closed
            // sets are skipped.
            ds->cancel();
            ds->cancelUpdates();
        }
    Close();
}
