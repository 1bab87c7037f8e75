/*
 * Drives the data-bound controls against in-memory datasets, as a user would with keys and clicks,
 * and checks both what the controls show and what reaches the fields. A control follows the
 * dataset's current row; typing puts the row in edit state, but the text stays pending in the
 * control until the edit is left or FieldDataLink::updateRecord collects it, which has to happen
 * before post(). Refused values go to an error reporter shared by the whole program, so tests that
 * install one remove it before their locals go. Further tests cover captions taken from labels,
 * controls and datasets destroyed in differing orders, and messages sent straight to a receiving
 * object.
 */
#include "platform/ui/DataControls.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/WindowMessages.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <gtest/gtest.h>

#include <cstddef>
#include <new>

using namespace qui;
using qdb::DataSet;
using qdb::FieldType;

namespace {

// The types matter to the tests: StopFlag is an integer and BirthDate a date, so both refuse
// letters, while the string fields take them.
void makeClients(DataSet &ds)
{
    ds.addField(QStringLiteral("ClientName"), FieldType::String);
    ds.addField(QStringLiteral("StopFlag"), FieldType::Integer);
    ds.addField(QStringLiteral("BirthDate"), FieldType::Date);
    ds.addField(QStringLiteral("StoreNo"), FieldType::String);
    ds.addField(QStringLiteral("Memo"), FieldType::String);
    ds.createDataSet();
}

void addClient(DataSet &ds, const QString &name, int stop, const QDate &birth, const QString &store)
{
    ds.append();
    ds.setValue(QStringLiteral("ClientName"), name);
    ds.setValue(QStringLiteral("StopFlag"), stop);
    // An invalid date leaves the field null, which a date edit shows as empty.
    if (birth.isValid())
        ds.setValue(QStringLiteral("BirthDate"), birth);
    ds.setValue(QStringLiteral("StoreNo"), store);
    ds.post();
}

} // namespace

