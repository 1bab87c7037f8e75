#pragma once
// TfrmSQLMade ("SQL语句编辑器"): the developer's editor of the SQL texts
// (XTSqlData) and their grid columns (XTSqlField). A modal dialog that sets no
// module keys, checks no rights and writes no log.
#include "shell/forms/Root.h"

#include <memory>

namespace Ui {
class TfrmSQLMade;
}

class TfrmSQLMade : public TfrmRoot {
    Q_OBJECT
public:
    explicit TfrmSQLMade(QWidget *parent = nullptr);
    ~TfrmSQLMade() override;

    qdb::DataSet *dtsTexts;  // the texts of the chosen type
    qdb::DataSet *dtsFields; // the column rows of the current text
    Ui::TfrmSQLMade *ui() const { return m_ui.get(); }

    QString currentDataNo() const;
    // The texts of the chosen type, narrowed by the search text ("查询").
    void OpenTexts(bool search);
    void btAddClick();
    void btDeleteClick();
    void btDeleteLineClick();
    bool btSaveClick();
    void btCancelClick();

protected:
    void FormShow() override;
    void FormClose() override {}
    bool FormKeyDown(QKeyEvent *e) override;

private:
    void openFields();
    std::unique_ptr<Ui::TfrmSQLMade> m_ui;
    QString m_fieldsOf;
};
