/*
 * Lists the stored reply messages by kind and edits one of them through the panel of its kind:
 * text, picture, articles, link or voice. MsgType, read through kind(), decides the panel shown
 * and the checks a save makes. Articles are changed in dtsNews only, and reach their table in the
 * same transaction as the message, after the message itself. Publishing is offered once that
 * transaction is over. m_loading marks changes the form makes itself, so that the click handlers
 * leave them alone.
 */
#include "frontdesk/wx/WXMsgData.h"
#include "ui_TfrmWXMsgDataEdit.h"

#include "frontdesk/wx/Publish.h"
#include "frontdesk/wx/WXNewsEdit.h"
#include "frontdesk/wx/WxPictures.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/Pictures.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/forms/FormServices.h"
#include "shell/framework/BillNo.h"
#include "shell/framework/DrawnValues.h"
#include "shell/menu/FormRegistry.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QTreeWidget>
#include <QUrl>

namespace {

// Shown from two places: at the click on the check box, and when the save finds the flag taken
// after all.
const QString kFollowNotice = QStringLiteral(
    "已经有一条消息是被关注后自动回复的，关注事件只能回复一条消息，请检查其他消息是否已设置。");

// Another message took the follow reply while this one was being saved.
struct FollowReplyTaken {};

} // namespace

// ================================================================ the list

TfrmWXMsgData::TfrmWXMsgData(QWidget *parent) : TfrmRootBaseInfo(QStringLiteral("frmWXMsgData"), parent)
{
    setWindowTitle(QStringLiteral("微信回复消息资料"));
    strMDataSQL = QStringLiteral("SQLWXMsgData");
    strWhere = QStringLiteral("1=1");
    strMTableName = QStringLiteral("WXMsgData");
    strBTableKey = QStringLiteral("MsgID");
    setEditorFactory([this] { return new TfrmWXMsgDataEdit(this); });
    suiWXType = CreateTypeTree(QStringLiteral("suiWXType"), QStringLiteral("回复类型"));
    QTreeWidgetItem *root = TreeRoot(suiWXType);
    // These captions are bound as the value that KindCondition compares with, so they must equal
    // its CASE texts; a caption changed here alone would match no row.
    for (const char *kind : {"文本", "新闻", "语音"})
        new QTreeWidgetItem(root, {QString::fromUtf8(kind)});
    suiWXType->expandAll();
}

// Turns the MsgType number into its caption inside the query, so the tree can filter by the text
// of a node: 新闻 finds the rows with MsgType 3. A null type counts as 0 and reads 未知. The captions
// of 1 to 5 stand in the same order as in KindNames.
QString TfrmWXMsgData::KindCondition()
{
    return QStringLiteral(" (case IsNull(MsgType,0) when  1 then '文本' when 2 then '图片'  when 3 then '新闻' "
                          "when 4 then '网址' when 5 then '语音' when 6 then '视频' else '未知' end) =?");
}

void TfrmWXMsgData::TypeTreeClick(QTreeWidgetItem *item)
{
    if (!item || strBSQL.isEmpty())
        return;
    if (IsTreeRoot(item)) {
        strBTypeNameValue.clear();
        OpenBaseData(QStringLiteral("1=1"));
        return;
    }
    strBTypeNameValue = item->text(0);
    OpenBaseData(KindCondition(), {item->text(0)});
}

void TfrmWXMsgData::bAddExecute()
{
    QTreeWidgetItem *node = suiWXType->currentItem();
    // Hands the kind selected in the tree to the editor, whose FormShow looks it up in KindNames.
    // The root, or no selection, gives 文本. The name is shared by the whole program and is cleared
    // when the base method returns, so the editor must have been shown by then.
    ProAndFunc::ReturnTypeName = node && !IsTreeRoot(node) ? node->text(0) : QStringLiteral("文本");
    TfrmRootBaseInfo::bAddExecute();
    ProAndFunc::ReturnTypeName.clear();
}

// ================================================================ the editor

