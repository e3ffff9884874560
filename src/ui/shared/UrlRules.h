#pragma once
#include <QRegularExpression>
#include <QString>

namespace hestal::ui::url {

inline constexpr const char *kHttpsRequired = "L'URL de l'API doit utiliser HTTPS.";

// The address without one trailing slash.
inline QString stripOneSlash(QString url)
{
    if (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

// https:// in any case, or plain http:// to localhost / 127.0.0.1 with an optional port.
inline bool isAcceptable(const QString &url)
{
    static const QRegularExpression rule(
        QStringLiteral("^(https://|http://(localhost|127\\.0\\.0\\.1)(:\\d+)?(/|$))"),
        QRegularExpression::CaseInsensitiveOption);
    return rule.match(stripOneSlash(url)).hasMatch();
}

} // namespace hestal::ui::url
