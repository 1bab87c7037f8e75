/*
 * Turns chosen plans and a bill of materials into dated rows of supply, demand and suggestions.
 * RunMrp takes the depth of each goods from Bom::levels and works from the shallowest down: it
 * merges the events of one goods, sorts them with EventBefore, lets Walk add the suggestions, then
 * multiplies the productions by the component rows into needs of the components. A goods may
 * therefore be walked only after its last parent has left its needs. Nothing is kept between runs;
 * the growing state is in RunMrp's local maps. levels reports no cycle, so cycleFrom has to be
 * asked first.
 */
#include "documents/production/Planning.h"

#include <algorithm>
#include <set>

namespace planning {

namespace {
// The scale of stored quantities.
constexpr int kQtyScale = 4;
// components() returns a reference, so a goods without components needs an empty list that
// outlives the call.
const std::vector<Edge> kNone;
} // namespace

bool EventBefore(const Event &a, const Event &b)
{
    // Just the day counts: a supply at 17:00 still sorts before a demand at 08:00 of the same day,
    // so it can cover it.
    const QDate da = a.date.date(), db = b.date.date();
    if (da != db)
        return da < db;
    if (a.inOut != b.inOut)
        return a.inOut < b.inOut;
    if (a.name != b.name)
        return a.name < b.name;
    if (a.no != b.no)
        return a.no < b.no;
    if (a.plan != b.plan)
        return a.plan < b.plan;
    return a.quantity < b.quantity;
}

std::vector<Event> Walk(const QDateTime &opening, const Decimal &stock, const Decimal &safety,
                        const std::vector<Event> &events, const QString &suggestion)
{
    std::vector<Event> out;
    out.reserve(events.size() + 1);
    out.push_back({opening, kOpening, QString(), 0, stock, QString()});
    // Stock 10 with safety 4 starts at 6; a demand of 9 takes it to -3, so 3 are suggested and the
    // balance restarts at 0, which stands for the safety stock still on hand, not for an empty
    // store. The test follows supplies too: from -3, a first supply of 1 leaves -2 and gets a
    // suggestion of 2 ahead of it.
    Decimal balance = stock - safety;
    for (const Event &e : events) {
        balance = e.inOut == 0 ? balance + e.quantity : balance - e.quantity;
        if (balance < Decimal()) {
            out.push_back({e.date.addDays(-1), suggestion, QString(), 0, -balance, e.plan});
            balance = Decimal();
        }
        out.push_back(e);
    }
    return out;
}

Bom::Bom(const std::vector<Edge> &edges)
{
    // The map's key order (parent, then child) gives each component list its child order without a
    // sort.
    std::map<std::pair<QString, QString>, Edge> merged;
    for (const Edge &e : edges) {
        auto [it, fresh] = merged.try_emplace({e.parent, e.child}, e);
        if (!fresh)
            it->second.quantity += e.quantity;
    }
    for (const auto &[key, e] : merged)
        m_children[key.first].push_back(e);
}

const std::vector<Edge> &Bom::components(const QString &goods) const
{
    const auto it = m_children.find(goods);
    return it == m_children.end() ? kNone : it->second;
}

QStringList Bom::reachable(const QStringList &roots) const
{
    QStringList out;
    std::set<QString> seen;
    std::vector<QString> todo(roots.begin(), roots.end());
    while (!todo.empty()) {
        const QString g = todo.back();
        todo.pop_back();
        // A goods counts as seen when it is taken off the stack, not when it is pushed: it may
        // wait there twice, yet is listed once, and a cycle still ends.
        if (!seen.insert(g).second)
            continue;
        out << g;
        for (const Edge &e : components(g))
            todo.push_back(e.child);
    }
    return out;
}

QStringList Bom::cycleFrom(const QStringList &roots) const
{
    // depth first, iteratively: 1 on the path, 2 done
    std::map<QString, int> state;
    for (const QString &root : roots) {
        if (state[root] == 2)
            continue;
        std::vector<std::pair<QString, size_t>> path{{root, 0}};
        state[root] = 1;
        while (!path.empty()) {
            // g and next refer into the last entry of path; next counts the components tried, so
            // the search resumes there once a child is done. The emplace_back below may move the
            // entries, so neither may be used after it; child is a copy and stays valid.
            auto &[g, next] = path.back();
            const std::vector<Edge> &kids = components(g);
            if (next == kids.size()) {
                state[g] = 2;
                path.pop_back();
                continue;
            }
            const QString child = kids[next++].child;
            const int s = state[child];
            if (s == 1) {
                QStringList cycle;
                bool on = false;
                // With A > B > C on the path and C containing B, the goods before B are skipped
                // and the result is B, C, B.
                for (const auto &[p, n] : path) {
                    on = on || p == child;
                    if (on)
                        cycle << p;
                }
                cycle << child;
                return cycle;
            }
            if (s == 0) {
                state[child] = 1;
                path.emplace_back(child, 0);
            }
        }
    }
    return {};
}

std::map<QString, int> Bom::levels(const QStringList &roots) const
{
    // a topological order of the reachable goods, then the longest paths
    const QStringList goods = reachable(roots);
    std::map<QString, int> indegree;
    for (const QString &g : goods)
        indegree.try_emplace(g, 0);
    // Edges are counted from reachable goods alone; one from a parent outside the run would never
    // be taken off again and would hold its child back.
    for (const QString &g : goods)
        for (const Edge &e : components(g))
            ++indegree[e.child];
    std::vector<QString> ready;
    for (const auto &[g, n] : indegree)
        if (n == 0)
            ready.push_back(g);
    std::map<QString, int> level;
    for (const QString &g : goods)
        level[g] = 0;
    while (!ready.empty()) {
        const QString g = ready.back();
        ready.pop_back();
        for (const Edge &e : components(g)) {
            // A goods is released once its last parent is done, so its level is final by then.
            // With A > B, A > C and B > C, C first gets 1 from A, then 2 from B, and then becomes
            // ready.
            level[e.child] = std::max(level[e.child], level[g] + 1);
            if (--indegree[e.child] == 0)
                ready.push_back(e.child);
        }
    }
    return level;
}

std::vector<MrpRow> RunMrp(const MrpInput &in)
{
    std::vector<MrpRow> out;
    QStringList roots;
    for (const Plan &p : in.plans)
        if (!roots.contains(p.goods))
            roots << p.goods;
    const std::map<QString, int> level = in.bom.levels(roots);
    std::vector<QString> order;
    for (const auto &[g, l] : level)
        order.push_back(g);
    const auto code = [&](const QString &g) {
        const auto it = in.codes.find(g);
        return it == in.codes.end() ? g : it->second;
    };
    // A parent has a lower level than its components, so this order completes needs[g] before g is
    // reached.
    std::stable_sort(order.begin(), order.end(), [&](const QString &a, const QString &b) {
        const int la = level.at(a), lb = level.at(b);
        return la != lb ? la < lb : code(a) < code(b);
    });
    // the productions of each goods: quantity, date, the plan they derive from
    std::map<QString, std::vector<Event>> productions;
    // the material needs the productions of the goods processed so far put on their components
    std::map<QString, std::vector<Event>> needs;
    const auto planRow = [](const Plan &p) {
        return Event{p.finish, kPlanned, p.no, 0, p.quantity, p.no};
    };
    const auto lookup = [](const std::map<QString, Decimal> &m, const QString &g) {
        const auto it = m.find(g);
        return it == m.end() ? Decimal() : it->second;
    };
    for (const QString &g : order) {
        const int l = level.at(g);
        std::vector<Event> made;
        if (l == 0) {
            for (const Plan &p : in.plans)
                if (p.goods == g) {
                    out.push_back({g, l, planRow(p)});
                    made.push_back(planRow(p));
                }
        } else {
            std::vector<Event> events;
            if (const auto it = in.events.find(g); it != in.events.end())
                events = it->second;
            for (const Plan &p : in.plans)
                if (p.goods == g)
                    events.push_back(planRow(p));
            if (const auto it = needs.find(g); it != needs.end())
                events.insert(events.end(), it->second.begin(), it->second.end());
            std::stable_sort(events.begin(), events.end(), EventBefore);
            const QString suggestion = in.bom.hasComponents(g) ? kProduce : kBuy;
            const std::vector<Event> rows = Walk(in.now, lookup(in.stock, g),
                                                 in.useSafety ? lookup(in.safety, g) : Decimal(), events, suggestion);
            for (const Event &r : rows) {
                out.push_back({g, l, r});
                // Bought quantities end here; productions pass needs on. The day's step adds up
                // through the levels: a demand on the 10th suggests a production on the 9th, whose
                // missing material is suggested for the 8th.
                if ((r.name == kPlanned && r.inOut == 0) || r.name == kProduce)
                    made.push_back(r);
            }
        }
        // what the productions of g need of its components
        for (const Edge &e : in.bom.components(g)) {
            // 2 per unit with 5 % loss make 2 × (1 + 5/100) = 2.1, so a production of 30 needs 63.
            // The factor is worked out to more places than are stored and the finished need alone
            // is brought to 4, so that a rounding is not multiplied by the production quantity.
            Decimal per = e.quantity;
            if (in.useLoss && !e.loseRate.isZero())
                per = Decimal::mul(per, Decimal::fromInteger(1) + Decimal::div(e.loseRate, Decimal::fromInteger(100), 10),
                                   12);
            for (const Event &p : made)
                needs[e.child].push_back(
                    {p.date, kMaterial, QString(), 1, Decimal::mul(p.quantity, per, kQtyScale), p.plan});
        }
        productions[g] = std::move(made);
    }
    return out;
}

} // namespace planning