TfrmWXMsgDataEdit::TfrmWXMsgDataEdit(QWidget *owner)
    : TfrmRootSet(QStringLiteral("frmWXMsgDataEdit"), owner), m_ui(std::make_unique<Ui::TfrmWXMsgDataEdit>())
{
    SetUpBody(*m_ui);
    suichkContinue->setVisible(false);
    resize(700, 520);
    markEditControl(m_ui->suiButton1);
    markEditControl(m_ui->suiButton3);
    for (QLabel *link : {m_ui->lblPictureUrl, m_ui->lblVoiceUrl}) {
        link->setTextInteractionFlags(Qt::TextBrowserInteraction);
        // With this on, QLabel would open the address itself and not emit linkActivated, and the
        // handler below would never run.
        link->setOpenExternalLinks(false);
        connect(link, &QLabel::linkActivated, this, [](const QString &url) { QDesktopServices::openUrl(QUrl(url)); });
    }

    dtsNews = new qdb::DataSet(&DMFM.PADOConnetion1, this);
    dtsNews->setObjectName(QStringLiteral("dtsNews"));
    m_ui->dbgNews->setDataSet(dtsNews);
    m_ui->dbgNews->setReadOnly(true);
    // Moving to another article row brings up that article's cover.
    dtsNews->afterScroll = [this](qdb::DataSet &) { showCover(); };

    connect(m_ui->cmbMsgData, &QComboBox::activated, this, &TfrmWXMsgDataEdit::cmbMsgDataChange);
    connect(m_ui->suiButton1, &QPushButton::clicked, this, &TfrmWXMsgDataEdit::suiButton1Click);
    connect(m_ui->suiButton2, &QPushButton::clicked, this, &TfrmWXMsgDataEdit::suiButton2Click);
    connect(m_ui->suiButton3, &QPushButton::clicked, this, &TfrmWXMsgDataEdit::suiButton3Click);
    connect(m_ui->suiDBchkSubscribe, &QCheckBox::clicked, this, &TfrmWXMsgDataEdit::suiDBchkSubscribeClick);
    connect(m_ui->suibtAdd, &QPushButton::clicked, this, &TfrmWXMsgDataEdit::suibtAddClick);
    connect(m_ui->suibtEdit, &QPushButton::clicked, this, &TfrmWXMsgDataEdit::suibtEditClick);
    connect(m_ui->suibtDelete, &QPushButton::clicked, this, &TfrmWXMsgDataEdit::suibtDeleteClick);
    // A double click follows the state of the edit button, so a form opened with intEdit 3 does
    // not open an article this way.
    connect(m_ui->dbgNews, &QAbstractItemView::doubleClicked, this, [this] {
        if (m_ui->suibtEdit->isEnabled())
            suibtEditClick();
    });
}

TfrmWXMsgDataEdit::~TfrmWXMsgDataEdit() = default;

// The position in this list plus one is the MsgType. The combo box's index and the panels in
// ShowPanelsForType follow the same order, so a kind added or moved here has to be added or moved
// there too.
const QStringList &TfrmWXMsgDataEdit::KindNames()
{
    static const QStringList names = {QStringLiteral("文本"), QStringLiteral("图片"), QStringLiteral("新闻"),
                                      QStringLiteral("网址"), QStringLiteral("语音")};
    return names;
}

int TfrmWXMsgDataEdit::kind() const
{
    const int k = dtsBaseInfo->active() && !dtsBaseInfo->isEmpty()
                      ? dtsBaseInfo->value(QStringLiteral("MsgType")).toInt()
                      : 0;
    // A missing, null or unlisted type is treated as 1, text: MsgType 6 gives 1. Callers can
    // therefore use kind() - 1 as an index without a check of their own. The stored value is not
    // changed by this.
    return k >= 1 && k <= int(KindNames().size()) ? k : 1;
}

void TfrmWXMsgDataEdit::IniForm()
{
    // the editor reads the whole record (the list leaves the picture and the
    // voice out)
    strBaseSQL = QStringLiteral("Select * From WXMsgData Where ") +
                 (intEdit == 1 ? QStringLiteral("1=2") : QStringLiteral("1=1"));
    TfrmRootSet::IniForm();
    const QString msgID = intEdit == 1 ? QString() : strKeyValue;
    dtsNews->close();
    // Names the table and key for the later applyUpdates. Until the save calls it, added, edited
    // and deleted articles exist in this dataset alone.
    dtsNews->setUpdateTable(QStringLiteral("WXNews"), {QStringLiteral("NewsNO")});
    dtsNews->open(QStringLiteral("select * From WXNews where MsgID=? Order By NewsNO"), {msgID});
    initDbGrid(m_ui->dbgNews, QStringLiteral("SQLWXNews"));
}

