#pragma once
// Controls bound to one field of a dataset. They show the field of the current
// row and follow the row as it moves; what the operator types is written
// through the dataset's edit/setValue (an empty dataset gets a new row from the
// first edit). Typed text is written when the control is left; a form that
// posts without leaving the control first calls FieldDataLink::updateRecord.
#include "platform/db/DataSet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QTimeEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <functional>

namespace qui {

// The link between a control and its field.
class FieldDataLink : public QObject {
    Q_OBJECT
public:
    // refresh: show the field's value; writeBack: write the pending value
    // (return false when the dataset refused it).
    FieldDataLink(QWidget *control, std::function<void()> refresh, std::function<bool()> writeBack);
    ~FieldDataLink() override;

    void setDataSet(qdb::DataSet *ds);
    qdb::DataSet *dataSet() const { return m_ds; }
    void setFieldName(const QString &name);
    const QString &fieldName() const { return m_fieldName; }
    qdb::Field *field() const;

    // The operator changed the control: put the dataset in edit state (a new
    // row when it is empty). False when there is nothing to edit.
    bool beginEdit();
    // Writes a value (edit state first); a refusal is reported and false
    // returned. A control that keeps refused input (typed text) goes on
    // showing it, modified, with the focus back in it, until the operator
    // corrects or clears it; the others show the field's value again.
    bool write(const QVariant &v);
    void setKeepsRefusedInput(bool on) { m_keepRefused = on; }
    // The message of the value this control holds and the field refused
    // (empty when it holds none).
    const QString &refusal() const { return m_refusal; }
    bool isModified() const { return m_modified; }
    void setModified(bool m) { m_modified = m; }
    bool refreshing() const { return m_refreshing; }
    // Writes the pending value of this control now.
    bool updateData();

    // Writes the pending values of every control bound to ds (before a post
    // or a save). False when one of them was refused: the save must not go
    // on; refusal, when given, gets the message the operator was shown.
    static bool updateRecord(qdb::DataSet *ds, QString *refusal = nullptr);

private:
    void refresh(bool recordChanged);
    // Takes this link out of the registry of the dataset it was bound to.
    void unregister();

