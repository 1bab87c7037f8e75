/*
 * Drives the record editor TfrmRootSet through a small subclass working on its own table,
 * uiclient. A test calls open with mode 1 to add, 2 to edit or 3 to view, types into the bound
 * controls and saves with F5 or the save button. It then checks the stored row, its key and change
 * number, the refresh sent to the owner and the log line. One editor serves a whole test, so it is
 * closed before it is opened in another mode.
 */
#include "tests/shell/forms/FormsFixture.h"

#include "platform/ui/DataControls.h"
#include "shell/forms/RootSet.h"

#include <QApplication>
#include <QCheckBox>
#include <QTimer>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QLineEdit>
#include <QVBoxLayout>
#include <future>
#include <thread>

namespace {

// A client editor: a name edit, a stop check box and a plain box showing the
// client's type (filled by the editor, bound to nothing) on the body.
class UiClientSet : public TfrmRootSet {
public:
    explicit UiClientSet(QWidget *owner) : TfrmRootSet(QStringLiteral("frmUiClientSet"), owner)
    {
        setWindowTitle(QStringLiteral("客户资料"));
        // The controls sit on pnlBody, where view mode disables them all, including typeName,
        // which has no field behind it.
        auto *lay = new QVBoxLayout(pnlBody);
        name = new qui::DBEdit(pnlBody);
        stop = new qui::DBCheckBox(pnlBody);
        stop->setText(QStringLiteral("停用"));
        typeName = new QLineEdit(pnlBody);
        lay->addWidget(name);
        lay->addWidget(stop);
        lay->addWidget(typeName);
    }
    void IniForm() override
    {
        TfrmRootSet::IniForm();
        // Binding follows the base set-up, and Show then fills the edits from the record.
        name->bind(dtsBaseInfo, QStringLiteral("ClientName"));
        stop->bind(dtsBaseInfo, QStringLiteral("StopFlag"));
    }
    // fills the fields an opener fills, then shows the editor
    void open(int mode, const QString &key = QString())
    {
        strTableName = QStringLiteral("uiclient");
        strTableKey = QStringLiteral("ClientID");
        // Adding uses the condition 1=2, which fetches the columns but no row, so recordCount
        // starts at 0. The other modes leave the choice of the row to strKeyValue.
        strBaseSQL = QStringLiteral("select * from uiclient where ") + (mode == 1 ? QStringLiteral("1=2") : QStringLiteral("1=1"));
        strKeyValue = key;
        intEdit = mode;
        // Comes last, because Show works from the fields set above.
        Show();
    }
    void type(const QString &text)
    {
        name->setFocus();
        // Selecting the old text makes the typed keys replace it instead of adding to it.
        name->selectAll();
        QTest::keyClicks(name, text);
    }
    void pressF5() { QTest::keyClick(name, Qt::Key_F5); }
    qui::DBEdit *name;
    QLineEdit *typeName = nullptr;
    qui::DBCheckBox *stop;
};

class RecordEditorTest : public FormsTest {
protected:
    static void SetUpTestSuite()
    {
        // its key is no ClientNo: a column of that name would name a client
        // (the delete guard and the saves find it in any table)
        testdb::conn().executeBatch(QStringLiteral(
            "create table if not exists uiclient (ClientID citext primary key, ClientName citext,"
            " StopFlag smallint default 0, DownLogNo integer)"));
    }
    void SetUp() override
    {
        FormsTest::SetUp();
        exec("delete from uiclient");
        exec("delete from XTUserLog");
        // The starting point for the numbers expected later: key 1001 + 000007 and change number
        // 41, so the next save draws 1001000008 and 42.
        exec("insert into uiclient values ('1001000007','老客户',0,41)");
        // The department number becomes the first four digits of a new key.
        ProAndFunc::OrgDptNo = QStringLiteral("1001");
        loginAs(QStringLiteral("001"), QStringLiteral("system"), QStringLiteral("系统管理员"));
        owner = std::make_unique<QWidget>();
        editor = new UiClientSet(owner.get());
    }
    void TearDown() override
    {
        // Only the owner is deleted; the editor was created under it and must not be used after
        // this.
        owner.reset();
        FormsTest::TearDown();
    }
    int refreshes() const
    {
        // Counts only refreshes addressed to the owner. The list of sent messages grows during a
        // test, so expected values are running totals.
        int n = 0;
        for (auto &s : sent)
            n += s.first == owner.get() && s.second == qui::WM_REFRESHDATA;
        return n;
    }
    std::unique_ptr<QWidget> owner;
    UiClientSet *editor = nullptr;
};

} // namespace

