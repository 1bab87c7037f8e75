#pragma once
// TfrmRootReport: the base of every query and report window. A report is one
// SELECT text of XTSqlData whose single "%s" takes the condition, its columns
// the text's XTSqlField rows; the base opens it in a read-only grid (row
// numbers, one footer row of "合计" and exact sums, sort marks on several
// columns, two frozen columns when there are more than two), narrows it by the
// criteria of its panel, by the advanced find or by a period shortcut, shows
// the condition in words, exports the grid to a spreadsheet, prints through
// the module's templates, drills from a summary row to its detail report and
// from a detail row to its document, and draws a line, bar and pie chart of
// one label and one value column.
//
// A report is a definition (rpt::ReportDef) plus only its own rules: its key,
// fixed condition, preset period, footer, chart columns, criteria and where a
// row leads. Criteria are controls of the panel pnlSimpleQuery whose meaning
// lies in four dynamic properties, set by the definition or in a report's .ui
// (Qt Designer: a dynamic property on the control):
//   Hint         the SQL column restricted (may carry an alias, "a.OrderDate")
//   HelpKeyword  its caption in the condition text ("开始日期")
//   Tag          the operator: 11-16 numbers (等于 不等于 大于 小于 大于等于
//                小于等于), 21-26 texts (等于 不等于 包含 不包含 左包含 右包含),
//                4 a type and its subtypes, 31 / 32 start and end of a range of
//                days (one row per column), 33 one day
//   HelpContext  the picker of an edit and its "......." button: 1 supplier,
//                2 client, 3 store, 31 / 32 issuing / receiving store,
//                4 settlement account, 5 department, 6 salesman, 60 employee,
//                7 goods, 8 / 9 / 10 supplier / client / goods type (the edit
//                then stands for the type's AutoCode), 11 expense item, 12 shop,
//                13 cashier. Double click, Enter or the button pick; picking
//                nothing empties every edit of that kind.
// Edits, combo boxes and date edits count (an empty date edit, or a text that
// is not a date where a date is meant, is no criterion).
//
// Every condition is built from the rows by MakeFilterString (values quoted
// by the one helper) and every part is parenthesised: the fixed condition
// always holds, whatever "或者" an operator chose.
//
// A condition handed over by the opener (a summary's drill-down, the simple
// desktop's pending bills) is a creation argument: the first query of the
// report uses it in place of its criteria, within the fixed condition, and
// only that query.
//
// The rows are read on a session of their own while the window answers
// (qdb::Reader, docs/reports.md "Reading while the program answers"): the
// old rows stay until the new ones arrive, the tool bar shows that the window
// is reading with its "取 消", which stops the server's statement and leaves
// the window as it was (rows, condition and its words), as a failed read
// does; a second opening, or closing the window, cancels the read under way.
// Drill-down, sorting, export and printing act on the rows shown meanwhile.
#include "shell/forms/ReportCharts.h"
#include "shell/forms/RootMDI.h"
#include "shell/menu/FormRegistry.h"

#include <QDate>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

namespace qdb {
class Reader;
}

class QAbstractSeries;
class QBarSeries;
class QChartView;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineSeries;
class QPieSeries;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace rpt {

// A criteria control made by a definition.
struct Criterion {
    enum class Kind { Edit, Combo, Date, PickEdit };
    Kind kind = Kind::Edit;
    QString name{};      // object name
    QString label{};     // label before it ("开始日期：")
    QString hint{};      // Hint
    QString keyword{};   // HelpKeyword
    int tag = 0;         // Tag
    int lookup = 0;      // HelpContext
    QStringList items{}; // a combo's entries
    int width = 0;       // 0: the kind's width

