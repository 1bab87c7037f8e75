#pragma once
// TfrmRootOrderBill: the base of every document with goods or money lines. On
// TfrmRootOrder it adds:
//
//  - header pickers wired by Tag: an edit box and a button of the document's
//    layout with the same dynamic property "Tag" get the picker of that Tag
//    (1 supplier, 2 client, 3 store, 4 settlement account, 5 department, 6
//    salesman, 7/8 transfer source/target store, 60 any employee): the button
//    opens it, Enter in an empty box opens it, typing a name over the box
//    looks the name up (code, unique pinyin code, then the picker narrowed to
//    it). A read-only box opens nothing. The name's handler is bound again
//    whatever the lookup does.
//  - the settle-mode boxes of orders and the "结款" box, guarded by rights;
//  - a new bill's provisional number, server time, operator and workstation
//    defaults; line numbers that continue after the highest one (intSeria)
//    with 30 lines shown;
//  - the grid's set-up: edit buttons on the goods code, unit, store and item
//    columns, the first 2 columns frozen, a double click that clears a
//    picker column so that its picker opens;
//  - goods entry by code, barcode, name, unique pinyin code and extra barcode,
//    or through the goods picker (WM_SELECTGOODS), with the default price by
//    the account set's price options: the goods' row in one round trip with
//    everything the line takes (LineGoods.h), the line's changes in none;
//  - line recalculation (LineCalc.h) wired to the line fields' events;
//  - the bill state helpers (BillState.h) on the document's own tables.
#include "documents/framework/BillState.h"
#include "documents/framework/GeneratedBills.h"
#include "documents/framework/LineCalc.h"
#include "documents/framework/LineGoods.h"
#include "documents/framework/RootOrder.h"
#include "platform/xls/XlsReader.h"
#include "shell/forms/Lookups.h"

#include <QHash>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QGroupBox;
class QPushButton;

class TfrmRootOrderBill : public TfrmRootOrder {
    Q_OBJECT
public:
    TfrmRootOrderBill(const doc::DocDef &def, QWidget *parent = nullptr);
    ~TfrmRootOrderBill() override;

    // One header picker (the table of Tags).
    struct HeaderPicker;

    bool blnSelectUnitAuto = false; // a unit change is applied without the unit dialog
    qdb::Decimal fltNAllDiscount;   // the whole-bill discount last entered
    int intSeria = 0;               // the last line number handed out

    QAction *N18, *NAllDiscount, *NQGoods;

    // ---- virtual operations, in slot order (after SetsuiToolar)
    void IniForm() override;
    void initDbGrid(qui::TDBGrid *grid, const QString &DataNo) override;
    virtual void BindCalcEvents();
    virtual void UnitChanged(qdb::Field &field);
    virtual void LineAmountChanged(qdb::Field &field);
    virtual void TaxChanged(qdb::Field &field);
    virtual void CollateChanged(qdb::Field &field);
    // UnitRate, UnitQuantity and the mixed-unit text ("1箱0盒1个") from the
    // base quantity and the line's unit.
    void CalcMixUnit(qdb::Field &field);
    // The client picker (Tag 2).
    virtual void SelectClient();
    // Fills the current line from the goods row and returns its SerialNo (0
    // when the goods dataset has no row: the line's goods are cleared).
    virtual int FillGoodsLine(qdb::DataSet &Goods, const QString &BarCode);
    // After a goods line was filled: the document completes it.
    virtual void GoodsLineFilled() {}
    // Adds to every read of goods for the lines the columns they take
    // besides the goods' own, worked out in the same statement: the header
    // party's last price and price level where the price options ask for
    // them; a document adds its own (a store's stock).
    virtual void AddGoodsColumns(doc::GoodsRead &read);
    // A column AddGoodsColumns added, of the goods row FillGoodsLine fills
    // the line from; nullopt when that row was read without it (the caller
    // then asks the server).
    std::optional<QVariant> FillingGoodsColumn(const QString &name) const;
    // Opens goods on the goods rows of the statement rows makes of a read
    // that holds the lines' columns (AddGoodsColumns): one statement.
    void OpenGoods(qdb::DataSet &goods, const std::function<qdb::Connection::Statement(doc::GoodsRead &)> &rows);
    // What the line's recalculation asks of the goods, as their latest read
    // in this window gave it (the goods of the lines without it are read
    // first, in one round trip).
    const doc::GoodsFacts &GoodsFactsOf(const QString &goodsNo);

