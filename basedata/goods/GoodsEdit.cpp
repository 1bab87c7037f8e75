/*
 * Edits one goods item: its main row in dtsBaseInfo and two sets of detail rows, the component
 * lines and the extra barcodes. IniForm loads all three, and changes to the details stay in their
 * data sets until AfterBaseSave rewrites the tables under the saved key. Components arrive as a
 * code typed into the grid or as WM_SELECTGOODS messages from a picker, and both routes lead to
 * AddComponent. A typed code waits in m_typed until its cell's edit is over, and m_filling keeps
 * the form's own writes from being taken for typing. The save therefore has to settle a waiting
 * code first.
 */
#include "basedata/goods/GoodsEdit.h"
#include "ui_TfrmGoodsEdit.h"

#include "basedata/forms/SelectGoods.h"
#include "basedata/forms/StaffEdit.h"
#include "basedata/forms/TypeDialogs.h"
#include "basedata/goods/GoodsLibrary.h"
#include "basedata/goods/GoodsUnits.h"
#include "basedata/pinyin/IMCode.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/Pictures.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/forms/BomComponents.h"
#include "shell/forms/FormServices.h"
#include "shell/framework/BillNo.h"
#include "shell/framework/Rights.h"
#include "shell/menu/FormRegistry.h"

#include <QFile>
#include <QKeyEvent>
#include <QMenu>

namespace {

// JBGoods is joined twice: c supplies the component's code, name, unit and model through CGoodsNo,
// while b is the goods the line belongs to and gives no columns. The left joins keep a line even
// if its component has no goods row; its texts are then null.
const QString kCombineSQL = QStringLiteral(
    "Select a.*,c.GoodsCode,c.GoodsName,c.BaseUnit,c.Model From JBGoodsCombine a"
    "   Left Join JBGoods b On a.GoodsNo=b.GoodsNo   Left Join JBGoods c On a.CGoodsNo=c.GoodsNo Where a.GoodsNo=?");

qui::GridColumn gridColumn(const char *field, const char *caption, int width, bool readOnly)
{
    qui::GridColumn c;
    c.fieldName = QLatin1String(field);
    // Captions are Chinese UTF-8 literals and need fromUtf8, whereas field names are plain ASCII.
    c.caption = QString::fromUtf8(caption);
    c.width = width;
    c.readOnly = readOnly;
    return c;
}

} // namespace

TfrmGoodsEdit::TfrmGoodsEdit(QWidget *owner)
    : TBaseDataEdit(QStringLiteral("frmGoodsEdit"), owner), m_ui(std::make_unique<Ui::TfrmGoodsEdit>())
{
    setUpBody(*m_ui);
    setHome(QStringLiteral("SQLGoods"), QStringLiteral("JBGoods"), QStringLiteral("GoodsNo"));
    codeEdit = m_ui->suidbGoodsCode;
    codeTable = QStringLiteral("JBGoods");
    codeField = QStringLiteral("GoodsCode");
    codeLength = 5;
    for (QWidget *w : {static_cast<QWidget *>(m_ui->btGoodsType), static_cast<QWidget *>(m_ui->btAddBrand),
                       static_cast<QWidget *>(m_ui->btAddPicture), static_cast<QWidget *>(m_ui->btDelPicture),
                       static_cast<QWidget *>(m_ui->btAddBarCode), static_cast<QWidget *>(m_ui->btDelBarCode)})
        markEditControl(w);

    // May run before the data sets exist, because its checks reach dtsGoodsCombine through this
    // when they are called, not now.
    setUpRequired();
    setUpBrands();
    // component lines and extra barcodes: read here, written by the save
    setUpComponentLines();
    setUpBarCodes();
    connectButtons();
    // Has to follow setUpComponentLines, which creates the dtsGoodsCombine this connects to.
    setUpRowHooks();
}

