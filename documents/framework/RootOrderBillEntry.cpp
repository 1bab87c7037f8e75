// Filling lines besides typing and the goods picker: the Excel import ("导入"),
// the barcode bar, the whole-bill discount ("整单打折") and "查找商品".
//
// The import changes the bill whole or not at all. It reads and checks the
// whole sheet before it touches the lines: a file that is not an Excel
// 97-2003 workbook or a sheet without "商品编号" is told, and so is every row
// with a cell the lines cannot take (an error value or the character U+0000
// in a column the import reads, a cell that is not a number where a number
// belongs, a number with more digits before the point than the line's column
// holds, a code or name too long for a goods the import would add), naming
// the row, the column and the reason; then nothing changes: the typed lines,
// their state and the grid stay as they were. Only a sound sheet asks about
// goods that do not exist. The lines are then replaced; a value the line
// works out from the sheet's that its column cannot hold (an amount), or any
// other failure, puts the lines back as they were and names the row. Every
// cell is text from outside: it is bound, never written into SQL.
#include "documents/framework/DocHelpers.h"
#include "documents/framework/RootOrderBill.h"

#include "platform/ui/DBGrid.h"
#include "platform/xls/XlsReader.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/forms/FormServices.h"
#include "shell/framework/BillNo.h"
#include "shell/framework/DataSetUtils.h"
#include "shell/framework/SqlHelpers.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QToolButton>

using doc::conn;
using doc::setIf;
using qdb::Decimal;

namespace {

const QString kCode = QStringLiteral("商品编号");

// The sheet's columns that hold numbers, and the line fields each fills (the
// stock-taking document reads only the counted quantity).
struct NumberColumn {
    const char *column;
    const char *fields[2];
    bool stockTaking;
};
const NumberColumn kNumberColumns[] = {{"数量", {"Quantity"}, false},
                                       {"单价", {"Price", "OrigPrice"}, false},
                                       {"折扣", {"Discount"}, false},
                                       {"税率", {"TaxRate"}, false},
                                       {"盘点数量", {"RealQuantity"}, true}};
// The sheet's columns of text the import reads.
const char *const kTextColumns[] = {"商品编号", "商品名称", "基本单位", "规格", "备注"};
// The texts a goods the import adds takes from its row: those an index holds.
const char *const kNewGoodsTexts[] = {"商品编号", "商品名称"};

QVariant numberOf(const QString &text)
{
    const std::optional<Decimal> d = Decimal::fromString(text.trimmed());
    return d ? QVariant::fromValue(*d) : QVariant();
}

// "100000000000000超出了单据能存的范围（最多10位整数）"
QString tooLarge(const QString &value, const qdb::Field &f)
{
    return QStringLiteral("%1超出了单据能存的范围（最多%2位整数）").arg(value).arg(f.precision() - std::max(0, f.scale()));
}

} // namespace

// ================================================================ Excel import

void TfrmRootOrderBill::btAAClick()
{
    if (!suitbSave->isEnabled()) {
        ShowInfo(QStringLiteral("非编辑状态，不能导入！"));
        return;
    }
    const QString file = FormServices::AskOpenFileName(this, QStringLiteral("导入"),
                                                       QStringLiteral("Excel文件(*.xls);;所有文件(*.*)"));
    if (file.isEmpty() || !QFileInfo::exists(file))
        return;
    ImportLines(file);
}

bool TfrmRootOrderBill::ReadImportSheet(const QString &file, qxls::XlsSheet &sheet, QStringList &names)
{
    try {
        sheet = qxls::readSheet(file, 0);
    } catch (const qxls::XlsError &e) {
        ShowError(QStringLiteral("导入失败！该文件不是可以读取的Excel文件：") + e.message());
        return false;
    }
    names.clear();
    for (int c = 0; c < sheet.columnCount; ++c)
        names << sheet.text(0, c).trimmed();
    return true;
}