    // A date edit that can be empty: start (31) or end (32) of a range.
    static Criterion dateFrom(const QString &name, const QString &column, const QString &caption = QStringLiteral("开始日期"));
    static Criterion dateTo(const QString &name, const QString &column, const QString &caption = QStringLiteral("结束日期"));
    // A typed text (23: the column contains it).
    static Criterion text(const QString &name, const QString &column, const QString &caption, int tag = 23);
    // A combo box of entries that also takes a typed text.
    static Criterion list(const QString &name, const QString &column, const QString &caption, const QStringList &items,
                          int tag = 23);
    // An edit with its "......." button for picker kind lookup (the name
    // shown, so 21 / 23 on the name column; a type kind 8-10 always compares
    // the AutoCode column by prefix).
    static Criterion pick(const QString &name, const QString &column, const QString &caption, int lookup,
                          int tag = 21);
};

// Summary to detail: the detail report, and the conditions the current row
// adds (detail column = the row's field, each quoted by the one helper; a
// null row value tested with "is null"). copies: the criteria controls whose
// texts the detail's controls of the same names take (empty: every control
// of the same name). fill: row field -> the detail's edit that takes the
// row's value (a parameterised detail is narrowed so: no condition is handed
// over and the detail runs its own "查 询").
struct DetailDef {
    QString report{};
    std::vector<std::pair<QString, QString>> keys{};
    QStringList copies{};
    std::vector<std::pair<QString, QString>> fill{};
};

// Detail to document: the row's bill number, and either the row's
// document-type name (one of the 29 names of OpenOrderForm) or the one
// document form the report is about.
struct DocumentDef {
    QString typeField{};
    QString form{};
    QString billField = QStringLiteral("OrderNo");
};

// A named parameter of a parameterised text (":BeginDate"): its value, taken
// from a criteria control (by object name) at each "查 询".
struct Param {
    enum class Kind {
        Date,     // the control's date (a date at midnight), null when empty
        Typed,    // the text as typed
        Trimmed,  // the text without blanks at either end
        Number,   // the number, null when empty; not a number: the query stops
        TypeCode, // the AutoCode of the type picked in a type edit (8, 9, 10); empty when none
        Check,    // a check box: "1" ticked, "0" not
        Constant, // value
    };
    QString name{};
    Kind kind = Kind::Typed;
    QString control{};
    QVariant value{};

    static Param date(const QString &name, const QString &control) { return {name, Kind::Date, control, {}}; }
    static Param typed(const QString &name, const QString &control) { return {name, Kind::Typed, control, {}}; }
    static Param trimmed(const QString &name, const QString &control) { return {name, Kind::Trimmed, control, {}}; }
    static Param number(const QString &name, const QString &control) { return {name, Kind::Number, control, {}}; }
    static Param typeCode(const QString &name, const QString &control) { return {name, Kind::TypeCode, control, {}}; }
    static Param check(const QString &name, const QString &control) { return {name, Kind::Check, control, {}}; }
    static Param constant(const QString &name, const QVariant &value) { return {name, Kind::Constant, {}, value}; }
};

// A running balance worked out on the rows after every opening: rows come
// grouped by party; a party's first row keeps its balance as read (the
// report's first party, when its first row is a movement, starts from 0), a
// row of the opening type keeps its own, every other row gets the balance
// before it + the plus columns - the minus columns. Exact decimals, on the
// rows as read (never a change that could be written back).
struct BalanceDef {
    QString party{};   // the party key column ("SupplierNo")
    QString opening{}; // the Type of an opening row ("期初应付")
    QString column{};  // the balance column ("EnAmount")
    QStringList plus{}, minus{};
    QString typeField = QStringLiteral("Type");
};

struct ReportDef {
    QString name{};     // the form's Name (module number)
    QString caption{};
    QString sql{};      // XTSqlData / XTSqlField key (strMDataSQL)
    QString fixed{};    // strFixQueryStr: kept by every query
    QString period{};   // a date column preset to the current month of the server's clock
    QStringList sums{}; // footer: the "合计" column, then the summed ones
    int view = 0;       // 1 drills to a detail report, 2 to a document
    QString chartX{}, chartY{};
    std::vector<Criterion> criteria{};
    DetailDef detail{};
    DocumentDef document{};
    // A parameterised text: its parameters (every name the text uses must be
    // one of them), and the message shown when a date parameter holds no date
    // (empty: an empty date binds null). Such a report does not run its text
    // when shown; its first "查 询" does, and its condition rows only explain.
    std::vector<Param> params{};
    QString dateMessage{};
    BalanceDef balance{};
    bool multiTitle = false; // titles of two levels ("期初|数量")
    QStringList hide{};      // children hidden by object name ("suitbAdd", "bbtCC" ...)
    bool sortable = true;    // false: title clicks keep the text's order
    // Columns masked after every opening, in this order, for operators
    // without "BPriceView" / "CostPriceView".
    QStringList buyMasks{}, costMasks{};
};

// The reports defined in the program (each registered by Name as a form too).
const std::vector<const ReportDef *> &Reports();
void AddReport(const ReportDef *def);

// The period shortcuts of "时间段", on a server date: begin, end and the text
// "【时间段：本月】".
enum class Period { Today, ThisWeek, LastWeek, ThisMonth, LastMonth, ThisYear, LastYear };
void PeriodRange(Period p, const QDate &today, QDate &begin, QDate &end, QString &explain);

} // namespace rpt

