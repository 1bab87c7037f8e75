/*
 * Keeps a list of goods with a label count each and turns it into printed labels, a spreadsheet,
 * label printer feed files or an electronic scale file. Goods come in through AddGoods, which
 * resolves typed text to a key, and AddGoodsByNo, which copies the goods' columns into dtsList.
 * The outputs start from ListRows, a plain copy of that list; printing goes one step further and
 * expands the copy into dtsPrint, the dataset the report reads. The dialog at the end picks the
 * scale format and hands it back as a combo box index.
 */
#include "basedata/goods/PrintBarcode.h"

#include "platform/db/Connection.h"
#include "platform/report/Engine.h"
#include "platform/ui/DBGrid.h"
#include "platform/xls/XlsExport.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/forms/FormServices.h"
#include "shell/forms/Lookups.h"
#include "shell/menu/FormRegistry.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPushButton *button(QWidget *parent, QLayout *layout, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    layout->addWidget(b);
    return b;
}

// Gives dtsList and dtsPrint the same layout. The first seven fields stand in the order of the
// select in AddGoodsByNo, which copies them by position, so a change of order here must be made
// there too.
void addListFields(qdb::DataSet &ds)
{
    using qdb::FieldType;
    ds.addField(QStringLiteral("GoodsCode"), FieldType::String, 50);
    ds.addField(QStringLiteral("GoodsName"), FieldType::String, 100);
    ds.addField(QStringLiteral("Model"), FieldType::String, 50);
    ds.addField(QStringLiteral("BaseUnit"), FieldType::String, 20);
    ds.addField(QStringLiteral("BRefPrice"), FieldType::Decimal, 0, 8);
    ds.addField(QStringLiteral("SRefPrice"), FieldType::Decimal, 0, 8);
    ds.addField(QStringLiteral("BarCode"), FieldType::String, 50);
    ds.addField(QStringLiteral("Num"), FieldType::Integer);
    ds.addField(QStringLiteral("i"), FieldType::Integer);
    ds.createDataSet();
}

qdb::Decimal decimalOf(const qdb::Field &f) { return f.isNull() ? qdb::Decimal() : f.asDecimal(); }

} // namespace

