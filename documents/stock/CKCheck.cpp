/*
 * Runs a count sheet from entry to audit and carries its lines to and from files. Choosing a goods
 * gives its line the store's stock as AccountQuantity and a count of 0, and a change of the
 * header's StoreNo reads the stock of the lines again. SaveOrder settles edits and stamps the
 * header before the base class saves. AuditOrder asks for the method and keeps the answer in
 * m_fullCount while the base runs the postings of kCKCheck, which read it through fullCount().
 */
#include "documents/stock/CKCheck.h"
#include "ui_TfrmCKCheck.h"

#include "documents/stock/CheckDialogs.h"
#include "documents/stock/StockRules.h"
#include "platform/ui/DBGrid.h"
#include "shell/calc/Calc.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/forms/FormServices.h"
#include "shell/framework/DataSetUtils.h"
#include "shell/framework/SqlHelpers.h"
#include "shell/menu/FormRegistry.h"

#include <QFileInfo>
#include <QToolButton>

using namespace doc;
using namespace doc::step;
using posting::InOut;
using posting::JX;
using posting::Marks;
using qdb::Decimal;

// The audit posts differences, not counts: a book quantity of 10 and a count of 7 give -3, and
// moving -3 in lowers the stock to 7. The un-audit moves the same -3 out, which adds the 3 back.
// The step that creates lines has to stand before BillStock, or those lines would not be posted.
const DocDef kCKCheck{
    .name = QStringLiteral("frmCKCheck"),
    .caption = QStringLiteral("仓库盘点单（方法1）"),
    .master = {QStringLiteral("CKCheck"), QStringLiteral("SQLCKCheck")},
    .lines = {QStringLiteral("CKCheckDetail"), QStringLiteral("SQLCKCheckeDetail")},
    .footer = stock::CountFooter(),
    .totals = {{QStringLiteral("Amount"), QStringLiteral("CKAmount")}},
    .rules = stock::Rules({stock::Required(QStringLiteral("StoreNo"), QStringLiteral("盘点仓库不能为空！"),
                                           QStringLiteral("suidbStoreName"))}),
    .zeroQuantity = true,
    .stockTaking = true,
    .red = false,
    // a full count first makes the lines of the goods not counted (counted 0)
    .postings = {{Action::Audit, {}, Own{[](ActionContext &ctx) {
                      if (static_cast<TfrmCKCheck &>(ctx.form).fullCount())
                          ctx.post.CreateNoCheckGoods(ctx.orderNo, ctx.header().fieldByName(QStringLiteral("StoreNo")).asString());
                  }}},
                 {Action::Audit, {}, BillStock{InOut::In, false, JX::Stock, Marks::Audit}},
                 {Action::UnAudit, {}, BillStock{InOut::Out, false, JX::Stock, Marks::UnAudit}}},
    .finder = QStringLiteral("frmSelectCKCheck"),
    .finderWhere = QStringLiteral(" 1=1 "),
};

TfrmCKCheck::TfrmCKCheck(QWidget *parent) : TfrmStockBill(kCKCheck, QStringLiteral("盘点单(方法1)"), parent)
{
    setUpHeader<Ui::TfrmCKCheck>();
    // the copy and red buttons carry the dataset files
    suitbCopyOrder->setVisible(true);
    suitbCopyOrder->setText(QStringLiteral("导入数据集"));
    // The button is cut loose from bRed before its text and state are set: a QToolButton follows
    // its default action, so it would take over that action's text and enabled state, and a click
    // would trigger it.
    suitbRed->removeAction(bRed);
    suitbRed->setDefaultAction(nullptr);
    suitbRed->setText(QStringLiteral("导出数据集"));
    suitbRed->setEnabled(true);
    suitbRed->setVisible(true);
    connect(suitbCopyOrder, &QToolButton::clicked, this, &TfrmCKCheck::suitbCopyOrderClick);
    connect(suitbRed, &QToolButton::clicked, this, &TfrmCKCheck::suitbRedClick);
}

void TfrmCKCheck::dtsMainAfterOpen()
{
    TfrmStockBill::dtsMainAfterOpen();
    // a store chosen after lines were entered: their book quantities are its
    if (qdb::Field *f = dtsMain->findField(QStringLiteral("StoreNo")))
        f->onChange = [this](qdb::Field &) { ReadBookQuantities(); };
}

void TfrmCKCheck::bAddExecute()
{
    if (stock::HasOpenRetailSales()) {
        ShowInfo(stock::kDayClose);
        return;
    }
    TfrmStockBill::bAddExecute();
}

