#pragma once
// The record editors of clients and suppliers, twins that differ in their
// columns and captions. The name refills the pinyin code; the type comes from
// the type dialog and the salesman from the salesman lookup; a change of the
// opening amount moves the outstanding balance by the same difference. A new
// client gets the date it was entered and is shared with its author.
#include "basedata/forms/BaseDataEdit.h"

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QToolButton;
class TfrmTypeBase;

namespace qui {
class DBControl;
class DBEdit;
class DBLookupComboBox;
} // namespace qui
namespace Ui {
class TfrmClientEdit;
class TfrmSupplierEdit;
} // namespace Ui

// What tells the twins apart.
struct PartnerColumns {
    bool client = true;
    QString table, keyField, codeField, nameField;
    QString typeField, typeNameField;
    QString balanceField;                      // NeedRecive / NeedPay
    QString dayMaxField, amountMaxField;       // credit days and amount
    QString tradeAmountField, tradeCountField; // sales or purchases so far
    QString nameMessage, codeMessage;
};

class TPartnerEdit : public TBaseDataEdit {
    Q_OBJECT
public:
    TPartnerEdit(const QString &name, const PartnerColumns &cols, QWidget *owner);

    qdb::Decimal fltOldFirstAmount = 0; // PreAmount when the editor was set up
    qdb::Decimal fltOldBalance = 0;     // the outstanding balance then (NeedRecive, NeedPay)

    // ---- controls (from the layout)
    qui::DBEdit *suidbCode = nullptr, *suidbName = nullptr, *suidbPinyinCode = nullptr;
    QLineEdit *suiType = nullptr, *suiEmployee = nullptr;
    QToolButton *btType = nullptr, *btEmpolyee = nullptr;
    QLabel *lblPinyinCode = nullptr, *lblPriceLevel = nullptr;
    QComboBox *suicmbPriceLevel = nullptr, *suidbCType = nullptr;
    QTabWidget *suiPageControl1 = nullptr;

    void IniForm() override;
    void btTypeClick();
    void btEmpolyeeClick();

protected:
    void BeforeSave() override;
    virtual TfrmTypeBase *makeTypeDialog() = 0;
    // Finds the controls of the layout (after setupUi) by their names and
    // wires them; code, name and type boxes are named after the kind.
    void wireControls(const QString &kind);

    PartnerColumns m_cols;

private:
    void nameEdited(const QString &text);
};

class TfrmClientEdit : public TPartnerEdit {
    Q_OBJECT
public:
    explicit TfrmClientEdit(QWidget *owner = nullptr);
    ~TfrmClientEdit() override;
    Ui::TfrmClientEdit *ui() const { return m_ui.get(); }

    void IniForm() override;

protected:
    void BeforeSave() override;
    void AfterBaseSave() override;
    TfrmTypeBase *makeTypeDialog() override;

private:
    std::unique_ptr<Ui::TfrmClientEdit> m_ui;
    // the lookup lists of the level and of the client-relations boxes
    QList<std::pair<qdb::DataSet *, QString>> m_lists;
};

class TfrmSupplierEdit : public TPartnerEdit {
    Q_OBJECT
public:
    explicit TfrmSupplierEdit(QWidget *owner = nullptr);
    ~TfrmSupplierEdit() override;
    Ui::TfrmSupplierEdit *ui() const { return m_ui.get(); }

protected:
    TfrmTypeBase *makeTypeDialog() override;

private:
    std::unique_ptr<Ui::TfrmSupplierEdit> m_ui;
};
