#include "shell/forms/RootSelect.h"
#include "ui_TfrmSelect.h"

#include "platform/ui/DBGrid.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/forms/DataChanges.h"
#include "shell/forms/FormServices.h"
#include "shell/forms/RootSet.h"
#include "shell/framework/ModuleMeta.h"
#include "shell/framework/Rights.h"
#include "shell/menu/MenuTable.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>

#include <algorithm>

namespace {

const QString kPinyinKind = QStringLiteral("拼音码");

// " and (c1 matches t1 Or c2 matches t2 ...)" over the given columns, each
// with its own search text (SearchCondition): empty when no text is left.
// shortest: the length of the shortest text searched for (-1: none).
QString anyContains(const QList<std::pair<QString, QString>> &columns, QVariantList &params, int &shortest)
{
    QStringList parts;
    shortest = -1;
    for (const auto &[column, text] : columns) {
        const QString c = FormServices::SearchCondition({column}, text, params);
        if (c.isEmpty())
            continue;
        parts << c;
        const int n = int(text.trimmed().size());
        shortest = shortest < 0 ? n : std::min(shortest, n);
    }
    return parts.isEmpty() ? QString()
                           : QStringLiteral(" and (") + parts.join(QStringLiteral(" Or ")) + QStringLiteral(")");
}

} // namespace

TfrmSelect::TfrmSelect(const QString &name, QWidget *owner)
    : TfrmRootDialog(name, owner), m_ui(std::make_unique<Ui::TfrmSelect>())
{
    m_ui->setupUi(this);
    Panel1 = m_ui->Panel1;
    Panel2 = m_ui->Panel2;
    Panel3 = m_ui->Panel3;
    Panel4 = m_ui->Panel4;
    suiCodeWhere = m_ui->suiCodeWhere;
    suicmbSelectType = m_ui->suicmbSelectType;
    siobtQuery = m_ui->siobtQuery;
    suibtSelect = m_ui->suibtSelect;
    suibtEdit = m_ui->suibtEdit;
    suibtAdd = m_ui->suibtAdd;
    suibtQuit = m_ui->suibtQuit;
    lblHint = m_ui->lblHint;
    lblFound = m_ui->lblFound;
    suiTreeSelect = m_ui->suiTreeSelect;
    dbgSelect = m_ui->dbgSelect;
    m_ui->Splitter1->setStretchFactor(1, 1);
    m_ui->Splitter1->setSizes({170, 580});
    suicmbSelectType->setCurrentIndex(0);

    dtsSelect = new qdb::DataSet(&DMFM.PADOConnetion1, this);
    dtsSelect->setObjectName(QStringLiteral("dtsSelect"));
    dbgSelect->setSelectionMode(QAbstractItemView::SingleSelection);
    popGrid = FormServices::SetUpListGrid(
        *this, dbgSelect, dtsSelect, [this] { return strMDataSQL; }, QStringLiteral("N2"), QStringLiteral("保存界面"),
        QStringLiteral("N3"));

    connect(siobtQuery, &QPushButton::clicked, this, &TfrmSelect::siobtQueryClick);
    connect(suibtSelect, &QPushButton::clicked, this, [this] { suibtSelectClick(); });
    connect(suibtQuit, &QPushButton::clicked, this, &TfrmSelect::suibtQuitClick);
    connect(suibtAdd, &QPushButton::clicked, this, &TfrmSelect::bAddExecute);
    connect(suibtEdit, &QPushButton::clicked, this, &TfrmSelect::bEditExecute);
    connect(dbgSelect, &QAbstractItemView::doubleClicked, this, [this] { suibtSelectClick(); });
    connect(suiTreeSelect, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item) { suiTreeSelectClick(item); });
    // rows changed in another window of this workstation (a type added through
    // the picker's own editor ...): read them again
    connect(&DataChanges::instance(), &DataChanges::changed, this, [this](const QString &table, QObject *source) {
        if (source && source == frmSRootSet) // "新增" and "修改" read again themselves
            return;
        if (!strSelectSQL.isEmpty() && DataChanges::sameTable(table, GetSqlTableName(strSelectSQL)) &&
            dtsSelect->active())
            dtsSelect->requery();
        if (DataChanges::sameTable(table, strTypeTableName))
            ReloadTree();
    });
}

TfrmSelect::~TfrmSelect() = default;

