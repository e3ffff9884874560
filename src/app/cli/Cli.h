#pragma once
#include "core/state/AppPaths.h"

#include <QJsonValue>
#include <QStringList>
#include <functional>
#include <optional>

namespace hestal::cli {

// Arguments of one command, after the global --data-dir was taken out.
class Args {
public:
    explicit Args(QStringList args) : m_args(std::move(args)) {}
    // Value of "--name V" or "--name=V"; nullopt when absent.
    std::optional<QString> option(const QString &name) const;
    bool flag(const QString &name) const;
    // Arguments that are neither options nor option values.
    QStringList positional(const QStringList &optionsWithValue = {}) const;
    const QStringList &all() const { return m_args; }

private:
    QStringList m_args;
};

struct Context {
    Args args;
    AppPaths paths;
};

// A failure the CLI reports on stderr with the given exit code.
struct Failure {
    QString message;
    int exitCode = 1;
};

using Handler = std::function<int(Context &)>;

struct Command {
    const char *name;
    const char *usage;
    Handler run;
};

// Each area's commands register themselves from their own file.
struct Registrar {
    explicit Registrar(Command command);
};

const QList<Command> &commands();

// Machine-readable output: one JSON document on stdout.
void printJson(const QJsonValue &value, bool pretty = false);
void printError(const QString &text);

} // namespace hestal::cli