TfrmPrintBarcode::TfrmPrintBarcode(QWidget *owner) : TfrmRootDialog(QStringLiteral("frmPrintBarcode"), owner)
{
    setWindowTitle(QStringLiteral("条码打印"));
    auto *main = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("商品："), this));
    edtGoods = new QLineEdit(this);
    edtGoods->setObjectName(QStringLiteral("edtGoods"));
    edtGoods->setPlaceholderText(QStringLiteral("输入编号或名称按回车"));
    edtGoods->setToolTip(edtGoods->placeholderText());
    top->addWidget(edtGoods, 1);
    btnSelect = button(this, top, "btnSelect", QStringLiteral("选商品"));
    btnDelete = button(this, top, "btnDelete", QStringLiteral("删除行"));
    main->addLayout(top);
    dbgList = new qui::TDBGrid(this);
    dbgList->setObjectName(QStringLiteral("dbgList"));
    dbgList->setMinimumSize(840, 360);
    main->addWidget(dbgList, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    btnPrint = button(this, bottom, "btnPrint", QStringLiteral("打印"));
    btnExcel = button(this, bottom, "btnExcel", QStringLiteral("导出"));
    btnExportPrint = button(this, bottom, "btnExportPrint", QStringLiteral("导出打印"));
    btnExportScale = button(this, bottom, "btnExportScale", QStringLiteral("导出电子称"));
    btnQuit = button(this, bottom, "btnQuit", QStringLiteral("退出"));
    main->addLayout(bottom);

    dtsList = new qdb::DataSet(this);
    dtsList->setObjectName(QStringLiteral("dtsList"));
    addListFields(*dtsList);
    dtsPrint = new qdb::DataSet(this);
    dtsPrint->setObjectName(QStringLiteral("dtsPrint"));
    addListFields(*dtsPrint);
    // The report reads dtsPrint, not dtsList, so a template sees one row per label, as last built
    // by FillPrintRows.
    frDBDataSet1->setDataSet(dtsPrint);
    // a label whose barcode cannot print is told by its goods
    frDBDataSet1->rowCaption = [this] {
        return QStringLiteral("商品【%1】").arg(dtsPrint->fieldByName(QStringLiteral("GoodsName")).asString());
    };

    dbgList->setDataSet(dtsList);
    std::vector<qui::GridColumn> cols;
    const auto col = [&](const char *field, const QString &caption, int width, bool readOnly = true) {
        qui::GridColumn c;
        c.fieldName = QLatin1String(field);
        c.caption = caption;
        c.width = width;
        c.readOnly = readOnly;
        cols.push_back(c);
    };
    col("GoodsCode", QStringLiteral("商品编号"), 90);
    col("GoodsName", QStringLiteral("商品名称"), 180);
    col("Model", QStringLiteral("规格"), 90);
    col("BaseUnit", QStringLiteral("基本单位"), 60);
    col("BRefPrice", QStringLiteral("参考进价"), 80);
    col("SRefPrice", QStringLiteral("参考销价"), 80);
    col("BarCode", QStringLiteral("条形码"), 120);
    col("Num", QStringLiteral("标签数"), 60, false);
    dbgList->setColumns(cols);
    dbgList->setReadOnly(false);
    // a label count is a whole number of at least one
    dtsList->fieldByName(QStringLiteral("Num")).onValidate = [](qdb::Field &, const QVariant &v) {
        bool ok = false;
        // Text such as 1.5, abc or an empty cell fails toInt, and 0 or -2 fails the range test; a
        // 3 with spaces around it passes. FillPrintRows and ExportXls use the count as a loop
        // limit, so a smaller one would yield no labels.
        const int n = v.toString().trimmed().toInt(&ok);
        if (!ok || n < 1)
            throw qdb::DbError(QStringLiteral("标签数应为大于0的整数！"));
    };

    btnPrint->setMenu(suiPrintMenu);
    connect(btnSelect, &QPushButton::clicked, this, [this] { AddGoods(edtGoods->text()); });
    connect(btnDelete, &QPushButton::clicked, this, &TfrmPrintBarcode::DeleteRow);
    connect(btnExcel, &QPushButton::clicked, this, &TfrmPrintBarcode::ExportXls);
    connect(btnExportPrint, &QPushButton::clicked, this, &TfrmPrintBarcode::ExportFeed);
    connect(btnExportScale, &QPushButton::clicked, this, &TfrmPrintBarcode::ExportScale);
    connect(btnQuit, &QPushButton::clicked, this, [this] { Close(); });
}

void TfrmPrintBarcode::FormShow()
{
    TfrmRootDialog::FormShow();
    intRunNo = 1;
    strGoodsNo.clear();
    IniPrintMenu();
}

bool TfrmPrintBarcode::FormKeyDown(QKeyEvent *e)
{
    // Returning true keeps Enter from the base handler while the goods box has the focus;
    // elsewhere, such as in the grid, the key goes to the base. Key_Enter is the one on the
    // keypad.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && focusWidget() == edtGoods) {
        AddGoods(edtGoods->text());
        return true;
    }
    return TfrmRootDialog::FormKeyDown(e);
}

bool TfrmPrintBarcode::AddGoods(const QString &text)
{
    qdb::DataSet found(&DMFM.PADOConnetion1);
    // A lookup that ends without a row leaves the typed text in place to be corrected; the box is
    // cleared only after a goods was chosen.
    if (!RunLookup(LookupKind::Goods, QStringLiteral("GoodsCode"), text, QStringLiteral("1=1"), found) ||
        !found.active() || found.isEmpty())
        return false;
    AddGoodsByNo(found.value(QStringLiteral("GoodsNo")).toString());
    edtGoods->clear();
    return true;
}

