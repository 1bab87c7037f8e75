// The bulletin board and the memo book: who may change a bulletin, what an
// edit keeps, whose memos a list shows whatever condition it was handed, the
// memo's due date, and the desktop's hand-over.
#include "tests/frontdesk/office/OfficeFixture.h"
#include "tests/basedata/forms/BaseDataFixture.h"

#include "frontdesk/office/AfficheInfo.h"
#include "frontdesk/office/FZMemory.h"
#include "platform/ui/DataControls.h"
#include "shell/desk/MainDock.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidgetItem>

namespace {

class NoticeTest : public OfficeTest {
protected:
    static void bulletin(const char *no, const char *man, const char *subject)
    {
        exec(QStringLiteral("insert into FZAffiche (AfficheNo, AfficheDate, AfficheMan, AfficheSubject, AfficheContent) "
                            "values (?, '2026-03-01 09:30:00', ?, ?, '内容')"),
             {QString::fromUtf8(no), QString::fromUtf8(man), QString::fromUtf8(subject)});
    }
    static void memo(const char *no, const char *op, const char *content)
    {
        exec(QStringLiteral("insert into FZMemory (FZMemoryNo, MemoryDate, ExcutDate, MemoryContent, ExcuteFlag, "
                            "Operator) values (?, '2026-03-01 08:00', '2026-03-05 09:00', ?, 0, ?)"),
             {QString::fromUtf8(no), QString::fromUtf8(content), QString::fromUtf8(op)});
    }
};

} // namespace

// Author, another operator and the administrator, each editing and deleting
// 张三's bulletin.
TEST_F(NoticeTest, OnlyTheAuthorOrAnAdministratorChangesABulletin)
{
    struct Case {
        const char *who;
        bool edit;
        const char *refusal; // empty: allowed
    };
    const Case cases[] = {
        {"author", true, ""},
        {"author", false, ""},
        {"other", true, "只有公告人本人才可以修改！"},
        {"other", false, "只有公告人本人才可以删除！"},
        {"admin", true, ""},
        {"admin", false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.who) + (c.edit ? " edits" : " deletes"));
        exec("delete from FZAffiche");
        bulletin("1001000001", "张三", "周会");
        const QString who = QString::fromUtf8(c.who);
        if (who == QLatin1String("author"))
            asZhang();
        else if (who == QLatin1String("other"))
            asLi();
        else
            asAdmin();
        messages.clear();
        editorShown = 0;
        auto *list = open<TfrmAfficheInfo>(QStringLiteral("frmAfficheInfo"));
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(list->bEdit->isEnabled());
        (c.edit ? list->bEdit : list->bDeleteOrder)->trigger();
        const bool allowed = QString::fromUtf8(c.refusal).isEmpty();
        if (allowed) {
            EXPECT_EQ(editorShown, c.edit ? 1 : 0);
            if (!c.edit) {
                EXPECT_EQ(messages, QStringList{QStringLiteral("确实要删除该资料吗？")});
            }
        } else {
            EXPECT_EQ(editorShown, 0);
            EXPECT_EQ(messages, QStringList{QString::fromUtf8(c.refusal)});
        }
        const int left = scalar(QStringLiteral("select count(*) from FZAffiche")).toInt();
        EXPECT_EQ(left, !c.edit && allowed ? 0 : 1);
        list->Close();
        settle();
    }
}

// A new bulletin gets the server's time and the operator; an edit by the
// administrator keeps both; the empty subject is refused first.
TEST_F(NoticeTest, ABulletinKeepsItsDateAndAuthorWhenEdited)
{
    asZhang();
    auto *list = open<TfrmAfficheInfo>(QStringLiteral("frmAfficheInfo"));
    ASSERT_NE(list, nullptr);
    editorAction = [this](TfrmRoot &form) {
        auto &ed = static_cast<TfrmRootSet &>(form);
        ed.findChild<QPlainTextEdit *>(QStringLiteral("suidbAfficheContent"))->setPlainText(QStringLiteral("下午三点"));
        qui::FieldDataLink::updateRecord(ed.dtsBaseInfo);
        ed.suibtSave->click(); // no subject yet
        EXPECT_EQ(messages.value(0), QStringLiteral("公告主题不能为空"));
        typeInto(ed, "suidbAfficheSubject", QStringLiteral("周会"));
        qui::FieldDataLink::updateRecord(ed.dtsBaseInfo);
        ed.suibtSave->click();
    };
    list->bAdd->trigger();
    EXPECT_EQ(messages.value(1), QStringLiteral("保存成功"));
    const QString stored = scalar("select AfficheMan || '|' || AfficheSubject || '|' || AfficheContent || '|' ||"
                                  " (abs(extract(epoch from AfficheDate - now()::timestamp)) < 60)::text from FZAffiche")
                               .toString();
    EXPECT_EQ(stored, QStringLiteral("张三|周会|下午三点|true"));
    const QString before = scalar("select AfficheDate::text from FZAffiche").toString();
    list->Close();
    settle();

    asAdmin();
    list = open<TfrmAfficheInfo>(QStringLiteral("frmAfficheInfo"));
    editorAction = [](TfrmRoot &form) {
        auto &ed = static_cast<TfrmRootSet &>(form);
        typeInto(ed, "suidbAfficheSubject", QStringLiteral("周会改期"));
        qui::FieldDataLink::updateRecord(ed.dtsBaseInfo);
        ed.suibtSave->click();
    };
    list->bEdit->trigger();
    EXPECT_EQ(scalar("select AfficheMan || '|' || AfficheSubject || '|' || AfficheDate::text from FZAffiche").toString(),
              QStringLiteral("张三|周会改期|") + before);
    // the board shows the notice whole beside the list
    EXPECT_EQ(list->findChild<QLineEdit *>(QStringLiteral("edtAfficheSubject"))->text(), QStringLiteral("周会改期"));
}

