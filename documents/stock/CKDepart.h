#pragma once
// The dismantling bill (拆卸单): the combination goods of the header leaves the
// store (refused, where negative stock is forbidden, naming it and its stock)
// and its components (lines) enter it; no cost price changes.
#include "documents/stock/CombineBill.h"

extern const doc::DocDef kCKDepart;

class TfrmCKDepart : public TfrmCombineBill {
    Q_OBJECT
public:
    explicit TfrmCKDepart(QWidget *parent = nullptr);
};
