/*
 * Runs a report window from its criteria to the rows shown. IniForm resolves the SQL text and
 * opens the first rows; later queries turn the criteria controls into condition rows, those into a
 * condition, and go through reopen, OpenReport and ReadRows to a reader whose answer arrives in
 * rowsRead or readFailed. noteShown copies the query state before a new query changes it, so that
 * restoreShown can bring it back when the read fails or is cancelled. Charts follow the data set's
 * layoutReset signal and are drawn while visible. Drill-down opens further windows by name through
 * the form registry.
 */
#include "shell/forms/RootReport.h"

#include "platform/db/DbError.h"
#include "platform/db/Dialect.h"
#include "platform/db/Reader.h"
#include "platform/report/Engine.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataControls.h"
#include "shell/calc/Calc.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/core/SaveErrors.h"
#include "shell/forms/BasePick.h"
#include "shell/forms/FilterString.h"
#include "shell/forms/FormServices.h"
#include "shell/forms/ReportCharts.h"
#include "shell/framework/ModuleMeta.h"
#include "shell/framework/Rights.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

// ================================================================ definitions

namespace rpt {

// Tag 31 makes this the begin of a date range: FillQueryRows writes its value to CValue1 of the
// range row for the column. A dateTo on the same column fills CValue2 of that same row.
Criterion Criterion::dateFrom(const QString &name, const QString &column, const QString &caption)
{
    // The values are positional. The column ends up in the control's Hint property, which
    // FillQueryRows reads as the field name, and the caption in HelpKeyword, which it reads as the
    // name shown to the operator.
    return {Kind::Date, name, caption + QStringLiteral("："), column, caption, 31, 0, {}, 0};
}

// Tag 32 marks the end of the range. It may stand without a dateFrom; the range row then has only
// its CValue2.
Criterion Criterion::dateTo(const QString &name, const QString &column, const QString &caption)
{
    return {Kind::Date, name, caption + QStringLiteral("："), column, caption, 32, 0, {}, 0};
}

// The tag chooses data type and comparison through operatorOf: 23 compares text with "包含", 11
// compares a number with "等于". A tag that operatorOf does not know makes the control no criterion
// at all.
Criterion Criterion::text(const QString &name, const QString &column, const QString &caption, int tag)
{
    return {Kind::Edit, name, caption + QStringLiteral("："), column, caption, tag, 0, {}, 0};
}

// The combo box built from this is editable, so the items are suggestions and the operator may
// type another value.
Criterion Criterion::list(const QString &name, const QString &column, const QString &caption,
                          const QStringList &items, int tag)
{
    return {Kind::Combo, name, caption + QStringLiteral("："), column, caption, tag, 0, items, 0};
}

// The lookup number becomes the HelpContext of both the edit and its button. It selects the pick
// list (pickKindOfContext) and also finds the edits that receive the chosen name.
Criterion Criterion::pick(const QString &name, const QString &column, const QString &caption, int lookup, int tag)
{
    return {Kind::PickEdit, name, caption + QStringLiteral("："), column, caption, tag, lookup, {}, 0};
}

namespace {
// The list is made on the first call, so a registrar that runs during static initialisation finds
// it ready whatever the order of the translation units.
std::vector<const ReportDef *> &reports()
{
    static std::vector<const ReportDef *> list;
    return list;
}
} // namespace

const std::vector<const ReportDef *> &Reports() { return reports(); }

// Only the address is kept, so the definition has to live as long as the list. Adding the same
// definition twice lists it twice.
void AddReport(const ReportDef *def) { reports().push_back(def); }

// Looks the period up in a table of first-day and last-day functions with an offset, 0 for the
// current and -1 for the previous week, month or year. Today has no functions, so begin and end
// are both today and explain becomes "【时间段：今天】". A period without a table row would leave the
// three outputs as they were.
void PeriodRange(Period p, const QDate &today, QDate &begin, QDate &end, QString &explain)
{
    using namespace ProAndFunc;
    using Bound = QDateTime (*)(int, const QDateTime &);
    struct Row {
        Period period;
        Bound first, last; // null: the day itself
        int offset;
        const char *word;
    };
    static const Row rows[] = {
        {Period::Today, nullptr, nullptr, 0, "今天"},
        {Period::ThisWeek, &GetWeekFirstDay, &GetWeekLastDay, 0, "本周"},
        {Period::LastWeek, &GetWeekFirstDay, &GetWeekLastDay, -1, "上周"},
        {Period::ThisMonth, &GetMonthFirstDay, &GetMonthLastDay, 0, "本月"},
        {Period::LastMonth, &GetMonthFirstDay, &GetMonthLastDay, -1, "上月"},
        {Period::ThisYear, &GetYearFirstDay, &GetYearLastDay, 0, "本年"},
        {Period::LastYear, &GetYearFirstDay, &GetYearLastDay, -1, "上年"},
    };
    // The boundary functions take a date and time; midnight is passed in, and only the date of
    // what they return is used.
    const QDateTime at(today, QTime(0, 0));
    for (const Row &r : rows) {
        if (r.period != p)
            continue;
        begin = r.first ? r.first(r.offset, at).date() : today;
        end = r.last ? r.last(r.offset, at).date() : today;
        explain = QStringLiteral("【时间段：") + QString::fromUtf8(r.word) + QStringLiteral("】");
    }
}

namespace detail {
// Lists the definition and registers a factory under its name. Without a factory of its own the
// report gets a plain TfrmRootReport built from the definition.
ReportRegistrar::ReportRegistrar(const ReportDef &def, FormFactory factory)
{
    AddReport(&def);
    // The factory runs long after this constructor has returned and reads the definition through
    // this pointer, so the definition must outlive the registration.
    const ReportDef *d = &def;
    if (!factory)
        factory = [d](QWidget *owner, const FormArgs &args) -> QWidget * { return new TfrmRootReport(*d, owner, args); };
    FormRegistry::global().add(def.name, std::move(factory));
}
} // namespace detail

} // namespace rpt

// ================================================================ helpers

namespace {

// A read shows that it is reading once it has taken this long.
constexpr int kShowReadingMs = 200;

// Operator codes: DataType and comparison word of the condition row.
bool operatorOf(int tag, int &dataType, QString &op)
{
    // The position in the table is the tag less 11 or less 21: tag 15 gives numbers[4], "大于等于",
    // and tag 22 gives texts[1], "不等于". Reordering the words changes the meaning of the tags in
    // the definitions.
    static const char *const numbers[] = {"等于", "不等于", "大于", "小于", "大于等于", "小于等于"};
    static const char *const texts[] = {"等于", "不等于", "包含", "不包含", "左包含", "右包含"};
    if (tag >= 11 && tag <= 16) {
        dataType = 2;
        op = QString::fromUtf8(numbers[tag - 11]);
    } else if (tag >= 21 && tag <= 26) {
        dataType = 1;
        op = QString::fromUtf8(texts[tag - 21]);
    } else if (tag == 4) {
        // FillQueryRows forces tag 4 on the supplier, client and goods type edits, whose value is
        // a code and not the text shown.
        dataType = 4;
        op = QStringLiteral("右包含");
    } else if (tag == 31 || tag == 32) {
        // Both ends of a range give the same operator, which lets FillQueryRows recognise the row
        // begun by the other end.
        dataType = 3;
        op = QStringLiteral("属于");
    } else if (tag == 33) {
        dataType = 3; // one day
        op = QStringLiteral("等于");
    } else {
        // The outputs stay untouched here, so a caller has to test the result before it uses them.
        return false;
    }
    return true;
}

// A control without the HelpContext property reads as 0, which is outside these numbers, so
// ordinary controls never open a pick list.
bool isLookupKind(int hc) { return (hc >= 1 && hc <= 13) || hc == 31 || hc == 32 || hc == 60; }

// The default branch serves 3, 31 and 32 but would turn any other number into a store as well.
// Callers check isLookupKind first, as PickCriteria does.
PickKind pickKindOfContext(int hc)
{
    switch (hc) {
    case 1: return PickKind::Supplier;
    case 2: return PickKind::Client;
    case 4: return PickKind::RePay;
    case 5: return PickKind::Department;
    case 6: return PickKind::Counterman;
    case 60: return PickKind::Employee;
    case 7: return PickKind::Goods;
    case 8: return PickKind::SupplierType;
    case 9: return PickKind::ClientType;
    case 10: return PickKind::GoodsType;
    case 11: return PickKind::Expense;
    case 12: return PickKind::Shop;
    case 13: return PickKind::Cashier;
    default: return PickKind::Store; // 3, 31, 32
    }
}

// An editable combo box and a date edit contain a line edit of their own, which findChildren
// returns too. Leaving those out keeps one control from being taken as two criteria. A null widget
// gives false, which eventFilter relies on.
bool isPlainLineEdit(const QWidget *w)
{
    const auto *e = qobject_cast<const QLineEdit *>(w);
    if (!e)
        return false;
    const QWidget *p = e->parentWidget();
    return !qobject_cast<const QComboBox *>(p) && !qobject_cast<const QAbstractSpinBox *>(p);
}

int helpContext(const QObject *o) { return o->property("HelpContext").toInt(); }

// The criteria of a definition: each caption with its control (and button)
// one cell, the cells in a row that wraps when the window is narrower than
// they are, so that no control is squeezed below its size.
class CriteriaFlow : public QLayout {
public:
    explicit CriteriaFlow(QWidget *parent) : QLayout(parent)
    {
        setContentsMargins(0, 0, 0, 0);
        setSpacing(12);
    }
    // The layout owns its items, so they are deleted here; takeAt returns null once the list is
    // empty and ends the loop. The cell widgets themselves belong to their parent widget.
    ~CriteriaFlow() override
    {
        while (QLayoutItem *item = takeAt(0))
            delete item;
    }
    void addItem(QLayoutItem *item) override { m_items.append(item); }
    int count() const override { return int(m_items.size()); }
    // value() gives null for an index out of range, which is how callers that walk a layout find
    // its end.
    QLayoutItem *itemAt(int i) const override { return m_items.value(i); }
    QLayoutItem *takeAt(int i) override { return i >= 0 && i < m_items.size() ? m_items.takeAt(i) : nullptr; }
    Qt::Orientations expandingDirections() const override { return {}; }
    // Makes the surrounding layout ask for a height that fits the width, so wrapped rows get their
    // space instead of being cut off.
    bool hasHeightForWidth() const override { return true; }
    // Runs the same arithmetic as the real placement but moves nothing, so the height asked for
    // and the height used cannot differ.
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    void setGeometry(const QRect &rect) override
    {
        QLayout::setGeometry(rect);
        arrange(rect, true);
    }
    // one row of every cell
    QSize sizeHint() const override
    {
        // Spacing is added from the second cell on: cells 100 and 150 wide give 100 + 12 + 150 =
        // 262. The margins are zero and therefore not counted.
        int w = 0, h = 0;
        for (QLayoutItem *item : m_items) {
            w += item->sizeHint().width() + (w > 0 ? spacing() : 0);
            h = std::max(h, item->sizeHint().height());
        }
        return {w, h};
    }
    // the widest cell
    QSize minimumSize() const override
    {
        // The window can be narrowed until each row holds a single cell, but not below the widest
        // cell.
        QSize size;
        for (QLayoutItem *item : m_items)
            size = size.expandedTo(item->sizeHint());
        return size;
    }

private:
    // Walks the cells from left to right, starts a new row when the next one does not fit, and
    // returns the height used. In a width of 300, cells of 120, 100 and 90, each 24 high, start at
    // x 0, 132 and 244; the third would end at 334, so it moves to y 28 and the height is 52.
    int arrange(const QRect &rect, bool place) const
    {
        int x = rect.x(), y = rect.y(), line = 0;
        for (QLayoutItem *item : m_items) {
            const QSize hint = item->sizeHint();
            // The first test keeps a cell wider than the whole area at the start of its row;
            // without it an empty row would be inserted before it. QRect::right() is the last
            // pixel inside, hence the + 1.
            if (x > rect.x() && x + hint.width() > rect.right() + 1) {
                x = rect.x();
                y += line + 4;
                line = 0;
            }
            if (place)
                item->setGeometry(QRect(QPoint(x, y), hint));
            x += hint.width() + spacing();
            line = std::max(line, hint.height());
        }
        // The result is relative to the top of the area, so measuring and placing at different
        // positions give the same height.
        return y + line - rect.y();
    }
    QList<QLayoutItem *> m_items;
};

// With an action the button takes over its text, state and trigger, so later changes to the
// action's text show on the button (bQueryExecute and bOtherAExecute use this). With null the
// button stands alone and connectCommands wires its clicked signal.
QToolButton *toolButton(QWidget *parent, QHBoxLayout *lay, const char *name, QAction *action, const QString &text)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    if (action) {
        action->setText(text);
        b->setDefaultAction(action);
    } else {
        b->setText(text);
    }
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    lay->addWidget(b);
    return b;
}

