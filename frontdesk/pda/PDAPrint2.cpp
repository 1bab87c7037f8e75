/*
 * Takes lines of text over TCP and prints the order that each one names. onLine queues a line;
 * drain decodes it from GBK, lets PrintRequest load the order and print it through a template
 * file, and then finishes the connection. Requests run one after another because they share
 * dtsMain, dtsDetail and the read connection m_db. m_draining keeps a second drain out, and
 * spbtSaveClick raises the same flag because the designer works on the same datasets.
 */
#include "frontdesk/pda/PDAPrint2.h"
#include "ui_TfrmPDAPrint2.h"

#include "platform/ini/Gbk.h"
#include "platform/report/Engine.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/core/ProgramDir.h"
#include "shell/core/ServerConfig.h"
#include "shell/forms/FormServices.h"
#include "shell/menu/FormRegistry.h"
#include "shell/print/ReportDesigner.h"
#include "shell/print/TemplatePrint.h"

#include <QFile>
#include <QPixmap>
#include <QTimer>
#include <netdb.h>

using qdb::DbError;

// ================================================================ requests

PdaRequest ParsePdaRequest(const QString &line)
{
    if (line.isEmpty())
        return {};
    // the first character (a pair of surrogates counts as one)
    const qsizetype n = line.size() > 1 && line.at(0).isHighSurrogate() && line.at(1).isLowSurrogate() ? 2 : 1;
    // "1XS0001" becomes the kind "1" and the number "XS0001"; a lone "1" leaves the number empty.
    return {line.left(n), line.mid(n)};
}

const QList<PdaKind> &PdaKinds()
{
    // Built on first use and kept until the program ends, so the pointers PdaKindOf returns into
    // it stay valid.
    static const QList<PdaKind> kinds = {
        {QStringLiteral("1"), QStringLiteral("SQLCKXSCheck"), QStringLiteral("SQLCKXSCheckeDetail"),
         QStringLiteral("frmCKXSOrder"), QStringLiteral("CKXSCheck.frf"), QStringLiteral("CKXSCheck"),
         QStringLiteral("销售出库单")},
        {QStringLiteral("2"), QStringLiteral("SQLCKMove"), QStringLiteral("SQLCKMoveDetail"), QStringLiteral("frmCKMove"),
         QStringLiteral("CKMove.frf"), QStringLiteral("CKMove"), QStringLiteral("调拨单")},
        {QStringLiteral("3"), QStringLiteral("SQLCKCheck"), QStringLiteral("SQLCKCheckeDetail"),
         QStringLiteral("frmCKCheck"), QStringLiteral("CKCheck.frf"), QStringLiteral("CKCheck"),
         QStringLiteral("盘点单")}};
    return kinds;
}

const PdaKind *PdaKindOf(const QString &kindOrName)
{
    // One lookup for three callers: PrintRequest comes with the kind from the line,
    // PrintOrderReport with the form name, and spbtSaveClick with the name chosen in the combo
    // box.
    for (const PdaKind &k : PdaKinds())
        if (k.kind == kindOrName || k.name == kindOrName || k.formName == kindOrName)
            return &k;
    return nullptr;
}

// ================================================================ the window

TfrmPDAPrint2::TfrmPDAPrint2(QWidget *parent)
    : TfrmRootMDI(QStringLiteral("frmPDAPrint2"), parent), m_ui(std::make_unique<Ui::TfrmPDAPrint2>())
{
    m_ui->setupUi(this);
    Memo1 = m_ui->Memo1;
    suiEdit1 = m_ui->suiEdit1;
    suiEdit2 = m_ui->suiEdit2;
    suiComboBox1 = m_ui->suiComboBox1;
    m_ui->imgPicture->setPixmap(QPixmap(programFile(QStringLiteral("Image/YDHLWBG/0.png"))));
    TcpServer1 = qnet::network().lineServer();
    TcpServer1->maxLine = kMaxLine;
    TcpServer1->maxConnections = kMaxTerminals;
    TcpServer1->lineMs = [this] { return lineTimeoutMs; };
    TcpServer1->onLog = [this](const QString &line) { Log(line); };
    // Only queues the line; the zero timer leaves the printing to the event loop, so this callback
    // returns before the work starts. Several lines may set several timers: the first drain
    // empties the queue and the later ones find nothing.
    TcpServer1->onLine = [this](int connection, const QByteArray &line) {
        m_queue.enqueue({connection, line});
        QTimer::singleShot(0, this, &TfrmPDAPrint2::drain);
    };
    dtsMain = new qdb::DataSet(&m_db, this);
    dtsMain->setObjectName(QStringLiteral("dtsMain"));
    dtsDetail = new qdb::DataSet(&m_db, this);
    dtsDetail->setObjectName(QStringLiteral("dtsDetail"));
    frDBDataSet1->setDataSet(dtsDetail);
    connect(m_ui->suiButton1, &QPushButton::clicked, this, [this] { suiButton1Click(); });
    connect(m_ui->spbtSave, &QPushButton::clicked, this, &TfrmPDAPrint2::spbtSaveClick);
}

