// A value typed into a record editor that its field cannot take: one message
// naming the box as the operator sees it, the text kept with the cursor in
// it, nothing saved until it is corrected or cleared. F5 as the operator
// presses it.
#include "tests/basedata/forms/BaseDataFixture.h"

#include "basedata/forms/FinanceEdit.h"
#include "basedata/forms/PartnerEdit.h"
#include "basedata/goods/GoodsEdit.h"

#include <QPushButton>
#include <QTest>

namespace {

// One row drives one pass of the test: the editor lambda builds the form, insert stores a record
// keyed K1, and the remaining texts say what to type and what to expect. A row for another editor
// needs K1 as its key too, because both the query and the opening use it.
struct TypedCase {
    const char *what;
    std::function<TfrmRootSet *(QWidget *)> editor;
    const char *dataNo, *table, *key, *insert;
    // box is the object name of the line edit, and column is the database field behind it. stored
    // is the column cast to text, so it carries the column's decimals: 12.5 typed reads back as
    // 12.50000000.
    const char *box, *column, *wrong, *message, *right, *stored, *clearedStored;
};

// Each record starts with an amount that differs from what a partial reading of the wrong text
// would give: 500 against 1000 from "1000x", 8 against 12 from "12abc". A half-parsed value that
// reached the table would therefore show.
const TypedCase kTyped[] = {
    {"settlement account opening amount", [](QWidget *o) -> TfrmRootSet * { return new TfrmRePayEdit(o); },
     "SQLRePayTypeInfo", "JBAccountDetail", "AccSubjectNo",
     "insert into JBAccountDetail (AccSubjectNo, AccSubjectCode, AccSubjectName, TypeNo, BeginAmount, Amount)"
     " values ('K1','101','建行','21120016',500,500)",
     "suidbBeginAmount", "BeginAmount", "1000x", "“1000x”不是字段“期初金额”的有效值", "1000", "1000.00", "<null>"},
    {"goods reference purchase price", [](QWidget *o) -> TfrmRootSet * { return new TfrmGoodsEdit(o); }, "SQLGoods",
     "JBGoods", "GoodsNo",
     "insert into JBGoods (GoodsNo, GoodsCode, GoodsName, BaseUnit, BRefPrice, StopFlag) values ('K1','00001','红茶','包',8,0)",
     "suidbBRefPrice", "BRefPrice", "12abc", "“12abc”不是字段“参考进价”的有效值", "12.5", "12.50000000", "<null>"},
    {"client opening receivable", [](QWidget *o) -> TfrmRootSet * { return new TfrmClientEdit(o); }, "SQLClient",
     "JBClient", "ClientNo",
     "insert into JBClient (ClientNo, ClientCode, ClientName, PreAmount, NeedRecive) values ('K1','0001','甲',100,100)",
     "suidbPreAmount", "PreAmount", "1,2", "“1,2”不是字段“期初应收”的有效值", "120", "120.00", "<null>"},
};

} // namespace

TEST_F(EditorTest, AValueTheFieldCannotTakeIsKeptForCorrectionAndNothingIsSaved)
{
    for (const TypedCase &c : kTyped) {
        SCOPED_TRACE(c.what);
        exec(QLatin1String(c.insert));
        // A null comes back as the text <null>, which keeps an emptied field apart from a zero.
        const QString stored = QStringLiteral("select coalesce(%1::text, '<null>') from %2 where %3='K1'")
                                   .arg(QLatin1String(c.column), QLatin1String(c.table), QLatin1String(c.key));
        const QString before = scalar(stored).toString();
        TfrmRootSet *ed = c.editor(owner.get());
        open(*ed, QLatin1String(c.dataNo), QLatin1String(c.table), QLatin1String(c.key), 2, QStringLiteral("K1"));
        auto *box = ed->findChild<QLineEdit *>(QLatin1String(c.box));
        ASSERT_NE(box, nullptr);
        // The key goes to whichever widget has the focus, or to the form if none has. ed is
        // captured by reference, so the same lambda serves the second editor opened below.
        // Clearing messages first makes each check count one key press only.
        const auto pressF5 = [&] {
            messages.clear();
            QTest::keyClick(ed->focusWidget() ? ed->focusWidget() : ed, Qt::Key_F5);
        };

        const QString message = QString::fromUtf8(c.message);
        messages.clear();
        type(*ed, c.box, QLatin1String(c.wrong));
        if (qEnvironmentVariable("QUENDO_HOLD") == QLatin1String("refused_value")) {
            // to be photographed on a display: the real box over the editor
            ed->show();
            setMessageHandler(nullptr);
        }
        // The focus leaves the box first; otherwise the later focus check would pass even if the
        // refusal never moved the cursor back. The signal is then emitted by hand, so the step
        // does not rely on real focus events.
        ed->suibtCancel->setFocus();
        emit box->editingFinished(); // the box is left: the value is refused there
        EXPECT_EQ(messages, QStringList{message});
        EXPECT_EQ(box->text(), QLatin1String(c.wrong));
        EXPECT_EQ(ed->focusWidget(), box);
        // F5 with the wrong text still in place must give the same single message, with no success
        // message beside it, and leave the column as it was.
        pressF5();
        EXPECT_EQ(messages, QStringList{message});
        EXPECT_EQ(box->text(), QLatin1String(c.wrong));
        EXPECT_EQ(scalar(stored).toString(), before);

        // corrected: saved as typed
        type(*ed, c.box, QLatin1String(c.right));
        pressF5();
        EXPECT_EQ(messages, QStringList{QStringLiteral("保存成功")});
        EXPECT_EQ(scalar(stored).toString(), QLatin1String(c.stored));

        // cleared: the field is empty, never another value
        ed = c.editor(owner.get());
        // The new editor loads the corrected value, such as 1000.00, so a final <null> can only
        // come from the clearing.
        open(*ed, QLatin1String(c.dataNo), QLatin1String(c.table), QLatin1String(c.key), 2, QStringLiteral("K1"));
        box = ed->findChild<QLineEdit *>(QLatin1String(c.box));
        type(*ed, c.box, QLatin1String(c.wrong));
        // Select all and Backspace count as an edit by the user in Qt, which setText does not.
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        pressF5();
        EXPECT_EQ(messages, QStringList{QStringLiteral("保存成功")});
        EXPECT_EQ(scalar(stored).toString(), QLatin1String(c.clearedStored));
    }
}
