/*
 * Checks, saves and deletes the definitions of user reports, which are spread over several XT
 * tables, and provides the list window and the editor window for them. The list makes the editor
 * with itself as owner and hands the key of a deleted row to the delete function. A save in the
 * editor first tests the entries and the SQL text, then writes the text, module and columns in one
 * transaction, and finally tells the owner to refresh. The DataType value and module group 2019
 * mark the rows that belong to user reports, so the filter, save and delete must agree on them.
 */
#include "reports/user/Definitions.h"
#include "ui_TfrmUDeReportEdit.h"

#include "platform/db/DataSet.h"
#include "platform/db/Dialect.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataControls.h"
#include "reports/user/Conditions.h"
#include "reports/user/ConfinedRunner.h"
#include "reports/user/Numbering.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/forms/DataChanges.h"
#include "shell/framework/DrawnValues.h"
#include "shell/framework/Rights.h"
#include "shell/menu/FormRegistry.h"

#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>

namespace udr {

QString CheckReportSql(qdb::Connection &c, const QString &sql)
{
    const QString prefix = QStringLiteral("SQL语句有误：");
    // Counted locally first, so a text with no place or with several is refused without asking the
    // server.
    const qsizetype places = qdb::placeholderPositions(sql).size();
    if (places != 1)
        return prefix + (places == 0 ? QStringLiteral("缺少条件位置%s") : QStringLiteral("条件位置%s只能有一个"));
    try {
        Describe(c, sql);
    } catch (const RunError &e) {
        QString why = e.message();
        // Drops the runner's own lead-in so that the operator reads one prefix, not two:
        // "报表查询失败：X" comes out as "SQL语句有误：X".
        if (why.startsWith(QString::fromUtf8(kFailed)))
            why = why.mid(QString::fromUtf8(kFailed).size());
        return prefix + why;
    }
    return QString();
}

void SaveUDReportModule(qdb::Connection &c, const QString &dataNo, const QString &name)
{
    // A null id means the report has no module row yet. Only then is a ModuleId drawn, as the
    // largest plus one, so the caller must already hold XTModule against other saves.
    const QVariant id = c.scalar(QStringLiteral("select ModuleId from XTModule where ModuleNo = $1 and GroupNo = 2019"), {dataNo});
    if (!id.isNull())
        c.execute(QStringLiteral("update XTModule set GroupNo = 2019, ModuleNo = $1, ModuleName = $2 where ModuleId = $3"),
                  {dataNo, name, id});
    else
        c.execute(QStringLiteral("insert into XTModule (ModuleId, GroupNo, ModuleNo, ModuleName, IsMain) values ($1, 2019, $2, $3, 1)"),
                  {NewUDReportModuleId(c), dataNo, name});
}

// Opens no transaction of its own. The rights go first because their subquery finds the ModuleId
// through the XTModule row, which the loop below removes. Numbers do come back: with 20197 the
// largest, deleting it leaves 20196, and the next report gets 20197 again.
void DeleteUDReport(qdb::Connection &c, const QString &dataNo)
{
    // the rights of the report's module go with it: the next report may get its ModuleId
    c.execute(QStringLiteral("delete from XTOPRight where ModuleId in"
                             " (select ModuleId from XTModule where GroupNo = 2019 and ModuleNo = $1)"),
              {dataNo});
    // Each statement takes the report's number as its single parameter. The DataType condition
    // keeps the XTSqlData delete to user reports.
    for (const char *sql : {"delete from XTFCondition where ModuleNo = $1", "delete from XTJDQry where ModuleId = $1",
                            "delete from XTSqlField where DataNo = $1",
                            "delete from XTSqlData where DataNo = $1 and DataType = '自定义报表'",
                            "delete from XTModule where GroupNo = 2019 and ModuleNo = $1",
                            "delete from XTReport where ModuleNo = $1"})
        c.execute(QString::fromUtf8(sql), {dataNo});
}

} // namespace udr

// ================================================================ the editor of one report

TfrmUDeReportEdit::TfrmUDeReportEdit(QWidget *owner)
    : TfrmRootSet(QStringLiteral("frmUDeReportEdit"), owner), m_ui(std::make_unique<Ui::TfrmUDeReportEdit>())
{
    SetUpBody(*m_ui);
    suichkContinue->setVisible(false);
    DBGrid1 = m_ui->DBGrid1;
    dtsDetail = new qdb::DataSet(&DMFM.PADOConnetion1, this);
    dtsDetail->setObjectName(QStringLiteral("dtsDetail"));
    // Starting values of an added row, so that one where only the names are typed still has a
    // width and a sum flag.
    dtsDetail->onNewRecord = [](qdb::DataSet &ds) {
        ds.setValue(QStringLiteral("FieldWidth"), 80);
        ds.setValue(QStringLiteral("SumFlag"), 0);
    };
    DBGrid1->setDataSet(dtsDetail);
    DBGrid1->setAllowAppend(true);
    markEditControl(m_ui->btAddColumn);
    markEditControl(m_ui->btDeleteColumn);
    connect(m_ui->btAddColumn, &QPushButton::clicked, this, [this] {
        // The detail set is opened in IniForm and closed again after a save, hence the test before
        // a row is added.
        if (dtsDetail->active())
            dtsDetail->append();
        DBGrid1->setFocus();
    });
    connect(m_ui->btDeleteColumn, &QPushButton::clicked, this, [this] {
        if (dtsDetail->active() && !dtsDetail->isEmpty())
            dtsDetail->deleteRecord();
    });
}

