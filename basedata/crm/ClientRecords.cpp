/*
 * Implements the editors for a client's records as one base class driven by a ClientRecordDef,
 * plus a thin class per kind. Each constructor passes its definition to the base and then calls
 * setUpRecord, which lays out the controls and turns the definition into required-field checks and
 * lookup lists. IniForm settles strClientNo before the lists open, because the contact persons are
 * filtered by it. On saving, BeforeSave writes the client into a new record, and a kind adds its
 * own step by overriding a hook. Column names link everything: definitions, control names and
 * lists must spell them alike.
 */
#include "basedata/crm/ClientRecords.h"
#include "ui_TfrmContactEdit.h"
#include "ui_TfrmContactManEdit.h"
#include "ui_TfrmKHCompact.h"
#include "ui_TfrmKHInterview.h"
#include "ui_TfrmKHServer.h"
#include "ui_TfrmKHStop.h"

#include "platform/ui/DataControls.h"
#include "shell/core/ProAndFunc.h"

#include <QCheckBox>
#include <QDate>

namespace {

// Each row gives the column, the query, the key column that is stored and the column that is
// displayed. A question mark in the query is what makes openLists bind the client, so a text with
// one must expect the client's number there.
const ClientCodeList kLists[] = {
    {"UserNo", "Select* FRom JBUser Where ISNull(stopFlag,0)=0", "UserNo", "UserName"},
    {"LinkManNo", "Select* FRom KHContactMan Where ClientNo=?", "LinkManNo", "LinkManName"},
    {"CMeansNo", "Select* FRom KHContactMeans", "CMeansNo", "CMeansName"},
    {"CKindNo", "Select* FRom KHContactKind", "CKindNo", "CKindNAme"},
    {"InteviewTypeNo", "Select* FRom KHBInterviewType ", "InteviewTypeNo", "InteviewTypeName"},
    {"ChanceLevelNo", "Select* FRom KHBChanceLevel ", "ChanceLevelNo", "ChanceLeveName"},
};

ClientRecordDef::Need need(const char *field, const char *message)
{
    return {QLatin1String(field), QString::fromUtf8(message)};
}

} // namespace

// The comparison ignores case. The pointer leads into the static table, so it stays valid and is
// not to be deleted.
const ClientCodeList *FindClientCodeList(const QString &column)
{
    for (const ClientCodeList &l : kLists)
        if (column.compare(QLatin1String(l.column), Qt::CaseInsensitive) == 0)
            return &l;
    return nullptr;
}

// ================================================================ the base

TfrmRootClientSet::TfrmRootClientSet(const ClientRecordDef &def, QWidget *owner)
    : TBaseDataEdit(def.name, owner), m_def(def)
{
}

QWidget *TfrmRootClientSet::control(const QString &field) const { return qui::layoutControl(pnlBody, field); }

// Looks up controls on pnlBody and therefore has to run after setUpBody. That is why setUpRecord
// is called from the derived constructors and not from the base one, where the layout does not
// exist yet.
void TfrmRootClientSet::wireRecord()
{
    suichkContinue->setVisible(m_def.continueInput);
    // a box that picks counts as filled while it shows a chosen entry
    for (const ClientRecordDef::Need &n : std::as_const(m_def.required)) {
        QWidget *w = control(n.field);
        // A lookup box is judged by its selection, where index -1 means nothing is chosen; other
        // controls are judged by the field's value. The cast gives null for those and so picks the
        // second test.
        auto *box = qobject_cast<qui::DBLookupComboBox *>(w);
        // Copied so that the test, which runs long after this loop, holds its own field name.
        const QString field = n.field;
        required.push_back(Required(
            n.message, box ? std::function<bool()>([box] { return box->currentIndex() < 0; })
                           : std::function<bool()>([this, field] { return fieldEmpty(field); }),
            w));
    }
    const QList<qui::DBLookupComboBox *> boxes = pnlBody->findChildren<qui::DBLookupComboBox *>();
    for (qui::DBLookupComboBox *box : boxes) {
        // Cuts the five characters of the prefix: suidbUserNo becomes UserNo, which finds the
        // operator list. A box whose remaining name is not in kLists gets no list from here.
        const QString column = box->objectName().mid(int(qstrlen("suidb")));
        if (const ClientCodeList *l = FindClientCodeList(column)) {
            // Every matched box has a dataset of its own. It is only connected here; openLists
            // fills it once the client is known.
            auto *list = new qdb::DataSet(&DMFM.PADOConnetion1, this);
            list->setObjectName(QStringLiteral("dtsList") + column);
            box->setListSource(list, QLatin1String(l->key), QLatin1String(l->name));
            m_lists.push_back({box, list});
        }
    }
}