void TfrmCKCheck::GoodsLineFilled()
{
    TfrmStockBill::GoodsLineFilled();
    const QString store = dtsMain->fieldByName(QStringLiteral("StoreNo")).asString();
    if (store.isEmpty()) {
        ShowInfo(QStringLiteral("请选择盘点仓库！"));
        return;
    }
    // as the goods' read brought them for this store, else asked
    const std::optional<QVariant> unaudited = FillingGoodsColumn(QStringLiteral("LineStoreUnaudited"));
    const std::optional<QVariant> book = FillingGoodsColumn(QStringLiteral("LineStoreStock"));
    // Both columns must have come with the goods' read, else neither is used: the warning then
    // gets nullopt and the stock is asked for by GetStockQuantity.
    const bool read = unaudited && book;
    stock::WarnUnauditedStoreDocs(this, store, dtsMain->fieldByName(QStringLiteral("OrderNo")).asString(), m_pending,
                                  read ? std::optional<bool>(unaudited->toBool()) : std::nullopt);
    const QString goods = dtsDetail->fieldByName(QStringLiteral("GoodsNo")).asString();
    dtsDetail->edit();
    // The book quantity goes in before the count, because the change handler of RealQuantity works
    // out the difference; in the reverse order it would use the line's former book quantity.
    dtsDetail->fieldByName(QStringLiteral("AccountQuantity"))
        .setValue(QVariant::fromValue(read ? qdb::Decimal::fromVariant(*book).value_or(Decimal())
                                           : ProAndFunc::GetStockQuantity(store, goods)));
    // the count starts at 0: the difference at minus the book quantity
    dtsDetail->fieldByName(QStringLiteral("RealQuantity")).setValue(QVariant::fromValue(Decimal()));
}

// Spares GoodsLineFilled its own queries by adding the two values to the goods' read; the column
// names must match those it looks up. A goods without a stock row in the store gives 0.
void TfrmCKCheck::AddGoodsColumns(doc::GoodsRead &read)
{
    TfrmStockBill::AddGoodsColumns(read);
    const QString store = dtsMain->fieldByName(QStringLiteral("StoreNo")).asString();
    if (store.isEmpty())
        return;
    const QString s = read.bind(store);
    read.add(QStringLiteral("LineStoreStock"),
             QStringLiteral("Select coalesce(Sum(Quantity),0) From CKCurrStore Where StoreNo=%1 And GoodsNo=g.GoodsNo").arg(s));
    read.add(QStringLiteral("LineStoreUnaudited"),
             QStringLiteral("Select ") +
                 stock::UnauditedStoreDocsCondition(s, read.bind(dtsMain->fieldByName(QStringLiteral("OrderNo")).asString())));
}

void TfrmCKCheck::ReadBookQuantities()
{
    if (!dtsDetail->active())
        return;
    const QString store = dtsMain->fieldByName(QStringLiteral("StoreNo")).asString();
    const int goods = dtsDetail->fieldIndex(QStringLiteral("GoodsNo"));
    QStringList nos;
    for (int r = 0; r < dtsDetail->recordCount(); ++r)
        if (const QString g = dtsDetail->valueAt(r, goods).toString(); !g.isEmpty())
            nos << g;
    if (nos.isEmpty())
        return;
    const QHash<QString, Decimal> book = stock::BookQuantities(store, nos);
    dtsDetail->checkBrowseMode();
    // Besides sparing the grid, this makes dtsDetailAfterPost return early, so the posts below do
    // not open the repeat dialog.
    dtsDetail->disableControls();
    const qdb::DataSet::Bookmark at = dtsDetail->bookmark();
    qdb::Field &real = dtsDetail->fieldByName(QStringLiteral("RealQuantity"));
    for (dtsDetail->first(); !dtsDetail->eof(); dtsDetail->next()) {
        const QString g = dtsDetail->fieldByName(QStringLiteral("GoodsNo")).asString();
        if (g.isEmpty())
            continue;
        // With a count of 8, a book quantity going from 10 to 5 turns the difference from -2 to 3.
        // Setting AccountQuantity alone would leave -2, so the handler of RealQuantity is run by
        // hand.
        dtsDetail->edit();
        dtsDetail->fieldByName(QStringLiteral("AccountQuantity")).setValue(QVariant::fromValue(book.value(g)));
        // the difference and its cost follow the count, which stays
        if (real.onChange)
            real.onChange(real);
        dtsDetail->post();
    }
    if (dtsDetail->bookmarkValid(at))
        dtsDetail->gotoBookmark(at);
    dtsDetail->enableControls();
}

