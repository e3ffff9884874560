// hestal-cli login / sync / conflicts / resolve: sign in and synchronise from the command line.
#include "app/cli/Cli.h"
#include "app/cli/ConsoleInput.h"

#include "core/db/EntityTypes.h"
#include "core/host/Startup.h"
#include "core/net/QtHttpTransport.h"
#include "core/state/AppState.h"
#include "core/state/KeyValueFile.h"
#include "core/state/SecretStore.h"
#include "core/sync/ApiClient.h"
#include "core/sync/SyncEngine.h"
#include "core/util/BuildConfig.h"
#include "core/util/Clock.h"
#include "core/util/Error.h"

#include <QJsonObject>

namespace hestal::cli {
namespace {

// Members are built in declaration order, and state is given storage and secrets. Those two must
// stay declared before state, or AppState would receive members that are not yet constructed.
struct LocalState {
    explicit LocalState(const AppPaths &paths)
        : storage(paths.localStorage()), secrets(QString::fromLatin1(build::identifier)),
          state(storage, secrets, QString::fromUtf8(build::defaultApiUrl))
    {
    }
    LocalStorage storage;
    KeychainSecretStore secrets;
    AppState state;
};

// A non-empty HESTAL_TOKEN wins, and then the secret store is never read. The result can still be
// empty, so callers must check it.
QString tokenFor(LocalState &local)
{
    const QString fromEnv = qEnvironmentVariable("HESTAL_TOKEN");
    if (!fromEnv.isEmpty())
        return fromEnv;
    local.state.hydrateSecure();
    return local.state.token();
}

// --api-url overrides the stored address. Both are normalized before the check, and a rejected
// address ends the command with exit code 64.
QString apiUrlFor(Context &ctx, LocalState &local)
{
    const QString url = ApiClient::normalizeBaseUrl(
        ctx.args.option(QStringLiteral("--api-url")).value_or(local.state.apiUrl()));
    if (!ApiClient::isAcceptableBaseUrl(url))
        throw Failure{QStringLiteral("L'URL de l'API doit utiliser HTTPS."), 64};
    return url;
}

// A missing or non-numeric value yields 0, because QString::toInt returns 0 on failure. For
// example, "--timeout-ms abc" gives 0.
int timeoutOption(Context &ctx)
{
    return ctx.args.option(QStringLiteral("--timeout-ms")).value_or(QString()).toInt();
}

// Both options are checked before the password prompt, so a usage error never asks for a password.
// tokenStored only reports whether the secret store is available.
int login(Context &ctx)
{
    const auto url = ctx.args.option(QStringLiteral("--api-url"));
    const auto phone = ctx.args.option(QStringLiteral("--phone"));
    if (!url || !phone)
        throw Failure{
            QStringLiteral("usage: hestal-cli login --api-url URL --phone PHONE (password on stdin)"), 64};
    // The password never appears on the terminal, in arguments or in the environment.
    const QString password = readHiddenLine("Password: ");
    LocalState local(ctx.paths);
    QtHttpTransport http;
    const SignInResult result = signIn(http, local.state, *url, *phone, password).value();
    printJson(QJsonObject{{QStringLiteral("userName"), result.userName},
                          {QStringLiteral("apiUrl"), local.state.apiUrl()},
                          {QStringLiteral("tokenStored"), local.secrets.available()}});
    return 0;
}

// The token is checked before the database is opened, so a run that is not signed in exits with 2
// without touching the database.
int sync(Context &ctx)
{
    LocalState local(ctx.paths);
    const QString apiUrl = apiUrlFor(ctx, local);
    const QString token = tokenFor(local);
    if (token.isEmpty())
        throw Failure{QStringLiteral("not signed in: run hestal-cli login or set HESTAL_TOKEN"), 2};
    auto db = openLocalDatabase(ctx.paths);
    QtHttpTransport http;
    PayloadContext context;
    context.userId = local.state.userId();
    SyncEngine engine(*db, SystemClock::instance(), &http, context);
    engine.setTimeoutMs(timeoutOption(ctx));
    // A result listing errors is still a finished run: exit 0.
    printJson(engine.runSyncCycle(apiUrl, token, local.state.ensureDeviceId()).toJson());
    return 0;
}

// Built with no transport, so listing conflicts needs neither a sign-in nor the network.
int conflicts(Context &ctx)
{
    auto db = openLocalDatabase(ctx.paths);
    printJson(SyncEngine(*db, SystemClock::instance(), nullptr).getConflicts());
    return 0;
}

// positional drops the values that follow --api-url and --timeout-ms. For example, "resolve animal
// 42 keep_local --api-url URL" leaves exactly animal, 42 and keep_local. The entity type must map
// to a table.
int resolve(Context &ctx)
{
    const QStringList args =
        ctx.args.positional({QStringLiteral("--api-url"), QStringLiteral("--timeout-ms")});
    if (args.size() != 3 || tableForEntity(args.at(0)).isEmpty() ||
        (args.at(2) != QLatin1String("keep_local") && args.at(2) != QLatin1String("accept_server")))
        throw Failure{
            QStringLiteral(
                "usage: hestal-cli resolve ENTITY_TYPE ID keep_local|accept_server [--api-url URL]"),
            64};
    QString apiUrl, token;
    std::unique_ptr<QtHttpTransport> http;
    // The server's version is read from the given address, else the stored one, like sync.
    if (args.at(2) == QLatin1String("accept_server")) {
        LocalState local(ctx.paths);
        apiUrl = apiUrlFor(ctx, local);
        token = tokenFor(local);
        http = std::make_unique<QtHttpTransport>();
    }
    auto db = openLocalDatabase(ctx.paths);
    SyncEngine engine(*db, SystemClock::instance(), http.get());
    engine.setTimeoutMs(timeoutOption(ctx));
    engine.resolveConflict(args.at(0), args.at(1), args.at(2), apiUrl, token);
    printJson(QJsonObject{{QStringLiteral("entityType"), args.at(0)},
                          {QStringLiteral("entityId"), args.at(1)},
                          {QStringLiteral("resolution"), args.at(2)}});
    return 0;
}

// These namespace-scope objects register their commands during static initialisation, before main
// looks them up and lists them in usage.
const Registrar loginCommand{
    {"login", "login --api-url URL --phone PHONE   (password read from stdin)", login}};
const Registrar syncCommand{
    {"sync", "sync [--api-url URL] [--timeout-ms MS]   (token: HESTAL_TOKEN or the secret store)", sync}};
const Registrar conflictsCommand{{"conflicts", "conflicts", conflicts}};
const Registrar resolveCommand{
    {"resolve", "resolve ENTITY_TYPE ID keep_local|accept_server [--api-url URL]", resolve}};

} // namespace
} // namespace hestal::cli
