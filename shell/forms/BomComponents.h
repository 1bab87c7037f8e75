#pragma once
// Choosing the components of a bill of materials, as both of its editors do
// (the goods editor's "商品组成" and "物料维护"): a component is a goods marked
// "可拆分/组装" (CombineFlag 1) and not stopped, never the goods itself. A
// typed name or code that names one exactly takes it; otherwise the
// multi-select goods picker opens on those goods, owned by the editor, which
// receives every goods chosen as WM_SELECTGOODS. Where the picker lists
// nothing, and where an editor refuses, the flag is named.
#include <QString>

class TfrmRoot;
namespace qui {
class TDBGrid;
}

namespace bom {

// What the editors say where no goods can be chosen: the flag and where it is set.
QString FlagNote();
// The goods a typed name (first) or code names exactly among the components
// goodsNo may have; empty: none.
QString FindComponent(const QString &text, const QString &goodsNo);
// The goods picker over the components goodsNo may have, narrowed to text,
// shown modally; it hands its choice to owner.
void PickComponents(TfrmRoot &owner, const QString &text, const QString &goodsNo);
// The grid of the components no narrower than its columns (row numbers,
// every visible column, frame, scroll bar): the editors are dialogs of a fixed
// size, which then show 数量 and 损耗率 too.
void FitToColumns(qui::TDBGrid &grid);
// The refusal of a goods chosen as its own component (empty: none).
QString OwnComponentRefusal(const QString &component, const QString &goodsNo);

} // namespace bom
