#include "documents/framework/RootOrderBill.h"

// The line recalculation wired to the line fields' events.

void TfrmRootOrderBill::BindCalcEvents() {}
void TfrmRootOrderBill::UnitChanged(qdb::Field &) {}
void TfrmRootOrderBill::LineAmountChanged(qdb::Field &) {}
void TfrmRootOrderBill::TaxChanged(qdb::Field &) {}
void TfrmRootOrderBill::CollateChanged(qdb::Field &) {}
void TfrmRootOrderBill::UnitButtonClick() {}
void TfrmRootOrderBill::CollateMoneyClick() {}
void TfrmRootOrderBill::PayAmountChange(qdb::Field &) {}
