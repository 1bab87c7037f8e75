#pragma once
// What the stock and cash documents' definitions share: the checks of a
// required header column and of the lines, and the red copy of a goods bill.
#include "documents/framework/DocDef.h"

namespace stock {

// Refused when the header column is empty: message, the cursor in focus.
doc::Rule Required(const QString &column, const QString &message, const QString &focus);
// "单据明细不能为空！ ": no line left.
doc::Rule NoLines();
// Number and date, then the document's own checks, then the lines.
std::vector<doc::Rule> Rules(std::vector<doc::Rule> own);
// A goods bill's red copy: the header's amounts and the lines' Quantity and
// CKAmount negated (and the lines' further columns given).
doc::RedCopy GoodsRedCopy(const QStringList &header, const QStringList &moreLines = {});
// The columns of the cost total every stock document's footer shows:
// "合计" under GoodsCode, Quantity, CKAmount.
QStringList CostFooter();
// A stock-taking's: the difference, the book quantity, the count, the cost of
// the difference.
QStringList CountFooter();

} // namespace stock