void TfrmPrintBarcode::AddGoodsByNo(const QString &goodsNo)
{
    const qdb::Result r = DMFM.PADOConnetion1.query(
        QStringLiteral("Select GoodsCode,GoodsName,Model,BaseUnit,BRefPrice,SRefPrice,BarCode From JBGoods "
                       "Where GoodsNo=?"),
        {goodsNo});
    if (r.rowCount() == 0)
        return;
    strGoodsNo = goodsNo;
    // Counted up before it is stored: FormShow starts at 1, so the first row gets 2 and the next
    // 3. A key without a goods row has returned above and uses up no number.
    ++intRunNo;
    dtsList->append();
    // Positions 0 to 6 run from GoodsCode to BarCode in both the select and addListFields; Num and
    // i follow and are set by name.
    for (int c = 0; c < 7; ++c)
        dtsList->field(c).setValue(r.value(0, c));
    dtsList->setValue(QStringLiteral("Num"), 1);
    dtsList->setValue(QStringLiteral("i"), intRunNo);
    dtsList->post();
}

void TfrmPrintBarcode::DeleteRow()
{
    if (!dtsList->isEmpty())
        dtsList->deleteRecord();
}

// Copies the list into plain structs, so callers can loop and show dialogs without holding the
// dataset's cursor. Although the method is const, the walk moves the cursor of dtsList and then
// puts it back.
QList<labels::LabelRow> TfrmPrintBarcode::ListRows() const
{
    QList<labels::LabelRow> rows;
    qdb::DataSet &ds = *dtsList;
    ds.checkBrowseMode();
    const auto mark = ds.bookmark();
    // Keeps the grid from following the cursor through the rows. The bookmark is restored before
    // the controls come back, so the operator stays on the same row.
    ds.disableControls();
    for (ds.first(); !ds.eof(); ds.next()) {
        labels::LabelRow r;
        r.code = ds.fieldByName(QStringLiteral("GoodsCode")).asString();
        r.name = ds.fieldByName(QStringLiteral("GoodsName")).asString();
        r.model = ds.fieldByName(QStringLiteral("Model")).asString();
        r.baseUnit = ds.fieldByName(QStringLiteral("BaseUnit")).asString();
        // Taken as stored, even if blank: FillPrintRows puts the goods code in its place, while
        // ExportXls writes it out blank.
        r.barCode = ds.fieldByName(QStringLiteral("BarCode")).asString();
        r.bPrice = decimalOf(ds.fieldByName(QStringLiteral("BRefPrice")));
        r.sPrice = decimalOf(ds.fieldByName(QStringLiteral("SRefPrice")));
        r.num = ds.fieldByName(QStringLiteral("Num")).asInteger();
        rows << r;
    }
    ds.gotoBookmark(mark);
    ds.enableControls();
    return rows;
}

void TfrmPrintBarcode::FillPrintRows()
{
    qdb::DataSet &p = *dtsPrint;
    p.disableControls();
    p.setSort(QString());
    while (!p.isEmpty()) {
        p.first();
        p.deleteRecord();
    }
    // A count of 3 on one goods and 2 on another makes five rows, each with Num 1. Field i stays
    // unset in these rows.
    for (const labels::LabelRow &r : ListRows())
        for (int i = 0; i < r.num; ++i) {
            p.append();
            p.setValue(QStringLiteral("GoodsCode"), r.code);
            p.setValue(QStringLiteral("GoodsName"), r.name);
            p.setValue(QStringLiteral("BRefPrice"), QVariant::fromValue(r.bPrice));
            p.setValue(QStringLiteral("SRefPrice"), QVariant::fromValue(r.sPrice));
            p.setValue(QStringLiteral("Model"), r.model);
            p.setValue(QStringLiteral("BaseUnit"), r.baseUnit);
            p.setValue(QStringLiteral("BarCode"), r.barCode.trimmed().isEmpty() ? r.code : r.barCode);
            p.setValue(QStringLiteral("Num"), 1);
            p.post();
        }
    // Sorted after the substitution above, so a goods code standing in for a barcode takes its
    // place among the real ones.
    p.setSort(QStringLiteral("BarCode"));
    p.first();
    p.enableControls();
}

