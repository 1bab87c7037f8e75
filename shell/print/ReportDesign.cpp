/*
 * Manages the print templates of one module as rows of XTReport. The data set dtsRept holds the
 * rows; actions that change one post it and send it on at once through writeRows. For editing, the
 * bytes of the Report field become a Template, go to the modal designer and return through
 * frDesigner1SaveReport into the current row. The small dialogs leave their answer in a public
 * string that the caller reads after RunModal, where empty means no answer. The module number has
 * to be set before IniForm, because the query is bound to it.
 */
#include "shell/print/ReportDesign.h"
#include "ui_TfrmRepNameInPut.h"
#include "ui_TfrmReportDesign.h"
#include "ui_TfrmReptModel.h"
#include "ui_TfrmUpdateRptName.h"

#include "platform/report/Engine.h"
#include "platform/ui/DBGrid.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/forms/FormServices.h"
#include "shell/print/ReportDesigner.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

const QString kFrfFilter = QStringLiteral("打印报表(*.frf)");

// Shared by the manager and the model picker so that both lists look alike. The column SysDefault
// is computed by the query in OpenModuleTemplates, so a set shown in this grid has to be opened
// there. The grid is read-only: changes go through the buttons and their checks.
void setUpTemplateGrid(qui::TDBGrid *grid, qdb::DataSet *ds)
{
    grid->setDataSet(ds);
    grid->setReadOnly(true);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setColumns({{QStringLiteral("ReportName"), QStringLiteral("报表名称"), 260},
                      {QStringLiteral("SysDefault"), QStringLiteral("是否系统默认"), 100}});
}

} // namespace

// Closes the set first, so it can be called on one that is already open. XTReport and its key
// ReportNo are named for writing back, since the select list also carries the computed column
// SysDefault, which is no field of the table.
void OpenModuleTemplates(qdb::DataSet &ds, const QString &ModuleNo)
{
    ds.close();
    ds.setConnection(&DMFM.PADOConnetion1);
    ds.setUpdateTable(QStringLiteral("XTReport"), {QStringLiteral("ReportNo")});
    // A null IsDefault counts as 0 and shows "否", while 1 shows "是". The module number is bound as
    // a parameter and does not become part of the SQL text.
    ds.open(QStringLiteral("Select *, (Case IsNull(IsDefault,0) When 0 then '否' Else '是' End) As SysDefault "
                           "From XTReport Where ModuleNo=? order by ReportNo"),
            {ModuleNo});
}

// ================================================================ TfrmReportDesign

TfrmReportDesign::TfrmReportDesign(QWidget *owner)
    : TfrmRootDialog(QStringLiteral("frmReportDesign"), owner), m_ui(std::make_unique<Ui::TfrmReportDesign>())
{
    // setupUi creates the widgets as children of this dialog; the public pointers set below are
    // aliases to them and own nothing.
    m_ui->setupUi(this);
    suitbAdd = m_ui->suitbAdd;
    suitbEdit = m_ui->suitbEdit;
    suitbPrint = m_ui->suitbPrint;
    suitbDeleteOrder = m_ui->suitbDeleteOrder;
    suitbSave = m_ui->suitbSave;
    suitbQuery = m_ui->suitbQuery;
    suitbQuit = m_ui->suitbQuit;
    dbgRpt = m_ui->dbgRpt;
    // The dialog is the parent of the data set and so deletes it.
    dtsRept = new qdb::DataSet(&DMFM.PADOConnetion1, this);
    dtsRept->setObjectName(QStringLiteral("dtsRept"));
    setUpTemplateGrid(dbgRpt, dtsRept);
    for (QToolButton *b : findChildren<QToolButton *>())
        b->setAutoRaise(true);
    connect(suitbAdd, &QToolButton::clicked, this, &TfrmReportDesign::suitbAddClick);
    connect(suitbEdit, &QToolButton::clicked, this, &TfrmReportDesign::suitbEditClick);
    connect(suitbPrint, &QToolButton::clicked, this, &TfrmReportDesign::suitbPrintClick);
    connect(suitbDeleteOrder, &QToolButton::clicked, this, &TfrmReportDesign::suitbDeleteOrderClick);
    connect(suitbSave, &QToolButton::clicked, this, &TfrmReportDesign::suitbSaveClick);
    connect(suitbQuery, &QToolButton::clicked, this, &TfrmReportDesign::suitbQueryClick);
    connect(suitbQuit, &QToolButton::clicked, this, [this] { Close(); });
}

// Defined here and not in the header, because unique_ptr needs the complete Ui class to delete it
// and the header has just a forward declaration.
TfrmReportDesign::~TfrmReportDesign() = default;