TfrmUDeReportEdit::~TfrmUDeReportEdit() = default;

void TfrmUDeReportEdit::IniForm()
{
    TfrmRootSet::IniForm();
    if (intEdit == 1)
        EditRecord();
    const QString dataNo = dtsBaseInfo->isEmpty() ? QString() : dtsBaseInfo->value(QStringLiteral("DataNo")).toString();
    dtsDetail->close();
    dtsDetail->open(QStringLiteral("select * from XTSqlField where DataNo = $1 order by SerialNo"), {dataNo});
    DBGrid1->setColumns({{QStringLiteral("SqFieldName"), QStringLiteral("字段名"), 140},
                         {QStringLiteral("SqCFieldName"), QStringLiteral("中文名"), 140},
                         {QStringLiteral("FieldWidth"), QStringLiteral("宽度"), 60},
                         {QStringLiteral("SumFlag"), QStringLiteral("可合计"), 60, true, false, 0, {}, false, true}});
    // the editor opens as wide as its grid's columns, all of them in sight
    int wide = 2 * DBGrid1->frameWidth() + DBGrid1->verticalScrollBar()->sizeHint().width() +
               std::max(DBGrid1->verticalHeader()->sizeHint().width(), DBGrid1->verticalHeader()->minimumWidth());
    // Adds the columns to the frame, scroll bar and row header counted above. Given as 140, 140,
    // 60 and 60, they bring 400 if the grid keeps those widths.
    for (int i = 0; i < DBGrid1->columnCount(); ++i)
        wide += DBGrid1->columnWidth(i);
    DBGrid1->setMinimumWidth(wide);
    DBGrid1->setReadOnly(intEdit == 3);
    m_ui->txtViewID->setEnabled(false);
}

void TfrmUDeReportEdit::suibtSaveClick()
{
    qdb::DataSet &ds = *dtsBaseInfo;
    // Mode 3 is read-only. In the other modes updateRecord must succeed before the values of ds
    // are read below.
    if (intEdit == 3 || !ds.active() || !qui::FieldDataLink::updateRecord(&ds))
        return;
    // Posts a grid row still being edited, so that the loop below reads its values.
    if (dtsDetail->state() != qdb::DataSet::Browse)
        dtsDetail->post();
    const QString name = ds.isEmpty() ? QString() : ds.value(QStringLiteral("Name")).toString().trimmed();
    const QString sql = ds.isEmpty() ? QString() : ds.value(QStringLiteral("DataSql")).toString();
    struct Column {
        QVariant field, caption, width, sum;
    };
    QList<Column> columns;
    // Copies the rows out of the grid's set; the save writes from this copy. Rows with a blank
    // field name are dropped and a null SumFlag becomes 0, so rows "a", "" and "b" give two
    // columns, numbered 1 and 2.
    for (int r = 0; r < dtsDetail->recordCount(); ++r) {
        auto v = [&](const char *f) { return dtsDetail->valueAt(r, dtsDetail->fieldIndex(QLatin1String(f))); };
        if (!v("SqFieldName").toString().trimmed().isEmpty())
            columns.push_back({v("SqFieldName").toString().trimmed(), v("SqCFieldName"), v("FieldWidth"),
                               v("SumFlag").isNull() ? QVariant(0) : v("SumFlag")});
    }
    if (name.isEmpty()) {
        ShowInfo(QStringLiteral("模块名称不能为空"));
        m_ui->txtName->setFocus();
        return;
    }
    if (sql.trimmed().isEmpty()) {
        ShowInfo(QStringLiteral("SQL语句名称不能为空"));
        m_ui->txtSql->setFocus();
        return;
    }
    if (columns.isEmpty()) {
        ShowInfo(QStringLiteral("显示列设置不能为空"));
        return;
    }
    qdb::Connection &c = DMFM.PADOConnetion1;
    // Stays ahead of the transaction, because Describe must not run inside an open one.
    if (const QString why = udr::CheckReportSql(c, sql); !why.isEmpty()) {
        ShowInfo(why);
        m_ui->txtSql->setFocus();
        return;
    }
    try {
        qdb::inTransaction(c, [&] {
            // Both new numbers are the largest in use plus one, DataNo from XTSqlData and ModuleId
            // from XTModule. Two saves drawing at once could otherwise get the same number, so the
            // tables are held before either is read.
            fw::HoldTablesForDrawing(c, {QStringLiteral("XTSqlData"), QStringLiteral("XTModule")});
            EditRecord();
            // Drawn on each attempt, so a retry after a failed save does not rely on the earlier
            // number. It must precede the module and column writes, which use it.
            if (intEdit == 1)
                ds.setValue(QStringLiteral("DataNo"), udr::NewUDReportDataNo(c));
            ds.setValue(QStringLiteral("DataType"), QStringLiteral("自定义报表"));
            const QString dataNo = ds.value(QStringLiteral("DataNo")).toString();
            udr::SaveUDReportModule(c, dataNo, name);
            ds.post();
            // Given the same connection, so the report's row is written within this transaction.
            ds.applyUpdates(&c);
            // the columns as the grid shows them, numbered 1..n
            c.execute(QStringLiteral("delete from XTSqlField where DataNo = $1"), {dataNo});
            // The old rows are deleted and all are inserted afresh, which leaves no gaps in
            // SerialNo. Caption ($4) and width ($5) each fill two fields, the plain one and its
            // client counterpart.
            int serial = 0;
            for (const Column &col : std::as_const(columns))
                c.execute(QStringLiteral("insert into XTSqlField (DataNo, SerialNo, SqFieldName, SqCFieldName, FieldWidth,"
                                         " VisibleFlag, ReadFlag, FixFlag, CClientName, ClientWidth, ClientVisibleFlag, SumFlag)"
                                         " values ($1, $2, $3, $4, $5, 1, 1, 0, $4, $5, 1, $6)"),
                          {dataNo, ++serial, col.field, col.caption, col.width, col.sum});
        });
    } catch (const qdb::DbError &e) {
        // The record was perhaps already posted when the error came, so it is put back into
        // editing and the operator can correct it and save again.
        EditRecord();
        ShowError(QStringLiteral("保存失败,原因：") + e.message());
        return;
    }
    dtsDetail->close();
    // Reached only once the transaction has succeeded. The owner is the list that made this
    // editor.
    qui::SendMessage(Owner(), qui::WM_REFRESHDATA, 0, 0);
    DataChanges::tableChanged(QStringLiteral("XTSqlData"), this);
    WriteLog(ProAndFunc::UserName, (intEdit == 1 ? QStringLiteral("新增完毕") : QStringLiteral("修改完毕")) + strModuleCName);
    ShowInfo(QStringLiteral("保存成功"));
    Close();
}

