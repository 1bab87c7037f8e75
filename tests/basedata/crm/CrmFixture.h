#pragma once
// The client-relations tests: the base-data fixture with no client-relations
// records, two clients of one type, the operators 001 (administrator), 002
// 张三 and 003 李四 (003 stopped) and 004 王五, the salesmen's rights to the
// client-relations windows, and helpers that fill a record editor's boxes as
// an operator does.
#include "tests/basedata/forms/BaseDataFixture.h"

#include "basedata/crm/CodeTables.h"
#include "platform/ui/DataControls.h"

class CrmTest : public EditorTest {
protected:
    void SetUp() override
    {
        if (!DMFM.PADOConnetion1.isOpen())
            DMFM.PADOConnetion1.open(testdb::params());
        deleteRecords();
        EditorTest::SetUp();
        exec("delete from JBUser where UserNo in ('003','004')");
        exec("insert into JBUser (UserNo, UserCode, UserName, Password, StopFlag, SystemFlag) values"
             " ('003','li','李四','',1,0), ('004','wang','王五','',0,0)");
        // the salesmen may open the client-relations windows
        exec("insert into XTSysRight (RightTypeNo, RightTypeName, AsRightName, SysFlag) values"
             " (9200, '浏览', 'bView', 1) on conflict do nothing");
        exec("delete from XTOPRight where UserNo in ('002','004')");
        exec("insert into XTOPRight (UserNo, ModuleId, RightTypeNo) select u.no, m.ModuleId, 9200"
             " from (values ('002'), ('004')) u (no), XTModule m where m.GroupNo=2007");
        exec("insert into JBClientType (TypeNo, TypeCode, TypeName, ParentNo, AutoCode) values"
             " ('10010001','01','华东','0','10010001')");
        exec("insert into JBClient (ClientNo, ClientCode, ClientName, TypeNo, StopFlag) values"
             " ('K1','0001','甲商行','10010001',0), ('K2','0002','乙公司','10010001',0)");
        // the code tables come with the set and the tests add to them: each
        // test gives them back as it found them (new keys count from its rows)
        for (const CodePageDef &p : CodePages())
            exec(QStringLiteral("drop table if exists kept_%1; create temporary table kept_%1 as select * from %1").arg(p.table));
    }
    void TearDown() override
    {
        // the records first: they name the codes
        deleteRecords();
        for (const CodePageDef &p : CodePages())
            exec(QStringLiteral("delete from %1 t where not exists (select 1 from kept_%1 k where row(k.*) is not distinct from row(t.*));"
                                " insert into %1 select * from kept_%1 k where not exists"
                                " (select 1 from %1 t where row(k.*) is not distinct from row(t.*));"
                                " drop table kept_%1")
                     .arg(p.table));
        EditorTest::TearDown();
    }
    static void deleteRecords()
    {
        for (const char *table : {"KHSaleChanceDetail", "KHSaleChance", "KHContact", "KHServer", "KHInterview",
                                  "KHCompact", "KHStop", "KHOPChange", "KHContactMan"})
            DMFM.PADOConnetion1.execute(QStringLiteral("delete from ") + QLatin1String(table));
    }

    // The control a record editor's layout names for a column.
    static QWidget *control(QWidget &form, const QString &field)
    {
        QWidget *w = qui::layoutControl(&form, field);
        EXPECT_NE(w, nullptr) << field.toStdString();
        return w;
    }
    // Fills a column's box as an operator does: a pick list takes its first
    // entry, a date today, a text box or memo the text.
    static void fill(QWidget &form, const QString &field, const QString &text = QStringLiteral("内容"))
    {
        QWidget *w = control(form, field);
        if (!w)
            return;
        if (auto *box = qobject_cast<qui::DBLookupComboBox *>(w)) {
            ASSERT_GT(box->count(), 0) << field.toStdString();
            box->setCurrentIndex(0);
            Q_EMIT box->activated(0);
        } else if (auto *memo = qobject_cast<qui::DBMemo *>(w)) {
            memo->setFocus();
            memo->setPlainText(text);
        } else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            edit->setFocus();
            edit->selectAll();
            QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, text);
            QApplication::sendEvent(edit, &key);
        } else {
            ADD_FAILURE() << "no way to fill " << field.toStdString();
        }
    }
    static QStringList column(const QString &sql, const QVariantList &params = {})
    {
        QStringList out;
        const qdb::Result r = db().query(sql, params);
        for (int i = 0; i < r.rowCount(); ++i)
            out << r.value(i, 0).toString();
        return out;
    }
};