void TfrmRootClientSet::IniForm()
{
    TBaseDataEdit::IniForm();
    qdb::DataSet &ds = *dtsBaseInfo;
    // An existing record decides its own client and overrides what the opener may have set. When
    // adding, the opener's value stays.
    if (intEdit != 1 && !ds.isEmpty())
        strClientNo = ds.value(QStringLiteral("ClientNo")).toString();
    // Has to follow the assignment above, since the contact person list is read for strClientNo.
    openLists();
    if (intEdit == 1 && !m_def.todayField.isEmpty()) {
        editRow();
        ds.setValue(m_def.todayField, QDate::currentDate());
    }
}

void TfrmRootClientSet::openLists()
{
    for (const auto &[box, list] : std::as_const(m_lists)) {
        const ClientCodeList *l = FindClientCodeList(box->objectName().mid(int(qstrlen("suidb"))));
        // Closed first, so that a second IniForm reads the lists again for the client now set.
        list->close();
        const QString sql = QLatin1String(l->sql);
        list->open(sql, sql.contains(QLatin1Char('?')) ? QVariantList{strClientNo} : QVariantList{});
    }
}

void TfrmRootClientSet::BeforeSave()
{
    qdb::DataSet &ds = *dtsBaseInfo;
    // A new row gets the client at this point, while an existing row is left alone and only
    // refreshes strClientNo. Relying on the value set by the opener, this needs strClientNo to be
    // filled before an added record is saved.
    if (intEdit == 1) {
        editRow();
        ds.setValue(QStringLiteral("ClientNo"), strClientNo);
    } else {
        strClientNo = ds.value(QStringLiteral("ClientNo")).toString();
    }
}

// Carries the client over to the next row of continued input and puts the cursor in the kind's
// first field.
void TfrmRootClientSet::AfterAddData()
{
    editRow();
    dtsBaseInfo->setValue(QStringLiteral("ClientNo"), strClientNo);
    if (QWidget *w = control(m_def.firstField))
        w->setFocus();
}

// The focus goes to the main field whatever the cause of the failure was.
void TfrmRootClientSet::AfterSaveFailure(SaveFailure)
{
    if (QWidget *w = control(m_def.mainField))
        w->setFocus();
}

SaveErrorReport TfrmRootClientSet::SaveErrorTexts()
{
    SaveErrorReport how = TBaseDataEdit::SaveErrorTexts();
    // Adds to the base's columns instead of replacing them, so its own clashes are still
    // recognised.
    how.codeColumns << m_def.codeColumns;
    return how;
}

// ================================================================ the kinds

