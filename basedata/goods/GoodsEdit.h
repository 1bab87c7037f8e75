#pragma once
// The goods editor "商品资料编辑": one goods item with its units, prices,
// barcode, picture, extra barcodes and components, opened by the goods list
// and by the goods pickers to add (1), edit (2) or view (3).
//
// Rules of the save, in order: an empty code is drawn as the next free
// 5-digit code inside the save; code and name are required; a small or big
// unit needs the base unit, a big unit the small unit, and every unit its
// quantity (and the other way round); a barcode may belong to no other goods
// item, as main or extra barcode ("输入的条码已存在！"). Then one transaction:
// empty type to NULL, switches to 0, the goods row with its key and change
// number drawn, the extra barcodes (while their group is shown) and the
// components written under the key the save actually wrote. With
// "保留当前数据继续录入" the next goods item starts with the values just saved,
// without code, barcode and cost price; lines, extra barcodes and picture stay.
//
// A picture is stored as JPEG ("新增图片" takes .jpg, .jpeg and .bmp files;
// a file that is no picture is refused and the old picture kept). Enter in the
// barcode or code box looks the barcode up in the shipped goods library
// (Data/sysgoods.mdb). Components are typed by name or code among the goods
// marked "可拆分/组装" (a text that names none is refused with its reason,
// BomComponents.h), else picked through the goods picker, which hands them
// over by WM_SELECTGOODS; the lines' pop-up adds a line ("新增行") and
// deletes one. A line holding something typed but no component refuses the
// save; a code being typed is looked up before the save.
#include "basedata/forms/BaseDataEdit.h"

#include <memory>
#include <optional>

class QLabel;

namespace Ui {
class TfrmGoodsEdit;
}

class TfrmGoodsEdit : public TBaseDataEdit {
    Q_OBJECT
public:
    explicit TfrmGoodsEdit(QWidget *owner = nullptr);
    ~TfrmGoodsEdit() override;
    Ui::TfrmGoodsEdit *ui() const { return m_ui.get(); }

    qdb::DataSet *dtsGoodsCombine; // the component lines
    qdb::DataSet *dtsBarCode;      // the extra barcodes
    qdb::DataSet *dtsBrand;        // the brands offered

    void IniForm() override;

    // Fills the current component line from one goods item (a new line when
    // there is none); a goods item already on another line is refused with
    // "商品" + name + " 已存在！" and the line removed.
    virtual void AddComponent(const QString &GoodsNo);
    // Text typed on the current line (a new line when there is none), taken
    // as BomComponents.h says; empty: the goods picker over every component.
    void PickComponent(const QString &Text);
    // Fills name, barcode, model, base unit and origin (and the code while it
    // is empty) from the goods library; nothing without the library file.
    void LookupBarcodeLibrary(const QString &BarCode);
    // "新增图片" with the file chosen; false when it is no picture.
    bool LoadPicture(const QString &fileName);
    void DeletePicture();
    // The extra barcodes: "新增[F7]" and "删除[F8]" (only while shown).
    void AddBarCode();
    void DeleteBarCode();
    // "新增行" and "删除行" of the component lines.
    void AddComponentLine();
    void DeleteComponentLine();
    // Runs the save as the base does, a component code being typed looked
    // up first (a refused one stops it).
    void suibtSaveClick() override;
    // The extra-barcode group is shown (the editor writes its rows only then).
    bool barCodesShown() const;

    qui::LRESULT WndMessage(int msg, qui::WPARAM wParam, qui::LPARAM lParam) override;

protected:
    void BeforeSave() override;
    void AfterBaseSave() override;
    // The goods row and, when the goods is made of others, its components.
    std::vector<fw::Written> NamingWritten() const override;
    void AfterAddData() override;
    bool FormKeyDown(QKeyEvent *e) override;
    void FormClose() override;

private:
    // set-up, in the order the constructor runs it
    void setUpRequired();
    void setUpBrands();
    void setUpComponentLines();
    void setUpBarCodes();
    void connectButtons();
    void setUpRowHooks();

    void btGoodsTypeClick();
    void btAddBrandClick();
    void nameEdited(const QString &text);
    void showPicture();
    void showCombinePage();
    void openLines();
    void WMSelectGoods(const QString &goodsNo, qui::LPARAM lParam);
    // The goods of the barcode: the main barcode of another goods item, or
    // any extra barcode (this item's included).
    bool barCodeUsed(const QString &barCode) const;
    // The goods edited: its key once stored, its code and name as typed.
    QString ownGoodsNo() const;
    // The component code typed into a line, looked up once the cell's edit
    // is over (or before a save): false when it was refused.
    bool takeTypedCode();
    std::unique_ptr<Ui::TfrmGoodsEdit> m_ui;
    bool m_filling = false;
    struct TypedCode {
        int row = -1;
        QString text;
    };
    std::optional<TypedCode> m_typed;
};