QAction *menuItem(QMenu *menu, const char *name, const QString &text)
{
    QAction *a = menu->addAction(text);
    a->setObjectName(QLatin1String(name));
    return a;
}


// ---- the window's parts, from the top down (TfrmRootReport::build)

void buildToolBar(TfrmRootReport &f)
{
    // The order of the calls is the order of the buttons. The actions passed in have to exist
    // already; this function only gives them their text and a button.
    f.suitbHead = new QFrame(&f);
    f.suitbHead->setObjectName(QStringLiteral("suitbHead"));
    f.suitbHead->setFrameShape(QFrame::StyledPanel);
    auto *bar = new QHBoxLayout(f.suitbHead);
    bar->setContentsMargins(2, 1, 2, 1);
    bar->setSpacing(1);
    QWidget *head = f.suitbHead;
    f.suitbAdd = toolButton(head, bar, "suitbAdd", f.bQuery, QStringLiteral("高级查询"));
    f.bbtCC = toolButton(head, bar, "bbtCC", f.bOtherC, QStringLiteral("时间段"));
    auto sep = [&] {
        auto *s = new QFrame(head);
        s->setFrameShape(QFrame::VLine);
        s->setFrameShadow(QFrame::Sunken);
        bar->addWidget(s);
    };
    sep();
    f.bbtBB = toolButton(head, bar, "bbtBB", f.bOtherB, QStringLiteral("刷新"));
    f.bbtAA = toolButton(head, bar, "bbtAA", f.bOtherA, QStringLiteral("隐藏说明框"));
    f.suitbPrint = toolButton(head, bar, "suitbPrint", f.bPrint, QStringLiteral("打   印"));
    sep();
    f.suitbExcel = toolButton(head, bar, "suitbExcel", f.bExcel, QStringLiteral("导    出"));
    f.tbWord = toolButton(head, bar, "tbWord", nullptr, QStringLiteral("图形统计"));
    f.tbB = toolButton(head, bar, "tbB", nullptr, QStringLiteral("明  细"));
    f.tbC = toolButton(head, bar, "tbC", nullptr, QStringLiteral("单据"));
    f.suitbQuit = toolButton(head, bar, "suitbQuit", f.bQuit, QStringLiteral("退 出"));
    bar->addStretch(1);
    // shown while the rows are read
    f.lblReading = new QLabel(QStringLiteral("正在查询，请稍候..."), head);
    f.lblReading->setObjectName(QStringLiteral("lblReading"));
    bar->addWidget(f.lblReading);
    f.suitbCancel = toolButton(head, bar, "suitbCancel", nullptr, QStringLiteral("取 消"));
    // Both stay hidden until showReading finds that a read is taking long.
    f.lblReading->hide();
    f.suitbCancel->hide();
    // These three depend on the definition: IniForm shows tbWord when both chart columns are set,
    // tbB for view type 1 and tbC for view type 2.
    f.tbWord->hide();
    f.tbB->hide();
    f.tbC->hide();
}

// the menus of the tool bar's buttons: the kind of query, the periods, print, the chart
void buildToolMenus(TfrmRootReport &f)
{
    f.suiQaueryType = new QMenu(&f);
    f.suiQaueryType->setObjectName(QStringLiteral("suiQaueryType"));
    f.N8 = menuItem(f.suiQaueryType, "N8", QStringLiteral("简单查询"));
    f.N9 = menuItem(f.suiQaueryType, "N9", QStringLiteral("高级查询"));
    f.suitbAdd->setMenu(f.suiQaueryType);
    // The button itself still runs the query action, and only its arrow opens the menu. The other
    // menu buttons use InstantPopup, where a click anywhere opens the menu.
    f.suitbAdd->setPopupMode(QToolButton::MenuButtonPopup);

    f.suipopDateTime = new QMenu(&f);
    f.suipopDateTime->setObjectName(QStringLiteral("suipopDateTime"));
    f.N1 = menuItem(f.suipopDateTime, "N1", QStringLiteral("今   天"));
    f.N2 = menuItem(f.suipopDateTime, "N2", QStringLiteral("本   周"));
    f.N3 = menuItem(f.suipopDateTime, "N3", QStringLiteral("上   周"));
    f.N6 = menuItem(f.suipopDateTime, "N6", QStringLiteral("本   月"));
    f.N7 = menuItem(f.suipopDateTime, "N7", QStringLiteral("上   月"));
    f.N4 = menuItem(f.suipopDateTime, "N4", QStringLiteral("本   年"));
    f.N5 = menuItem(f.suipopDateTime, "N5", QStringLiteral("上   年"));
    f.bbtCC->setMenu(f.suipopDateTime);
    f.bbtCC->setPopupMode(QToolButton::InstantPopup);

    // The print menu is not made here and must exist before this runs; IniForm has it filled
    // through IniPrintMenu.
    f.suitbPrint->setMenu(f.suiPrintMenu);
    f.suitbPrint->setPopupMode(QToolButton::InstantPopup);

    f.suipopChart = new QMenu(&f);
    f.suipopChart->setObjectName(QStringLiteral("suipopChart"));
    f.NChartShow = menuItem(f.suipopChart, "NChartShow", QStringLiteral("图形统计"));
    f.NRPTShow = menuItem(f.suipopChart, "NRPTShow", QStringLiteral("报表统计"));
    f.tbWord->setMenu(f.suipopChart);
    f.tbWord->setPopupMode(QToolButton::InstantPopup);
}

// the criteria and "查 询"
QWidget *buildSimpleQuery(TfrmRootReport &f)
{
    f.pnlSimpleQuery = new QFrame(&f);
    f.pnlSimpleQuery->setObjectName(QStringLiteral("pnlSimpleQuery"));
    f.pnlSimpleQuery->setFrameShape(QFrame::StyledPanel);
    auto *simple = new QHBoxLayout(f.pnlSimpleQuery);
    simple->setContentsMargins(6, 3, 6, 3);
    // Left without a layout on purpose of order: buildCriteria installs the wrapping layout when
    // the first criteria arrive, and a report without criteria keeps an empty panel.
    f.pnlCriteria = new QWidget(f.pnlSimpleQuery);
    f.pnlCriteria->setObjectName(QStringLiteral("pnlCriteria"));
    simple->addWidget(f.pnlCriteria);
    f.suiBtQuery = new QPushButton(QStringLiteral("查 询"), f.pnlSimpleQuery);
    f.suiBtQuery->setObjectName(QStringLiteral("suiBtQuery"));
    simple->addWidget(f.suiBtQuery);
    simple->addStretch(1);
    return f.pnlSimpleQuery;
}

// the condition in words
QWidget *buildExplain(TfrmRootReport &f)
{
    f.pnlQueryExplain = new QGroupBox(&f);
    f.pnlQueryExplain->setObjectName(QStringLiteral("pnlQueryExplain"));
    auto *explain = new QHBoxLayout(f.pnlQueryExplain);
    explain->setContentsMargins(6, 2, 6, 2);
    explain->addWidget(new QLabel(QStringLiteral("查询条件："), f.pnlQueryExplain));
    f.lblExplain = new QLabel(f.pnlQueryExplain);
    f.lblExplain->setObjectName(QStringLiteral("lblExplain"));
    f.lblExplain->setWordWrap(true);
    explain->addWidget(f.lblExplain, 1);
    return f.pnlQueryExplain;
}

// the grid, its rows and its menu
QWidget *buildGrid(TfrmRootReport &f)
{
    f.pnlReport = new QFrame(&f);
    f.pnlReport->setObjectName(QStringLiteral("pnlReport"));
    auto *report = new QVBoxLayout(f.pnlReport);
    report->setContentsMargins(0, 0, 0, 0);
    f.dbgReport = new qui::TDBGrid(f.pnlReport);
    f.dbgReport->setObjectName(QStringLiteral("dbgReport"));
    report->addWidget(f.dbgReport);
    return f.pnlReport;
}