TfrmPDAPrint2::~TfrmPDAPrint2() = default;

QString TfrmPDAPrint2::TemplatePath(const PdaKind &k) { return programFile(QStringLiteral("PDAPrint/") + k.file); }

void TfrmPDAPrint2::Log(const QString &line) { Memo1->appendPlainText(line); }

void TfrmPDAPrint2::FormShow()
{
    TfrmRootMDI::FormShow();
    const QString ini = configIniPath();
    const QString ip = ReadIniString(ini, kServerSection, QStringLiteral("IP"));
    const QString port = ReadIniString(ini, kServerSection, QStringLiteral("Port"));
    if (ip.isEmpty() || port.isEmpty()) {
        ShowInfo(QStringLiteral("请设置IP和端口！"));
        return;
    }
    suiEdit1->setText(ip);
    suiEdit2->setText(port);
    QString reason;
    if (!Listen(ip, port, &reason))
        ShowInfo(QStringLiteral("出错原因：") + reason);
}

void TfrmPDAPrint2::FormClose()
{
    // no further connections; those open are dropped with their requests
    TcpServer1->close();
    m_queue.clear();
    TfrmRootMDI::FormClose();
}

bool TfrmPDAPrint2::Listen(const QString &ip, const QString &port, QString *reason)
{
    bool ok = false;
    int number = port.trimmed().toInt(&ok);
    if (!ok) {
        // a service name known to the system
        if (const servent *s = getservbyname(port.trimmed().toLatin1().constData(), "tcp")) {
            // s_port is in network byte order. On a little-endian machine port 80 arrives as
            // 0x5000, and ntohs turns it back into 80.
            number = ntohs(quint16(s->s_port));
            ok = true;
        }
    }
    // Tested before the cast to quint16, which would wrap around: 65616 would become port 80.
    if (!ok || number <= 0 || number > 65535) {
        *reason = QStringLiteral("端口“%1”无效").arg(port);
        return false;
    }
    return TcpServer1->listen(ip, quint16(number), reason);
}

bool TfrmPDAPrint2::suiButton1Click()
{
    const QString ip = suiEdit1->text().trimmed(), port = suiEdit2->text().trimmed();
    if (ip.isEmpty()) {
        ShowInfo(QStringLiteral("请输入IP"));
        suiEdit1->setFocus();
        return false;
    }
    if (port.isEmpty()) {
        ShowInfo(QStringLiteral("请输入Port"));
        suiEdit2->setFocus();
        return false;
    }
    QString reason;
    if (!Listen(ip, port, &reason)) {
        ShowInfo(QStringLiteral("出错原因：") + reason);
        return false;
    }
    // Stored once listening has worked, so an address that fails does not replace the one FormShow
    // reads at the next opening.
    const QString ini = configIniPath();
    WriteIniString(ini, kServerSection, QStringLiteral("IP"), ip);
    WriteIniString(ini, kServerSection, QStringLiteral("Port"), port);
    return true;
}

// ---------------------------------------------------------------- the connections

void TfrmPDAPrint2::drain()
{
    // If the event loop runs during a print, a timer can call this again. That call returns, and
    // the outer loop picks up the new request because it looks at the queue after each one.
    if (m_draining)
        return;
    m_draining = true;
    while (!m_queue.isEmpty()) {
        const Request r = m_queue.dequeue();
        PrintRequest(qini::fromGbk(r.line), false);
        // Reached for unknown kinds and failed prints too, since PrintRequest logs database and
        // report errors and does not pass them on.
        TcpServer1->finish(r.connection);
    }
    m_draining = false;
}

// ---------------------------------------------------------------- printing

qdb::Connection &TfrmPDAPrint2::connection()
{
    // Follows the main connection but asks for read-only access. It is opened on first use and
    // again when host or database differ; a change in other parameters alone does not reopen it.
    qdb::ConnectParams p = DMFM.PADOConnetion1.params();
    p.readOnly = true;
    if (!m_db.isOpen() || m_db.params().database != p.database || m_db.params().host != p.host)
        m_db.open(p);
    return m_db;
}

QString TfrmPDAPrint2::moduleSql(const QString &dataNo)
{
    const qdb::Result r =
        connection().query(QStringLiteral("Select DataSql From XTSqlData Where DataNo=?"), {dataNo});
    const QString sql = r.rowCount() > 0 ? r.value(0, 0).toString() : QString();
    // A missing row and a blank statement end alike, as a DbError that PrintRequest logs, so a
    // condition is never added to an empty statement.
    if (sql.trimmed().isEmpty())
        throw DbError(QStringLiteral("该模块没有SQL语句！（%1）").arg(dataNo));
    return sql;
}

