#pragma once
// The client process window "客户进程管理": the clients the operator may see,
// filtered by the client type tree, and below them eight pages about the
// current client (contacts, contact persons, sales chances, service records,
// return visits, contracts, ended cooperation and the history of handler
// changes). The page shown follows the client list: it is read again on every
// move to another client and whenever it is chosen. The pages' pop-up adds,
// edits, deletes and opens records through their editors (the history page
// is read-only); the client grid's pop-up starts sharing and hand-over of the
// current client.
#include "basedata/forms/BaseLists.h"

#include <functional>

class QAction;
class QTabWidget;
class TfrmRootClientSet;

// One page: its SQL text and columns (key of XTSqlData / XTSqlField), the
// record table and key, the word of the pop-up items and the record editor
// (none on the history page).
struct ClientPageDef {
    QString sqlKey, table, key, word;
    std::function<TfrmRootClientSet *(QWidget *owner)> editor;
};
// The eight pages in order.
const QList<ClientPageDef> &ClientPages();

class TfrmClientManage : public TBaseList {
    Q_OBJECT
public:
    explicit TfrmClientManage(QWidget *parent = nullptr);
    ~TfrmClientManage() override;

    // ---- the pages
    QTabWidget *suiPageControl1;
    qdb::DataSet *pageDataSet(int page) const { return m_pages.at(page).ds; }
    qui::TDBGrid *pageGrid(int page) const { return m_pages.at(page).grid; }
    QString pageSQL(int page) const { return m_pages.at(page).sql; }
    int activePage() const;

    // ---- the pop-ups
    QMenu *suipopClientDetail;
    QAction *NAdd, *NEdit, *NDelete, *NOpen;
    QAction *NShareClient, *NMoveClient;

    // ---- the page last acted on
    qdb::DataSet *dtsDetail = nullptr;
    QString strDetailTable, strDetailKey, strDetailSQL;
    TfrmRootClientSet *frmRootClientSet = nullptr; // the editor last made

    // Reads the active page for the current client (force: also when it
    // already shows that client's records) and names the pop-up items after it.
    void LoadPage(bool force = true);

    void NAddClick();
    void NEditClick();
    void NDeleteClick();
    void NOpenClick();
    void NShareClientClick();
    void NMoveClientClick();

    // Adds a client only on a leaf of the type tree.
    void bAddExecute() override;
    // WM_REFRESHDATA reads the page last acted on again (not the client list).
    qui::LRESULT WndMessage(int msg, qui::WPARAM wParam, qui::LPARAM lParam) override;

protected:
    void FormShow() override;

private:
    struct Page {
        QString sql;
        qdb::DataSet *ds = nullptr;
        qui::TDBGrid *grid = nullptr;
        QString client; // the client whose records the page shows
    };
    // A fresh editor of the active page with the page's fields set; null on
    // the history page.
    TfrmRootClientSet *choosePageEditor();
    void runPageEditor(int mode);
    QString currentClient() const;
    QList<Page> m_pages;
};
