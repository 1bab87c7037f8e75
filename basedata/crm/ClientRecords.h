#pragma once
// The records the client process window keeps about each client: contacts,
// contact persons, service records, return visits, sales chances, contracts
// and ended cooperation. Each kind is an editor on one base, its layout
// naming the columns of its controls; the kinds differ in the fields they
// require, where the focus goes and a few steps of their own.
//
// A record always belongs to the client it was opened for (strClientNo): a
// new record gets that client in the same save that writes it, and an edited
// one keeps its own. The boxes that pick an operator, a contact person or a
// code fill themselves from the column they are bound to; the contact persons
// are those of the record's client.
#include "basedata/forms/BaseDataEdit.h"

#include <memory>

namespace qui {
class DBLookupComboBox;
}
namespace Ui {
class TfrmContactEdit;
class TfrmContactManEdit;
class TfrmKHServer;
class TfrmKHInterview;
class TfrmKHCompact;
class TfrmKHStop;
} // namespace Ui

// What tells the kinds of record apart.
struct ClientRecordDef {
    struct Need {
        QString field, message; // a required column and its message, in test order
    };
    QString name;              // the editor's Name
    QList<Need> required;
    QString firstField;        // focused when continued input starts a record
    QString mainField;         // focused after a failed save
    QString todayField;        // set to the workstation's date when adding
    QStringList codeColumns;   // the record's own codes (a clash: "已存在相同编号")
    bool continueInput = true; // "保留当前数据继续录入" is offered
};

// The boxes' lists, by the column a box is bound to.
struct ClientCodeList {
    const char *column, *sql, *key, *name;
};
// The list for a column, null when it has none. The contact persons
// ("LinkManNo") are read for one client, bound as the one parameter.
const ClientCodeList *FindClientCodeList(const QString &column);

class TfrmRootClientSet : public TBaseDataEdit {
    Q_OBJECT
public:
    TfrmRootClientSet(const ClientRecordDef &def, QWidget *owner);

    // The client of the record: set by the opener when adding, taken from the
    // record when an existing one is opened or saved.
    QString strClientNo;

    // Opens the record, then the boxes' lists.
    void IniForm() override;

    // The control the layout names for a column (after set-up).
    QWidget *control(const QString &field) const;

protected:
    // The editor's layout on its body, then the kind's rules on its controls.
    template <class UiT> void setUpRecord(UiT &ui)
    {
        setUpBody(ui);
        wireRecord();
    }
    // The client link, inside the save's transaction.
    void BeforeSave() override;
    void AfterAddData() override;
    void AfterSaveFailure(SaveFailure cause) override;
    SaveErrorReport SaveErrorTexts() override;

    ClientRecordDef m_def;

private:
    void wireRecord();
    void openLists();
    QList<std::pair<qui::DBLookupComboBox *, qdb::DataSet *>> m_lists;
};

class TfrmContactEdit : public TfrmRootClientSet {
    Q_OBJECT
public:
    explicit TfrmContactEdit(QWidget *owner = nullptr);
    ~TfrmContactEdit() override;

private:
    std::unique_ptr<Ui::TfrmContactEdit> m_ui;
};

class TfrmContactManEdit : public TfrmRootClientSet {
    Q_OBJECT
public:
    explicit TfrmContactManEdit(QWidget *owner = nullptr);
    ~TfrmContactManEdit() override;

protected:
    void BeforeSave() override;

private:
    std::unique_ptr<Ui::TfrmContactManEdit> m_ui;
};

class TfrmKHServer : public TfrmRootClientSet {
    Q_OBJECT
public:
    explicit TfrmKHServer(QWidget *owner = nullptr);
    ~TfrmKHServer() override;

private:
    std::unique_ptr<Ui::TfrmKHServer> m_ui;
};

class TfrmKHInterview : public TfrmRootClientSet {
    Q_OBJECT
public:
    explicit TfrmKHInterview(QWidget *owner = nullptr);
    ~TfrmKHInterview() override;

private:
    std::unique_ptr<Ui::TfrmKHInterview> m_ui;
};

class TfrmKHCompact : public TfrmRootClientSet {
    Q_OBJECT
public:
    explicit TfrmKHCompact(QWidget *owner = nullptr);
    ~TfrmKHCompact() override;

private:
    std::unique_ptr<Ui::TfrmKHCompact> m_ui;
};

// Ended cooperation: the client is marked stopped in the same save; the
// editor stays open on the record.
class TfrmKHStop : public TfrmRootClientSet {
    Q_OBJECT
public:
    explicit TfrmKHStop(QWidget *owner = nullptr);
    ~TfrmKHStop() override;

protected:
    void AfterBaseSave() override;

private:
    std::unique_ptr<Ui::TfrmKHStop> m_ui;
};
