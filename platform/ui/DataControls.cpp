#include "platform/ui/DataControls.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/Formats.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QFormLayout>
#include <QStackedWidget>
#include <QTabWidget>
#include <QCheckBox>
#include <QRadioButton>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMultiHash>
#include <QRegularExpression>

#include <functional>

namespace qui {

namespace {
QMultiHash<qdb::DataSet *, FieldDataLink *> &registry()
{
    static QMultiHash<qdb::DataSet *, FieldDataLink *> r;
    return r;
}

const QDate kEmptyDate(1900, 1, 1);
} // namespace

// ================================================================ link

FieldDataLink::FieldDataLink(QWidget *control, std::function<void()> refresh, std::function<bool()> writeBack)
    : m_control(control), m_refresh(std::move(refresh)), m_writeBack(std::move(writeBack))
{
}

FieldDataLink::~FieldDataLink()
{
    unregister();
}

void FieldDataLink::unregister()
{
    if (m_registeredAt)
        registry().remove(m_registeredAt, this);
    m_registeredAt = nullptr;
}

void FieldDataLink::setDataSet(qdb::DataSet *ds)
{
    for (auto &c : m_conns)
        QObject::disconnect(c);
    m_conns.clear();
    unregister();
    m_ds = ds;
    m_labelSought = false;
    if (ds) {
        registry().insert(ds, this);
        m_registeredAt = ds;
        m_conns.push_back(connect(ds, &qdb::DataSet::currentChanged, this, [this] {
            if (!m_editing)
                refresh(true);
        }));
        m_conns.push_back(connect(ds, &qdb::DataSet::layoutReset, this, [this] {
            if (!m_editing)
                refresh(true);
        }));
        m_conns.push_back(connect(ds, &qdb::DataSet::rowChanged, this, [this](int row) {
            if (!m_editing && m_ds && row == m_ds->recNo())
                refresh(false);
        }));
        m_conns.push_back(connect(ds, &qdb::DataSet::stateChanged, this, [this](int s) {
            // cancelled or posted: show what the row holds
            if (!m_editing && (s == qdb::DataSet::Browse || s == qdb::DataSet::Inactive))
                refresh(true);
        }));
        // m_ds is already null here: the entry goes by the address it was
        // made under, before another dataset may take that address
        m_conns.push_back(connect(ds, &QObject::destroyed, this, [this] {
            unregister();
            m_conns.clear();
        }));
    }
    refresh(true);
}

void FieldDataLink::setFieldName(const QString &name)
{
    m_fieldName = name;
    m_labelSought = false;
    refresh(true);
}

qdb::Field *FieldDataLink::field() const
{
    if (!m_ds || !m_ds->active() || m_fieldName.isEmpty())
        return nullptr;
    return m_ds->findField(m_fieldName);
}

void FieldDataLink::refresh(bool recordChanged)
{
    if (recordChanged && !m_labelSought) {
        if (qdb::Field *f = field(); f && m_control) {
            m_labelSought = true;
            if (f->displayLabel.isEmpty()) {
                if (m_caption.isEmpty())
                    m_caption = layoutCaption(m_control);
                f->displayLabel = m_caption;
            }
        }
    }
    if (m_modified && !recordChanged)
        return;
    m_modified = false;
    m_refusal.clear();
    m_refreshing = true;
    m_refresh();
    m_refreshing = false;
}

bool FieldDataLink::beginEdit()
{
    if (m_refreshing)
        return false;
    qdb::Field *f = field();
    if (!f || f->readOnly)
        return false;
    if (m_ds->state() == qdb::DataSet::Edit || m_ds->state() == qdb::DataSet::Insert)
        return true;
    m_editing = true;
    try {
        m_ds->edit();
    } catch (const qdb::DbError &e) {
        m_editing = false;
        DataSetModel::reportError(e.message());
        return false;
    }
    m_editing = false;
    return true;
}

bool FieldDataLink::write(const QVariant &v)
{
    if (m_refreshing)
        return true;
    // the refusal of this very input is being told (the box took the focus
    // from the control): once is enough
    if (m_telling)
        return false;
    if (!beginEdit())
        return false;
    m_editing = true;
    try {
        field()->setValue(v);
    } catch (const qdb::DbError &e) {
        m_editing = false;
        m_telling = true;
        const QPointer<FieldDataLink> alive(this);
        DataSetModel::reportError(e.message());
        // (the message's event loop may have closed the window, control and all)
        if (!alive)
            return false;
        m_telling = false;
        if (!m_keepRefused) {
            m_modified = false;
            refresh(true);
            return false;
        }
        // the input stays as typed, for correction, and the field as it was
        m_modified = true;
        m_refusal = e.message();
        if (m_control) {
            m_control->setFocus(Qt::OtherFocusReason);
            if (auto *edit = qobject_cast<QLineEdit *>(m_control))
                edit->selectAll();
        }
        return false;
    }
    m_editing = false;
    m_refusal.clear();
    // what the field holds now: the value as stored, or what a change
    // handler made of it (a picker that wrote the name of the chosen record)
    refresh(true);
    return true;
}

bool FieldDataLink::updateData()
{
    if (!m_modified)
        return true;
    return m_writeBack();
}

bool FieldDataLink::updateRecord(qdb::DataSet *ds, QString *refusal)
{
    // a refusal's message runs an event loop, in which a window and its
    // controls may close: each link is looked at only while it lives
    QList<QPointer<FieldDataLink>> links;
    for (FieldDataLink *l : registry().values(ds))
        links << l;
    for (const QPointer<FieldDataLink> &l : links)
        if (l && !l->updateData()) {
            // one refusal at a time: the operator corrects it and saves again
            if (refusal)
                *refusal = l ? l->m_refusal : QString();
            return false;
        }
    return true;
}

// ================================================================ binding by layout

namespace {

const QLatin1String kLayoutPrefix("suidb");

// The column the layout names for a data-aware control (empty: none).
QString layoutField(const QWidget *w)
{
    QString field = w->property("dataField").toString();
    if (field.isEmpty() && w->objectName().startsWith(kLayoutPrefix))
        field = w->objectName().mid(kLayoutPrefix.size());
    return field;
}

} // namespace

void bindFromLayout(QWidget *root, qdb::DataSet *ds)
{
    const QList<QWidget *> children = root->findChildren<QWidget *>();
    for (QWidget *w : children)
        if (auto *control = dynamic_cast<DBControl *>(w)) {
            const QString field = layoutField(w);
            if (!field.isEmpty() && ds->findField(field))
                control->bind(ds, field);
        }
}

QWidget *layoutControl(QWidget *root, const QString &field)
{
    if (auto *w = root->findChild<QWidget *>(kLayoutPrefix + field); w && dynamic_cast<DBControl *>(w))
        return w;
    const QList<QWidget *> children = root->findChildren<QWidget *>();
    for (QWidget *w : children)
        if (dynamic_cast<DBControl *>(w) && layoutField(w).compare(field, Qt::CaseInsensitive) == 0)
            return w;
    return nullptr;
}

QString captionAsLabel(const QString &caption)
{
    QString t = caption;
    t.remove(QLatin1Char('&'));
    // "(&A)" accelerators leave "(A)"
    static const QRegularExpression accel(QStringLiteral("\\([A-Za-z]\\)$"));
    t.remove(accel);
    t = t.simplified();
    while (t.endsWith(QChar(0xFF1A)) || t.endsWith(QLatin1Char(':')))
        t.chop(1);
    // blanks that space out Chinese characters ("备    注") are no part of the name
    QString out;
    for (int i = 0; i < t.size(); ++i) {
        if (t[i] == QLatin1Char(' ') && i > 0 && i + 1 < t.size() && t[i - 1].unicode() > 0x7f &&
            t[i + 1].unicode() > 0x7f)
            continue;
        out += t[i];
    }
    return out.trimmed();
}

namespace {

// Where a layout item stands: the layout that holds it directly (below
// root, nested layouts included) and its index there.
std::pair<QLayout *, int> holderOf(QLayout *root, const QObject *item)
{
    for (int i = 0; i < root->count(); ++i) {
        QLayoutItem *it = root->itemAt(i);
        if (it->widget() == item || it->layout() == item)
            return {root, i};
        if (it->layout())
            if (const auto found = holderOf(it->layout(), item); found.first)
                return found;
    }
    return {nullptr, -1};
}

// The caption of a label, or of a radio button or check box that leads a box
// ("成本价乘 [   ]"); empty for anything else.
QString leadingCaption(const QWidget *w)
{
    if (const auto *l = qobject_cast<const QLabel *>(w))
        return l->text();
    if (qobject_cast<const QRadioButton *>(w) || qobject_cast<const QCheckBox *>(w))
        return static_cast<const QAbstractButton *>(w)->text();
    return QString();
}

// The caption in front of a control in its layout: before it in its row, or,
// when it leads a layout of its own (a box with its "..." button in a grid's
// cell), in front of that layout. Empty when there is none.
QString captionBefore(const QWidget *control)
{
    QWidget *parent = control->parentWidget();
    QLayout *lay = parent ? parent->layout() : nullptr;
    if (!lay)
        return QString();
    const QObject *item = control;
    for (int depth = 0; depth < 4; ++depth) {
        const auto [own, index] = holderOf(lay, item);
        if (!own)
            return QString();
        if (auto *form = qobject_cast<QFormLayout *>(own)) {
            int row;
            QFormLayout::ItemRole role;
            form->getItemPosition(index, &row, &role);
            if (role == QFormLayout::FieldRole)
                if (QLayoutItem *it = form->itemAt(row, QFormLayout::LabelRole); it && it->widget())
                    return leadingCaption(it->widget());
            return QString();
        }
        if (auto *grid = qobject_cast<QGridLayout *>(own)) {
            int row, col, rs, cs;
            grid->getItemPosition(index, &row, &col, &rs, &cs);
            for (int c = col - 1; c >= 0; --c)
                if (QLayoutItem *it = grid->itemAtPosition(row, c); it && (it->widget() || it->layout()))
                    return it->widget() ? leadingCaption(it->widget()) : QString(); // (another control between)
        } else {
            for (int i = index - 1; i >= 0; --i)
                if (QLayoutItem *it = own->itemAt(i); it->widget() || it->layout())
                    return it->widget() ? leadingCaption(it->widget()) : QString();
        }
        if (own == lay)
            return QString();
        item = own; // it leads its layout: what stands in front of that
    }
    return QString();
}

} // namespace

QString layoutCaption(const QWidget *control)
{
    // a check box says what it is itself
    if (const auto *button = qobject_cast<const QAbstractButton *>(control); button && !button->text().isEmpty())
        return captionAsLabel(button->text());
    // its own form: the window, or the module window in the main window's area
    const QWidget *top = control;
    while (!top->isWindow() && top->parentWidget() && !qobject_cast<const QMdiSubWindow *>(top->parentWidget()))
        top = top->parentWidget();
    for (const QLabel *l : top->findChildren<QLabel *>())
        if (l->buddy() == control)
            return captionAsLabel(l->text());
    if (!control->objectName().isEmpty())
        if (const auto *l = top->findChild<QLabel *>(QStringLiteral("lbl") + control->objectName()))
            return captionAsLabel(l->text());
    if (const QString before = captionBefore(control); !before.isEmpty())
        return captionAsLabel(before);
    // alone on a page of a tab widget: the page's title
    if (QWidget *page = control->parentWidget(); page && page->layout() && page->layout()->count() == 1)
        if (auto *stack = qobject_cast<QStackedWidget *>(page->parentWidget()))
            if (auto *tabs = qobject_cast<QTabWidget *>(stack->parentWidget()); tabs && tabs->indexOf(page) >= 0)
                return captionAsLabel(tabs->tabText(tabs->indexOf(page)));
    return QString();
}

// ================================================================ line edit

DBEdit::DBEdit(QWidget *parent)
    : QLineEdit(parent),
      m_link(
          this,
          [this] {
              qdb::Field *f = m_link.field();
              const bool masked = f && f->masked();
              setText(!f ? QString() : masked ? f->displayText() : f->asString());
              QLineEdit::setReadOnly(masked || (f && f->readOnly));
              if (f && f->size() > 0)
                  setMaxLength(f->size());
          },
          [this] { return m_link.write(text()); })
{
    m_link.setKeepsRefusedInput(true);
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (m_link.beginEdit())
            m_link.setModified(true);
    });
    connect(this, &QLineEdit::editingFinished, this, [this] { m_link.updateData(); });
}