TEST(DataControls, FollowTheRowAndWriteThroughTheDataSet)
{
    DataSet stores;
    stores.addField(QStringLiteral("StoreNo"), FieldType::String);
    stores.addField(QStringLiteral("StoreName"), FieldType::String);
    stores.createDataSet();
    for (auto [no, name] : {std::pair{"S1", "总仓"}, std::pair{"S2", "门店仓"}}) {
        stores.append();
        stores.setValue(QStringLiteral("StoreNo"), QString::fromLatin1(no));
        stores.setValue(QStringLiteral("StoreName"), QString::fromUtf8(name));
        stores.post();
    }
    DataSet ds;
    makeClients(ds);
    addClient(ds, QStringLiteral("甲公司"), 0, QDate(1980, 5, 1), QStringLiteral("S2"));
    addClient(ds, QStringLiteral("乙公司"), 1, QDate(), QStringLiteral("S1"));
    ds.first();

    // The controls are locals declared after their parent, so they are destroyed first and take
    // themselves off the form. Declared before it, they would be deleted by the form as its
    // children and then destroyed again.
    QWidget form;
    DBEdit name(&form);
    DBCheckBox stop(&form);
    DBDateEdit birth(&form);
    DBLookupComboBox store(&form);
    DBMemo memo(&form);
    name.bind(&ds, QStringLiteral("ClientName"));
    stop.bind(&ds, QStringLiteral("StopFlag"));
    birth.bind(&ds, QStringLiteral("BirthDate"));
    // The field holds the key and the box shows the name that goes with it: S2 in the row appears
    // as 门店仓.
    store.setListSource(&stores, QStringLiteral("StoreNo"), QStringLiteral("StoreName"));
    store.bind(&ds, QStringLiteral("StoreNo"));
    memo.bind(&ds, QStringLiteral("Memo"));
    form.show();

    EXPECT_EQ(name.text(), QStringLiteral("甲公司"));
    EXPECT_FALSE(stop.isChecked());
    EXPECT_EQ(birth.value(), QDate(1980, 5, 1));
    EXPECT_EQ(store.currentText(), QStringLiteral("门店仓"));
    ds.next();
    EXPECT_EQ(name.text(), QStringLiteral("乙公司"));
    EXPECT_TRUE(stop.isChecked());
    EXPECT_TRUE(birth.isEmpty());
    EXPECT_EQ(store.currentText(), QStringLiteral("总仓"));

    // typing puts the row in edit state; the text is written when the edit is left
    name.setFocus();
    // Selecting the old text makes the keys replace it instead of adding to it.
    name.selectAll();
    QTest::keyClicks(&name, QStringLiteral("Bing"));
    EXPECT_EQ(ds.state(), DataSet::Edit);
    // The row is already in edit state, yet the field has its old value: the new text is still in
    // the control.
    EXPECT_EQ(ds.value(QStringLiteral("ClientName")).toString(), QStringLiteral("乙公司"));
    QTest::keyClick(&name, Qt::Key_Return);
    EXPECT_EQ(ds.value(QStringLiteral("ClientName")).toString(), QStringLiteral("Bing"));

    // the check box writes 0/1, the lookup writes the key, the date edit empties to null
    stop.click();
    EXPECT_EQ(ds.value(QStringLiteral("StopFlag")).toInt(), 0);
    // Setting the index from code does not emit activated, which stands for the user's choice, so
    // the test emits it. Index 1 is the second store, S2.
    store.setCurrentIndex(1);
    Q_EMIT store.activated(1);
    EXPECT_EQ(ds.value(QStringLiteral("StoreNo")).toString(), QStringLiteral("S2"));
    // Moving off the row keeps its edits: the cancel at the end of the test goes back to Bing and
    // not to the earlier name.
    ds.first();
    EXPECT_EQ(ds.value(QStringLiteral("ClientName")).toString(), QStringLiteral("甲公司"));
    EXPECT_EQ(birth.value(), QDate(1980, 5, 1));
    birth.setFocus();
    QTest::keyClick(&birth, Qt::Key_Delete);
    EXPECT_TRUE(ds.fieldByName(QStringLiteral("BirthDate")).isNull());
    // The control now shows a date that the field does not have. Returning to this row at the end
    // must show it empty again, from the field.
    birth.setValue(QDate(1990, 1, 2));
    EXPECT_TRUE(ds.fieldByName(QStringLiteral("BirthDate")).isNull()) << "code setting a value writes nothing";
    ds.next();

    // a pending memo text reaches the row through updateRecord before a post
    memo.setFocus();
    QTest::keyClicks(&memo, QStringLiteral("note"));
    EXPECT_TRUE(ds.fieldByName(QStringLiteral("Memo")).isNull());
    // Asks the controls bound to this dataset to write what they hold. Without it post() would
    // save the row with the memo still null.
    EXPECT_TRUE(FieldDataLink::updateRecord(&ds));
    ds.post();
    EXPECT_EQ(ds.value(QStringLiteral("Memo")).toString(), QStringLiteral("note"));

    // cancel shows the row as it was
    ds.edit();
    name.setFocus();
    QTest::keyClicks(&name, QStringLiteral("X"));
    // Cancel has to drop the pending X in the control as well as the changes in the row, or the
    // text would be written later.
    ds.cancel();
    EXPECT_EQ(name.text(), QStringLiteral("Bing"));
    ds.first();
    EXPECT_TRUE(birth.isEmpty());
}