void TfrmWXMsgDataEdit::FormShow()
{
    m_loading = true; // the show's own changes are no clicks of the operator
    TfrmRootSet::FormShow();
    if (intEdit == 1) {
        EditRecord();
        // indexOf gives 2 for 新闻, so the preset is 3. An empty or unknown name gives -1, so the
        // preset is 0 and the next line falls back to 1.
        const int preset = int(KindNames().indexOf(ProAndFunc::ReturnTypeName)) + 1;
        dtsBaseInfo->setValue(QStringLiteral("MsgType"), preset > 0 ? preset : 1);
        dtsBaseInfo->setValue(QStringLiteral("Subscribe"), 0);
    }
    m_ui->cmbMsgData->setCurrentIndex(kind() - 1);
    m_ui->cmbMsgData->setEnabled(intEdit != 3);
    ShowPanelsForType();
    m_loading = false;
}

void TfrmWXMsgDataEdit::cmbMsgDataChange(int index)
{
    if (m_loading || intEdit == 3)
        return;
    EditRecord();
    // Only the type changes. What was entered for the former kind stays in the record and in
    // dtsNews, so switching back before the save shows it again.
    dtsBaseInfo->setValue(QStringLiteral("MsgType"), index + 1);
    ShowPanelsForType();
}

void TfrmWXMsgDataEdit::ShowPanelsForType()
{
    const int k = kind();
    QWidget *panels[] = {m_ui->pnlText, m_ui->pnlPicture, m_ui->pnlNews, m_ui->pnlLink, m_ui->pnlVoice};
    m_ui->pnlPanels->setCurrentWidget(panels[k - 1]);
    const QString url = dtsBaseInfo->active() && !dtsBaseInfo->isEmpty()
                            ? dtsBaseInfo->value(QStringLiteral("URL")).toString()
                            : QString();
    // The single arg call fills both places of %1, the target and the visible text. The address is
    // escaped because it stands inside HTML, where a quote or an ampersand would break the link.
    const QString link = url.isEmpty() ? QString()
                                       : QStringLiteral("<a href=\"%1\">%1</a>").arg(url.toHtmlEscaped());
    if (k == 2) {
        m_ui->lblPictureUrl->setText(link);
        LoadMsgPicture();
    } else if (k == 3) {
        newsButtons();
        showCover();
    } else if (k == 5) {
        m_ui->lblVoiceUrl->setText(link);
        m_ui->lblVoiceFile->setText(dtsBaseInfo->isEmpty() ? QString()
                                                           : dtsBaseInfo->value(QStringLiteral("Tittle")).toString());
    }
}

void TfrmWXMsgDataEdit::newsButtons()
{
    const bool edit = intEdit != 3;
    // With seven articles an eighth may still be added; with eight the button goes off, in line
    // with the limit the save checks. Adding and deleting must therefore both call this again.
    m_ui->suibtAdd->setEnabled(edit && dtsNews->recordCount() <= 7);
    m_ui->suibtEdit->setEnabled(edit);
    m_ui->suibtDelete->setEnabled(edit);
}

void TfrmWXMsgDataEdit::showCover()
{
    qui::ShowPicture(m_ui->imgNewsCover, dtsNews->active() && !dtsNews->isEmpty()
                                             ? dtsNews->value(QStringLiteral("Picture")).toByteArray()
                                             : QByteArray());
}

void TfrmWXMsgDataEdit::LoadMsgPicture()
{
    qui::ShowPicture(m_ui->imgMPicture, dtsBaseInfo->active() && !dtsBaseInfo->isEmpty()
                                            ? dtsBaseInfo->value(QStringLiteral("MPicture")).toByteArray()
                                            : QByteArray());
}

