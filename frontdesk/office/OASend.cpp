/*
 * Sends one text to several operators by moving rows between two lists held in memory and
 * inserting one record for each row on the right. LoadOperators fills the left list and empties
 * the right one, on showing and after a successful send. Buttons and double clicks end in MoveDts,
 * which copies a row and then deletes it from its source, so an operator stands in one list at a
 * time. The send takes its recipients from the right list alone.
 */
#include "frontdesk/office/OASend.h"
#include "ui_TfrmOASend.h"

#include "platform/ui/DBGrid.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/core/SaveErrors.h"
#include "shell/menu/FormRegistry.h"

#include <QKeyEvent>

namespace {

// The same names create the columns, load them and move them between the lists. A field added here
// has to be in the select of LoadOperators too.
const char *const kUserFields[] = {"UserNo", "UserCode", "UserName"};

// A list of operators made in the window, shown as "操作员编号" and "操作员名称".
qdb::DataSet *operatorList(QObject *parent, qui::TDBGrid *grid, const char *name)
{
    auto *ds = new qdb::DataSet(parent);
    ds->setObjectName(QLatin1String(name));
    for (const char *f : kUserFields)
        ds->addField(QLatin1String(f), qdb::FieldType::String);
    ds->createDataSet();
    grid->setDataSet(ds);
    // UserNo has no column in the grid but stays in the row, since the insert uses it as the
    // receiver's ID.
    grid->setColumns({{QStringLiteral("UserCode"), QStringLiteral("操作员编号"), 90},
                      {QStringLiteral("UserName"), QStringLiteral("操作员名称"), 120}});
    grid->setReadOnly(true);
    return ds;
}

} // namespace

TfrmOASend::TfrmOASend(QWidget *owner)
    : TfrmRootDialog(QStringLiteral("frmOASend"), owner), m_ui(std::make_unique<Ui::TfrmOASend>())
{
    m_ui->setupUi(this);
    dtsOperator = operatorList(this, m_ui->dbgOperator, "dtsOperator");
    dtsReceiver = operatorList(this, m_ui->dbgReceiver, "dtsReceiver");
    connect(m_ui->btRight, &QPushButton::clicked, this, [this] { MoveDts(*dtsOperator, *dtsReceiver); });
    connect(m_ui->btAllRight, &QPushButton::clicked, this, [this] { MoveAll(*dtsOperator, *dtsReceiver); });
    connect(m_ui->btLeft, &QPushButton::clicked, this, [this] { MoveDts(*dtsReceiver, *dtsOperator); });
    connect(m_ui->btAllLeft, &QPushButton::clicked, this, [this] { MoveAll(*dtsReceiver, *dtsOperator); });
    connect(m_ui->dbgOperator, &QAbstractItemView::doubleClicked, this, [this] { MoveDts(*dtsOperator, *dtsReceiver); });
    connect(m_ui->dbgReceiver, &QAbstractItemView::doubleClicked, this, [this] { MoveDts(*dtsReceiver, *dtsOperator); });
    connect(m_ui->suiButton1, &QPushButton::clicked, this, [this] { suiButton1Click(); });
    connect(m_ui->suiButton2, &QPushButton::clicked, this, [this] { Close(); });
}

TfrmOASend::~TfrmOASend() = default;

void TfrmOASend::FormShow()
{
    TfrmRootDialog::FormShow();
    LoadOperators();
}

void TfrmOASend::LoadOperators()
{
    // Read before the lists are touched, so a query that throws leaves both as they were.
    const qdb::Result r = DMFM.PADOConnetion1.query(
        QStringLiteral("select UserNo, UserCode, UserName from JBUser order by UserCode"));
    for (qdb::DataSet *ds : {dtsOperator, dtsReceiver}) {
        ds->disableControls();
        // Creating the set anew empties it. Nothing is added to dtsReceiver afterwards, and that
        // clears the recipients.
        ds->createDataSet();
    }
    for (int i = 0; i < r.rowCount(); ++i) {
        dtsOperator->append();
        for (const char *f : kUserFields)
            dtsOperator->setValue(QLatin1String(f), r.value(i, QLatin1String(f)));
        dtsOperator->post();
    }
    dtsOperator->first();
    for (qdb::DataSet *ds : {dtsOperator, dtsReceiver})
        ds->enableControls();
}

void TfrmOASend::MoveDts(qdb::DataSet &source, qdb::DataSet &destination)
{
    if (!source.active() || source.isEmpty() || source.recNo() < 0)
        return;
    destination.append();
    for (const char *f : kUserFields)
        destination.setValue(QLatin1String(f), source.value(QLatin1String(f)));
    destination.post();
    // Deleted last, because the values above are read from the current row of source.
    source.deleteRecord();
}

void TfrmOASend::MoveAll(qdb::DataSet &source, qdb::DataSet &destination)
{
    source.disableControls();
    destination.disableControls();
    // Takes the first row until none is left, so a deletion cannot make the loop skip one. A, B
    // and C arrive in that order, and the loop ends on the empty source.
    for (source.first(); !source.isEmpty(); source.first())
        MoveDts(source, destination);
    source.enableControls();
    destination.enableControls();
}

bool TfrmOASend::suiButton1Click()
{
    const QString text = m_ui->EdtMsg->toPlainText();
    // Only the test trims; the text is stored as it was typed. An empty subject is let through.
    if (text.trimmed().isEmpty()) {
        ShowInfo(QStringLiteral("请输入发送内容!"));
        m_ui->EdtMsg->setFocus();
        return false;
    }
    if (dtsReceiver->isEmpty()) {
        ShowInfo(QStringLiteral("请选择信息接收人员!"));
        return false;
    }
    // one time for every recipient, to the second
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime sendTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()));
    const QString subject = m_ui->EdtSubject->text();
    qdb::Connection &conn = DMFM.PADOConnetion1;
    try {
        qdb::inTransaction(conn, [&] {
            // Reads by row index, so the cursor of the list does not move while sending. With
            // three recipients, a failure on the third insert also undoes the first two.
            for (int r = 0; r < dtsReceiver->recordCount(); ++r)
                conn.execute(QStringLiteral("insert into FZOAInfo(SendOperaterID,ReceiveOperaterID,SendTime,SendSubject,"
                                            "SendMsg,Flag) values(?,?,?,?,?,0)"),
                             {ProAndFunc::UserNo, dtsReceiver->valueAt(r, dtsReceiver->fieldIndex(QStringLiteral("UserNo"))),
                              sendTime, subject, text});
        });
    } catch (const qdb::DbError &e) {
        // Lists and text are left as they are here, so the operator can send again without
        // choosing anew.
        SaveErrorReport how;
        how.refusedPrefix = QStringLiteral("OA发送失败！原因：");
        ReportSaveError(e, how);
        return false;
    }
    ShowInfo(QStringLiteral("OA发送成功!"));
    LoadOperators();
    m_ui->EdtSubject->clear();
    m_ui->EdtMsg->clear();
    return true;
}

bool TfrmOASend::FormKeyDown(QKeyEvent *e)
{
    // Return and the keypad's Enter are different keys in Qt, so both are tested. The key counts
    // as handled even when the send was refused, which keeps it from the text box.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && (e->modifiers() & Qt::ControlModifier) &&
        focusWidget() == m_ui->EdtMsg) {
        suiButton1Click();
        return true;
    }
    return TfrmRootDialog::FormKeyDown(e);
}

QUENDO_REGISTER_FORM(TfrmOASend);
