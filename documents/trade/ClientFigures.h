#pragma once
// The client's figures a sales window shows in red beside its header, for the
// operator's information only (nothing is refused or warned about): what the
// client owes less its advance ("客户欠款：" lblNeedRecive), its credit days
// ("信用天数：" lblMaxDay) and its credit amount ("信用额度：" lblMaxAmount).
#include "platform/db/DataSet.h"

class QWidget;

namespace trade {

// Writes the figures of the header's ClientNo into the form's labels of those
// names as plain decimal text; a header without a client shows "0" in each.
// debtOnly: the debt alone (after an audit, the only figure it can move).
void ShowClientFigures(QWidget &form, qdb::DataSet &header, bool debtOnly = false);

} // namespace trade