    // ---- actions
    void bAddExecute() override;
    void bEditExecute() override;

    // ---- header pickers
    // The picker of a Tag (table in the header); nothing for a read-only box.
    void RunHeaderPicker(int tag);
    // The client button (Tag 2): SelectClient; a document that shows the
    // client's figures reads them again after it.
    void ClientButtonClick() { RunHeaderPicker(2); }
    void SettleTypeFlagChange(qdb::Field &field);
    void StoreCheckClick();
    void PayCheckClick();
    void PayNStoreCheckClick();

    // ---- goods entry
    // The goods of a typed text (the changed GoodsCode or GoodsName): exact
    // code, barcode, name (the lowest GoodsNo of each), a unique pinyin code
    // with pinyin codes on, an extra barcode; else the goods picker narrowed to
    // the text.
    void GoodsFieldChange(qdb::Field &field);
    qui::LRESULT WndMessage(int msg, qui::WPARAM wParam, qui::LPARAM lParam) override;
    void WMSelectGoods(qui::WPARAM wParam, qui::LPARAM lParam);
    void SetDefaultPrice(qdb::DataSet &Line, qdb::DataSet &Goods);
    // The default purchase and sale price of a goods row by the account
    // set's price options; a price level without its column gives 0.
    QVariant GetPurchasePrice(qdb::DataSet &Goods, const QString &SupplierNo, const QString &GoodsNo);
    QVariant GetSalePrice(qdb::DataSet &Goods, const QString &ClientNo, const QString &GoodsNo);
    QVariant GetRefBuyPrice(qdb::DataSet &Goods);
    QVariant GetLastReceiptPrice(const QString &SupplierNo, const QString &GoodsNo);
    QVariant GetSupplierLevelPrice(qdb::DataSet &Goods, const QString &SupplierNo);
    QVariant GetCostBuyPrice(qdb::DataSet &Goods);
    QVariant GetRefSalePrice(qdb::DataSet &Goods);
    QVariant GetLastDeliveryPrice(const QString &ClientNo, const QString &GoodsNo);
    QVariant GetClientLevelPrice(qdb::DataSet &Goods, const QString &ClientNo);
    QVariant GetCostSalePrice(qdb::DataSet &Goods);
    void CopyHeaderStoreToLine(qdb::DataSet &Line);

