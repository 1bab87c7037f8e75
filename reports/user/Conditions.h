#pragma once
// The query rows of user reports: the simple-query rows (XTJDQry, at most
// eight a report, the criteria of its window) and the advanced-query fields
// (XTFCondition, its advanced find), each a list beside the tree of reports
// and an editor. The report chosen in the tree reaches the editor of a new
// row through UDReportDataNo.
#include "shell/forms/RootBaseInfo.h"
#include "shell/forms/RootSet.h"

#include <memory>

namespace Ui {
class TfrmJDQueryEdit;
class TfrmXTFConditionEdit;
} // namespace Ui
namespace qui {
class DBLookupComboBox;
}

namespace udr {

// A column name, optionally qualified ("a.OrderNo"): what a query row may
// name, since the advanced find and the criteria write it into the condition
// as it stands.
bool IsFieldName(const QString &name);
extern const char *const kBadFieldName; // "字段名只能是数据列名，例如 a.OrderNo！"

// The choices of a code column in a drop-down: code and caption, in order.
using Choices = QList<std::pair<int, QString>>;
const Choices &OperatorChoices();   // Tag of a simple-query row
const Choices &LookupChoices();     // HelpContext
const Choices &DataTypeChoices();   // DataType of an advanced-query field
Choices TypeValueChoices(int dataType); // TypeValue offered for a DataType (empty for another value)

} // namespace udr

// A list of query rows beside the tree of reports (roots "模块名" / "模块"),
// each node carrying its report's DataNo.
class TUDReportRowList : public TfrmRootBaseInfo {
    Q_OBJECT
public:
    void bAddExecute() override;
    void TypeTreeClick(QTreeWidgetItem *item) override;
    // Fills the tree below parent with the reports by number, expanded.
    void FillModuleTree(QTreeWidget *tree, QTreeWidgetItem *parent);

protected:
    TUDReportRowList(const QString &name, const QString &caption, const QString &rootCaption, const QString &column,
                     const QString &noReportText, QWidget *parent);
    void FormShow() override;

private:
    QString m_rootCaption, m_column, m_noReportText;
};

class TfrmJDQueryInfo : public TUDReportRowList {
    Q_OBJECT
public:
    explicit TfrmJDQueryInfo(QWidget *parent = nullptr);
};

class TfrmXTFConditionInfo : public TUDReportRowList {
    Q_OBJECT
public:
    explicit TfrmXTFConditionInfo(QWidget *parent = nullptr);
};

class TfrmJDQueryEdit : public TfrmRootSet {
    Q_OBJECT
public:
    explicit TfrmJDQueryEdit(QWidget *owner = nullptr);
    ~TfrmJDQueryEdit() override;
    void IniForm() override;
    // The lookup kind is chosen exactly while "有按钮选择" is checked.
    void DBCheckBox1Click();

protected:
    void suibtSaveClick() override;

private:
    // The first refusal of the row as it stands (the count only in add mode);
    // empty when it may be saved. focus: the box to correct.
    QString refusal(QWidget **focus);
    std::unique_ptr<Ui::TfrmJDQueryEdit> m_ui;
};

class TfrmXTFConditionEdit : public TfrmRootSet {
    Q_OBJECT
public:
    explicit TfrmXTFConditionEdit(QWidget *owner = nullptr);
    ~TfrmXTFConditionEdit() override;
    void IniForm() override;
    // The TypeValue choices of the row's DataType.
    void DataTypeChange();

protected:
    // The database numbers FilterID: nothing is drawn.
    QList<fw::DrawnValue> DrawnValues() override { return {}; }
    void suibtSaveClick() override;
    bool FormKeyDown(QKeyEvent *e) override;

private:
    std::unique_ptr<Ui::TfrmXTFConditionEdit> m_ui;
    qdb::DataSet *m_typeValues;
};
