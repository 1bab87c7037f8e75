// Keys pressed as an operator presses them, on real forms, with a message box
// or a dialog open over them (offscreen, real boxes).
#include "tests/basedata/forms/BaseDataFixture.h"

#include "basedata/forms/BaseLists.h"
#include "basedata/forms/PartnerEdit.h"
#include "basedata/goods/GoodsEdit.h"
#include "basedata/goods/GoodsInfo.h"
#include "tests/support/GridKeys.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Acts in each modal window that opens (a box, a dialog), in order: types a
// text into its focused field, then presses keys there. A window still open
// two seconds after its keys is closed and counted as stuck.
class ModalKeys : public QObject {
public:
    struct Step {
        QList<int> keys;
        QString text = {};
    };
    explicit ModalKeys(QList<Step> steps) : m_steps(std::move(steps))
    {
        connect(&m_timer, &QTimer::timeout, this, &ModalKeys::poll);
        m_timer.start(10);
    }
    QStringList seen; // each window's text (a box) or class name (a dialog)
    int stuck = 0;

private:
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        if (modal != m_current) {
            m_current = modal;
            m_acted = false;
            m_since.start();
            auto *box = qobject_cast<QMessageBox *>(modal);
            seen << (box ? box->text() : QString::fromLatin1(modal->metaObject()->className()));
        }
        QWidget *focus = QApplication::focusWidget();
        const bool focused = focus && focus->window() == modal;
        if (!m_acted && !m_steps.isEmpty() && (focused || m_since.elapsed() > 500)) {
            // keys go where the operator's would: the window's focused field
            m_acted = true;
            m_since.start();
            const Step step = m_steps.takeFirst();
            QWidget *target = focused ? focus : modal;
            if (!step.text.isEmpty())
                QTest::keyClicks(target, step.text);
            for (int key : step.keys)
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : target, Qt::Key(key));
            return;
        }
        if (m_since.elapsed() > 2000) {
            ++stuck;
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            else
                modal->close();
        }
    }
    QList<Step> m_steps;
    QTimer m_timer;
    QPointer<QWidget> m_current;
    bool m_acted = false;
    QElapsedTimer m_since;
};

class KeysTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        setMessageHandler(nullptr); // the real boxes
    }
    // A new-client editor on screen, active, the name typed when given.
    std::unique_ptr<TfrmClientEdit> clientEditor(const QString &name)
    {
        auto ed = std::make_unique<TfrmClientEdit>(owner.get());
        openEditor(*ed, QStringLiteral("SQLClient"), QStringLiteral("JBClient"), QStringLiteral("ClientNo"), 1);
        QApplication::setActiveWindow(ed.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(ed.get()));
        if (!name.isEmpty())
            typeInto(*ed, "suidbClientName", name);
        return ed;
    }
    static void press(QWidget *w, int key) { QTest::keyClick(w, Qt::Key(key)); }
};

} // namespace