void TfrmPDAPrint2::PrintRequest(const QString &text, bool design)
{
    if (text.isEmpty())
        return;
    const PdaRequest request = ParsePdaRequest(text);
    const PdaKind *kind = PdaKindOf(request.kind);
    // PdaKindOf also matches names, while a request has to name its kind by the kind itself.
    if (!kind || request.kind != kind->kind) {
        Log(QStringLiteral("未知的单据类型：") + request.kind);
        return;
    }
    try {
        const QString header = moduleSql(kind->headerSQL);
        const QString lines = moduleSql(kind->lineSQL);
        dtsMain->close();
        // m_db is open by now, because moduleSql went through connection().
        dtsMain->setConnection(&m_db);
        // The condition is added to the stored text, so the statement must end where a where
        // clause can follow. The one for the lines must also call its table a. The number is
        // passed as a parameter and never becomes part of the statement.
        dtsMain->open(header + QStringLiteral(" where OrderNo=? "), {request.number});
        if (!design && dtsMain->isEmpty()) {
            // an empty template on paper would pass for a print
            Log(kind->name + QStringLiteral("《") + request.number + QStringLiteral("》不存在，未打印"));
            return;
        }
        dtsDetail->close();
        dtsDetail->setConnection(&m_db);
        dtsDetail->open(lines + QStringLiteral(" where a.OrderNo=? Order By a.SerialNo"), {request.number});
        PrintOrderReport(kind->formName, design);
        if (!design)
            Log(QStringLiteral("打印成功：") + request.number);
    } catch (const DbError &e) {
        if (e.connectionLost())
            m_db.close(); // opened again by the next request
        Log(e.message());
    } catch (const qreport::ReportError &e) {
        Log(e.message());
    }
}

void TfrmPDAPrint2::PrintOrderReport(const QString &formName, bool design)
{
    const PdaKind *kind = PdaKindOf(formName);
    if (!kind)
        return;
    const QString path = TemplatePath(*kind);
    qreport::Template t;
    QFile file(path);
    // When designing, a missing file leaves the template empty and the designer starts from there.
    // When printing it is an error, which PrintRequest logs.
    if (file.open(QIODevice::ReadOnly))
        t = qreport::Template::fromBytes(file.readAll());
    else if (!design)
        throw qreport::ReportError(QStringLiteral("打印样式文件不存在：") + path);
    frDBDataSet1->setDataSet(dtsDetail);
    if (design) {
        TfrmReportDesigner designer(this);
        designer.setReport(t, kind->name);
        designer.previewLink = frDBDataSet1;
        designer.sourceForm = this;
        designer.onSaveReport = [path](const qreport::Template &saved, const QString &) {
            QFile out(path);
            if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(saved.toBytes()) < 0)
                ShowError(QStringLiteral("保存打印样式失败！原因：") + out.errorString());
        };
        FormServices::RunModal(designer);
        return;
    }
    qreport::Report report = ShellPrint::ReportForForm(*this, t, kind->name);
    QString failure;
    // Thrown on so that PrintRequest logs the reason and skips its line about a successful print.
    if (!ShellPrint::PrintPrepared(report.prepare(), this, false, &failure))
        throw qreport::ReportError(failure);
}

// Judges by what the last request left in dtsMain.
bool TfrmPDAPrint2::CanPrint()
{
    if (dtsMain->active() && !dtsMain->isEmpty())
        return true;
    ShowInfo(QStringLiteral("没有可打印的数据！"));
    return false;
}

void TfrmPDAPrint2::spbtSaveClick()
{
    const PdaKind *kind = PdaKindOf(suiComboBox1->currentText());
    if (!kind)
        return;
    // requests wait while the template is edited on the same datasets
    m_draining = true;
    try {
        // The lowest order number supplies sample data for the designer.
        const QVariant first =
            connection().scalar(QStringLiteral("Select Min(OrderNo) As OrderNo From ") + kind->table);
        // Puts the request together as a terminal would: kind "1" and the number "XS0001" give
        // "1XS0001", which is split again. An empty table gives a null and so an empty number; the
        // designer still opens, because the test for a missing order applies to printing alone.
        PrintRequest(kind->kind + (first.isNull() ? QString() : first.toString()), true);
    } catch (const DbError &e) {
        Log(e.message());
    }
    // Timers that fired during the design found the flag set and did nothing, so waiting requests
    // need a new start.
    m_draining = false;
    if (!m_queue.isEmpty())
        QTimer::singleShot(0, this, &TfrmPDAPrint2::drain);
}

QUENDO_REGISTER_FORM(TfrmPDAPrint2);
