/*
 * Keeps named command handlers and runs them either on the calling thread or on a thread pool. A
 * thrown Error or std::exception becomes a failed CommandResult carrying its message. CommandArgs
 * reads typed arguments out of the JSON object for handlers; each accessor throws through fail on
 * a missing or mistyped value, and invoke then reports that as the command's error.
 */
#include "core/collar/HostCommands.h"

#include "core/util/Error.h"

#include <QJsonArray>
#include <QPromise>
#include <QThreadPool>
#include <QVariant>
#include <cmath>

namespace hestal {

void HostCommandRegistry::add(const QString &name, Handler handler)
{
    // insert replaces any earlier handler registered under the same name.
    m_handlers.insert(name, std::move(handler));
}

QStringList HostCommandRegistry::names() const
{
    QStringList list = m_handlers.keys();
    // Sorted so callers get the names alphabetically, whatever order the container keeps.
    list.sort();
    return list;
}

CommandResult HostCommandRegistry::invoke(const QString &name, const QJsonObject &args) const
{
    const auto it = m_handlers.constFind(name);
    if (it == m_handlers.constEnd())
        return {false, {}, QStringLiteral("command %1 not found").arg(name)};
    // Exceptions of other types are not caught here and leave invoke.
    try {
        return {true, (*it)(args), {}};
    } catch (const Error &e) {
        return {false, {}, e.message()};
    } catch (const std::exception &e) {
        return {false, {}, QString::fromUtf8(e.what())};
    }
}

QFuture<CommandResult> HostCommandRegistry::invokeAsync(const QString &name, const QJsonObject &args,
                                                        QThreadPool &pool) const
{
    // The promise is shared because the pool task uses it after invokeAsync returns. start() runs
    // before queuing, so the future already reports running. The task captures this, so the
    // registry must outlive every queued task.
    auto promise = std::make_shared<QPromise<CommandResult>>();
    QFuture<CommandResult> future = promise->future();
    promise->start();
    pool.start([this, promise, name, args] {
        promise->addResult(invoke(name, args));
        promise->finish();
    });
    return future;
}

void CommandArgs::fail(const char *name, const QString &why) const
{
    throw Error(
        QStringLiteral("invalid args `%1` for command `%2`: %3").arg(QLatin1String(name), m_command, why));
}

QString CommandArgs::text(const char *name) const
{
    const QJsonValue v = m_args.value(QLatin1String(name));
    if (v.isUndefined())
        fail(name, QStringLiteral("command %1 missing required key %2").arg(m_command, QLatin1String(name)));
    if (!v.isString())
        fail(name, QStringLiteral("expected a string"));
    return v.toString();
}

QStringList CommandArgs::textList(const char *name) const
{
    const QJsonValue v = m_args.value(QLatin1String(name));
    if (v.isUndefined())
        fail(name, QStringLiteral("command %1 missing required key %2").arg(m_command, QLatin1String(name)));
    if (!v.isArray())
        fail(name, QStringLiteral("expected a sequence of strings"));
    QStringList out;
    for (const QJsonValue item : v.toArray()) {
        if (!item.isString())
            fail(name, QStringLiteral("expected a sequence of strings"));
        out << item.toString();
    }
    return out;
}

std::optional<QString> CommandArgs::optionalText(const char *name) const
{
    const QJsonValue v = m_args.value(QLatin1String(name));
    // null counts as absent here, whereas text() rejects null as not a string.
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isString())
        fail(name, QStringLiteral("expected a string"));
    return v.toString();
}

std::optional<quint64> CommandArgs::optionalUnsigned(const char *name, quint64 max) const
{
    const QJsonValue v = m_args.value(QLatin1String(name));
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    // Integers keep their exact value in the variant; doubles only when whole and in range.
    const QVariant var = v.toVariant();
    // Example: 5 passes and -1 fails. 3.0 stored as a double passes the second branch, and 2.5
    // fails it. The check d < 2^64 keeps the cast defined when max is near the top of quint64,
    // since double(max) then rounds up to 2^64.
    if (var.typeId() == QMetaType::LongLong) {
        const qint64 n = var.toLongLong();
        if (n >= 0 && quint64(n) <= max)
            return quint64(n);
    } else if (v.isDouble()) {
        const double d = v.toDouble();
        if (d >= 0 && d == std::floor(d) && d <= double(max) && d < 18446744073709551616.0)
            return quint64(d);
    }
    // Reached for every rejected value; fail always throws, so the function never falls off its
    // end.
    fail(name, QStringLiteral("expected an unsigned integer no larger than %1").arg(max));
}

} // namespace hestal
