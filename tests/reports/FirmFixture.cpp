/*
 * Registers a stub window under each document form name that the reports know, so that a
 * drill-down opens a window holding the order number it was made for. The registration runs during
 * static initialisation, before the tests start.
 */
#include "tests/reports/FirmFixture.h"

#include "shell/core/ProAndFunc.h"
#include "shell/forms/RootReport.h"
#include "shell/menu/FormRegistry.h"

TfrmStubDoc::TfrmStubDoc(const QString &name, QWidget *owner) : TfrmRootMDI(name, owner)
{
    bill = ProAndFunc::DrillOrderNo;
    ++made;
}

bool TfrmStubDoc::FormCloseQuery() { return !refuseClose; }

QString TfrmStubDoc::billOf(const QString &name)
{
    auto *doc = qobject_cast<TfrmStubDoc *>(FindOpenForm(name));
    return doc ? doc->bill : QString();
}

// every document form a report opens, by Name
static const bool stubsRegistered = [] {
    QStringList names;
    for (const auto &[type, form] : TfrmRootReport::OrderForms())
        names << form;
    // Several document types may share a form, and each name is registered once.
    names.removeDuplicates();
    for (const QString &name : names)
        FormRegistry::global().add(name, [name](QWidget *owner, const FormArgs &) { return new TfrmStubDoc(name, owner); });
    return true;
}();
