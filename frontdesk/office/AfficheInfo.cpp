/*
 * Extends a general list with a panel that shows the current row in full and with a check before a
 * change or a delete. The panel follows the signals of the list's dataset. Both actions pass
 * through mayChange and then go on to the base handlers. The editor checks two required fields and
 * puts date and author on a new notice; the name stored there is the one mayChange later compares
 * with the operator.
 */
#include "frontdesk/office/AfficheInfo.h"
#include "ui_TfrmAfficheEdit.h"
#include "ui_TfrmAfficheInfo.h"

#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/framework/Rights.h"
#include "shell/menu/FormRegistry.h"

#include <QSplitter>

TfrmAfficheInfo::TfrmAfficheInfo(QWidget *parent)
    : TBaseList({.name = QStringLiteral("frmAfficheInfo"),
                 .caption = QStringLiteral("公告栏"),
                 .dataSQL = QStringLiteral("SQLFZAffiche"),
                 .table = QStringLiteral("FZAffiche"),
                 .keyField = QStringLiteral("AfficheNo")},
                parent),
      m_ui(std::make_unique<Ui::TfrmAfficheInfo>())
{
    pnlAffiche = new QFrame(Splitter2);
    m_ui->setupUi(pnlAffiche);
    Splitter2->addWidget(pnlAffiche);
    Splitter2->setStretchFactor(Splitter2->indexOf(pnlAffiche), 0);
    setEditorFactory([this] { return new TfrmAfficheEdit(this); });
    // the notice the list is on, whole
    connect(dtsBaseData, &qdb::DataSet::currentChanged, this, &TfrmAfficheInfo::showCurrent);
    connect(dtsBaseData, &qdb::DataSet::layoutReset, this, &TfrmAfficheInfo::showCurrent);
    // Removes what this list already has connected to the two actions, so that a click runs the
    // checked handlers below. A handler left connected would run as well and pass by mayChange.
    disconnect(bEdit, &QAction::triggered, this, nullptr);
    disconnect(bDeleteOrder, &QAction::triggered, this, nullptr);
    connect(bEdit, &QAction::triggered, this, &TfrmAfficheInfo::EditAffiche);
    connect(bDeleteOrder, &QAction::triggered, this, &TfrmAfficheInfo::DeleteAffiche);
}

TfrmAfficheInfo::~TfrmAfficheInfo() = default;

void TfrmAfficheInfo::showCurrent()
{
    // Without a current row every text comes out empty, so the panel is cleared and does not stay
    // on the notice shown before.
    const bool row = dtsBaseData->active() && !dtsBaseData->isEmpty() && dtsBaseData->recNo() >= 0;
    const auto text = [&](const char *field) {
        const qdb::Field *f = row ? dtsBaseData->findField(QLatin1String(field)) : nullptr;
        return f ? f->displayText() : QString();
    };
    m_ui->edtAfficheDate->setText(text("AfficheDate"));
    m_ui->edtAfficheMan->setText(text("AfficheMan"));
    m_ui->edtAfficheSubject->setText(text("AfficheSubject"));
    m_ui->edtAfficheContent->setPlainText(text("AfficheContent"));
}

bool TfrmAfficheInfo::mayChange(const QString &refusal)
{
    if (!dtsBaseData->active() || dtsBaseData->isEmpty())
        return false;
    // A row whose key is null ends as quietly as an empty list; the refusal is kept for the wrong
    // author.
    const qdb::Field *key = dtsBaseData->findField(strBTableKey);
    if (!key || key->isNull())
        return false;
    if (IsSystemAdmin(ProAndFunc::UserCode))
        return true;
    // Compared by name, because BeforeSave stores the name. Blanks at the ends do not count, but
    // case does: a stored "abc " matches the operator "abc", while "ABC" does not.
    if (dtsBaseData->value(QStringLiteral("AfficheMan")).toString().trimmed() == ProAndFunc::UserName.trimmed())
        return true;
    ShowInfo(refusal);
    return false;
}

void TfrmAfficheInfo::EditAffiche()
{
    if (mayChange(QStringLiteral("只有公告人本人才可以修改！")))
        bEditExecute();
}

void TfrmAfficheInfo::DeleteAffiche()
{
    if (mayChange(QStringLiteral("只有公告人本人才可以删除！")))
        bDeleteOrderExecute();
}

// ---------------------------------------------------------------- the editor

TfrmAfficheEdit::TfrmAfficheEdit(QWidget *owner)
    : TBaseDataEdit(QStringLiteral("frmAfficheEdit"), owner), m_ui(std::make_unique<Ui::TfrmAfficheEdit>())
{
    setUpBody(*m_ui);
    setHome(QStringLiteral("SQLFZAffiche"), QStringLiteral("FZAffiche"), QStringLiteral("AfficheNo"));
    required = {Required(QStringLiteral("公告主题不能为空"),
                         [this] { return fieldEmpty(QStringLiteral("AfficheSubject")); }, m_ui->suidbAfficheSubject),
                Required(QStringLiteral("公告内容不能为空"),
                         [this] { return fieldEmpty(QStringLiteral("AfficheContent")); }, m_ui->suidbAfficheContent)};
}

TfrmAfficheEdit::~TfrmAfficheEdit() = default;

// An administrator who corrects a notice does not become its author, so mayChange still lets the
// one who posted it in.
void TfrmAfficheEdit::BeforeSave()
{
    // posted now, by this operator; an edit keeps both
    if (intEdit != 1)
        return;
    editRow();
    // Set on saving and not on opening, so the time spent writing does not count.
    dtsBaseInfo->setValue(QStringLiteral("AfficheDate"), GetServerTime());
    dtsBaseInfo->setValue(QStringLiteral("AfficheMan"), ProAndFunc::UserName);
}

void TfrmAfficheEdit::AfterSaveFailure(SaveFailure)
{
    m_ui->suidbAfficheSubject->setFocus();
}

QUENDO_REGISTER_FORM(TfrmAfficheInfo);
QUENDO_REGISTER_FORM(TfrmAfficheEdit);