bool TfrmRootOrderBill::ImportLines(const QString &file)
{
    // ---- the whole sheet, checked before anything changes
    qxls::XlsSheet sheet;
    QStringList names;
    if (!ReadImportSheet(file, sheet, names))
        return false;
    const int codeColumn = names.indexOf(kCode);
    if (sheet.rowCount() == 0 || codeColumn < 0) {
        ShowError(QStringLiteral("导入失败！工作表的第一行没有“商品编号”列。"));
        return false;
    }
    qdb::DataSet rows;
    for (const QString &n : names)
        rows.addField(n.isEmpty() ? QStringLiteral("列%1").arg(rows.fieldCount() + 1) : n, qdb::FieldType::String);
    rows.createDataSet();
    QStringList codes, refused;
    std::vector<int> sheetRows; // each row's number in the sheet
    QStringList textColumns, numberColumns;
    for (const char *c : kTextColumns)
        textColumns << QString::fromUtf8(c);
    for (const NumberColumn &n : kNumberColumns)
        numberColumns << QString::fromUtf8(n.column);
    for (int r = 1; r < sheet.rowCount(); ++r) {
        const QString code = sheet.text(r, codeColumn).trimmed();
        if (code.isEmpty() || code == QStringLiteral("合计"))
            continue;
        QString bad = SheetRowRefusal(sheet, names, r, textColumns, numberColumns);
        if (bad.isEmpty())
            bad = LineValueRefusal(sheet, names, r);
        if (!bad.isEmpty()) {
            refused << bad;
            continue;
        }
        rows.append();
        for (int c = 0; c < names.size(); ++c)
            rows.field(c).setValue(sheet.text(r, c));
        rows.post();
        codes << code;
        sheetRows.push_back(r + 1);
    }

    // ---- the goods of the rows (stopped ones too); a goods to add must fit
    qdb::DataSet goods(&conn());
    goods.open(QStringLiteral("Select * From JBGoods Where GoodsCode = any(string_to_array(?, chr(10))::citext[])"),
               {codes.join(QLatin1Char('\n'))});
    std::vector<bool> found(size_t(rows.recordCount()), true);
    int r = 0;
    for (rows.first(); !rows.eof(); rows.next(), ++r) {
        found[size_t(r)] = goods.locate(QStringLiteral("GoodsCode"), rows.fieldByName(kCode).asString().trimmed(),
                                        qdb::LocateOption::CaseInsensitive);
        if (found[size_t(r)])
            continue;
        for (const char *column : kNewGoodsTexts)
            if (const qdb::Field *f = rows.findField(QString::fromUtf8(column));
                f && f->asString().trimmed().size() > fw::kIndexedTextLimit) {
                refused << QStringLiteral("第%1行“%2”列太长（最多%3个字），不能作为新商品添加")
                               .arg(sheetRows[size_t(r)])
                               .arg(QString::fromUtf8(column))
                               .arg(fw::kIndexedTextLimit);
                break;
            }
    }
    if (!refused.isEmpty()) {
        std::stable_sort(refused.begin(), refused.end(), [](const QString &a, const QString &b) {
            return a.mid(1, a.indexOf(QChar(u'行')) - 1).toInt() < b.mid(1, b.indexOf(QChar(u'行')) - 1).toInt();
        });
        ShowError(ImportRefusedText(refused));
        return false;
    }

    // ---- missing goods added on request (No: the row is left out)
    std::vector<bool> take(size_t(rows.recordCount()), true);
    r = 0;
    for (rows.first(); !rows.eof(); rows.next(), ++r) {
        if (found[size_t(r)])
            continue;
        const QString code = rows.fieldByName(kCode).asString().trimmed();
        if (!AskYesNo(code + QStringLiteral("不存在，是否需要自动添加？"))) {
            take[size_t(r)] = false;
            continue;
        }
        QString goodsNo;
        if (!ImportAddGoods(rows, goodsNo) || goodsNo.isEmpty()) {
            take[size_t(r)] = false;
            continue;
        }
        goods.requery();
    }

    // ---- the lines replaced, all of them or none
    const QString failed = ReplaceLines(rows, goods, take, sheetRows);
    if (!failed.isEmpty()) {
        ShowError(ImportRefusedText({failed}));
        return false;
    }
    return true;
}

