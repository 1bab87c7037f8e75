/*
 * Saves one base-data record, from the controls through the checks to the stored row.
 * suibtSaveClick first moves edits made after an add onto a new row, then runs the required
 * checks, and only then the base save with its hooks in one transaction. m_drawCode ties these
 * steps together: it is set before the checks, makes fieldEmpty pass an empty code, lets
 * DrawnValues offer a number, and is dropped when the save is refused, fails in the database or
 * succeeds.
 */
#include "basedata/forms/BaseDataEdit.h"
#include "platform/db/Filter.h"

#include "platform/ui/DataControls.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/framework/BillNo.h"
#include "shell/core/SaveErrors.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>

TBaseDataEdit::TBaseDataEdit(const QString &name, QWidget *owner) : TfrmRootSet(name, owner) {}

void TBaseDataEdit::IniForm()
{
    TfrmRootSet::IniForm();
    // Bindings take effect only here, so bindField has to be called before IniForm. A name without
    // a data-aware control is passed over.
    for (const auto &[name, field] : std::as_const(m_bindings))
        if (auto *c = dynamic_cast<qui::DBControl *>(findChild<QWidget *>(name)))
            c->bind(dtsBaseInfo, field);
}

void TBaseDataEdit::bindField(const QString &objectName, const QString &field)
{
    m_bindings.push_back({objectName, field});
}

void TBaseDataEdit::editRow() { EditRecord(); }

bool TBaseDataEdit::fieldEmpty(const QString &field) const
{
    if (m_drawCode && field.compare(codeField, Qt::CaseInsensitive) == 0)
        return false;
    const qdb::DataSet &ds = *dtsBaseInfo;
    // An empty set counts as empty only in Browse state; while a first row is being inserted, its
    // buffer is tested instead.
    if (!ds.active() || (ds.isEmpty() && ds.state() == qdb::DataSet::Browse))
        return true;
    const qdb::Field *f = ds.findField(field);
    return !f || f->isNull() || f->asString().trimmed().isEmpty();
}

void TBaseDataEdit::nullFlagToZero(const QString &field)
{
    // The row goes into edit state only when there is a null to replace, so a complete row is not
    // touched.
    if (dtsBaseInfo->fieldByName(field).isNull()) {
        editRow();
        dtsBaseInfo->setValue(field, 0);
    }
}

void TBaseDataEdit::emptyToNull(const QString &field)
{
    qdb::Field &f = dtsBaseInfo->fieldByName(field);
    if (!f.isNull() && f.asString().trimmed().isEmpty()) {
        editRow();
        f.clear();
    }
}

// Has to run before the base save stores the new opening amount, because the SQL takes the
// difference from the stored one. Example: stored opening 100, balance 250, opening now 130: the
// balance becomes 250 + (130 - 100) = 280; after the base save the difference would be 0.
void TBaseDataEdit::ApplyOpeningChange(const QString &openingField, const QString &balanceField)
{
    qdb::DataSet &ds = *dtsBaseInfo;
    qdb::Field &opening = ds.fieldByName(openingField);
    if (intEdit == 1 || ds.rowStatus() == qdb::DataSet::Inserted || ds.state() == qdb::DataSet::Insert) {
        editRow();
        ds.setValue(balanceField, QVariant::fromValue(opening.asDecimal()));
        return;
    }
    // Null and 0 count as different here, yet a change from null to 0 adds 0, since the SQL reads
    // null as 0.
    const QVariant now = opening.value(), before = opening.oldValue();
    if (now.isNull() == before.isNull() && (now.isNull() || qdb::compareValues(now, before) == 0))
        return;
    // Table and column names cannot be passed as parameters, so they are checked before they are
    // joined into the statement.
    for (const QString &id : {strTableName, strTableKey, openingField, balanceField})
        CheckSqlIdentifier(id);
    // against the stored opening amount, in the save's transaction
    DMFM.PADOConnetion1.execute(QStringLiteral("Update ") + strTableName + QStringLiteral(" Set ") + balanceField +
                                    QStringLiteral("=coalesce(") + balanceField +
                                    QStringLiteral(",0)+(coalesce(cast(? as numeric),0)-coalesce(") +
                                    openingField + QStringLiteral(",0)) Where ") + strTableKey + QStringLiteral("=?"),
                                {now, ds.value(strTableKey)});
}

