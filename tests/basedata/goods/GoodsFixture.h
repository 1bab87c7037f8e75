#pragma once
// The goods windows' tests: the base-data fixture with the goods' dependent
// tables emptied too, and goods rows made in one line.
#include "tests/support/Shots.h"
#include "tests/basedata/forms/BaseDataFixture.h"

#include <QDir>

// With QUENDO_SHOT_DIR set, the window is saved there as a picture.
inline void SaveShot(QWidget *w, const char *name) { testshot::save(w, QLatin1String(name) + QStringLiteral(".png")); }

class GoodsTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        for (const char *table : {"JBGoodsBarCode", "JBGoodsCombine", "CKCurrStore"})
            exec(QStringLiteral("delete from ") + QLatin1String(table));
    }
    void TearDown() override
    {
        // bill lines of a test would keep the next one's goods from being emptied
        exec("delete from CKJHCheckDetail");
        EditorTest::TearDown();
    }
    // A goods row: key, code, name, barcode (empty: none), combinable.
    static void addGoods(const QString &no, const QString &code, const QString &name, const QString &barcode = {},
                         int combine = 0)
    {
        exec("insert into JBGoods (GoodsNo, GoodsCode, GoodsName, BarCode, CombineFlag, StopFlag) values (?,?,?,?,?,0)",
             {no, code, name, barcode.isEmpty() ? QVariant() : QVariant(barcode), combine});
    }
};