// What must be filled, and filled consistently, before a save: each with its
// message and the control the operator is taken to.
void TfrmGoodsEdit::setUpRequired()
{
    // Both helpers are captured by copy in the checks below, since the checks outlive this
    // function.
    auto text = [this](const char *field) { return !fieldEmpty(QLatin1String(field)); };
    auto quantity = [this](const char *field) {
        const qdb::Field *f = dtsBaseInfo->findField(QLatin1String(field));
        return f ? f->asDecimal() : qdb::Decimal();
    };
    // The unit rules form a chain: a big unit needs a small one, and either needs a base unit.
    // With BigUnit alone filled, the third and the fourth check are both broken. The barcode check
    // has to stay last in this list, because the ratio checks are inserted relative to it.
    required = {
        Required(QStringLiteral("商品编号不能为空"), [this] { return fieldEmpty(QStringLiteral("GoodsCode")); },
                 m_ui->suidbGoodsCode),
        Required(QStringLiteral("商品名称不能为空"), [this] { return fieldEmpty(QStringLiteral("GoodsName")); },
                 m_ui->suidbGoodsName),
        Required(QStringLiteral("大件或小件单位不为空时，请输入基本单位！"),
                 [text] { return (text("SmallUnit") || text("BigUnit")) && !text("BaseUnit"); }, m_ui->suidbBaseUnit),
        Required(QStringLiteral("大件单位不为空时，请输入小件单位！"),
                 [text] { return text("BigUnit") && !text("SmallUnit"); }, m_ui->suidbSmallUnit),
        Required(QStringLiteral("大件或小件单位应与内装数结合使用，请检查是否有空！"),
                 [text] {
                     // Compares whether the fields are filled, not what they hold. A SmallUnit
                     // with a SmallUnitQty of 12 passes, as do two blanks; a quantity without its
                     // unit, or a unit without its quantity, is refused.
                     return text("SmallUnitQty") != text("SmallUnit") || text("BigUnitQty") != text("BigUnit");
                 }),
        Required(QStringLiteral("输入的条码已存在！"),
                 [this, text] {
                     // An empty barcode is allowed and skips the database queries.
                     return text("BarCode") && barCodeUsed(dtsBaseInfo->value(QStringLiteral("BarCode")).toString());
                 },
                 m_ui->suidbBarCode)};
    // a named unit must convert to base units (a document line divides by it)
    QWidget *const ratioBoxes[] = {m_ui->suidbSmallUnitQty, m_ui->suidbBigUnitQty};
    // The index picks both the rule and its box, so ratioBoxes must keep the order of
    // UnitRatioRules.
    for (int i = 0; i < 2; ++i) {
        const goods::UnitRatioRule &rule = goods::UnitRatioRules[i];
        // Inserted just before the barcode check: the six entries above put the first ratio check
        // at index 5 and the second at 6, and the barcode check ends at 7. The condition is "not
        // greater than zero", so a zero or negative quantity is refused, as is a missing field.
        required.insert(required.size() - 1,
                        Required(QString::fromUtf8(rule.message),
                                 [quantity, text, rule] { return text(rule.unit) && !(quantity(rule.quantity) > qdb::Decimal()); },
                                 ratioBoxes[i]));
    }
    // a component line holding something typed but no goods is not left out
    // of the save unsaid
    required.push_back(Required(
        [this]() -> QString {
            // This form of check returns its own message, and an empty string means it passed.
            // Lines of goods without CombineFlag are not examined, because the save does not write
            // them.
            const qdb::Field *flag = dtsBaseInfo->findField(QStringLiteral("CombineFlag"));
            if (!flag || flag->asInteger() == 0 || !dtsGoodsCombine->active())
                return QString();
            const QString refusal = bom::UnfilledLineRefusal(*dtsGoodsCombine);
            if (refusal.isEmpty())
                return QString();
            // The page is brought to the front so that the grid named as this check's control can
            // be seen.
            m_ui->suiPageControl1->setCurrentWidget(m_ui->tsCombine);
            return QStringLiteral("商品组成") + refusal;
        },
        m_ui->dbgCombine));
}

void TfrmGoodsEdit::setUpBrands()
{
    // Created closed; IniForm opens it each time the form is prepared.
    dtsBrand = new qdb::DataSet(&DMFM.PADOConnetion1, this);
    dtsBrand->setObjectName(QStringLiteral("dtsBrand"));
    m_ui->suidbBrandNo->setListSource(dtsBrand, QStringLiteral("BrandNo"), QStringLiteral("BrandName"));
}

// The component lines' grid: its columns, "新增行" and "删除行", and a pick
// on a double click or the code cell's button.
void TfrmGoodsEdit::setUpComponentLines()
{
    dtsGoodsCombine = new qdb::DataSet(&DMFM.PADOConnetion1, this);
    dtsGoodsCombine->setObjectName(QStringLiteral("dtsGoodsCombine"));
    m_ui->dbgCombine->setDataSet(dtsGoodsCombine);
    m_ui->dbgCombine->setColumns({gridColumn("GoodsCode", "商品编号", 90, false),
                                  gridColumn("GoodsName", "商品名称", 160, true),
                                  gridColumn("Model", "型号规格", 90, true), gridColumn("BaseUnit", "基本单位", 60, true),
                                  gridColumn("Quantity", "数量", 70, false),
                                  gridColumn("LoseRate", "损耗率(%)", 70, false)});
    // Column 0 is GoodsCode by its place in the list above; a change of that order has to be
    // followed here.
    m_ui->dbgCombine->column(0).editButton = true;
    m_ui->dbgCombine->setAllowAppend(true);
    bom::FitToColumns(*m_ui->dbgCombine);
    auto *popCombine = new QMenu(m_ui->dbgCombine);
    popCombine->setObjectName(QStringLiteral("popCombine"));
    popCombine->addAction(QStringLiteral("新增行"), this, &TfrmGoodsEdit::AddComponentLine);
    popCombine->addAction(QStringLiteral("删除行"), this, &TfrmGoodsEdit::DeleteComponentLine);
    m_ui->dbgCombine->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area such as this grid, Qt reports the position in viewport coordinates, so the
    // viewport does the mapping to the screen.
    connect(m_ui->dbgCombine, &QWidget::customContextMenuRequested, this,
            [this, popCombine](const QPoint &p) { popCombine->popup(m_ui->dbgCombine->viewport()->mapToGlobal(p)); });
    connect(m_ui->dbgCombine, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &ix) {
        // A double click in another column, such as Quantity, does not open the picker.
        if (!m_ui->dbgCombine->isReadOnly() && m_ui->dbgCombine->column(ix.column()).fieldName == QLatin1String("GoodsCode"))
            PickComponent(QString());
    });
    connect(m_ui->dbgCombine, &qui::TDBGrid::editButtonClicked, this, [this](int) {
        if (!m_ui->dbgCombine->isReadOnly())
            PickComponent(QString());
    });
}