// ================================================================ memo

DBMemo::DBMemo(QWidget *parent)
    : QPlainTextEdit(parent),
      m_link(
          this,
          [this] {
              qdb::Field *f = m_link.field();
              setPlainText(f ? f->asString() : QString());
          },
          [this] { return m_link.write(toPlainText()); })
{
    m_link.setKeepsRefusedInput(true);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_link.refreshing() && m_link.beginEdit())
            m_link.setModified(true);
    });
}

void DBMemo::focusOutEvent(QFocusEvent *e)
{
    QPlainTextEdit::focusOutEvent(e);
    m_link.updateData();
}

// ================================================================ combo box

DBComboBox::DBComboBox(QWidget *parent)
    : QComboBox(parent),
      m_link(
          this,
          [this] {
              qdb::Field *f = m_link.field();
              const QString v = f ? f->asString() : QString();
              const int i = findText(v, Qt::MatchFixedString);
              if (isEditable()) {
                  setCurrentIndex(i);
                  setEditText(v);
              } else {
                  setCurrentIndex(i);
              }
          },
          [this] { return m_link.write(currentText()); })
{
    m_link.setKeepsRefusedInput(true);
    connect(this, &QComboBox::activated, this, [this] {
        m_link.setModified(true);
        m_link.updateData();
    });
    connect(this, &QComboBox::editTextChanged, this, [this] {
        if (!m_link.refreshing() && isEditable() && lineEdit() && lineEdit()->hasFocus() && m_link.beginEdit())
            m_link.setModified(true);
    });
}

