/*
 * Fills an in-memory list of unit names and turns a double click or Enter on a row into the
 * dialog's result. The names are added between construction and showing the window. A choice sets
 * the flag and the value before the window closes, so a caller that finds the flag still false
 * knows that nothing was chosen.
 */
#include "documents/framework/SelectUnit.h"
#include "ui_TfrmSelectUnit.h"

#include "platform/ui/DBGrid.h"

#include <QKeyEvent>

TfrmSelectUnit::TfrmSelectUnit(QWidget *owner)
    : TfrmRootDialog(QStringLiteral("frmSelectUnit"), owner), m_ui(std::make_unique<Ui::TfrmSelectUnit>())
{
    m_ui->setupUi(this);
    setWindowTitle(QStringLiteral("单位选择"));
    dbgSelectUnit = m_ui->dbgSelectUnit;
    dtsSelectUnit = new qdb::DataSet(this);
    dtsSelectUnit->setObjectName(QStringLiteral("dtsSelectUnit"));
    // No connection is given, so the set has no query to take its columns from: the field is
    // declared by hand, before createDataSet.
    dtsSelectUnit->addField(QStringLiteral("UnitName"), qdb::FieldType::String, 20);
    dtsSelectUnit->createDataSet();
    dbgSelectUnit->setDataSet(dtsSelectUnit);
    qui::GridColumn c;
    c.fieldName = QStringLiteral("UnitName");
    c.caption = QStringLiteral("单位名称");
    c.width = 95;
    c.alignment = Qt::AlignCenter;
    c.readOnly = true;
    dbgSelectUnit->setColumns({c});
    dbgSelectUnit->setReadOnly(true);
    dbgSelectUnit->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgSelectUnit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    dbgSelectUnit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(dbgSelectUnit, &QAbstractItemView::doubleClicked, this, &TfrmSelectUnit::dbgSelectUnitDblClick);
    setFixedSize(125, 174);
}

TfrmSelectUnit::~TfrmSelectUnit() = default;

void TfrmSelectUnit::addUnit(const QString &name)
{
    dtsSelectUnit->append();
    dtsSelectUnit->fieldByName(QStringLiteral("UnitName")).setValue(name);
    dtsSelectUnit->post();
}

void TfrmSelectUnit::dbgSelectUnitDblClick()
{
    // With an empty list nothing can be chosen: the window stays open and blnSelect stays false.
    if (dtsSelectUnit->isEmpty())
        return;
    blnSelect = true;
    strSelectValue = dtsSelectUnit->fieldByName(QStringLiteral("UnitName")).asString();
    Close();
}

bool TfrmSelectUnit::FormKeyDown(QKeyEvent *e)
{
    // Qt reports the main key as Key_Return and the keypad one as Key_Enter, so both are tested.
    // Other keys, and Enter outside the grid, go to the base dialog.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && dbgSelectUnit->hasFocus()) {
        dbgSelectUnitDblClick();
        return true;
    }
    return TfrmRootDialog::FormKeyDown(e);
}