class TfrmRootReport : public TfrmRootMDI {
    Q_OBJECT
public:
    // A report whose descendant sets the fields in its constructor.
    TfrmRootReport(const QString &name, QWidget *parent = nullptr, const FormArgs &args = {});
    // A report made from its definition.
    TfrmRootReport(const rpt::ReportDef &def, QWidget *parent = nullptr, const FormArgs &args = {});
    ~TfrmRootReport() override;

    // ---- set by the definition or the descendant
    QString strFixQueryStr;   // " 1=1 " when empty
    QString strQuerystr;      // the variable part; after a query, that query's condition
    QString strQueryExplain;  // the condition in words
    QStringList slstSumFields; // empty: no footer
    int intViewFormType = 0;
    QString ChartXvalue, ChartYvalue;
    // The most points and bars the charts draw ("其他" included).
    int ChartMostBars = rptchart::kMostBars;
    QString strReportSQL; // the SQL text (IniForm)
    // AutoCode of the types picked in type criteria (lookup kinds 8, 9, 10)
    QString strSupplierTypeNo, strClientTypeNo, strGoodsTypeNo;
    // The hand-over the next query consumes (the creation argument).
    QString DrillQuerystr, DrillQueryExplain;
    // The definition the report was made from (empty fields for a descendant).
    const rpt::ReportDef &definition() const { return m_def; }

    // ---- components
    QFrame *suitbHead;
    QToolButton *suitbAdd, *bbtCC, *bbtBB, *bbtAA, *suitbPrint, *suitbExcel, *tbWord, *tbB, *tbC, *suitbQuit;
    QMenu *suiQaueryType, *suipopDateTime, *suipopChart, *popGrid;
    QAction *N8, *N9, *N1, *N2, *N3, *N6, *N7, *N4, *N5, *NChartShow, *NRPTShow, *N10, *NEdtColumn;
    QFrame *pnlSimpleQuery;
    QWidget *pnlCriteria; // where a definition's criteria go (a report's .ui may fill it)
    QPushButton *suiBtQuery;
    QGroupBox *pnlQueryExplain;
    QLabel *lblExplain;
    QFrame *pnlReport;
    qui::TDBGrid *dbgReport;
    qdb::DataSet *dtsReport;
    qdb::DataSet *dtsCriteria; // the rows of the simple query
    QFrame *pnlFooter;
    QStackedWidget *pgChart;
    QChartView *dbChartLine, *dbChartBar, *dbCharPie;
    QLineSeries *LineSeries1;
    QBarSeries *Barseris;
    QPieSeries *Pieseris;
    QFrame *pnlCharRight;
    QLabel *lblReading;       // "正在查询..." while the rows are read
    QToolButton *suitbCancel; // "取 消" the read