// The extra barcodes' grid, read only: a double click shows the barcode.
void TfrmGoodsEdit::setUpBarCodes()
{
    dtsBarCode = new qdb::DataSet(&DMFM.PADOConnetion1, this);
    dtsBarCode->setObjectName(QStringLiteral("dtsBarCode"));
    m_ui->dbgBarCode->setDataSet(dtsBarCode);
    m_ui->dbgBarCode->setReadOnly(true);
    m_ui->dbgBarCode->setColumns(
        {gridColumn("BarCode", "辅助条码", 160, true), gridColumn("UnitType", "单位(0基本 1小件 2大件)", 150, true)});
    connect(m_ui->dbgBarCode, &QAbstractItemView::doubleClicked, this, [this] {
        if (dtsBarCode->isEmpty())
            return;
        // The dialog's fields are filled before it runs; with blnEdit false nothing is read back
        // from it.
        TfrmBarCodeInPut show(this);
        show.blnEdit = false;
        show.strBarCode = dtsBarCode->value(QStringLiteral("BarCode")).toString();
        show.intBarType = dtsBarCode->value(QStringLiteral("UnitType")).toInt();
        FormServices::RunModal(show);
    });
}

void TfrmGoodsEdit::connectButtons()
{
    connect(m_ui->btGoodsType, &QToolButton::clicked, this, &TfrmGoodsEdit::btGoodsTypeClick);
    enterClicks = {{m_ui->suiGoodsType, m_ui->btGoodsType}};
    connect(m_ui->btAddBrand, &QPushButton::clicked, this, &TfrmGoodsEdit::btAddBrandClick);
    connect(m_ui->btAddPicture, &QPushButton::clicked, this, [this] {
        if (intEdit == 3)
            return;
        const QString file =
            FormServices::AskOpenFileName(this, QStringLiteral("打开图片"), qui::PictureFileFilter());
        if (!file.isEmpty())
            LoadPicture(file);
    });
    connect(m_ui->btDelPicture, &QPushButton::clicked, this, [this] {
        if (intEdit != 3)
            DeletePicture();
    });
    connect(m_ui->btAddBarCode, &QPushButton::clicked, this, &TfrmGoodsEdit::AddBarCode);
    connect(m_ui->btDelBarCode, &QPushButton::clicked, this, &TfrmGoodsEdit::DeleteBarCode);
    // textEdited is sent for typing and not for setText, so loading a row does not recompute its
    // pinyin code.
    connect(m_ui->suidbGoodsName, &QLineEdit::textEdited, this, &TfrmGoodsEdit::nameEdited);
    // clicked is not sent when code ticks the box, which is why IniForm calls showCombinePage
    // itself.
    connect(m_ui->suidbCombineFlag, &QCheckBox::clicked, this, [this] { showCombinePage(); });
}

// What the rows do as they are read, started and typed into.
void TfrmGoodsEdit::setUpRowHooks()
{
    // prices hidden from the operator stay hidden whenever the row is read
    dtsBaseInfo->afterOpen = [](qdb::DataSet &ds) {
        if (ds.findField(QStringLiteral("CostPrice")))
            MaskCostPriceFields(ds, QStringLiteral("CostPrice"));
        // The presence of BRefPrice stands for the whole group of buy prices; a query that returns
        // it must also return the other five columns named here.
        if (ds.findField(QStringLiteral("BRefPrice"))) {
            MaskBuyPriceFields(ds, QStringLiteral("BRefPrice"), QStringLiteral("MaxBPrice"),
                               QStringLiteral("BPriceLevel1"));
            MaskBuyPriceFields(ds, QStringLiteral("BPriceLevel2"), QStringLiteral("BPriceLevel3"),
                               QStringLiteral("BPriceLevel4"));
        }
    };
    // a new goods item starts in the type chosen in the list's tree
    dtsBaseInfo->onNewRecord = [this](qdb::DataSet &ds) {
        if (!strTypeNOValue.isEmpty())
            ds.setValue(QStringLiteral("GoodsTypeNo"), strTypeNOValue);
    };
    // a component code typed into its cell is looked up once the cell's edit
    // is over
    connect(dtsGoodsCombine, &qdb::DataSet::layoutReset, this, [this] {
        // The handler hangs on a field object, so the field is looked up and given its handler
        // again at each layout reset.
        if (qdb::Field *code = dtsGoodsCombine->findField(QStringLiteral("GoodsCode")))
            code->onChange = [this](qdb::Field &f) {
                // AddComponent also writes GoodsCode; without this test its own value would be
                // queued as if the operator had typed it.
                if (m_filling)
                    return;
                // The row is noted now, because the current row may have moved by the time the
                // queued call runs.
                m_typed = TypedCode{dtsGoodsCombine->recNo(), f.asString().trimmed()};
                // Queued so that the line is not rewritten from inside its own field's change
                // notice. If two changes come in before the call runs, the later one replaces
                // m_typed, and the second call finds nothing left to do.
                QMetaObject::invokeMethod(this, [this] { takeTypedCode(); }, Qt::QueuedConnection);
            };
    });
}

