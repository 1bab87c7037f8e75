#pragma once
// The fixture document: a goods receipt from a supplier into a store, declared
// as every document is declared (a definition and a one-line class) and used
// by the tests to drive every behaviour of the document bases. It stores into
// the purchase receipt tables under texts of its own (SQLTestOrder).
#include "documents/framework/RootOrderBill.h"

extern const doc::DocDef kTestOrder;

class TfrmTestOrder : public TfrmRootOrderBill {
    Q_OBJECT
public:
    explicit TfrmTestOrder(QWidget *parent = nullptr, const doc::DocDef &def = kTestOrder);
};

// A sales order of its own texts (SQLTestSale) with a client, a store and the
// settle-mode boxes: the sales side of line entry and the settle modes.
extern const doc::DocDef kTestSale;

class TfrmTestSale : public TfrmRootOrderBill {
    Q_OBJECT
public:
    explicit TfrmTestSale(QWidget *parent = nullptr);
};

// Their texts and grid columns (the account sets carry a document's own).
void InstallTestOrderTexts();