    // ---- Excel import, barcode bar, whole-bill discount, find goods
    // "导入": only while a bill is entered ("非编辑状态，不能导入！").
    void btAAClick();
    // Replaces the lines by the rows of the first worksheet of an .xls file,
    // all of them or none: every row is checked first, and any row the lines
    // cannot take refuses the import naming it, the bill left as it was;
    // false when nothing was imported. The goods documents read goods lines;
    // a document with lines of its own kind reads its own.
    virtual bool ImportLines(const QString &file);
    // The first worksheet of an .xls file and the names in its first row;
    // false, the operator told, when it cannot be read.
    bool ReadImportSheet(const QString &file, qxls::XlsSheet &sheet, QStringList &names);
    // Why a sheet row cannot be imported ("第3行“数量”列不是数值：三"): a
    // cell of the columns read holding an error value or U+0000, a cell of a
    // number column that is not a number; empty for a sound row.
    static QString SheetRowRefusal(const qxls::XlsSheet &sheet, const QStringList &names, int row,
                                   const QStringList &textColumns, const QStringList &numberColumns);
    // Why a sheet row's number does not fit the line field it fills (more
    // digits before the point than the field's column holds); empty when
    // every one fits.
    QString LineValueRefusal(const qxls::XlsSheet &sheet, const QStringList &names, int row) const;
    // The lines replaced by the rows taken (their goods found, each named by
    // its sheet row); on a failure, or a value worked out that its column
    // cannot hold, the lines as they were and the reason naming the row.
    QString ReplaceLines(qdb::DataSet &rows, qdb::DataSet &goods, const std::vector<bool> &take,
                         const std::vector<int> &sheetRows);
    // The rows left out, as told after an import (the recipients' import).
    static QString RefusedRowsText(const QStringList &refused);
    // A refused import: the rows that cannot be imported, the bill unchanged.
    static QString ImportRefusedText(const QStringList &refused);
    // The sheet columns of the current row into the current line.
    virtual void ImportFieldMap(qdb::DataSet &Row, qdb::DataSet &Lines);
    // A goods record made from a sheet row; false when none was made.
    virtual bool ImportAddGoods(qdb::DataSet &Row, QString &GoodsNo);
    void N18Click();
    // Enter in the barcode box.
    void suiEdtBarcodeKeyPress();
    // The goods of a barcode (its own, its code, an extra barcode with its
    // unit) onto the line that holds them, else onto the current line.
    bool AddGoodsByBarcode(const QString &Code, const qdb::Decimal &Quantity);
    void NAllDiscountClick();
    void NQGoodsClick();

    // ---- a header naming one goods (assembly, production) and lines made from rows
    // The header goods of a text typed into its field (GoodsName or
    // GoodsCode) among the goods of condition (the picker narrowed to the
    // text): found, its GoodsNo, GoodsCode, GoodsName, BaseUnit and Model,
    // its cost price as CKPrice and Quantity 1; not found, they are cleared,
    // Quantity is 1 and a text typed is refused. The header's goods handlers
    // are quiet meanwhile. Returns the goods found (empty: none).
    QString FillHeaderGoods(const QString &field, const QString &typed, const QString &condition);
    // Lines from rows: per row a line of the goods in goodsColumn with the
    // row's GoodsCode, GoodsName, BarCode, Model and BaseUnit, the goods' cost
    // price, the base unit and the row's Quantity (its cost follows), then the
    // further line columns from row columns (line, row). replace: every line
    // goes first; else only the blank ones and the rows are appended. The
    // lines are shown 30 again.
    void FillLinesFrom(qdb::DataSet &rows, const QString &goodsColumn, bool replace,
                       const std::vector<std::pair<QString, QString>> &more = {});
    // Deletes every line; the next line added is line 1 again.
    void ClearLines();
    // The used lines' Quantity scaled by to / from, their cost and mixed-unit
    // text with it (from 0: nothing changes).
    void ScaleLines(const qdb::Decimal &to, const qdb::Decimal &from);

    // ---- line pickers
    void LineStoreNameChange(qdb::Field &field);
    // A code typed into a line's code column (the table of line codes): the
    // record looked up by it fills the key, code and name columns; nothing
    // found or picked refuses the text, the line keeping its record.
    void LineCodeChange(qdb::Field &field, LookupKind lookup, const QString &table, const QString &key,
                        const QString &name, const QString &word);
    // A column of the record of table whose key column holds keyValue.
    QVariant RecordValue(const QString &table, const QString &key, const QVariant &keyValue, const QString &column);
    // "<word>“<typed>”不存在！": a typed code or name that names no record.
    void RefuseTyped(const QString &word, const QString &typed);
    void LineStoreButtonClick();
    void ExpenseNameChange(qdb::Field &field);
    void ExpenseButtonClick();
    void GoodsButtonClick();
    void LineRePayNameChange(qdb::Field &field);
    void UnitButtonClick();
    void dbgDetailDblClick(const QModelIndex &index);
    void dbgDetailEditButtonClick(int column);