TEST(DataControls, FirstEditOfAnEmptyDataSetAppendsTheRow)
{
    DataSet ds;
    makeClients(ds);
    QWidget form;
    DBEdit name(&form);
    DBCheckBox stop(&form);
    name.bind(&ds, QStringLiteral("ClientName"));
    stop.bind(&ds, QStringLiteral("StopFlag"));
    form.show();
    name.setFocus();
    QTest::keyClicks(&name, QStringLiteral("New"));
    EXPECT_EQ(ds.state(), DataSet::Insert);
    // The new row counts before it is posted.
    EXPECT_EQ(ds.recordCount(), 1);
    EXPECT_EQ(name.text(), QStringLiteral("New")) << "the new row must not wipe what is being typed";
    // The click writes to the same row while the name is still pending. The other controls are
    // told of the change, and the name edit must not answer by reloading its null field.
    stop.click();
    EXPECT_EQ(name.text(), QStringLiteral("New"));
    EXPECT_TRUE(FieldDataLink::updateRecord(&ds));
    ds.post();
    EXPECT_EQ(ds.value(QStringLiteral("ClientName")).toString(), QStringLiteral("New"));
    EXPECT_EQ(ds.value(QStringLiteral("StopFlag")).toInt(), 1);

    // a value the field refuses: told once, the text stays for correction with
    // the focus on it, the field keeps its value and a save is refused until
    // the text is corrected; a check box refused shows the field again
    QStringList reported;
    // The reporter holds references to locals of this test, which is why it is reset on the last
    // line.
    DataSetModel::setErrorReporter([&](const QString &m) {
        reported << m;
        name.setFocus(); // the box takes the focus: the edit is left meanwhile
    });
    // A plain edit on the same integer field as the check box, so that letters can be typed into
    // it.
    DBEdit flag(&form);
    flag.bind(&ds, QStringLiteral("StopFlag"));
    flag.show();
    ds.edit();
    flag.setFocus();
    flag.selectAll();
    QTest::keyClicks(&flag, QStringLiteral("abc"));
    QTest::keyClick(&flag, Qt::Key_Return);
    // One entry exactly: the focus moved by the reporter makes the edit lose focus during the
    // telling, and that must not try the write and report a second time.
    EXPECT_EQ(reported, QStringList{QStringLiteral("“abc”不是字段“StopFlag”的有效值")});
    EXPECT_EQ(flag.text(), QStringLiteral("abc"));
    EXPECT_EQ(form.focusWidget(), &flag);
    EXPECT_EQ(ds.value(QStringLiteral("StopFlag")).toInt(), 1);
    QString why;
    EXPECT_FALSE(FieldDataLink::updateRecord(&ds, &why));
    EXPECT_EQ(why, reported.value(0));
    EXPECT_EQ(reported.size(), 2); // told again for the refused save
    flag.selectAll();
    QTest::keyClicks(&flag, QStringLiteral("0"));
    EXPECT_TRUE(FieldDataLink::updateRecord(&ds));
    EXPECT_EQ(ds.value(QStringLiteral("StopFlag")).toInt(), 0);
    // The value is a valid integer, so the refusal comes from the field's own rule. StopFlag is 0
    // here and the click asks for 1, which is the value refused.
    ds.fieldByName(QStringLiteral("StopFlag")).onValidate = [](qdb::Field &, const QVariant &v) {
        if (v.toInt() == 1)
            throw qdb::DbError(QStringLiteral("不能停用"));
    };
    stop.click();
    EXPECT_EQ(reported.last(), QStringLiteral("不能停用"));
    EXPECT_FALSE(stop.isChecked());
    // The refused click leaves nothing pending, unlike refused text, so the save goes through.
    EXPECT_TRUE(FieldDataLink::updateRecord(&ds));
    DataSetModel::setErrorReporter(nullptr);
}

// A bound control gives its field the caption the layout puts beside it.
TEST(DataControls, FieldsTakeTheirLabelsFromTheLayout)
{
    DataSet ds;
    makeClients(ds);
    QWidget form;
    auto *grid = new QGridLayout(&form);
    auto *name = new DBEdit(&form), *memo = new DBEdit(&form), *birth = new DBEdit(&form);
    auto *nameLabel = new QLabel(QStringLiteral("客户名称："), &form);
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(name, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("备    注(&M)"), &form), 1, 0);
    grid->addWidget(memo, 1, 1);
    // The label and its edit share a row layout nested in the grid, so the neighbour has to be
    // found in the inner layout.
    auto *row = new QHBoxLayout;
    grid->addLayout(row, 2, 0, 1, 2);
    row->addWidget(new QLabel(QStringLiteral("Birth date:"), &form));
    row->addWidget(birth);
    // The check box is in no layout. Its label is found by object name, which is the control's own
    // name with lbl before it.
    auto *stop = new DBCheckBox(&form);
    stop->setObjectName(QStringLiteral("suidbStopFlag"));
    auto *stopLabel = new QLabel(QStringLiteral("停用"), &form);
    stopLabel->setObjectName(QStringLiteral("lblsuidbStopFlag"));
    // Binding is the moment the caption is taken, so the labels and layouts have to be in place by
    // now.
    name->bind(&ds, QStringLiteral("ClientName"));
    memo->bind(&ds, QStringLiteral("Memo"));
    birth->bind(&ds, QStringLiteral("BirthDate"));
    stop->bind(&ds, QStringLiteral("StopFlag"));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("ClientName")).displayLabel, QStringLiteral("客户名称"));
    // The spaces that pad the caption and the shortcut in brackets are dropped, and so is a
    // closing colon of either width in the others. The space inside Birth date stays, as it parts
    // two words.
    EXPECT_EQ(ds.fieldByName(QStringLiteral("Memo")).displayLabel, QStringLiteral("备注"));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("BirthDate")).displayLabel, QStringLiteral("Birth date"));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("StopFlag")).displayLabel, QStringLiteral("停用"));
    // a label of its own stays
    ds.fieldByName(QStringLiteral("StoreNo")).displayLabel = QStringLiteral("仓库");
    DBEdit store(&form);
    // The buddy link offers 客户名称 as a caption for this edit, but the field already has one and
    // keeps it.
    nameLabel->setBuddy(&store);
    store.bind(&ds, QStringLiteral("StoreNo"));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("StoreNo")).displayLabel, QStringLiteral("仓库"));
}

