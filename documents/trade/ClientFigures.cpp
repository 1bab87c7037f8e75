/*
 * Looks up the three figures of the header's client and writes them into the form's labels,
 * skipping any label the form lacks; an inactive header counts as one without a client.
 */
#include "documents/trade/ClientFigures.h"

#include "documents/framework/BillState.h"

#include <QLabel>
#include <QWidget>

namespace trade {

void ShowClientFigures(QWidget &form, qdb::DataSet &header, bool debtOnly)
{
    const qdb::Field *client = header.active() ? header.findField(QStringLiteral("ClientNo")) : nullptr;
    const QString no = client ? client->asString() : QString();
    // Paired by position with the figures array: the debt must stay first, because debtOnly simply
    // ends the loop after one pass.
    static const char *const labels[] = {"lblNeedRecive", "lblMaxDay", "lblMaxAmount"};
    // (the three in one round trip)
    const std::array<qdb::Decimal, 3> figures = no.isEmpty() ? std::array<qdb::Decimal, 3>{} : GetClientFigures(no);
    for (int kind = 0; kind < (debtOnly ? 1 : 3); ++kind)
        if (auto *l = form.findChild<QLabel *>(QLatin1String(labels[kind])))
            l->setText(no.isEmpty() ? QStringLiteral("0") : figures[size_t(kind)].toPlainString());
}

} // namespace trade
