#pragma once
// The print template manager of a module (TfrmReportDesign, "报表设计") and its
// three dialogs: the name of a new template (TfrmRepNameInPut), the model to
// copy (TfrmReptModel) and a new name (TfrmUpdateRptName).
//
// Templates marked IsDefault are the system's own: they are never edited,
// renamed or deleted, only copied into a new template. Import and export
// exchange ".frf" files holding exactly the bytes of XTReport.Report (our own
// template format); a file that is not such a template is refused with
// "导入失败！原因：" and no row is written. A new template without a model
// starts blank, never as a copy of one edited before in the dialog.
#include "platform/report/Template.h"
#include "shell/forms/RootSui.h"

#include <memory>

class QLineEdit;
class QPushButton;
class QToolButton;
namespace Ui {
class TfrmReportDesign;
class TfrmRepNameInPut;
class TfrmReptModel;
class TfrmUpdateRptName;
} // namespace Ui

// The rows of a module's templates with their "是否系统默认" text.
void OpenModuleTemplates(qdb::DataSet &ds, const QString &ModuleNo);

class TfrmReportDesign : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmReportDesign(QWidget *owner = nullptr);
    ~TfrmReportDesign() override;

    QString strPrintModule;
    TfrmRoot *sourceForm = nullptr; // the module window: its variables in the designer's preview
    qdb::DataSet *dtsRept;
    qui::TDBGrid *dbgRpt;
    QToolButton *suitbAdd, *suitbEdit, *suitbPrint, *suitbDeleteOrder, *suitbSave, *suitbQuery, *suitbQuit;
    // The template being designed and its name (the report's file name).
    qreport::Template frReport1;
    QString frReportName;

    void IniForm() override;
    void suitbAddClick();
    void suitbEditClick();
    void suitbPrintClick();
    void suitbDeleteOrderClick();
    void suitbSaveClick();
    void suitbQueryClick();
    // The designer's "保存": the design into the current row.
    void frDesigner1SaveReport(const qreport::Template &t, const QString &name);

private:
    bool refuseSystem(const QString &text);
    void writeRows();
    void openDesigner();
    std::unique_ptr<Ui::TfrmReportDesign> m_ui;
};

class TfrmRepNameInPut : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmRepNameInPut(QWidget *owner = nullptr);
    ~TfrmRepNameInPut() override;
    QString strReptName;
    QLineEdit *suiEdtName;
    QPushButton *suibtOk, *suibtCancel;
    void suibtOkClick();
    void suibtCancelClick();

private:
    std::unique_ptr<Ui::TfrmRepNameInPut> m_ui;
};

class TfrmReptModel : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmReptModel(QWidget *owner = nullptr);
    ~TfrmReptModel() override;
    QString strModuleModel;
    QString strReptNo;
    qdb::DataSet *dtsModel;
    qui::TDBGrid *dbgReptModel;
    QPushButton *suibtOk, *suibtCancel;
    void IniForm() override;
    void suibtOkClick();

private:
    std::unique_ptr<Ui::TfrmReptModel> m_ui;
};

class TfrmUpdateRptName : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmUpdateRptName(QWidget *owner = nullptr);
    ~TfrmUpdateRptName() override;
    QString strNewName;
    QLineEdit *suiEdit1;
    QPushButton *suibtOk, *suibtCancel;

protected:
    void FormShow() override;

private:
    std::unique_ptr<Ui::TfrmUpdateRptName> m_ui;
};
