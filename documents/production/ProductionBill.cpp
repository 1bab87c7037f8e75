/*
 * Adds to the stock bill the handling that a Shape switches on: a header goods looked up, lines
 * scaled to the header quantity, and links to production orders or plans. dtsMainAfterOpen hangs
 * the handlers on the header fields; from then on a typed goods runs SelectManuGoods and a typed
 * quantity QuantityChanged, which hands the new and the former quantity to ScaleLines.
 * dblMasterOldQty is the state these share and must stay in step with the lines. ordersOf decides
 * which orders a bill names, and the pick, the related bills and the audit check all go through
 * it.
 */
#include "documents/production/ProductionBill.h"

#include "documents/framework/RootSelectOrder.h"
#include "platform/ui/DataControls.h"
#include "shell/core/Messages.h"
#include "shell/forms/FilterString.h"
#include "shell/framework/SqlHelpers.h"

#include <QToolButton>

using qdb::Decimal;

TfrmProductionBill::TfrmProductionBill(const doc::DocDef &def, const QString &title, const Shape &shape, QWidget *parent)
    : TfrmStockBill(def, title, parent), m_shape(shape)
{
}

void TfrmProductionBill::dtsMainAfterOpen()
{
    TfrmStockBill::dtsMainAfterOpen();
    // The button is connected once, on the first open that finds it, as a second connect would run
    // the pick twice for one click. The field handlers below are assigned anew at each open.
    if (!suitbGoodsName && m_shape.headerGoods) {
        suitbGoodsName = findChild<QToolButton *>(QStringLiteral("suitbGoodsName"));
        if (suitbGoodsName)
            connect(suitbGoodsName, &QToolButton::clicked, this, [this] {
                auto *name = findChild<qui::DBEdit *>(QStringLiteral("suidbGoodsName"));
                if (intEdit != 3 && name && !name->isReadOnly())
                    SelectManuGoods(QStringLiteral("GoodsName"), name->text());
            });
    }
    // the goods by a name or a code typed
    if (m_shape.headerGoods)
        for (const char *n : {"GoodsName", "GoodsCode"})
            if (qdb::Field *f = dtsMain->findField(QLatin1String(n)))
                f->onChange = [this](qdb::Field &typed) { SelectManuGoods(typed.name(), typed.asString()); };
    if (m_shape.scaled)
        if (qdb::Field *f = dtsMain->findField(QStringLiteral("Quantity")))
            f->onChange = [this](qdb::Field &) { QuantityChanged(); };
    // The lines of a loaded bill belong to its stored quantity, so scaling starts from that; an
    // empty header starts from 0.
    const qdb::Field *q = dtsMain->findField(QStringLiteral("Quantity"));
    dblMasterOldQty = q && !dtsMain->isEmpty() ? q->asDecimal() : Decimal();
}

void TfrmProductionBill::SetsuiToolar(int intType)
{
    // The base runs first, so the settings made here have the last word on these controls.
    TfrmStockBill::SetsuiToolar(intType);
    if (suitbGoodsName)
        suitbGoodsName->setEnabled(intType == 1 || intType == 2);
    // what the goods decide; their code is typed where the goods are chosen here
    for (const char *n : {"suidbModel", "suidbUnit", "suiDBGoodsCode", "suidbAmount"})
        if (auto *e = findChild<QLineEdit *>(QLatin1String(n)))
            e->setReadOnly(!(m_shape.headerGoods && qstrcmp(n, "suiDBGoodsCode") == 0 && (intType == 1 || intType == 2)));
}

void TfrmProductionBill::SelectManuGoods(const QString &field, const QString &typed)
{
    // The field handlers also lead here, so a change of the goods while bSave is disabled starts
    // no lookup.
    if (!dtsMain->active() || !bSave->isEnabled())
        return;
    const QString goods = FillHeaderGoods(field, typed, QStringLiteral("IsNull(CombineFlag,0)=1"));
    // Set before GoodsChosen, so that lines it brings count as those of one unit: a quantity of 5
    // typed next calls ScaleLines(5, 1).
    dblMasterOldQty = Decimal::fromInteger(1);
    GoodsChosen(goods);
}

void TfrmProductionBill::QuantityChanged()
{
    if (!dtsMain->active() || !dtsDetail->active())
        return;
    const qdb::Field &field = dtsMain->fieldByName(QStringLiteral("Quantity"));
    const Decimal q = field.asDecimal();
    if (!field.isNull() && q.isZero()) {
        // the lines keep what they are and the quantity they belong to
        ShowInfo(QStringLiteral("成品数量不能为0！"));
        if (auto *e = findChild<QWidget *>(QStringLiteral("suidbQuantity")))
            e->setFocus();
        return;
    }
    // An emptied field says nothing about the lines: with 10 before, clearing it and typing 20
    // still calls ScaleLines(20, 10).
    if (field.isNull())
        return;
    ScaleLines(q, dblMasterOldQty);
    // Moved on after the scaling, as ScaleLines needs the former value: 10, then 20, then 30 gives
    // the calls (20, 10) and (30, 20).
    dblMasterOldQty = q;
}

QString TfrmProductionBill::chosenDepartment()
{
    const QString department = dtsMain->fieldByName(QStringLiteral("DepartmentNo")).asString().trimmed();
    if (department.isEmpty())
        ShowInfo(QStringLiteral("请选择部门车间！"));
    return department;
}