TEST_F(KeysTest, BoxesOverAnEditorKeepTheirOwnKeys)
{
    struct Case {
        const char *what;
        QString name;                                 // typed in the editor first
        std::function<void(TfrmClientEdit &)> action; // what the operator does in the editor
        QList<ModalKeys::Step> inBoxes;
        QStringList boxes;  // the boxes seen
        bool editorOpen;    // the editor afterwards
        int clientsSaved;
    };
    const auto F5 = Qt::Key_F5, Enter = Qt::Key_Return, Esc = Qt::Key_Escape;
    const auto clickSave = [](TfrmClientEdit &ed) { ed.suibtSave->click(); };
    const Case cases[] = {
        {"Enter closes 保存成功 (the editor then closes as after every save)", QStringLiteral("甲"), clickSave,
         {{{Enter}}}, {QStringLiteral("保存成功")}, false, 1},
        {"Escape closes the box, not the editor behind it", QString(), clickSave, {{{Esc}}},
         {QStringLiteral("客户名称不能为空")}, true, 0},
        {"F5 in a box does not save the editor behind it", QString(), clickSave, {{{F5, Enter}}},
         {QStringLiteral("客户名称不能为空")}, true, 0},
        {"Enter on the focused save button presses it", QStringLiteral("乙"),
         [](TfrmClientEdit &ed) {
             ed.suibtSave->setFocus();
             press(ed.suibtSave, Qt::Key_Return);
         },
         {{{Enter}}}, {QStringLiteral("保存成功")}, false, 1},
        {"Enter on the focused cancel button closes the editor", QString(),
         [](TfrmClientEdit &ed) {
             ed.suibtCancel->setFocus();
             press(ed.suibtCancel, Qt::Key_Return);
         },
         {}, {}, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        exec("delete from JBClient");
        auto ed = clientEditor(c.name);
        ModalKeys keys(c.inBoxes);
        c.action(*ed);
        FormsTest::settle();
        EXPECT_EQ(keys.seen, c.boxes);
        EXPECT_EQ(keys.stuck, 0) << "a box did not take its keys";
        EXPECT_EQ(ed->isVisible(), c.editorOpen);
        EXPECT_EQ(scalar("select count(*) from JBClient").toInt(), c.clientsSaved);
    }
}

// Enter in the Save As dialog over a form saves under the name typed.
TEST_F(KeysTest, EnterInTheSaveDialogSaves)
{
    auto ed = clientEditor(QString());
    QTemporaryDir dir;
    ModalKeys keys({{{Qt::Key_Return}, dir.filePath(QStringLiteral("clients.xls"))}});
    const QString chosen = FormServices::AskSaveFileName(ed.get(), QStringLiteral("导出文件"),
                                                         QStringLiteral("Excel Files(*.xls)"));
    EXPECT_EQ(keys.stuck, 0);
    EXPECT_EQ(chosen, dir.filePath(QStringLiteral("clients.xls")));
    EXPECT_TRUE(ed->isVisible());
}

// Enter in a list's quick-search box searches instead of moving on.
TEST_F(KeysTest, EnterInAQuickSearchBoxSearches)
{
    exec("insert into JBClient (ClientNo, ClientCode, ClientName) values"
         " ('1001000001','0001','中国商行'), ('1001000002','0002','上海五金')");
    auto *list = new TfrmClientInfo(host.get());
    list->Show();
    FormsTest::settle();
    QApplication::setActiveWindow(list->window());
    ASSERT_TRUE(QTest::qWaitForWindowActive(list->window()));
    ASSERT_EQ(list->dtsBaseData->recordCount(), 2);
    list->pnlQuik->setVisible(true);
    QLineEdit *box = list->edtQuikName;
    box->setFocus();
    typeInto(*list, "edtQuikName", QStringLiteral("五金"));
    press(box, Qt::Key_Return);
    EXPECT_EQ(list->dtsBaseData->recordCount(), 1);
    EXPECT_EQ(QApplication::focusWidget(), box);
    list->Close();
}

// Esc over components typed into the goods editor, on the real box: the box
// asks, and a second Esc answers it "否" (not the 商品资料 list behind): the
// editor stays with its line and the quantity still being typed, nothing
// written.
TEST_F(KeysTest, ASecondEscAnswersTheQuestionNotTheListBehind)
{
    exec("insert into JBGoods (GoodsNo, GoodsCode, GoodsName, CombineFlag, StopFlag) values"
         " ('1001000002','A02','螺母',1,0), ('1001000003','A03','螺栓套件',1,0)");
    auto *list = new TfrmGoodsInfo(host.get());
    list->Show();
    TfrmGoodsEdit ed(list);
    openEditor(ed, QStringLiteral("SQLGoods"), QStringLiteral("JBGoods"), QStringLiteral("GoodsNo"), 2,
               QStringLiteral("1001000003"));
    auto *grid = ed.findChild<qui::TDBGrid *>(QStringLiteral("dbgCombine"));
    ASSERT_NE(grid, nullptr);
    ed.findChild<QTabWidget *>(QStringLiteral("suiPageControl1"))->setCurrentWidget(grid->parentWidget());
    QApplication::setActiveWindow(&ed);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&ed));
    gridkeys::focus(grid);
    gridkeys::press(grid, Qt::Key_Down);
    gridkeys::type(grid, 0, "GoodsCode", QStringLiteral("A02"));
    ASSERT_EQ(ed.dtsGoodsCombine->value(QStringLiteral("CGoodsNo")).toString(), QStringLiteral("1001000002"));
    gridkeys::type(grid, 0, "Quantity", QStringLiteral("3"), false);

    ModalKeys keys(QList<ModalKeys::Step>{{{Qt::Key_Escape}, QString()}});
    gridkeys::press(grid, Qt::Key_Escape);
    FormsTest::settle();
    EXPECT_EQ(keys.seen, QStringList{QStringLiteral("基本资料未保存,是否要退出吗？")});
    EXPECT_EQ(keys.stuck, 0);
    EXPECT_TRUE(ed.isVisible());
    EXPECT_TRUE(list->isVisible());
    EXPECT_TRUE(grid->editorChanged()) << "the quantity typed is still in its cell";
    EXPECT_EQ(ed.dtsGoodsCombine->value(QStringLiteral("Quantity")).toInt(), 1) << "and not written";
    EXPECT_EQ(scalar("select count(*) from JBGoodsCombine where GoodsNo='1001000003'").toInt(), 0);
    ed.CloseDiscarding();
    list->Close();
}
