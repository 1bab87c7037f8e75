/*
 * Builds the client window as a list on top and a row of pages below, all steered by one table of
 * page definitions. The constructor makes a dataset per page and wires the grids. FormShow then
 * fetches the SQL texts, and until that has happened LoadPage returns without reading. Scrolling
 * the client list or changing the tab leads to LoadPage, which binds the current client into the
 * active page's text. The record commands go through choosePageEditor, which makes the page's
 * editor and notes table, key and dataset in the detail fields that deletion and WM_REFRESHDATA
 * use afterwards.
 */
#include "basedata/crm/ClientManage.h"
#include "ui_TfrmClientManage.h"

#include "basedata/crm/ClientRecords.h"
#include "basedata/crm/SaleChance.h"
#include "basedata/crm/ShareClient.h"
#include "basedata/forms/PartnerEdit.h"
#include "platform/ui/DBGrid.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/core/SaveErrors.h"
#include "shell/forms/FormServices.h"
#include "shell/framework/ModuleMeta.h"
#include "shell/framework/Rights.h"
#include "shell/menu/FormRegistry.h"

#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

// Wraps an editor class in a factory, so that the page table can hold a way to make the editor
// instead of an editor. Editor must derive from TfrmRootClientSet and accept its owner as the one
// constructor argument.
template <class Editor> std::function<TfrmRootClientSet *(QWidget *)> editorOf()
{
    return [](QWidget *owner) -> TfrmRootClientSet * { return new Editor(owner); };
}

// Fills the definition the list base is constructed with: the client query, its table and key, and
// the type tree described by table, key, name and parent column.
ListDef manageDef()
{
    ListDef def;
    def.name = QStringLiteral("frmClientManage");
    def.caption = QStringLiteral("客户进程管理");
    def.dataSQL = QStringLiteral("SQLClient");
    def.table = QStringLiteral("JBClient");
    def.keyField = QStringLiteral("ClientNo");
    def.tree = {QStringLiteral("JBClientType"), QStringLiteral("TypeNo"), QStringLiteral("TypeName"),
                QStringLiteral("ParentNo")};
    def.treeName = QStringLiteral("suitreeClientType");
    def.rootCaption = QStringLiteral("客户类别");
    return def;
}

} // namespace

// The position in this list is the page number everywhere: it must match the tab order of
// suiPageControl1 and the order of the grids array in the constructor. The list is built on the
// first call and then kept. A null editor makes a page read-only, since choosePageEditor refuses
// it and its double click is not connected.
const QList<ClientPageDef> &ClientPages()
{
    static const QList<ClientPageDef> pages = {
        {QStringLiteral("KH_SQLContact"), QStringLiteral("KHContact"), QStringLiteral("ContactNo"),
         QStringLiteral("联系记录"), editorOf<TfrmContactEdit>()},
        {QStringLiteral("KH_SQLContactMan"), QStringLiteral("KHContactMan"), QStringLiteral("LinkManNo"),
         QStringLiteral("联系人"), editorOf<TfrmContactManEdit>()},
        {QStringLiteral("KH_SQLSaleChance"), QStringLiteral("KHSaleChance"), QStringLiteral("SaleChanceNo"),
         QStringLiteral("销售机会"), editorOf<TfrmKHSaleChance>()},
        {QStringLiteral("KH_SQLSever"), QStringLiteral("KHServer"), QStringLiteral("KHSeverNo"),
         QStringLiteral("服务记录"), editorOf<TfrmKHServer>()},
        {QStringLiteral("KH_SQLInterview"), QStringLiteral("KHInterview"), QStringLiteral("InteviewNo"),
         QStringLiteral("回访记录"), editorOf<TfrmKHInterview>()},
        {QStringLiteral("KH_SQLCompact"), QStringLiteral("KHCompact"), QStringLiteral("CompactNo"),
         QStringLiteral("相关合同"), editorOf<TfrmKHCompact>()},
        {QStringLiteral("KH_SQLStop"), QStringLiteral("KHStop"), QStringLiteral("StopNo"), QStringLiteral("终止合作"),
         editorOf<TfrmKHStop>()},
        {QStringLiteral("KH_SQLOPChange"), QStringLiteral("KHOPChange"), QStringLiteral("KHOPChangeNo"), QString(),
         nullptr},
    };
    return pages;
}