TfrmGoodsEdit::~TfrmGoodsEdit() = default;

void TfrmGoodsEdit::IniForm()
{
    dtsBrand->close();
    // Stopped brands are left out; a null StopFlag counts as not stopped.
    dtsBrand->open(QStringLiteral("Select* From JBBrand Where IsNull(StopFlag,0)<>1 Order By BrandCode"));
    TBaseDataEdit::IniForm();
    const qdb::DataSet &ds = *dtsBaseInfo;
    m_ui->suiGoodsType->setText(intEdit == 1   ? strTypeNameValue
                                : ds.isEmpty() ? QString()
                                               : ds.value(QStringLiteral("GoodsTypeName")).toString());
    openLines();
    showPicture();

    QTabWidget *pages = m_ui->suiPageControl1;
    pages->setTabVisible(pages->indexOf(m_ui->tsStore), false);
    // BeforeSave tests this visibility, so hiding the page also keeps the promotion columns from
    // being written.
    pages->setTabVisible(pages->indexOf(m_ui->tsPromotion), false);
    // Reads the CombineFlag box, so it has to come after the base IniForm has loaded the row.
    showCombinePage();
    pages->setCurrentIndex(0);

    static const char *const levels[] = {"一", "二", "三", "四"};
    QLabel *saleLevels[] = {m_ui->lblSPriceLevel1, m_ui->lblSPriceLevel2, m_ui->lblSPriceLevel3,
                            m_ui->lblSPriceLevel4};
    // With SGetPriceType 4 the first label reads "折扣级别一", with any other value "销价一级别".
    for (int i = 0; i < 4; ++i)
        saleLevels[i]->setText(ProAndFunc::SGetPriceType == 4
                                   ? QString(QStringLiteral("折扣级别") + QString::fromUtf8(levels[i]))
                                   : QString(QStringLiteral("销价") + QString::fromUtf8(levels[i]) + QStringLiteral("级别")));
    const bool pinyin = ProAndFunc::PinyinFlag != 0;
    m_ui->lblPinyinCode->setVisible(pinyin);
    m_ui->suidbPinyinCode->setVisible(pinyin);
    // member prices are kept but not shown; the cost price is the postings'
    for (QWidget *w : {static_cast<QWidget *>(m_ui->lblsuidbMemberPrice), static_cast<QWidget *>(m_ui->suidbMemberPrice),
                       static_cast<QWidget *>(m_ui->lblsuidbSUMemberPrice),
                       static_cast<QWidget *>(m_ui->suidbSUMemberPrice),
                       static_cast<QWidget *>(m_ui->lblsuidbBMemberPrice),
                       static_cast<QWidget *>(m_ui->suidbBMemberPrice)})
        w->setVisible(false);
    m_ui->suidbCostPrice->setEnabled(false);
    m_ui->suidbFinishSaleQty->setEnabled(false);
    m_ui->dbgCombine->setReadOnly(intEdit == 3);
}

void TfrmGoodsEdit::openLines()
{
    // A new goods item has no key yet, and strKeyValue is not used for it. The sets are opened all
    // the same, because rows can be added just to an open set.
    const QString key = intEdit == 1 ? QString() : strKeyValue;
    dtsGoodsCombine->close();
    dtsGoodsCombine->open(kCombineSQL, {key});
    dtsBarCode->close();
    dtsBarCode->open(QStringLiteral("Select * From JBGoodsBarCode Where GoodsNo=?"), {key});
}

// Unticking the box hides the page but leaves the lines in the data set, so ticking it again
// before the save brings them back.
void TfrmGoodsEdit::showCombinePage()
{
    QTabWidget *pages = m_ui->suiPageControl1;
    pages->setTabVisible(pages->indexOf(m_ui->tsCombine), m_ui->suidbCombineFlag->isChecked());
}

// Recomputed at each keystroke in the name, so a pinyin code typed by hand is replaced as soon as
// the name is edited again. PinyinFlag is both the switch (0 is off) and an argument of the
// conversion.
void TfrmGoodsEdit::nameEdited(const QString &text)
{
    if ((intEdit != 1 && intEdit != 2) || !dtsBaseInfo->active() || ProAndFunc::PinyinFlag == 0)
        return;
    editRow();
    dtsBaseInfo->setValue(QStringLiteral("PinyinCode"), MakePinyinCode(text, ProAndFunc::PinyinFlag));
}