void TfrmCKCheck::dtsDetailAfterPost()
{
    TfrmStockBill::dtsDetailAfterPost();
    // a goods entered again in the grid, while the lines are entered (the
    // imports fill the lines with the controls held: their repeats are the
    // save's to refuse)
    if (m_inRepeat || dbgDetail->isReadOnly() || dtsDetail->controlsDisabled())
        return;
    const QString goods = dtsDetail->fieldByName(QStringLiteral("GoodsNo")).asString();
    if (goods.isEmpty())
        return;
    const int current = dtsDetail->recNo(), column = dtsDetail->fieldIndex(QStringLiteral("GoodsNo"));
    int earlier = -1;
    for (int r = 0; r < dtsDetail->recordCount() && earlier < 0; ++r)
        if (r != current && dtsDetail->valueAt(r, column).toString() == goods)
            earlier = r;
    if (earlier < 0)
        return;
    // The post further down fires this handler again; the flag stops a second dialog, and Done
    // clears it on every way out, exceptions included.
    m_inRepeat = true;
    struct Done {
        bool &flag;
        ~Done() { flag = false; }
    } done{m_inRepeat};
    // A bookmark rather than a row number: with the goods on rows 2 and 5, deleting row 2 moves
    // the new line to row 4.
    const qdb::DataSet::Bookmark line = dtsDetail->bookmark();
    TfrmCKCheckOptions options(this);
    FormServices::RunModal(options);
    if (options.intResult < 0) {
        // 取消: the line just entered goes
        dtsDetail->deleteRecord();
        return;
    }
    // The count is taken before the earlier line is deleted. An earlier 5 and a new 3 end as 8
    // when accumulated (intResult 0); any other non-negative result keeps the 3.
    dtsDetail->setRecNo(earlier);
    const Decimal kept = dtsDetail->fieldByName(QStringLiteral("RealQuantity")).asDecimal();
    dtsDetail->deleteRecord();
    if (!dtsDetail->gotoBookmark(line))
        return;
    if (options.intResult == 0) {
        // 累加: the earlier count added to this one
        dtsDetail->edit();
        qdb::Field &real = dtsDetail->fieldByName(QStringLiteral("RealQuantity"));
        real.setValue(QVariant::fromValue(real.asDecimal() + kept));
        dtsDetail->post();
    }
}

// Two lines for a goods with a book quantity of 10, counted 4 and 6, would post -6 and -4 and
// empty the stock although all 10 are there. The base rules run first, and an error of theirs is
// kept.
void TfrmCKCheck::ValidateOrder(qdb::DataSet &Header, qdb::DataSet &Lines, QString &ErrText)
{
    TfrmStockBill::ValidateOrder(Header, Lines, ErrText);
    if (!ErrText.isEmpty())
        return;
    // each goods once: every line is posted with the whole book quantity
    if (const QString repeated = stock::RepeatedGoods(Lines); !repeated.isEmpty()) {
        ShowError(repeated);
        ErrText = repeated;
        dbgDetail->setFocus();
    }
}

void TfrmCKCheck::SaveOrder(int Flag, QString &ErrText)
{
    if (!postPendingEdits(ErrText))
        return;
    stock::StampBeginTime(*dtsMain);
    TfrmStockBill::SaveOrder(Flag, ErrText);
}

void TfrmCKCheck::AuditOrder(qdb::DataSet &Header, qdb::DataSet &Lines, QString &ErrText)
{
    // the method, for a bill that can be audited (the base refuses the others)
    const bool stored = dtsMain->active() && !dtsMain->isEmpty();
    // The flag comes from the table, not from the open dataset, since another workstation may have
    // audited the bill meanwhile. An audited bill gets no method dialog and goes straight to the
    // base class.
    if (stored && fw::sharedConn()
                          .scalar(QStringLiteral("Select IsNull(CheckFlag,0) From CKCheck Where OrderNo=?"),
                                  {dtsMain->fieldByName(QStringLiteral("OrderNo")).asString()})
                          .toInt() != 1) {
        TfrmCheckMethod method(this);
        FormServices::RunModal(method);
        if (method.intResult < 0) {
            DeclineAction();
            return;
        }
        // Has to be set before the base call, whose postings read it, and is cleared afterwards so
        // that it holds for this audit alone.
        m_fullCount = method.intResult == 1;
    }
    TfrmStockBill::AuditOrder(Header, Lines, ErrText);
    m_fullCount = false;
}