// The desktop hands over the bulletin that was clicked: the board opens on it
// alone, and the memo book on the clicked memo, within the operator's own.
TEST_F(NoticeTest, TheDesktopOpensTheClickedBulletinAndMemo)
{
    bulletin("1001000001", "张三", "周会");
    bulletin("1001000002", "李四", "放假");
    memo("1001000011", "系统管理员", "盘点");
    memo("1001000012", "系统管理员", "对账");
    auto *desk = new TfrmMainDock(host.get());
    desk->Show();
    QTreeWidgetItem item;
    item.setText(2, QStringLiteral("1001000002"));
    desk->cxListView2Click(&item);
    auto *board = qobject_cast<TfrmAfficheInfo *>(FindOpenForm(QStringLiteral("frmAfficheInfo")));
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(column(*board->dtsBaseData, QStringLiteral("AfficheSubject")), QStringList{QStringLiteral("放假")});
    // the hand-over stays the board's condition: read again, still that one
    board->dtsBaseData->requery();
    EXPECT_EQ(board->dtsBaseData->recordCount(), 1);

    item.setText(2, QStringLiteral("1001000012"));
    desk->cxListView3Click(&item);
    auto *memos = qobject_cast<TfrmFZMemory *>(FindOpenForm(QStringLiteral("frmFZMemory")));
    ASSERT_NE(memos, nullptr);
    EXPECT_EQ(column(*memos->dtsBaseData, QStringLiteral("MemoryContent")), QStringList{QStringLiteral("对账")});
}

// An operator's memo book lists the own memos only, whatever condition it is
// handed: an "Or" in it cannot reach another operator's memos.
TEST_F(NoticeTest, AnOperatorNeverSeesAnotherOperatorsMemos)
{
    memo("1001000001", "张三", "张三的");
    memo("1001000002", "李四", "李四的");
    memo("1001000003", "O'Neil", "引号的");
    const std::pair<const char *, QStringList> cases[] = {
        {"", {QStringLiteral("张三的")}},
        {" FZMemoryNo='1001000002' Or 1=1", {QStringLiteral("张三的")}},
        {" FZMemoryNo='1001000002'", {}},
    };
    asZhang();
    for (const auto &[handed, expected] : cases) {
        SCOPED_TRACE(handed);
        auto *list = open<TfrmFZMemory>(QStringLiteral("frmFZMemory"), {QString::fromUtf8(handed), QString()});
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(column(*list->dtsBaseData, QStringLiteral("MemoryContent")), expected);
        list->Close();
        settle();
    }
    // a name with an apostrophe is a name like any other
    loginAs(QStringLiteral("004"), QStringLiteral("oneil"), QStringLiteral("O'Neil"));
    auto *list = open<TfrmFZMemory>(QStringLiteral("frmFZMemory"));
    EXPECT_EQ(column(*list->dtsBaseData, QStringLiteral("MemoryContent")), QStringList{QStringLiteral("引号的")});
}

// A new memo is the operator's and written now; without a due date it is
// refused ("请输入执行时间！"); with one it is stored with its time of day.
TEST_F(NoticeTest, AMemoNeedsItsDueDate)
{
    asLi();
    auto *list = open<TfrmFZMemory>(QStringLiteral("frmFZMemory"));
    ASSERT_NE(list, nullptr);
    editorAction = [this](TfrmRoot &form) {
        auto &ed = static_cast<TfrmRootSet &>(form);
        ed.findChild<QPlainTextEdit *>(QStringLiteral("suidbMemoryContent"))->setPlainText(QStringLiteral("交报表"));
        qui::FieldDataLink::updateRecord(ed.dtsBaseInfo);
        ed.suibtSave->click();
        EXPECT_EQ(messages, QStringList{QStringLiteral("请输入执行时间！")});
        auto *time = ed.findChild<qui::DBTimeEdit *>(QStringLiteral("suidbExcutTime"));
        auto *date = ed.findChild<qui::DBDateEdit *>(QStringLiteral("suidbExcutDate"));
        time->setTime(QTime(14, 30));
        date->setValue(QDate(2026, 3, 9));
        emit date->valueEdited();
        qui::FieldDataLink::updateRecord(ed.dtsBaseInfo);
        ed.suibtSave->click();
    };
    list->bAdd->trigger();
    EXPECT_EQ(messages.value(1), QStringLiteral("保存成功"));
    EXPECT_EQ(scalar("select Operator || '|' || MemoryContent || '|' || ExcutDate::text || '|' ||"
                     " (abs(extract(epoch from MemoryDate - now()::timestamp)) < 60)::text from FZMemory")
                  .toString(),
              QStringLiteral("李四|交报表|2026-03-09 14:30:00|true"));
    EXPECT_EQ(column(*list->dtsBaseData, QStringLiteral("MemoryContent")), QStringList{QStringLiteral("交报表")});
}