// Has to run after buildGrid, because the list grid is set up on dbgReport.
void buildRows(TfrmRootReport &f)
{
    f.dtsReport = new qdb::DataSet(&DMFM.PADOConnetion1, &f);
    f.dtsReport->setObjectName(QStringLiteral("dtsReport"));
    // This set gets no connection: it holds the condition rows that FillQueryRows writes and
    // MakeFilterString reads.
    f.dtsCriteria = new qdb::DataSet(&f);
    f.dtsCriteria->setObjectName(QStringLiteral("dtsCriteria"));
    f.frDBDataSet1->setDataSet(f.dtsReport);
    // The lambda reads strMDataSQL when it is called, so it sees the name that the definition's
    // constructor assigns after the window has been built.
    f.popGrid = FormServices::SetUpListGrid(
        f, f.dbgReport, f.dtsReport, [&f] { return f.strMDataSQL; }, QStringLiteral("N10"),
        QStringLiteral("保存列界面"), QStringLiteral("NEdtColumn"));
    f.popGrid->setObjectName(QStringLiteral("popGrid"));
    // The menu is made elsewhere, so its items are found again by object name; a pointer stays
    // null if the menu has no such item.
    f.N10 = f.NEdtColumn = nullptr;
    for (QAction *a : f.popGrid->actions()) {
        if (a->objectName() == QLatin1String("N10"))
            f.N10 = a;
        else if (a->objectName() == QLatin1String("NEdtColumn"))
            f.NEdtColumn = a;
    }
}

// the chart area (its charts are made when first needed)
QWidget *buildChartArea(TfrmRootReport &f)
{
    f.pnlFooter = new QFrame(&f);
    f.pnlFooter->setObjectName(QStringLiteral("pnlFooter"));
    auto *footer = new QHBoxLayout(f.pnlFooter);
    footer->setContentsMargins(0, 0, 0, 0);
    f.pgChart = new QStackedWidget(f.pnlFooter);
    f.pgChart->setObjectName(QStringLiteral("pgChart"));
    footer->addWidget(f.pgChart, 1);
    f.pnlCharRight = new QFrame(f.pnlFooter);
    f.pnlCharRight->setObjectName(QStringLiteral("pnlCharRight"));
    auto *side = new QVBoxLayout(f.pnlCharRight);
    auto *type = new QComboBox(f.pnlCharRight);
    type->setObjectName(QStringLiteral("cmbChartKind"));
    // The order has to match the pages that makeCharts adds to pgChart (line, bar, pie), since the
    // index chosen here is used directly as the page index.
    type->addItems({QStringLiteral("线状图"), QStringLiteral("柱状图"), QStringLiteral("饼状图")});
    side->addWidget(type);
    QObject::connect(type, &QComboBox::currentIndexChanged, f.pgChart, &QStackedWidget::setCurrentIndex);
    side->addWidget(new QCheckBox(QStringLiteral("3D立体"), f.pnlCharRight));
    side->addWidget(new QCheckBox(QStringLiteral("不显示0值"), f.pnlCharRight));
    for (const char *caption : {"缩放", "左右旋转", "上下旋转"}) {
        side->addWidget(new QLabel(QString::fromUtf8(caption), f.pnlCharRight));
        side->addWidget(new QSlider(Qt::Horizontal, f.pnlCharRight));
    }
    side->addWidget(new QPushButton(QStringLiteral("保存图形"), f.pnlCharRight));
    side->addStretch(1);
    footer->addWidget(f.pnlCharRight);
    // Null means that the charts have not been made yet. makeCharts, UnbindChartSeries and
    // NChartShowClick test dbChartLine for this, so it must be set here before any of them runs.
    f.dbChartLine = f.dbChartBar = f.dbCharPie = nullptr;
    f.LineSeries1 = nullptr;
    f.Barseris = nullptr;
    f.Pieseris = nullptr;
    return f.pnlFooter;
}

// Comes last in build, because it uses widgets, actions and menu items made by the functions
// before it. The form is the receiver throughout, so the connections end with it.
void connectCommands(TfrmRootReport &f)
{
    QObject::connect(f.bQuery, &QAction::triggered, &f, &TfrmRootReport::bQueryExecute);
    QObject::connect(f.N8, &QAction::triggered, &f, &TfrmRootReport::N8Click);
    QObject::connect(f.N9, &QAction::triggered, &f, &TfrmRootReport::N9Click);
    QObject::connect(f.bOtherA, &QAction::triggered, &f, &TfrmRootReport::bOtherAExecute);
    QObject::connect(f.bOtherB, &QAction::triggered, &f, &TfrmRootReport::bOtherBExecute);
    QObject::connect(f.bExcel, &QAction::triggered, &f, &TfrmRootReport::bExcelExecute);
    QObject::connect(f.bQuit, &QAction::triggered, &f, &TfrmRootReport::bQuitExecute);
    QObject::connect(f.suiBtQuery, &QPushButton::clicked, &f, &TfrmRootReport::suiBtQueryClick);
    QObject::connect(f.suitbCancel, &QToolButton::clicked, &f, &TfrmRootReport::CancelRead);
    const std::pair<QAction *, rpt::Period> periods[] = {
        {f.N1, rpt::Period::Today},     {f.N2, rpt::Period::ThisWeek},  {f.N3, rpt::Period::LastWeek},
        {f.N6, rpt::Period::ThisMonth}, {f.N7, rpt::Period::LastMonth}, {f.N4, rpt::Period::ThisYear},
        {f.N5, rpt::Period::LastYear}};
    // The period is copied into each lambda; the pair it comes from belongs to an array that is
    // gone when the item is clicked.
    for (const auto &[item, period] : periods)
        QObject::connect(item, &QAction::triggered, &f, [&f, p = period] { f.PeriodClick(p); });
    QObject::connect(f.NChartShow, &QAction::triggered, &f, &TfrmRootReport::NChartShowClick);
    QObject::connect(f.NRPTShow, &QAction::triggered, &f, &TfrmRootReport::NRPTShowClick);
    // Both buttons share the grid's double-click handler. It goes by intViewFormType and not by
    // the sender, and IniForm shows at most one of the two.
    QObject::connect(f.tbB, &QToolButton::clicked, &f, &TfrmRootReport::dbgReportDblClick);
    QObject::connect(f.tbC, &QToolButton::clicked, &f, &TfrmRootReport::dbgReportDblClick);
    QObject::connect(f.dbgReport, &QAbstractItemView::doubleClicked, &f, &TfrmRootReport::dbgReportDblClick);
    QObject::connect(f.dbgReport, &qui::TDBGrid::sortMarkingChanged, &f, &TfrmRootReport::dbgReportSortMarkingChanged);
}
} // namespace

// Opens the named form for an owner, closing an open one of that name first. Returns null when the
// name is not registered, when the factory makes nothing, or when the new form is gone by the end.
// When the open form refuses to close, that one is brought up and returned, and neither args nor
// prepare reach it.
QWidget *ReplaceOwnedForm(const QString &name, QWidget *owner, const FormArgs &args,
                          const std::function<void(QWidget *)> &prepare)
{
    FormRegistry &registry = FormRegistry::global();
    if (!registry.contains(name))
        return nullptr;
    if (QWidget *open = FindOpenForm(name)) {
        // Forms of the shell close through their own Close, other widgets through QWidget::close;
        // both report a refusal with false.
        auto *root = qobject_cast<TfrmRoot *>(open);
        const bool closed = root ? root->Close() : open->close();
        if (!closed) {
            // it keeps what the operator has not saved, and stays the one
            ShowModuleWindow(open, owner);
            return open;
        }
    }
    QWidget *form = registry.create(name, owner, args);
    if (!form)
        return nullptr;
    // Preparing or showing the form may already delete it, so from here on its life is checked
    // through this pointer.
    QPointer<QWidget> guard(form);
    // Adopted before it is shown, so that closing the owner later asks this window first
    // (FormCloseQuery).
    if (auto *report = qobject_cast<TfrmRootReport *>(owner))
        report->AdoptOwned(form);
    try {
        // Runs before the form is shown, which is how OpenDetailReport fills the detail's criteria
        // ahead of its display.
        if (prepare)
            prepare(form);
        if (auto *root = qobject_cast<TfrmRoot *>(form))
            root->Show();
        else
            ShowModuleWindow(form, owner);
    } catch (...) {
        // A form that never became visible could not be closed by the operator, so it is deleted
        // before the error travels on. One already on the screen is kept.
        if (guard && !guard->isVisible())
            delete guard.data();
        throw;
    }
    // The window closes when its owner is destroyed. The form is also the context of the
    // connection, so the connection disappears if the form goes first.
    if (guard && owner)
        QObject::connect(owner, &QObject::destroyed, guard.data(), [guard] {
            if (!guard)
                return;
            if (auto *root = qobject_cast<TfrmRoot *>(guard.data()))
                root->Close();
            else
                guard->close();
        });
    return guard.data();
}

// ================================================================ the form

TfrmRootReport::TfrmRootReport(const QString &name, QWidget *parent, const FormArgs &args)
    : TfrmRootMDI(name, parent), m_reader(std::make_unique<qdb::Reader>())
{
    // The widgets must exist before a derived or delegating constructor touches them. The
    // hand-over condition is only stored here; the first query uses it and clears it.
    build();
    DrillQuerystr = args.drillQuery;
    DrillQueryExplain = args.drillQueryExplain;
}

// Delegates first, so the whole window is built when the definition is applied to it. The steps
// below depend on their order: criteria, then the period put into them, then the hiding of single
// parts.
TfrmRootReport::TfrmRootReport(const rpt::ReportDef &def, QWidget *parent, const FormArgs &args)
    : TfrmRootReport(def.name, parent, args)
{
    // The form works on its own copy; later changes to the definition do not reach an open window.
    m_def = def;
    setWindowTitle(def.caption);
    // A definition without a text leaves strMDataSQL as it was set before.
    if (!def.sql.isEmpty())
        strMDataSQL = def.sql;
    strFixQueryStr = def.fixed;
    slstSumFields = def.sums;
    intViewFormType = def.view;
    ChartXvalue = def.chartX;
    ChartYvalue = def.chartY;
    buildCriteria(def.criteria);
    if (!def.period.isEmpty())
        presetPeriod(def.period);
    dbgReport->setMultiTitle(def.multiTitle);
    // Done last so that criteria made just above can be hidden by name too. A name that matches no
    // widget is passed over.
    for (const QString &child : def.hide)
        if (auto *w = findChild<QWidget *>(child))
            w->hide();
}

TfrmRootReport::~TfrmRootReport()
{
    // the read under way stops; the charts let go of the rows first
    m_reader->cancel();
    disconnect(m_chartConn);
}

// The window from the top down: the tool bar and its menus, the criteria, the
// condition in words, the grid and its rows, the chart area (hidden); then
// the commands wired.
void TfrmRootReport::build()
{
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(2);
    buildToolBar(*this);
    buildToolMenus(*this);
    main->addWidget(suitbHead);
    main->addWidget(buildSimpleQuery(*this));
    main->addWidget(buildExplain(*this));
    main->addWidget(buildGrid(*this), 1);
    // The data sets come after the grid they are attached to and before the commands, some of
    // which act on them.
    buildRows(*this);
    main->addWidget(buildChartArea(*this), 1);
    pnlFooter->hide();
    connectCommands(*this);
}