// ================================================================ lookup combo box

DBLookupComboBox::DBLookupComboBox(QWidget *parent)
    : QComboBox(parent),
      m_link(
          this,
          [this] {
              qdb::Field *f = m_link.field();
              int found = -1;
              if (f && !f->isNull()) {
                  const QString key = f->asString();
                  for (int i = 0; i < count(); ++i)
                      if (itemData(i).toString() == key) {
                          found = i;
                          break;
                      }
              }
              setCurrentIndex(found);
          },
          [this] { return m_link.write(keyValue()); })
{
    setEditable(false);
    connect(this, &QComboBox::activated, this, [this] {
        m_link.setModified(true);
        m_link.updateData();
    });
}

void DBLookupComboBox::setListSource(qdb::DataSet *list, const QString &keyField, const QString &listField)
{
    if (m_listConn)
        disconnect(m_listConn);
    m_list = list;
    m_keyField = keyField;
    m_listField = listField;
    if (list)
        m_listConn = connect(list, &qdb::DataSet::layoutReset, this, &DBLookupComboBox::reloadList);
    reloadList();
}

void DBLookupComboBox::reloadList()
{
    const QSignalBlocker block(this);
    clear();
    if (m_list && m_list->active()) {
        const int k = m_list->fieldIndex(m_keyField), l = m_list->fieldIndex(m_listField);
        if (k >= 0 && l >= 0)
            for (int r = 0; r < m_list->recordCount(); ++r) {
                const qdb::Field &lf = m_list->field(l);
                addItem(qdb::Field::formatValue(m_list->valueAt(r, l), lf.type(), lf.displayFormat),
                        m_list->valueAt(r, k).toString());
            }
    }
    setCurrentIndex(-1);
    m_link.setModified(false);
    // show the bound value again among the new choices
    qdb::DataSet *ds = m_link.dataSet();
    m_link.setDataSet(ds);
}

