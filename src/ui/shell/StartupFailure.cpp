/*
 * Reports a startup failure in the user's stored language without relying on the rest of the
 * window. storedLanguage reads the language through a throwaway AppState with no secrets,
 * problemKey picks the message text, and reportStartupFailure writes to the standard error before
 * building and perhaps showing the message box.
 */
#include "ui/shell/StartupFailure.h"

#include "core/i18n/Dictionary.h"
#include "core/state/AppState.h"
#include "core/state/KeyValueFile.h"
#include "core/state/SecretStore.h"
#include "ui/kit/MessageBox.h"

#include <QGuiApplication>
#include <cstdio>

namespace hestal::ui {

namespace {

const char *problemKey(StartupProblem problem)
{
    switch (problem) {
    case StartupProblem::DataFolder:
        return "startup_failure_data_folder";
    case StartupProblem::NewerVersion:
        return "startup_failure_newer_version";
    case StartupProblem::Damaged:
        return "startup_failure_damaged";
    case StartupProblem::Update:
        return "startup_failure_update";
    case StartupProblem::Other:
        // Other, and any value outside the listed cases, falls through to the generic text.
        break;
    }
    return "startup_failure_other";
}

// The stored language, read without writing anything: the folder may be the very thing that
// failed.
QString storedLanguage(const AppPaths &paths)
{
    // Without a data folder there is no stored state to read, so the default language is used.
    if (paths.dataDir.isEmpty())
        return Dictionary::effectiveLanguage({});
    LocalStorage storage(paths.localStorage());
    NullSecretStore noSecrets;
    const AppState state(storage, noSecrets, QString());
    return Dictionary::effectiveLanguage(state.language());
}

} // namespace

int reportStartupFailure(StartupProblem problem, const QString &cause, const AppPaths &paths)
{
    // Written and flushed first, so the failure is on record even if the box never appears or
    // blocks.
    std::fprintf(stderr, "%s\n%s\n", kStartupFailure, cause.toUtf8().constData());
    std::fflush(stderr);

    const Dictionary &dictionary = Dictionary::builtIn();
    const QString language = storedLanguage(paths);
    const auto text = [&](const char *key) { return dictionary.text(QString::fromLatin1(key), language); };
    Message message;
    message.severity = Message::Severity::Critical;
    message.title = text("startup_failure_title");
    message.text = text(problemKey(problem));
    // The detail is the translated lead-in, a space, then the raw cause.
    message.detail = text("startup_failure_detail") + QLatin1Char(' ') + cause;
    message.buttonText = text("startup_failure_close");
    message.direction =
        Dictionary::direction(language) == QLatin1String("rtl") ? Qt::RightToLeft : Qt::LeftToRight;
    // Without a screen (offscreen, minimal) nobody could close the box; the standard error says it.
    const QString platform = QGuiApplication::platformName();
    // An installed message hook always gets the message, whatever the platform.
    if (MessageHook::current() ||
        (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal")))
        showMessage(nullptr, message);
    return kStartupFailureExitCode;
}

} // namespace hestal::ui
