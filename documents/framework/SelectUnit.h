#pragma once
// TfrmSelectUnit: the small dialog in which the operator chooses the unit a
// line is counted in ("单位选择", one column "单位名称"). The caller appends the
// unit names to dtsSelectUnit (a dataset of the dialog's own, in memory), shows
// it modally and reads blnSelect and strSelectValue.
#include "shell/forms/RootSui.h"

#include <memory>

namespace Ui {
class TfrmSelectUnit;
}

class TfrmSelectUnit : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmSelectUnit(QWidget *owner = nullptr);
    ~TfrmSelectUnit() override;

    bool blnSelect = false;
    QString strSelectValue;
    qui::TDBGrid *dbgSelectUnit;
    qdb::DataSet *dtsSelectUnit;

    // Appends one unit to the list.
    void addUnit(const QString &name);
    // Double click, or Enter in the list: the current unit; the dialog closes.
    void dbgSelectUnitDblClick();

protected:
    bool FormKeyDown(QKeyEvent *e) override;

private:
    std::unique_ptr<Ui::TfrmSelectUnit> m_ui;
};
