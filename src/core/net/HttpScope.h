#pragma once
#include "core/util/Result.h"

#include <QString>
#include <QUrl>

namespace hestal {

// The servers the app may reach: the organisation's API hosts and any host under its test
// domain over HTTPS, the place-search service and the map tile server over HTTPS, and plain HTTP to the
// loopback host on any port. Host names are deployment settings compiled into BuildConfig.h.
bool isUrlAllowed(const QUrl &url);

// An InvalidInput error naming the refused server when the URL is outside the allowed servers.
Result<void> checkUrlAllowed(const QUrl &url);

} // namespace hestal