// The base class initialises first, then the rows are read for the module in strPrintModule;
// changing that string later does not reload them.
void TfrmReportDesign::IniForm()
{
    TfrmRootDialog::IniForm();
    OpenModuleTemplates(*dtsRept, strPrintModule);
}

// Call after post(). The update is sent before the requery, so that the reread rows already
// contain the change.
void TfrmReportDesign::writeRows()
{
    dtsRept->applyUpdates();
    dtsRept->requery(); // "是否系统默认" of new rows, from the server
}

// Returns true when the current row is a system template and the operator has been told, so
// callers leave at once. They make sure beforehand that there is a current row. A null IsDefault
// reads as 0 and is not refused.
bool TfrmReportDesign::refuseSystem(const QString &text)
{
    if (dtsRept->value(QStringLiteral("IsDefault")).toInt() != 1)
        return false;
    ShowMessageBox({QStringLiteral("提示"), text, MsgIcon::Information}, this);
    return true;
}

// Expects frReport1 and frReportName to be filled by the caller. The designer takes a copy of the
// template, so frReport1 changes when a save comes back and not while the operator is drawing. It
// is a local object, and the modal run keeps both it and the captured this alive while the
// callback can be called.
void TfrmReportDesign::openDesigner()
{
    TfrmReportDesigner designer(this);
    designer.previewLink = frDBDataSet1;
    designer.sourceForm = sourceForm;
    designer.setReport(frReport1, frReportName);
    designer.onSaveReport = [this](const qreport::Template &t, const QString &name) { frDesigner1SaveReport(t, name); };
    FormServices::RunModal(designer);
}

// Asks for a name, then for a model, writes the new row and opens the designer on it. Without a
// name nothing happens; without a model the work goes on with a blank template.
void TfrmReportDesign::suitbAddClick()
{
    QString name;
    {
        // The block destroys this dialog before the next one opens, so its answer is copied out
        // first.
        TfrmRepNameInPut ask(this);
        FormServices::RunModal(ask);
        name = ask.strReptName;
    }
    if (name.isEmpty())
        return;
    QString modelNo;
    {
        TfrmReptModel model(this);
        model.strModuleModel = strPrintModule;
        FormServices::RunModal(model);
        modelNo = model.strReptNo;
    }
    qreport::Template design = qreport::Template(); // without a model: a blank template
    // The picker has its own data set, so its choice comes back as a number in text form, "12" for
    // ReportNo 12, and is located again here. This moves the cursor to the model row, and append()
    // below leaves it for the new one.
    if (!modelNo.isEmpty() && dtsRept->locate(QStringLiteral("ReportNo"), modelNo.toInt())) {
        const QByteArray bytes = dtsRept->value(QStringLiteral("Report")).toByteArray();
        if (!bytes.isEmpty()) {
            try {
                design = qreport::Template::fromBytes(bytes);
            } catch (const qreport::ReportError &e) {
                // Leaving here, before append(), means that an unreadable model leaves no new row
                // behind.
                ShowError(e.message());
                return;
            }
        }
    }
    // Also reached when the chosen model has no bytes. The title band gets 12 mm; the other two
    // keep the default height of Band.
    if (design.isEmpty()) {
        qreport::Band title, data, footer;
        title.kind = qreport::BandKind::ReportTitle;
        title.height = 12;
        data.kind = qreport::BandKind::MasterData;
        footer.kind = qreport::BandKind::PageFooter;
        design.bands = {title, data, footer};
    }
    // The row is written before the designer opens because saving there edits the current row. The
    // design copied from the model stays in memory until that save; the row itself starts with
    // name and module alone.
    dtsRept->append();
    dtsRept->setValue(QStringLiteral("ReportName"), name);
    dtsRept->setValue(QStringLiteral("ModuleNo"), strPrintModule);
    dtsRept->post();
    writeRows();
    frReport1 = design;
    frReportName = name;
    openDesigner();
}

// Writes into whichever row is current, so the cursor must still stand on the row the design was
// opened for. The modal designer keeps the operator away from the grid meanwhile. The callback can
// run several times in one session, once for each save.
void TfrmReportDesign::frDesigner1SaveReport(const qreport::Template &t, const QString &name)
{
    if (!dtsRept->active() || dtsRept->isEmpty())
        return;
    frReport1 = t;
    frReportName = name;
    dtsRept->edit();
    dtsRept->setValue(QStringLiteral("Report"), t.toBytes());
    dtsRept->setValue(QStringLiteral("ReportName"), name);
    dtsRept->setValue(QStringLiteral("ModuleNo"), strPrintModule);
    dtsRept->post();
    writeRows();
}

