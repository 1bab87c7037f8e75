/*
 * Turns a report template and its data sets into prepared pages, sheet rows and a list of what
 * could not be printed. Report::prepare() drives a Layout: compile() binds texts to fields,
 * variables and sums, fitColumns() sets column widths from the data, and run() places bands row by
 * row. The steps must come in that order, as each works on what the one before left in the
 * Layout's own template copy. Sums are fed row by row and reset where their band has printed. The
 * data set's cursor moves throughout, and prepare() puts it back at the end.
 */
#include "platform/report/Engine.h"

#include "platform/db/DataSet.h"
#include "platform/db/DbError.h"
#include "platform/report/Barcode.h"
#include "platform/report/TextLayout.h"

#include <QFontMetricsF>
#include <QSet>
#include <memory>
#include <numeric>

namespace qreport {

QString printFailure(const QString &reason) { return QStringLiteral("报表打印失败！原因：") + reason; }

Report::Report() = default;
Report::Report(Template t) : tmpl(std::move(t)) {}

// The name is stored in lower case because resolveName() and compileObject() look it up that way.
// The pointer is followed whenever the report is laid out, so the data set must still exist then.
void Report::addDataSet(const QString &name, qdb::DataSet *ds) { m_dataSets.insert(name.toLower(), ds); }

QFont Report::qfont(const FontSpec &f)
{
    QFont font(f.family.isEmpty() ? QStringLiteral("Noto Sans CJK SC") : f.family);
    // One font pixel stands for 0.01 mm, so a size in points becomes size * 2540 / 72: 10 points
    // give 353 pixels, 3.53 mm. Text metrics divided by 100 are therefore millimetres, which the
    // measuring code below relies on.
    font.setPixelSize(std::max(1, qRound(f.size * 2540.0 / 72.0)));
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

double Report::textHeight(const FontSpec &f, const QString &text, double w, bool wrap)
{
    // Width goes in as 0.01 mm and the height comes back as mm; a width of zero or less is
    // measured as one unit.
    return measureText(text, qfont(f), std::max(1.0, w * 100), wrap).height / 100.0;
}

namespace {

QString findKey(const QVariantMap &map, const QString &name)
{
    // QVariantMap compares keys by case, so the entries are searched one by one. The key is
    // returned as it is stored, ready for value(); an empty string means there is none.
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.key();
    return QString();
}

} // namespace

// ---------------------------------------------------------------- the layout

class Layout : public Resolver {
public:
    // The layout works on a copy of the template of its own: column widths
    // fitted to what prints change it.
    explicit Layout(Report &r) : m_r(r), m_t(r.tmpl), m_ds(r.link ? r.link->dataSet() : nullptr)
    {
        // Lists in Qt share their data until written to. The copy gets its own objects here,
        // before compile() takes their addresses, so that fitColumns() can write positions through
        // Obj::o without touching the report's template.
        for (Band &b : m_t.bands)
            b.objects.detach();
    }

    // An object of the template with what compile() bound to it. The pointer leads into m_t, so
    // the object lists there must not grow or shrink once compiled.
    struct Obj {
        ReportObject *o = nullptr;
        CompiledText text;
        qdb::DataSet *picDs = nullptr; // picture from a blob field
        int picField = -1;
        QImage embedded;
    };
    // A compiled band. Its objs keep the order of the template's objects, and heightOf() and
    // place() match texts and fits to them by index.
    struct CBand {
        const Band *b = nullptr;
        QList<Obj> objs;
        QList<Accumulator *> accs; // the sums printed in this band
        std::shared_ptr<Node> group;
    };

    // ---- compiling
    void compile()
    {
        for (Band &b : m_t.bands) {
            CBand cb;
            cb.b = &b;
            const bool sums = b.kind == BandKind::GroupFooter || b.kind == BandKind::Summary ||
                              b.kind == BandKind::PageFooter;
            // Sums are accepted in bands that print after the rows they count. While such a band
            // compiles, newAccumulator() files its sums here; in other bands the target is null
            // and newAccumulator() returns null.
            m_accTarget = sums ? &cb.accs : nullptr;
            if (b.kind == BandKind::GroupHeader || b.kind == BandKind::GroupFooter) {
                if (b.kind == BandKind::GroupHeader) {
                    m_object = bandCaption(b.kind);
                    try {
                        cb.group = CompiledText::compileExpression(stripBrackets(b.group), *this);
                    } catch (const ReportError &e) {
                        throw ReportError(printFailure(QStringLiteral("%1的分组条件：%2").arg(m_object, e.message())));
                    }
                }
            }
            for (ReportObject &o : b.objects)
                cb.objs.append(compileObject(o));
            // The target points into the local cb, which slot() is about to move from, so it has
            // to be cleared first.
            m_accTarget = nullptr;
            switch (b.kind) {
            case BandKind::ReportTitle: m_title = slot(cb); break;
            case BandKind::PageHeader: m_pageHeader = slot(cb); break;
            case BandKind::ColumnHeader: m_columnHeader = slot(cb); break;
            case BandKind::MasterData: m_data = slot(cb); break;
            case BandKind::Summary: m_summary = slot(cb); break;
            case BandKind::PageFooter: m_pageFooter = slot(cb); break;
            // Group bands are kept in template order: the first header is the outermost level, and
            // the footer with the same index belongs to it.
            case BandKind::GroupHeader: m_groupHeaders.append(slot(cb)); break;
            case BandKind::GroupFooter: m_groupFooters.append(slot(cb)); break;
            }
        }
        // prepare() asks for this to decide whether a second run with the real page count is
        // needed.
        m_usesTotal = false;
        for (const auto &cb : m_bands)
            for (const Obj &o : cb->objs)
                m_usesTotal = m_usesTotal || o.text.usesTotalPages();
    }

    bool usesTotalPages() const { return m_usesTotal; }

    // ---- Resolver
    std::shared_ptr<Node> resolveName(const QString &name) override
    {
        static const struct {
            const char *name;
            Special s;
        } specials[] = {{"PAGE#", Special::Page}, {"TOTALPAGES", Special::TotalPages}, {"LINE#", Special::Line},
                        {"DATE", Special::Date},  {"TIME", Special::Time}};
        // Names are tried in a fixed order: these built-in ones, then variables, then fields. A
        // variable called DATE is thus never reached by that name.
        for (const auto &sp : specials)
            if (name.compare(QLatin1String(sp.name), Qt::CaseInsensitive) == 0)
                return makeSpecialNode(sp.s);
        if (auto v = variableNode(name))
            return v;
        const qsizetype dot = name.indexOf(QLatin1Char('.'));
        if (dot > 0) {
            qdb::DataSet *ds = m_r.m_dataSets.value(name.left(dot).toLower());
            // The linked data set also answers to its own object name, even if the form did not
            // register it with addDataSet(). A registered set of the same name goes first.
            if (!ds && m_ds && m_r.link && name.left(dot).compare(m_ds->objectName(), Qt::CaseInsensitive) == 0)
                ds = m_ds;
            if (ds) {
                const int i = ds->fieldIndex(name.mid(dot + 1));
                return i >= 0 ? makeFieldNode(ds, i) : nullptr;
            }
            // A dotted name whose data set is unknown is not tried as a plain field of the linked
            // set; null tells the compiler the name is unresolved.
            return nullptr;
        }
        if (m_ds) {
            const int i = m_ds->fieldIndex(name);
            if (i >= 0)
                return makeFieldNode(m_ds, i);
        }
        return nullptr;
    }
    Accumulator *newAccumulator(Aggregate kind, const Node *arg) override
    {
        if (!m_accTarget)
            return nullptr;
        // Each sum is allocated on its own, so the pointers held by the bands stay good while
        // m_accs grows. m_accs owns them and feeds them; the band's list serves to reset them
        // after printing.
        m_accs.push_back(std::make_unique<Accumulator>());
        Accumulator *a = m_accs.back().get();
        a->kind = kind;
        a->arg = arg;
        m_accTarget->append(a);
        return a;
    }
    TemplateFunction function(const QString &name) override
    {
        // The form's own functions are searched first and so replace a template function of the
        // same name.
        for (auto it = m_r.functions.cbegin(); it != m_r.functions.cend(); ++it)
            if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                return it.value();
        return templateFunction(name);
    }

    // A variable's expression: the form's value over the template's. A value
    // that is no expression (a text the form did not quote) is its own text.
    std::shared_ptr<Node> variableNode(const QString &name)
    {
        QString expr;
        const QString key = findKey(m_r.variables, name);
        if (!key.isEmpty())
            expr = m_r.variables.value(key).toString();
        else if (const Variable *v = m_t.variable(name))
            expr = v->value;
        else
            return nullptr;
        const QString id = name.toLower();
        // m_resolving holds the variables being compiled further up the call chain. Meeting one of
        // them again means a circle, and throwing here ends what would be endless recursion.
        if (m_resolving.contains(id))
            throw ReportError(QStringLiteral("变量“%1”引用了自己").arg(name));
        m_resolving.insert(id);
        std::shared_ptr<Node> n;
        try {
            n = expr.trimmed().isEmpty() ? makeConstant(Value()) : CompiledText::compileExpression(expr, *this);
        } catch (const ReportError &) {
            // Text that did not compile is taken literally, less one pair of enclosing single
            // quotes. The size check keeps a lone quote from counting as both ends.
            QString t = expr.trimmed();
            if (t.size() >= 2 && t.startsWith(QLatin1Char('\'')) && t.endsWith(QLatin1Char('\'')))
                t = t.mid(1, t.size() - 2);
            n = makeConstant(Value::string(t));
        }
        m_resolving.remove(id);
        return n;
    }

    // ---- laying out
    PreparedReport run(int totalPages)
    {
        // Everything a run changes starts afresh, because prepare() may call run() twice and
        // fitColumns() has already used the same sums.
        m_out = PreparedReport();
        m_out.title = m_r.title;
        m_out.page = m_t.page;
        m_state = EvalState();
        m_state.totalPages = totalPages;
        m_state.now = m_r.now.isValid() ? m_r.now : QDateTime::currentDateTime();
        m_sheetHeader = false;
        for (auto &a : m_accs)
            a->reset();
        const PageSetup &pg = m_t.page;
        m_footerHeight = m_pageFooter ? m_pageFooter->b->height : 0;
        // The y at which the body must end. On a page 297 mm high with a bottom margin of 10 and a
        // footer of 8, bands may reach down to 279.
        m_limit = pg.height - pg.bottom - m_footerHeight;
        m_pageNo = 0;
        newPage(true);

        // Without an open data set there are no rows, yet the title, headers, summary and page
        // footer are still placed.
        const int rows = m_ds && m_ds->active() ? m_ds->recordCount() : 0;
        const int levels = int(m_groupHeaders.size());
        // the group keys of every row, so a group's footer prints on its last row
        QList<QStringList> keys;
        // Whether a group ends at row i depends on row i + 1, but its footer must print while the
        // data set stands on row i. Reading the keys beforehand avoids moving the cursor back and
        // forth.
        if (levels) {
            keys.reserve(rows);
            for (int i = 0; i < rows; ++i) {
                m_ds->setRecNo(i);
                QStringList k;
                for (const CBand *g : std::as_const(m_groupHeaders))
                    k << g->group->eval(m_state).display();
                keys << k;
            }
        }
        // The outermost level at which two rows differ, or levels if they belong to the same
        // groups. Keys (A, 1) and (A, 2) give 1, (A, 2) and (B, 2) give 0: a change further out
        // also starts the groups inside it anew.
        auto changedLevel = [&](int a, int b) {
            for (int l = 0; l < levels; ++l)
                if (keys[a][l] != keys[b][l])
                    return l;
            return levels;
        };
        for (int i = 0; i < rows; ++i) {
            m_ds->setRecNo(i);
            m_state.line = i + 1;
            const int from = i == 0 ? 0 : changedLevel(i - 1, i);
            for (int l = from; l < levels; ++l)
                place(*m_groupHeaders[l]);
            if (m_data) {
                place(*m_data);
                sheetRow(*m_data);
            }
            // Sums take the row after it is placed and before any group footer. If placing it
            // broke the page, the old page's footer has printed without this row, which then
            // counts for the new page; the group footers below do include it.
            for (auto &a : m_accs)
                a->add(a->arg ? a->arg->eval(m_state) : Value());
            const int to = i == rows - 1 ? 0 : changedLevel(i, i + 1);
            // Footers close from the innermost level outwards, and the last row closes every
            // level. A header level with no footer of its own is passed over.
            for (int l = levels - 1; l >= to; --l)
                if (l < m_groupFooters.size()) {
                    place(*m_groupFooters[l]);
                    // The next group at this level starts counting from zero.
                    for (Accumulator *a : std::as_const(m_groupFooters[l]->accs))
                        a->reset();
                }
        }
        if (m_summary)
            place(*m_summary);
        finishPage();
        return m_out;
    }

    // The master data band's columns get widths from what they print: the
    // widest line of a column's values, of its caption and of its total at
    // their fonts (the engine's own metrics), shared out within the page:
    // narrow columns get what they need, the rest share what is left and wrap
    // or shrink their texts (fit). Columns are the master data band's texts
    // and the column header's and summary's texts at the same places.
    void fitColumns()
    {
        if (!m_data || !m_data->b->fitColumns)
            return;
        struct Column {
            double x = 0, w = 0, natural = 0;
            const Obj *cell = nullptr; // of the data band
        };
        QList<Column> columns;
        for (const Obj &c : m_data->objs)
            if (c.o->kind == ObjectKind::Text)
                columns << Column{c.o->x, c.o->w, 0, &c};
        if (columns.isEmpty())
            return;
        // Sorted by position, as the new places are handed out from left to right whatever the
        // order in the template.
        std::sort(columns.begin(), columns.end(), [](const Column &a, const Column &b) { return a.x < b.x; });
        // the columns an object of the header or the summary spans: one, or
        // several neighbours under a title of two levels
        const auto spanned = [&](const ReportObject &o) {
            // Indexes of the columns lying wholly inside the object, give or take 0.05 mm. With
            // columns at 0 to 20, 20 to 50 and 50 to 60, a title at x 20 and 40 wide spans the
            // second and third.
            QList<int> out;
            for (int i = 0; i < columns.size(); ++i)
                if (columns[i].x > o.x - 0.05 && columns[i].x + columns[i].w < o.x + o.w + 0.05)
                    out << i;
            return out;
        };
        const auto widest = [](const ReportObject &o, const QString &text) {
            const QFontMetricsF fm(Report::qfont(o.font));
            double w = 0;
            for (const QString &line : text.split(QLatin1Char('\n')))
                w = std::max(w, fm.horizontalAdvance(line));
            // The advance is in font pixels of 0.01 mm. Of the 1.6 mm added, 1.0 is what fitCell()
            // takes off again for the margins.
            return w / 100 + 1.6; // the drawn margins and a little air
        };
        // what the rows print, with the sums of the summary kept on the way
        m_state = EvalState();
        m_state.now = m_r.now.isValid() ? m_r.now : QDateTime::currentDateTime();
        for (auto &a : m_accs)
            a->reset();
        const int rows = m_ds && m_ds->active() ? m_ds->recordCount() : 0;
        for (int i = 0; i < rows; ++i) {
            m_ds->setRecNo(i);
            m_state.line = i + 1;
            for (Column &col : columns)
                col.natural = std::max(col.natural, widest(*col.cell->o, evalText(*col.cell)));
            // The sums have to run along here, since the summary's totals are measured below and
            // may be wider than any single value.
            for (auto &a : m_accs)
                a->add(a->arg ? a->arg->eval(m_state) : Value());
        }
        QList<std::pair<ReportObject *, QList<int>>> others;
        for (CBand *band : {m_columnHeader, m_summary})
            if (band)
                for (const Obj &c : band->objs) {
                    const QList<int> cols = c.o->kind == ObjectKind::Text ? spanned(*c.o) : QList<int>();
                    if (cols.isEmpty())
                        continue;
                    // The spans are recorded while the objects still have their old places; once
                    // the columns move they could no longer be matched. Objects that span no
                    // column are left where they are.
                    others.append({c.o, cols});
                    if (cols.size() == 1) // a spanning title takes what its columns get
                        columns[cols[0]].natural = std::max(columns[cols[0]].natural, widest(*c.o, evalText(c)));
                }
        // Must wait until the summary's texts have been measured above.
        for (auto &a : m_accs)
            a->reset();
        // share the page's width out: the narrowest first, each its need or
        // an equal share of what is left
        const double left = columns.first().x;
        // From the first column's left edge to the right margin; what stands left of the columns
        // is not given away.
        const double room = m_t.page.width - m_t.page.left - m_t.page.right - left;
        double need = 0;
        for (const Column &col : columns)
            need += col.natural;
        QList<double> widths(columns.size());
        if (need <= room) { // all fit: the spare room in proportion
            // Needs of 20 and 30 in a room of 100 become 40 and 60.
            for (int i = 0; i < columns.size(); ++i)
                widths[i] = columns[i].natural * room / need;
        } else {
            QList<int> order(columns.size());
            std::iota(order.begin(), order.end(), 0);
            std::sort(order.begin(), order.end(), [&](int a, int b) { return columns[a].natural < columns[b].natural; });
            double rest = room;
            int count = int(columns.size());
            // Going from narrow to wide passes on what a narrow column does not use. Needs of 10,
            // 50 and 80 in a room of 100: the first gets its 10, the second min(50, 90 / 2) = 45,
            // the third the remaining 45.
            for (int i : order) {
                widths[i] = std::min(columns[i].natural, rest / count);
                rest -= widths[i];
                --count;
            }
        }
        // Columns are set edge to edge from the first one's x, so gaps the template had between
        // them close.
        QList<double> xs(columns.size());
        double x = left;
        for (int i = 0; i < columns.size(); ++i) {
            xs[i] = x;
            x += widths[i];
        }
        for (int i = 0; i < columns.size(); ++i) {
            // Written into the Layout's template copy, where run() reads them when it places the
            // bands.
            columns[i].cell->o->x = xs[i];
            columns[i].cell->o->w = widths[i];
        }
        for (const auto &[o, cols] : std::as_const(others)) {
            o->x = xs[cols.first()];
            o->w = 0;
            for (int i : cols)
                o->w += widths[i];
        }
    }

private:
    static QString stripBrackets(const QString &e)
    {
        // Brackets come off when they enclose one single name. "[A]+[B]" also starts and ends with
        // a bracket, but its count of two keeps it whole.
        const QString t = e.trimmed();
        if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']')) && t.count(QLatin1Char('[')) == 1)
            return t.mid(1, t.size() - 2);
        return t;
    }

    CBand *slot(CBand &cb)
    {
        // Bands live on the heap, so the pointers kept in m_title, m_data and the others survive
        // the vector growing. The argument is moved from and must not be used afterwards.
        m_bands.push_back(std::make_unique<CBand>(std::move(cb)));
        return m_bands.back().get();
    }

    Obj compileObject(ReportObject &o)
    {
        Obj c;
        c.o = &o;
        m_object = o.name.isEmpty() ? QStringLiteral("未命名对象") : o.name;
        try {
            switch (o.kind) {
            case ObjectKind::Text:
            case ObjectKind::Barcode:
                c.text = CompiledText::compile(o.text, *this);
                break;
            case ObjectKind::Picture:
                // A field name goes before an embedded picture: the stored image is loaded when
                // the text is blank.
                if (!o.text.trimmed().isEmpty()) {
                    const QString name = stripBrackets(o.text);
                    const qsizetype dot = name.indexOf(QLatin1Char('.'));
                    qdb::DataSet *ds = dot > 0 ? m_r.m_dataSets.value(name.left(dot).toLower()) : m_ds;
                    const QString field = dot > 0 ? name.mid(dot + 1) : name;
                    c.picDs = ds;
                    c.picField = ds ? ds->fieldIndex(field) : -1;
                    // An unknown data set ends here too, since its field index was set to -1.
                    if (c.picField < 0)
                        throw ReportError(QStringLiteral("未知的图片字段“%1”").arg(name));
                } else if (!o.picture.isEmpty()) {
                    c.embedded = QImage::fromData(o.picture);
                }
                break;
            default:
                break;
            }
        } catch (const ReportError &e) {
            // The object's name is added here, as the message from the expression compiler does
            // not know which object it was working on.
            throw ReportError(printFailure(QStringLiteral("对象“%1”：%2").arg(m_object, e.message())));
        }
        return c;
    }

    QString evalText(const Obj &c)
    {
        try {
            return c.text.evaluate(m_state, c.o->format);
        } catch (const ReportError &e) {
            throw ReportError(printFailure(QStringLiteral("对象“%1”：%2").arg(c.o->name, e.message())));
        } catch (const qdb::DbError &e) { // a number out of range, a division by zero
            throw ReportError(printFailure(QStringLiteral("对象“%1”：%2").arg(c.o->name, e.message())));
        }
    }

    // How a text that is never cut is set in its box: the font and whether it
    // wraps, and the height it then takes (mm).
    struct CellFit {
        FontSpec font;
        bool wrap = false;
        double height = 0;
    };
    static CellFit fitCell(const ReportObject &o, const QString &text)
    {
        constexpr double kFloor = 6; // points
        const double inner = std::max(1.0, (o.w - 1.0) * 100); // the drawn text's margins
        CellFit fit{o.font, o.wordWrap, 0};
        // lines the text asks for itself, else two
        const int allowed = std::max(2, int(text.count(QLatin1Char('\n'))) + 1);
        const TextExtent one = measureText(text, Report::qfont(fit.font), inner, o.wordWrap);
        if (one.width <= inner + 0.5 && one.lines <= allowed) {
            fit.height = one.height / 100;
            return fit;
        }
        // a second line first, then a smaller font, then as many lines as it takes
        fit.wrap = true;
        // A font already below 6 points is kept at its size, not enlarged to the floor.
        const double floor = std::min(kFloor, o.font.size);
        // Sizes go down by half a point and stop at the floor: 7 points tries 7, 6.5 and 6. At the
        // floor the text is accepted with however many lines it has, and the band grows to hold
        // them.
        for (double size = o.font.size;; size = std::max(floor, size - 0.5)) {
            fit.font.size = size;
            const TextExtent e = measureText(text, Report::qfont(fit.font), inner, true);
            fit.height = e.height / 100;
            if ((e.lines <= allowed && e.width <= inner + 0.5) || size <= floor)
                return fit;
        }
    }

    // The band's height with its texts stretched (or fitted: fits, per object).
    double heightOf(const CBand &cb, QList<QString> &texts, QList<CellFit> &fits)
    {
        // The template's height is the least a band takes; texts can only raise it. Both lists get
        // one entry per object, also for those without text, to keep the indexes in step.
        double h = cb.b->height;
        texts.clear();
        fits.clear();
        for (const Obj &c : cb.objs) {
            const ReportObject &o = *c.o;
            texts << (o.kind == ObjectKind::Text || o.kind == ObjectKind::Barcode ? evalText(c) : QString());
            fits << CellFit{o.font, o.wordWrap || o.stretch, 0};
            // Fitting goes before stretching when an object asks for both.
            if (o.kind == ObjectKind::Text && o.fit) {
                fits.last() = fitCell(o, texts.last());
                h = std::max(h, o.y + fits.last().height + 1.0);
            } else if (o.kind == ObjectKind::Text && o.stretch) {
                const double need = o.y + Report::textHeight(o.font, texts.last(), o.w - 1.0, true);
                h = std::max(h, need);
            }
        }
        return h;
    }

    void place(CBand &cb, bool fixedAt = false, double atY = 0)
    {
        QList<QString> texts;
        QList<CellFit> fits;
        const double h = heightOf(cb, texts, fits);
        // A band moves to a new page when it would pass the limit and something already stands in
        // the body. One that is taller than the whole body is placed at the top and runs over, as
        // another page would give it no more room. The small tolerance keeps rounding from
        // breaking a page that is exactly full.
        if (!fixedAt && m_y + h > m_limit + 1e-6 && m_y > m_bodyTop + 1e-6) {
            newPage(false);
            heightOf(cb, texts, fits); // PAGE# has moved on
        }
        const double top = fixedAt ? atY : m_y;
        const double left = m_t.page.left;
        const double grow = h - cb.b->height;
        // Taken after the possible page break, which appends to the list and may move its pages.
        PreparedPage &page = m_out.pages.last();
        for (int i = 0; i < cb.objs.size(); ++i) {
            const Obj &c = cb.objs[i];
            const ReportObject &o = *c.o;
            PageItem it;
            double oh = o.h;
            // Objects that reach the band's bottom grow with it, so the frames of a row stay
            // equally high. In a band of 6 mm grown to 11, a cell 6 high becomes 11, while one 3
            // high at the top stays 3.
            if (grow > 0 && o.y + o.h >= cb.b->height - 0.01)
                oh += grow;
            it.rect = QRectF(left + o.x, top + o.y, o.w, oh);
            it.frame = o.frame;
            it.lineWidth = o.frameWidth;
            switch (o.kind) {
            case ObjectKind::Text:
                it.kind = PageItem::Text;
                it.text = texts[i];
                it.font = fits[i].font;
                it.align = o.align;
                it.wordWrap = fits[i].wrap;
                break;
            case ObjectKind::Line:
                it.kind = PageItem::Line;
                // A line keeps the height it was designed with, even where the band has grown.
                it.rect = QRectF(left + o.x, top + o.y, o.w, o.h);
                break;
            case ObjectKind::Rect:
                it.kind = PageItem::Rect;
                break;
            case ObjectKind::Picture: {
                it.kind = PageItem::Image;
                it.keepAspect = o.keepAspect;
                // With no record to read, a field's picture falls through to the embedded one,
                // which is null for such objects, so the item carries no image.
                if (c.picDs && c.picDs->active() && !c.picDs->isEmpty())
                    it.image = QImage::fromData(c.picDs->field(c.picField).value().toByteArray());
                else
                    it.image = c.embedded;
                break;
            }
            case ObjectKind::Barcode: {
                // data its symbology refuses, or a box too narrow for it at
                // the least module, prints nothing: the operator is told
                it.kind = PageItem::Bars;
                it.font = o.font;
                it.showText = o.showText;
                auto symbol = std::make_shared<BarcodeSymbol>();
                QString refused;
                if (!encodeBarcode(o.barcode, texts[i], *symbol, &refused))
                    problem(refused);
                else if (barcodeModule(*symbol, it.rect, 0) <= 0)
                    problem(barcodeTooNarrow(m_r.title, *symbol, it.rect));
                else {
                    it.barcode = std::move(symbol);
                    // For a barcode the item's text is the caption of its row, not the encoded
                    // data, which the symbol itself carries.
                    it.text = rowCaption();
                }
                break;
            }
            }
            page.items.append(std::move(it));
        }
        // Page footers are placed at a fixed height and leave the flow of the body alone.
        if (!fixedAt)
            m_y += h;
    }

    QString rowCaption() const
    {
        return m_r.link && m_r.link->rowCaption && m_ds && m_ds->active() && !m_ds->isEmpty() ? m_r.link->rowCaption()
                                                                                              : QString();
    }

    // Something of the current row that is not printed, told once.
    void problem(const QString &what)
    {
        const QString caption = rowCaption();
        const QString line = caption.isEmpty() ? what : caption + QStringLiteral("：") + what;
        if (!m_out.problems.contains(line))
            m_out.problems << line;
    }

    // Adds the row to the sheet data kept beside the pages: the text objects of the data band,
    // ordered from left to right. Other kinds of object are skipped.
    void sheetRow(const CBand &cb)
    {
        auto cells = [this](const CBand &band) {
            QList<std::pair<double, QVariant>> cs;
            for (const Obj &c : band.objs) {
                if (c.o->kind != ObjectKind::Text)
                    continue;
                QVariant v;
                if (c.text.isSingleExpression()) {
                    const Value val = c.text.value(m_state);
                    // A plain number stays a number in the sheet. One that is masked or has a
                    // display format is passed on as the text that prints, so a masked value does
                    // not leave through the sheet.
                    v = val.kind == Value::Num && !val.masked && c.o->format.isEmpty() ? val.toVariant()
                                                                                         : QVariant(val.display(c.o->format));
                } else {
                    v = c.text.evaluate(m_state, c.o->format);
                }
                cs.append({c.o->x, v});
            }
            // Equal x positions keep the template's order, which a plain sort would not promise.
            std::stable_sort(cs.begin(), cs.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
            QVariantList row;
            for (const auto &p : cs)
                row << p.second;
            return row;
        };
        // The captions go in once per run, ahead of the first data row, and are not repeated for
        // later pages.
        if (!m_sheetHeader) {
            m_sheetHeader = true;
            if (m_columnHeader)
                m_out.sheetRows.append(cells(*m_columnHeader));
        }
        m_out.sheetRows.append(cells(cb));
    }

    void newPage(bool first)
    {
        // The old page's footer has to print before the page number and the current page change.
        if (!first)
            finishPage();
        ++m_pageNo;
        m_state.page = m_pageNo;
        m_out.pages.append(PreparedPage());
        m_y = m_t.page.top;
        // A provisional top while the title and headers are placed; the real one is set below
        // them, so that place() can tell an empty body from one that has rows.
        m_bodyTop = m_y;
        if (first && m_title)
            place(*m_title);
        if (m_pageHeader)
            place(*m_pageHeader);
        if (m_columnHeader)
            place(*m_columnHeader);
        m_bodyTop = m_y;
    }

    void finishPage()
    {
        if (m_pageFooter) {
            // Goes into the strip that m_limit kept free of body bands.
            place(*m_pageFooter, true, m_t.page.height - m_t.page.bottom - m_footerHeight);
            for (Accumulator *a : std::as_const(m_pageFooter->accs))
                a->reset();
        }
    }

    Report &m_r;
    Template m_t;
    qdb::DataSet *m_ds;
    std::vector<std::unique_ptr<CBand>> m_bands;
    std::vector<std::unique_ptr<Accumulator>> m_accs;
    QList<Accumulator *> *m_accTarget = nullptr;
    QString m_object;
    // Names in lower case, as variables are matched without regard to case.
    QSet<QString> m_resolving;
    CBand *m_title = nullptr, *m_pageHeader = nullptr, *m_columnHeader = nullptr, *m_data = nullptr,
          *m_summary = nullptr, *m_pageFooter = nullptr;
    QList<CBand *> m_groupHeaders, m_groupFooters;
    bool m_usesTotal = false;

    PreparedReport m_out;
    EvalState m_state;
    int m_pageNo = 0;
    // In millimetres from the top of the page: the next band's place, where the body starts, where
    // it must end, and the strip kept for the footer.
    double m_y = 0, m_bodyTop = 0, m_limit = 0, m_footerHeight = 0;
    bool m_sheetHeader = false;
};

