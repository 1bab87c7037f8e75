/*
 * Provides two goods pickers and a barcode dialog. The pickers share their set-up and tree
 * loading; the multi-select one sends each chosen goods number to its owner as a message, while
 * the single one adds no selection code to that of TfrmSelect. The barcode dialog exchanges data
 * through its fields: strBarCode, intBarType and blnEdit must be set before it is shown, and the
 * first two hold the answer once it closes.
 */
#include "basedata/forms/SelectGoods.h"
#include "ui_TfrmBarCodeInPut.h"

#include "platform/ui/DBGrid.h"
#include "shell/core/Messages.h"
#include "shell/forms/RootSet.h"
#include "shell/framework/Rights.h"
#include "shell/menu/FormRegistry.h"

#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPushButton>

namespace {

// What both goods pickers set when made: texts, columns, the goods type tree,
// the pinyin search kind, and the masked prices on every opening.
void setUpGoodsPicker(TfrmSelect &p)
{
    p.setWindowTitle(QStringLiteral("选择商品"));
    p.strMDataSQL = QStringLiteral("SQLSelectGoods");
    p.AddEditSQL = QStringLiteral("SQLGoods");
    p.strTableKey = QStringLiteral("GoodsNo");
    p.strCodeFieldName = QStringLiteral("GoodsCode");
    p.strNameFieldName = QStringLiteral("GoodsName");
    p.strTypeTableName = QStringLiteral("JBGoodsType");
    p.strBTypeNo = QStringLiteral("GoodsTypeNo");
    p.strBTypeCode = QStringLiteral("GoodsTypeCode");
    p.strBTypeName = QStringLiteral("GoodsTypeName");
    p.strParentFieldName = QStringLiteral("ParentNo");
    p.AddPinyinSearchKind();
    // Hooked to the dataset rather than run once, because a new search reopens it and the masks
    // must be applied again. Each column is looked for first, as a query may not return it.
    p.dtsSelect->afterOpen = [](qdb::DataSet &ds) {
        if (ds.findField(QStringLiteral("CostPrice")))
            MaskCostPriceFields(ds, QStringLiteral("CostPrice"));
        if (ds.findField(QStringLiteral("BRefPrice")))
            MaskBuyPriceFields(ds, QStringLiteral("BRefPrice"));
    };
}

void loadGoodsTypes(TfrmSelect &p)
{
    ReloadTypeTree(p.suiTreeSelect, QStringLiteral("商品类别"), false, p.typeTreeSource());
}

} // namespace

// ---------------------------------------------------------------- multi-select picker

TfrmSelectGoods::TfrmSelectGoods(QWidget *owner) : TfrmSelect(QStringLiteral("frmSelectGoods"), owner)
{
    setUpGoodsPicker(*this);
    strRightModuleNo = QStringLiteral("frmGoodsInfo");
    // the goods editor, where the program has one
    QWidget *editor = FormRegistry::global().create(QStringLiteral("frmGoodsEdit"), this);
    // The cast gives null both when no editor is registered and when the widget is of another
    // class; in the second case the widget is deleted below.
    frmSRootSet = qobject_cast<TfrmRootSet *>(editor);
    if (editor && !frmSRootSet)
        delete editor;
    dbgSelect->setSelectionMode(QAbstractItemView::ExtendedSelection);
}

void TfrmSelectGoods::FormShow()
{
    TfrmSelect::FormShow();
    // Starts each showing at 0, nothing handed over. It becomes 2 when suibtSelectClick hands
    // goods over on its own, and 1 when dbgSelectEnter started the choice.
    intChangeTap = 0;
    loadGoodsTypes(*this);
}

// Collects all numbers before sending any, because the last message has to be marked and a later
// row may turn out to have no number. For rows with 101, a blank and 103, the owner gets 101 with
// 1 and then 103 with 2. A number that does not parse as an integer would be sent as 0.
void TfrmSelectGoods::suibtSelectClick()
{
    pickCurrentRow();
    QList<int> rows;
    if (QItemSelectionModel *sel = dbgSelect->selectionModel())
        for (const QModelIndex &ix : sel->selectedRows())
            rows << ix.row();
    // the goods to hand over, in the order of the selection; rows without a
    // goods number hand over nothing
    QStringList goods;
    for (int row : std::as_const(rows)) {
        // A view row outside the dataset's records is skipped, so setRecNo gets only valid
        // positions.
        if (row < 0 || row >= dtsSelect->recordCount())
            continue;
        dtsSelect->setRecNo(row);
        const QString no = dtsSelect->fieldByName(QStringLiteral("GoodsNo")).asString().trimmed();
        if (!no.isEmpty())
            goods << no;
    }
    // Keeps the 1 set by dbgSelectEnter, and leaves 0 when no goods were found to hand over.
    if (!goods.isEmpty() && intChangeTap == 0)
        intChangeTap = 2;
    // the last message sent is the one marked last
    for (int i = 0; i < goods.size(); ++i)
        qui::SendMessage(Owner(), qui::WM_SELECTGOODS, qui::WPARAM(goods[i].toLongLong()),
                         i == goods.size() - 1 ? 2 : 1);
    Close();
}