// Opens the current template for editing. A row without stored bytes opens as an empty template,
// while bytes that cannot be parsed give a message and the designer stays shut.
void TfrmReportDesign::suitbEditClick()
{
    // The checks run from left to right, so the name is read when there is a row to read it from.
    if (!dtsRept->active() || dtsRept->isEmpty() || dtsRept->value(QStringLiteral("ReportName")).toString().isEmpty())
        return;
    if (refuseSystem(QStringLiteral("系统默认样式不能修改，如需修改请新增一个样式再修改！ ")))
        return;
    const QByteArray bytes = dtsRept->value(QStringLiteral("Report")).toByteArray();
    qreport::Template design;
    if (!bytes.isEmpty()) {
        try {
            design = qreport::Template::fromBytes(bytes);
        } catch (const qreport::ReportError &e) {
            ShowError(e.message());
            return;
        }
    }
    frReport1 = design;
    frReportName = dtsRept->value(QStringLiteral("ReportName")).toString();
    openDesigner();
}

// Renames the current template; nothing is printed here. The design bytes stay as they are, since
// ReportName is the one field set.
void TfrmReportDesign::suitbPrintClick()
{
    if (!dtsRept->active() || dtsRept->isEmpty())
        return;
    if (refuseSystem(QStringLiteral("系统默认样式不能改名！ ")))
        return;
    QString name;
    {
        TfrmUpdateRptName ask(this);
        FormServices::RunModal(ask);
        name = ask.strNewName;
    }
    if (name.isEmpty())
        return;
    dtsRept->edit();
    dtsRept->setValue(QStringLiteral("ReportName"), name);
    dtsRept->post();
    writeRows();
}

// Deletes the current row after the system check and a question, in this order, so a system
// template is refused before the operator is asked to confirm.
void TfrmReportDesign::suitbDeleteOrderClick()
{
    if (!dtsRept->active() || dtsRept->isEmpty())
        return;
    if (refuseSystem(QStringLiteral("系统默认样式不能删除！ ")))
        return;
    if (!AskYesNo(QStringLiteral("您确实要删除该报表吗？ "), QStringLiteral("提示"), MsgIcon::Question, MsgResult::No))
        return;
    dtsRept->deleteRecord();
    writeRows();
}

// Exports the current template to a file; the database is not touched. System templates may be
// exported, so refuseSystem is not called.
void TfrmReportDesign::suitbSaveClick()
{
    if (!dtsRept->active() || dtsRept->isEmpty())
        return;
    const QString file = FormServices::AskSaveFileNameAs(this, QStringLiteral("导出"), kFrfFilter,
                                                         dtsRept->value(QStringLiteral("ReportName")).toString());
    if (file.isEmpty())
        return;
    QFile f(file + QStringLiteral(".frf"));
    const QByteArray bytes = dtsRept->value(QStringLiteral("Report")).toByteArray();
    // write() returns the number of bytes taken, or -1 on error. A count other than the full size
    // is reported as a failure, as a failed open is.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        ShowError(QStringLiteral("导出失败！原因：") + f.errorString());
        return;
    }
    f.close();
    ShowInfo(QStringLiteral("导出成功！"));
}

// Imports a template file as a new row. The tests leave their message in reason, and a row is
// appended when it has stayed empty, so a refused file changes nothing.
void TfrmReportDesign::suitbQueryClick()
{
    const QString file = FormServices::AskOpenFileName(this, QStringLiteral("导入"), kFrfFilter);
    if (file.isEmpty())
        return;
    QFile f(file);
    QByteArray bytes;
    QString reason;
    // The size is checked before readAll, so a file above 64 MiB (67,108,864 bytes) is refused
    // without being loaded into memory.
    if (!f.open(QIODevice::ReadOnly))
        reason = f.errorString();
    else if (f.size() > 64 * 1024 * 1024)
        reason = QStringLiteral("文件太大，不是报表模板");
    else
        bytes = f.readAll();
    if (reason.isEmpty()) {
        try {
            // Parsed just as a test: the result is dropped, and the row later receives the bytes
            // as they were read from the file.
            qreport::Template::fromBytes(bytes);
        } catch (const qreport::ReportError &e) {
            reason = e.message();
        }
    }
    if (!reason.isEmpty()) {
        ShowError(QStringLiteral("导入失败！原因：") + reason);
        return;
    }
    QString name = QFileInfo(file).fileName();
    // The search ignores case and 4 is the length of ".frf": for "Sales.FRF" the position is 5 and
    // "Sales" remains. A name without the extension is kept whole.
    const qsizetype at = name.indexOf(QStringLiteral(".frf"), 0, Qt::CaseInsensitive);
    if (at >= 0)
        name.remove(at, 4);
    // Unlike a template added by hand, this row gets its design bytes at once and the designer is
    // not opened.
    dtsRept->append();
    dtsRept->setValue(QStringLiteral("ModuleNo"), strPrintModule);
    dtsRept->setValue(QStringLiteral("ReportName"), name);
    dtsRept->setValue(QStringLiteral("Report"), bytes);
    dtsRept->post();
    writeRows();
}