TEST_F(RecordEditorTest, AddGivesSignedKeyOneRefreshAndOneLogLine)
{
    editor->open(1);
    EXPECT_EQ(editor->dtsBaseInfo->recordCount(), 0);
    editor->type(QStringLiteral("New client"));
    editor->pressF5();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    const qdb::Result r = db().query(QStringLiteral("select ClientID, DownLogNo from uiclient where ClientName='New client'"));
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^1001\\d{6}$")).match(r.value(0, 0).toString()).hasMatch());
    EXPECT_EQ(r.value(0, 0).toString(), QStringLiteral("1001000008"));
    EXPECT_EQ(r.value(0, 1).toInt(), 42) << "the next change number of the table";
    EXPECT_EQ(refreshes(), 1);
    EXPECT_EQ(logTexts(QStringLiteral("%完毕%")), QStringList{QStringLiteral("新增完毕客户资料")});

    // saving again without a change writes, tells and logs nothing
    editor->pressF5();
    // Both totals stay at 1: an F5 with nothing changed is not a save.
    EXPECT_EQ(refreshes(), 1);
    EXPECT_EQ(logTexts(QStringLiteral("%完毕%")).size(), 1);

    // editing: a new change number, "修改完毕"
    editor->Close();
    editor->open(2, QStringLiteral("1001000007"));
    EXPECT_EQ(editor->name->text(), QStringLiteral("老客户"));
    // The click turns StopFlag from 0 to 1, and this time the save goes through the button instead
    // of F5.
    editor->stop->click();
    editor->suibtSave->click();
    EXPECT_EQ(scalar("select StopFlag from uiclient where ClientID='1001000007'").toInt(), 1);
    // The change number is counted over the table, not per row: this row had 41, but the added row
    // already took 42, so it gets 43.
    EXPECT_EQ(scalar("select DownLogNo from uiclient where ClientID='1001000007'").toInt(), 43);
    EXPECT_EQ(refreshes(), 2);
    EXPECT_EQ(logTexts(QStringLiteral("%完毕%")).last(), QStringLiteral("修改完毕客户资料"));

    // continued input starts a new row with the values just saved: no change
    // of the operator's until he types
    editor->AddData();
    EXPECT_EQ(editor->intEdit, 1);
    EXPECT_EQ(editor->dtsBaseInfo->state(), qdb::DataSet::Insert);
    EXPECT_EQ(editor->name->text(), QStringLiteral("老客户"));
    EXPECT_FALSE(editor->HasUnsavedWork());
    editor->stop->click();
    EXPECT_FALSE(editor->Close()) << "a value changed in the new row: closing asks";
    EXPECT_EQ(messages.last(), QStringLiteral("基本资料未保存,是否要退出吗？"));
    editor->stop->click();
    EXPECT_FALSE(editor->HasUnsavedWork()) << "set back as it was";
    // Unlike the idle F5 above, this one does save: the row is new even though its values equal
    // the copied ones, so 老客户 exists twice afterwards. The highest key was 1001000008, which makes
    // the new one 1001000009.
    editor->pressF5();
    EXPECT_EQ(scalar("select count(*) from uiclient where ClientName='老客户'").toInt(), 2);
    EXPECT_EQ(scalar("select max(ClientID) from uiclient").toString(), QStringLiteral("1001000009"))
        << "a fresh key, not the copied one";
}

TEST_F(RecordEditorTest, KeysDoNotClashWithAnotherWorkstation)
{
    // another workstation's editor holds the table while it saves key ...08
    std::promise<void> locked;
    std::thread other([&] {
        // The thread needs a connection of its own. Within one session PostgreSQL grants an
        // advisory lock again at once, so on the shared connection nothing would wait.
        qdb::Connection c;
        c.open(testdb::params());
        c.begin();
        // This must be the very lock expression the editor uses for the table. It is tied to the
        // transaction and released by the commit below.
        c.execute(QStringLiteral("select pg_advisory_xact_lock(hashtext(lower('uiclient')))"));
        c.execute(QStringLiteral("insert into uiclient(ClientID, ClientName) values ('1001000008','别处的')"));
        locked.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        c.commit();
    });
    // Without this wait the editor might save before the other side holds the lock, and the test
    // would prove nothing.
    locked.get_future().wait();
    editor->open(1);
    editor->type(QStringLiteral("mine"));
    // F5 blocks here for up to 300 ms. Once the other transaction commits, 1001000008 is visible
    // and the editor draws 1001000009.
    editor->pressF5();
    other.join();
    EXPECT_EQ(scalar("select ClientID from uiclient where ClientName='mine'").toString(), QStringLiteral("1001000009"));

    // a writer that does not wait for the lock took the key being drawn: the
    // save draws the next one
    std::promise<void> inserted;
    std::thread rogue([&] {
        qdb::Connection c;
        c.open(testdb::params());
        c.begin();
        // Inserted without the lock and not yet committed, so the editor cannot see it and draws
        // 1001000010 as well. Its insert waits on the primary key, fails as a duplicate after the
        // commit, and the next attempt yields 1001000011.
        c.execute(QStringLiteral("insert into uiclient(ClientID, ClientName) values ('1001000010','抢先的')"));
        inserted.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        c.commit();
    });
    inserted.get_future().wait();
    editor->Close();
    editor->open(1);
    editor->type(QStringLiteral("mine too"));
    editor->pressF5();
    rogue.join();
    // The repeated attempt must stay hidden from the operator.
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(scalar("select ClientID from uiclient where ClientName='mine too'").toString(), QStringLiteral("1001000011"));
    EXPECT_EQ(refreshes(), 2);
}

