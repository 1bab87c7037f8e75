#pragma once
// Choosing the components of a bill of materials, as both of its editors do
// (the goods editor's "商品组成" and "物料维护"): a component is a goods marked
// "可拆分/组装" (CombineFlag 1) and not stopped, never the goods itself. A
// name or code typed on a line is taken as the documents take a typed code:
// one that names a component exactly puts it on the line; one that names a
// goods that cannot be one is refused with the reason (the goods itself, not
// marked, stopped); any other opens the multi-select goods picker narrowed to
// it, owned by the editor, which receives every goods chosen as
// WM_SELECTGOODS, and nothing chosen there refuses it as unknown. A refused
// text does not stay: the line shows its component again (or nothing). Where
// the picker lists nothing the flag is named.
#include <QString>
#include <functional>

class TfrmRoot;
namespace qdb {
class DataSet;
}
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

// The goods whose components are edited: its key (empty while a new goods
// is not saved), its code and name as the editor shows them.
struct Owner {
    QString goodsNo, code, name;
};

// Takes text typed into the code cell of a line of lines (row) as described
// above; add puts a goods on the current line (the editor's own step, the
// line current). True when the line shows a component by its code after
// it: the text taken.
bool TypeComponent(TfrmRoot &editor, qdb::DataSet &lines, int row, const QString &text, const Owner &owner,
                   const std::function<void(const QString &goodsNo)> &add);

// Why a save of lines cannot go on: the first line that holds something
// typed (a code, a quantity, a loss rate) but no component, as
// "第n行…"; empty: every line is a component or blank.
QString UnfilledLineRefusal(const qdb::DataSet &lines);

} // namespace bom