QVariant DBLookupComboBox::keyValue() const
{
    return currentIndex() < 0 ? QVariant() : itemData(currentIndex());
}

// ================================================================ check box

DBCheckBox::DBCheckBox(QWidget *parent)
    : QCheckBox(parent),
      m_link(
          this,
          [this] {
              qdb::Field *f = m_link.field();
              bool on = false;
              if (f && !f->isNull()) {
                  switch (f->type()) {
                  case qdb::FieldType::Boolean: on = f->asBoolean(); break;
                  case qdb::FieldType::Integer:
                  case qdb::FieldType::LargeInt:
                  case qdb::FieldType::Float:
                  case qdb::FieldType::Decimal: {
                      // any number other than the unchecked one, compared exactly
                      const std::optional<qdb::Decimal> off = qdb::Decimal::fromString(valueUnchecked);
                      const std::optional<qdb::Decimal> now = qdb::Decimal::fromVariant(f->value());
                      on = off && now ? *now != *off : f->asString() == valueChecked;
                      break;
                  }
                  default: on = f->asString().compare(valueChecked, Qt::CaseInsensitive) == 0; break;
                  }
              }
              setChecked(on);
          },
          [this] {
              qdb::Field *f = m_link.field();
              if (f && f->type() == qdb::FieldType::Boolean)
                  return m_link.write(isChecked());
              return m_link.write(isChecked() ? valueChecked : valueUnchecked);
          })
{
    connect(this, &QCheckBox::clicked, this, [this] {
        m_link.setModified(true);
        m_link.updateData();
    });
}

