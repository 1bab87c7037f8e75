/*
 * Fills a test database with a small trading firm and posts two months of its documents, so that
 * report figures can be worked out by hand. Load empties the tables and lays the master data
 * first, then the documents. A posted document goes in as header and detail rows, the shared
 * Postings object moves stock and balances for it, and it is marked as audited. Later documents
 * read the cost and the stock that earlier postings left, so the order of the calls is part of the
 * data.
 */
#include "tests/reports/ReportFirm.h"

#include "documents/framework/Postings.h"
#include "platform/db/DataSet.h"
#include "tests/support/TestDb.h"

#include <QDateTime>
#include <memory>
#include <vector>

namespace firm {

namespace {

using posting::Balance;
using posting::InOut;
using posting::JX;
using posting::Marks;
using posting::Sign;
using qdb::Decimal;

// Figures are written as text so that they stay exact decimals. The text must be a valid number:
// the null price that a stock line at cost may carry must not get here.
Decimal D(const char *text) { return Decimal::fromString(QString::fromLatin1(text)).value(); }
QVariant V(const Decimal &d) { return QVariant::fromValue(d); }
// A null pointer becomes an empty QVariant instead of an empty string, so a bill without an
// employee or a line without a source order has no value in that column.
QVariant S(const char *s) { return s ? QVariant(QString::fromUtf8(s)) : QVariant(); }
// Takes an ISO day such as 2026-03-05 and stamps it ten in the morning, so documents of one day
// share the same time.
QDateTime At(const char *day) { return QDateTime(QDate::fromString(QLatin1String(day), Qt::ISODate), QTime(10, 0)); }

// Recorded both as the one who entered a bill and the one who audited it. The plain SQL inserts
// further down repeat the name as a literal, so the two must be changed together.
const QString kOperator = QStringLiteral("张三");

// One line of a goods bill or stock document. The quantity and price are texts for D(); the price
// may be null where the line is valued at the goods' cost.
struct Line {
    const char *goods;
    const char *qty;
    const char *price;
    int tax = 0;                  // rate in percent
    const char *source = nullptr; // the order line it came from
    // The SerialNo of that order line; it is written only when source is set.
    int serial = 0;
};

// Run baseData before bills: the documents name its goods, stores and partners, and their postings
// start from the opening balances it writes.
class Firm {
public:
    explicit Firm(qdb::Connection &c) : c(c), p(c, true, kOperator, QString()) {}

    void baseData();
    void bills();

private:
    qdb::Connection &c;
    posting::Postings p;

    void exec(const QString &sql, const QVariantList &params = {}) { c.execute(sql, params); }
    // Reads the cost as it stands at the moment of the call. The goods are inserted without a
    // CostPrice, so a document valued at cost has to follow the postings that set one; a missing
    // cost reads as zero.
    Decimal cost(const char *goods)
    {
        return Decimal::fromVariant(c.scalar(QStringLiteral("select CostPrice from JBGoods where GoodsNo=$1"),
                                             {S(goods)}))
            .value_or(Decimal());
    }
    // Reads detail rows back from the database in line order, in the form that the line postings
    // take. The table name is the full one, with its Detail ending, and the caller owns the data
    // set.
    std::unique_ptr<qdb::DataSet> lines(const QString &table, const char *no)
    {
        auto ds = std::make_unique<qdb::DataSet>(&c);
        ds->open(QStringLiteral("select * from %1 where OrderNo=$1 order by SerialNo").arg(table), {S(no)});
        return ds;
    }
    // Sets the audit marks and nothing else, so the postings must be made separately. CheckDate is
    // copied from OrderDate to keep the audit on the document's own day whenever the tests run.
    // Documents posted with Marks::Audit do not come through here.
    void audited(const char *table, const char *no)
    {
        exec(QStringLiteral("update %1 set CheckFlag=1, CheckMan=$2, CheckDate=OrderDate where OrderNo=$1")
                 .arg(QLatin1String(table)),
             {S(no), kOperator});
    }

