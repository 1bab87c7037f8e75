/*
 * Maps form names to factories and opens forms as single, new or modal windows. Registrar objects
 * fill the global registry; open() first looks for a live form of that name in Single mode,
 * otherwise create() builds one and it is shown by its own Show or ShowModal, by ShowModuleWindow,
 * or by a modal run. The form's objectName is the link between the two halves: create() sets it
 * when it is empty and FindOpenForm searches by it. A form may destroy itself while it is being
 * shown, so a QPointer watches it from creation on.
 */
#include "shell/menu/FormRegistry.h"

#include "shell/forms/Root.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

FormRegistry &FormRegistry::global()
{
    // Built on first call, so a Registrar running during static initialisation finds it ready
    // whatever order the source files are initialised in.
    static FormRegistry registry;
    return registry;
}

bool FormRegistry::add(const QString &formName, FormFactory factory)
{
    if (formName.isEmpty() || !factory || m_factories.contains(formName))
        return false;
    m_factories.insert(formName, std::move(factory));
    // Emitted after the insert, so a listener that asks contains() already gets true; a refused
    // registration emits nothing.
    emit formAdded(formName);
    return true;
}

void FormRegistry::setPrepare(const QString &formName, std::function<void()> prepare)
{
    m_prepare.insert(formName, std::move(prepare));
}

void FormRegistry::prepare(const QString &formName) const
{
    if (const auto it = m_prepare.constFind(formName); it != m_prepare.cend() && *it)
        (*it)();
}

QStringList FormRegistry::names() const
{
    QStringList list = m_factories.keys();
    list.sort();
    return list;
}

QWidget *FormRegistry::create(const QString &formName, QWidget *owner, const FormArgs &args) const
{
    const auto it = m_factories.constFind(formName);
    if (it == m_factories.constEnd())
        return nullptr;
    QWidget *form = (*it)(owner, args);
    if (form && form->objectName().isEmpty())
        form->setObjectName(formName);
    return form;
}

namespace {

QMdiArea *mdiAreaOf(QWidget *owner)
{
    if (!owner)
        return nullptr;
    QWidget *top = owner->window();
    if (auto *area = qobject_cast<QMdiArea *>(top))
        return area;
    if (auto *mw = qobject_cast<QMainWindow *>(top))
        if (auto *area = qobject_cast<QMdiArea *>(mw->centralWidget()))
            return area;
    return top->findChild<QMdiArea *>();
}

bool explicitlyHidden(const QWidget *w)
{
    // A widget that was never shown is hidden too; the second attribute tells a real hide or close
    // from that, so a form just created does not count as closed.
    return w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide);
}

QMdiSubWindow *subWindowOf(QWidget *form)
{
    return form ? qobject_cast<QMdiSubWindow *>(form->parentWidget()) : nullptr;
}

// Runs a form that is not a QDialog as an application-modal window until it
// is hidden or destroyed.
void runModal(QWidget *form)
{
    form->setWindowFlag(Qt::Dialog, true);
    form->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    QPointer<QWidget> guard(form);
    QObject::connect(form, &QObject::destroyed, &loop, &QEventLoop::quit);
    struct HideWatch : QObject {
        QEventLoop *loop;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Hide)
                loop->quit();
            return false;
        }
    } watch;
    watch.loop = &loop;
    form->installEventFilter(&watch);
    form->show();
    // The form may close or be destroyed during show(); the quit would then come before the loop
    // runs and be lost, and exec() would wait forever.
    if (guard && guard->isVisible())
        loop.exec(QEventLoop::DialogExec);
    if (guard)
        guard->removeEventFilter(&watch);
}

} // namespace

