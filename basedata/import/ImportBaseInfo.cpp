/*
 * Leads the operator through a wizard that imports a table from an Excel file, an Access file or
 * another PostgreSQL database as base data of one kind. Page 0 picks the source type, pages 1 to 3
 * gather what is needed to open it, and page 4 pairs source columns with target fields and runs
 * the import. The pairs live in dtsMapping; the grid is a view of it, rebuilt after each
 * remapping. A run needs an open m_source, a known m_target and a chosen source table, so
 * StartImport returns an empty result until all three are there.
 */
#include "basedata/import/ImportBaseInfo.h"

#include "shell/core/Messages.h"
#include "shell/forms/FormServices.h"
#include "shell/menu/FormRegistry.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Builds a line edit that carries its object name, so it can be found by name as well as through
// the member pointer. The name is read as Latin-1, so keep it plain ASCII.
QLineEdit *edit(QWidget *parent, const char *name, const QString &text = QString())
{
    auto *e = new QLineEdit(text, parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

QPushButton *button(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// A path box with its "......." button asking for a file of filter.
QWidget *pathRow(QWidget *parent, QLineEdit *box, const QString &title, const QString &filter)
{
    // Adding the box to this layout moves it from the page into the row widget, so the caller puts
    // the returned row into its form, not the box.
    auto *row = new QWidget(parent);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(box, 1);
    auto *b = new QPushButton(QStringLiteral("......."), row);
    h->addWidget(b);
    // The box is the context object of the connection, so the lambda stops being called once the
    // box is destroyed and never uses a dangling pointer.
    QObject::connect(b, &QPushButton::clicked, box, [box, title, filter] {
        const QString f = FormServices::AskOpenFileName(box->window(), title, filter);
        // An empty answer means no file was picked, and the path already typed stays.
        if (!f.isEmpty())
            box->setText(f);
    });
    return row;
}

} // namespace

TfrmImportBaseInfo::TfrmImportBaseInfo(QWidget *owner) : TfrmRootSui(QStringLiteral("frmImportBaseInfo"), owner)
{
    setWindowTitle(QStringLiteral("基础资料导入"));
    resize(720, 560);
    auto *main = new QVBoxLayout(this);
    // The order in which pages are added below fixes their numbers. NextPage and connectSource
    // address them as 0 to 4, so a page inserted in between means changing both.
    PageControl1 = new QStackedWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    main->addWidget(PageControl1, 1);

    // page 0: the source
    auto *p0 = new QWidget(PageControl1);
    auto *v0 = new QVBoxLayout(p0);
    v0->addWidget(new QLabel(QStringLiteral("选择数据源"), p0));
    auto *group = new QGroupBox(QStringLiteral("选择数据源类型"), p0);
    auto *g = new QVBoxLayout(group);
    rbExcel = new QRadioButton(QStringLiteral("Excel 表格"), group);
    rbAccess = new QRadioButton(QStringLiteral("Access 数据库"), group);
    rbServer = new QRadioButton(QStringLiteral("SQL Server 数据库"), group);
    rbExcel->setObjectName(QStringLiteral("rbExcel"));
    rbAccess->setObjectName(QStringLiteral("rbAccess"));
    rbServer->setObjectName(QStringLiteral("rbServer"));
    rbServer->setToolTip(QStringLiteral("另一个 PostgreSQL 数据库"));
    for (QRadioButton *r : {rbExcel, rbAccess, rbServer})
        g->addWidget(r);
    // One button has to be checked from the start, because NextPage treats "neither Excel nor
    // Access" as the server page.
    rbExcel->setChecked(true);
    v0->addWidget(group);
    v0->addStretch(1);
    PageControl1->addWidget(p0);

    // page 1: Excel
    auto *p1 = new QWidget(PageControl1);
    auto *f1 = new QFormLayout(p1);
    f1->addRow(new QLabel(QStringLiteral("从Excel导入"), p1));
    edtExcelFile = edit(p1, "edtExcelFile");
    f1->addRow(QStringLiteral("文件名："), pathRow(p1, edtExcelFile, QStringLiteral("选择Excel文件"),
                                                  QStringLiteral("Excel 97-2003 (*.xls)|*.xls")));
    PageControl1->addWidget(p1);

    // page 2: Access
    auto *p2 = new QWidget(PageControl1);
    auto *f2 = new QFormLayout(p2);
    f2->addRow(new QLabel(QStringLiteral("从Access导入"), p2));
    edtAccessFile = edit(p2, "edtAccessFile");
    f2->addRow(QStringLiteral("文件名："), pathRow(p2, edtAccessFile, QStringLiteral("选择Access文件"),
                                                  QStringLiteral("Access (*.mdb)|*.mdb")));
    edtAccessPassword = edit(p2, "edtAccessPassword");
    edtAccessPassword->setEchoMode(QLineEdit::Password);
    edtAccessPassword->setToolTip(QStringLiteral("读取 Access 文件时不校验数据库密码"));
    f2->addRow(QStringLiteral("密码："), edtAccessPassword);
    PageControl1->addWidget(p2);

    // page 3: another database
    auto *p3 = new QWidget(PageControl1);
    auto *f3 = new QFormLayout(p3);
    f3->addRow(new QLabel(QStringLiteral("从SQL Server 导入"), p3));
    edtServer = edit(p3, "edtServer", QStringLiteral("."));
    edtUser = edit(p3, "edtUser", QStringLiteral("sa"));
    edtPassword = edit(p3, "edtPassword");
    edtPassword->setEchoMode(QLineEdit::Password);
    edtDatabase = edit(p3, "edtDatabase");
    f3->addRow(QStringLiteral("服务器名："), edtServer);
    f3->addRow(QStringLiteral("用户名："), edtUser);
    f3->addRow(QStringLiteral("密码："), edtPassword);
    f3->addRow(QStringLiteral("数据库名："), edtDatabase);
    PageControl1->addWidget(p3);

    // page 4: the mapping
    auto *p4 = new QWidget(PageControl1);
    auto *v4 = new QVBoxLayout(p4);
    auto *tables = new QFormLayout;
    cmbSourceTable = new QComboBox(p4);
    cmbSourceTable->setObjectName(QStringLiteral("cmbSourceTable"));
    cmbTarget = new QComboBox(p4);
    cmbTarget->setObjectName(QStringLiteral("cmbTarget"));
    // The caption shown is also the lookup key: ChooseTarget hands the combo's text to
    // FindTargetKind, so the items must keep the captions unaltered.
    for (const imp::TargetKind &k : imp::TargetKinds())
        cmbTarget->addItem(k.caption);
    tables->addRow(QStringLiteral("源数据表："), cmbSourceTable);
    tables->addRow(QStringLiteral("目的数据表："), cmbTarget);
    v4->addLayout(tables);
    grdMapping = new QTableWidget(0, 2, p4);
    grdMapping->setObjectName(QStringLiteral("grdMapping"));
    grdMapping->setHorizontalHeaderLabels({QStringLiteral("源字段名"), QStringLiteral("目的字段名")});
    grdMapping->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    v4->addWidget(grdMapping, 1);
    auto *logBox = new QGroupBox(QStringLiteral("导入结果"), p4);
    auto *lv = new QVBoxLayout(logBox);
    memLog = new QPlainTextEdit(logBox);
    memLog->setObjectName(QStringLiteral("memLog"));
    memLog->setReadOnly(true);
    lv->addWidget(memLog);
    v4->addWidget(logBox, 1);
    PageControl1->addWidget(p4);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnPrior = button(this, "btnPrior", QStringLiteral("上一步"));
    btnNext = button(this, "btnNext", QStringLiteral("下一步"));
    btnCancel = button(this, "btnCancel", QStringLiteral("取消"));
    btnImport = button(this, "btnImport", QStringLiteral("开始导入"));
    for (QPushButton *b : {btnPrior, btnNext, btnCancel, btnImport})
        buttons->addWidget(b);
    main->addLayout(buttons);

    // Holds one record per source column: SFieldName is the column, DFieldName the target field,
    // or null when the column is not imported. StartImport reads the pairs from here and not from
    // the grid.
    dtsMapping = new qdb::DataSet(this);
    dtsMapping->setObjectName(QStringLiteral("dtsMapping"));
    dtsMapping->addField(QStringLiteral("SFieldName"), qdb::FieldType::String, 50);
    dtsMapping->addField(QStringLiteral("DFieldName"), qdb::FieldType::String, 50);
    dtsMapping->createDataSet();

    connect(btnNext, &QPushButton::clicked, this, [this] { NextPage(); });
    connect(btnPrior, &QPushButton::clicked, this, &TfrmImportBaseInfo::PriorPage);
    connect(btnCancel, &QPushButton::clicked, this, [this] { Close(); });
    connect(btnImport, &QPushButton::clicked, this, [this] { StartImport(); });
    // Connected after the combo was filled and dtsMapping created, so adding the first item does
    // not run ChooseTarget on a half-built form.
    connect(cmbTarget, &QComboBox::currentTextChanged, this, &TfrmImportBaseInfo::ChooseTarget);
    // textActivated fires only on the operator's choice, so refilling the list in connectSource or
    // setting the text in ChooseSourceTable does not read columns again.
    connect(cmbSourceTable, &QComboBox::textActivated, this, &TfrmImportBaseInfo::ChooseSourceTable);
}

TfrmImportBaseInfo::~TfrmImportBaseInfo() = default;

// Puts the wizard at its first page with the first kind selected. ChooseTarget is called directly
// because setCurrentIndex emits nothing when the index is already 0, and m_target and m_fields
// would then stay unset.
void TfrmImportBaseInfo::FormShow()
{
    TfrmRootSui::FormShow();
    PageControl1->setCurrentIndex(0);
    cmbTarget->setCurrentIndex(0);
    ChooseTarget(cmbTarget->currentText());
    btnPrior->setEnabled(false);
    btnImport->setEnabled(false);
}

// Returns to the choice of source type from whichever page is showing, so from the mapping page it
// skips the connection page. m_source stays as it is until connectSource replaces it.
void TfrmImportBaseInfo::PriorPage()
{
    PageControl1->setCurrentIndex(0);
    btnPrior->setEnabled(false);
    btnNext->setEnabled(true);
    btnImport->setEnabled(false);
}

// Moves one step on and tells whether the page changed. From page 0 it goes to the connection page
// of the checked type; from there it goes to page 4, but only if the source opens. On page 4 there
// is nothing further and it returns false.
bool TfrmImportBaseInfo::NextPage()
{
    const int page = PageControl1->currentIndex();
    if (page == 0) {
        PageControl1->setCurrentIndex(rbExcel->isChecked() ? 1 : rbAccess->isChecked() ? 2 : 3);
        btnPrior->setEnabled(true);
        return true;
    }
    if (page == 4)
        return false;
    // Must run before the page changes, since connectSource tells from the current page which
    // source to open.
    if (!connectSource())
        return false;
    PageControl1->setCurrentIndex(4);
    btnNext->setEnabled(false);
    btnImport->setEnabled(true);
    // Reads the fields of the selected kind again and rebuilds the grid, whose rows connectSource
    // has just removed.
    ChooseTarget(cmbTarget->currentText());
    return true;
}

// Checks the inputs of the current page, opens the matching source and lists its tables. A missing
// input is reported and returns false before anything is opened, leaving m_source untouched; an
// exception while opening or listing is shown and drops the source.
bool TfrmImportBaseInfo::connectSource()
{
    const int page = PageControl1->currentIndex();
    // Tells an empty path, answered with the caller's message, from a path that does not exist, so
    // that the open functions are only called with a file that was there a moment ago.
    const auto fileChecked = [](QLineEdit *box, const QString &empty) {
        const QString path = box->text().trimmed();
        if (path.isEmpty()) {
            ShowInfo(empty);
            return false;
        }
        if (!QFile::exists(path)) {
            ShowInfo(QStringLiteral("文件'") + path + QStringLiteral("'并不存在！请检查。"));
            return false;
        }
        return true;
    };
    try {
        if (page == 1) {
            if (!fileChecked(edtExcelFile, QStringLiteral("请选择Execl文件！")))
                return false;
            m_source = imp::OpenXlsSource(edtExcelFile->text().trimmed());
        } else if (page == 2) {
            if (!fileChecked(edtAccessFile, QStringLiteral("请选择Access文件！")))
                return false;
            m_source = imp::OpenMdbSource(edtAccessFile->text().trimmed());
        } else {
            if (edtServer->text().trimmed().isEmpty()) {
                ShowInfo(QStringLiteral("请选择服务器名！"));
                return false;
            }
            if (edtUser->text().trimmed().isEmpty()) {
                ShowInfo(QStringLiteral("请输入用户名！"));
                return false;
            }
            if (edtDatabase->text().trimmed().isEmpty()) {
                ShowInfo(QStringLiteral("请输入数据库名！"));
                return false;
            }
            m_source = imp::OpenPgSource(edtServer->text().trimmed(), edtUser->text().trimmed(), edtPassword->text(),
                                         edtDatabase->text().trimmed());
        }
        cmbSourceTable->clear();
        cmbSourceTable->addItems(m_source->tables());
        // Filling an empty combo selects its first item; -1 undoes that. The text is then empty,
        // and StartImport does nothing until the operator picks a table.
        cmbSourceTable->setCurrentIndex(-1);
    } catch (const std::exception &e) {
        // Covers a source that opened but whose tables could not be listed: without the reset it
        // would stay in m_source and count as usable.
        m_source.reset();
        ShowError(QString::fromStdString(e.what()));
        return false;
    }
    grdMapping->setRowCount(0);
    return true;
}

// Switches the kind of record to import. An unknown caption gives a null m_target and no fields,
// which leaves the columns unmapped and keeps StartImport from running.
void TfrmImportBaseInfo::ChooseTarget(const QString &caption)
{
    m_target = imp::FindTargetKind(caption);
    m_fields = m_target ? imp::TargetFields(*m_target) : QList<imp::TargetField>();
    // the mapping keeps its source columns and maps them again by caption
    QStringList columns;
    // The names are copied out first because mapColumns empties dtsMapping before filling it.
    // Targets are not copied, so pairs set by hand give way to the automatic ones.
    for (dtsMapping->first(); !dtsMapping->eof(); dtsMapping->next())
        columns << dtsMapping->value(QStringLiteral("SFieldName")).toString();
    mapColumns(columns);
}

// Replaces the whole mapping with the one AutoMap proposes for these columns and the current
// m_fields, then redraws the grid. An unmatched column is kept as a record with a null target, so
// the operator can still map it.
void TfrmImportBaseInfo::mapColumns(const QStringList &columns)
{
    while (!dtsMapping->isEmpty()) {
        dtsMapping->first();
        dtsMapping->deleteRecord();
    }
    for (const imp::Mapping &m : imp::AutoMap(columns, m_fields)) {
        dtsMapping->append();
        dtsMapping->setValue(QStringLiteral("SFieldName"), m.source);
        dtsMapping->setValue(QStringLiteral("DFieldName"), m.target.isEmpty() ? QVariant() : QVariant(m.target));
        dtsMapping->post();
    }
    fillMappingGrid();
}

// Reads the columns of the chosen table and maps them afresh. If reading fails, the error is shown
// and the mapping is left alone.
void TfrmImportBaseInfo::ChooseSourceTable(const QString &table)
{
    if (!m_source)
        return;
    QStringList columns;
    try {
        columns = m_source->columns(table);
    } catch (const std::exception &e) {
        ShowError(QString::fromStdString(e.what()));
        return;
    }
    // Has no effect after a click in the combo, but makes the selection agree when the method is
    // called from code; StartImport takes the table name from there.
    cmbSourceTable->setCurrentText(table);
    mapColumns(columns);
}

// Draws one row per record, in record order, with a combo of the kind's fields. SetMapping relies
// on that order when it finds the row by record number.
void TfrmImportBaseInfo::fillMappingGrid()
{
    grdMapping->setRowCount(dtsMapping->recordCount());
    int row = 0;
    for (dtsMapping->first(); !dtsMapping->eof(); dtsMapping->next(), ++row) {
        const QString source = dtsMapping->value(QStringLiteral("SFieldName")).toString();
        auto *item = new QTableWidgetItem(source);
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        grdMapping->setItem(row, 0, item);
        auto *box = new QComboBox(grdMapping);
        // The blank first entry stands for "not imported" and carries an empty field name, which
        // SetMapping stores as null.
        box->addItem(QString(), QString());
        for (const imp::TargetField &f : m_fields)
            box->addItem(f.caption, f.field);
        // findData gives -1 for a field the kind does not offer, and qMax turns that into 0, the
        // blank entry.
        box->setCurrentIndex(qMax(0, box->findData(dtsMapping->value(QStringLiteral("DFieldName")).toString())));
        // Connected after the initial index is set, so filling the grid does not write back into
        // dtsMapping while this loop is walking it.
        connect(box, &QComboBox::currentIndexChanged, this,
                [this, box, source] { SetMapping(source, box->currentData().toString()); });
        grdMapping->setCellWidget(row, 1, box);
    }
}

// Stores the target of one source column, an empty field meaning not imported, and brings the
// row's combo into line. It serves both the combo's own signal and calls from code; an unknown
// column is ignored.
void TfrmImportBaseInfo::SetMapping(const QString &sourceColumn, const QString &field)
{
    if (!dtsMapping->locate(QStringLiteral("SFieldName"), sourceColumn))
        return;
    dtsMapping->edit();
    dtsMapping->setValue(QStringLiteral("DFieldName"), field.isEmpty() ? QVariant() : QVariant(field));
    dtsMapping->post();
    const int row = dtsMapping->recNo();
    if (auto *box = qobject_cast<QComboBox *>(grdMapping->cellWidget(row, 1))) {
        // Without the blocker, changing the index here would fire the combo's signal and enter
        // SetMapping again.
        const QSignalBlocker block(box);
        box->setCurrentIndex(qMax(0, box->findData(field)));
    }
}

// Receives the reports of RunImport. A total of 0 means rows are still being read: the bar's range
// becomes 0 to 0, which Qt shows as a busy indicator. With 250 of 1000 it shows a quarter and the
// text "正在导入数据：250 / 1000".
void TfrmImportBaseInfo::progress(int done, int total)
{
    ++m_steps;
    if (m_bar) {
        m_bar->setMaximum(qMax(total, 0));
        m_bar->setValue(total > 0 ? done : 0);
        m_barText->setText(total > 0 ? QStringLiteral("正在导入数据：%1 / %2").arg(done).arg(total)
                                     : QStringLiteral("正在读取数据：%1 行").arg(done));
    }
    // The import runs in this same thread, so windows repaint only when events are handled here.
    // Clicks are handled too, which is why StartImport disables the pages and buttons first.
    QApplication::processEvents();
}

// Runs the import with the current mapping and returns its counts. The call blocks until the
// import ends, while the callbacks fill the log and the progress window. If RunImport throws, the
// result keeps its defaults, with started false and both counts 0.
imp::ImportResult TfrmImportBaseInfo::StartImport()
{
    imp::ImportResult result;
    if (!m_source || !m_target || cmbSourceTable->currentText().isEmpty())
        return result;
    QList<imp::Mapping> mapping;
    // A null DFieldName becomes an empty string here, which is how Mapping marks a column that is
    // not imported.
    for (dtsMapping->first(); !dtsMapping->eof(); dtsMapping->next())
        mapping << imp::Mapping{dtsMapping->value(QStringLiteral("SFieldName")).toString(),
                                dtsMapping->value(QStringLiteral("DFieldName")).toString()};

    // the progress window, and the wizard closed to the operator meanwhile
    auto *window = new QDialog(this, Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    window->setObjectName(QStringLiteral("frmImportProgress"));
    window->setWindowTitle(QStringLiteral("基础资料导入"));
    auto *v = new QVBoxLayout(window);
    m_barText = new QLabel(QStringLiteral("正在读取数据……"), window);
    m_bar = new QProgressBar(window);
    m_bar->setMinimumWidth(360);
    // With the minimum also 0 the bar shows as busy until the first report brings a total.
    m_bar->setMaximum(0);
    v->addWidget(m_barText);
    v->addWidget(m_bar);
    m_progress = window;
    window->show();
    PageControl1->setEnabled(false);
    // btnNext is left out because NextPage has already disabled it on the mapping page; enabling
    // the same three afterwards leaves it so.
    for (QPushButton *b : {btnPrior, btnCancel, btnImport})
        b->setEnabled(false);

    imp::ImportOptions options;
    options.batchSize = batchSize;
    options.clearLog = [this] { memLog->clear(); };
    options.log = [this](const QString &line) { memLog->appendPlainText(line); };
    options.progress = [this](int done, int total) { progress(done, total); };
    try {
        result = imp::RunImport(*m_target, *m_source, cmbSourceTable->currentText(), mapping, options);
    } catch (const std::exception &e) {
        // Written to the log as well as shown, so the reason stays readable under the lines of the
        // rows handled before it.
        memLog->appendPlainText(QStringLiteral("导入中断！原因：") + QString::fromStdString(e.what()));
        ShowError(QString::fromStdString(e.what()));
    }
    // Takes the label and the bar with it as children. The pointers are cleared right after, since
    // progress tests m_bar before touching either.
    delete window;
    m_progress = nullptr;
    m_bar = nullptr;
    m_barText = nullptr;
    PageControl1->setEnabled(true);
    for (QPushButton *b : {btnPrior, btnCancel, btnImport})
        b->setEnabled(true);
    // A refused start is no exception: RunImport returns normally with the message in refused, and
    // it is shown once the wizard is usable again.
    if (!result.refused.isEmpty())
        ShowMessageBox({QString(), result.refused, MsgIcon::Information}, this);
    return result;
}

QUENDO_REGISTER_FORM(TfrmImportBaseInfo);
