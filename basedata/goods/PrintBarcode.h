#pragma once
// "条码打印": a list of goods with a label count each, printed as labels
// through the module's templates (one label per count, sorted by barcode, the
// goods code standing in for a missing barcode), exported to a spreadsheet,
// written as the three feed files of a label printer, or as the goods file of
// an electronic scale in the format chosen in "选择导出类型".
//
// The list is held by the window (GoodsCode, GoodsName, Model, BaseUnit,
// BRefPrice, SRefPrice, BarCode, Num, i); the same goods may be listed more
// than once, and i counts from 2 for the first goods added.
#include "basedata/goods/LabelFiles.h"
#include "platform/report/Template.h"
#include "shell/forms/RootSui.h"

class QComboBox;
class QLineEdit;
class QPushButton;
namespace qui {
class TDBGrid;
}

class TfrmPrintBarcode : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmPrintBarcode(QWidget *owner = nullptr);

    QLineEdit *edtGoods;
    QPushButton *btnSelect, *btnDelete, *btnPrint, *btnExcel, *btnExportPrint, *btnExportScale, *btnQuit;
    qui::TDBGrid *dbgList;
    qdb::DataSet *dtsList;  // the label list
    qdb::DataSet *dtsPrint; // one row per label, for the templates
    int intRunNo = 1;
    QString strGoodsNo;

    bool CanPrint() override { return true; }
    void PrintMenuClick(QAction *sender) override;

    // "选商品" / Enter: the goods of the typed text (code, pinyin or the
    // picker) added to the list; false when none was chosen.
    bool AddGoods(const QString &text);
    // Adds the goods of that key to the list.
    void AddGoodsByNo(const QString &goodsNo);
    void DeleteRow(); // "删除行"
    // The label rows (dtsPrint) from the list, sorted by barcode.
    void FillPrintRows();
    void ExportXls();    // "导出"
    void ExportFeed();   // "导出打印"
    void ExportScale();  // "导出电子称"
    QList<labels::LabelRow> ListRows() const;

    // The label template shipped as the module's default.
    static qreport::Template DefaultLabelTemplate();

protected:
    void FormShow() override;
    bool FormKeyDown(QKeyEvent *e) override;
};

// "选择导出类型": the scale formats, "托利多" chosen at start.
class TfrmOutChengType : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmOutChengType(QWidget *owner = nullptr);
    QComboBox *cmbType;
    QPushButton *btnOK, *btnCancel;
};
