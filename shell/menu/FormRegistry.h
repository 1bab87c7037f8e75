#pragma once
// Forms by Name. Every form class that a menu item, a tile, a tree node or a
// drill-down opens is registered here once, with the line
//
//     QUENDO_REGISTER_FORM(TfrmBuyOrder)
//
// in its .cpp (the Name is the class name without its leading "T"). Openers go
// through FormRegistry::open so that a module window exists once per Name
// (Single), once per click (New) or as a modal dialog (Modal).
//
// A condition handed to the form it opens (a drill-down or a list filter) is
// a creation argument (FormArgs): the form gets it when it is made and nowhere
// else, so it can never wait for, and then filter, some later unrelated form.
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <type_traits>

struct FormArgs {
    QString drillQuery;        // condition for the form's list or report
    QString drillQueryExplain; // its explanation for the operator
    bool isEmpty() const { return drillQuery.isEmpty() && drillQueryExplain.isEmpty(); }
};

enum class OpenMode {
    Single, // one instance by Name: an open one comes to the front
    New,    // a new instance every time
    Modal,  // a modal dialog, freed when it returns
};

using FormFactory = std::function<QWidget *(QWidget *owner, const FormArgs &args)>;

class FormRegistry : public QObject {
    Q_OBJECT
public:
    // The registry of the program; QUENDO_REGISTER_FORM fills it.
    static FormRegistry &global();

    explicit FormRegistry(QObject *parent = nullptr) : QObject(parent) {}

    // False when the Name is empty or taken (the first registration stays).
    bool add(const QString &formName, FormFactory factory);
    bool contains(const QString &formName) const { return m_factories.contains(formName); }
    QStringList names() const;

    // A new instance (nullptr for an unknown Name). The Name becomes the
    // form's objectName when the factory has not set one.
    QWidget *create(const QString &formName, QWidget *owner, const FormArgs &args = {}) const;

    // What a form reads of its own before it is made (its picture files, on a
    // worker), for a form the program is about to open: set by the form's
    // module, started by the opener (nothing for a Name without one).
    void setPrepare(const QString &formName, std::function<void()> prepare);
    void prepare(const QString &formName) const;

    // Opens the form as the menu does. Single: brings an open form of that Name
    // to the front and creates nothing (the args are then not used); otherwise
    // creates it. Forms of the form framework show themselves (TfrmRoot::Show,
    // ShowModal); other module windows go into the MDI area of the owner's
    // window (a free window when it has none). Modal runs the dialog and frees
    // it. Returns the form (nullptr for an unknown Name and after a modal
    // dialog). Errors of a form's show steps reach the caller; the form is freed.
    QWidget *open(const QString &formName, OpenMode mode, QWidget *owner, const FormArgs &args = {});

signals:
    void formAdded(const QString &formName);

private:
    QHash<QString, FormFactory> m_factories;
    QHash<QString, std::function<void()>> m_prepare;
};

// The open form of exactly this Name (letter case counts): a window or the
// widget of an MDI sub-window, not one that has been closed and waits to be
// freed. nullptr when there is none.
QWidget *FindOpenForm(const QString &formName);

// Brings a module window to the front (restores it when minimised).
void ShowModuleWindow(QWidget *form, QWidget *owner);

// The condition a form was created with (for forms made without a constructor
// that takes FormArgs, the registry leaves it on the form).
FormArgs FormCreationArgs(const QObject *form);

namespace formreg_detail {
template <class T>
QWidget *make(QWidget *owner, const FormArgs &args)
{
    if constexpr (std::is_constructible_v<T, QWidget *, const FormArgs &>) {
        return new T(owner, args);
    } else {
        T *form = new T(owner);
        form->setProperty("DrillQuerystr", args.drillQuery);
        form->setProperty("DrillQueryExplain", args.drillQueryExplain);
        return form;
    }
}
QString nameOfClass(const char *className);
struct Registrar {
    Registrar(const char *className, FormFactory factory);
};
} // namespace formreg_detail

// One line per form class, in the class's .cpp. The class takes (QWidget *owner)
// or (QWidget *owner, const FormArgs &args).
#define QUENDO_REGISTER_FORM(Class)                                                                          \
    static const formreg_detail::Registrar quendoFormRegistrar_##Class(#Class, &formreg_detail::make<Class>)