// Makes one cell per criterion and writes the definition onto the control as dynamic properties.
// The rest of the form works from these properties and not from the definition, so a control made
// by other means takes part as soon as it carries them.
void TfrmRootReport::buildCriteria(const std::vector<rpt::Criterion> &criteria)
{
    if (criteria.empty())
        return;
    // A second call, or a panel that already has a layout, adds to what is there.
    QLayout *flow = pnlCriteria->layout();
    if (!flow)
        flow = new CriteriaFlow(pnlCriteria);
    for (const rpt::Criterion &c : criteria) {
        auto *cell = new QWidget(pnlCriteria);
        auto *lay = new QHBoxLayout(cell);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->setSpacing(3);
        flow->addWidget(cell);
        if (!c.label.isEmpty())
            lay->addWidget(new QLabel(c.label, cell));
        QWidget *control = nullptr;
        switch (c.kind) {
        case rpt::Criterion::Kind::Date: {
            auto *d = new qui::DateEdit(cell);
            d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
            d->setCalendarPopup(true);
            // Starts without a date, so a field the operator does not touch is no criterion:
            // criteriaValue returns an empty text for it.
            d->clearValue();
            control = d;
            break;
        }
        case rpt::Criterion::Kind::Combo: {
            auto *cb = new QComboBox(cell);
            cb->setEditable(true);
            cb->addItems(c.items);
            // Adding items to an empty combo box selects the first one; -1 undoes that, or the
            // first item would silently limit the query.
            cb->setCurrentIndex(-1);
            cb->setMinimumWidth(c.width > 0 ? c.width : 150);
            control = cb;
            break;
        }
        case rpt::Criterion::Kind::Edit:
        case rpt::Criterion::Kind::PickEdit: {
            auto *e = new QLineEdit(cell);
            e->setMinimumWidth(c.width > 0 ? c.width : 120);
            control = e;
            break;
        }
        }
        // The object name is also the key by which parameters find their control and by which
        // OpenDetailReport copies texts to the detail window.
        control->setObjectName(c.name);
        control->setProperty("Hint", c.hint);
        control->setProperty("HelpKeyword", c.keyword);
        // The mere presence of this property makes the control a criterion for CriteriaControls;
        // its value picks the operator.
        control->setProperty("Tag", c.tag);
        control->setProperty("HelpContext", c.lookup);
        lay->addWidget(control);
        if (c.kind == rpt::Criterion::Kind::PickEdit) {
            auto *b = new QToolButton(cell);
            b->setObjectName(c.name + QStringLiteral("Button"));
            b->setText(QStringLiteral("......."));
            // The button carries the same number as its edit, so bindCriteriaPickers can wire it
            // and the choice lands in that edit.
            b->setProperty("HelpContext", c.lookup);
            lay->addWidget(b);
        }
    }
}

// Puts the current month into the date criteria of one column and prepares the matching condition,
// so that the first opening in IniForm is already limited without a press of the query button.
void TfrmRootReport::presetPeriod(const QString &column)
{
    QDate begin, end;
    QString explain;
    rpt::PeriodRange(rpt::Period::ThisMonth, GetServerTime().date(), begin, end, explain);
    for (QWidget *w : CriteriaControls()) {
        const int tag = w->property("Tag").toInt();
        // Only the two ends of a range on this very column are filled; date criteria on other
        // columns stay empty.
        if ((tag != 31 && tag != 32) || w->property("Hint").toString().compare(column, Qt::CaseInsensitive) != 0)
            continue;
        const QDate d = tag == 31 ? begin : end;
        if (auto *de = qobject_cast<qui::DateEdit *>(w))
            de->setValue(d);
        else if (auto *dt = qobject_cast<QDateEdit *>(w))
            dt->setDate(d);
        else if (auto *e = qobject_cast<QLineEdit *>(w))
            e->setText(d.toString(QStringLiteral("yyyy-MM-dd")));
    }
    // Built from the dates directly, because IniForm joins strQuerystr with the fixed condition
    // and does not read the controls for its first rows.
    strQuerystr = DateRangeCondition(column, begin.toString(QStringLiteral("yyyy-MM-dd")),
                                     end.toString(QStringLiteral("yyyy-MM-dd")));
    strQueryExplain = QStringLiteral("【 时间段:本月 】");
}

// Finds the controls at any depth below the criteria panel, so panels nested by a derived form
// count as well. Visibility is not tested: a hidden criterion with a value still takes part in the
// query.
QList<QWidget *> TfrmRootReport::CriteriaControls() const
{
    QList<QWidget *> out;
    const QList<QWidget *> all = pnlSimpleQuery->findChildren<QWidget *>();
    for (QWidget *w : all) {
        if (w == suiBtQuery || !w->property("Tag").isValid())
            continue;
        if (qobject_cast<QDateEdit *>(w) || qobject_cast<QComboBox *>(w) || isPlainLineEdit(w))
            out << w;
    }
    return out;
}

// Wires the buttons and edits that have a pick list. The flag matters because the form can be
// shown more than once, and a second connection would open the list twice for one click.
void TfrmRootReport::bindCriteriaPickers()
{
    if (m_pickersBound)
        return;
    m_pickersBound = true;
    // Searches the whole form and not just the criteria panel. As this runs at the first show,
    // controls added by a derived constructor are found too.
    const QList<QWidget *> all = findChildren<QWidget *>();
    for (QWidget *w : all) {
        const int hc = helpContext(w);
        if (!isLookupKind(hc))
            continue;
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            connect(b, &QAbstractButton::clicked, this, [this, hc] { PickCriteria(hc); });
        else if (isPlainLineEdit(w))
            w->installEventFilter(this);
    }
}

void TfrmRootReport::FormShow()
{
    bindCriteriaPickers();
    TfrmRootMDI::FormShow();
}

// Enter in a lookup edit opens its pick list and is used up by it; in other places the key goes on
// to the base form.
bool TfrmRootReport::FormKeyDown(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        QWidget *focus = focusWidget();
        if (focus && isPlainLineEdit(focus) && isLookupKind(helpContext(focus)) && isAncestorOf(focus)) {
            PickCriteria(helpContext(focus));
            return true;
        }
    }
    return TfrmRootMDI::FormKeyDown(e);
}

// Sees the double clicks of the edits on which bindCriteriaPickers installed the filter. Returning
// true keeps the edit from also selecting the word under the mouse.
bool TfrmRootReport::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::MouseButtonDblClick && isLookupKind(helpContext(o)) &&
        isPlainLineEdit(qobject_cast<QWidget *>(o))) {
        PickCriteria(helpContext(o));
        return true;
    }
    return TfrmRootMDI::eventFilter(o, e);
}

// Opens the pick list for the number and writes the chosen name into the edits that carry the same
// number. So 31 and 32 both pick a store, yet each fills only its own edit.
void TfrmRootReport::PickCriteria(int hc)
{
    if (!isLookupKind(hc))
        return;
    const PickResult r = PickBaseData(pickKindOfContext(hc), this);
    // Leaving the list without a choice empties the edit, which removes the criterion.
    const QString text = r.chosen ? r.name : QString();
    // For the three type lists the edit shows only the name. The code that the query needs is kept
    // beside it and has to be changed together with the text.
    if (hc == 8)
        strSupplierTypeNo = r.autoCode;
    else if (hc == 9)
        strClientTypeNo = r.autoCode;
    else if (hc == 10)
        strGoodsTypeNo = r.autoCode;
    const QList<QLineEdit *> edits = findChildren<QLineEdit *>();
    for (QLineEdit *e : edits)
        if (isPlainLineEdit(e) && helpContext(e) == hc)
            e->setText(text);
}

// ---------------------------------------------------------------- opening

void TfrmRootReport::initDbGrid(qui::TDBGrid *grid, const QString &DataNo)
{
    // Releases the frozen columns before the base sets the grid up again; afterwards the first two
    // are frozen, but only if a column remains that can scroll.
    grid->setFrozenCols(0);
    TfrmRootMDI::initDbGrid(grid, DataNo);
    if (grid->columnCount() > 2)
        grid->setFrozenCols(2);
    // Without this a click on a heading would mark a sort that dbgReportSortMarkingChanged then
    // ignores.
    if (grid == dbgReport && !m_def.sortable)
        grid->setAutoSortMarking(false);
}

// Starts the read in one of two ways: a plain report puts the condition into its SQL text, while a
// parameterised one uses the text and values bound by queryParameters and ignores the condition.
void TfrmRootReport::OpenReport(const QString &where)
{
    if (!m_def.params.empty() && m_boundText.isEmpty())
        return; // a parameterised report runs from its first "查 询" on
    if (m_def.params.empty())
        ReadRows(FormServices::FormatSQL(strReportSQL, where));
    else
        ReadRows(m_boundText, m_boundValues);
}

// The one way to open or reopen the rows. It saves the state shown, stops a running read,
// remembers the condition for "刷新" and calls OpenReport. The callback runs once the rows are in,
// and is dropped if the read fails or is cancelled.
void TfrmRootReport::reopen(const QString &where, std::function<void()> then)
{
    noteShown();
    m_reader->cancel(); // an earlier read gives way
    m_lastWhere = where;
    m_opened = true;
    // Set before OpenReport, because a read that answers at once runs rowsRead, and with it this
    // callback, before OpenReport returns.
    m_afterRows = std::move(then);
    // ReadRows sets this flag. If it is still false after OpenReport, no answer will come, and the
    // closing steps have to be done here.
    m_readStarted = false;
    OpenReport(where);
    if (m_readStarted)
        return; // the rows follow when read (rowsRead)
    // an override that opened the rows itself, or nothing read
    showReading(false);
    afterOpening();
    m_shownNoted = false;
    // The member is emptied before the call, so a callback that reopens the report can store a new
    // one without losing it.
    if (const std::function<void()> after = std::exchange(m_afterRows, nullptr))
        after();
}

// An override of OpenReport should fetch its rows through here to get the waiting display,
// cancelling and error handling. The flag is raised before the read starts, since the answer may
// come during the call.
void TfrmRootReport::ReadRows(const QString &text, const QVariantList &params)
{
    m_readStarted = true;
    showReading(true);
    // (answers before it returns where it reads on the shared connection)
    m_reader->read(
        DMFM.PADOConnetion1, text, params,
        [this, text, params](const qdb::Result &rows) { rowsRead(rows, text, params); },
        [this](const qdb::DbError &e) { readFailed(e); });
}

