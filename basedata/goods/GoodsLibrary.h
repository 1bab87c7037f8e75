#pragma once
// The goods library shipped with the program, "Data/sysgoods.mdb": goods by
// barcode with name, model, unit and origin, for filling a new goods record
// from its barcode. The file keeps its old name; it is an SQLite file with the
// table xtgoods (Barcode, GoodsName, Model, Unit, PArea).
#include <QString>
#include <optional>

struct LibraryGoods {
    QString barcode, name, model, unit, area;
};

// The library file of the program folder.
QString GoodsLibraryFile();

// The goods of that barcode in the library file. None when the file does not
// exist or holds no such barcode; a file that cannot be read as the library
// throws std::runtime_error with the reason.
std::optional<LibraryGoods> FindInGoodsLibrary(const QString &file, const QString &barcode);