void TfrmCKCheck::CheckAction(ActionContext &ctx)
{
    TfrmStockBill::CheckAction(ctx);
    // Checks the lines the action itself holds, whatever the grid shows. Only the audit is stopped
    // here, so a repeat does not block an un-audit.
    if (ctx.action == Action::Audit)
        if (const QString repeated = stock::RepeatedGoods(ctx.originalLines()); !repeated.isEmpty())
            ActionContext::refuse(repeated);
}

// ---------------------------------------------------------------- dataset files

void TfrmCKCheck::suitbRedClick()
{
    const QString file = FormServices::AskSaveFileName(this, QStringLiteral("导出数据集"), QStringLiteral("数据集(*.tmp)"));
    if (!file.isEmpty())
        ExportCountFile(stock::CountFileName(file));
}

void TfrmCKCheck::ExportCountFile(const QString &file)
{
    postPendingEdits();
    try {
        dtsDetail->saveToFile(file);
    } catch (const qdb::DbError &e) {
        ShowError(QStringLiteral("导出失败！原因：") + e.message());
    }
}

void TfrmCKCheck::suitbCopyOrderClick()
{
    // An enabled bSave is the sign that the sheet is being entered. The store is needed before the
    // import because each line's book quantity is read for it.
    if (!bSave->isEnabled()) {
        ShowInfo(QStringLiteral("单据不在新增状态，不能导入"));
        return;
    }
    if (dtsMain->fieldByName(QStringLiteral("StoreNo")).asString().isEmpty()) {
        ShowInfo(QStringLiteral("请先选择仓库"));
        if (auto *w = findChild<QWidget *>(QStringLiteral("suidbStoreName")))
            w->setFocus();
        return;
    }
    const QString file = FormServices::AskOpenFileName(this, QStringLiteral("导入数据集"), QStringLiteral("数据集(*.tmp)"));
    if (!file.isEmpty())
        ImportCountFile(file);
}

bool TfrmCKCheck::ImportCountFile(const QString &file)
{
    // the whole file first, into a dataset of its own: the lines change only
    // when it is a count of goods
    qdb::DataSet rows;
    try {
        rows.loadFromFile(file);
    } catch (...) {
        ShowError(stock::kNotACountFile);
        return false;
    }
    if (!rows.findField(QStringLiteral("GoodsNo")) || !rows.findField(QStringLiteral("RealQuantity"))) {
        ShowError(stock::kNotACountFile);
        return false;
    }
    // the counted goods that exist
    QStringList nos;
    for (rows.first(); !rows.eof(); rows.next())
        if (const QString g = rows.fieldByName(QStringLiteral("GoodsNo")).asString().trimmed(); !g.isEmpty())
            nos << g;
    qdb::DataSet goods(&fw::sharedConn());
    // The numbers travel as one parameter joined by line feeds and are split again by the server,
    // so one query fetches the goods however many there are.
    goods.open(QStringLiteral("Select * From JBGoods Where GoodsNo = any(string_to_array(?, chr(10))::text[])"),
               {nos.join(QLatin1Char('\n'))});
    // the lines replaced: each counted goods filled as typed, its count and memo kept
    dtsDetail->checkBrowseMode();
    ClearLines();
    dtsDetail->disableControls();
    for (rows.first(); !rows.eof(); rows.next()) {
        const QString g = rows.fieldByName(QStringLiteral("GoodsNo")).asString().trimmed();
        // locate also moves the goods dataset to the row that FillGoodsLine reads. Blank numbers
        // and goods not in JBGoods are left out without a message.
        if (g.isEmpty() || !goods.locate(QStringLiteral("GoodsNo"), g))
            continue;
        dtsDetail->append();
        FillGoodsLine(goods, QString()); // (the book quantity of this store)
        // Set after the filling, which starts the count at 0 and would overwrite the file's value.
        dtsDetail->fieldByName(QStringLiteral("RealQuantity")).setValue(rows.fieldByName(QStringLiteral("RealQuantity")).value());
        if (const qdb::Field *memo = rows.findField(QStringLiteral("Memo")))
            dtsDetail->fieldByName(QStringLiteral("Memo")).setValue(memo->value());
        dtsDetail->post();
    }
    PadDataSetRows(*dtsDetail, 30);
    dtsDetail->enableControls();
    return true;
}

QUENDO_REGISTER_FORM(TfrmCKCheck);
