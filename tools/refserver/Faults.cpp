/*
 * Decides which fault, if any, the reference server applies to each request. Exact rules from
 * setRules are tried first, in order, each spending its skip and count; only when none matches do
 * the random shares and the fixed delay given to the constructor apply. Alongside, it counts
 * requests per path, remembers the first page a repeat rule served per entity, and counts
 * authenticated calls for refuseAuthenticated. Every method holds m_mutex, so calls from different
 * threads see one consistent state.
 */
#include "Faults.h"

#include <QJsonObject>
#include <algorithm>

namespace refserver {

void Faults::setRules(const QJsonArray &rules)
{
    std::lock_guard lock(m_mutex);
    // Replacing the rules also forgets remembered pages, so a new repeat rule serves a fresh first
    // page.
    m_rules.clear();
    m_repeatedPages.clear();
    for (const QJsonValue &v : rules) {
        const QJsonObject o = v.toObject();
        Rule r;
        r.path = o.value(QLatin1String("path")).toString();
        r.entity = o.value(QLatin1String("entity")).toString();
        r.skip = o.value(QLatin1String("skip")).toInt(0);
        r.count = o.value(QLatin1String("count")).toInt(1);
        r.fault.action = o.value(QLatin1String("action")).toString(QStringLiteral("status"));
        r.fault.status = o.value(QLatin1String("status")).toInt(500);
        r.fault.delayMs = o.value(QLatin1String("delayMs")).toInt(0);
        r.fault.limit = std::max(1, o.value(QLatin1String("limit")).toInt(2));
        m_rules.append(r);
    }
}

// The first rule that matches wins. A rule's path matches as a prefix, so "/sync" also covers
// "/sync/pull"; an empty entity matches any entity; a count of 0 means the rule is spent, and a
// negative count never runs out. Example: skip 2 and count 1 let two matching requests through,
// fault the third, and pass the rest on.
std::optional<Fault> Faults::pick(const QString &path, const QString &entity)
{
    std::lock_guard lock(m_mutex);
    for (Rule &r : m_rules) {
        if (!path.startsWith(r.path) || (!r.entity.isEmpty() && r.entity != entity) || r.count == 0)
            continue;
        if (r.skip > 0) {
            --r.skip;
            continue;
        }
        if (r.count > 0)
            --r.count;
        return r.fault;
    }
    // The random shares are tried in the order fail, drop_after, corrupt, each drawing a number
    // only when its rate is above 0; the delay involves no chance and applies to every request
    // left unfaulted.
    if (m_shares.failRate > 0 && m_random.generateDouble() < m_shares.failRate)
        return Fault{QStringLiteral("status"), m_shares.failStatus, 0};
    if (m_shares.dropRate > 0 && m_random.generateDouble() < m_shares.dropRate)
        return Fault{QStringLiteral("drop_after"), 0, 0};
    if (m_shares.corruptRate > 0 && m_random.generateDouble() < m_shares.corruptRate)
        return Fault{QStringLiteral("corrupt"), 0, 0};
    if (m_shares.delayMs > 0)
        return Fault{QStringLiteral("delay"), 0, m_shares.delayMs};
    return std::nullopt;
}

void Faults::countRequest(const QString &path)
{
    std::lock_guard lock(m_mutex);
    ++m_requests[path];
}

QJsonObject Faults::requestCounts()
{
    std::lock_guard lock(m_mutex);
    QJsonObject out;
    for (auto it = m_requests.cbegin(); it != m_requests.cend(); ++it)
        out.insert(it.key(), it.value());
    return out;
}

std::optional<QByteArray> Faults::repeatedPage(const QString &entity)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_repeatedPages.constFind(entity);
    if (it == m_repeatedPages.cend())
        return std::nullopt;
    return *it;
}

void Faults::rememberPage(const QString &entity, const QByteArray &page)
{
    std::lock_guard lock(m_mutex);
    m_repeatedPages.insert(entity, page);
}

bool Faults::refuseAuthenticated()
{
    std::lock_guard lock(m_mutex);
    if (m_shares.unauthorizedAfter < 0)
        return false;
    // Example: with unauthorizedAfter 2, calls 1 and 2 pass and the third and all later calls are
    // refused; the counter keeps rising on refused calls too.
    return ++m_authenticated > m_shares.unauthorizedAfter;
}

} // namespace refserver
