#pragma once
#include <QFuture>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QThreadPool>
#include <functional>

namespace hestal {

// Outcome of one host command: a JSON result, or the failure's text.
struct CommandResult {
    bool ok = false;
    QJsonValue value;
    QString error;
};

// The commands the window may call by name. Names match exactly (letter case included); a
// handler reports failure by throwing hestal::Error, whose text becomes the result's error.
class HostCommandRegistry {
public:
    using Handler = std::function<QJsonValue(const QJsonObject &args)>;

    void add(const QString &name, Handler handler);
    bool contains(const QString &name) const { return m_handlers.contains(name); }
    QStringList names() const;

    // Runs the command on the calling thread. Handlers may block on a port or the database:
    // the window calls invokeAsync() instead.
    CommandResult invoke(const QString &name, const QJsonObject &args) const;
    // Runs the command on a thread of `pool` (Qt's global pool unless the caller owns one it
    // can wait for).
    QFuture<CommandResult> invokeAsync(const QString &name, const QJsonObject &args,
                                       QThreadPool &pool = *QThreadPool::globalInstance()) const;

private:
    QHash<QString, Handler> m_handlers;
};

// Typed reading of command arguments. Each throws Error with the argument error text
// ("invalid args `name` for command `cmd`: …") when the member is missing (required ones) or
// holds the wrong type. JSON null counts as absent for the optional readers.
class CommandArgs {
public:
    CommandArgs(QString command, const QJsonObject &args) : m_command(std::move(command)), m_args(args) {}

    QString text(const char *name) const;
    QStringList textList(const char *name) const;
    std::optional<QString> optionalText(const char *name) const;
    // An unsigned integer no larger than `max` (u8, u32 or u64 arguments).
    std::optional<quint64> optionalUnsigned(const char *name, quint64 max) const;

private:
    [[noreturn]] void fail(const char *name, const QString &why) const;
    QString m_command;
    QJsonObject m_args;
};

} // namespace hestal