void TfrmSelectGoods::dbgSelectEnter()
{
    // Must be set before suibtSelectClick runs, which would otherwise record 2.
    intChangeTap = 1;
    const int row = dtsSelect->recNo();
    // Adds the current row to the selection without clearing it, so rows already marked are handed
    // over as well.
    if (row >= 0 && dbgSelect->selectionModel())
        dbgSelect->selectionModel()->select(dbgSelect->model()->index(row, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    suibtSelectClick();
}

// ---------------------------------------------------------------- single picker

TfrmSelectGoodsOne::TfrmSelectGoodsOne(QWidget *owner) : TfrmSelect(QStringLiteral("frmSelectGoodsOne"), owner)
{
    setUpGoodsPicker(*this);
}

void TfrmSelectGoodsOne::FormShow()
{
    TfrmSelect::FormShow();
    loadGoodsTypes(*this);
}

// ---------------------------------------------------------------- barcode dialog

TfrmBarCodeInPut::TfrmBarCodeInPut(QWidget *owner)
    : TfrmRootDialog(QStringLiteral("frmBarCodeInPut"), owner), m_ui(std::make_unique<Ui::TfrmBarCodeInPut>())
{
    m_ui->setupUi(this);
    suidbBarCode = m_ui->suidbBarCode;
    suiRadioButton1 = m_ui->suiRadioButton1;
    suiRadioButton2 = m_ui->suiRadioButton2;
    suiRadioButton3 = m_ui->suiRadioButton3;
    suibtOK = m_ui->suibtOK;
    suibtCancel = m_ui->suibtCancel;
    connect(suibtOK, &QPushButton::clicked, this, &TfrmBarCodeInPut::suibtOKClick);
    connect(suibtCancel, &QPushButton::clicked, this, &TfrmBarCodeInPut::suibtCancelClick);
}

TfrmBarCodeInPut::~TfrmBarCodeInPut() = default;

void TfrmBarCodeInPut::FormShow()
{
    TfrmRootDialog::FormShow();
    suidbBarCode->setText(strBarCode);
    suidbBarCode->setReadOnly(!blnEdit);
    // Cancel is left out of this list, so a dialog opened only for viewing can still be closed
    // with it.
    for (QWidget *w : {static_cast<QWidget *>(suibtOK), static_cast<QWidget *>(suiRadioButton1),
                       static_cast<QWidget *>(suiRadioButton2), static_cast<QWidget *>(suiRadioButton3)})
        w->setEnabled(blnEdit);
    // The types 0, 1 and 2 stand for the first, second and third button; another value leaves the
    // buttons as they are.
    if (intBarType == 1)
        suiRadioButton2->setChecked(true);
    else if (intBarType == 2)
        suiRadioButton3->setChecked(true);
    else if (intBarType == 0)
        suiRadioButton1->setChecked(true);
    suidbBarCode->setFocus();
}

void TfrmBarCodeInPut::suibtOKClick()
{
    // An empty code keeps the dialog open, so OK never returns an empty strBarCode.
    if (suidbBarCode->text().isEmpty()) {
        ShowError(QStringLiteral("条形码不能为空！"));
        return;
    }
    // Reverses the mapping in FormShow: the second button gives 1, the third 2, otherwise 0.
    intBarType = suiRadioButton2->isChecked() ? 1 : suiRadioButton3->isChecked() ? 2 : 0;
    strBarCode = suidbBarCode->text();
    Close();
}

void TfrmBarCodeInPut::suibtCancelClick()
{
    // An empty strBarCode is what tells the caller of a cancel, while intBarType keeps its earlier
    // value.
    strBarCode.clear();
    Close();
}

bool TfrmBarCodeInPut::FormKeyDown(QKeyEvent *e)
{
    // F5 acts as OK. In a view-only dialog OK is disabled and nothing happens, but the key still
    // counts as handled and does not reach the base class.
    if (e->key() == Qt::Key_F5) {
        if (suibtOK->isEnabled())
            suibtOK->click();
        return true;
    }
    return TfrmRootDialog::FormKeyDown(e);
}

QUENDO_REGISTER_FORM(TfrmSelectGoods);
QUENDO_REGISTER_FORM(TfrmSelectGoodsOne);
QUENDO_REGISTER_FORM(TfrmBarCodeInPut);