// Puts the finished read into the data set, then restores the grid's sort, masks and balances.
// From here on the new condition is the one shown, so the saved state is given up.
void TfrmRootReport::rowsRead(const qdb::Result &rows, const QString &text, const QVariantList &params)
{
    showReading(false);
    try {
        // (refused before the rows shown go: a value the client cannot hold)
        dtsReport->setConnection(&DMFM.PADOConnetion1);
        dtsReport->setCommandText(text, params);
        dtsReport->openResult(rows);
        // The sort marks in the grid outlive the old rows, so the new rows are put in the same
        // order to agree with them.
        if (m_def.sortable && !dbgReport->sortMarks().isEmpty())
            dtsReport->setSort(dbgReport->sortSpec());
        afterOpening();
    } catch (const qdb::DbError &e) {
        // An error while the rows are taken over is handled like a failed read, and the waiting
        // callback does not run.
        readFailed(e);
        return;
    }
    m_shownNoted = false;
    if (const std::function<void()> after = std::exchange(m_afterRows, nullptr))
        after();
}

// The condition and its label go back to what the rows on screen stand for before a message
// appears, so the window already agrees with itself while the message is open.
void TfrmRootReport::readFailed(const qdb::DbError &e)
{
    showReading(false);
    restoreShown();
    if (!TellConnectionLost(e))
        ShowError(e.message());
}

// Does nothing unless a read is running. The rows on screen were not touched by the read, so
// restoring the texts that belong to them is enough.
void TfrmRootReport::CancelRead()
{
    if (!reading())
        return;
    m_reader->cancel();
    showReading(false);
    restoreShown();
}

bool TfrmRootReport::reading() const { return m_reader->reading(); }

void TfrmRootReport::FormClose()
{
    m_reader->cancel();
    showReading(false);
    TfrmRootMDI::FormClose();
}

// Saves the query state that belongs to the rows on screen. A second query started while the first
// still reads must not save again: it would keep the first query's condition, whose rows never
// appeared. The flag is cleared when rows arrive or the state is restored.
void TfrmRootReport::noteShown()
{
    if (m_shownNoted)
        return;
    m_shownNoted = true;
    // The values are positional and have to follow the member order that restoreShown reads back
    // by name.
    m_shown = {strQuerystr, strQueryExplain, lblExplain->text(), m_lastWhere, m_boundText,
               DrillQuerystr, DrillQueryExplain, m_boundValues, m_opened};
}

void TfrmRootReport::restoreShown()
{
    // The callback belongs to the read that was given up; left in place, it would run after some
    // later, unrelated one.
    m_afterRows = nullptr;
    if (!m_shownNoted)
        return;
    m_shownNoted = false;
    strQuerystr = m_shown.condition;
    strQueryExplain = m_shown.explain;
    lblExplain->setText(m_shown.label);
    m_lastWhere = m_shown.lastWhere;
    m_boundText = m_shown.boundText;
    m_boundValues = m_shown.boundValues;
    DrillQuerystr = m_shown.drill;
    DrillQueryExplain = m_shown.drillExplain;
    m_opened = m_shown.opened;
}

// While a read is running strQuerystr already describes the rows to come. Drill-down from a row on
// screen needs the condition that row was found with.
const QString &TfrmRootReport::shownCondition() const
{
    return reading() && m_shownNoted ? m_shown.condition : strQuerystr;
}

// The printout and the hand-over to a detail window take their wording from here, so the words
// match the rows they go with.
const QString &TfrmRootReport::shownExplain() const
{
    return reading() && m_shownNoted ? m_shown.explain : strQueryExplain;
}

void TfrmRootReport::showReading(bool on)
{
    // One counter for all report windows. Each start takes a new number and 0 stands for no read,
    // so a timer can tell whether it still belongs to the read that started it.
    static int readings = 0;
    if (!on) {
        if (m_reading == 0)
            return;
        lblReading->hide();
        suitbCancel->hide();
        dbgReport->viewport()->unsetCursor();
        if (dbgReport->isReadOnly()) // (unless the window made it editable meanwhile)
            dbgReport->setReadOnly(m_gridWasReadOnly);
        m_reading = 0;
        return;
    }
    // Only the first of overlapping reads saves the grid's state. A second one would find it
    // read-only because of the first, and the grid would stay locked afterwards.
    if (m_reading == 0) {
        // the rows shown are not edited while others are on their way
        m_gridWasReadOnly = dbgReport->isReadOnly();
        dbgReport->setReadOnly(true);
    }
    const int mine = m_reading = ++readings;
    // shown once the read has taken a moment: a quick one does not blink
    QTimer::singleShot(kShowReadingMs, this, [this, mine] {
        // Example: a quick read takes number 7 and ends, the next takes 8. When the timer of 7
        // fires it finds 8 and does nothing, so the notice appears 200 ms after the start of the
        // read still running.
        if (m_reading != mine || !reading())
            return;
        lblReading->show();
        suitbCancel->show();
        dbgReport->viewport()->setCursor(Qt::BusyCursor);
    });
}

// Steps that every opening needs, whether the rows came through the reader or from an override.
// Price columns are masked first and the balances are computed after that.
void TfrmRootReport::afterOpening()
{
    if (!dtsReport->active())
        return;
    if (!m_def.buyMasks.isEmpty())
        MaskBuyPriceFields(*dtsReport, m_def.buyMasks);
    if (!m_def.costMasks.isEmpty())
        MaskCostPriceFields(*dtsReport, m_def.costMasks);
    applyBalance();
}

// Computes the balance column row by row for each party. An opening row holding 100 is kept as it
// stands; a next row with 30 in a plus column and 10 in a minus column becomes 120, and one with
// plus 5 after it becomes 125.
void TfrmRootReport::applyBalance()
{
    const rpt::BalanceDef &b = m_def.balance;
    if (b.column.isEmpty() || !dtsReport->active() || dtsReport->isEmpty())
        return;
    qdb::DataSet &ds = *dtsReport;
    const auto index = [&](const QString &name) { return ds.fieldByName(name).index(); };
    const int party = index(b.party), type = index(b.typeField), balance = index(b.column);
    std::vector<int> plus, minus;
    for (const QString &f : b.plus)
        plus.push_back(index(f));
    for (const QString &f : b.minus)
        minus.push_back(index(f));
    // A null or a value that is not a number counts as zero, so a gap in one column does not break
    // the running balance.
    const auto amount = [&](int row, int col) {
        return qdb::Decimal::fromVariant(ds.valueAt(row, col)).value_or(qdb::Decimal());
    };
    // the grid follows again once the rows are done, also after an error; the
    // balances run in the text's order, whatever the grid sorts the rows by
    ds.disableControls();
    // Put back by a destructor so that an error in the loop cannot leave the grid frozen or
    // unsorted. The sort returns before the controls are enabled, which spares the grid the steps
    // in between.
    struct Enable {
        qdb::DataSet &ds;
        QString sort;
        ~Enable()
        {
            if (!sort.isEmpty())
                ds.setSort(sort);
            ds.enableControls();
        }
    } enable{ds, ds.sort()};
    // Empties the sort for the loop; the struct above has already kept it. In a sorted order the
    // rows of one party could be apart or out of sequence, and each balance builds on the row
    // before.
    if (!enable.sort.isEmpty())
        ds.setSort(QString());
    qdb::Decimal running;
    QString previous = ds.valueAt(0, party).toString();
    for (int r = 0; r < ds.recordCount(); ++r) {
        const QString key = ds.valueAt(r, party).toString();
        if (key != previous || ds.valueAt(r, type).toString().trimmed() == b.opening) {
            running = amount(r, balance); // a party begins, or its opening row
        } else {
            for (int c : plus)
                running += amount(r, c);
            for (int c : minus)
                running -= amount(r, c);
            ds.setValueAsRead(r, balance, QVariant::fromValue(running));
        }
        previous = key;
    }
}

// Prepares the window for its first display. Charts are bound before the rows are opened, so the
// arrival of the rows already marks them as out of date.
void TfrmRootReport::IniForm()
{
    TfrmRootMDI::IniForm();
    pgChart->setCurrentIndex(0);
    if (!ChartXvalue.isEmpty() && !ChartYvalue.isEmpty()) {
        BindChartSeries();
        tbWord->show();
    }
    tbB->setVisible(intViewFormType == 1);
    tbC->setVisible(intViewFormType == 2);
    // Blank conditions become a test that is true for every row, so the texts joined later always
    // have something to stand on.
    if (strFixQueryStr.trimmed().isEmpty())
        strFixQueryStr = QStringLiteral(" 1=1 ");
    if (strQuerystr.trimmed().isEmpty())
        strQuerystr = QStringLiteral(" 1=1 ");
    strReportSQL = GetModuleSQL(strMDataSQL);
    strMTableName = GetSqlTableName(strReportSQL);
    // Without an SQL text there is nothing to read, and neither grid, print menu nor footer is set
    // up.
    if (strReportSQL.isEmpty())
        return;
    // a parameterised report's rows come from its first "查 询"
    if (m_def.params.empty()) {
        // A condition handed over by a summary window goes through the query button's code,
        // because that is where it is used and cleared. Otherwise the fixed condition and the
        // preset one open the rows.
        if (!DrillQuerystr.trimmed().isEmpty())
            suiBtQueryClick(); // the first query serves the hand-over
        else
            reopen(JoinConditions({strFixQueryStr, strQuerystr}));
    }
    lblExplain->setText(strQueryExplain);
    initDbGrid(dbgReport, strMDataSQL);
    IniPrintMenu();
    if (!slstSumFields.isEmpty())
        SetGridFooter();
    else
        dbgReport->setFooterVisible(false);
}

// The first field carries the word "合计" and is not summed; totals stand under the others. With
// fields A, B and C the footer shows the word under A and sums under B and C.
void TfrmRootReport::SetGridFooter()
{
    dbgReport->clearFooters();
    for (int i = 0; i < slstSumFields.size(); ++i)
        dbgReport->setFooter(slstSumFields[i], i == 0 ? qui::FooterKind::Text : qui::FooterKind::Sum,
                             i == 0 ? QStringLiteral("合计") : QString());
    dbgReport->setFooterVisible(true);
}

// ---------------------------------------------------------------- criteria and query

QString TfrmRootReport::criteriaValue(QWidget *control, bool *isDate) const
{
    *isDate = false;
    // The value as text, with dates as yyyy-MM-dd. This kind is tested before QDateEdit because it
    // can be empty, whereas a plain QDateEdit always yields a date. Controls of an unknown kind
    // give an empty text and so no criterion.
    if (auto *de = qobject_cast<qui::DateEdit *>(control)) {
        *isDate = true;
        return de->isEmpty() ? QString() : de->value().toString(QStringLiteral("yyyy-MM-dd"));
    }
    if (auto *dt = qobject_cast<QDateEdit *>(control)) {
        *isDate = true;
        return dt->date().toString(QStringLiteral("yyyy-MM-dd"));
    }
    if (auto *cb = qobject_cast<QComboBox *>(control))
        return cb->currentText();
    if (auto *e = qobject_cast<QLineEdit *>(control))
        return e->text();
    return QString();
}