void TfrmWXMsgDataEdit::suiButton1Click()
{
    if (intEdit == 3)
        return;
    QString file;
    // An empty result ends the click before EditRecord, so the record keeps its former picture and
    // is not put into editing.
    const QByteArray jpeg = wx::ChoosePicture(this, &file);
    if (jpeg.isEmpty())
        return;
    EditRecord();
    dtsBaseInfo->setValue(QStringLiteral("MPicture"), jpeg);
    dtsBaseInfo->setValue(QStringLiteral("Memo"), wx::ExtensionOf(file));
    LoadMsgPicture();
}

void TfrmWXMsgDataEdit::suiButton3Click()
{
    if (intEdit == 3)
        return;
    const QString file = FormServices::AskOpenFileName(
        this, QStringLiteral("打开语音"),
        QStringLiteral("All (*.mp3 *.wav *.amr *.wma);;mp3文件 (*.mp3);;wma文件 (*.wma);;wav文件 (*.wav);;"
                       "amr文件 (*.amr)"));
    if (file.isEmpty())
        return;
    QFile f(file);
    // The file is opened before the record is touched, so an unreadable one leaves the former
    // voice in place.
    if (!f.open(QIODevice::ReadOnly)) {
        ShowInfo(QStringLiteral("无法读取文件：") + file);
        return;
    }
    EditRecord();
    dtsBaseInfo->setValue(QStringLiteral("MMusic"), f.readAll());
    // For a voice message the title is the file's name; suiButton2Click takes it again as the name
    // to play the voice under.
    dtsBaseInfo->setValue(QStringLiteral("Tittle"), QFileInfo(file).fileName());
    dtsBaseInfo->setValue(QStringLiteral("Memo"), wx::ExtensionOf(file));
    ShowPanelsForType();
}

void TfrmWXMsgDataEdit::suiButton2Click()
{
    if (!dtsBaseInfo->active() || dtsBaseInfo->isEmpty())
        return;
    const QByteArray voice = dtsBaseInfo->value(QStringLiteral("MMusic")).toByteArray();
    if (voice.isEmpty())
        return;
    // under its own file name, in the folder of the published files
    QString name = QFileInfo(dtsBaseInfo->value(QStringLiteral("Tittle")).toString()).fileName();
    // fileName() above drops any folder part, so the copy lands directly in the publish folder. A
    // title that leaves no name falls back to voice plus the stored extension.
    if (name.isEmpty())
        name = QStringLiteral("voice") + dtsBaseInfo->value(QStringLiteral("Memo")).toString();
    const QString path = wx::PublishFolder() + QLatin1Char('/') + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(voice) != voice.size()) {
        ShowInfo(QStringLiteral("无法写入文件：") + path);
        return;
    }
    // Closing writes out what is still buffered, so the program that opens the file finds all of
    // it.
    f.close();
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

// Looks for the follow flag on messages other than this one, so a message that already holds it
// does not conflict with itself. The connection is a parameter so that the save can ask inside its
// own transaction.
bool TfrmWXMsgDataEdit::otherFollowReply(qdb::Connection &conn)
{
    const QString msgID = dtsBaseInfo->isEmpty() ? QString() : dtsBaseInfo->value(QStringLiteral("MsgID")).toString();
    return conn.query(QStringLiteral("Select WXNo From WXMsgData where MsgID<>? And IsNull(Subscribe,0)=1"), {msgID})
               .rowCount() > 0;
}

void TfrmWXMsgDataEdit::suiDBchkSubscribeClick()
{
    if (m_loading || !m_ui->suiDBchkSubscribe->isChecked())
        return;
    // An early answer for the operator, not the deciding one: another station can set the flag
    // before this message is saved, so suibtSaveClick asks again. Clearing the box needs no check
    // and returned above.
    if (!otherFollowReply(DMFM.PADOConnetion1))
        return;
    ShowInfo(kFollowNotice);
    m_loading = true;
    EditRecord();
    dtsBaseInfo->setValue(QStringLiteral("Subscribe"), 0);
    m_ui->suiDBchkSubscribe->setChecked(false);
    m_loading = false;
}

