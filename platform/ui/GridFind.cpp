// The grid's find: a search over the texts the operator sees, and the small
// dialog that asks for them (Ctrl+F where the grid allows it).
#include "platform/ui/DBGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace qui {

namespace {

bool matches(const QString &cell, const QString &text, FindMatch how, Qt::CaseSensitivity cs)
{
    switch (how) {
    case FindMatch::WholeField: return cell.compare(text, cs) == 0;
    case FindMatch::FieldStart: return cell.startsWith(text, cs);
    case FindMatch::AnyPart: break;
    }
    return cell.contains(text, cs);
}

} // namespace

// Looks through the shown texts row by row from the current row and moves the grid to the first
// match. It stops at the last or first row without wrapping round, and then leaves the current
// cell where it was. A negative column means all columns that are not hidden.
bool TDBGrid::findNext(const QString &text, int column, FindMatch match, bool forward, bool caseSensitive)
{
    const int rows = m_model->rowCount();
    if (text.isEmpty() || rows == 0)
        return false;
    QList<int> cols;
    // Display order decides which cell of a row is hit first, so the search follows what is seen
    // on screen.
    for (int logical : displayOrder()) {
        // a price hidden from the operator shows a fixed text: it must not be
        // found by typing that text (nor tell anything about the value behind it)
        const qdb::Field *f = m_model->field(logical);
        if ((column < 0 ? !isColumnHidden(logical) : logical == column) && !(f && f->masked()))
            cols << logical;
    }
    if (cols.isEmpty())
        return false;
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const int start = currentRow();
    const int step = forward ? 1 : -1;
    // The current row itself is skipped, so repeated calls move on. With ten rows and row 3
    // current, the search starts at 4 going down and at 2 going up; with no current row it starts
    // at 0 or 9.
    for (int row = start < 0 ? (forward ? 0 : rows - 1) : start + step; row >= 0 && row < rows; row += step)
        for (int logical : cols)
            if (matches(m_model->displayText(row, logical), text, match, cs)) {
                setCurrentIndex(m_model->index(row, logical));
                return true;
            }
    return false;
}

void TDBGrid::showFindDialog()
{
    QDialog dlg(this);
    dlg.setWindowTitle(QStringLiteral("查找"));
    auto *text = new QLineEdit(&dlg);
    auto *where = new QComboBox(&dlg);
    where->addItem(QStringLiteral("所有列"), -1);
    // Each entry carries its logical column number, and "all columns" carries -1, so the choice
    // can be handed to findNext() as it is. Two title lines are joined by a space.
    for (int logical : displayOrder())
        if (!isColumnHidden(logical))
            where->addItem(captionLines(column(logical).caption).replace(QLatin1Char('\n'), QLatin1Char(' ')), logical);
    // Starts on the current cell's column. If that column is not listed, findData() gives -1 and
    // the first entry, all columns, is taken.
    if (currentIndex().isValid())
        where->setCurrentIndex(std::max(0, where->findData(currentIndex().column())));
    auto *how = new QComboBox(&dlg);
    how->addItem(QStringLiteral("字段任意部分"), int(FindMatch::AnyPart));
    how->addItem(QStringLiteral("整个字段"), int(FindMatch::WholeField));
    how->addItem(QStringLiteral("字段开头"), int(FindMatch::FieldStart));
    // The two buttons exclude each other because they share the dialog as parent.
    auto *down = new QRadioButton(QStringLiteral("向下"), &dlg);
    auto *up = new QRadioButton(QStringLiteral("向上"), &dlg);
    down->setChecked(true);
    auto *dir = new QHBoxLayout;
    dir->addWidget(down);
    dir->addWidget(up);
    dir->addStretch();
    auto *exact = new QCheckBox(QStringLiteral("区分大小写"), &dlg);
    auto *status = new QLabel(&dlg);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("查找内容："), text);
    form->addRow(QStringLiteral("查找范围："), where);
    form->addRow(QStringLiteral("匹配："), how);
    form->addRow(QStringLiteral("方向："), dir);
    form->addRow(QString(), exact);
    auto *buttons = new QDialogButtonBox(&dlg);
    // The action role leaves the dialog open after a click, so the search can be repeated.
    QPushButton *next = buttons->addButton(QStringLiteral("查找下一个"), QDialogButtonBox::ActionRole);
    buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
    // Enter in the text field then searches.
    next->setDefault(true);
    auto *lay = new QVBoxLayout(&dlg);
    lay->addLayout(form);
    lay->addWidget(status);
    lay->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    // The lambda holds references to this function's locals, which is valid only because exec()
    // returns after the dialog has closed. A dialog shown without exec() would need copies.
    connect(next, &QPushButton::clicked, &dlg, [&] {
        const bool found = findNext(text->text(), where->currentData().toInt(), FindMatch(how->currentData().toInt()),
                                    down->isChecked(), exact->isChecked());
        status->setText(found ? QString() : QStringLiteral("没有找到“%1”。").arg(text->text()));
    });
    dlg.exec();
}

} // namespace qui