    // ---- header defaults of a new bill
    void SetDefaultStore(const QString &StoreNo);
    void SetDefaultOutStore(const QString &StoreNo);
    void SetDefaultClient(const QString &ClientNo);
    void SetDefaultSupplier(const QString &SupplierNo);
    void SetDefaultRePay(const QString &AccSubjectNo);

    // ---- immediate settlement ("结款") and the amounts paid now
    void CollateMoneyClick();
    void PayAmountChange(qdb::Field &field);

    // ---- printing: the template's variable "StortStr" sorts the lines
    // while printing; SerialNo again afterwards
    void frDBDataSet1Open(const QString &sortText) override;
    void frDBDataSet1Close() override;

    // ---- bill state on this document's tables
    bool IsPrepaymentUnused(const QString &SourceOrderNo, const QString &OwnOrderNo);
    bool FindBelowCostLine(bool Check, const QString &OrderNo, QString &Text);

protected:
    void dtsMainAfterOpen() override;
    void dtsDetailAfterOpen() override;
    // The facts of the stored lines' goods come with the bill. The save
    // checks, in its round trip, each line against its goods as they stand
    // where the line holds what the goods gave it when this window last read
    // them: its unit at that unit's rate, a price the highest purchase price
    // did not point out, a discount on goods that could be discounted. A
    // refusal names the lines whose goods changed so and puts them back (the
    // unit and its rate as the goods now count them, the discount to 100; a
    // price over the new highest purchase price stays, pointed out); every
    // other line stays as typed.
    std::vector<qdb::Connection::Statement> BillReadsBeside(const QString &lineKey, const QString &no) const override;
    void BillReadBeside(const std::vector<qdb::Result> &results) override;
    void SaveChecks() override;
    bool SaveRefused(const qdb::DbError &e, QString &ErrText) override;
    // Sets the counted quantity of many stock-taking lines at once (view row,
    // count), each line's difference, cost amount and unit text following as
    // typing its count would, without each line's edit and handlers.
    void SetCounts(const std::vector<std::pair<int, doc::calc::Decimal>> &counts);
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    doc::calc::Options calcOptions() const;
    // Empties a line field so that its handler opens its picker.
    void openLinePicker(const QString &field);
    const HeaderPicker *pickerOf(int tag) const;
    void bindHeaderPickers();
    void bindNameHandlers();
    void settleBoxClicked(QCheckBox *box, const char *right, int flag);
    // The goods row of a typed text (the empty dataset when none).
    bool findGoods(const QString &text, qdb::DataSet &goods, QString &barCode);
    // The party's price level, as the goods' read brought it or asked alone.
    int partyLevel(const char *table, const char *key, const QString &partyNo) const;
    // Keeps the facts of goods as a read gave them.
    void keepFacts(const qdb::Result &facts);
    // The current line counted in its goods' units as they stand now (the
    // line's copies of them too): its unit at its rate now, or the base unit
    // when the goods no longer have its unit; the base quantity, the price
    // and the amounts stay.
    void putUnitBack(const doc::calc::GoodsUnits &now);
    // A line the save checked against its goods (row: as the save's lines
    // stood), and what of them.
    struct FactCheck {
        int row;
        QString goods;
        bool unit = false, price = false, discount = false;
    };
    std::vector<FactCheck> m_factChecks;
    bool goodsLines() const;
    QHash<QString, doc::GoodsFacts> m_goodsFacts; // by GoodsNo
    const qdb::DataSet *m_filling = nullptr;      // the goods row FillGoodsLine fills from
    bool m_tagsBound = false;
    bool m_inGoodsChange = false;
    int m_goodsPicked = 0;   // goods handed over by the goods picker so far
    bool m_salesman = false; // the employee name belongs to the salesman picker (Tag 6)
    // A header picker runs for a text typed into its box (not for its button):
    // only a typed text that names nothing is refused.
    bool m_headerTyped = false;
    QString m_unitBefore;    // the unit a line had before the latest write to its unit
};