// In the main window's module area a control takes the caption of its own
// window, not of another window open there with a label of the same name.
TEST(DataControls, AControlTakesTheCaptionOfItsOwnModuleWindow)
{
    QMdiArea area;
    DataSet ds;
    makeClients(ds);
    QStringList labels;
    for (const char *caption : {"仓库", "门店"}) {
        auto *form = new QWidget;
        auto *lay = new QVBoxLayout(form);
        auto *label = new QLabel(QString::fromUtf8(caption), form);
        label->setObjectName(QStringLiteral("lblsuidbStoreNo"));
        lay->addWidget(label);
        auto *pane = new QWidget(form); // the box further down, apart from the label
        lay->addWidget(pane);
        auto *box = new DBEdit(pane);
        box->setObjectName(QStringLiteral("suidbStoreNo"));
        // The form is put in its window before the box is bound, since the search for a label goes
        // up through the parents. It has to pass the pane, which has no label, and stop short of
        // the area, where the first window stays open during the second round.
        area.addSubWindow(form)->show();
        box->bind(&ds, QStringLiteral("StoreNo"));
        labels << ds.fieldByName(QStringLiteral("StoreNo")).displayLabel;
        // Cleared because a field with a caption keeps it: the second window would otherwise show
        // the first one's 仓库 whatever label it found.
        ds.fieldByName(QStringLiteral("StoreNo")).displayLabel.clear();
    }
    EXPECT_EQ(labels, (QStringList{QStringLiteral("仓库"), QStringLiteral("门店")}));
}

// Controls and their dataset go in any order, with typed text pending in
// each control. A dataset made afterwards at the same address meets none of
// the old controls: its save writes what its own control holds, and nothing
// is refused or written through a control that is gone.
TEST(DataControls, ControlsAndTheirDataSetGoInAnyOrder)
{
    enum Part { Set, Control, Window };
    const std::vector<std::vector<Part>> orders = {
        {Set, Control, Window}, {Set, Window, Control}, {Control, Set, Window},
        {Control, Window, Set}, {Window, Set, Control}, {Window, Control, Set},
    };
    // Raw memory that both datasets are built in, one after the other, so that they share an
    // address. A link still registered under that address would be taken for one of the new
    // dataset. Objects placed here are ended by calling the destructor, not by delete.
    alignas(DataSet) std::byte storage[sizeof(DataSet)];
    auto typeInto = [](DBEdit *edit, const QString &text) {
        edit->selectAll();
        QTest::keyClicks(edit, text);
    };
    for (const auto &order : orders) {
        SCOPED_TRACE(::testing::PrintToString(order));
        auto *ds = new (storage) DataSet;
        makeClients(*ds);
        addClient(*ds, QStringLiteral("甲公司"), 0, QDate(), QStringLiteral("S1"));
        auto *window = new QWidget;
        auto *inWindow = new DBEdit(window);
        inWindow->bind(ds, QStringLiteral("ClientName"));
        // This edit has no parent, so it can go before or after the window; the one inside goes
        // with the window.
        QPointer<DBEdit> alone = new DBEdit;
        alone->bind(ds, QStringLiteral("Memo"));
        typeInto(inWindow, QStringLiteral("old name"));
        typeInto(alone, QStringLiteral("old memo"));
        for (Part p : order) {
            if (p == Set)
                ds->~DataSet();
            else if (p == Window)
                delete window;
            else
                delete alone.data();
        }

        auto *again = new (storage) DataSet;
        ASSERT_EQ(static_cast<void *>(again), static_cast<void *>(storage));
        makeClients(*again);
        addClient(*again, QStringLiteral("乙公司"), 0, QDate(), QStringLiteral("S2"));
        {
            DBEdit name;
            name.bind(again, QStringLiteral("ClientName"));
            typeInto(&name, QStringLiteral("new name"));
            QString why;
            EXPECT_TRUE(FieldDataLink::updateRecord(again, &why)) << why.toStdString();
            EXPECT_EQ(again->value(QStringLiteral("ClientName")).toString(), QStringLiteral("new name"));
            // The old memo text was pending when its control went and must not turn up in the new
            // row.
            EXPECT_TRUE(again->fieldByName(QStringLiteral("Memo")).isNull());
        }
        again->~DataSet();
    }
}