// Turns the criteria controls into condition rows. A control without a known tag, a column or a
// value is skipped. False comes back only when a numeric criterion holds something else; the
// operator has then been told, and callers must not query.
bool TfrmRootReport::FillQueryRows(qdb::DataSet &rows)
{
    PrepareFilterRows(rows);
    for (QWidget *w : CriteriaControls()) {
        const QString field = w->property("Hint").toString().trimmed();
        const QString caption = w->property("HelpKeyword").toString();
        int tag = w->property("Tag").toInt();
        bool isDate = false;
        QString value = criteriaValue(w, &isDate);
        QString shown = value;
        const int hc = helpContext(w);
        if (isPlainLineEdit(w) && (hc == 8 || hc == 9 || hc == 10)) {
            // a type: the column holds AutoCodes, the edit shows the name
            tag = 4;
            // The name in the edit only decides whether there is a criterion; the value compared
            // is the code that PickCriteria stored. An emptied edit therefore drops the criterion
            // although the code is still kept.
            const QString code = hc == 8 ? strSupplierTypeNo : hc == 9 ? strClientTypeNo : strGoodsTypeNo;
            value = value.isEmpty() ? QString() : code;
        }
        int dataType = 0;
        QString op;
        if (!operatorOf(tag, dataType, op) || field.isEmpty() || value.isEmpty())
            continue;
        if (dataType == 3 && !isDate)
            value = FilterDate(value); // a typed text that is not a date is no criterion
        if (value.isEmpty())
            continue;
        if (dataType == 2 && !IsFilterNumber(value)) {
            ShowMessageBox({QStringLiteral("提示"), QStringLiteral("你输入的不是数字类型,请输入数字！ "),
                            MsgIcon::Information},
                           this);
            // Brings the operator back to the field that has to be corrected.
            w->setFocus();
            return false;
        }
        // The two ends of a range arrive as separate controls but share one row. The first appends
        // it; the second finds it by column and operator and adds its value, so CValue reads
        // begin, "至", end. With one end only, the other side of "至" stays empty.
        if (tag == 31 || tag == 32) {
            // one range row per column
            if (!rows.locate(QStringLiteral("FieldsName"), field, qdb::LocateOption::CaseInsensitive) ||
                rows.value(QStringLiteral("Operator")).toString() != op) {
                rows.append();
                rows.setValue(QStringLiteral("FieldsName"), field);
                rows.setValue(QStringLiteral("DataType"), dataType);
                rows.setValue(QStringLiteral("Operator"), op);
            } else {
                rows.edit();
            }
            rows.setValue(QStringLiteral("CFieldName"), caption);
            rows.setValue(tag == 31 ? QStringLiteral("CValue1") : QStringLiteral("CValue2"), value);
            rows.setValue(QStringLiteral("CValue"), QString(rows.value(QStringLiteral("CValue1")).toString() +
                                                                QStringLiteral("至") +
                                                                rows.value(QStringLiteral("CValue2")).toString()));
            rows.post();
            continue;
        }
        rows.append();
        rows.setValue(QStringLiteral("FieldsName"), field);
        rows.setValue(QStringLiteral("CFieldName"), caption);
        rows.setValue(QStringLiteral("DataType"), dataType);
        rows.setValue(QStringLiteral("Operator"), op);
        rows.setValue(QStringLiteral("CValue1"), value);
        // For a type the words shown to the operator carry its name, while CValue1 carries the
        // code used in the comparison.
        rows.setValue(QStringLiteral("CValue"), tag == 4 ? shown : value);
        rows.post();
    }
    return true;
}

// Runs the query from the criteria. A parameterised report branches off to queryParameters; the
// others build a condition, join it with the fixed one and reopen the rows.
void TfrmRootReport::suiBtQueryClick()
{
    noteShown(); // (the condition below is the new read's until its rows are in)
    if (!ChartXvalue.isEmpty() && !ChartYvalue.isEmpty()) {
        // Unbinding empties charts that are on screen, so the old drawing does not stand beside a
        // new condition; binding again marks them for a fresh one.
        UnbindChartSeries();
        BindChartSeries();
    }
    if (!m_def.params.empty()) {
        queryParameters();
        return;
    }
    if (strReportSQL.isEmpty())
        return;
    if (!FillQueryRows(*dtsCriteria))
        return;
    QString condition, explain;
    MakeFilterString(*dtsCriteria, condition, explain);
    // The condition is going to be joined with others, so a connective left at its front has to go
    // first.
    condition = StripLeadingConnective(condition);
    QString where;
    if (!condition.isEmpty()) {
        // The brackets keep an "or" inside the criteria together when DrillCondition later adds a
        // key test: (a or b) and c, not a or (b and c).
        strQuerystr = QLatin1Char('(') + condition + QLatin1Char(')');
        strQueryExplain = explain;
        where = JoinConditions({strFixQueryStr, condition});
    } else {
        strQuerystr = QStringLiteral(" 1=1 ");
        strQueryExplain.clear();
        where = JoinConditions({strFixQueryStr, QStringLiteral("1=1")});
    }
    if (!DrillQuerystr.trimmed().isEmpty()) {
        // the hand-over, within the fixed condition, for this query only
        where = JoinConditions({strFixQueryStr, StripLeadingConnective(DrillQuerystr)});
        strQueryExplain = DrillQueryExplain;
    }
    // Used once: the next press of the button goes by the criteria alone. noteShown at the top has
    // saved the hand-over, so a failed or cancelled read brings it back for another try.
    DrillQuerystr.clear();
    DrillQueryExplain.clear();
    lblExplain->setText(strQueryExplain);
    reopen(where);
}

// Runs a report whose SQL text has named parameters. The values are collected first and the rows
// reopened last, so each early return leaves the last good query in force. The result tells
// whether a query was started.
bool TfrmRootReport::queryParameters()
{
    // Tells whether the control holds a valid date and hands it out. A missing control, an empty
    // date edit or a text that is no date all give false.
    const auto dateOf = [this](const QString &control, QDate &date) {
        QWidget *w = findChild<QWidget *>(control);
        if (auto *de = qobject_cast<qui::DateEdit *>(w)) {
            if (!de->isEmpty())
                date = de->value();
        } else if (auto *dt = qobject_cast<QDateEdit *>(w)) {
            date = dt->date();
        } else if (auto *e = qobject_cast<QLineEdit *>(w)) {
            date = QDate::fromString(FilterDate(e->text()), QStringLiteral("yyyy-MM-dd"));
        }
        return date.isValid();
    };
    // the dates first: without them nothing is asked and the rows stay
    if (!m_def.dateMessage.isEmpty())
        for (const rpt::Param &p : m_def.params) {
            QDate d;
            if (p.kind == rpt::Param::Kind::Date && !dateOf(p.control, d)) {
                ShowInfo(m_def.dateMessage);
                return false;
            }
        }
    if (strReportSQL.isEmpty())
        return false;
    // the condition rows only explain
    if (!FillQueryRows(*dtsCriteria))
        return false;
    QString condition, explain;
    MakeFilterString(*dtsCriteria, condition, explain);
    strQueryExplain = explain;
    lblExplain->setText(strQueryExplain);
    QStringList names;
    // names receives the parameters of the text, and one value is appended for each entry in the
    // same order, so the values line up with their places in the text.
    const QString text = qdb::bindNamedParameters(strReportSQL, names);
    QVariantList values;
    for (const QString &name : names) {
        const rpt::Param *p = nullptr;
        for (const rpt::Param &d : m_def.params)
            if (d.name.compare(name, Qt::CaseInsensitive) == 0)
                p = &d;
        // A name in the SQL text that the definition does not describe is an error of the report
        // itself and stops the query.
        if (!p)
            throw qdb::DbError(QStringLiteral("参数“%1”不存在").arg(name));
        QWidget *w = p->control.isEmpty() ? nullptr : findChild<QWidget *>(p->control);
        const auto textOf = [w] {
            if (auto *e = qobject_cast<QLineEdit *>(w))
                return e->text();
            if (auto *c = qobject_cast<QComboBox *>(w))
                return c->currentText();
            return QString();
        };
        QVariant v;
        switch (p->kind) {
        case rpt::Param::Kind::Date: {
            QDate d;
            // A missing date is sent as a null that still has the date-time type, not as an empty
            // text.
            v = dateOf(p->control, d) ? QVariant(QDateTime(d, QTime(0, 0))) : QVariant(QMetaType(QMetaType::QDateTime));
            break;
        }
        case rpt::Param::Kind::Typed: v = textOf(); break;
        case rpt::Param::Kind::Trimmed: v = textOf().trimmed(); break;
        case rpt::Param::Kind::Number: {
            const QString typed = textOf().trimmed();
            QString number;
            // An empty field means null and not zero; a typed number is passed on in the form
            // IsFilterNumber returns.
            if (typed.isEmpty()) {
                v = QVariant(QMetaType(QMetaType::QString));
            } else if (IsFilterNumber(typed, &number)) {
                v = number;
            } else {
                ShowMessageBox({QStringLiteral("提示"), QStringLiteral("你输入的不是数字类型,请输入数字！ "),
                                MsgIcon::Information},
                               this);
                if (w)
                    w->setFocus();
                return false;
            }
            break;
        }
        case rpt::Param::Kind::TypeCode: {
            const int hc = w ? helpContext(w) : 0;
            // As in FillQueryRows the edit only says whether a type was chosen, and the value is
            // its stored code. Any lookup number other than 8 and 9 takes the goods type.
            v = textOf().isEmpty() ? QString()
                : hc == 8          ? strSupplierTypeNo
                : hc == 9          ? strClientTypeNo
                                   : strGoodsTypeNo;
            break;
        }
        case rpt::Param::Kind::Check: {
            auto *box = qobject_cast<QAbstractButton *>(w);
            // A missing or unchecked box both give "0", so the parameter has a value in either
            // case.
            v = box && box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
            break;
        }
        case rpt::Param::Kind::Constant: v = p->value; break;
        }
        values << v;
    }
    // Kept in members because "刷新" runs OpenReport again without asking the controls. They are
    // replaced only now that every value has been accepted.
    m_boundText = text;
    m_boundValues = values;
    reopen(QString());
    DrillQuerystr.clear();
    DrillQueryExplain.clear();
    return true;
}