void TfrmSelect::AddPinyinSearchKind()
{
    if (ProAndFunc::PinyinFlag != 0 && suicmbSelectType->findText(kPinyinKind) < 0)
        suicmbSelectType->addItem(kPinyinKind);
}

bool TfrmSelect::pinyinSearch() const
{
    return ProAndFunc::PinyinFlag != 0 && suicmbSelectType->count() > 2 && suicmbSelectType->itemText(2) == kPinyinKind;
}

void TfrmSelect::IniRight() { OpNoViewRight = false; }

std::vector<qdb::Connection::Statement> TfrmSelect::ReadsAhead() const
{
    std::vector<qdb::Connection::Statement> reads = FormServices::SearchReadsAhead();
    // the type tree, which the pickers load as they show
    if (!strTypeTableName.isEmpty()) {
        try {
            reads.push_back(TypeTreeRead(typeTreeSource()));
        } catch (const qdb::DbError &) {
            // told when the tree is loaded
        }
    }
    return reads;
}

void TfrmSelect::FormShow()
{
    // no input method, no rights, no log: only the set-up (and what the
    // searches read once a session, read with it)
    IniForm();
    FormServices::TakeSearchReadsAhead();
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect r(QPoint(), size());
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
    dbgSelect->setFocus();
}

void TfrmSelect::IniForm()
{
    TfrmRootDialog::IniForm();
    strSelectSQL = GetModuleSQL(strMDataSQL);
    if (strSelectSQL.isEmpty())
        return;
    if (strTableKey.isEmpty())
        strTableKey = GetModuleKeyField(strMDataSQL);
    if (strWhereSelect.isEmpty())
        strWhereSelect = QStringLiteral(" 1=1");
    strSelectSQL = FormServices::FormatSQL(strSelectSQL, strWhereSelect);
    // the conditions below are appended with " and (": a text without a WHERE
    // clause gets one
    static const QRegularExpression where(QStringLiteral("\\bwhere\\b"), QRegularExpression::CaseInsensitiveOption);
    if (!strSelectSQL.contains(where))
        strSelectSQL += QStringLiteral(" where 1=1 ");

    // the texts the opener typed, by the one rule of search texts
    const QString c = strCodeFieldValue.trimmed();
    const QString n = strNameFieldValue.trimmed();
    const bool pinyin = pinyinSearch();
    QList<std::pair<QString, QString>> columns;
    if (!c.isEmpty() && !n.isEmpty()) {
        columns = {{strCodeFieldName, c}, {strNameFieldName, n}};
        if (pinyin)
            columns.push_back({QStringLiteral("PinyinCode"), n});
        suiCodeWhere->setText(c);
        suicmbSelectType->setCurrentIndex(0);
    } else if (!c.isEmpty()) {
        columns = {{strCodeFieldName, c}};
        if (pinyin)
            columns.push_back({QStringLiteral("PinyinCode"), c});
        suiCodeWhere->setText(c);
        suicmbSelectType->setCurrentIndex(0);
    } else if (!n.isEmpty()) {
        columns = {{strNameFieldName, n}};
        if (pinyin)
            columns.push_back({QStringLiteral("PinyinCode"), n});
        suiCodeWhere->setText(n);
        suicmbSelectType->setCurrentIndex(1);
    } else {
        suiCodeWhere->clear();
        suicmbSelectType->setCurrentIndex(0);
    }
    QVariantList params;
    int shortest;
    const QString extra = anyContains(columns, params, shortest);
    OpenSelect(extra, params, shortest);
    if (!columns.isEmpty() && dtsSelect->active() && dtsSelect->isEmpty())
        lblFound->setText(foundNowhere(suiCodeWhere->text().trimmed()));
    initDbGrid(dbgSelect, strMDataSQL);
    blnSelect = false;
}

bool TfrmSelect::openedOnText() const
{
    return !strCodeFieldValue.trimmed().isEmpty() || !strNameFieldValue.trimmed().isEmpty();
}

QString TfrmSelect::foundNowhere(const QString &typed) const
{
    return QStringLiteral("编号、名称%1中都没有“%2”").arg(pinyinSearch() ? QStringLiteral("和拼音码") : QString(), typed);
}