    // purchase receipt (1) or return to the supplier (2); sales delivery (1) or return from the client (2)
    void goodsBill(bool purchase, const char *no, const char *day, const char *party, const char *store,
                   const char *employee, int type, const std::vector<Line> &ls, bool post = true);
    // With atCost left at true the price of the lines is not read.
    void stockLines(const char *table, const char *no, const std::vector<Line> &ls, bool atCost = true);
    void header(const char *table, const char *no, const char *day, const char *store, const char *employee = nullptr);
    void payment(bool purchase, const char *no, const char *day, const char *party, int type, const char *account,
                 const char *amount, std::vector<std::pair<const char *, std::pair<const char *, const char *>>> settles = {});
    void expense(bool purchase, const char *no, const char *day, const char *party, const char *kind, const char *item,
                 const char *amount);
};

// Starts from empty tables, so that fixed numbers such as G1 or P1 can be inserted without
// clashing with rows of an earlier load.
void Firm::baseData()
{
    // the bills first, then what they name
    testdb::emptyTables(c, {"KHSaleChanceDetail", "KHSaleChance", "KHInterview", "KHContact", "KHServer",
                            "KHContactMan", "CKCurrStore", "JHOrderDetail", "JHOrder", "JHReOrderDetail", "JHReOrder",
                            "CKJHCheckDetail", "CKJHCheck", "JHExpenseDetail", "JHExpense", "JHPayDetail", "JHPay",
                            "XSOrderDetail", "XSOrder", "XSReOrderDetail", "XSReOrder", "CKXSCheckDetail", "CKXSCheck",
                            "XSExpenseDetail", "XSExpense", "XSReceiveDetail", "XSReceive", "CKInitStoreDetail",
                            "CKInitStore", "CKMoveDetail", "CKMove", "CKOtherInOutDetail", "CKOtherInOut",
                            "CKCombineDetail", "CKCombine", "CKDepartDetail", "CKDepart", "CKLoseDetail", "CKLose",
                            "CKCheckDetail", "CKCheck", "CKWholeCheckDetail", "CKWholeCheck", "CKSaveCheckDetail",
                            "CKSaveCheck", "CWExpenseDetail", "CWExpense", "CWInComeDetail", "CWInCome", "CWBankDetail",
                            "CWBank", "SCMPlan", "SCManuOrderDetail", "SCManuOrder", "SCTakeMaterialDetail",
                            "SCTakeMaterial", "SCReturnMaterialDetail", "SCReturnMaterial", "SCInStoreOrderDetail",
                            "SCInStoreOrder", "QTSaleORderDetail", "QTSaleORder", "QTOnOverORder", "QTCards",
                            "QTCashier", "QTShopTem", "QTShop", "JBGoodsBarCode", "JBGoodsCombine", "JBGoods",
                            "JBGoodsType", "JBStore", "JBClient", "JBSupplier", "JBEmployee", "JBDepartMent",
                            "JBAccountDetail", "JBExpense"});
    // AutoCode is the parent's AutoCode with the type's own number added: 10010001 followed by
    // 10010002 gives 1001000110010002. A type and those below it thus share a prefix.
    exec("insert into JBGoodsType (GoodsTypeNo, GoodsTypeCode, GoodsTypeName, ParentNo, AutoCode) values"
         " ('10010001','01','食品','0','10010001'),"
         " ('10010002','0101','饼干','10010001','1001000110010002'),"
         " ('10010003','02','饮料','0','10010003')");
    // The storage limits are chosen against the stock the documents leave. G3 ends at 40 + 10 - 5
    // - 10 - 2 = 33, above its maximum of 20; G6 ends at 56 in S1 and 25 in S2, one on each side
    // of its minimum of 50.
    exec("insert into JBGoods (GoodsNo, GoodsCode, GoodsName, GoodsTypeNo, BaseUnit, Model, StopFlag, NewFlag,"
         " CombineFlag, MinStorage, MaxStorage) values"
         " ('G1','G1','苏打饼','10010002','包','200g',0,0,0,null,null),"
         " ('G2','G2','夹心饼','10010002','包','150g',0,0,0,null,null),"
         " ('G3','G3','可乐','10010003','瓶','500ml',0,0,0,null,20),"
         " ('G4','G4','橙汁','10010003','瓶','1L',0,1,0,null,null),"
         " ('G5','G5','饼干礼盒','10010001','盒','',0,0,1,null,null),"
         " ('G6','G6','水果糖','10010001','袋','',0,0,0,50,null)");
    // A gift box is two G1 and one G2. At their costs of 2 and 4 that makes 2 × 2 + 4 = 8, the
    // cost price written for G5 in the documents below.
    exec("insert into JBGoodsCombine (GoodsNo, CGoodsNo, Quantity) values ('G5','G1',2), ('G5','G2',1)");
    exec("insert into JBStore (StoreNo, StoreCode, StoreName, StopFlag) values ('S1','01','一号仓',0), ('S2','02','二号仓',0)");
    exec("insert into JBDepartMent (DepartmentNo, DepartmentCode, DepartmentName, ParentNo, AutoCode) values"
         " ('D1','01','销售部','0','D1'), ('D2','02','采购部','0','D2')");
    // The documents look up their department here through the employee, so changing an employee's
    // department also moves the bills to the other department.
    exec("insert into JBEmployee (EmployeeNo, EmployeeCode, EmployeeName, DepartmentNo, CountermanFlag, TSRate, StopFlag)"
         " values ('E1','001','王五','D1',1,2,0), ('E2','002','赵六','D2',1,1,0)");
    // opening balances: the payable (receivable) and the prepayment held
    exec("insert into JBSupplier (SupplierNo, SupplierCode, SupplierName, PreAmount, NeedPay, AdvanceAmount, StopFlag) values"
         " ('P1','0001','甲供应商',100,100,0,0), ('P2','0002','乙供应商',0,0,0,0), ('P3','0003','丙供应商',-20,0,20,0)");
    // PreAmount is the opening balance net of the advance: 200 - 0 for C1, and in the same way 0 -
    // 20 = -20 for supplier P3 above. C3 has an empty name and no employee, which gives the
    // reports a client with gaps.
    exec("insert into JBClient (ClientNo, ClientCode, ClientName, PreAmount, NeedRecive, AdvanceAmount, StopFlag, EmployeeNo)"
         " values ('C1','0001','东方商行',200,200,0,0,'E1'), ('C2','0002','西方商行',0,0,0,0,'E2'),"
         " ('C3','0003','',0,0,0,0,null)");
    // BeginAmount and Amount start equal, since no money has moved yet.
    exec("insert into JBAccountDetail (AccSubjectNo, AccSubjectCode, AccSubjectName, BeginAmount, Amount) values"
         " ('A1','101','现金',5000,5000), ('A2','102','银行',20000,20000)");
    // This table is not among those emptied above, so the rows may be there from an earlier load;
    // the conflict clause lets the insert pass over them.
    exec("insert into JBExpenseType (TypeNo, TypeCode, TypeName, ParentNo, AutoCode) values"
         " ('RT1','R1','收入类','0','RT1'), ('RT2','R2','费用类','0','RT2') on conflict do nothing");
    exec("insert into JBExpense (ExpenseNo, ExpenseCode, ExpenseName, TypeNo) values ('X1','01','运费','RT2'),"
         " ('X2','02','装卸费','RT2'), ('X3','03','房租','RT2'), ('I1','11','利息收入','RT1')");
    // JBBill is not emptied either, hence the same clause. An existing row keeps its present
    // values and is not set back to zero.
    exec("insert into JBBill (BillName, PreNo, OrderNo, BillLine) values ('JHPay','FK',0,0), ('XSReceive','SK',0,0)"
         " on conflict do nothing");
}

// Writes the columns that the stock documents have in common, with CheckFlag 0 until they are
// posted. Columns of one document type only, such as the product of an assembly, are added by an
// update afterwards. With a null employee the subquery finds no row and the department stays null
// too.
void Firm::header(const char *table, const char *no, const char *day, const char *store, const char *employee)
{
    exec(QStringLiteral("insert into %1 (OrderNo, OrderDate, StoreNo, EmployeeNo, DepartmentNo, CheckFlag, Operator)"
                        " values ($1,$2,$3,$4,(select DepartmentNo from JBEmployee where EmployeeNo=$4),0,$5)")
             .arg(QLatin1String(table)),
         {S(no), At(day), S(store), S(employee), kOperator});
}

// Lines of a stock document at the goods' cost (or the price given when atCost is false).
void Firm::stockLines(const char *table, const char *no, const std::vector<Line> &ls, bool atCost)
{
    int serial = 0;
    for (const Line &l : ls) {
        // The price given is needed for the opening stock, whose goods have no cost yet. When
        // atCost is false, each line must have a price.
        const Decimal price = atCost ? cost(l.goods) : D(l.price);
        const Decimal qty = D(l.qty);
        QVariantList values{S(no), ++serial, S(l.goods), V(qty), V(price), V(Decimal::mul(qty, price, 2))};
        if (l.source)
            values << S(l.source) << l.serial;
        // The two source columns and their placeholders are added together with the two extra
        // values, so the number of values bound matches the statement with and without a source
        // order.
        exec(QStringLiteral("insert into %1Detail (OrderNo, SerialNo, GoodsNo, Quantity, CKPrice, CKAmount%2)"
                            " values ($1,$2,$3,$4,$5,$6%3)")
                 .arg(QLatin1String(table), l.source ? QStringLiteral(", RelatedOrderNo, OrderSerialNo") : QString(),
                      l.source ? QStringLiteral(",$7,$8") : QString()),
             values);
    }
}

// Writes the detail lines first, since the header needs their totals, then the header, and then
// posts stock, the partner's balance and the audit marks. With post false it stops after the
// header and leaves a draft.
void Firm::goodsBill(bool purchase, const char *no, const char *day, const char *party, const char *store,
                     const char *employee, int type, const std::vector<Line> &ls, bool post)
{
    const QString table = purchase ? QStringLiteral("CKJHCheck") : QStringLiteral("CKXSCheck");
    Decimal total, totalCost;
    int serial = 0;
    for (const Line &l : ls) {
        const Decimal qty = D(l.qty), price = D(l.price);
        const Decimal before = Decimal::mul(qty, price, 2), tax = Decimal::mul(before, Decimal::fromInteger(l.tax), 4)
                                                                      .rounded(4);
        // The rate is in percent, so the division by 100 comes after the multiplication. For 100
        // G1 at 2 with 13 percent, 200 × 13 = 2600 gives a tax of 26 and an amount of 226.
        const Decimal taxAmount = Decimal::div(tax, Decimal::fromInteger(100), 2), amount = before + taxAmount;
        // A purchase is carried at its price before tax, a sale at the goods' present cost. Thirty
        // G1 sold at 5 bring 150 but are carried at 30 × 2 = 60, so a sale has to follow the
        // receipts that set the cost.
        const Decimal ck = purchase ? price : cost(l.goods);
        const Decimal ckAmount = purchase ? before : Decimal::mul(qty, ck, 2);
        total += amount;
        totalCost += ckAmount;
        // OrigPrice and Price are bound to the same value and the discount is 100, so the lines
        // are sold at the full price.
        exec(QStringLiteral("insert into %1Detail (OrderNo, SerialNo, GoodsNo, Unit, Quantity, OrigPrice, DisCount, Price,"
                            " %2, TaxRate, TaxAmount, Amount, CKPrice, CKAmount, RelatedOrderNo, OrderSerialNo)"
                            " values ($1,$2,$3,(select BaseUnit from JBGoods where GoodsNo=$3),$4,$5,100,$5,$6,$7,$8,$9,$10,"
                            "$11,$12,$13)")
                 .arg(table, purchase ? QStringLiteral("BuyAmount") : QStringLiteral("SaleAmount")),
             {S(no), ++serial, S(l.goods), V(qty), V(price), V(before), l.tax, V(taxAmount), V(amount), V(ck),
              V(ckAmount), S(l.source), l.source ? QVariant(l.serial) : QVariant()});
    }
    // The paid and adjusted amounts start at zero; settlements come later through payment(). The
    // bill's Amount includes tax and its CKAmount does not: for R01 they are 226 + 226 + 120 = 572
    // and 200 + 200 + 120 = 520.
    exec(QStringLiteral("insert into %1 (OrderNo, OrderDate, %2, StoreNo, EmployeeNo, DepartmentNo, InOutTypeNo, RePayType,"
                        " Amount, CKAmount, CollateType, PayAmount, AdjustAmount, CheckFlag, Operator)"
                        " values ($1,$2,$3,$4,$5,(select DepartmentNo from JBEmployee where EmployeeNo=$5),$6,'A1',$7,$8,"
                        "0,0,0,0,$9)")
             .arg(table, purchase ? QStringLiteral("SupplierNo") : QStringLiteral("ClientNo")),
         {S(no), At(day), S(party), S(store), S(employee), type, V(total), V(totalCost), kOperator});
    // A draft ends here with its rows written and CheckFlag 0; no posting is made for it.
    if (!post)
        return;
    // Goods come in with a receipt (purchase, type 1) and with a client's return (sale, type 2),
    // and go out in the other two cases. Quantities are positive in returns as well, so the
    // direction has to come from the type.
    const bool in = purchase == (type == 1);
    p.UpdateCKStock(QString::fromUtf8(no), table, in ? InOut::In : InOut::Out, purchase,
                    purchase ? (type == 1 ? JX::Purchase : JX::PurchaseReturn) : (type == 1 ? JX::Sale : JX::SaleReturn),
                    Marks::Keep, QString());
    // The fourth flag is 1 for a receipt or delivery and 0 for a return, whose amount is positive
    // too and could not be told apart by its sign.
    const posting::PayFlags flags{0, 0, 0, type == 1 ? 1 : 0, 0};
    if (purchase)
        p.UpdateJHPay(QString::fromUtf8(no), flags, kOperator);
    else
        p.UpdateXSPay(QString::fromUtf8(no), flags, kOperator);
    // The stock posting was called with Marks::Keep, so the audit marks are set here, once stock
    // and balance are both posted.
    audited(purchase ? "CKJHCheck" : "CKXSCheck", no);
}

// A payment (collection) of a type, its lines settling bills: no -> (collated, adjusted).
void Firm::payment(bool purchase, const char *no, const char *day, const char *party, int type, const char *account,
                   const char *amount, std::vector<std::pair<const char *, std::pair<const char *, const char *>>> settles)
{
    // The lines go in first because the header stores their summed adjustment and their number.
    const QString table = purchase ? QStringLiteral("JHPay") : QStringLiteral("XSReceive");
    Decimal adjusted;
    int serial = 0;
    for (const auto &[bill, figures] : settles) {
        const Decimal now = D(figures.first), adjust = D(figures.second);
        adjusted += adjust;
        // the firm's expense bills are numbered F…; every other settled bill is a receipt or delivery
        exec(QStringLiteral("insert into %1Detail (OrderNo, SerialNo, PayOrderNo, TableType, NowCollated, Adjust, Amount)"
                            " values ($1,$2,$3,$4,$5,$6,$7)")
                 .arg(table),
             {S(no), ++serial, S(bill), bill[0] == 'F' ? 2 : 1, V(now), V(adjust), V(now + adjust)});
    }
    const Decimal total = D(amount);
    // Amount is the whole figure that the balances move by, adjustments included. RecordCount is
    // the last serial, so it is 0 for a payment that settles no bills.
    exec(QStringLiteral("insert into %1 (OrderNo, OrderDate, %2, PayType, Amount, TAdjustAmount, RePayType, CheckFlag,"
                        " Operator, RecordCount) values ($1,$2,$3,$4,$5,$6,$7,0,$8,$9)")
             .arg(table, purchase ? QStringLiteral("SupplierNo") : QStringLiteral("ClientNo")),
         {S(no), At(day), S(party), type, V(total), V(adjusted), S(account), kOperator, serial});
    // as the payment documents post their audit
    auto ls = lines(table + QStringLiteral("Detail"), no);
    // Both sides share the posting rules below. For a collection, Balance::Payable stands for what
    // the client owes and Balance::Prepay for what the client has paid in advance.
    const auto partner = [&](Balance b, Sign s) {
        purchase ? p.UpdateSupplierBalance(QString::fromUtf8(party), b, total, s)
                 : p.UpdateClientBalance(QString::fromUtf8(party), b, total, s);
    };
    // Paying a supplier takes money from the account, collecting from a client adds to it.
    const Sign money = purchase ? Sign::Subtract : Sign::Add;
    const auto writeOff = [&] {
        purchase ? p.WriteOffPayLines(*ls, Sign::Add, posting::Settling::New)
                 : p.WriteOffReceiveLines(*ls, Sign::Add, posting::Settling::New);
    };
    switch (type) {
    // Settles bills with money. The balance falls by the whole total but the account moves without
    // the adjustment: PY1 takes 300 off the payable and 290 out of A1, the other 10 being adjusted
    // away.
    case 1:
        writeOff();
        partner(Balance::Payable, Sign::Subtract);
        p.UpdateAccountBalance(QString::fromUtf8(account), money, total - adjusted);
        break;
    // An advance payment raises the prepayment and moves the account by the whole total; no bill
    // is written off.
    case 2:
        partner(Balance::Prepay, Sign::Add);
        p.UpdateAccountBalance(QString::fromUtf8(account), money, total);
        break;
    // Settles bills out of the prepayment. Both balances fall and the account is not touched, so
    // the account passed for PY3 or SK3 is only recorded in the header.
    case 3:
        writeOff();
        partner(Balance::Payable, Sign::Subtract);
        partner(Balance::Prepay, Sign::Subtract);
        break;
    // Raises both balances by the same sum and moves no money, so the net of the two stays as it
    // was: 20 more owed to P3 against 20 more held by it.
    case 4:
        partner(Balance::Payable, Sign::Add);
        partner(Balance::Prepay, Sign::Add);
        break;
    // Lowers the balance against money without writing off any bill, unlike type 1.
    case 5:
        partner(Balance::Payable, Sign::Subtract);
        p.UpdateAccountBalance(QString::fromUtf8(account), money, total);
        break;
    }
    audited(purchase ? "JHPay" : "XSReceive", no);
}

// An expense bill of one item, not settled at once: the party's balance moves
// by the bill as the expense documents post it.
void Firm::expense(bool purchase, const char *no, const char *day, const char *party, const char *kind, const char *item,
                   const char *amount)
{
    const QString table = purchase ? QStringLiteral("JHExpense") : QStringLiteral("XSExpense");
    // two items on the first bill of each side
    const bool twoItems = QLatin1String(no).endsWith(QLatin1Char('1'));
    // On a bill of two items the first line gives up 5, so the lines still add up to the header:
    // FY1 has 25 + 5 = 30 and FX1 has 15 + 5 = 20. The amount of such a bill must therefore be
    // above 5.
    exec(QStringLiteral("insert into %1Detail (OrderNo, SerialNo, ExpenseNo, Amount) values ($1,1,$2,$3)").arg(table),
         {S(no), S(item), V(twoItems ? D(amount) - D("5") : D(amount))});
    if (twoItems)
        exec(QStringLiteral("insert into %1Detail (OrderNo, SerialNo, ExpenseNo, Amount) values ($1,2,'X2',5)").arg(table),
             {S(no)});
    // The header carries the full amount, with nothing paid and CollateType 0. The balance moves
    // further down, depending on the kind of expense.
    exec(QStringLiteral("insert into %1 (OrderNo, OrderDate, %2, ExpenseType, CollateType, RePayType, Amount, PayAmount,"
                        " AdjustAmount, CheckFlag, Operator) values ($1,$2,$3,$4,0,'A1',$5,0,0,0,$6)")
             .arg(table, purchase ? QStringLiteral("SupplierNo") : QStringLiteral("ClientNo")),
         {S(no), At(day), S(party), S(kind), V(D(amount)), kOperator});
    const QString k = QString::fromUtf8(kind);
    // The kind says who advanced the money: 1 for us, -1 for the other party, 0 for the firm's own
    // expense.
    const int d = k == QStringLiteral("我方垫付") ? 1 : k == QStringLiteral("对方垫付") ? -1 : 0;
    // What we advance raises a client's debt but lowers what we owe a supplier, so the sign turns
    // on the purchase side. FY1, advanced by the supplier, gives -1 × -1 = 1 and adds 30 to the
    // payable; FX2, advanced by the client, gives -1 and takes 6 off the receivable.
    const int e = d * (purchase ? -1 : 1);
    // The firm's own expenses, such as FY3 and FX3, leave the partner's balance alone.
    if (e != 0) {
        const Sign s = e > 0 ? Sign::Add : Sign::Subtract;
        purchase ? p.UpdateSupplierBalance(QString::fromUtf8(party), Balance::Payable, D(amount), s)
                 : p.UpdateClientBalance(QString::fromUtf8(party), Balance::Payable, D(amount), s);
    }
    audited(purchase ? "JHExpense" : "XSExpense", no);
}

// Keep the sequence when adding documents: stock lines take the cost of the moment, the
// stock-takings take the book quantity, and the prepayments must be made before they are used. A
// new document placed among these changes the figures that follow.
void Firm::bills()
{
    // ---- orders: the receipts and deliveries below come partly from them
    exec("insert into JHOrder (OrderNo, OrderDate, SupplierNo, StoreNo, EmployeeNo, SettleTypeFlag, BuyAmount, TaxAmount,"
         " Amount, CheckFlag, Operator) values ('O1','2026-02-25 09:00','P1','S1','E2',0,200,0,200,1,'张三'),"
         " ('O2','2026-03-03 09:00','P2','S2','E2',0,40,0,40,0,'张三')");
    exec("insert into JHOrderDetail (OrderNo, SerialNo, GoodsNo, Quantity, OrigPrice, Price, BuyAmount, TaxRate, TaxAmount,"
         " Amount, InStoreQty) values ('O1',1,'G1',100,2,2,200,0,0,200,0), ('O2',1,'G2',10,4,4,40,0,0,40,0)");
    exec("insert into XSOrder (OrderNo, OrderDate, ClientNo, StoreNo, EmployeeNo, SettleTypeFlag, SaleAmount, TaxAmount,"
         " Amount, CheckFlag, Operator) values ('SO1','2026-03-01 09:00','C1','S1','E1',0,300,0,300,1,'张三')");
    // D03 delivers 40 of these 60, which leaves 20 to be delivered.
    exec("insert into XSOrderDetail (OrderNo, SerialNo, GoodsNo, Quantity, OrigPrice, Price, SaleAmount, TaxRate,"
         " TaxAmount, Amount, OutStoreQty) values ('SO1',1,'G1',60,5,5,300,0,0,300,0)");
    exec("insert into JHReOrder (OrderNo, OrderDate, SupplierNo, StoreNo, BuyAmount, Amount, CheckFlag, Operator) values"
         " ('JR1','2026-03-04 09:00','P1','S1',15,15,1,'张三')");
    // R04 returns these five to the supplier in full, as D05 does for the client's return order
    // XR1.
    exec("insert into JHReOrderDetail (OrderNo, SerialNo, GoodsNo, Quantity, Price, BuyAmount, Amount, InStoreQty) values"
         " ('JR1',1,'G3',5,3,15,15,0)");
    exec("insert into XSReOrder (OrderNo, OrderDate, ClientNo, StoreNo, SaleAmount, Amount, CheckFlag, Operator) values"
         " ('XR1','2026-03-09 09:00','C2','S2',25,25,1,'张三')");
    exec("insert into XSReOrderDetail (OrderNo, SerialNo, GoodsNo, Quantity, Price, SaleAmount, Amount, OutStoreQty) values"
         " ('XR1',1,'G1',5,5,25,25,0)");

    // ---- February
    header("CKInitStore", "IS1", "2026-02-01", "S1");
    // The only stock document with prices of its own, as nothing has set a cost for its goods yet.
    // It comes to 10 × 6 = 60 and 40 × 1 = 40.
    stockLines("CKInitStore", "IS1", {{"G4", "10", "6"}, {"G6", "40", "1"}}, false);
    p.UpdateCKStock(QStringLiteral("IS1"), QStringLiteral("CKInitStore"), InOut::In, true, JX::Stock, Marks::Audit, kOperator);
    // Each goods keeps one purchase price before tax through all the receipts (G1 2, G2 4, G3 3,
    // G4 6, G6 1), so its average cost stays at that price and the expected figures are easy to
    // check. A receipt at another price would change the cost in the documents after it.
    goodsBill(true, "R01", "2026-02-03", "P1", "S1", "E2", 1, {{"G1", "100", "2", 13}, {"G2", "50", "4", 13}, {"G3", "40", "3"}});
    goodsBill(true, "R02", "2026-02-10", "P2", "S2", "E2", 1, {{"G1", "60", "2"}, {"G6", "30", "1"}});
    goodsBill(false, "D01", "2026-02-15", "C1", "S1", "E1", 1, {{"G1", "30", "5", 13}, {"G2", "10", "8"}});
    goodsBill(false, "D02", "2026-02-20", "C2", "S2", "E2", 1, {{"G1", "20", "5"}});
    // Pays 290 and adjusts 10 on R01, so 272 of its 572 stays open.
    payment(true, "PY1", "2026-02-25", "P1", 1, "A1", "300", {{"R01", {"290", "10"}}});
    // Collects 100 of the 249.5 that D01 comes to, tax included.
    payment(false, "SK1", "2026-02-26", "C1", 1, "A1", "100", {{"D01", {"100", "0"}}});

    // ---- March: goods
    goodsBill(true, "R03", "2026-03-02", "P1", "S1", "E2", 1, {{"G1", "50", "2", 0, "O1", 1}, {"G3", "10", "3"}});
    goodsBill(true, "R04", "2026-03-05", "P1", "S1", "E2", 2, {{"G3", "5", "3", 0, "JR1", 1}});
    goodsBill(true, "R05", "2026-03-06", "P3", "S1", nullptr, 1, {{"G4", "20", "6"}});
    // a receipt reversed in red: the red copy's negative lines net it out
    goodsBill(true, "R06", "2026-03-07", "P2", "S2", "E2", 1, {{"G2", "10", "4", 0, "O2", 1}});
    // The red copy turns the sign of the amounts and names the original in BillOrderNo; the total
    // of R06, 40, becomes -40. It is written as already audited because its postings are made by
    // hand below.
    exec("insert into CKJHCheck (OrderNo, OrderDate, SupplierNo, StoreNo, EmployeeNo, DepartmentNo, InOutTypeNo, RePayType,"
         " Amount, CKAmount, CollateType, PayAmount, AdjustAmount, CheckFlag, CheckMan, RedFlag, RedMan, Operator,"
         " BillOrderNo) select 'R06H', '2026-03-08 10:00', SupplierNo, StoreNo, EmployeeNo, DepartmentNo, InOutTypeNo,"
         " RePayType, -Amount, -CKAmount, 0, 0, 0, 1, '张三', 1, '张三', '张三', OrderNo from CKJHCheck where OrderNo='R06'");
    // Quantities and amounts are negated while the prices stay positive. The link to the order is
    // copied, so that the posting can take the ten pieces back from O2.
    exec("insert into CKJHCheckDetail (OrderNo, SerialNo, GoodsNo, Unit, Quantity, OrigPrice, DisCount, Price, BuyAmount,"
         " TaxRate, TaxAmount, Amount, CKPrice, CKAmount, RelatedOrderNo, OrderSerialNo) select 'R06H', SerialNo, GoodsNo,"
         " Unit, -Quantity, OrigPrice, DisCount, Price, -BuyAmount, TaxRate, -TaxAmount, -Amount, CKPrice, -CKAmount,"
         " RelatedOrderNo, OrderSerialNo from CKJHCheckDetail where OrderNo='R06'");
    exec("update CKJHCheck set HasRed=1 where OrderNo='R06'");
    {
        auto red = lines(QStringLiteral("CKJHCheckDetail"), "R06H");
        // The direction stays In because the quantity is already negative: bringing in -10 takes
        // the ten G2 out of S2 again. Adding -40 lowers the payable in the same way, whereas
        // Subtract would raise it.
        p.PostLinesStock(*red, QStringLiteral("S2"), InOut::In, true);
        p.UpdateOrderFinish(*red, 0, JX::Purchase, posting::OrderLine::Source);
        p.UpdateSupplierBalance(QStringLiteral("P2"), Balance::Payable, D("-40"), Sign::Add);
    }
    goodsBill(false, "D03", "2026-03-08", "C1", "S1", "E1", 1, {{"G1", "40", "5", 13, "SO1", 1}, {"G3", "10", "6", 13}});
    // A sale without an employee, to the client without a name; the department stays null as well.
    goodsBill(false, "D04", "2026-03-09", "C3", "S1", nullptr, 1, {{"G2", "3", "8"}});
    goodsBill(false, "D05", "2026-03-10", "C2", "S2", "E2", 2, {{"G1", "5", "5", 0, "XR1", 1}});
    goodsBill(false, "D06", "2026-03-12", "C2", "S1", "E2", 1, {{"G2", "5", "8"}, {"G4", "8", "10"}});
    // entered by the mobile client (its operator name): its summaries list them
    exec("update CKJHCheck set Operator='手机端用户' where OrderNo='R05'");
    // Changed only after the posting, so the bill itself was entered and audited under the usual
    // operator.
    exec("update CKXSCheck set Operator='手机端用户' where OrderNo='D04'");
    // drafts: listed by the document reports, counted nowhere else
    goodsBill(true, "R07", "2026-03-13", "P1", "S1", "E2", 1, {{"G1", "7", "2"}}, false);
    goodsBill(false, "D07", "2026-03-13", "C1", "S1", "E1", 1, {{"G1", "7", "5"}}, false);

    // ---- March: stock documents
    exec("insert into CKMove (OrderNo, OrderDate, OutStoreNo, InStoreNo, EmployeeNo, CheckFlag, Operator) values"
         " ('MV1','2026-03-11 10:00','S1','S2','E2',0,'张三')");
    stockLines("CKMove", "MV1", {{"G1", "10", nullptr}});
    // A transfer has its own price and amount beside the cost. Copying the cost into them moves
    // the goods without profit: 10 G1 at 2 make 20.
    exec("update CKMoveDetail set Price=CKPrice, Amount=CKAmount where OrderNo='MV1'");
    // The same document is posted twice, out of S1 and then into S2, so the firm's total of G1
    // does not change. Leaving out either call would lose or create ten pieces.
    p.UpdateCKStock(QStringLiteral("MV1"), QStringLiteral("CKMove"), InOut::Out, false, JX::MoveOut, Marks::Audit, kOperator);
    p.UpdateCKStock(QStringLiteral("MV1"), QStringLiteral("CKMove"), InOut::In, false, JX::MoveIn, Marks::Audit, kOperator);
    header("CKOtherInOut", "OT1", "2026-03-12", "S1");
    stockLines("CKOtherInOut", "OT1", {{"G6", "15", nullptr}});
    p.UpdateCKStock(QStringLiteral("OT1"), QStringLiteral("CKOtherInOut"), InOut::In, false, JX::Stock, Marks::Audit, kOperator);
    header("CKOtherInOut", "OT2", "2026-03-12", "S2");
    // The shared header does not set InOutFlag. The outgoing document needs the 1 to agree with
    // the InOut::Out it is posted with; OT1 keeps the column's default.
    exec("update CKOtherInOut set InOutFlag=1 where OrderNo='OT2'");
    stockLines("CKOtherInOut", "OT2", {{"G6", "5", nullptr}});
    p.UpdateCKStock(QStringLiteral("OT2"), QStringLiteral("CKOtherInOut"), InOut::Out, false, JX::Stock, Marks::Audit,
                    kOperator);
    // assembly: 5 gift boxes of 2 G1 and 1 G2 each, at the components' cost
    header("CKCombine", "CB1", "2026-03-13", "S1", "E2");
    // The product is in the header, not in the lines. Its 40 equals the cost of the components, 10
    // × 2 + 5 × 4.
    exec("update CKCombine set GoodsNo='G5', Quantity=5, CKPrice=8, CKAmount=40 where OrderNo='CB1'");
    stockLines("CKCombine", "CB1", {{"G1", "10", nullptr}, {"G2", "5", nullptr}});
    {
        Decimal left;
        // The boxes are no detail line, so their cost and stock are posted separately here, and
        // the components then leave S1 through their lines.
        p.UpdateCostPrice(QStringLiteral("G5"), InOut::In, posting::Qty(D("5")), posting::Price(D("8")));
        p.InOutCurrStock(QStringLiteral("G5"), QStringLiteral("S1"), D("5"), posting::NegIn::Allow, InOut::In, left);
        auto ls = lines(QStringLiteral("CKCombineDetail"), "CB1");
        p.PostLinesStock(*ls, QStringLiteral("S1"), InOut::Out, false);
        audited("CKCombine", "CB1");
    }
    // dismantling one box
    header("CKDepart", "DP1", "2026-03-14", "S1", "E2");
    // The reverse of the assembly: one box at 8 gives back two G1 at 2 and one G2 at 4.
    exec("update CKDepart set GoodsNo='G5', Quantity=1, CKPrice=8, CKAmount=8 where OrderNo='DP1'");
    stockLines("CKDepart", "DP1", {{"G1", "2", nullptr}, {"G2", "1", nullptr}});
    {
        Decimal left;
        // The box leaves stock and its parts come in through their lines. No cost is updated,
        // since the parts return at the cost they already have.
        p.InOutCurrStock(QStringLiteral("G5"), QStringLiteral("S1"), D("1"), posting::NegIn::Allow, InOut::Out, left);
        auto ls = lines(QStringLiteral("CKDepartDetail"), "DP1");
        p.PostLinesStock(*ls, QStringLiteral("S1"), InOut::In, false);
        audited("CKDepart", "DP1");
    }
    header("CKLose", "LS1", "2026-03-15", "S1");
    // Two G3 at their cost of 3, a loss of 6.
    stockLines("CKLose", "LS1", {{"G3", "2", nullptr}});
    p.UpdateCKStock(QStringLiteral("LS1"), QStringLiteral("CKLose"), InOut::Out, false, JX::Stock, Marks::Audit, kOperator);
    // stock-taking by sheet: 2 G2 missing, 1 G6 found
    header("CKCheck", "PD1", "2026-03-16", "S1");
    for (const auto &[goods, diff] : std::vector<std::pair<const char *, const char *>>{{"G2", "-2"}, {"G6", "1"}}) {
        // The book quantity is read from the stock that the documents so far have left: 50 - 10 -
        // 3 - 5 - 5 + 1 = 28 for G2 and 40 + 15 = 55 for G6. These figures follow by themselves
        // when an earlier document is changed.
        const Decimal book = Decimal::fromVariant(c.scalar(QStringLiteral("select Quantity from CKCurrStore where "
                                                                          "StoreNo='S1' and GoodsNo=$1"),
                                                           {S(goods)}))
                                 .value_or(Decimal());
        const Decimal q = D(diff);
        // The number comes from the highest line so far. On an empty sheet max() still returns one
        // row, with null, which coalesce turns into 0, so the first line gets 1.
        exec("insert into CKCheckDetail (OrderNo, SerialNo, GoodsNo, AccountQuantity, RealQuantity, Quantity, CKPrice,"
             " CKAmount) select 'PD1', coalesce(max(SerialNo),0)+1, $1, $2, $3, $4, $5, $6 from CKCheckDetail"
             " where OrderNo='PD1'",
             {S(goods), V(book), V(book + q), V(q), V(cost(goods)), V(Decimal::mul(q, cost(goods), 2))});
    }
    // Posted as incoming with signed differences: -2 takes the missing G2 out and 1 brings in the
    // G6 found.
    p.UpdateCKStock(QStringLiteral("PD1"), QStringLiteral("CKCheck"), InOut::In, false, JX::Stock, Marks::Audit, kOperator);
    // the whole stock-taking of S2: one G1 missing
    header("CKWholeCheck", "WC1", "2026-03-17", "S2");
    {
        // S2 holds 60 - 20 + 5 + 10 = 55 G1 by the books at this point, so the sheet counts 54.
        const Decimal book = Decimal::fromVariant(c.scalar(
                                 QStringLiteral("select Quantity from CKCurrStore where StoreNo='S2' and GoodsNo='G1'")))
                                 .value_or(Decimal());
        // Only the book and the counted quantity are worked out; the difference of -1 at a cost of
        // 2 is written as fixed figures and must agree with the posted cost of G1.
        exec("insert into CKWholeCheckDetail (OrderNo, SerialNo, GoodsNo, AccountQuantity, RealQuantity, Quantity,"
             " CKPrice, CKAmount) values ('WC1',1,'G1',$1,$2,-1,2,-2)",
             {V(book), V(book - D("1"))});
        auto ls = lines(QStringLiteral("CKWholeCheckDetail"), "WC1");
        p.PostLinesStock(*ls, QStringLiteral("S2"), InOut::In, false);
        audited("CKWholeCheck", "WC1");
    }

    // ---- March: production of gift boxes (order M1), material out and back, boxes in
    exec("insert into SCManuOrder (OrderNo, OrderDate, GoodsNo, Quantity, CheckFlag, Operator) values"
         " ('M1','2026-03-17 09:00','G5',2,1,'张三')");
    // Two boxes need four G1 and two G2; nothing has been taken for them yet.
    exec("insert into SCManuOrderDetail (OrderNo, SerialNo, GoodsNo, Quantity, TakeQuantity) values"
         " ('M1',1,'G1',4,0), ('M1',2,'G2',2,0)");
    header("SCTakeMaterial", "TL1", "2026-03-18", "S1");
    // One G1 more is taken than the order needs, so that TR1 has something to bring back: 5 - 1 =
    // 4.
    stockLines("SCTakeMaterial", "TL1", {{"G1", "5", nullptr, 0, "M1", 1}, {"G2", "2", nullptr, 0, "M1", 2}});
    {
        auto ls = lines(QStringLiteral("SCTakeMaterialDetail"), "TL1");
        p.PostLinesStock(*ls, QStringLiteral("S1"), InOut::Out, false);
        // The second argument is 1 when material is taken and 0 when it is returned, as in TR1
        // below; the lines carry positive quantities both times.
        p.UpdateManuFinish(*ls, 1);
        audited("SCTakeMaterial", "TL1");
    }
    header("SCReturnMaterial", "TR1", "2026-03-18", "S1");
    stockLines("SCReturnMaterial", "TR1", {{"G1", "1", nullptr, 0, "M1", 1}});
    {
        auto ls = lines(QStringLiteral("SCReturnMaterialDetail"), "TR1");
        p.PostLinesStock(*ls, QStringLiteral("S1"), InOut::In, false);
        p.UpdateManuFinish(*ls, 0);
        audited("SCReturnMaterial", "TR1");
    }
    header("SCInStoreOrder", "SI1", "2026-03-19", "S1");
    // ManuOrderNo ties the finished boxes to their order. With these two, G5 stands at 5 - 1 + 2 =
    // 6.
    exec("update SCInStoreOrder set GoodsNo='G5', Quantity=2, CKPrice=8, CKAmount=16, ManuOrderNo='M1' where OrderNo='SI1'");
    p.UpdateCKStock(QStringLiteral("SI1"), QStringLiteral("SCInStoreOrder"), InOut::In, true, JX::Stock, Marks::Audit,
                    kOperator);

    // ---- March: money
    expense(true, "FY1", "2026-03-05", "P1", "对方垫付", "X1", "30");
    expense(true, "FY2", "2026-03-06", "P2", "我方垫付", "X2", "12");
    expense(true, "FY3", "2026-03-07", "P3", "自营费用", "X3", "8");
    // The first expense bill on the sales side, so it too has two lines, 15 and 5, here both on
    // X2.
    expense(false, "FX1", "2026-03-08", "C1", "我方垫付", "X2", "20");
    expense(false, "FX2", "2026-03-09", "C2", "对方垫付", "X1", "6");
    expense(false, "FX3", "2026-03-10", "C3", "自营费用", "X3", "10");
    payment(true, "PY2", "2026-03-06", "P2", 2, "A2", "100");
    // Draws on the 100 that PY2 paid in advance and leaves 50, so it has to come after it.
    payment(true, "PY3", "2026-03-09", "P2", 3, "A2", "50", {{"R02", {"50", "0"}}});
    payment(true, "PY4", "2026-03-10", "P3", 4, "A1", "20");
    payment(true, "PY5", "2026-03-11", "P1", 5, "A1", "30");
    // Settles a receipt and an expense bill together. Its lines come to 100 + 30 = 130, and the
    // other 20 of the payment lowers the balance without settling any bill.
    payment(true, "PY6", "2026-03-12", "P1", 1, "A2", "150", {{"R03", {"100", "0"}}, {"FY1", {"30", "0"}}});
    payment(false, "SK2", "2026-03-06", "C2", 2, "A2", "60");
    // Uses 40 of the 60 that C2 paid in advance with SK2, against the 100 of D02.
    payment(false, "SK3", "2026-03-09", "C2", 3, "A2", "40", {{"D02", {"40", "0"}}});
    payment(false, "SK4", "2026-03-10", "C1", 4, "A1", "15");
    // As much as D04 comes to, 3 × 8 = 24, but no bill is named as settled.
    payment(false, "SK5", "2026-03-11", "C3", 5, "A1", "24");
    // The account receives 245 while the receivable falls by 250, the 5 of adjustment included.
    payment(false, "SK6", "2026-03-12", "C1", 1, "A2", "250", {{"D03", {"245", "5"}}});
    for (const auto &[table, no, account, item, amount, sign] :
         std::vector<std::tuple<const char *, const char *, const char *, const char *, const char *, Sign>>{
             {"CWExpense", "CE1", "A1", "X3", "100", Sign::Subtract}, {"CWInCome", "CI1", "A2", "I1", "50", Sign::Add}}) {
        // Other expenses and other income have the same columns, so one loop writes both; the sign
        // in the tuple decides whether the account loses or gains.
        exec(QStringLiteral("insert into %1 (OrderNo, OrderDate, RePayType, Amount, EmployeeNo, CheckFlag, Operator)"
                            " values ($1,'2026-03-15 10:00',$2,$3,'E1',0,'张三')")
                 .arg(QLatin1String(table)),
             {S(no), S(account), V(D(amount))});
        exec(QStringLiteral("insert into %1Detail (OrderNo, SerialNo, ExpenseNo, Amount) values ($1,1,$2,$3)")
                 .arg(QLatin1String(table)),
             {S(no), S(item), V(D(amount))});
        p.UpdateAccountBalance(QString::fromUtf8(account), sign, D(amount));
        audited(table, no);
    }
    exec("insert into CWBank (OrderNo, OrderDate, Amount, CheckFlag, Operator) values ('BK1','2026-03-16 10:00',500,0,'张三')");
    exec("insert into CWBankDetail (OrderNo, SerialNo, OutRePayType, InRePayType, Amount) values ('BK1',1,'A1','A2',500)");
    // A bank transfer takes from one account what it gives the other. With the account postings
    // made here, A1 goes from 5000 to 4204 and A2 from 20000 to 20605.
    p.UpdateAccountBalance(QStringLiteral("A1"), Sign::Subtract, D("500"));
    p.UpdateAccountBalance(QStringLiteral("A2"), Sign::Add, D("500"));
    audited("CWBank", "BK1");

    // ---- the front desk: a shop with a counter group, a cashier, two cards,
    // receipts of two days (one paid by card, one with a return line) and a
    // shift hand-over
    exec("insert into QTShop (ShopNo, ShopCode, ShopName, StoreNo) values ('Q1','01','一号店','S1')");
    exec("insert into QTShopTem (ShopTemNo, ShopTemCode, ShopTemName, ShopNo) values ('QM1','M01','食品柜','Q1')");
    // The employee already exists from the master data and is only attached to the shop and its
    // counter here.
    exec("update JBEmployee set QTEmployeeFlag=1, ShopNo='Q1', ShopTemNo='QM1' where EmployeeNo='E1'");
    exec("insert into QTCashier (CashierNo, CashierCode, CashierName, ShopNo, SysFlag) values ('QK1','K01','收银甲','Q1',0)");
    // The card's balance and sales totals are fixed figures, not worked out from the receipts
    // below.
    exec("insert into QTCards (CardNo, CardsCode, HolderNAme, CardType, SalesType, Amount, TotalSaleCount,"
         " TotalSaleAmount, StopFlag) values ('QC1','V001','王一','储值卡','会员价消费',80,2,120,0),"
         " ('QC2','V002','王二','普通会员卡','累计积分折扣',0,0,0,0)");
    // QT1 comes to 25, less 0.5 of adjustment, and its 24.5 is taken from the card; QT2 gives 5
    // back in cash. Receipts are inserted without any posting, so they change neither the stock
    // nor the accounts used above.
    exec("insert into QTSaleORder (OrderNo, OrderDate, StoreNo, ShopNo, CashierNo, EmployeeNo, CardCode, Amount,"
         " RealAmount, AdjustAmount, CashAmount, CardAmount, TotalFlag, Operator) values"
         " ('QT1','2026-03-05 11:00','S1','Q1','QK1','E1','V001',25,24.5,0.5,0,24.5,0,'收银甲'),"
         " ('QT2','2026-03-06 15:00','S1','Q1','QK1','E1',null,-5,-5,0,-5,0,0,'收银甲')");
    // The lines add up to their receipts: 15 + 10 = 25 for QT1 and -5 for the one returned piece
    // of QT2.
    exec("insert into QTSaleORderDetail (OrderNo, SerialNo, GoodsNo, Quantity, Price, Discount, DisAmount, Amount)"
         " values ('QT1',1,'G1',3,5,100,0,15), ('QT1',2,'G2',2,5,100,0,10), ('QT2',1,'G1',-1,5,100,0,-5)");
    // The cash box balances: 100 at the start plus 20 of sales less 50 taken out leaves 70.
    exec("insert into QTOnOverORder (OrderNo, ShopNo, CashierNo, OnTime, OverTime, OnBoxAmount, SaleAmount, GetAmount,"
         " OverAmount, CashAmount) values ('QH1','Q1','QK1','2026-03-05 08:00','2026-03-05 20:00',100,20,50,70,20)");

    // ---- client relations: a sales chance and two visits
    exec("insert into KHSaleChance (SaleChanceNo, ClientNo, Theme, PreDate, PreAmount, CreateDate, DiffAmount, FinishFlag)"
         " values ('SC1','C1','礼盒订购','2026-03-30',800,'2026-03-03',40,0)");
    // Fifty boxes cost 400, list at 800 and are offered at 50 × 15.2 = 760; the difference of 40
    // is repeated in the header and must match it.
    exec("insert into KHSaleChanceDetail (SaleChanceNo, GoodsNo, CPrice, Quantity, CAmount, WePrice, WeAmount, ClientPrice,"
         " ClientAmount, DiffAmount) values ('SC1','G5',8,50,400,16,800,15.2,760,40)");
    exec("insert into KHInterview (InteviewNo, ClientNo, InterviewDate, InterviewContent) values"
         " ('V1','C1','2026-03-04','回访礼盒需求'), ('V2','C2','2026-03-14','回访退货原因')");
}

} // namespace

// Wipes the firm's tables before filling them, so call it only on a test database. The test
// fixture calls it once per program, and tests that change these rows change them for the tests
// after them.
void Load(qdb::Connection &c)
{
    Firm f(c);
    f.baseData();
    f.bills();
}

} // namespace firm
