#pragma once
// "基础资料导入": the wizard of the base-data import. Page 0 chooses the
// source ("Excel 表格", "Access 数据库", "SQL Server 数据库" - the last a
// PostgreSQL database), pages 1-3 name it, page 4 maps the columns of a
// source table to the fields of the chosen kind and starts the import
// (ImportBase.h), its log shown below the mapping. The tabs are hidden; only
// the buttons move between the pages. A progress window moves while rows are
// read and written.
#include "basedata/import/ImportBase.h"
#include "shell/forms/RootSui.h"

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableWidget;

class TfrmImportBaseInfo : public TfrmRootSui {
    Q_OBJECT
public:
    explicit TfrmImportBaseInfo(QWidget *owner = nullptr);
    ~TfrmImportBaseInfo() override;

    QStackedWidget *PageControl1;
    QRadioButton *rbExcel, *rbAccess, *rbServer;
    QLineEdit *edtExcelFile, *edtAccessFile, *edtAccessPassword;
    QLineEdit *edtServer, *edtUser, *edtPassword, *edtDatabase;
    QComboBox *cmbSourceTable, *cmbTarget;
    QTableWidget *grdMapping; // "源字段名" / "目的字段名"
    QPlainTextEdit *memLog;   // "导入结果"
    QPushButton *btnPrior, *btnNext, *btnCancel, *btnImport;
    // the mapping as rows of SFieldName / DFieldName
    qdb::DataSet *dtsMapping;

    // "下一步": validates the page, connects and moves on; false when it stays.
    bool NextPage();
    void PriorPage();
    void ChooseTarget(const QString &caption);
    void ChooseSourceTable(const QString &table);
    // Sets the target field of a source column (the field name; empty clears).
    void SetMapping(const QString &sourceColumn, const QString &field);
    // "开始导入".
    imp::ImportResult StartImport();
    // Rows per transaction of the import (tests make it small).
    int batchSize = 1000;

    const imp::TargetKind *target() const { return m_target; }
    imp::ImportSource *source() const { return m_source.get(); }
    // Progress steps shown so far (tests see that the window moved).
    int progressSteps() const { return m_steps; }

protected:
    void FormShow() override;

private:
    bool connectSource();
    // One mapping row per column, mapped by caption.
    void mapColumns(const QStringList &columns);
    void fillMappingGrid();
    void progress(int done, int total);

    std::unique_ptr<imp::ImportSource> m_source;
    const imp::TargetKind *m_target = nullptr;
    QList<imp::TargetField> m_fields;
    QWidget *m_progress = nullptr;
    QProgressBar *m_bar = nullptr;
    QLabel *m_barText = nullptr;
    int m_steps = 0;
};