    // ---- virtual operations of the root form
    void initDbGrid(qui::TDBGrid *grid, const QString &DataNo) override;
    void SetReportVariables(QVariantMap &variables) override;
    bool CanPrint() override;
    void PrintMenuClick(QAction *sender) override;
    void IniForm() override;
    // ---- the report's own, in slot order
    virtual void SetGridFooter();
    virtual void OpenAdvancedQuery();
    virtual void SetQueryPeriod(bool SimplePanelVisible, const QString &Explain, const QDate &BeginDate,
                                const QDate &EndDate);
    // The grid's double click and "明  细" / "单据": in the base what the
    // definition says (its detail report, its document; a report of view 0
    // drills to whichever it names), else nothing.
    virtual void DrillDown(int ViewFormType);
    // The document form of a document-type name, on the bill in
    // ProAndFunc::DrillOrderNo; an unknown name opens nothing.
    virtual void OpenOrderForm(const QString &OrderType);
    // The charts follow the report's rows (from the opening, and again at
    // every "查 询", when chart columns are named): they are made and drawn
    // when "图形统计" shows them, and drawn again when the rows change while
    // they show; while hidden nothing of them is made or drawn.
    virtual void BindChartSeries();
    // The charts stop following the rows; shown ones are emptied (every
    // series but the first removed).
    virtual void UnbindChartSeries();
    // The grid's sort marks changed: the rows sorted by them.
    virtual void dbgReportSortMarkingChanged();

    // ---- commands
    // The criteria as condition rows. False when a number criterion holds no
    // number (the operator is told and the control focused).
    bool FillQueryRows(qdb::DataSet &rows);
    void suiBtQueryClick(); // "查 询"
    void bQueryExecute();   // "高级查询" / "简单查询"
    void N8Click();         // "简单查询"
    void N9Click();         // "高级查询"
    void bOtherAExecute();  // "隐藏说明框" / "显示说明框"
    void bOtherBExecute();  // "刷新": the last opening again
    void bExcelExecute();   // "导    出"
    void bQuitExecute();    // "退 出"
    void PeriodClick(rpt::Period p);
    // "取 消": the read under way stops (its statement on the server too) and
    // the window stays as it was before it.
    void CancelRead();
    // Rows are being read (the old ones shown meanwhile).
    bool reading() const;
    void NChartShowClick();
    void NRPTShowClick();
    void dbgReportDblClick();
    // The lookup worker of a HelpContext (PickSupplier ... PickCashier).
    void PickCriteria(int helpContext);
    bool advancedMode() const { return m_advanced; }

    // ---- drill-down helpers
    // The condition a summary hands to its detail: this report's condition
    // and the row's key test, each parenthesised.
    QString DrillCondition(const QString &keyTest) const;
    // Opens a detail report on keyTest: an open one of that Name is closed
    // first, the new one is owned by this report (closed before it, and with
    // it), gets the hand-over (none when keyTest is empty), the texts of the
    // criteria controls of the same names (only those named in copies when
    // given), the row's values of fill, runs its first query with them and
    // shows.
    QWidget *OpenDetailReport(const QString &name, const QString &keyTest, const QStringList &copies = {},
                              const std::vector<std::pair<QString, QString>> &fill = {});

    // The criteria controls of the panel, in panel order.
    QList<QWidget *> CriteriaControls() const;
    // The 29 document-type names and the Names of their forms.
    static const QList<std::pair<QString, QString>> &OrderForms();

    // A window this report opened (ReplaceOwnedForm): it closes before the report.
    void AdoptOwned(QWidget *form);

