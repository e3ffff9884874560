/*
 * Route turns an address string into a normalised path and a query. Router keeps the history as
 * normalised strings and emits routeChanged on every navigate and on every successful back.
 */
#include "ui/shell/Router.h"

#include <QUrl>

namespace hestal::ui {

Route Route::parse(const QString &address)
{
    // A missing leading slash is added, so "setup?x=1" parses the same as "/setup?x=1".
    const QUrl url(address.startsWith(QLatin1Char('/')) ? address : QLatin1Char('/') + address);
    Route r;
    r.path = url.path();
    // "/dashboard/" and "/dashboard" are the same screen.
    while (r.path.size() > 1 && r.path.endsWith(QLatin1Char('/')))
        r.path.chop(1);
    // Keeps every address to a path of at least "/".
    if (r.path.isEmpty())
        r.path = QStringLiteral("/");
    r.query = QUrlQuery(url.query(QUrl::FullyEncoded));
    return r;
}

QString Route::toString() const
{
    const QString q = query.toString(QUrl::FullyEncoded);
    // An empty query adds no "?", so "/setup" round-trips unchanged through parse and toString.
    return q.isEmpty() ? path : path + QLatin1Char('?') + q;
}

void Router::navigate(const QString &address, bool replace)
{
    const Route next = Route::parse(address);
    // A replace on an empty history simply appends. Example: history ["/"] with navigate("/setup",
    // true) becomes ["/setup"].
    if (replace && !m_history.isEmpty())
        m_history.removeLast();
    // The same address opened twice is stored twice, and routeChanged fires both times.
    m_history.append(next.toString());
    m_current = next;
    Q_EMIT routeChanged(m_current);
}

bool Router::back()
{
    // The first history entry is never removed by back.
    if (m_history.size() < 2)
        return false;
    m_history.removeLast();
    m_current = Route::parse(m_history.last());
    Q_EMIT routeChanged(m_current);
    return true;
}

} // namespace hestal::ui