// ================================================================ date edits

namespace {

bool isDateSeparator(QChar c) { return c == QLatin1Char('-') || c == QLatin1Char('/') || c == QLatin1Char('.'); }

// The date a run of typed characters spells whole: a four-digit year, month
// and day apart ("2027-1-31", mixed separators too) or eight digits together;
// invalid otherwise.
QDate wholeDate(const QString &typed)
{
    static const QRegularExpression whole(QStringLiteral("^(\\d{4})[-/.](\\d{1,2})[-/.](\\d{1,2})$|^(\\d{4})(\\d{2})(\\d{2})$"));
    const QRegularExpressionMatch m = whole.match(typed);
    if (!m.hasMatch())
        return {};
    const int at = m.capturedLength(1) ? 1 : 4;
    const QDate d(m.captured(at).toInt(), m.captured(at + 1).toInt(), m.captured(at + 2).toInt());
    return d.isValid() && d > kEmptyDate ? d : QDate();
}

} // namespace

DateEdit::DateEdit(QWidget *parent) : QDateEdit(parent)
{
    setDisplayFormat(formats().shortDate);
    setCalendarPopup(true);
    setMinimumDate(kEmptyDate);
    setSpecialValueText(QStringLiteral(" "));
    setDate(kEmptyDate);
    // a click into the text starts a new typed date
    lineEdit()->installEventFilter(this);
    connect(this, &QDateEdit::dateChanged, this, [this] {
        if (!signalsBlocked())
            Q_EMIT valueEdited();
    });
}

bool DateEdit::isEmpty() const { return date() == kEmptyDate; }
QDate DateEdit::value() const { return isEmpty() ? QDate() : date(); }

void DateEdit::setValue(const QDate &d)
{
    const QSignalBlocker block(this);
    setDate(d.isValid() && d > kEmptyDate ? d : kEmptyDate);
}

QString DateEdit::valueText() const { return isEmpty() ? QString() : formatDate(date()); }

void DateEdit::keyPressEvent(QKeyEvent *e)
{
    const QChar typed = e->text().size() == 1 ? e->text().at(0) : QChar();
    const bool dateKey = typed.isDigit() || isDateSeparator(typed);
    const bool all = lineEdit()->selectedText().size() == lineEdit()->text().size();
    if (dateKey)
        m_typed += typed;
    else if (e->key() == Qt::Key_Backspace && !all)
        m_typed.chop(1);
    else if (!(e->key() >= Qt::Key_Shift && e->key() <= Qt::Key_Alt))
        m_typed.clear();
    typeKey(e);
    if (!dateKey)
        return;
    // the sections took the keys one by one, wherever the caret stood: a date
    // typed whole is the date kept
    const QDate whole = wholeDate(m_typed);
    if (!whole.isValid())
        return;
    const bool changed = whole != date();
    setValue(whole);
    lineEdit()->setCursorPosition(int(lineEdit()->text().size()));
    if (changed)
        Q_EMIT valueEdited();
}