    // The texts and values the last "查 询" of a parameterised report bound
    // (empty before the first).
    const QString &boundText() const { return m_boundText; }
    const QVariantList &boundValues() const { return m_boundValues; }

protected:
    void FormShow() override;
    void FormClose() override;
    bool FormKeyDown(QKeyEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;
    // The windows this report opened close first, each asking as it closes;
    // one that stays keeps the report open too.
    bool FormCloseQuery() override;
    // Every opening of the rows: the first at show, "查 询", the advanced
    // find, the period shortcuts and "刷新" (a parameterised report binds the
    // values of its last "查 询" and leaves where unused). The masks and the
    // running balance follow every opening, the charts every change of rows.
    // The base reads through ReadRows: an override that opens dtsReport
    // otherwise holds the window while it reads, as before.
    virtual void OpenReport(const QString &where);
    // Reads text (params bound) as the report's rows, on a session of its own
    // while the window answers: once they are in, they replace the rows shown
    // (sorted by the grid's marks), then the masks and the running balance
    // follow, and what the opening was asked to do after them. A failure is
    // told and leaves the window as it was.
    void ReadRows(const QString &text, const QVariantList &params = {});
    // Draws the charts of the rows they follow (every series but the first
    // removed): the line and the bars at most rptchart::kMostBars items, the
    // pie rptchart::kMostSlices (the largest, the rest as "其他"). Runs only
    // while the charts show; a descendant adds its own after the base's.
    virtual void DrawCharts();
    // Another value column beside the first series of the line, the bars and
    // the pie, of the rows they draw (its rest as "其他").
    void AddChartColumn(const QString &valueField, const QColor &colour);
    // Whether "图形统计" shows the charts.
    bool ChartsShown() const;

private:
    // then: what follows the rows of this opening (the row the operator was on)
    void reopen(const QString &where, std::function<void()> then = {});
    void afterOpening();
    void rowsRead(const qdb::Result &rows, const QString &text, const QVariantList &params);
    void readFailed(const qdb::DbError &error);
    // What the rows shown were read with, noted before an opening changes it
    // (the first note since the rows were shown counts), put back when the
    // read is cancelled or fails.
    void noteShown();
    void restoreShown();
    void showReading(bool on);
    const QString &shownCondition() const;
    const QString &shownExplain() const;
    void applyBalance();
    bool queryParameters(); // "查 询" of a parameterised report
    bool bindParameters(QStringList &missing);
    void build();
    void buildCriteria(const std::vector<rpt::Criterion> &criteria);
    void bindCriteriaPickers();
    void presetPeriod(const QString &column);
    void makeCharts();
    void chartRowsChanged();
    QString criteriaValue(QWidget *control, bool *isDate) const;

    rpt::ReportDef m_def;
    bool m_advanced = false;
    bool m_chartsBound = false;
    bool m_chartsStale = true;   // the rows changed since the charts were drawn
    bool m_chartsPending = false; // a drawing waits for the event loop's next turn
    rptchart::Rows m_chartRows, m_pieRows; // the rows the charts draw
    bool m_pickersBound = false;
    QMetaObject::Connection m_chartConn;
    QString m_lastWhere;
    bool m_opened = false;
    QString m_boundText;
    QVariantList m_boundValues;
    QList<QPointer<QWidget>> m_owned; // the windows this report opened
    std::unique_ptr<qdb::Reader> m_reader;
    bool m_readStarted = false;     // the opening under way reads through ReadRows
    std::function<void()> m_afterRows; // what follows the rows being read
    struct Shown {
        QString condition, explain, label, lastWhere, boundText, drill, drillExplain;
        QVariantList boundValues;
        bool opened = false;
    } m_shown;
    bool m_shownNoted = false;
    bool m_gridWasReadOnly = true;
    int m_reading = 0; // the read whose busy state is on (0: none)
};

// Opens the form registered under name as a module window owned by owner,
// which closes it when it goes. An open form of that Name is closed first;
// one that refuses (unsaved edits kept) comes to the front and nothing new is
// made. prepare runs between making and showing. Returns the form shown
// (nullptr for a Name not registered).
QWidget *ReplaceOwnedForm(const QString &name, QWidget *owner, const FormArgs &args = {},
                          const std::function<void(QWidget *)> &prepare = {});

// Registers a report made from its definition by its Name, for the menu and
// the sweep over every report: QUENDO_REGISTER_REPORT(kReportDef);
namespace rpt::detail {
struct ReportRegistrar {
    explicit ReportRegistrar(const ReportDef &def, FormFactory factory = {});
};
} // namespace rpt::detail
#define QUENDO_REGISTER_REPORT_CAT2(a, b) a##b
#define QUENDO_REGISTER_REPORT_CAT(a, b) QUENDO_REGISTER_REPORT_CAT2(a, b)
#define QUENDO_REGISTER_REPORT(def)                                                                          \
    static const rpt::detail::ReportRegistrar QUENDO_REGISTER_REPORT_CAT(quendoReport_, __LINE__)(def)
// A report class of its own (constructor (QWidget *owner, const FormArgs &)).
#define QUENDO_REGISTER_REPORT_CLASS(Class, def)                                                             \
    static const rpt::detail::ReportRegistrar QUENDO_REGISTER_REPORT_CAT(quendoReport_, __LINE__)(           \
        def, [](QWidget *owner, const FormArgs &args) -> QWidget * { return new Class(owner, args); })