void TfrmSelect::OpenSelect(const QString &extra, const QVariantList &params, int fragment)
{
    if (strSelectSQL.isEmpty())
        return;
    // a list empty without a search text says where its records are made
    const auto told = qScopeGuard([this, searched = fragment >= 0] {
        const QString where = MenuPath(strRightModuleNo);
        const QString hint = where.isEmpty() ? QString() : QStringLiteral("列表为空：可在“%1”中添加").arg(where);
        if (!searched && dtsSelect->active() && dtsSelect->isEmpty())
            lblFound->setText(hint);
        else if (!hint.isEmpty() && lblFound->text() == hint)
            lblFound->clear();
    });
    dtsSelect->close();
    dtsSelect->setConnection(&DMFM.PADOConnetion1);
    if (strTableKey.isEmpty()) {
        dtsSelect->open(strSelectSQL + extra, params);
        return;
    }
    dtsSelect->setUpdateTable(GetSqlTableName(strSelectSQL), {strTableKey}); // requeries keep the row
    // A fragment of three characters or more is found through the trigram
    // indexes: its rows come whole, at once. Otherwise the rows come in pages
    // in the order of the key, the rest as the operator scrolls: the whole
    // list, or the rows of a fragment of one or two characters. Where the
    // condition asks the index of characters and pairs (P_Grams: codes, names
    // and pinyin codes of goods, clients and suppliers) the server chooses
    // between that index and the key; elsewhere no index serves it and the
    // key is walked, so that the first screen is on the screen as soon as it
    // is found. A text whose key cannot order its rows (a column the text
    // names twice) opens whole.
    if (fragment >= 3) {
        dtsSelect->open(strSelectSQL + extra, params);
        return;
    }
    try {
        if (fragment > 0)
            dtsSelect->openPaged(strSelectSQL + extra, params, strTableKey, 30, 200,
                                 !extra.contains(QLatin1String("P_Grams(")));
        else
            dtsSelect->openPaged(strSelectSQL + extra, params, strTableKey);
    } catch (const qdb::DbError &) {
        if (DMFM.PADOConnetion1.inTransaction())
            throw;
        dtsSelect->open(strSelectSQL + extra, params);
    }
}

void TfrmSelect::siobtQueryClick()
{
    const QString v = suiCodeWhere->text();
    QList<std::pair<QString, QString>> columns;
    switch (suicmbSelectType->currentIndex()) {
    case 0:
        columns = {{strCodeFieldName, v}};
        break;
    case 1:
        columns = {{strNameFieldName, v}};
        break;
    case 2:
        if (pinyinSearch()) {
            columns = {{QStringLiteral("PinyinCode"), v}};
            break;
        }
        [[fallthrough]];
    default:
        columns = {{strCodeFieldName, v}, {strNameFieldName, v}};
        break;
    }
    QVariantList params;
    int shortest;
    const QString extra = anyContains(columns, params, shortest);
    OpenSelect(extra, params, shortest);
    lblFound->clear();
    // a text that no code holds is looked for in the names, then in the pinyin
    // codes, and the status line says where it was found
    const QString typed = v.trimmed();
    if (suicmbSelectType->currentIndex() != 0 || typed.isEmpty() || !dtsSelect->active() || !dtsSelect->isEmpty())
        return;
    QList<std::pair<QString, QString>> others{{strNameFieldName, QStringLiteral("名称")}};
    if (pinyinSearch())
        others.push_back({QStringLiteral("PinyinCode"), QStringLiteral("拼音码")});
    for (const auto &[column, caption] : others) {
        QVariantList p;
        int s;
        OpenSelect(anyContains({{column, v}}, p, s), p, s);
        if (dtsSelect->active() && !dtsSelect->isEmpty()) {
            lblFound->setText(QStringLiteral("编号中没有“%1”，以下是%2中含有它的").arg(typed, caption));
            return;
        }
    }
    lblFound->setText(foundNowhere(typed));
}

void TfrmSelect::suiTreeSelectClick(QTreeWidgetItem *item)
{
    if (!item)
        return;
    QVariantList params;
    const QString condition = TypeTreeCondition(item, params);
    OpenSelect(QStringLiteral(" And ") + condition, params);
}

bool TfrmSelect::pickCurrentRow()
{
    if (!dtsSelect->active() || dtsSelect->isEmpty())
        return false;
    auto text = [this](const QString &field) {
        const qdb::Field *f = field.isEmpty() ? nullptr : dtsSelect->findField(field);
        return f ? f->asString() : QString();
    };
    returnKeyValue = text(strTableKey);
    returnCodeValue = text(strCodeFieldName);
    returnNameValue = text(strNameFieldName);
    blnSelect = true;
    return true;
}

