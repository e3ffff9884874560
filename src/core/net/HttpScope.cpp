/*
 * Decides from scheme and host alone whether a URL may be requested, checking the host against
 * names compiled into the build settings. Path, port and query play no part in the decision.
 */
#include "core/net/HttpScope.h"

#include "core/util/BuildConfig.h"

namespace hestal {

namespace {

bool sameHost(const QString &host, const char *configured)
{
    // An empty configured name matches nothing, so a build that leaves a host unset lets no host
    // through on that setting.
    const QString c = QString::fromUtf8(configured).toLower();
    return !c.isEmpty() && host == c;
}

bool underDomain(const QString &host, const char *domain)
{
    const QString d = QString::fromUtf8(domain).toLower();
    // The host needs a dot and at least one character before the domain. With domain d, "api.d"
    // passes, while "d" itself and "xd" fail.
    return !d.isEmpty() && host.endsWith(QLatin1Char('.') + d) && host.size() > d.size() + 1;
}

} // namespace

bool isUrlAllowed(const QUrl &url)
{
    // A URL carrying user info is refused whatever its host.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    const QString host = url.host().toLower();
    // Plain HTTP is allowed only to the loopback names, on any port.
    if (scheme == QLatin1String("http"))
        return host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1");
    if (scheme != QLatin1String("https"))
        return false;
    return sameHost(host, build::prodApiHost) || sameHost(host, build::testApiHost) ||
           underDomain(host, build::testDomain) || sameHost(host, build::placeSearchHost) ||
           sameHost(host, build::tileHost);
}

Result<void> checkUrlAllowed(const QUrl &url)
{
    if (isUrlAllowed(url))
        return {};
    // Only scheme and host are named: a query could carry something that must not be shown.
    return Error(ErrorKind::InvalidInput,
                 QStringLiteral("Refused: %1://%2 is not an allowed server")
                     .arg(url.scheme(), url.host().isEmpty() ? QStringLiteral("?") : url.host()));
}

} // namespace hestal