// The caller must have put dtsNews into append or edit first. NewsNO, MsgID and WXNo are left to
// NumberNewsRows, since a new message may have no MsgID yet.
void TfrmWXMsgDataEdit::storeArticle(const TfrmWXNewsEdit &ed)
{
    dtsNews->setValue(QStringLiteral("Tittle"), ed.strTittle);
    dtsNews->setValue(QStringLiteral("Description"), ed.strDes);
    dtsNews->setValue(QStringLiteral("NewsContent"), ed.varText);
    dtsNews->setValue(QStringLiteral("Picture"), ed.varPicture);
    dtsNews->setValue(QStringLiteral("Memo"), ed.strMemo);
    dtsNews->post();
}

void TfrmWXMsgDataEdit::suibtAddClick()
{
    TfrmWXNewsEdit ed(this);
    ed.intEdit = 1;
    FormServices::RunModal(ed);
    if (!ed.blnOKSave)
        return;
    // The row is appended only after the article was accepted, so a cancelled window leaves no
    // blank article behind.
    dtsNews->append();
    storeArticle(ed);
    newsButtons();
    showCover();
}

void TfrmWXMsgDataEdit::suibtEditClick()
{
    if (!dtsNews->active() || dtsNews->isEmpty())
        return;
    const int row = dtsNews->recNo();
    TfrmWXNewsEdit ed(this);
    ed.intEdit = 2;
    ed.strKeyValue = QStringLiteral("'kk'");
    ed.strTittle = dtsNews->value(QStringLiteral("Tittle")).toString();
    ed.strDes = dtsNews->value(QStringLiteral("Description")).toString();
    ed.varText = dtsNews->value(QStringLiteral("NewsContent")).toString();
    ed.varPicture = dtsNews->value(QStringLiteral("Picture")).toByteArray();
    ed.strMemo = dtsNews->value(QStringLiteral("Memo")).toString();
    FormServices::RunModal(ed);
    if (ed.blnOKSave) {
        // Goes back to the remembered row before writing, so the changes land on the article that
        // was opened.
        dtsNews->setRecNo(row);
        dtsNews->edit();
        storeArticle(ed);
    }
    dtsNews->setRecNo(row);
    showCover();
}

void TfrmWXMsgDataEdit::suibtDeleteClick()
{
    // the article goes with the message's next save
    if (!dtsNews->active() || dtsNews->isEmpty())
        return;
    dtsNews->deleteRecord();
    newsButtons();
    showCover();
}

// Gives every article of the message a new number, those saved before included, so NewsNO does not
// identify an article across saves. It must run inside the save's transaction and after
// IniSaveBase, because it copies MsgID and WXNo from the message record.
void TfrmWXMsgDataEdit::NumberNewsRows()
{
    qdb::Connection &conn = DMFM.PADOConnetion1;
    // Held before the number is drawn: only the first one comes from NextSerialNo and the rest are
    // counted up from it. With first at 101 and three articles, 101, 102 and 103 are used, and
    // another station drawing in between could get 102.
    fw::HoldTablesForDrawing(conn, {QStringLiteral("WXNews")});
    const qint64 first = NextSerialNo(QStringLiteral("WXNews"), QStringLiteral("NewsNO"), 6).toLongLong();
    const QVariant msgID = dtsBaseInfo->value(QStringLiteral("MsgID"));
    const QVariant wxNo = dtsBaseInfo->value(QStringLiteral("WXNo"));
    qint64 n = first;
    for (dtsNews->first(); !dtsNews->eof(); dtsNews->next()) {
        dtsNews->edit();
        dtsNews->setValue(QStringLiteral("NewsNO"), QString::number(n++));
        dtsNews->setValue(QStringLiteral("MsgID"), msgID);
        dtsNews->setValue(QStringLiteral("WXNo"), wxNo);
        dtsNews->post();
    }
    dtsNews->applyUpdates(&conn);
}

SaveErrorReport TfrmWXMsgDataEdit::SaveErrorTexts()
{
    SaveErrorReport how = TfrmRootSet::SaveErrorTexts();
    how.codeColumns = {QStringLiteral("MsgID")};
    return how;
}