// Rebuilds the label rows at each click, so edits made since the last print are included, then
// lets the base class handle the chosen action. The designer goes ahead even with an empty list;
// other actions, and a null sender, stop there.
void TfrmPrintBarcode::PrintMenuClick(QAction *sender)
{
    const bool designer = sender && sender->objectName() == QLatin1String("Designer");
    FillPrintRows();
    if (dtsPrint->isEmpty() && !designer)
        return;
    dtsPrint->disableControls();
    // The disabled state has to end on both paths: a print that throws would otherwise leave
    // dtsPrint with its controls off. The exception still goes on to the caller.
    try {
        TfrmRootDialog::PrintMenuClick(sender);
    } catch (...) {
        dtsPrint->enableControls();
        throw;
    }
    dtsPrint->enableControls();
}

void TfrmPrintBarcode::ExportXls()
{
    const QList<labels::LabelRow> rows = ListRows();
    if (rows.isEmpty()) {
        ShowMessageBox({QString(), QStringLiteral("数据为空，不能导出"), MsgIcon::None}, this);
        return;
    }
    qdb::DataSet out;
    using qdb::FieldType;
    // The names are UTF-8 literals, hence fromUtf8. Their order fixes the positions used below:
    // five texts at 0 to 4, then the two prices at 5 and 6.
    for (const char *name : {"条形码", "商品编号", "规格", "基本单位", "商品名称"})
        out.addField(QString::fromUtf8(name), FieldType::String, 100);
    out.addField(QStringLiteral("参考进价"), FieldType::Decimal, 0, 8);
    out.addField(QStringLiteral("参考销价"), FieldType::Decimal, 0, 8);
    out.createDataSet();
    for (const labels::LabelRow &r : rows)
        for (int i = 0; i < r.num; ++i) {
            out.append();
            out.field(0).setValue(r.barCode);
            out.field(1).setValue(r.code);
            out.field(2).setValue(r.model);
            out.field(3).setValue(r.baseUnit);
            out.field(4).setValue(r.name);
            out.field(5).setValue(QVariant::fromValue(r.bPrice));
            out.field(6).setValue(QVariant::fromValue(r.sPrice));
            out.post();
        }
    const QString file = FormServices::AskXlsFileName(this, QStringLiteral("导出文件"));
    if (file.isEmpty())
        return;
    // This grid is not shown; it only carries the dataset to the exporter. Declared after out, it
    // is destroyed first and does not outlive the data it points to.
    qui::TDBGrid grid;
    grid.setDataSet(&out);
    try {
        qxls::ExportGridToXls(grid, file);
    } catch (const std::exception &e) {
        ShowError(QString::fromStdString(e.what()));
    }
}

void TfrmPrintBarcode::ExportFeed()
{
    const QList<labels::LabelRow> rows = ListRows();
    const QString file = FormServices::AskSaveFileName(this, QStringLiteral("导出打印"),
                                                       QStringLiteral("Text files (*.txt)|*.txt"));
    if (file.isEmpty())
        return;
    try {
        // Only the folder of the chosen file counts: picking /tmp/a.txt passes /tmp, and the typed
        // file name is not used. An empty list is not stopped here, unlike in the other exports.
        const int n = labels::WriteFeedFiles(QFileInfo(file).absolutePath(), rows);
        ShowInfo(QStringLiteral("共导出") + QString::number(n) + QStringLiteral(" 个条码数据！"));
    } catch (const std::exception &e) {
        ShowError(QString::fromStdString(e.what()));
    }
}