TfrmClientManage::TfrmClientManage(QWidget *parent) : TBaseList(manageDef(), parent)
{
    strBTypeCode = QStringLiteral("TypeCode");
    frmSRootSet = new TfrmClientEdit(this);

    // the pages under the client grid
    Ui::TfrmClientManage layout;
    // The Ui object is a local that ends with the constructor. The widgets live on because they
    // belong to pages, so whatever is needed later has to be copied out of layout here.
    auto *pages = new QWidget(this);
    layout.setupUi(pages);
    suiPageControl1 = layout.suiPageControl1;
    auto *split = new QSplitter(Qt::Vertical);
    split->setObjectName(QStringLiteral("Splitter3"));
    // The index is looked up while the client grid still sits in Splitter2. Replacing it leaves
    // the grid without a parent until the new splitter adopts it on the next line; added there
    // first, it would no longer be found in Splitter2.
    Splitter2->replaceWidget(Splitter2->indexOf(dbgBaseInfo), split);
    split->addWidget(dbgBaseInfo);
    split->addWidget(pages);
    // Extra height is shared 3 to 2: of 500 additional pixels the client grid gets 300 and the
    // pages 200.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    Splitter2->setStretchFactor(1, 1);
    // Same order as ClientPages(). Swapping two entries here would show one page's records in
    // another page's grid.
    const qui::TDBGrid *grids[] = {layout.dbgContact,   layout.dbgContactMan, layout.dbgSaleChance, layout.dbgSever,
                                   layout.dbgInterview, layout.dbgCompact,    layout.dbgStop,       layout.dbgChangeOP};

    suipopClientDetail = new QMenu(this);
    suipopClientDetail->setObjectName(QStringLiteral("suipopClientDetail"));
    // The menu is a parameter because the same helper fills the pages' pop-up and, further down,
    // adds items to the client grid's popGrid.
    auto item = [this](QMenu *menu, const char *name, const QString &caption, void (TfrmClientManage::*slot)()) {
        QAction *a = menu->addAction(caption);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    NAdd = item(suipopClientDetail, "NAdd", QStringLiteral("新增"), &TfrmClientManage::NAddClick);
    NEdit = item(suipopClientDetail, "NEdit", QStringLiteral("修改"), &TfrmClientManage::NEditClick);
    NDelete = item(suipopClientDetail, "NDelete", QStringLiteral("删除"), &TfrmClientManage::NDeleteClick);
    NOpen = item(suipopClientDetail, "NOpen", QStringLiteral("打开"), &TfrmClientManage::NOpenClick);

    // The bound is the number of entries in grids. A new page needs a tab, an entry in
    // ClientPages(), one in grids and a higher bound here.
    for (int i = 0; i < 8; ++i) {
        Page p;
        p.grid = const_cast<qui::TDBGrid *>(grids[i]);
        p.ds = new qdb::DataSet(&DMFM.PADOConnetion1, this);
        // Derives the dataset's name from the grid's, for example dbgContact gives dtsContact. The
        // replacement works on a returned copy, so the grid keeps its own name.
        p.ds->setObjectName(p.grid->objectName().replace(QStringLiteral("dbg"), QStringLiteral("dts")));
        p.ds->setUpdateTable(ClientPages().at(i).table, {ClientPages().at(i).key});
        p.grid->setDataSet(p.ds);
        p.grid->setReadOnly(true);
        p.grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        // the pages keep the order of their texts
        p.grid->setAutoSortMarking(false);
        p.grid->setContextMenuPolicy(Qt::CustomContextMenu);
        // One menu serves all the grids. It needs no note of which grid was clicked, because its
        // commands act on the active page. The position arrives in viewport coordinates and is
        // therefore mapped from the viewport.
        connect(p.grid, &QWidget::customContextMenuRequested, this,
                [this, g = p.grid](const QPoint &pos) { suipopClientDetail->popup(g->viewport()->mapToGlobal(pos)); });
        if (ClientPages().at(i).editor)
            connect(p.grid, &QAbstractItemView::doubleClicked, this, &TfrmClientManage::NOpenClick);
        m_pages.push_back(p);
    }
    // Connected after m_pages is filled, so tab changes during set-up do not reach LoadPage.
    // Choosing a tab forces a read even if the page already holds the current client's rows.
    connect(suiPageControl1, &QTabWidget::currentChanged, this, [this] { LoadPage(true); });

    // the client grid's pop-up: the column commands, then sharing and hand-over
    popGrid->addSeparator();
    NShareClient = item(popGrid, "NShareClient", QStringLiteral("共享客户"), &TfrmClientManage::NShareClientClick);
    NMoveClient = item(popGrid, "NMoveClient", QStringLiteral("移交客户"), &TfrmClientManage::NMoveClientClick);

    // the page follows the client list
    dtsBaseData->afterScroll = [this](qdb::DataSet &) { LoadPage(false); };
}

TfrmClientManage::~TfrmClientManage() = default;

// Gives -1 when the tab widget has no current page, so callers test the range before indexing.
int TfrmClientManage::activePage() const { return suiPageControl1->currentIndex(); }

void TfrmClientManage::FormShow()
{
    // On the first showing the page texts are still empty here, so scrolling of the client list
    // inside the base step makes LoadPage return at once.
    TBaseList::FormShow();
    for (int i = 0; i < m_pages.size(); ++i) {
        m_pages[i].sql = GetModuleSQL(ClientPages().at(i).sqlKey);
        initDbGrid(m_pages[i].grid, ClientPages().at(i).sqlKey);
    }
    suiPageControl1->setCurrentIndex(0);
    // The explicit call is needed because setCurrentIndex(0) emits no signal when the first page
    // is already current.
    LoadPage(true);
}

// The key of the client under the cursor, or an empty string when the list is closed, empty or has
// no current row. Callers treat the empty string as "no client".
QString TfrmClientManage::currentClient() const
{
    const qdb::DataSet &ds = *dtsBaseData;
    if (!ds.active() || ds.isEmpty() || ds.recNo() < 0)
        return QString();
    return ds.value(QStringLiteral("ClientNo")).toString();
}

// Leaves early when there is no valid page, when its text has not been fetched, or when an
// unforced call finds the same client already shown. The last case saves a query when the list
// scrolls without changing the client.
void TfrmClientManage::LoadPage(bool force)
{
    const int index = activePage();
    if (index < 0 || index >= m_pages.size())
        return;
    Page &p = m_pages[index];
    if (p.sql.isEmpty())
        return;
    // With a client the condition becomes a.ClientNo=? and the key is bound, so the page's text
    // has to know the alias a. Without one it becomes 1=2, which matches no row, and the parameter
    // list stays empty to agree with a text that has no question mark.
    const QString client = currentClient();
    if (!force && p.ds->active() && client == p.client)
        return;
    // no client in the list: the page shows nobody's records. The client is
    // bound, so the text stays the same and is prepared once.
    const QString sql = FormServices::FormatSQL(p.sql, client.isEmpty() ? QStringLiteral("1=2")
                                                                        : QStringLiteral("a.ClientNo=?"));
    const QVariantList params = client.isEmpty() ? QVariantList() : QVariantList{client};
    try {
        p.ds->setConnection(&DMFM.PADOConnetion1);
        p.ds->setCommandText(sql, params);
        // The query runs before the grid's updates are switched off, so an error in it needs no
        // enableControls.
        const qdb::Result rows = DMFM.PADOConnetion1.execPrepared(sql, params);
        // closed and opened again, the grid is told once
        p.ds->disableControls();
        try {
            p.ds->openResult(rows);
        } catch (...) {
            // Each disableControls needs its enableControls, also when opening fails. The error is
            // then passed on to the outer handler, which reports it.
            p.ds->enableControls();
            throw;
        }
        p.ds->enableControls();
    } catch (const qdb::DbError &e) {
        if (!TellConnectionLost(e))
            ShowMessageBox({QString(), QStringLiteral("打开数据失败！原因：") + e.message(), MsgIcon::Error});
        // p.client is left as it was. If the client had changed, the next unforced call for the
        // new one is therefore not mistaken for a page already loaded.
        return;
    }
    p.client = client;
    const QString word = ClientPages().at(index).word;
    // The three texts change together, so testing one is enough. On the contact persons page the
    // item reads 新增联系人; on the history page the word is empty and the bare verb remains. NOpen has
    // the same text on every page.
    if (NAdd->text() != QStringLiteral("新增") + word) {
        NAdd->setText(QStringLiteral("新增") + word);
        NEdit->setText(QStringLiteral("修改") + word);
        NDelete->setText(QStringLiteral("删除") + word);
    }
}

// ---------------------------------------------------------------- the records

TfrmRootClientSet *TfrmClientManage::choosePageEditor()
{
    const int index = activePage();
    if (index < 0 || !ClientPages().at(index).editor)
        return nullptr;
    const ClientPageDef &def = ClientPages().at(index);
    if (frmRootClientSet)
        delete frmRootClientSet;
    // The editor is made anew for each action, with this window as its owner, so no state of an
    // earlier record carries over.
    frmRootClientSet = def.editor(this);
    strDetailSQL = m_pages[index].sql;
    strDetailTable = def.table;
    strDetailKey = def.key;
    // The detail fields stay on this page when the operator moves to another tab, so a later
    // WM_REFRESHDATA still rereads the page that was acted on.
    dtsDetail = m_pages[index].ds;
    return frmRootClientSet;
}

// The mode is 1 for adding, 2 for editing and 3 for opening. Mode 1 also becomes a condition:
// without a current client nothing is opened, since the new record would belong to nobody. In the
// other modes the editor takes the client from the record itself.
void TfrmClientManage::runPageEditor(int mode)
{
    if (!choosePageEditor())
        return;
    if (mode == 1) {
        const QString client = currentClient();
        if (client.isEmpty())
            return;
        frmRootClientSet->strClientNo = client;
    }
    RunRecordEditor(*frmRootClientSet, *dtsDetail, strDetailTable, strDetailKey, strDetailSQL, mode);
}

void TfrmClientManage::NAddClick() { runPageEditor(1); }

void TfrmClientManage::NEditClick() { runPageEditor(2); }

void TfrmClientManage::NOpenClick() { runPageEditor(3); }

void TfrmClientManage::NDeleteClick()
{
    // The editor is not shown for a deletion. The call is made for the detail fields it sets and
    // because it refuses the history page.
    if (!choosePageEditor())
        return;
    // a sales chance goes with its lines
    std::function<void(const QVariant &)> lines;
    // For the other tables the function stays empty and no extra step is handed over.
    if (strDetailTable.compare(QLatin1String("KHSaleChance"), Qt::CaseInsensitive) == 0)
        lines = [](const QVariant &key) {
            DMFM.PADOConnetion1.execute(QStringLiteral("Delete From KHSaleChanceDetail Where SaleChanceNo=?"), {key});
        };
    DeleteCurrentRecord(*this, *dtsDetail, strDetailTable, strDetailKey,
                        QStringLiteral("删除") + strModuleCName + NDelete->text(), lines);
}

// ---------------------------------------------------------------- the clients

void TfrmClientManage::bAddExecute()
{
    // Without a selected type there is nothing to file the client under, and the command does
    // nothing.
    if (!treeType || !treeType->currentItem())
        return;
    // A type that has subtypes is refused with a hint; the base class adds the client only under a
    // type without children.
    if (treeType->currentItem()->childCount() > 0) {
        ShowMessageBox({QStringLiteral("提示"), QStringLiteral("只能在最后一级增加！ "), MsgIcon::Information});
        return;
    }
    TBaseList::bAddExecute();
}

namespace {

// The open window of that Name, else a new one made by make; filled with the
// client's code and queried, then shown.
void showShareWindow(const QString &name, const std::function<TfrmShareClient *()> &make, const QString &clientCode)
{
    // The cast also gives null when the form found under that name is of another class, and then a
    // new window is made.
    auto *w = qobject_cast<TfrmShareClient *>(FindForm(name));
    if (!w)
        w = make();
    // The order is show, fill in, query: Query has to find the client's code already in the box. A
    // window that was open is reused and its former code overwritten.
    w->Show();
    w->suiEdtClientCode->setText(clientCode);
    w->Query();
}

} // namespace

// The code is read only when there is a current client; otherwise the window opens with an empty
// code.
void TfrmClientManage::NShareClientClick()
{
    showShareWindow(QStringLiteral("frmShareClient"), [] { return new TfrmShareClient(); },
                    currentClient().isEmpty() ? QString() : dtsBaseData->value(QStringLiteral("ClientCode")).toString());
}

void TfrmClientManage::NMoveClientClick()
{
    // The check comes first, so an administrator gets the message and no window. TfrmMoveClient is
    // handled through TfrmShareClient, which lets both commands use the same helper.
    if (IsSystemAdmin(ProAndFunc::UserCode)) {
        ShowInfo(QStringLiteral("系统管理员不能移交客户，请共享客户！"));
        return;
    }
    showShareWindow(QStringLiteral("frmMoveClient"), [] { return new TfrmMoveClient(); },
                    currentClient().isEmpty() ? QString() : dtsBaseData->value(QStringLiteral("ClientCode")).toString());
}

qui::LRESULT TfrmClientManage::WndMessage(int msg, qui::WPARAM wParam, qui::LPARAM lParam)
{
    if (msg == qui::WM_REFRESHDATA) {
        // Before the first record command dtsDetail is null and the message has no effect. It is
        // answered with 0 either way and does not reach the base class.
        if (dtsDetail && dtsDetail->active())
            dtsDetail->requery();
        return 0;
    }
    return TBaseList::WndMessage(msg, wParam, lParam);
}

QUENDO_REGISTER_FORM(TfrmClientManage);