// Asks for a condition in the filter dialog. Cancelling, or confirming an empty condition, leaves
// rows and texts as they are.
void TfrmRootReport::OpenAdvancedQuery()
{
    if (strReportSQL.isEmpty())
        return;
    QString condition, explain;
    if (!ShowFilterDialog(condition, explain) || condition.trimmed().isEmpty())
        return;
    // Must come before strQuerystr is changed; the call inside reopen then finds the state already
    // saved.
    noteShown();
    strQuerystr = QLatin1Char('(') + condition.trimmed() + QLatin1Char(')');
    strQueryExplain = explain;
    lblExplain->setText(strQueryExplain);
    reopen(JoinConditions({strFixQueryStr, condition}));
}

// The action's text is the memory of the mode last chosen from the menu, so the texts compared
// here and those set by N8Click and N9Click have to stay equal.
void TfrmRootReport::bQueryExecute()
{
    if (bQuery->text() == QStringLiteral("简单查询")) {
        N8Click();
        return;
    }
    N9Click();
}

// Only brings the criteria panel back; the rows stay until the operator queries.
void TfrmRootReport::N8Click()
{
    m_advanced = false;
    bQuery->setText(QStringLiteral("简单查询"));
    pnlSimpleQuery->show();
    lblExplain->setText(strQueryExplain);
}

// The simple criteria are emptied when their panel is hidden, together with the type codes that no
// control shows, so nothing unseen is left for a later simple query.
void TfrmRootReport::N9Click()
{
    m_advanced = true;
    bQuery->setText(QStringLiteral("高级查询"));
    pnlSimpleQuery->hide();
    ClearInputControls(pnlSimpleQuery);
    strSupplierTypeNo.clear();
    strClientTypeNo.clear();
    strGoodsTypeNo.clear();
    OpenAdvancedQuery();
}

void TfrmRootReport::bOtherAExecute()
{
    // isHidden asks whether the box itself was hidden; isVisible would also be false while the
    // whole window is not on the screen.
    const bool show = pnlQueryExplain->isHidden();
    pnlQueryExplain->setVisible(show);
    bOtherA->setText(show ? QStringLiteral("隐藏说明框") : QStringLiteral("显示说明框"));
}

// Repeats the last opening with the same condition, or the same bound values, and ignores criteria
// changed since. Before a first opening there is nothing to repeat.
void TfrmRootReport::bOtherBExecute()
{
    if (!m_opened)
        return;
    // the same opening again, back on the row the operator was on
    const int row = dtsReport->active() ? dtsReport->recNo() : -1;
    reopen(m_lastWhere, [this, row] {
        if (row >= 0 && dtsReport->active() && !dtsReport->isEmpty())
            dtsReport->setRecNo(std::min(row, dtsReport->recordCount() - 1));
    });
}

void TfrmRootReport::bExcelExecute()
{
    const QString file = FormServices::AskXlsFileName(this, QStringLiteral("导出"));
    if (file.isEmpty())
        return;
    FormServices::ExportGridToXls(*dbgReport, file);
}

void TfrmRootReport::bQuitExecute()
{
    const bool footer = dbgReport->footerVisible();
    dbgReport->setFooterVisible(false);
    if (!Close())
        dbgReport->setFooterVisible(footer); // it stays open
}

void TfrmRootReport::AdoptOwned(QWidget *form)
{
    // Windows closed and deleted since then have left null pointers behind; they are dropped
    // before the new one is added.
    m_owned.removeAll(nullptr);
    if (form && !m_owned.contains(form))
        m_owned << form;
}

// Asks the base first, then closes the windows this one opened. The first refusal stops the
// closing; windows already closed by then stay closed.
bool TfrmRootReport::FormCloseQuery()
{
    if (!TfrmRootMDI::FormCloseQuery())
        return false;
    // the windows it opened first (a document asks for its unsaved edits)
    const QList<QPointer<QWidget>> owned = m_owned;
    for (const QPointer<QWidget> &w : owned) {
        if (!w || !w->isVisible())
            continue;
        auto *root = qobject_cast<TfrmRoot *>(w.data());
        if (!(root ? root->Close() : w->close()))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------- printing

bool TfrmRootReport::CanPrint()
{
    if (dtsReport->active() && !dtsReport->isEmpty())
        return true;
    ShowInfo(QStringLiteral("没有可打印的数据！"));
    return false;
}

void TfrmRootReport::SetReportVariables(QVariantMap &variables)
{
    TfrmRootMDI::SetReportVariables(variables);
    // The report engine receives the value as a quoted text, so a quote inside is doubled: it's
    // becomes 'it''s'.
    const auto quoted = [](QString s) {
        s.replace(QLatin1Char('\''), QLatin1String("''"));
        return QString(QLatin1Char('\'') + s + QLatin1Char('\''));
    };
    variables.insert(QStringLiteral("查询条件"), quoted(shownExplain()));
    variables.insert(QStringLiteral("打印员"), quoted(ProAndFunc::UserName));
}

void TfrmRootReport::PrintMenuClick(QAction *sender)
{
    // the grid does not follow the rows the engine walks through
    dtsReport->disableControls();
    // The destructor enables the controls again even if printing ends with an exception.
    struct Enable {
        qdb::DataSet *ds;
        ~Enable() { ds->enableControls(); }
    } enable{dtsReport};
    TfrmRootMDI::PrintMenuClick(sender);
}

// ---------------------------------------------------------------- periods

void TfrmRootReport::PeriodClick(rpt::Period p)
{
    QDate begin, end;
    QString explain;
    // The date comes from the server, so a workstation with a wrong clock still asks for the right
    // days.
    rpt::PeriodRange(p, GetServerTime().date(), begin, end, explain);
    SetQueryPeriod(!m_advanced, explain, begin, end);
}

// In the simple mode the period goes into the date criteria and runs as an ordinary query with the
// other criteria. In the advanced mode the controls are hidden, and the condition is built from
// the date fields listed for the module.
void TfrmRootReport::SetQueryPeriod(bool SimplePanelVisible, const QString &Explain, const QDate &BeginDate,
                                    const QDate &EndDate)
{
    const QString b = BeginDate.toString(QStringLiteral("yyyy-MM-dd")), e = EndDate.toString(QStringLiteral("yyyy-MM-dd"));
    if (SimplePanelVisible) {
        for (QWidget *w : CriteriaControls()) {
            const int tag = w->property("Tag").toInt();
            // Unlike presetPeriod this does not look at the column: the range criteria of all
            // columns receive the period.
            if (tag != 31 && tag != 32)
                continue;
            const QDate d = tag == 31 ? BeginDate : EndDate;
            if (auto *de = qobject_cast<qui::DateEdit *>(w))
                de->setValue(d);
            else if (auto *dt = qobject_cast<QDateEdit *>(w))
                dt->setDate(d);
        }
        suiBtQueryClick();
        return;
    }
    if (strReportSQL.isEmpty())
        return;
    const qdb::Result fields = DMFM.PADOConnetion1.query(
        QStringLiteral("Select FieldsName From XTFCondition Where DataType=3 And TypeValue=2 And ModuleNo=? "
                       "Order By FilterID"),
        {strModuleNo});
    // The fixed condition is always the first part, so a size of 1 after the loop means that no
    // date field was found.
    QStringList parts{strFixQueryStr};
    for (int r = 0; r < fields.rowCount(); ++r) {
        const QString f = fields.value(r, 0).toString().trimmed();
        if (!f.isEmpty())
            parts << DateRangeCondition(f, b, e);
    }
    if (parts.size() == 1)
        return; // the module has no date field
    reopen(JoinConditions(parts));
    strQueryExplain = Explain;
    lblExplain->setText(strQueryExplain);
}

// ---------------------------------------------------------------- drill-down

void TfrmRootReport::dbgReportDblClick() { DrillDown(intViewFormType); }

// The condition for a detail window: what limits the rows shown, and in addition the test on the
// row's key. The detail thus covers the same selection as the line it was opened from.
QString TfrmRootReport::DrillCondition(const QString &keyTest) const
{
    // (the condition of the rows shown, while others are read)
    const QString &shown = shownCondition();
    const QString mine = shown.trimmed().isEmpty() ? QStringLiteral("1=1") : shown;
    return JoinConditions({mine, StripLeadingConnective(keyTest)});
}

// Opens a detail report limited to the current row, and copies criteria and row values into it so
// that its own fields show what it was opened with.
QWidget *TfrmRootReport::OpenDetailReport(const QString &name, const QString &keyTest, const QStringList &copies,
                                          const std::vector<std::pair<QString, QString>> &fill)
{
    // Without a key test nothing is handed over; a parameterised detail then gets its limits from
    // the filled criteria alone.
    const FormArgs args = keyTest.trimmed().isEmpty() ? FormArgs{} : FormArgs{DrillCondition(keyTest), shownExplain()};
    // the row's values for the detail's edits, read before anything opens
    std::vector<std::pair<QString, QString>> values;
    for (const auto &[field, edit] : fill)
        values.emplace_back(edit, dtsReport->fieldByName(field).asString());
    QWidget *shown = ReplaceOwnedForm(name, this, args, [this, &copies, &values](QWidget *form) {
        // the detail's criteria take the texts of the summary's of the same name
        for (QWidget *mine : CriteriaControls()) {
            // An empty list of copies means that every named criterion is copied; otherwise only
            // those listed.
            if (mine->objectName().isEmpty() || (!copies.isEmpty() && !copies.contains(mine->objectName())))
                continue;
            QWidget *theirs = form->findChild<QWidget *>(mine->objectName());
            if (!theirs)
                continue;
            // A value is copied only between controls of the same kind; a pair that shares a name
            // but not a kind is left alone.
            if (auto *a = qobject_cast<qui::DateEdit *>(mine); a && qobject_cast<qui::DateEdit *>(theirs))
                static_cast<qui::DateEdit *>(theirs)->setValue(a->value());
            else if (auto *d = qobject_cast<QDateEdit *>(mine); d && qobject_cast<QDateEdit *>(theirs))
                static_cast<QDateEdit *>(theirs)->setDate(d->date());
            else if (auto *c = qobject_cast<QComboBox *>(mine); c && qobject_cast<QComboBox *>(theirs))
                static_cast<QComboBox *>(theirs)->setCurrentText(c->currentText());
            else if (auto *e = qobject_cast<QLineEdit *>(mine); e && qobject_cast<QLineEdit *>(theirs))
                static_cast<QLineEdit *>(theirs)->setText(e->text());
        }
        // Comes after the copying, so that a value from the row wins over the summary's criterion
        // in the same edit.
        for (const auto &[edit, value] : values)
            if (auto *e = form->findChild<QLineEdit *>(edit))
                e->setText(value);
        if (auto *detail = qobject_cast<TfrmRootReport *>(form)) {
            // The edits hold only the names of the types. Without these codes the detail would
            // show a type but compare with its own, unset code.
            detail->strSupplierTypeNo = strSupplierTypeNo;
            detail->strClientTypeNo = strClientTypeNo;
            detail->strGoodsTypeNo = strGoodsTypeNo;
        }
    });
    // a parameterised detail runs its own query on what it was given
    auto *detail = qobject_cast<TfrmRootReport *>(shown);
    // Such a report reads nothing when it opens, so the query is started here once its criteria
    // are filled.
    if (detail && args.isEmpty() && !detail->definition().params.empty())
        detail->suiBtQueryClick();
    return shown;
}

// Opens what belongs to the current row. Type 1 allows only the detail report and type 2 only the
// document; type 0 tries the detail first and the document if no detail is defined.
void TfrmRootReport::DrillDown(int ViewFormType)
{
    if (!dtsReport->active() || dtsReport->isEmpty())
        return;
    if ((ViewFormType == 1 || ViewFormType == 0) && !m_def.detail.report.isEmpty()) {
        QStringList tests;
        // One test per key column: a row value of A7 gives column='A7'. A null needs "is null",
        // because in SQL a comparison with null is never true.
        for (const auto &[column, rowField] : m_def.detail.keys) {
            const qdb::Field &f = dtsReport->fieldByName(rowField);
            tests << (f.isNull() ? QString(column + QStringLiteral(" is null"))
                                 : QString(column + QLatin1Char('=') + QuoteSqlText(f.asString())));
        }
        OpenDetailReport(m_def.detail.report, JoinConditions(tests), m_def.detail.copies, m_def.detail.fill);
        return;
    }
    if ((ViewFormType == 2 || ViewFormType == 0) &&
        (!m_def.document.typeField.isEmpty() || !m_def.document.form.isEmpty())) {
        const qdb::Field *bill = dtsReport->findField(m_def.document.billField);
        if (!bill || bill->asString().trimmed().isEmpty())
            return; // a row without a bill number opens nothing
        // The number travels through a global that the document reads while it is made, so it has
        // to be set before the form is opened.
        ProAndFunc::DrillOrderNo = bill->asString();
        // With a type field the row itself decides which form opens, through OrderForms; otherwise
        // the definition names one form for all rows.
        if (!m_def.document.typeField.isEmpty()) {
            OpenOrderForm(dtsReport->fieldByName(m_def.document.typeField).asString().trimmed());
        } else {
            ReplaceOwnedForm(m_def.document.form, this);
            ProAndFunc::DrillOrderNo.clear();
        }
    }
}

// Maps the order type stored in the rows to the form that shows it. The text has to match exactly,
// brackets included. Two types may share one form, as purchase receipts and purchase returns do
// here.
const QList<std::pair<QString, QString>> &TfrmRootReport::OrderForms()
{
    static const QList<std::pair<QString, QString>> forms = [] {
        const char *const table[][2] = {
            {"进货订单", "frmBuyOrder"},
            {"进货退回单", "frmBuyReturnOrder"},
            {"销售订单", "frmSaleOrder"},
            {"销售退回单", "frmSaleReturnOrder"},
            {"采购收货入库单", "frmCKJHOrder"},
            {"采购退货出库单", "frmCKJHOrder"},
            {"销售发货出库单", "frmCKXSOrder"},
            {"销售退货入库单", "frmCKXSOrder"},
            {"采购费用单", "frmJHExpense"},
            {"采购付款单", "frmJHPay"},
            {"销售费用单", "frmXSExpense"},
            {"销售收款单", "frmXSPay"},
            {"期初库存录入单", "frmInitStoreGoods"},
            {"调拨单", "frmCKMove"},
            {"其他收发货单", "frmCKOtherInOut"},
            {"组装单", "frmCKCombine"},
            {"拆卸单", "frmCKDepart"},
            {"报损单", "frmCKLose"},
            {"盘点单(方法一)", "frmCKCheck"},
            {"盘点单(方法二)", "frmCKAllCheck"},
            {"盘点数录入单(方法二)", "frmCKInputCheck"},
            {"其他费用单", "frmCWExpense"},
            {"其他收入单", "frmCWIncome"},
            {"银行存取款单", "frmCWBank"},
            {"主生产计划单", "frmSCMPlan"},
            {"生产单", "frmSCManuOrder"},
            {"领料单", "frmSCTakeMaterial"},
            {"退料单", "frmReturnMaterial"},
            {"生产验收入库单", "frmSCInStoreOrder"},
        };
        QList<std::pair<QString, QString>> list;
        for (const auto &row : table)
            list.append({QString::fromUtf8(row[0]), QString::fromLatin1(row[1])});
        return list;
    }();
    return forms;
}

void TfrmRootReport::OpenOrderForm(const QString &OrderType)
{
    QString name;
    for (const auto &[type, form] : OrderForms())
        if (type == OrderType)
            name = form;
    // An unknown type opens nothing, but the number below is cleared all the same.
    if (!name.isEmpty())
        ReplaceOwnedForm(name, this);
    // read by the document when it is made; never left for a later one
    ProAndFunc::DrillOrderNo.clear();
}

void TfrmRootReport::dbgReportSortMarkingChanged()
{
    if (!m_def.sortable)
        return; // the rows keep the text's order
    // the grid sorts the rows by its marks as they change
    const QString spec = dbgReport->sortSpec();
    // Setting the same sort again would reorder the rows for nothing and make bound charts draw
    // again.
    if (dtsReport->active() && dtsReport->sort() != spec)
        dtsReport->setSort(spec);
}

// ---------------------------------------------------------------- charts

void TfrmRootReport::BindChartSeries()
{
    // detached from whatever they followed, then following the report's rows
    disconnect(m_chartConn);
    // The old connection is dropped just before, so binding twice does not leave two connections
    // and two notices per change.
    m_chartsBound = true;
    m_chartConn = connect(dtsReport, &qdb::DataSet::layoutReset, this, [this] { chartRowsChanged(); });
    chartRowsChanged();
}

// Stops following the rows. Visible charts are emptied at once; hidden or unmade ones are only
// marked, as they are redrawn when next shown.
void TfrmRootReport::UnbindChartSeries()
{
    disconnect(m_chartConn);
    m_chartsBound = false;
    m_chartsStale = true;
    if (!dbChartLine || !ChartsShown())
        return; // nothing made, or drawn afresh when shown
    const rptchart::Charts &charts = rptchart::charts();
    for (QChartView *view : {dbChartLine, dbChartBar, dbCharPie})
        charts.keepFirstSeries(view);
    charts.clear(LineSeries1);
    charts.clear(Barseris);
    charts.clear(Pieseris);
}

// Asks relative to the form, so the answer does not depend on whether the form itself is on the
// screen at the moment.
bool TfrmRootReport::ChartsShown() const { return pnlFooter->isVisibleTo(this); }

// The rows changed (a query, a sort, a filter): shown charts are drawn once
// the event loop turns (a query closes and opens the rows: one drawing), hidden
// ones when they next show.
void TfrmRootReport::chartRowsChanged()
{
    m_chartsStale = true;
    if (!m_chartsBound || !ChartsShown() || m_chartsPending)
        return;
    // Further changes before the event loop turns find this flag set and add no second drawing.
    m_chartsPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_chartsPending = false;
            // Checked again because the charts may have been hidden, unbound or already drawn
            // between the request and now.
            if (m_chartsStale && m_chartsBound && ChartsShown())
                DrawCharts();
        },
        Qt::QueuedConnection);
}