void DateEdit::typeKey(QKeyEvent *e)
{
    const bool all = lineEdit()->selectedText().size() == lineEdit()->text().size();
    if (e->key() == Qt::Key_Delete || (e->key() == Qt::Key_Backspace && all)) {
        if (!isEmpty()) {
            setValue(QDate());
            Q_EMIT valueEdited();
        }
        e->accept();
        return;
    }
    const QChar typed = e->text().isEmpty() ? QChar() : e->text().at(0);
    if (typed.isDigit() && (isEmpty() || all)) {
        // typing into an empty edit starts from today; typed into it or over
        // all of it, the date is typed from its year on
        if (isEmpty()) {
            setValue(QDate::currentDate());
            Q_EMIT valueEdited();
        }
        setSelectedSection(QDateTimeEdit::YearSection);
    } else if (isDateSeparator(typed)) {
        // a separator after a section filled whole (which moves on by itself)
        // stays where it is; elsewhere it moves on to the next section
        const QLineEdit *line = lineEdit();
        const int at = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
        if (isEmpty() || at == 0 || !line->text().at(at - 1).isDigit()) {
            e->accept();
            return;
        }
        if (typed != formats().dateSeparator) {
            QKeyEvent next(e->type(), e->key(), e->modifiers(), QString(formats().dateSeparator));
            QDateEdit::keyPressEvent(&next);
            return;
        }
    }
    QDateEdit::keyPressEvent(e);
}

bool DateEdit::event(QEvent *e)
{
    if (e->type() == QEvent::FocusIn || e->type() == QEvent::MouseButtonPress)
        m_typed.clear();
    // the calendar drop-down is made when it is first opened: watched from then on
    if (e->type() == QEvent::ChildAdded)
        if (QObject *child = static_cast<QChildEvent *>(e)->child(); child && child->isWidgetType())
            child->installEventFilter(this);
    return QDateEdit::event(e);
}

bool DateEdit::eventFilter(QObject *o, QEvent *e)
{
    if (o == lineEdit() && e->type() == QEvent::MouseButtonPress)
        m_typed.clear();
    if (e->type() == QEvent::Show && o->isWidgetType() && static_cast<QWidget *>(o)->isWindow())
        if (auto *calendar = o->findChild<QCalendarWidget *>()) {
            calendar->setLocale(QLocale(QLocale::Chinese, QLocale::China));
            // an empty edit holds the lowest date: the drop-down opens at today
            // instead, today marked (quietly: marked is not chosen)
            const QDate shown = isEmpty() ? QDate::currentDate() : date();
            if (isEmpty()) {
                const QSignalBlocker quiet(calendar);
                calendar->setSelectedDate(shown);
            }
            calendar->setCurrentPage(shown.year(), shown.month());
        }
    return QDateEdit::eventFilter(o, e);
}

DBDateEdit::DBDateEdit(QWidget *parent)
    : DateEdit(parent),
      m_link(
          this,
          [this] {
              qdb::Field *f = m_link.field();
              setValue(f && !f->isNull() ? f->asDate() : QDate());
          },
          [this] {
              if (!value().isValid())
                  return m_link.write(QVariant());
              if (m_time)
                  return m_link.write(QDateTime(value(), m_time->time()));
              return m_link.write(value());
          })
{
    connect(this, &DateEdit::valueEdited, this, [this] {
        m_link.setModified(true);
        m_link.updateData();
    });
}

// ================================================================ time edit

DBTimeEdit::DBTimeEdit(QWidget *parent)
    : QTimeEdit(parent),
      m_link(
          this,
          [this] {
              qdb::Field *f = m_link.field();
              const QSignalBlocker block(this);
              setTime(f && !f->isNull() ? f->asDateTime().time() : QTime(0, 0));
          },
          [this] {
              qdb::Field *f = m_link.field();
              QDate day = f && !f->isNull() ? f->asDate() : QDate();
              if (!day.isValid() && m_date)
                  day = m_date->value();
              if (!day.isValid())
                  return true; // the date editor writes the time with its date
              const QTime t(time().hour(), time().minute(), time().second());
              return m_link.write(QDateTime(day, t));
          })
{
    setDisplayFormat(QStringLiteral("HH:mm:ss"));
    connect(this, &QTimeEdit::timeChanged, this, [this] {
        if (signalsBlocked() || m_link.refreshing())
            return;
        m_link.setModified(true);
    });
    connect(this, &QTimeEdit::editingFinished, this, [this] { m_link.updateData(); });
}

void pairDateTime(DBDateEdit *date, DBTimeEdit *time)
{
    date->m_time = time;
    time->m_date = date;
}

} // namespace qui