    QWidget *m_control;
    QPointer<qdb::DataSet> m_ds;
    // the address this link is registered under (never dereferenced: the
    // dataset may be gone while its destroyed() is delivered)
    qdb::DataSet *m_registeredAt = nullptr;
    QString m_fieldName;
    std::function<void()> m_refresh;
    std::function<bool()> m_writeBack;
    bool m_modified = false;
    bool m_refreshing = false;
    bool m_editing = false;
    bool m_keepRefused = false;
    bool m_labelSought = false; // for the field bound now
    QString m_caption;          // the control's caption, once found
    bool m_telling = false; // the refusal's message is on the screen
    QString m_refusal;
    std::vector<QMetaObject::Connection> m_conns;
};

// Mixin giving a control its data link.
class DBControl {
public:
    void setDataSet(qdb::DataSet *ds) { link().setDataSet(ds); }
    void setDataField(const QString &name) { link().setFieldName(name); }
    void bind(qdb::DataSet *ds, const QString &field)
    {
        link().setFieldName(field);
        link().setDataSet(ds);
    }
    virtual FieldDataLink &link() = 0;
    virtual ~DBControl() = default;
};

// Binds every data-aware control below root to its column of ds, as the
// layout names it: the control's dynamic property "dataField" when it has one,
// else what its object name spells after "suidb" (suidbLinkManName ->
// LinkManName). A control whose column ds lacks is left as it is, for the
// form to bind itself.
void bindFromLayout(QWidget *root, qdb::DataSet *ds);
// The data-aware control below root that the layout names for a column (the
// one called "suidb" + field first), null when there is none.
QWidget *layoutControl(QWidget *root, const QString &field);

// The caption the layout puts beside a control, as a field's display label
// ("期初金额：" -> "期初金额"): the label of its own form whose buddy it is,
// the label of its form named "lbl" + its name, or the label before it in its
// row of the layout. Empty when there is none. Its form is the window it is
// in, or the window of a module area (the widget a QMdiSubWindow holds): the
// other windows open in the main window are not looked at. A bound control
// gives its field this label when the field has none, so that messages name
// what the operator sees; it looks for it once.
QString layoutCaption(const QWidget *control);
// A caption as a label: without its accelerator, the colon after it and the
// blanks that space its characters out ("备    注：" -> "备注").
QString captionAsLabel(const QString &caption);

class DBEdit : public QLineEdit, public DBControl {
    Q_OBJECT
public:
    explicit DBEdit(QWidget *parent = nullptr);
    FieldDataLink &link() override { return m_link; }

private:
    FieldDataLink m_link;
};

class DBMemo : public QPlainTextEdit, public DBControl {
    Q_OBJECT
public:
    explicit DBMemo(QWidget *parent = nullptr);
    FieldDataLink &link() override { return m_link; }

protected:
    void focusOutEvent(QFocusEvent *e) override;

private:
    FieldDataLink m_link;
};

// A combo box whose text is the field's value; the items are suggestions (or,
// not editable, the choices).
class DBComboBox : public QComboBox, public DBControl {
    Q_OBJECT
public:
    explicit DBComboBox(QWidget *parent = nullptr);
    FieldDataLink &link() override { return m_link; }

private:
    FieldDataLink m_link;
};

// A combo box that lists the rows of another dataset: it shows listField and
// writes keyField of the chosen row into the bound field.
class DBLookupComboBox : public QComboBox, public DBControl {
    Q_OBJECT
public:
    explicit DBLookupComboBox(QWidget *parent = nullptr);
    FieldDataLink &link() override { return m_link; }
    void setListSource(qdb::DataSet *list, const QString &keyField, const QString &listField);
    // Reloads the choices from the list dataset.
    void reloadList();
    QVariant keyValue() const;

private:
    FieldDataLink m_link;
    QPointer<qdb::DataSet> m_list;
    QString m_keyField, m_listField;
    QMetaObject::Connection m_listConn;
};

// A check box over a switch: checked when the field holds valueChecked (for
// numeric fields any value other than valueUnchecked's number, for Boolean
// fields true). Writes valueChecked / valueUnchecked.
class DBCheckBox : public QCheckBox, public DBControl {
    Q_OBJECT
public:
    explicit DBCheckBox(QWidget *parent = nullptr);
    FieldDataLink &link() override { return m_link; }
    QString valueChecked = QStringLiteral("1");
    QString valueUnchecked = QStringLiteral("0");

private:
    FieldDataLink m_link;
};

// A date edit that can be empty: it shows nothing while empty; Delete (or
// Backspace over the whole text) empties it. Typing into an empty edit starts
// from today with the year to be typed over. A date typed whole ("2027-01-31",
// "2027/1/31", "20270131") since the last click or focus is the date kept,
// wherever the caret stood; digits typed into one section change that section
// alone. The calendar drop-down opens at the edit's date, or at today's month
// with today marked while the edit is empty, with Chinese month and weekday
// names.
class DateEdit : public QDateEdit {
    Q_OBJECT
public:
    explicit DateEdit(QWidget *parent = nullptr);
    bool isEmpty() const;
    // The date, invalid while empty.
    QDate value() const;
    void setValue(const QDate &d); // an invalid date empties the edit
    void clearValue() { setValue(QDate()); }
    // The date as shown in the process format, empty while empty.
    QString valueText() const;

Q_SIGNALS:
    void valueEdited(); // the operator changed or emptied the date

protected:
    void keyPressEvent(QKeyEvent *e) override;
    bool event(QEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    // One key as the sections take it.
    void typeKey(QKeyEvent *e);
    // What was typed since the last click, focus or other key: digits and
    // date separators.
    QString m_typed;
};

class DBTimeEdit;

class DBDateEdit : public DateEdit, public DBControl {
    Q_OBJECT
public:
    explicit DBDateEdit(QWidget *parent = nullptr);
    FieldDataLink &link() override { return m_link; }
    // The time editor on the same date-and-time field (pairDateTime): a date
    // written takes its time of day from it; without one the date is written
    // alone (midnight).
    DBTimeEdit *timePart() const { return m_time; }

private:
    friend void pairDateTime(DBDateEdit *, DBTimeEdit *);
    FieldDataLink m_link;
    QPointer<DBTimeEdit> m_time;
};

// The time of day of a date-and-time field ("HH:mm:ss"). A time written
// keeps the field's date; while the field is empty it keeps the date its date
// editor shows, and with neither it waits for the date (the date editor then
// writes both).
class DBTimeEdit : public QTimeEdit, public DBControl {
    Q_OBJECT
public:
    explicit DBTimeEdit(QWidget *parent = nullptr);
    FieldDataLink &link() override { return m_link; }
    DBDateEdit *datePart() const { return m_date; }

private:
    friend void pairDateTime(DBDateEdit *, DBTimeEdit *);
    FieldDataLink m_link;
    QPointer<DBDateEdit> m_date;
};

// A date editor and a time editor on one date-and-time field.
void pairDateTime(DBDateEdit *date, DBTimeEdit *time);

} // namespace qui