void TfrmGoodsEdit::btGoodsTypeClick()
{
    if (intEdit == 3)
        return;
    TfrmGoodsType dialog(this);
    FormServices::RunModal(dialog);
    // An empty number means the dialog was closed without a choice, and the row is not touched.
    if (dialog.strReturnTypeNo.isEmpty())
        return;
    editRow();
    dtsBaseInfo->setValue(QStringLiteral("GoodsTypeNo"), dialog.strReturnTypeNo);
    m_ui->suiGoodsType->setText(dialog.strReturnTypeName);
}

void TfrmGoodsEdit::btAddBrandClick()
{
    TfrmBrandEdit brand(this);
    addRelated(brand, QStringLiteral("JBBrand"), QStringLiteral("BrandNo"), QStringLiteral("SQLBrand"), *dtsBrand,
               QStringLiteral("BrandNo"));
}

// ---------------------------------------------------------------- the goods library

void TfrmGoodsEdit::LookupBarcodeLibrary(const QString &BarCode)
{
    if (intEdit == 3 || BarCode.trimmed().isEmpty())
        return;
    // A library that cannot be read is reported and ends the lookup, while a barcode it does not
    // hold ends it silently. Either way the row stays as it was.
    std::optional<LibraryGoods> found;
    try {
        found = FindInGoodsLibrary(GoodsLibraryFile(), BarCode.trimmed());
    } catch (const std::runtime_error &e) {
        ShowError(QString::fromStdString(e.what()));
        return;
    }
    if (!found)
        return;
    // Text still standing in an edit box is moved into the row first; otherwise the GoodsCode test
    // below could miss a code that has just been typed.
    qui::FieldDataLink::updateRecord(dtsBaseInfo);
    editRow();
    qdb::DataSet &ds = *dtsBaseInfo;
    ds.setValue(QStringLiteral("GoodsName"), found->name);
    ds.setValue(QStringLiteral("BarCode"), found->barcode);
    // A goods code already entered is kept, whereas name, barcode, model, unit and area are
    // overwritten with the library's values.
    if (fieldEmpty(QStringLiteral("GoodsCode")))
        ds.setValue(QStringLiteral("GoodsCode"), found->barcode);
    ds.setValue(QStringLiteral("Model"), found->model);
    ds.setValue(QStringLiteral("BaseUnit"), found->unit);
    ds.setValue(QStringLiteral("ProduceArea"), found->area);
    // Setting the name through the data set does not send textEdited, so nameEdited does not run
    // and the code is made here.
    if (ProAndFunc::PinyinFlag != 0)
        ds.setValue(QStringLiteral("PinyinCode"), MakePinyinCode(found->name, ProAndFunc::PinyinFlag));
}

bool TfrmGoodsEdit::FormKeyDown(QKeyEvent *e)
{
    if (e->key() == Qt::Key_F7 || e->key() == Qt::Key_F8) {
        // With the barcode group hidden the two keys do nothing, but they are still reported as
        // handled.
        if (barCodesShown()) {
            if (e->key() == Qt::Key_F7)
                AddBarCode();
            else
                DeleteBarCode();
        }
        return true;
    }
    // The lookup does not use up the Enter key; the base class still gets it afterwards. The cast
    // holds because the focused widget has just been compared with these two edit boxes.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
        (focusWidget() == m_ui->suidbBarCode || focusWidget() == m_ui->suidbGoodsCode))
        LookupBarcodeLibrary(static_cast<QLineEdit *>(focusWidget())->text());
    return TBaseDataEdit::FormKeyDown(e);
}

// ---------------------------------------------------------------- picture

bool TfrmGoodsEdit::LoadPicture(const QString &fileName)
{
    QFile file(fileName);
    QByteArray bytes;
    // A file that cannot be opened leaves bytes empty and is judged by the same test as one that
    // is no picture.
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    const QByteArray jpeg = qui::StoredJpeg(bytes);
    if (jpeg.isEmpty()) {
        ShowInfo(QStringLiteral("文件'") + fileName + QStringLiteral("'不是可读取的图片，图片未更改。"));
        return false;
    }
    // Put into edit state just now, after the conversion has succeeded, so a refused file leaves
    // the row and its picture unchanged.
    editRow();
    dtsBaseInfo->setValue(QStringLiteral("Picture"), jpeg);
    showPicture();
    return true;
}

void TfrmGoodsEdit::DeletePicture()
{
    if (!dtsBaseInfo->active())
        return;
    editRow();
    dtsBaseInfo->fieldByName(QStringLiteral("Picture")).clear();
    showPicture();
}

void TfrmGoodsEdit::showPicture()
{
    // A closed set, a missing row or column and a null value all end in an empty array, and
    // ShowPicture is still called so that it replaces what was shown before.
    const qdb::Field *f = dtsBaseInfo->active() && !dtsBaseInfo->isEmpty()
                              ? dtsBaseInfo->findField(QStringLiteral("Picture"))
                              : nullptr;
    qui::ShowPicture(m_ui->imgPicture, f && !f->isNull() ? f->value().toByteArray() : QByteArray(), true);
}

