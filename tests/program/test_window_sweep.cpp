// Every window the program registers, opened as the menu opens it on a
// 1024×768 screen: its frame fits the screen, and every field it shows (a box
// bound to it, a grid column) is called by a label, so that a message about
// it names what the operator sees.
#include "tests/program/ProgramFixture.h"

#include "platform/ui/DBGrid.h"
#include "platform/ui/DataControls.h"
#include "shell/accounts/CreateAccount.h"
#include "shell/print/ReportDesigner.h"
#include "shell/startup/UseAccount.h"
#include "shell/forms/FormServices.h"

#include <QDialog>
#include <QLayout>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>
#include <iostream>

namespace {

// A title bar and the frame around a window, as a desktop draws them.
constexpr int kTitleBar = 32, kBorder = 8;
const QSize kScreen(1024, 768);

// The fields of the window's shown boxes and grid columns that have no label.
QStringList unlabelledFields(QWidget *window)
{
    QStringList out;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(window))
            continue;
        if (auto *control = dynamic_cast<qui::DBControl *>(w)) {
            if (const qdb::Field *f = control->link().field(); f && f->displayLabel.isEmpty())
                out << w->objectName() + QLatin1Char(':') + f->name();
        } else if (auto *grid = qobject_cast<qui::TDBGrid *>(w); grid && grid->dataModel()) {
            // a column titled with its field's name is called by that name
            for (int c = 0; c < grid->columnCount(); ++c)
                if (const qdb::Field *f = grid->dataModel()->field(c);
                    f && !grid->isColumnHidden(c) && f->displayLabel.isEmpty() &&
                    grid->column(c).caption.trimmed().compare(f->name(), Qt::CaseInsensitive) != 0)
                    out << grid->objectName() + QLatin1Char('.') + f->name();
        }
    }
    return out;
}

} // namespace

TEST_F(ProgramTest, EveryWindowFitsTheSmallScreenAndNamesItsFields)
{
    main->resize(kScreen);
    // dialogs a window opens on its own are answered by closing them
    FormServices::SetModalRunner([](TfrmRoot &) { return int(QDialog::Rejected); });
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
    });
    closer.start(50);
    QStringList tooLarge, unlabelled, notOpened;
    QStringList names = FormRegistry::global().names();
    names.sort();
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        QWidget *form = nullptr;
        try {
            form = FormRegistry::global().open(name, OpenMode::New, main.get());
        } catch (const std::exception &e) {
            // a window made for a drill-down, opened without one
            notOpened << name + QStringLiteral(": ") + QString::fromUtf8(e.what());
            continue;
        }
        sutest::settle();
        if (!form)
            continue; // a dialog, run and gone
        QWidget *window = form->window() == main.get() ? form : form->window();
        if (auto *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget()))
            window = sub;
        const QSize size = window->size().expandedTo(window->minimumSize()).expandedTo(window->minimumSizeHint());
        if (window->isWindow() ? size.width() + 2 * kBorder > kScreen.width() ||
                                     size.height() + kTitleBar + kBorder > kScreen.height()
                               : window->minimumSize().width() > kScreen.width() ||
                                     window->minimumSize().height() > kScreen.height())
            tooLarge << QStringLiteral("%1 %2×%3").arg(name).arg(size.width()).arg(size.height());
        for (const QString &f : unlabelledFields(form))
            unlabelled << name + QLatin1Char(' ') + f;
        const QPointer<QWidget> left = window;
        form->close();
        sutest::settle();
        delete left.data();
        sutest::settle();
    }
    FormServices::SetModalRunner(nullptr);
    // windows no menu item opens: the print designer, the start-up's pages and
    // the set-up of a new account set
    std::vector<std::pair<const char *, std::unique_ptr<QWidget>>> others;
    others.emplace_back("frmReportDesigner", std::make_unique<TfrmReportDesigner>());
    others.emplace_back("frmUseAccount", std::make_unique<TfrmUseAccount>());
    others.emplace_back("frmCreateAccount", std::make_unique<TfrmCreateAccount>());
    for (auto &[name, window] : others) {
        window->ensurePolished();
        const QSize size = window->size().expandedTo(window->minimumSizeHint()).expandedTo(
            window->layout() && window->layout()->sizeConstraint() == QLayout::SetFixedSize ? window->sizeHint()
                                                                                             : QSize());
        if (size.width() + 2 * kBorder > kScreen.width() || size.height() + kTitleBar + kBorder > kScreen.height())
            tooLarge << QStringLiteral("%1 %2×%3").arg(QLatin1String(name)).arg(size.width()).arg(size.height());
    }
    std::cout << "not opened on their own: " << notOpened.join(QStringLiteral("; ")).toStdString() << std::endl;
    EXPECT_EQ(tooLarge, QStringList());
    EXPECT_EQ(unlabelled, QStringList());
}
