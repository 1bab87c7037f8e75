#pragma once
// The material issue (领料单) and the material return (退料单): one class, two
// definitions. Materials go out of (issue) or back into (return) the header's
// store for a workshop department; lines made by "选生产单" name a line of an
// audited, open production order of the department (RelatedOrderNo,
// OrderSerialNo) and move its issued quantity (TakeQuantity) with them: up
// with an issue, down with a return. An issue proposes what is still to issue
// on each order line, a return what was issued; lines of quantity 0 are not
// proposed. What was issued never falls below what receipts used of it.
#include "documents/production/ProductionBill.h"

extern const doc::DocDef kSCTakeMaterial;
extern const doc::DocDef kReturnMaterial;

class TfrmSCMaterialBill : public TfrmProductionBill {
    Q_OBJECT
public:
    struct Words {
        QString title;    // the bill's printed name
        QString employee; // the employee's label ("领料人")
        // The order lines' quantity proposed, over the columns of
        // SCManuOrderDetail aliased a.
        QString proposed;
    };
    TfrmSCMaterialBill(const doc::DocDef &def, const Words &words, QWidget *parent = nullptr);

    // "选生产单": the lines of an open production order of the department
    // appended after the lines the bill has.
    void btBBClick();

private:
    Words m_words;
};

class TfrmSCTakeMaterial : public TfrmSCMaterialBill {
    Q_OBJECT
public:
    explicit TfrmSCTakeMaterial(QWidget *parent = nullptr);
};

class TfrmReturnMaterial : public TfrmSCMaterialBill {
    Q_OBJECT
public:
    explicit TfrmReturnMaterial(QWidget *parent = nullptr);
};