void TBaseDataEdit::suibtSaveClick()
{
    qdb::DataSet &ds = *dtsBaseInfo;
    // updateRecord brings text still pending in a control into the row; when it fails, nothing is
    // checked or saved.
    if (intEdit == 3 || !ds.active() || !qui::FieldDataLink::updateRecord(&ds))
        return;
    // Runs before the checks, so that they test the row that will really be written.
    changesToFurtherRecord();
    // a code left empty is drawn by the save (DrawnValues); until then it
    // counts as given
    m_drawCode = codeLength > 0 && fieldEmpty(codeField);
    for (const Required &r : std::as_const(required))
        if (const QString refusal = r.refused(); !refusal.isEmpty()) {
            // Outside a save, fieldEmpty must report an empty code as empty again.
            m_drawCode = false;
            ShowInfo(refusal);
            if (r.focus)
                r.focus->setFocus();
            return;
        }
    try {
        qdb::inTransaction(DMFM.PADOConnetion1, [this] {
            BeforeSave();
            IniSaveBase();
            AfterBaseSave();
        });
    } catch (const qdb::DbError &e) {
        // a drawn code was not kept: the next save draws it again
        if (m_drawCode) {
            m_drawCode = false;
            editRow();
            ds.fieldByName(codeField).clear();
        }
        AfterSaveFailure(ReportSaveFailure(e));
        return;
    }
    m_drawCode = false;
    // what is shown is stored: no question when the editor closes now
    TakeShownData();
    ShowInfo(savedText);
    if (!closeAfterSave) {
        // on the record just saved; added, what is typed next is a further one
        m_addedStaysOpen = m_addedStaysOpen || intEdit == 1;
        // The row is stored now, so the next save is a change; m_addedStaysOpen keeps the fact
        // that it began as an add.
        intEdit = 2;
        strKeyValue = ds.value(strTableKey).toString();
        return;
    }
    if (suichkContinue->isChecked()) {
        AddData();
        for (QLineEdit *t : std::as_const(relatedTexts))
            t->clear();
        // Comes before TakeShownData, so that values a descendant presets here count as unchanged
        // too.
        AfterAddData();
        // what the further record starts with is no change of the operator's
        TakeShownData();
        if (codeEdit)
            codeEdit->setFocus();
    } else {
        Close();
    }
}

void TBaseDataEdit::changesToFurtherRecord()
{
    qdb::DataSet &ds = *dtsBaseInfo;
    if (!m_addedStaysOpen || ds.state() != qdb::DataSet::Edit || !ds.modified())
        return;
    // the values typed go onto a new row (read from the edit buffer, which
    // moving off the row would post); the saved record is left as stored
    QVariantList typed;
    for (int i = 0; i < ds.fieldCount(); ++i)
        typed << ds.field(i).value();
    // a drawn code left as it was is drawn again for the new record
    const qdb::Field *code = codeLength > 0 ? ds.findField(codeField) : nullptr;
    // A code the operator has changed since the last save differs from its old value and is
    // carried over to the new record.
    const bool drawAgain = code && qdb::compareValues(code->value(), code->oldValue()) == 0;
    ds.cancel();
    AddData();
    if (ds.state() != qdb::DataSet::Insert)
        return;
    const QStringList own = {strTableKey, QStringLiteral("DownLogNo"), drawAgain ? codeField : QString()};
    for (int i = 0; i < ds.fieldCount(); ++i) {
        qdb::Field &f = ds.field(i);
        // Values are matched by position, which relies on AddData leaving the order of the fields
        // as it was.
        f.setValue(own.contains(f.name(), Qt::CaseInsensitive) ? QVariant() : typed.value(i));
    }
}

void TBaseDataEdit::AfterSaveFailure(SaveFailure cause)
{
    if (cause == SaveFailure::DuplicateCode && codeEdit)
        codeEdit->setFocus();
}

QList<fw::DrawnValue> TBaseDataEdit::DrawnValues()
{
    QList<fw::DrawnValue> drawn = TfrmRootSet::DrawnValues();
    // The function is handed over, not a number, so each call asks for the next code afresh.
    if (m_drawCode)
        drawn.push_back({codeTable, codeField, [this] { return QVariant(NextNumericCode(codeTable, codeField, codeLength)); }});
    return drawn;
}

SaveErrorReport TBaseDataEdit::SaveErrorTexts()
{
    SaveErrorReport how = TfrmRootSet::SaveErrorTexts();
    if (!codeField.isEmpty())
        how.codeColumns << codeField;
    if (codeEdit && !codeEdit->link().fieldName().isEmpty())
        how.codeColumns << codeEdit->link().fieldName();
    return how;
}

bool TBaseDataEdit::FormKeyDown(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        QWidget *focus = focusWidget();
        for (const auto &[control, button] : std::as_const(enterClicks))
            if (focus == control) {
                // Enter is used up even when the button is disabled, so it does not reach the base
                // handling.
                if (button->isEnabled())
                    button->click();
                return true;
            }
    }
    return TfrmRootSet::FormKeyDown(e);
}