QString TfrmRootOrderBill::ReplaceLines(qdb::DataSet &rows, qdb::DataSet &goods, const std::vector<bool> &take,
                                       const std::vector<int> &sheetRows)
{
    // a line being typed is posted, and typed on again if the lines go back
    const bool typing = dtsDetail->state() == qdb::DataSet::Edit || dtsDetail->state() == qdb::DataSet::Insert;
    dtsDetail->checkBrowseMode();
    const std::shared_ptr<const qdb::DataSet::KeptRows> kept = dtsDetail->keepRows();
    const int keptSerial = intSeria;
    dtsDetail->disableControls();
    QString failed;
    int r = 0;
    try {
        ClearLines();
        for (rows.first(); !rows.eof() && failed.isEmpty(); rows.next(), ++r) {
            if (!take[size_t(r)] ||
                !goods.locate(QStringLiteral("GoodsCode"), rows.fieldByName(kCode).asString().trimmed(),
                              qdb::LocateOption::CaseInsensitive))
                continue;
            dtsDetail->append();
            FillGoodsLine(goods, QString());
            ImportFieldMap(rows, *dtsDetail);
            dtsDetail->post();
            // what the line worked out fits its columns
            for (int c = 0; c < dtsDetail->fieldCount() && failed.isEmpty(); ++c) {
                const qdb::Field &f = dtsDetail->field(c);
                if (f.type() != qdb::FieldType::Decimal || f.isNull() || f.holds(f.asDecimal()))
                    continue;
                failed = QStringLiteral("第%1行算出的“%2”")
                             .arg(sheetRows[size_t(r)])
                             .arg(f.displayLabel.isEmpty() ? f.name() : f.displayLabel) +
                         tooLarge(f.asDecimal().toPlainString(), f);
            }
        }
        if (failed.isEmpty())
            PadDataSetRows(*dtsDetail, 30);
    } catch (const std::exception &e) {
        const auto *db = dynamic_cast<const qdb::DbError *>(&e);
        failed = (r < int(sheetRows.size()) ? QStringLiteral("第%1行：").arg(sheetRows[size_t(r)]) : QString()) +
                 (db ? db->message() : QString::fromLocal8Bit(e.what()));
    }
    if (!failed.isEmpty()) {
        dtsDetail->restoreRows(*kept);
        intSeria = keptSerial;
    }
    dtsDetail->enableControls();
    if (!failed.isEmpty() && typing && !dtsDetail->isEmpty())
        dtsDetail->edit();
    return failed;
}

QString TfrmRootOrderBill::SheetRowRefusal(const qxls::XlsSheet &sheet, const QStringList &names, int row,
                                           const QStringList &textColumns, const QStringList &numberColumns)
{
    for (const QStringList *columns : {&textColumns, &numberColumns})
        for (const QString &column : *columns) {
            const int c = int(names.indexOf(column));
            if (c < 0)
                continue;
            const QString cell = sheet.text(row, c).trimmed();
            if (sheet.isError(row, c))
                return QStringLiteral("第%1行“%2”列是错误值：%3").arg(row + 1).arg(column, cell);
            // the server keeps no U+0000 in a text: it would be cut there
            if (cell.contains(QChar(0)))
                return QStringLiteral("第%1行“%2”列含有数据库不能存放的字符U+0000").arg(row + 1).arg(column);
            if (columns == &numberColumns && !cell.isEmpty() && numberOf(cell).isNull())
                return sheet.cell(row, c).typeId() == QMetaType::Double
                           ? QStringLiteral("第%1行“%2”列的数值%3超出了单据能存的范围").arg(row + 1).arg(column, cell)
                           : QStringLiteral("第%1行“%2”列不是数值：%3").arg(row + 1).arg(column, cell);
        }
    return {};
}

QString TfrmRootOrderBill::LineValueRefusal(const qxls::XlsSheet &sheet, const QStringList &names, int row) const
{
    for (const NumberColumn &n : kNumberColumns) {
        const int c = int(names.indexOf(QString::fromUtf8(n.column)));
        if (c < 0 || n.stockTaking != def().stockTaking)
            continue;
        const QString cell = sheet.text(row, c).trimmed();
        const std::optional<Decimal> value = Decimal::fromString(cell);
        if (!value)
            continue;
        for (const char *name : n.fields)
            if (const qdb::Field *f = name ? dtsDetail->findField(QLatin1String(name)) : nullptr; f && !f->holds(*value))
                return QStringLiteral("第%1行“%2”列的数值").arg(row + 1).arg(QString::fromUtf8(n.column)) + tooLarge(cell, *f);
    }
    return {};
}

QString TfrmRootOrderBill::RefusedRowsText(const QStringList &refused)
{
    return QStringLiteral("以下行没有导入：\n") + refused.join(QLatin1Char('\n'));
}

QString TfrmRootOrderBill::ImportRefusedText(const QStringList &refused)
{
    return QStringLiteral("导入失败，单据没有改变。以下行不能导入：\n") + refused.join(QLatin1Char('\n'));
}