// ================================================================ the list of reports

TfrmUDeReport::TfrmUDeReport(QWidget *parent) : TfrmRootBaseInfo(QStringLiteral("frmUDeReport"), parent)
{
    setWindowTitle(QStringLiteral("自定义报表"));
    strMDataSQL = QStringLiteral("SQLUDeReport");
    // Must match the DataType the editor writes, or a saved report would not appear in the list.
    strWhere = QStringLiteral(" DataType='自定义报表' ");
    strMTableName = QStringLiteral("XTSqlData");
    strBTableKey = QStringLiteral("DataNo");
    setEditorFactory([this] { return new TfrmUDeReportEdit(this); });
    setDeleteStep([](const QVariant &key) { udr::DeleteUDReport(DMFM.PADOConnetion1, key.toString()); });
    // the condition lists take the places of save and cancel
    auto *simple = new QAction(QStringLiteral("设置简单查询"), this);
    simple->setObjectName(QStringLiteral("actSimpleQuery"));
    auto *advanced = new QAction(QStringLiteral("设置高级查询"), this);
    advanced->setObjectName(QStringLiteral("actAdvancedQuery"));
    // plain buttons: a tool button holding the action it replaced would offer it on a drop-down arrow
    suitbCancel->removeAction(bCancel);
    // The old actions are removed before the new default ones are set.
    suitbSave->removeAction(bSave);
    suitbCancel->setDefaultAction(simple);
    suitbSave->setDefaultAction(advanced);
    connect(simple, &QAction::triggered, this, &TfrmUDeReport::suitbCancelClick);
    connect(advanced, &QAction::triggered, this, &TfrmUDeReport::suitbSaveClick);
}

void TfrmUDeReport::FormShow()
{
    TfrmRootBaseInfo::FormShow();
    // Set after the base class's own show step, so that these two buttons are visible whatever it
    // decided.
    suitbSave->setVisible(true);
    suitbCancel->setVisible(true);
    if (!IsSystemAdmin(ProAndFunc::UserCode)) {
        ShowInfo(QStringLiteral("对不起，只有系统管理员才拥有此权限！"));
        CloseLater();
    }
}

namespace {

// Looks the window up by name and makes one only when none is open. The name must therefore be the
// one List registers for itself, or each click would make another window.
template <class List>
void showConditionList(QWidget *owner, const char *name)
{
    QWidget *w = FindOpenForm(QLatin1String(name));
    if (!w) {
        auto *list = new List(owner);
        list->Show();
        w = list;
    }
    ShowModuleWindow(w, owner);
}

} // namespace

// Despite the handler names, nothing is cancelled or saved here: the two buttons carry the query
// actions set in the constructor.
void TfrmUDeReport::suitbCancelClick() { showConditionList<TfrmJDQueryInfo>(this, "frmJDQueryInfo"); }

void TfrmUDeReport::suitbSaveClick() { showConditionList<TfrmXTFConditionInfo>(this, "frmXTFConditionInfo"); }

QUENDO_REGISTER_FORM(TfrmUDeReport);
QUENDO_REGISTER_FORM(TfrmUDeReportEdit);
