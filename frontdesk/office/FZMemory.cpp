/*
 * Lists the memos of the operator logged in and fills in new ones. The list takes its condition
 * from UserName in the constructor, and the editor writes the same name into Operator, so a new
 * memo meets the condition of the list it was made from.
 */
#include "frontdesk/office/FZMemory.h"
#include "ui_TfrmFZMemoryEdit.h"

#include "platform/ui/DataControls.h"
#include "shell/core/ProAndFunc.h"
#include "shell/forms/FilterString.h"
#include "shell/menu/FormRegistry.h"

TfrmFZMemory::TfrmFZMemory(QWidget *parent)
    : TBaseList({.name = QStringLiteral("frmFZMemory"),
                 .caption = QStringLiteral("备忘录"),
                 .dataSQL = QStringLiteral("SQLFZMemory"),
                 .table = QStringLiteral("FZMemory"),
                 .keyField = QStringLiteral("FZMemoryNo")},
                parent)
{
    // The condition becomes part of the statement as text, so the name has to be quoted as an SQL
    // literal; a quote mark inside it would otherwise end the literal.
    strWhere = QStringLiteral(" Operator=") + QuoteSqlText(ProAndFunc::UserName);
    setEditorFactory([this] { return new TfrmFZMemoryEdit(this); });
}

// ---------------------------------------------------------------- the editor

TfrmFZMemoryEdit::TfrmFZMemoryEdit(QWidget *owner)
    : TBaseDataEdit(QStringLiteral("frmFZMemoryEdit"), owner), m_ui(std::make_unique<Ui::TfrmFZMemoryEdit>())
{
    setUpBody(*m_ui);
    setHome(QStringLiteral("SQLFZMemory"), QStringLiteral("FZMemory"), QStringLiteral("FZMemoryNo"));
    qui::pairDateTime(m_ui->suidbMemoryDate, m_ui->suidbMemoryTime);
    qui::pairDateTime(m_ui->suidbExcutDate, m_ui->suidbExcutTime);
    required = {Required(QStringLiteral("请输入执行时间！"), [this] { return fieldEmpty(QStringLiteral("ExcutDate")); },
                         m_ui->suidbExcutDate)};
}

TfrmFZMemoryEdit::~TfrmFZMemoryEdit() = default;

void TfrmFZMemoryEdit::IniForm()
{
    // The base prepares the form first, and the values of a new memo are written on top.
    TBaseDataEdit::IniForm();
    if (intEdit != 1)
        return;
    // the operator's, written now
    const QDateTime now = GetServerTime();
    editRow();
    dtsBaseInfo->setValue(QStringLiteral("Operator"), ProAndFunc::UserName);
    // Cuts the fraction of a second: 10:15:30.750 is stored as 10:15:30.
    dtsBaseInfo->setValue(QStringLiteral("MemoryDate"),
                          QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second())));
    dtsBaseInfo->setValue(QStringLiteral("ExcuteFlag"), 0);
}

void TfrmFZMemoryEdit::AfterSaveFailure(SaveFailure) { m_ui->suidbMemoryContent->setFocus(); }

QUENDO_REGISTER_FORM(TfrmFZMemory);
QUENDO_REGISTER_FORM(TfrmFZMemoryEdit);