void TfrmRootOrderBill::ImportFieldMap(qdb::DataSet &Row, qdb::DataSet &Lines)
{
    const auto cell = [&Row](const char *column) -> std::optional<QString> {
        const qdb::Field *f = Row.findField(QString::fromUtf8(column));
        if (!f)
            return std::nullopt;
        return f->asString().trimmed();
    };
    if (def().stockTaking) {
        if (const auto v = cell("盘点数量"); v && !v->isEmpty())
            setIf(Lines, QStringLiteral("RealQuantity"), numberOf(*v));
        if (const auto v = cell("备注"))
            setIf(Lines, QStringLiteral("Memo"), *v);
        return;
    }
    // each value as typed into its cell: the line recalculates from it
    const auto given = [&](const char *column) {
        const auto v = cell(column);
        return v && !v->isEmpty() ? numberOf(*v) : QVariant();
    };
    if (const QVariant q = given("数量"); !q.isNull())
        setIf(Lines, QStringLiteral("Quantity"), q);
    // the sheet's price is the one before the discount: it replaces the goods'
    // price, and the sheet's discount (else the line's own) applies to it
    const QVariant price = given("单价"), discount = given("折扣");
    qdb::Field *orig = Lines.findField(QStringLiteral("OrigPrice"));
    qdb::Field *disc = Lines.findField(QStringLiteral("Discount"));
    if (!price.isNull()) {
        const QVariant lineDiscount = disc ? disc->value() : QVariant();
        if (orig && disc)
            orig->setValue(price);
        setIf(Lines, QStringLiteral("Price"), price);
        if (orig && disc) {
            const QVariant d = discount.isNull() ? lineDiscount : discount;
            if (!d.isNull())
                disc->setValue(d);
        }
    } else if (!discount.isNull()) {
        setIf(Lines, QStringLiteral("Discount"), discount);
    }
    if (const QVariant t = given("税率"); !t.isNull())
        setIf(Lines, QStringLiteral("TaxRate"), t);
    if (const auto v = cell("备注"))
        setIf(Lines, QStringLiteral("Memo"), *v);
}

bool TfrmRootOrderBill::ImportAddGoods(qdb::DataSet &Row, QString &GoodsNo)
{
    const auto cell = [&Row](const char *column) {
        const qdb::Field *f = Row.findField(QString::fromUtf8(column));
        return f ? f->asString().trimmed() : QString();
    };
    const QString code = cell("商品编号");
    const QString name = cell("商品名称").isEmpty() ? code : cell("商品名称");
    // another workstation may take the same key at the same moment: the key
    // is drawn again
    for (int attempt = 0; attempt < 5; ++attempt) {
        try {
            fw::runAtomically(conn(), [&] {
                GoodsNo = NextSerialNo(QStringLiteral("JBGoods"), QStringLiteral("GoodsNo"), 6);
                conn().execute(QStringLiteral("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,BaseUnit,Model,StopFlag,"
                                              "DiscountFlag,CombineFlag,StoreFlag) Values (?,?,?,?,?,0,0,0,0)"),
                               {GoodsNo, code, name, cell("基本单位"), cell("规格")});
            });
            return true;
        } catch (const qdb::DbError &e) {
            GoodsNo.clear();
            if (!e.isUniqueViolation() || attempt == 4) {
                ShowError(QStringLiteral("添加商品失败！原因：") + e.message());
                return false;
            }
        }
    }
    return false;
}

// ================================================================ barcode bar

void TfrmRootOrderBill::N18Click()
{
    pnlBarcodeInput->setVisible(!pnlBarcodeInput->isVisible());
    if (pnlBarcodeInput->isVisible())
        suiEdtBarcode->setFocus();
}

void TfrmRootOrderBill::suiEdtBarcodeKeyPress()
{
    const QString code = suiEdtBarcode->text().trimmed();
    if (code.isEmpty()) {
        ShowMessageBox({QString(), QStringLiteral("请输入条形码！"), MsgIcon::Information});
        suiEdtBarcode->setFocus();
        return;
    }
    const std::optional<Decimal> quantity = Decimal::fromString(suiEdtBarcodeQty->text().trimmed());
    if (!quantity) {
        ShowMessageBox({QString(), QStringLiteral("请输入数量！"), MsgIcon::Information});
        suiEdtBarcodeQty->setFocus();
        return;
    }
    if (!suitbSave->isEnabled()) {
        ShowMessageBox({QString(), QStringLiteral("单据不是在编辑状态，不能输入货品！"), MsgIcon::Information});
        return;
    }
    // the first line without goods, by its row (a new one when every line has goods)
    dtsDetail->checkBrowseMode();
    const int goodsColumn = dtsDetail->fieldIndex(QStringLiteral("GoodsNo"));
    int free = -1;
    for (int r = 0; free < 0 && r < dtsDetail->recordCount(); ++r)
        if (dtsDetail->valueAt(r, goodsColumn).toString().isEmpty())
            free = r;
    if (free >= 0)
        dtsDetail->setRecNo(free);
    else
        dtsDetail->append();
    if (AddGoodsByBarcode(code, *quantity)) {
        dtsDetail->checkBrowseMode();
        dtsDetail->next();
        if (dtsDetail->eof())
            dtsDetail->append();
    }
    suiEdtBarcode->clear();
    suiEdtBarcode->setFocus();
}