void TfrmGoodsEdit::FormClose()
{
    m_ui->imgPicture->clear();
    TBaseDataEdit::FormClose();
}

// ---------------------------------------------------------------- extra barcodes

bool TfrmGoodsEdit::barCodesShown() const { return !m_ui->gbBarCode->isHidden(); }

void TfrmGoodsEdit::AddBarCode()
{
    if (intEdit == 3 || !barCodesShown())
        return;
    TfrmBarCodeInPut input(this);
    input.blnEdit = true;
    FormServices::RunModal(input);
    // strBarCode starts out empty, so a dialog that sets nothing adds nothing.
    if (input.strBarCode.trimmed().isEmpty())
        return;
    // The new row lives in the data set until the save; its clash with a main barcode is tested
    // there, not here.
    dtsBarCode->append();
    dtsBarCode->setValue(QStringLiteral("BarCode"), input.strBarCode.trimmed());
    dtsBarCode->setValue(QStringLiteral("UnitType"), input.intBarType);
    dtsBarCode->post();
}

void TfrmGoodsEdit::DeleteBarCode()
{
    if (intEdit == 3 || !barCodesShown() || dtsBarCode->isEmpty())
        return;
    dtsBarCode->deleteRecord();
}

bool TfrmGoodsEdit::barCodeUsed(const QString &barCode) const
{
    qdb::Connection &conn = DMFM.PADOConnetion1;
    QString sql = QStringLiteral("Select GoodsNo From JBGoods Where BarCode=?");
    QVariantList params{barCode};
    // When editing, the goods' own row is left out, or saving it unchanged would report its own
    // barcode. A new item is compared with every row, whatever key strKeyValue may hold.
    if (intEdit != 1 && !strKeyValue.isEmpty()) {
        sql += QStringLiteral(" And GoodsNo<>?");
        params << strKeyValue;
    }
    if (conn.query(sql + QStringLiteral(" Limit 1"), params).rowCount() > 0)
        return true;
    // Saved extra barcodes count whoever owns them, so one of this item's own saved extra barcodes
    // is refused as its main barcode too.
    return conn.query(QStringLiteral("Select GoodsNo From JBGoodsBarCode Where BarCode=? Limit 1"), {barCode})
               .rowCount() > 0;
}

// ---------------------------------------------------------------- components

QString TfrmGoodsEdit::ownGoodsNo() const
{
    // (a further record holds the key of the one saved before until it is saved)
    return intEdit == 1 || !dtsBaseInfo->active() || dtsBaseInfo->isEmpty()
               ? QString()
               : dtsBaseInfo->value(QStringLiteral("GoodsNo")).toString();
}

void TfrmGoodsEdit::PickComponent(const QString &Text)
{
    if (intEdit == 3)
        return;
    // Without a code the picker is opened, and its choices come back as WM_SELECTGOODS messages.
    // With a code the call acts as if it had been typed into the current line.
    if (Text.trimmed().isEmpty()) {
        bom::PickComponents(*this, QString(), ownGoodsNo());
        return;
    }
    qdb::DataSet &lines = *dtsGoodsCombine;
    // The code needs a row to be recorded against, so an empty grid gets its first line here.
    if (lines.isEmpty())
        lines.append();
    m_typed = TypedCode{lines.recNo(), Text};
    takeTypedCode();
}

// Returns whether a save may go on: true if no code was waiting, if the code was accepted or if it
// was blank, and false if it was refused.
bool TfrmGoodsEdit::takeTypedCode()
{
    if (!m_typed || intEdit == 3)
        return true;
    const TypedCode typed = *m_typed;
    // Cleared before the code is worked on, so that a call arriving meanwhile, such as the queued
    // one, does not handle the same code twice.
    m_typed.reset();
    // the goods itself by its key, or by the code and name its boxes show
    const bom::Owner owner{ownGoodsNo(), m_ui->suidbGoodsCode->text(), m_ui->suidbGoodsName->text()};
    // TypeComponent runs even for a blank text; the test after it just turns that case into a
    // success.
    return bom::TypeComponent(*this, *dtsGoodsCombine, typed.row, typed.text, owner,
                              [this](const QString &goodsNo) { AddComponent(goodsNo); }) ||
           typed.text.isEmpty();
}

// A click on save can come before the queued call has run. Taking the code here keeps the save
// from writing a line whose component does not match the code shown, and a refused code stops the
// save.
void TfrmGoodsEdit::suibtSaveClick()
{
    if (takeTypedCode())
        TBaseDataEdit::suibtSaveClick();
}

qui::LRESULT TfrmGoodsEdit::WndMessage(int msg, qui::WPARAM wParam, qui::LPARAM lParam)
{
    if (msg == qui::WM_SELECTGOODS) {
        // wParam carries the goods key as a number, while the data sets and queries here work with
        // it as text.
        WMSelectGoods(QString::number(wParam), lParam);
        return 0;
    }
    return TBaseDataEdit::WndMessage(msg, wParam, lParam);
}