void TfrmSelect::suibtSelectClick()
{
    if (pickCurrentRow())
        setModalResult(1);
}

void TfrmSelect::dbgSelectEnter() { suibtSelectClick(); }

void TfrmSelect::suibtQuitClick() { Close(); }

bool TfrmSelect::FormKeyDown(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        QWidget *focus = focusWidget();
        if (focus && (focus == dbgSelect || dbgSelect->isAncestorOf(focus))) {
            dbgSelectEnter();
            return true;
        }
        if (focus == suiCodeWhere) {
            siobtQuery->click();
            return true;
        }
    }
    return TfrmRootDialog::FormKeyDown(e);
}

// ---------------------------------------------------------------- add and edit

QVariantMap SwitchesRequiredBy(const QString &condition)
{
    static const QRegularExpression anyOr(QStringLiteral("\\bor\\b"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression term(
        QStringLiteral("(?<![\\w.<>!])(?:[A-Za-z_]\\w*\\.)?([A-Za-z_]\\w*Flag)\\s*=\\s*(-?\\d+)(?![\\w.])"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression literal(QStringLiteral("'[^']*'"));
    QVariantMap out;
    // what stands in quotes is a value, not a term
    const QString terms = QString(condition).remove(literal);
    if (terms.contains(anyOr))
        return out;
    for (auto it = term.globalMatch(terms); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out.insert(m.captured(1), m.captured(2).toInt());
    }
    return out;
}

void TfrmSelect::runEditor(int mode, const QString &keyValue)
{
    TfrmRootSet &ed = *frmSRootSet;
    ed.strTableName = GetSqlTableName(strSelectSQL);
    ed.strTableKey = strTableKey;
    ed.strKeyValue = keyValue;
    const QString cond = mode == 1 ? QStringLiteral("1=2") : QStringLiteral("1=1");
    const QString editText = AddEditSQL.isEmpty() ? QString() : GetModuleSQL(AddEditSQL);
    ed.strBaseSQL = editText.isEmpty() ? strSelectSQL : FormServices::FormatSQL(editText, cond);
    ed.strTypeNOValue.clear();
    ed.strTypeNameValue.clear();
    // a new record is one the picker lists
    ed.presetValues = mode == 1 ? SwitchesRequiredBy(strWhereSelect) : QVariantMap();
    ed.intEdit = mode;
    FormServices::RunModal(ed);
}

void TfrmSelect::bAddExecute()
{
    if (!HasModuleRight(ProAndFunc::UserNo, strRightModuleNo, QStringLiteral("bAdd"))) {
        ShowInfo(QStringLiteral("对不起，你没有权限使用该功能！"));
        return;
    }
    if (ProAndFunc::OrgDptNo.isEmpty()) {
        ShowInfo(QStringLiteral("请在本单位信息中设置机构标志号！"));
        return;
    }
    if (!frmSRootSet || strSelectSQL.isEmpty())
        return;
    runEditor(1, QString());
    if (!dtsSelect->active())
        return;
    dtsSelect->requery();
    // on the record just added
    const qdb::DataSet &added = *frmSRootSet->dtsBaseInfo;
    if (added.active() && !added.isEmpty() && added.findField(strTableKey) && !added.value(strTableKey).isNull())
        dtsSelect->locate(strTableKey, added.value(strTableKey));
}

void TfrmSelect::bEditExecute()
{
    if (!HasModuleRight(ProAndFunc::UserNo, strRightModuleNo, QStringLiteral("bEdit"))) {
        ShowInfo(QStringLiteral("对不起，你没有权限使用该功能！"));
        return;
    }
    if (!frmSRootSet || !dtsSelect->active() || dtsSelect->isEmpty())
        return;
    qdb::Field *key = dtsSelect->findField(strTableKey);
    if (!key || key->isNull())
        return;
    if (qdb::Field *sys = dtsSelect->findField(QStringLiteral("SysFlag"));
        sys && !sys->isNull() && sys->asInteger() == 1) {
        ShowError(QStringLiteral("系统默认，不能修改"));
        return;
    }
    const QVariant keyValue = key->value();
    runEditor(2, key->asString());
    if (dtsSelect->active()) {
        dtsSelect->requery();
        dtsSelect->locate(strTableKey, keyValue);
    }
}

// ---------------------------------------------------------------- columns and tree

TypeTreeSource TfrmSelect::typeTreeSource() const
{
    return {strTypeTableName, strBTypeNo, strBTypeName, strParentFieldName};
}