QString TfrmProductionBill::PickManuOrder(const QString &condition, const QString &emptyText)
{
    if (!bSave->isEnabled()) {
        ShowInfo(QStringLiteral("单据不在编辑状态，不能选生产单！"));
        return QString();
    }
    // Comes before the department and the orders of the bill are read, so that both checks work on
    // what was just entered.
    postPendingEdits();
    const QString department = chosenDepartment();
    if (department.isEmpty())
        return QString();
    // The condition is plain SQL text, so the department goes in through QuoteSqlText; the list's
    // query has to know its table as a.
    const QString no = SelectOrderNo(QStringLiteral("frmSelectSCManu"),
                                     condition + QStringLiteral(" And a.DepartmentNo=") + QuoteSqlText(department) +
                                         QLatin1Char(' '),
                                     this, emptyText);
    if (no.isEmpty())
        return QString();
    if (ordersOf(*dtsMain, *dtsDetail).contains(no, Qt::CaseInsensitive)) {
        ShowInfo(QStringLiteral("该单已选过！"));
        return QString();
    }
    return no;
}

bool TfrmProductionBill::TakeHeaderFrom(const QString &sql, const QString &no,
                                        const std::vector<std::pair<QString, QString>> &more)
{
    const qdb::Result row = fw::sharedConn().query(sql, {no});
    if (row.rowCount() == 0)
        return false;
    // With its handler live, writing Quantity would run QuantityChanged and scale the lines to a
    // figure that comes from the source bill, not from the user. dblMasterOldQty is not touched
    // here.
    const qdb::FieldEventsOff quiet{dtsMain->findField(QStringLiteral("GoodsName")),
                                    dtsMain->findField(QStringLiteral("Quantity"))};
    dtsMain->edit();
    std::vector<std::pair<QString, QString>> columns = more;
    // Appended after the caller's pairs, so these are written last and win where more names the
    // same header field.
    for (const char *n : {"GoodsNo", "GoodsCode", "GoodsName", "Model", "BaseUnit", "Quantity"})
        columns.emplace_back(QLatin1String(n), QLatin1String(n));
    for (const auto &[head, column] : columns)
        if (qdb::Field *f = dtsMain->findField(head))
            f->setValue(row.value(0, row.column(column)));
    return true;
}

QString TfrmProductionBill::orderTable() const
{
    // A Shape without an orderLink gets SCManuOrder too, but ordersOf then has no numbers to look
    // up in it.
    return m_shape.orderLink == QLatin1String("MPlanOrderNo") ? QStringLiteral("SCMPlan")
                                                              : QStringLiteral("SCManuOrder");
}

QStringList TfrmProductionBill::ordersOf(qdb::DataSet &header, qdb::DataSet &lines) const
{
    QStringList out;
    if (m_shape.orderLink.isEmpty())
        return out;
    if (!m_shape.orderOnLines) {
        if (header.active() && !header.isEmpty())
            if (const qdb::Field *f = header.findField(m_shape.orderLink); f && !f->asString().trimmed().isEmpty())
                out << f->asString().trimmed();
        return out;
    }
    if (!lines.active() || lines.fieldIndex(m_shape.orderLink) < 0)
        return out;
    const int c = lines.fieldIndex(m_shape.orderLink);
    for (int r = 0; r < lines.recordCount(); ++r) {
        const QString no = lines.valueAt(r, c).toString().trimmed();
        // Lines naming a1 and A1 give one order, in the first spelling met.
        if (!no.isEmpty() && !out.contains(no, Qt::CaseInsensitive))
            out << no;
    }
    // Sorted, so that the same orders come out in the same sequence however the lines are
    // arranged; RelatedBills and the check in CheckAction follow it.
    out.sort(Qt::CaseInsensitive);
    return out;
}

std::vector<posting::BillRef> TfrmProductionBill::RelatedBills(doc::Action action, qdb::DataSet &header,
                                                               qdb::DataSet &lines)
{
    std::vector<posting::BillRef> out = TfrmStockBill::RelatedBills(action, header, lines);
    for (const QString &no : ordersOf(header, lines))
        out.push_back({orderTable(), no});
    return out;
}

void TfrmProductionBill::CheckAction(doc::ActionContext &ctx)
{
    TfrmStockBill::CheckAction(ctx);
    if (ctx.action != doc::Action::Audit)
        return;
    // the orders (the plan) named, audited as they stand under the lock
    const QStringList nos = ordersOf(ctx.header(), ctx.lines());
    if (nos.isEmpty())
        return;
    // The numbers travel as one text joined by newlines, which string_to_array splits at chr(10),
    // so one query covers them all. It returns the audited orders alone, so a number that is not
    // in the table is refused like one not audited. With A1 and A2 named and just A1 returned, the
    // message names A2.
    const qdb::Result audited =
        ctx.conn.query(QStringLiteral("select OrderNo from ") + orderTable() +
                           QStringLiteral(" where OrderNo = any(string_to_array(?, chr(10))::text[]) and CheckFlag = 1"),
                       {nos.join(QLatin1Char('\n'))});
    const QString word = orderTable() == QLatin1String("SCMPlan") ? QStringLiteral("主生产计划") : QStringLiteral("生产单");
    for (const QString &no : nos) {
        bool found = false;
        for (int r = 0; r < audited.rowCount(); ++r)
            found = found || audited.value(r, 0).toString().compare(no, Qt::CaseInsensitive) == 0;
        if (!found)
            doc::ActionContext::refuse(word + QStringLiteral("《") + no + QStringLiteral("》未审核！"));
    }
}