void TfrmGoodsEdit::WMSelectGoods(const QString &goodsNo, qui::LPARAM lParam)
{
    if (intEdit == 3)
        return;
    qdb::DataSet &lines = *dtsGoodsCombine;
    // Changes already made to the line are posted first, so if AddComponent finds a duplicate and
    // cancels, just its own values are taken back.
    if (!lines.isEmpty() && (lines.state() == qdb::DataSet::Edit || lines.state() == qdb::DataSet::Insert))
        lines.post();
    AddComponent(goodsNo);
    // No line exists if the goods was refused or not found while the grid was empty, so there is
    // nothing to move on from.
    if (lines.isEmpty())
        return;
    if (lines.state() != qdb::DataSet::Browse)
        lines.post();
    if (lParam == 1) {
        // on to the next line, a blank one at the end
        if (lines.recNo() == lines.recordCount() - 1) {
            lines.append();
            lines.post();
        } else {
            lines.next();
        }
    } else {
        const int filled = lines.recNo();
        lines.append();
        lines.post();
        lines.setRecNo(filled);
        lines.edit();
    }
}

void TfrmGoodsEdit::AddComponent(const QString &GoodsNo)
{
    // The goods cannot be its own component. A new item has no key to compare yet, so ownGoodsNo
    // is empty for it.
    if (const QString refusal = bom::OwnComponentRefusal(GoodsNo, ownGoodsNo()); !refusal.isEmpty()) {
        ShowInfo(refusal);
        return;
    }
    const qdb::Result goods = DMFM.PADOConnetion1.query(QStringLiteral("Select* From JBGoods Where GoodsNo=?"), {GoodsNo});
    if (goods.rowCount() == 0)
        return;
    qdb::DataSet &lines = *dtsGoodsCombine;
    const QString name = goods.value(0, QStringLiteral("GoodsName")).toString();
    // Held over the writes below so that the GoodsCode change handler ignores them.
    m_filling = true;
    // A line that is already being edited or inserted is written as it stands; just a line at rest
    // has to be put into edit state.
    if (lines.isEmpty())
        lines.append();
    else if (lines.state() == qdb::DataSet::Browse)
        lines.edit();
    // CGoodsNo is what the save writes; the four texts after it are for display, as the query
    // would have joined them.
    lines.setValue(QStringLiteral("CGoodsNo"), GoodsNo);
    for (const char *f : {"GoodsCode", "GoodsName", "Model", "BaseUnit"})
        lines.setValue(QLatin1String(f), goods.value(0, QLatin1String(f)));
    // The quantity goes back to 1 even if the line held another goods with its own quantity, while
    // LoseRate is left as it was.
    lines.setValue(QStringLiteral("Quantity"), 1);
    m_filling = false;
    // The test follows the writes, so the new value is already in the set. On a repeat, cancel
    // gives an edited line its earlier values back.
    if (IsValueRepeated(lines, QStringLiteral("CGoodsNo"), GoodsNo)) {
        ShowInfo(QStringLiteral("商品") + name + QStringLiteral(" 已存在！"));
        lines.cancel();
        if (lines.recNo() >= 0 && lines.value(QStringLiteral("CGoodsNo")).toString() == GoodsNo)
            lines.deleteRecord();
    }
}

void TfrmGoodsEdit::AddComponentLine()
{
    if (intEdit == 3 || !dtsGoodsCombine->active())
        return;
    dtsGoodsCombine->append();
    qui::TDBGrid *grid = m_ui->dbgCombine;
    grid->setFocus();
    // Built after append, so recNo is the new line's; the column is found by its field and does
    // not depend on the grid's order.
    grid->setCurrentIndex(grid->model()->index(dtsGoodsCombine->recNo(), grid->columnByField(QStringLiteral("GoodsCode"))));
}

void TfrmGoodsEdit::DeleteComponentLine()
{
    if (intEdit == 3 || dtsGoodsCombine->isEmpty())
        return;
    // The line leaves the data set alone; its table row goes when the save rewrites the
    // components.
    dtsGoodsCombine->deleteRecord();
}

// ---------------------------------------------------------------- saving

void TfrmGoodsEdit::BeforeSave()
{
    emptyToNull(QStringLiteral("GoodsTypeNo"));
    for (const char *flag : {"StopFlag", "NewFlag", "DiscountFlag", "StoreFlag", "CombineFlag"})
        nullFlagToZero(QLatin1String(flag));
    QTabWidget *pages = m_ui->suiPageControl1;
    if (pages->isTabVisible(pages->indexOf(m_ui->tsPromotion))) {
        editRow();
        qdb::DataSet &ds = *dtsBaseInfo;
        // The column stores the list position counted from 1: the first entry, index 0, is written
        // as "1".
        ds.setValue(QStringLiteral("SalesType"), QString::number(m_ui->suicmbSalesType->currentIndex() + 1));
        const std::pair<qui::DBDateEdit *, QTimeEdit *> when[] = {{m_ui->suidbSBeginDate, m_ui->suiSBeginTime},
                                                                   {m_ui->suidbSEndDate, m_ui->suiSEndTime}};
        // Each date box names its own column and is joined with the time box beside it; a blank
        // date leaves its column unchanged.
        for (const auto &[date, time] : when)
            if (!date->isEmpty())
                ds.setValue(date->link().fieldName(), QDateTime(date->value(), time->time()));
    }
}