// The window closes while the refusal of a save is told (from the message's
// event loop): the save is refused without touching the controls that went.
TEST(DataControls, AWindowClosingWhileASaveIsRefusedTakesItsControlsAlong)
{
    DataSet ds;
    makeClients(ds);
    addClient(ds, QStringLiteral("甲公司"), 0, QDate(), QStringLiteral("S1"));
    auto *window = new QWidget;
    // Both fields refuse abc, so the save has two failing controls to visit. The first refusal
    // deletes both.
    for (const char *field : {"StopFlag", "BirthDate"}) {
        auto *edit = new DBEdit(window);
        edit->bind(&ds, QLatin1String(field));
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("abc"));
    }
    QStringList told;
    DataSetModel::setErrorReporter([&](const QString &m) {
        told << m;
        // This runs inside updateRecord, while it is going through the controls. A second report
        // would delete the window again, so the save has to stop after the first.
        delete window;
    });
    QString why;
    EXPECT_FALSE(FieldDataLink::updateRecord(&ds, &why));
    DataSetModel::setErrorReporter(nullptr);
    EXPECT_EQ(told.size(), 1);
    EXPECT_EQ(ds.value(QStringLiteral("StopFlag")).toInt(), 0);
    EXPECT_TRUE(ds.fieldByName(QStringLiteral("BirthDate")).isNull());
}

namespace {
// Keeps what it is sent and answers 1 to one message, so that a result handed back can be told
// from the 0 of a message nobody answered.
struct Receiver : QObject, MessageReceiver {
    QList<std::tuple<int, WPARAM, LPARAM>> got;
    LRESULT WndMessage(int msg, WPARAM w, LPARAM l) override
    {
        got << std::make_tuple(msg, w, l);
        return msg == WM_SELECTGOODS ? 1 : 0;
    }
};
} // namespace

TEST(WindowMessages, DeliveredSynchronouslyWithTheirNumbers)
{
    // The numbers are fixed, so a change in the constants shows here.
    EXPECT_EQ(WM_STEPPROGRESS, 1026);
    EXPECT_EQ(WM_SELECTGOODS, 2136);
    EXPECT_EQ(WM_SELECTRECIPIENT, 2138);
    EXPECT_EQ(WM_REFRESHDATA, 2258);
    Receiver r;
    EXPECT_EQ(SendMessage(&r, WM_SELECTGOODS, 42, 2), 1);
    // The message is there as soon as SendMessage returns, with no event loop run in between.
    ASSERT_EQ(r.got.size(), 1);
    EXPECT_EQ(r.got[0], std::make_tuple(WM_SELECTGOODS, WPARAM(42), LPARAM(2)));
    QObject plain;
    // An object that is no MessageReceiver and a null target both give 0, so a sender need not
    // check its target first.
    EXPECT_EQ(SendMessage(&plain, WM_REFRESHDATA), 0);
    EXPECT_EQ(SendMessage(nullptr, WM_REFRESHDATA), 0);
}
