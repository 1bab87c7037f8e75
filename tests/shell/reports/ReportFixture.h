#pragma once
// The report bases' tests: a fixture firm (goods of a small type tree, two stores,
// sales deliveries of two operators over two months), the test reports'
// metadata, the server's clock fixed on a Wednesday.
#include "platform/db/DataSet.h"
#include "platform/ui/DBGrid.h"
#include "shell/forms/FilterCondition.h"
#include "shell/forms/FormServices.h"
#include "shell/forms/RootReport.h"
#include "tests/shell/reports/ReportWindowTest.h"
#include "tests/shell/reports/TestReports.h"

#include <QMdiSubWindow>
#include <map>

// The report bases' own: the test reports' metadata on a small firm, the
// server's clock on a Wednesday.
class ReportTest : public ReportWindowTest {
protected:
    void SetUp() override
    {
        ReportWindowTest::SetUp();
        testrep::InstallReportRows();
        LoadFixtureFirm();
        SetServerDate(QStringLiteral("2026-03-04 10:00:00")); // a Wednesday
        testrep::TfrmTestDoc::made = 0;
    }

    // The goods codes of the report's rows and each one's quantity.
    static QStringList sales(TfrmRootReport *r)
    {
        QStringList out;
        qdb::DataSet &ds = *r->dtsReport;
        for (int i = 0; i < ds.recordCount(); ++i)
            out << ds.valueAt(i, ds.fieldIndex(QStringLiteral("GoodsCode"))).toString() + QLatin1Char(':') +
                       qdb::Decimal::fromVariant(ds.valueAt(i, ds.fieldIndex(QStringLiteral("Quantity"))))->toPlainString();
        return out;
    }

    // Goods 苏打饼 (type 食品), 夹心饼 (饼干, below 食品), 可乐 (饮料); sales
    // deliveries of 甲 in February and March, one of 乙 in March, a return.
    static void LoadFixtureFirm()
    {
        // the bills first: base data in use cannot be deleted
        testdb::emptyTables(DMFM.PADOConnetion1, {"CKXSCheckDetail", "CKXSCheck", "CKJHCheck", "JHOrder", "QTSaleORder",
                                                  "XSReceive", "CKCurrStore", "JBGoods", "JBGoodsType", "JBStore",
                                                  "JBClient", "JBSupplier"});
        exec("insert into JBGoodsType (GoodsTypeNo, GoodsTypeCode, GoodsTypeName, ParentNo, AutoCode) values"
             " ('10010001','01','食品','0','10010001'),"
             " ('10010002','0101','饼干','10010001','1001000110010002'),"
             " ('10010003','02','饮料','0','10010003')");
        exec("insert into JBGoods (GoodsNo, GoodsCode, GoodsName, GoodsTypeNo, StopFlag) values"
             " ('G1','G1','苏打饼','10010001',0), ('G2','G2','夹心饼','10010002',0), ('G3','G3','可乐','10010003',0)");
        exec("insert into JBStore (StoreNo, StoreCode, StoreName, StopFlag) values"
             " ('S01','01','一号仓',0), ('S02','02','二号仓',0)");
        exec("insert into CKXSCheck (OrderNo, OrderDate, Operator, InOutTypeNo, StoreNo, CheckFlag, Amount) values"
             " ('X1','2026-03-02 09:00','甲',1,'S01',1,15.15),"
             " ('X2','2026-03-31 23:30','甲',1,'S01',0,18.45),"
             " ('X3','2026-03-10 11:00','乙',1,'S02',1,38.05),"
             " ('X4','2026-02-27 15:00','甲',1,'S01',1,20.20),"
             " ('R1','2026-03-05 08:00','甲',2,'S01',0,5.05)");
        exec("insert into CKXSCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, Amount) values"
             " ('X1',1,'G1',2,10.10), ('X1',2,'G2',1,5.05),"
             " ('X2',1,'G1',3,15.15), ('X2',2,'G3',1,3.30),"
             " ('X3',1,'G3',10,33.00), ('X3',2,'G1',1,5.05),"
             " ('X4',1,'G2',4,20.20),"
             " ('R1',1,'G2',1,5.05)");
    }

};
