#pragma once
// The registered window kinds whose form is a document with lines
// (TfrmRootOrderBill), for the tests that walk every one of them.
#include "documents/framework/RootOrderBill.h"
#include "shell/menu/FormRegistry.h"

#include <QStringList>
#include <memory>

inline QStringList LineBillKinds(QWidget *host)
{
    QStringList kinds;
    for (const QString &name : FormRegistry::global().names()) {
        const std::unique_ptr<QWidget> probe(FormRegistry::global().create(name, host));
        if (dynamic_cast<TfrmRootOrderBill *>(probe.get()))
            kinds << name;
    }
    return kinds;
}
