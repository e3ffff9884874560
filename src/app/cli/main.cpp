/*
 * Implements the command-line entry point and the helpers the command files share. Registrar
 * objects fill a command registry during static initialisation; Args answers option, flag and
 * positional lookups on the words after the command name; printJson and printError write to stdout
 * and stderr. main removes one --data-dir, handles help and version, then runs the first
 * registered command whose name matches the first remaining word. It builds a Context from the
 * remaining words and turns a thrown Failure or Error into the process exit code.
 */
#include "app/cli/Cli.h"

#include "core/util/BuildConfig.h"
#include "core/util/Error.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

namespace hestal::cli {

namespace {
// A function-local static exists before the first Registrar appends to it, whatever order the
// files' static objects are initialised in.
QList<Command> &registry()
{
    static QList<Command> list;
    return list;
}
} // namespace

Registrar::Registrar(Command command)
{
    registry().append(std::move(command));
}

const QList<Command> &commands()
{
    return registry();
}

// The first match wins, in either the "--name value" or the "--name=value" form. A name given as
// the last word has no value and is passed over.
std::optional<QString> Args::option(const QString &name) const
{
    for (int i = 0; i < m_args.size(); ++i) {
        if (m_args.at(i) == name && i + 1 < m_args.size())
            return m_args.at(i + 1);
        if (m_args.at(i).startsWith(name + QLatin1Char('=')))
            return m_args.at(i).mid(name.size() + 1);
    }
    return std::nullopt;
}

bool Args::flag(const QString &name) const
{
    return m_args.contains(name);
}

// Words starting with "--" are dropped, and so is the word after each name in optionsWithValue.
// For example, [animal, --api-url, U, 42] with --api-url listed gives [animal, 42]; the
// "--api-url=U" form is dropped as a single word.
QStringList Args::positional(const QStringList &optionsWithValue) const
{
    QStringList out;
    for (int i = 0; i < m_args.size(); ++i) {
        const QString &a = m_args.at(i);
        if (optionsWithValue.contains(a)) {
            ++i;
            continue;
        }
        if (a.startsWith(QLatin1String("--")))
            continue;
        out << a;
    }
    return out;
}

void printJson(const QJsonValue &value, bool pretty)
{
    QByteArray text;
    const auto format = pretty ? QJsonDocument::Indented : QJsonDocument::Compact;
    if (value.isObject())
        text = QJsonDocument(value.toObject()).toJson(format);
    else if (value.isArray())
        text = QJsonDocument(value.toArray()).toJson(format);
    else {
        // Scalars: wrap in an array and strip the brackets.
        text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        // A scalar is wrapped and the brackets are stripped: the string abc becomes ["abc"], then
        // "abc" with its quotes kept.
        text = text.mid(1, text.size() - 2);
    }
    // Indented output already ends with a newline; compact output gets one added here.
    if (!text.endsWith('\n'))
        text.append('\n');
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fflush(stdout);
}

void printError(const QString &text)
{
    const QByteArray b = text.toUtf8() + '\n';
    std::fwrite(b.constData(), 1, size_t(b.size()), stderr);
    std::fflush(stderr);
}

} // namespace hestal::cli

namespace {

void usage()
{
    QString text = QStringLiteral(
        "usage: hestal-cli [--data-dir DIR] COMMAND [options]\n       hestal-cli --version\n\ncommands:\n");
    for (const auto &c : hestal::cli::commands())
        text += QStringLiteral("  %1\n").arg(QString::fromUtf8(c.usage));
    // The text is trimmed because printError adds its own final newline.
    hestal::cli::printError(text.trimmed());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("hestal-cli"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(hestal::build::version));

    // mid(1) drops the program name.
    QStringList args = app.arguments().mid(1);
    QString dataDir;
    // Only the first --data-dir is taken out. The loop stops right after the removal because the
    // indices have shifted; any later occurrence stays in args.
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--data-dir") && i + 1 < args.size()) {
            dataDir = args.at(i + 1);
            args.remove(i, 2);
            break;
        }
        if (args.at(i).startsWith(QLatin1String("--data-dir="))) {
            dataDir = args.at(i).mid(11);
            args.remove(i);
            break;
        }
    }
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("help")) {
        usage();
        // No arguments at all is a usage error with exit code 64; an explicit help request exits
        // 0.
        return args.isEmpty() ? 64 : 0;
    }
    if (args.first() == QLatin1String("--version")) {
        std::printf("hestal-cli (%s) %s\n", hestal::build::packageName, hestal::build::version);
        return 0;
    }
    const QString name = args.takeFirst();
    for (const auto &command : hestal::cli::commands()) {
        if (name != QLatin1String(command.name))
            continue;
        // An empty dataDir, meaning the option was not given, goes to AppPaths::resolve unchanged.
        hestal::cli::Context ctx{hestal::cli::Args(args), hestal::AppPaths::resolve(dataDir)};
        // A Failure supplies its own exit code, and any other hestal Error exits with 1. Other
        // exception types are not caught here.
        try {
            return command.run(ctx);
        } catch (const hestal::cli::Failure &f) {
            hestal::cli::printError(f.message);
            return f.exitCode;
        } catch (const hestal::Error &e) {
            hestal::cli::printError(e.message());
            return 1;
        }
    }
    // Reached only when no registered name matched.
    hestal::cli::printError(QStringLiteral("unknown command: %1").arg(name));
    usage();
    return 64;
}