bool TfrmRootOrderBill::AddGoodsByBarcode(const QString &Code, const Decimal &Quantity)
{
    // in one statement, the first that finds goods: the barcode, then the
    // code, then the extra barcodes (with their unit)
    qdb::DataSet goods(&conn());
    OpenGoods(goods, [&Code](doc::GoodsRead &read) {
        const QString c = read.bind(Code);
        return read.of(
            QStringLiteral(
                "(Select GoodsNo, 0 As UnitType, Null::citext As BarUnit, 1::numeric As UnitQty, 0 As FoundBy "
                "From JBGoods Where BarCode=%1 And IsNull(StopFlag,0)=0 Order By GoodsNo Limit 1)"
                " Union All (Select GoodsNo, 0, Null, 1, 1 From JBGoods Where GoodsCode=%1 And IsNull(StopFlag,0)=0 "
                "Order By GoodsNo Limit 1)"
                " Union All (Select b.GoodsNo, IsNull(a.UnitType,0), (Case IsNull(a.UnitType,0) When 0 Then b.BaseUnit "
                "When 1 Then b.SmallUnit Else b.BigUnit End), (Case IsNull(a.UnitType,0) When 0 Then 1 When 1 Then "
                "b.SmallUnitQty Else b.SmallUnitQty*b.BigUnitQty End), 2 From JBGoodsBarCode a Join JBGoods b "
                "On a.GoodsNo=b.GoodsNo Where a.BarCode=%1 And IsNull(b.StopFlag,0)=0 Order By b.GoodsNo Limit 1)"
                " Order By FoundBy Limit 1")
                .arg(c),
            {QStringLiteral("UnitType"), QStringLiteral("BarUnit"), QStringLiteral("UnitQty")});
    });
    int unitType = 0;
    QString unit;
    Decimal unitQty = Decimal::fromInteger(1);
    if (!goods.isEmpty()) {
        unitType = goods.fieldByName(QStringLiteral("UnitType")).asInteger();
        unit = goods.fieldByName(QStringLiteral("BarUnit")).asString();
        unitQty = goods.fieldByName(QStringLiteral("UnitQty")).asDecimal();
        if (unitType != 0 && (unit.isEmpty() || !(unitQty > Decimal()))) {
            // a barcode of a unit the goods cannot convert: nothing is entered
            const auto v = [&](const char *n) { return goods.fieldByName(QLatin1String(n)); };
            const doc::calc::GoodsUnits units{v("BaseUnit").asString(), v("SmallUnit").asString(),
                                              v("BigUnit").asString(), v("SmallUnitQty").asDecimal(),
                                              v("BigUnitQty").asDecimal()};
            ShowError(doc::calc::UnitRefusal(units,
                                             QLatin1Char('[') + v("GoodsCode").asString() + QLatin1Char(']') +
                                                 v("GoodsName").asString(),
                                             unit, calcOptions()));
            return false;
        }
        if (unitType == 0)
            unitQty = Decimal::fromInteger(1);
    }
    if (goods.isEmpty()) {
        ShowMessageBox({QStringLiteral("提示"), QStringLiteral("没有找到该条形码！"), MsgIcon::Information});
        return false;
    }
    const QString goodsNo = goods.fieldByName(QStringLiteral("GoodsNo")).asString();
    const qdb::DataSet::Bookmark at = dtsDetail->bookmark();
    const auto add = [this](const char *field, const Decimal &q) {
        qdb::Field *f = dtsDetail->findField(QLatin1String(field));
        if (!f)
            return;
        dtsDetail->edit();
        f->setValue(QVariant::fromValue(f->asDecimal() + q));
    };
    // counted goods: Quantity = RealQuantity - AccountQuantity, without recalculating
    const auto counted = [this](const Decimal &q) {
        qdb::Field *real = dtsDetail->findField(QStringLiteral("RealQuantity"));
        qdb::Field *qty = dtsDetail->findField(QStringLiteral("Quantity"));
        if (!real || !qty)
            return;
        const qdb::FieldEventsOff off{real, qty, dtsDetail->findField(QStringLiteral("UnitQuantity"))};
        dtsDetail->edit();
        real->setValue(QVariant::fromValue(real->asDecimal() + q));
        const qdb::Field *book = dtsDetail->findField(QStringLiteral("AccountQuantity"));
        qty->setValue(QVariant::fromValue(real->asDecimal() - (book ? book->asDecimal() : Decimal())));
    };
    if (dtsDetail->locate(QStringLiteral("GoodsNo"), goodsNo)) {
        // the goods are on a line already: the quantities add up there
        const QString lineUnit =
            dtsDetail->findField(QStringLiteral("Unit")) ? dtsDetail->fieldByName(QStringLiteral("Unit")).asString() : QString();
        const QString base = dtsDetail->findField(QStringLiteral("BaseUnit"))
                                 ? dtsDetail->fieldByName(QStringLiteral("BaseUnit")).asString()
                                 : QString();
        if (unitType != 0 && unit != base && unit == lineUnit) {
            add("UnitQuantity", Quantity);
            return true;
        }
        const Decimal q = unitType != 0 && unit != lineUnit ? Decimal::mul(Quantity, unitQty, calcOptions().scales.qty) : Quantity;
        if (def().stockTaking)
            counted(q);
        else
            add("Quantity", q);
        return true;
    }
    dtsDetail->gotoBookmark(at);
    FillGoodsLine(goods, Code);
    if (def().stockTaking)
        counted(Quantity);
    if (unitType != 0) {
        blnSelectUnitAuto = true;
        struct Auto {
            bool &flag;
            ~Auto() { flag = false; }
        } reset{blnSelectUnitAuto};
        dtsDetail->edit();
        setIf(*dtsDetail, QStringLiteral("Unit"), unit);
        setIf(*dtsDetail, QStringLiteral("UnitQuantity"), QVariant::fromValue(Quantity));
    } else if (!def().stockTaking) {
        // the quantity entered, in the base unit
        setIf(*dtsDetail, QStringLiteral("Quantity"), QVariant::fromValue(Quantity));
    }
    return true;
}