// Asks and checks first and writes last: rows, format, file name, then the bytes in memory. A step
// that is refused or cancelled returns before WriteWholeFile is reached.
void TfrmPrintBarcode::ExportScale()
{
    const QList<labels::LabelRow> rows = ListRows();
    if (rows.isEmpty())
        return;
    const QString refused = labels::CheckScaleRows(rows);
    if (!refused.isEmpty()) {
        ShowInfo(refused);
        return;
    }
    TfrmOutChengType chooser(this);
    // 1 is what the OK button sets; Cancel sets 2, and any other result also ends the export.
    if (FormServices::RunModal(chooser) != 1)
        return;
    // The chooser is a local that outlives its modal run, so the combo box can still be read. The
    // index selects both the file filter and the format of the bytes.
    const int format = chooser.cmbType->currentIndex();
    const QString file = FormServices::AskSaveFileName(this, QStringLiteral("保存导出文件"),
                                                       labels::ScaleFileFilter(format));
    if (file.isEmpty())
        return;
    QByteArray bytes;
    if (!labels::ScaleFileBytes(format, rows, bytes)) {
        ShowMessageBox({QStringLiteral("提示"),
                        QStringLiteral("导出失败！货品代码有非数字编码。电子秤货品代码只能用数字编码。"),
                        MsgIcon::Information},
                       this);
        return;
    }
    try {
        labels::WriteWholeFile(file, bytes);
    } catch (const std::exception &e) {
        ShowError(QString::fromStdString(e.what()));
        return;
    }
    ShowMessageBox({QStringLiteral("提示"), QStringLiteral("导出电子秤数据成功！"), MsgIcon::Information}, this);
}

qreport::Template TfrmPrintBarcode::DefaultLabelTemplate()
{
    using namespace qreport;
    Template t;
    // one label of 60 × 40 mm per page: the roll of a label printer
    t.page.width = 60;
    t.page.height = 40;
    t.page.left = t.page.right = 2;
    t.page.top = t.page.bottom = 2;
    Band b;
    b.kind = BandKind::MasterData;
    // The page's 40 mm less 2 mm at top and bottom leaves 36, so one band fills the page and the
    // next label needs a new one.
    b.height = 36;
    ReportObject name;
    name.name = QStringLiteral("GoodsName");
    name.text = QStringLiteral("[GoodsName]");
    name.x = 0, name.y = 0, name.w = 56, name.h = 7;
    name.font.size = 10;
    name.font.bold = true;
    name.align = Qt::AlignHCenter | Qt::AlignVCenter;
    ReportObject price;
    price.name = QStringLiteral("Price");
    price.text = QStringLiteral("售价：￥[SRefPrice]");
    price.format = QStringLiteral("0.00");
    price.x = 0, price.y = 7, price.w = 56, price.h = 7;
    price.font.size = 11;
    price.align = Qt::AlignHCenter | Qt::AlignVCenter;
    ReportObject bars;
    bars.kind = ObjectKind::Barcode;
    bars.name = QStringLiteral("BarCode");
    bars.text = QStringLiteral("[BarCode]");
    bars.barcode = BarcodeKind::Code128;
    // Centred by hand in the 56 mm between the margins: (56 - 50) / 2 = 3. The bars end at 15 + 20
    // = 35, inside the band's 36.
    bars.x = 3, bars.y = 15, bars.w = 50, bars.h = 20;
    b.objects = {name, price, bars};
    t.bands = {b};
    return t;
}

TfrmOutChengType::TfrmOutChengType(QWidget *owner) : TfrmRootDialog(QStringLiteral("frmOutChengType"), owner)
{
    setWindowTitle(QStringLiteral("选择导出类型"));
    auto *main = new QVBoxLayout(this);
    cmbType = new QComboBox(this);
    cmbType->setObjectName(QStringLiteral("cmbType"));
    // ExportScale passes the bare index on, so the items must keep the order of
    // labels::ScaleFormats; sorting them would select the wrong format.
    cmbType->addItems(labels::ScaleFormats());
    cmbType->setCurrentIndex(0);
    main->addWidget(cmbType);
    auto *buttons = new QHBoxLayout;
    btnOK = button(this, buttons, "btnOK", QStringLiteral("确定"));
    btnCancel = button(this, buttons, "btnCancel", QStringLiteral("取消"));
    main->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, [this] {
        setModalResult(1);
        Close();
    });
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        setModalResult(2);
        Close();
    });
}

QUENDO_REGISTER_FORM(TfrmPrintBarcode);