TEST_F(RecordEditorTest, ViewModeDisablesEverythingIncludingF5)
{
    editor->open(3, QStringLiteral("1001000007"));
    EXPECT_EQ(editor->name->text(), QStringLiteral("老客户"));
    EXPECT_FALSE(editor->suibtSave->isEnabled());
    EXPECT_FALSE(editor->name->isEnabled());
    EXPECT_FALSE(editor->stop->isEnabled());
    EXPECT_FALSE(editor->typeName->isEnabled());
    EXPECT_FALSE(editor->suichkContinue->isEnabled());
    EXPECT_TRUE(editor->suibtCancel->isEnabled());
    // The field itself is locked too, not just the control that shows it.
    EXPECT_TRUE(editor->dtsBaseInfo->fieldByName(QStringLiteral("ClientName")).readOnly);
    // The shortcut does not pass through the disabled save button, so the mode has to stop it
    // separately.
    editor->pressF5();
    EXPECT_EQ(refreshes(), 0);
    EXPECT_TRUE(logTexts(QStringLiteral("%完毕%")).isEmpty());
    EXPECT_EQ(scalar("select DownLogNo from uiclient").toInt(), 41);

    // shown again to edit, everything is back
    editor->Close();
    editor->open(2, QStringLiteral("1001000007"));
    EXPECT_TRUE(editor->suibtSave->isEnabled());
    EXPECT_TRUE(editor->name->isEnabled());
    EXPECT_TRUE(editor->stop->isEnabled());
    EXPECT_TRUE(editor->typeName->isEnabled());
    EXPECT_FALSE(editor->dtsBaseInfo->fieldByName(QStringLiteral("ClientName")).readOnly);
}

TEST_F(RecordEditorTest, ClosingWithUnsavedChangesAsksDefaultNo)
{
    QList<MessageRequest> asked;
    MsgResult answer = MsgResult::No;
    // The handler reads answer by reference, so the test can change the reply from No to Yes
    // between two attempts to close.
    setMessageHandler([&](const MessageRequest &r) {
        asked << r;
        return answer;
    });
    editor->open(2, QStringLiteral("1001000007"));
    editor->type(QStringLiteral("Renamed"));
    EXPECT_FALSE(editor->Close());
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].text, QStringLiteral("基本资料未保存,是否要退出吗？"));
    EXPECT_EQ(asked[0].caption, QStringLiteral("询问"));
    EXPECT_EQ(asked[0].defaultButton, MsgResult::No);
    EXPECT_TRUE(editor->isVisible());
    answer = MsgResult::Yes;
    EXPECT_TRUE(editor->Close());
    // Yes discards the edit: the dataset leaves edit state, nothing stays pending and the table
    // still has the old name.
    EXPECT_EQ(editor->dtsBaseInfo->state(), qdb::DataSet::Browse);
    EXPECT_FALSE(editor->dtsBaseInfo->hasPendingUpdates());
    EXPECT_EQ(scalar("select ClientName from uiclient").toString(), QStringLiteral("老客户"));
    // unchanged: closes without a question
    editor->open(2, QStringLiteral("1001000007"));
    EXPECT_TRUE(editor->Close());
    // Still the two questions from before; an unchanged record adds none.
    EXPECT_EQ(asked.size(), 2);

    // shown modally, Escape ends the modal loop
    editor->strKeyValue = QStringLiteral("1001000007");
    // ShowModal does not return until the window closes, so the key press is queued beforehand and
    // runs inside the modal loop. If no widget has the focus, the name edit receives it.
    QTimer::singleShot(0, editor, [this] {
        QWidget *w = QApplication::focusWidget() ? QApplication::focusWidget() : editor->name;
        QTest::keyClick(w, Qt::Key_Escape);
    });
    EXPECT_EQ(editor->ShowModal(), 0);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(asked.size(), 2);
}
