#pragma once
// Planning as plain functions, tested without widgets: the balance walk of one
// goods (the demand consolidation's and the MRP run's), the bill-of-materials
// graph with its cycle check and levels, and the MRP run over chosen master
// plans. Quantities are exact decimals; nothing here reads or writes the
// database (the dialogs read the inputs and store the rows).
#include "platform/db/Decimal.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <vector>

namespace planning {

using qdb::Decimal;

// A dated supply (inOut 0) or demand (1) of a goods, or a row the walk wrote.
struct Event {
    QDateTime date;
    QString name; // OrderName: "销售订单", "进货订单", "期初库存", "建议生产", ...
    QString no;   // the document's number (empty on opening and suggestion rows)
    int inOut = 0;
    Decimal quantity;
    QString plan; // the master plan a material need derives from (else empty)
};

// The names the rows carry.
inline const QString kOpening = QStringLiteral("期初库存");
inline const QString kProduce = QStringLiteral("建议生产");
inline const QString kBuy = QStringLiteral("建议采购");
inline const QString kPlanned = QStringLiteral("计划生产需求");
inline const QString kMaterial = QStringLiteral("物料需求");

// The walk of one goods: the opening row (stock, at opening), then per event
// in the order given: the balance (stock − safety to start with) moves by it;
// when it falls below 0, first a suggestion (name suggestion) of what is
// missing dated a day before the event, the balance back to 0; then the event.
// A balance below 0 from the start suggests nothing before the first event.
std::vector<Event> Walk(const QDateTime &opening, const Decimal &stock, const Decimal &safety,
                        const std::vector<Event> &events, const QString &suggestion = kProduce);

// The order of events of a day: by date, supply before demand, by name, by
// number (then by plan and quantity, so that the order is always the same).
bool EventBefore(const Event &a, const Event &b);

// One component row: per unit of parent, quantity of child with its loss rate
// (percent).
struct Edge {
    QString parent, child;
    Decimal quantity, loseRate;
};

class Bom {
public:
    // The rows of the same parent and child are one, their quantities summed.
    explicit Bom(const std::vector<Edge> &edges = {});
    // The components of a goods, by child key.
    const std::vector<Edge> &components(const QString &goods) const;
    bool hasComponents(const QString &goods) const { return !components(goods).empty(); }
    // The goods reachable from roots (roots included), each once.
    QStringList reachable(const QStringList &roots) const;
    // A cycle among the goods reachable from roots: its path, the first goods
    // again at its end (empty: none).
    QStringList cycleFrom(const QStringList &roots) const;
    // The longest path from a root to every goods reachable from roots (a
    // root no reachable goods contains: 0). The graph must be acyclic.
    std::map<QString, int> levels(const QStringList &roots) const;

private:
    std::map<QString, std::vector<Edge>> m_children;
};

// A master plan taken into an MRP run.
struct Plan {
    QString no, goods;
    Decimal quantity;
    QDateTime finish;
};

struct MrpInput {
    std::vector<Plan> plans; // the chosen plans, in the order listed
    Bom bom;
    std::map<QString, Decimal> stock;  // planning stock (MrpFlag 1 stores)
    std::map<QString, Decimal> safety; // MinStorage
    // each goods' own events (without the chosen plans), in EventBefore order
    std::map<QString, std::vector<Event>> events;
    std::map<QString, QString> codes; // the order of the goods of a level (else by key)
    bool useSafety = false, useLoss = false;
    QDateTime now;
};

// A row an MRP run stores.
struct MrpRow {
    QString goods;
    int level = 0;
    Event row;
};

// The run: every chosen plan a production of its goods; the goods below them
// level by level (then by code) netted by the walk against their stock, their
// own events, their chosen plans (supply "计划生产需求") and the material needs
// of their parents' productions (demand "物料需求": quantity × per unit × (1 +
// loss %, when useLoss), dated as the production); the suggestions of a goods
// with components ("建议生产") are productions of it too, the others are to buy
// ("建议采购"). A goods at level 0 is not netted: its rows are its plans'. The
// BOM must be acyclic (Bom::cycleFrom).
std::vector<MrpRow> RunMrp(const MrpInput &in);

} // namespace planning
