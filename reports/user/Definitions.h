#pragma once
// The administrator's definitions of user reports: the list of reports and the
// editor of one (name, SQL text, columns), saved and deleted each in one
// transaction over the report's tables.
#include "shell/forms/RootBaseInfo.h"
#include "shell/forms/RootSet.h"

#include <memory>

namespace qdb {
class Connection;
}
namespace Ui {
class TfrmUDeReportEdit;
}

namespace udr {

// Why the SQL text of a report cannot be saved ("SQL语句有误：" + the reason),
// empty when it can: one SELECT with exactly one "%s" outside literals and
// comments, planned by the server under the confinement without running.
QString CheckReportSql(qdb::Connection &c, const QString &sql);

// The XTModule row of report dataNo: its ModuleName follows name; made with
// the next ModuleId of group 2019 when there is none.
void SaveUDReportModule(qdb::Connection &c, const QString &dataNo, const QString &name);

// Deletes report dataNo whole: its advanced and simple query rows, columns,
// text, module, the rights granted on that module and its print templates.
void DeleteUDReport(qdb::Connection &c, const QString &dataNo);

} // namespace udr

class TfrmUDeReportEdit : public TfrmRootSet {
    Q_OBJECT
public:
    explicit TfrmUDeReportEdit(QWidget *owner = nullptr);
    ~TfrmUDeReportEdit() override;

    qdb::DataSet *dtsDetail; // the column rows, by SerialNo
    qui::TDBGrid *DBGrid1;

    void IniForm() override;

protected:
    void suibtSaveClick() override;

private:
    std::unique_ptr<Ui::TfrmUDeReportEdit> m_ui;
};

class TfrmUDeReport : public TfrmRootBaseInfo {
    Q_OBJECT
public:
    explicit TfrmUDeReport(QWidget *parent = nullptr);

    // "设置简单查询" and "设置高级查询": the condition lists, once each.
    void suitbCancelClick();
    void suitbSaveClick();

protected:
    void FormShow() override;
};
