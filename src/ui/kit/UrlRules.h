#pragma once
#include "core/sync/ApiClient.h"

#include <QString>

namespace hestal::ui::url {

// The address without one trailing slash.
inline QString stripOneSlash(const QString &url)
{
    return ApiClient::normalizeBaseUrl(url);
}

// https:// in any case, or plain http:// to localhost / 127.0.0.1 with an optional port: the
// rule of the API client, checked here too so a refused address never reaches the network.
inline bool isAcceptable(const QString &url)
{
    return ApiClient::isAcceptableBaseUrl(url);
}

} // namespace hestal::ui::url