namespace {

// Of the definitions here this is the one with a todayField, so a new contact starts with today's
// date in ContactDate.
ClientRecordDef contactDef()
{
    ClientRecordDef d;
    d.name = QStringLiteral("frmContactEdit");
    d.required = {need("CMeansNo", "联系人方式不能为空"), need("CKindNo", "联系性质名称不能为空"),
                  need("Content", "联系内容不能为空")};
    d.firstField = QStringLiteral("ContactDate");
    d.mainField = QStringLiteral("Content");
    d.todayField = QStringLiteral("ContactDate");
    return d;
}

// The code serves as first and as main field: continued input and a failed save both lead back to
// it.
ClientRecordDef contactManDef()
{
    ClientRecordDef d;
    d.name = QStringLiteral("frmContactManEdit");
    d.required = {need("LinkManCode", "联系人编号不能为空"), need("LinkManName", "联系人名称不能为空")};
    d.firstField = d.mainField = QStringLiteral("LinkManCode");
    // a code is unique within its client (the server names the key "ClientNo, LinkManCode")
    d.codeColumns = {QStringLiteral("ClientNo, LinkManCode")};
    return d;
}

ClientRecordDef serverDef()
{
    ClientRecordDef d;
    d.name = QStringLiteral("frmKHServer");
    d.required = {need("UserNo", "受理人编号不能为空"), need("ServerContent", "服务内容不能为空")};
    d.firstField = QStringLiteral("ServerDate");
    d.mainField = QStringLiteral("ServerContent");
    return d;
}

ClientRecordDef interviewDef()
{
    ClientRecordDef d;
    d.name = QStringLiteral("frmKHInterview");
    d.required = {need("UserNo", "受理人编号不能为空"), need("InterviewContent", "回访内容不能为空")};
    d.firstField = QStringLiteral("InterviewDate");
    d.mainField = QStringLiteral("InterviewContent");
    return d;
}

ClientRecordDef compactDef()
{
    ClientRecordDef d;
    d.name = QStringLiteral("frmKHCompact");
    d.required = {need("CompactName", "合同主题不能为空"), need("CompactContent", "合同内容不能为空")};
    d.firstField = QStringLiteral("EndorseDate");
    d.mainField = QStringLiteral("CompactContent");
    return d;
}

// Sets no firstField, because continued input is switched off for this kind.
ClientRecordDef stopDef()
{
    ClientRecordDef d;
    d.name = QStringLiteral("frmKHStop");
    d.required = {need("Reasons", "终止原因不能为空")};
    d.mainField = QStringLiteral("Reasons");
    d.continueInput = false;
    return d;
}

} // namespace

TfrmContactEdit::TfrmContactEdit(QWidget *owner)
    : TfrmRootClientSet(contactDef(), owner), m_ui(std::make_unique<Ui::TfrmContactEdit>())
{
    setUpRecord(*m_ui);
}
// Defaulted here and not in the header, because the unique_ptr needs the complete Ui class to
// delete it and the header only declares it. The other editors follow the same pattern.
TfrmContactEdit::~TfrmContactEdit() = default;

TfrmContactManEdit::TfrmContactManEdit(QWidget *owner)
    : TfrmRootClientSet(contactManDef(), owner), m_ui(std::make_unique<Ui::TfrmContactManEdit>())
{
    setUpRecord(*m_ui);
}
TfrmContactManEdit::~TfrmContactManEdit() = default;

void TfrmContactManEdit::BeforeSave()
{
    // The base step runs first and links the client; then an untouched MainFlag is stored as 0
    // instead of null.
    TfrmRootClientSet::BeforeSave();
    nullFlagToZero(QStringLiteral("MainFlag"));
}

TfrmKHServer::TfrmKHServer(QWidget *owner)
    : TfrmRootClientSet(serverDef(), owner), m_ui(std::make_unique<Ui::TfrmKHServer>())
{
    setUpRecord(*m_ui);
}
TfrmKHServer::~TfrmKHServer() = default;

TfrmKHInterview::TfrmKHInterview(QWidget *owner)
    : TfrmRootClientSet(interviewDef(), owner), m_ui(std::make_unique<Ui::TfrmKHInterview>())
{
    setUpRecord(*m_ui);
}
TfrmKHInterview::~TfrmKHInterview() = default;

TfrmKHCompact::TfrmKHCompact(QWidget *owner)
    : TfrmRootClientSet(compactDef(), owner), m_ui(std::make_unique<Ui::TfrmKHCompact>())
{
    setUpRecord(*m_ui);
}
TfrmKHCompact::~TfrmKHCompact() = default;

TfrmKHStop::TfrmKHStop(QWidget *owner)
    : TfrmRootClientSet(stopDef(), owner), m_ui(std::make_unique<Ui::TfrmKHStop>())
{
    setUpRecord(*m_ui);
    closeAfterSave = false;
}
TfrmKHStop::~TfrmKHStop() = default;

void TfrmKHStop::AfterBaseSave()
{
    // the client ends with the record, in the same transaction
    DMFM.PADOConnetion1.execute(QStringLiteral("UpDate JBClient Set StopFlag=1 Where ClientNo=?"),
                                {dtsBaseInfo->value(QStringLiteral("ClientNo"))});
}