void ShowModuleWindow(QWidget *form, QWidget *owner)
{
    if (!form)
        return;
    QMdiSubWindow *sub = subWindowOf(form);
    QMdiArea *area = sub ? sub->mdiArea() : nullptr;
    if (!sub && !form->isWindow() && (area = mdiAreaOf(owner))) {
        sub = area->addSubWindow(form);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        // a form that closes itself takes its frame along
        QObject::connect(form, &QObject::destroyed, sub, &QMdiSubWindow::close, Qt::QueuedConnection);
    }
    if (sub) {
        if (sub->isMinimized())
            sub->showNormal();
        // Showing the frame does not bring back a child that was hidden explicitly, so the form is
        // shown first by its own call.
        form->show();
        sub->show();
        if (area)
            area->setActiveSubWindow(sub);
        return;
    }
    if (!form->isWindow())
        form->setWindowFlag(Qt::Window, true);
    if (form->isMinimized())
        form->showNormal();
    else
        form->show();
    form->raise();
    form->activateWindow();
}

QWidget *FormRegistry::open(const QString &formName, OpenMode mode, QWidget *owner, const FormArgs &args)
{
    if (!contains(formName))
        return nullptr;
    if (mode == OpenMode::Single) {
        if (QWidget *open = FindOpenForm(formName)) {
            ShowModuleWindow(open, owner);
            return open;
        }
    }
    QWidget *form = create(formName, owner, args);
    if (!form)
        return nullptr;
    QPointer<QWidget> guard(form);
    auto *root = qobject_cast<TfrmRoot *>(form);
    try {
        if (mode != OpenMode::Modal) {
            // a module form places itself in the module area as it is shown
            if (root)
                root->Show();
            else
                ShowModuleWindow(form, owner);
            // Null when the form closed and freed itself while it was being shown, so the caller
            // gets no dangling pointer.
            return guard.data();
        }
        if (root)
            root->ShowModal();
        else if (auto *dlg = qobject_cast<QDialog *>(form))
            dlg->exec();
        else
            runModal(form);
    } catch (...) {
        // a form whose show steps failed never opened
        if (guard && !guard->isVisible())
            delete guard.data();
        throw;
    }
    // The guard is null when the dialog has already freed itself, and deleting null does nothing.
    delete guard.data();
    return nullptr;
}

QWidget *FindOpenForm(const QString &formName)
{
    if (formName.isEmpty())
        return nullptr;
    const QWidgetList widgets = QApplication::allWidgets();
    for (QWidget *w : widgets) {
        if (w->objectName() != formName)
            continue;
        QMdiSubWindow *sub = subWindowOf(w);
        // Skips ordinary child widgets that happen to carry the same name.
        if (!w->isWindow() && !sub)
            continue;
        // closed and waiting to be freed: its frame closed, or the form closed
        // itself (a minimised sub-window hides its form too, which is not closed)
        bool closed;
        if (sub)
            closed = explicitlyHidden(sub) || (explicitlyHidden(w) && !sub->isMinimized());
        else
            closed = explicitlyHidden(w) && w->testAttribute(Qt::WA_DeleteOnClose);
        if (!closed)
            return w;
    }
    return nullptr;
}

FormArgs FormCreationArgs(const QObject *form)
{
    FormArgs args;
    if (form) {
        // A null form, or one without these properties, gives empty strings, so isEmpty() is true;
        // make() sets them only for classes whose constructor takes no FormArgs.
        args.drillQuery = form->property("DrillQuerystr").toString();
        args.drillQueryExplain = form->property("DrillQueryExplain").toString();
    }
    return args;
}

namespace formreg_detail {

QString nameOfClass(const char *className)
{
    QString name = QString::fromLatin1(className);
    // Takes off one letter at most: "TfrmBuyOrder" gives "frmBuyOrder", and a class without the
    // "T" keeps its whole name.
    if (name.startsWith(QLatin1Char('T')))
        name.remove(0, 1);
    return name;
}

Registrar::Registrar(const char *className, FormFactory factory)
{
    FormRegistry::global().add(nameOfClass(className), std::move(factory));
}

} // namespace formreg_detail