QString Report::variableText(const QString &name)
{
    // Resolves the variable without compiling any band or moving through the data. An unknown
    // name, or an expression that fails with a ReportError, gives an empty string.
    Layout l(*this);
    try {
        const auto n = l.variableNode(name);
        return n ? n->eval(EvalState()).display() : QString();
    } catch (const ReportError &) {
        return QString();
    }
}

PreparedReport Report::prepare()
{
    qdb::DataSet *ds = link ? link->dataSet() : nullptr;
    Layout layout(*this);
    // Compiling comes before the data set is opened or moved, so a faulty template is reported
    // with the form's data untouched. It also binds variables and functions, which therefore have
    // to be set before prepare() is called.
    layout.compile();
    // the data as the form had it, whatever happens
    struct Restore {
        Report &r;
        qdb::DataSet *ds;
        int mark = -1;
        bool opened = false;
        ~Restore()
        {
            if (!ds)
                return;
            ds->enableControls();
            // This also runs while an exception is on its way out, where a second one leaving the
            // destructor would end the program.
            try {
                if (ds->bookmarkValid(mark))
                    ds->gotoBookmark(mark);
                if (opened && r.link->onClose)
                    r.link->onClose(r);
            } catch (...) {
                // the error being reported stays the one the operator sees
            }
        }
    } restore{*this, ds};
    if (ds) {
        if (link->onOpen)
            link->onOpen(*this);
        // Set after onOpen has returned, so onClose is not called for an opening that threw.
        restore.opened = true;
        ds->disableControls();
        // Both the width fitting and the runs move the record; the bookmark is what brings the
        // form back to its own.
        restore.mark = ds->bookmark();
    }
    try {
        // Widths have to be final before the run, as they decide how texts wrap and so how high
        // the rows become.
        layout.fitColumns();
        PreparedReport out = layout.run(1);
        // The first run assumes one page, which is right if one comes out. Otherwise, where a text
        // prints the total, the report is laid out again with the counted number.
        if (layout.usesTotalPages() && out.pages.size() > 1)
            out = layout.run(int(out.pages.size()));
        return out;
    } catch (const qdb::DbError &e) {
        // Reached by data errors from sums and group keys; those from an object's text were
        // already turned into a ReportError by evalText() and pass through unchanged.
        throw ReportError(printFailure(e.message()));
    }
}

} // namespace qreport