void TfrmWXMsgDataEdit::suibtSaveClick()
{
    qdb::DataSet &ds = *dtsBaseInfo;
    if (intEdit == 3 || !ds.active())
        return;
    // a value its field refused has been told and waits for correction
    if (!qui::FieldDataLink::updateRecord(&ds))
        return;
    // Text of spaces alone counts as empty, and so does a missing record.
    const auto empty = [&](const char *field) {
        return ds.isEmpty() || ds.value(QString::fromLatin1(field)).toString().trimmed().isEmpty();
    };
    const auto refuse = [](const QString &text, QWidget *focus = nullptr) {
        ShowInfo(text);
        if (focus)
            focus->setFocus();
    };
    if (empty("MsgName"))
        return refuse(QStringLiteral("名称不能为空"), m_ui->suidbMsgName);
    // Only the content of the chosen kind is checked; leftovers of another kind do not stop a
    // save. Each refusal returns before the transaction, with the form still open.
    const int k = kind();
    if (k == 1 && empty("MTetx"))
        return refuse(QStringLiteral("文本内容不能为空"), m_ui->suidbMTetx);
    if (k == 2 && empty("Tittle"))
        return refuse(QStringLiteral("标题不能为空"), m_ui->suidbTittle);
    if (k == 2 && ds.value(QStringLiteral("MPicture")).toByteArray().isEmpty())
        return refuse(QStringLiteral("请上传图片"));
    if (k == 3 && (dtsNews->recordCount() == 0 || dtsNews->recordCount() > 8))
        return refuse(QStringLiteral("请新增新闻内容并记录数不能大于8条"));
    if (k == 4 && empty("MUrl"))
        return refuse(QStringLiteral("网址不能为空"), m_ui->suidbMUrl);
    if (k == 5 && ds.value(QStringLiteral("MMusic")).toByteArray().isEmpty())
        return refuse(QStringLiteral("请上传语音"));
    if (ProAndFunc::WXNo.isEmpty())
        return refuse(QStringLiteral("请在微信公众接口中设置微信公众ID！"));

    qdb::Connection &conn = DMFM.PADOConnetion1;
    try {
        qdb::inTransaction(conn, [&] {
            EditRecord();
            ds.setValue(QStringLiteral("WXNo"), ProAndFunc::WXNo);
            // one follow reply: savers of the flag one after the other
            if (ds.value(QStringLiteral("Subscribe")).toInt() == 1) {
                // The question is asked after the hold, so a second saver of the flag waits and
                // then sees the first one's row. The throw comes before IniSaveBase, so the
                // message has not been written when the transaction is left.
                fw::HoldTablesForDrawing(conn, {QStringLiteral("WXMsgData.Subscribe")});
                if (otherFollowReply(conn))
                    throw FollowReplyTaken();
            }
            // The message goes first, as its articles take their MsgID from it.
            IniSaveBase();
            if (k == 3)
                NumberNewsRows();
            else if (dtsNews->active() && dtsNews->recordCount() > 0) {
                // a news message turned into another kind keeps no articles
                while (!dtsNews->isEmpty())
                    dtsNews->deleteRecord();
                // Writes the deletions within the message's transaction, so the change of kind and
                // the loss of the articles succeed or fail together.
                dtsNews->applyUpdates(&conn);
            }
        });
    } catch (const FollowReplyTaken &) {
        ShowInfo(kFollowNotice);
        // The flag is taken off in the open record only. The form stays open with everything else
        // entered, and the next save goes through without the follow reply.
        m_loading = true;
        EditRecord();
        ds.setValue(QStringLiteral("Subscribe"), 0);
        m_loading = false;
        return;
    } catch (const qdb::DbError &e) {
        ReportSaveFailure(e);
        return;
    }
    // saved and committed: now the question and the network
    const QString msgID = ds.value(QStringLiteral("MsgID")).toString();
    // WXMediaUpload tells its own failure, so its result is not needed here. The form closes
    // either way, and the saved message stays.
    if (AskYesNo(QStringLiteral("保存成功，是否需要上传到服务器以便正常回复？"), QStringLiteral("询问")))
        wx::WXMediaUpload(msgID, this);
    Close();
}

// Only the list is registered here; the editor is made by the list's factory.
QUENDO_REGISTER_FORM(TfrmWXMsgData);