// ================================================================ TfrmRepNameInPut

TfrmRepNameInPut::TfrmRepNameInPut(QWidget *owner)
    : TfrmRootDialog(QStringLiteral("frmRepNameInPut"), owner), m_ui(std::make_unique<Ui::TfrmRepNameInPut>())
{
    m_ui->setupUi(this);
    suiEdtName = m_ui->suiEdtName;
    suibtOk = m_ui->suibtOk;
    suibtCancel = m_ui->suibtCancel;
    connect(suibtOk, &QPushButton::clicked, this, &TfrmRepNameInPut::suibtOkClick);
    connect(suibtCancel, &QPushButton::clicked, this, &TfrmRepNameInPut::suibtCancelClick);
}

TfrmRepNameInPut::~TfrmRepNameInPut() = default;

// Spaces at both ends are cut off, so a name of blanks counts as empty and keeps the dialog open.
void TfrmRepNameInPut::suibtOkClick()
{
    const QString name = suiEdtName->text().trimmed();
    if (name.isEmpty()) {
        ShowInfo(QStringLiteral("名称不能为空！"));
        return;
    }
    strReptName = name;
    Close();
}

// Clearing the string makes the caller's isEmpty test take this as a cancel.
void TfrmRepNameInPut::suibtCancelClick()
{
    strReptName.clear();
    Close();
}

// ================================================================ TfrmReptModel

TfrmReptModel::TfrmReptModel(QWidget *owner)
    : TfrmRootDialog(QStringLiteral("frmReptModel"), owner), m_ui(std::make_unique<Ui::TfrmReptModel>())
{
    m_ui->setupUi(this);
    dbgReptModel = m_ui->dbgReptModel;
    suibtOk = m_ui->suibtOk;
    suibtCancel = m_ui->suibtCancel;
    dtsModel = new qdb::DataSet(&DMFM.PADOConnetion1, this);
    dtsModel->setObjectName(QStringLiteral("dtsModel"));
    setUpTemplateGrid(dbgReptModel, dtsModel);
    connect(suibtOk, &QPushButton::clicked, this, &TfrmReptModel::suibtOkClick);
    connect(suibtCancel, &QPushButton::clicked, this, [this] { Close(); });
    // Goes through the button's click(), which does nothing while the button is disabled, so
    // double click and button follow the same rule.
    connect(dbgReptModel, &QAbstractItemView::doubleClicked, this, [this] { suibtOk->click(); });
}

TfrmReptModel::~TfrmReptModel() = default;

// The caller sets strModuleModel before the dialog runs; the rows are read here for that module.
void TfrmReptModel::IniForm()
{
    TfrmRootDialog::IniForm();
    OpenModuleTemplates(*dtsModel, strModuleModel);
}

// With no rows the dialog still closes and strReptNo stays empty, which the caller takes as "no
// model".
void TfrmReptModel::suibtOkClick()
{
    if (dtsModel->active() && !dtsModel->isEmpty())
        strReptNo = dtsModel->value(QStringLiteral("ReportNo")).toString();
    Close();
}

// ================================================================ TfrmUpdateRptName

TfrmUpdateRptName::TfrmUpdateRptName(QWidget *owner)
    : TfrmRootDialog(QStringLiteral("frmUpdateRptName"), owner), m_ui(std::make_unique<Ui::TfrmUpdateRptName>())
{
    m_ui->setupUi(this);
    suiEdit1 = m_ui->suiEdit1;
    suibtOk = m_ui->suibtOk;
    suibtCancel = m_ui->suibtCancel;
    // An empty text closes the dialog as well; the caller then leaves the old name in place.
    connect(suibtOk, &QPushButton::clicked, this, [this] {
        strNewName = suiEdit1->text();
        Close();
    });
    connect(suibtCancel, &QPushButton::clicked, this, [this] {
        strNewName.clear();
        Close();
    });
}

TfrmUpdateRptName::~TfrmUpdateRptName() = default;

// Clears the answer on showing, so a dialog closed by its window frame cannot return a name from
// an earlier showing.
void TfrmUpdateRptName::FormShow()
{
    TfrmRootDialog::FormShow();
    strNewName.clear();
}