std::vector<fw::Written> TfrmGoodsEdit::NamingWritten() const
{
    std::vector<fw::Written> w = TBaseDataEdit::NamingWritten();
    // The lines are added under the same condition that makes AfterBaseSave write them.
    if (dtsBaseInfo->value(QStringLiteral("CombineFlag")).toInt() != 0)
        w.push_back({dtsGoodsCombine, QStringLiteral("JBGoodsCombine"), true, {QStringLiteral("CGoodsNo")}});
    return w;
}

void TfrmGoodsEdit::AfterBaseSave()
{
    // the key the save wrote (a new row's was drawn inside this transaction)
    const QString goodsNo = dtsBaseInfo->value(QStringLiteral("GoodsNo")).toString();
    qdb::Connection &conn = DMFM.PADOConnetion1;
    if (barCodesShown()) {
        // The stored extra barcodes are replaced as a whole, so additions and deletions in the
        // grid need no tracking. With the group hidden the stored ones are left alone.
        conn.execute(QStringLiteral("Delete From JBGoodsBarCode Where GoodsNo=?"), {goodsNo});
        qdb::DataSet &codes = *dtsBarCode;
        // An edit still open is settled first, because the loop reads the rows by number without
        // moving the cursor.
        codes.checkBrowseMode();
        for (int r = 0; r < codes.recordCount(); ++r) {
            const QString code = codes.valueAt(r, codes.fieldIndex(QStringLiteral("BarCode"))).toString().trimmed();
            if (code.isEmpty())
                continue;
            // The main row is already written, so a code equal to this item's own main barcode is
            // caught as well. The exception ends the save before the remaining rows are inserted.
            if (conn.query(QStringLiteral("Select GoodsNo From JBGoods Where BarCode=? Limit 1"), {code}).rowCount() > 0)
                throw qdb::DbError(QStringLiteral("保存辅助码时失败！条码") + code + QStringLiteral("已是商品的条码。"));
            conn.execute(QStringLiteral("Insert InTo JBGoodsBarCode(GoodsNo,BarCode,UnitType) Values(?,?,?)"),
                         {goodsNo, code, codes.valueAt(r, codes.fieldIndex(QStringLiteral("UnitType")))});
        }
    }
    // the components under the bills of materials' lock, refused when one
    // contains the goods itself (the server's check)
    conn.execute(QStringLiteral("select P_LockBom()"));
    // Runs whatever CombineFlag says, so unticking the box and saving removes the stored
    // components.
    conn.execute(QStringLiteral("Delete From JBGoodsCombine Where GoodsNo=?"), {goodsNo});
    if (dtsBaseInfo->value(QStringLiteral("CombineFlag")).toInt() != 0) {
        qdb::DataSet &lines = *dtsGoodsCombine;
        lines.checkBrowseMode();
        const int cGoods = lines.fieldIndex(QStringLiteral("CGoodsNo"));
        for (int r = 0; r < lines.recordCount(); ++r) {
            const QVariant component = lines.valueAt(r, cGoods);
            // Blank lines are normal here: WMSelectGoods leaves one at the end of the grid.
            if (component.toString().trimmed().isEmpty())
                continue;
            const QVariant qty = lines.valueAt(r, lines.fieldIndex(QStringLiteral("Quantity")));
            const QVariant lose = lines.valueAt(r, lines.fieldIndex(QStringLiteral("LoseRate")));
            // A blank quantity is stored as 1 and a blank loss rate as 0. The numeric casts give
            // the parameters a type even when they are null.
            conn.execute(QStringLiteral("Insert Into JBGoodsCombine(GoodsNo,CGoodsNo,Quantity,LoseRate) "
                                        "Values(?,?,coalesce(?::numeric,1),coalesce(?::numeric,0))"),
                         {goodsNo, component, qty, lose});
        }
        // Called after the last insert, because a cycle can be judged just on the complete new set
        // of components.
        conn.execute(QStringLiteral("select P_CheckBomCycle(?)"), {goodsNo});
    }
}

// Prepares the row for a further item. Code and barcode belong to one goods and are emptied, and
// the cost price starts again at 0; the columns not named here are left as they are.
void TfrmGoodsEdit::AfterAddData()
{
    qdb::DataSet &ds = *dtsBaseInfo;
    ds.fieldByName(QStringLiteral("GoodsCode")).clear();
    ds.fieldByName(QStringLiteral("BarCode")).clear();
    ds.setValue(QStringLiteral("CostPrice"), 0);
}

QUENDO_REGISTER_FORM(TfrmGoodsEdit);