// ================================================================ whole-bill discount, find goods

void TfrmRootOrderBill::NAllDiscountClick()
{
    if (!bSave->isEnabled() || !dtsDetail->findField(QStringLiteral("GoodsCode")) ||
        !dtsDetail->findField(QStringLiteral("GoodsName")) || !dtsDetail->findField(QStringLiteral("Discount")))
        return;
    QString text;
    if (!FormServices::AskText(this, QStringLiteral("整单打折"), QStringLiteral("请输入折扣(%)"), text) ||
        text.trimmed().isEmpty())
        return; // nothing entered: the lines stay
    const std::optional<Decimal> discount = Decimal::fromString(text.trimmed());
    if (!discount) {
        ShowInfo(QStringLiteral("请输入数值！"));
        fltNAllDiscount = Decimal();
        return;
    }
    fltNAllDiscount = *discount;
    dbgDetail->setUpdatesEnabled(false);
    for (dtsDetail->first(); !dtsDetail->eof(); dtsDetail->next()) {
        if (dtsDetail->fieldByName(QStringLiteral("GoodsNo")).isNull())
            break;
        dtsDetail->edit();
        dtsDetail->fieldByName(QStringLiteral("Discount")).setValue(QVariant::fromValue(fltNAllDiscount));
        dtsDetail->post();
    }
    dbgDetail->setUpdatesEnabled(true);
}

void TfrmRootOrderBill::NQGoodsClick()
{
    if (!dtsDetail->findField(QStringLiteral("GoodsCode")) || !dtsDetail->findField(QStringLiteral("GoodsName")))
        return;
    QString text;
    if (!FormServices::AskText(this, QStringLiteral("查询商品"), QStringLiteral("请输入要查询的商品编号或名称"), text) ||
        text.isEmpty())
        return;
    dtsDetail->checkBrowseMode();
    if (!dtsDetail->locate(QStringLiteral("GoodsCode"), text))
        dtsDetail->locate(QStringLiteral("GoodsName"), text);
}
