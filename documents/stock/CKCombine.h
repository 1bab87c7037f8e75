#pragma once
// The assembly bill (组装单): the components (lines) leave the store and the
// combination goods of the header enters it at their cost, its cost price
// taking them in (negative stock of the assembled goods allowed, as the
// un-audit and the red copy take it out again however much was sold since).
#include "documents/stock/CombineBill.h"

extern const doc::DocDef kCKCombine;

class TfrmCKCombine : public TfrmCombineBill {
    Q_OBJECT
public:
    explicit TfrmCKCombine(QWidget *parent = nullptr);
};
