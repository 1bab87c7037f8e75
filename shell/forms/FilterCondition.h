#pragma once
// TfrmFilterCondition ("查找条件设置"): the advanced find of lists, reports and
// bill finders. The operator builds condition rows over the fields the module
// declares in XTFCondition: a field, a comparison offered by its DataType, a
// value entered as its TypeValue says (typed; a date range preset to the last
// fifteen days of the workstation's calendar; a base-data picker; a type tree;
// a fixed list) and a connective. The rows live in the calling form's
// dtsQuery, in the client only, and are offered again at the next opening
// until the form closes. "确  定" turns all rows into the condition and its
// explanation (MakeFilterString); a field marked DemandFlag must have a row.
#include "shell/forms/RootSui.h"

#include <memory>

namespace Ui {
class TfrmFilterCondition;
}

class TfrmFilterCondition : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmFilterCondition(QWidget *owner = nullptr);
    ~TfrmFilterCondition() override;

    // set by the caller
    qdb::DataSet *dtsFields = nullptr; // the module's XTFCondition rows
    qdb::DataSet *dtsQuery = nullptr;  // the condition rows (the caller's)
    // the results
    QString strFilterString;  // starts with " and " / " Or "
    QString strFilterExplain;
    bool blnIsOK = false;
    QString strRealValue; // the picked key of the value being entered

    Ui::TfrmFilterCondition *ui() const { return m_ui.get(); }

    // The field chosen: its comparisons and value entry.
    void cmbFieldNameChange();
    // "添  加": false (and the box told, the control focused) when refused.
    bool btAddClick();
    void btDeleteClick();
    void btClearClick();
    // "确  定": false when a required field has no row (the dialog stays open).
    bool btOKClick();
    void btCancelClick();
    // The value button: the picker or type tree of the field's TypeValue.
    void btSelectTypeClick();

protected:
    void FormShow() override;
    void FormClose() override {}

private:
    int fieldRow() const; // row of dtsFields for the chosen field, -1 for none
    int fieldInt(const char *name) const;
    QString fieldText(const char *name) const;
    bool refuse(const QString &text, QWidget *focus);

    std::unique_ptr<Ui::TfrmFilterCondition> m_ui;
};

// The advanced find of a form (FormServices::ShowFilterDialog installs it):
// the module's fields, the form's dtsQuery (opened empty when closed), the
// dialog shown modally. True unless reading the fields failed; Where has no
// leading connective; both are empty after a cancel.
bool ShowFilterConditionDialog(TfrmRoot &form, QString &Where, QString &Explain);

// Installs the advanced find and the column settings dialog in FormServices
// (the program does at start-up).
void InstallFindAndColumnDialogs();