// Makes the charts on first use, so a report whose charts are never opened does not pay for them.
void TfrmRootReport::makeCharts()
{
    if (dbChartLine)
        return;
    const rptchart::Charts &charts = rptchart::charts();
    LineSeries1 = charts.newLine(QStringLiteral("LineSeries1"));
    Barseris = charts.newBars(QStringLiteral("Barseris"));
    Pieseris = charts.newPie(QStringLiteral("Pieseris"));
    dbChartLine = charts.makeView(pgChart, "dbChartLine", LineSeries1, true);
    dbChartBar = charts.makeView(pgChart, "dbChartBar", Barseris, true);
    dbCharPie = charts.makeView(pgChart, "dbCharPie", Pieseris, false);
    // The order of the list sets the page numbers, which the entries of cmbChartKind rely on.
    for (QChartView *view : {dbChartLine, dbChartBar, dbCharPie})
        pgChart->addWidget(charts.widget(view));
    charts.styleLine(LineSeries1);
    // A kind chosen while the stack was still empty had no page to switch to, so the choice is
    // applied now.
    if (auto *kind = pnlCharRight->findChild<QComboBox *>(QStringLiteral("cmbChartKind")))
        pgChart->setCurrentIndex(kind->currentIndex());
}

void TfrmRootReport::DrawCharts()
{
    makeCharts();
    m_chartsStale = false;
    const rptchart::Charts &charts = rptchart::charts();
    for (QChartView *view : {dbChartLine, dbChartBar, dbCharPie})
        charts.keepFirstSeries(view);
    // The chosen rows are kept in members: bars and pie have different limits, and AddChartColumn
    // has to read the same rows for its extra column to line up with the points already drawn.
    m_chartRows = rptchart::Largest(*dtsReport, ChartYvalue, ChartMostBars);
    m_pieRows = rptchart::Largest(*dtsReport, ChartYvalue, rptchart::kMostSlices);
    const rptchart::Points p = rptchart::Read(*dtsReport, ChartXvalue, ChartYvalue, m_chartRows);
    charts.fillLine(LineSeries1, p);
    charts.fillBars(Barseris, p, ChartYvalue);
    charts.fillPie(Pieseris, rptchart::Read(*dtsReport, ChartXvalue, ChartYvalue, m_pieRows));
    charts.fitAxes(dbChartLine, p);
    charts.fitAxes(dbChartBar, p);
}

// Adds a second value column to the charts. It depends on DrawCharts having run, which makes the
// views and chooses the rows used here.
void TfrmRootReport::AddChartColumn(const QString &valueField, const QColor &colour)
{
    rptchart::charts().addColumn(dbChartLine, dbChartBar, dbCharPie,
                                 rptchart::Read(*dtsReport, ChartXvalue, valueField, m_chartRows),
                                 rptchart::Read(*dtsReport, ChartXvalue, valueField, m_pieRows), valueField, colour);
}

// The chart area is shown before anything is bound, because chartRowsChanged schedules a drawing
// only while ChartsShown is true. Binding schedules it by itself; charts already bound are drawn
// here if they are out of date.
void TfrmRootReport::NChartShowClick()
{
    pnlReport->hide();
    pnlFooter->show();
    if (!m_chartsBound)
        BindChartSeries();
    else if (m_chartsStale || !dbChartLine)
        DrawCharts();
}

// The charts stay bound while hidden; a change of the rows only marks them, and NChartShowClick
// draws them again when needed.
void TfrmRootReport::NRPTShowClick()
{
    pnlFooter->hide();
    pnlReport->show();
}
