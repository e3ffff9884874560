#pragma once
// What the UI suites share: a window's worth of real state on a temporary data folder, and a
// scripted backend that records what the screens ask of the network.
#include "TestSupport.h"
#include "core/db/RecordStore.h"
#include "core/i18n/LanguageState.h"
#include "core/state/AppState.h"
#include "core/state/KeyValueFile.h"
#include "core/state/SecretStore.h"
#include "core/sync/AutoSyncController.h"
#include "ui/shell/Backend.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/Router.h"
#include "ui/shell/SyncBackend.h"
#include "ui/shell/UiContext.h"

#include <QApplication>
#include <QTest>
#include <ctime>
#include <memory>
#include <utility>

namespace hestal::test {

// Clock times on screen are local: the suites read them in UTC.
inline const bool kUtcTimeZone = [] {
    qputenv("TZ", "UTC");
    tzset();
    return true;
}();

class FakeBackend final : public ui::Backend {
public:
    struct Call {
        QString what, url, token;
    };
    QList<Call> calls;
    // Answers: success unless an error is given.
    std::function<Result<void>(const QString &url)> signInAnswer = [](const QString &) {
        return Result<void>();
    };
    QList<Error> pullAnswers; // runs that raise, consumed in order; empty list: the run returns
    QList<Error> pullListed;  // what the next run that returns lists as failed (consumed by it)
    bool answerPulls = true;
    std::optional<bool> healthAnswer; // nullopt: never answers
    AppState *state = nullptr;
    bool running = false;
    QJsonArray conflictList;
    std::function<void()> onSyncNow;
    QList<RunDone> pendingPulls;

    int count(const QString &what) const
    {
        return int(std::count_if(calls.begin(), calls.end(), [&](const Call &c) { return c.what == what; }));
    }

    bool holdSignIns = false; // keep sign-ins waiting in heldSignIns until the test answers them
    QList<Done> heldSignIns;

    void signIn(const QString &url, const QString &phone, const QString &, Done done) override
    {
        calls.append({QStringLiteral("signIn"), url, phone});
        if (holdSignIns) {
            heldSignIns.append(done);
            return;
        }
        const Result<void> outcome = signInAnswer(url);
        if (outcome.ok() && state) {
            state->setApiUrl(url);
            state->setToken(QStringLiteral("tok-1"));
            state->setUserName(QStringLiteral("Karim Benali"));
            state->setLastApiUrl(url);
        }
        done(outcome);
    }
    void pull(const QString &url, const QString &token, Progress progress, RunDone done) override
    {
        calls.append({QStringLiteral("pull"), url, token});
        if (progress)
            progress(QStringLiteral("animal"), 120);
        if (!answerPulls) {
            pendingPulls.append(done);
            return;
        }
        if (!pullAnswers.isEmpty()) {
            done(pullAnswers.takeFirst());
            return;
        }
        done(std::exchange(pullListed, {}));
    }
    void checkHealth(const QString &url, int, std::function<void(bool)> done) override
    {
        calls.append({QStringLiteral("health"), url, {}});
        if (healthAnswer)
            done(*healthAnswer);
    }
    void syncNow() override
    {
        calls.append({QStringLiteral("syncNow"), {}, {}});
        if (onSyncNow)
            onSyncNow();
    }
    void refreshSyncCount() override { calls.append({QStringLiteral("refreshCount"), {}, {}}); }
    bool syncRunning() const override { return running; }
    QJsonArray conflicts() override { return conflictList; }
    int conflictCount() override { return int(conflictList.size()); }
    void resolveConflict(const QString &type, const QString &id, const QString &resolution,
                         Done done) override
    {
        calls.append({QStringLiteral("resolve:") + resolution, type, id});
        done({});
    }
};

// Real AppState, dictionary, database and record store in a temporary folder, short timings.
struct UiFixture {
    TempDatabase database;
    LocalStorage storage{database.paths().localStorage()};
    MemorySecretStore secrets;
    AppState state{storage, secrets, QStringLiteral("https://api-qa.mevra.dz/api/v1")};
    LanguageState lang{state};
    FixedClock clock{defaultTestNow()};
    RecordStore store{database.db(), clock};
    FakeBackend backend;
    ui::UiContext ctx{state,
                      lang,
                      store,
                      clock,
                      storage,
                      database.paths(),
                      QStringLiteral("https://api-qa.mevra.dz/api/v1"),
                      &backend,
                      fastTimings(),
                      {}};

    UiFixture() { backend.state = &state; }

    static ui::Timings fastTimings()
    {
        ui::Timings t;
        t.splashProgressMs = 40;
        t.splashWaitMs = 40;
        t.bellIntervalMs = 3600000;
        t.popupFirstCheckMs = 3600000;
        t.popupIntervalMs = 3600000;
        t.downloadSuccessMs = 10;
        t.savedFlashMs = 50;
        t.testResultMs = 50;
        t.healthTimeoutMs = 100;
        return t;
    }

    void signIn()
    {
        state.setApiUrl(QStringLiteral("https://api-qa.mevra.dz/api/v1"));
        state.setToken(QStringLiteral("tok-0"));
    }

    // A window opened straight on an address, as after the start screen.
    std::unique_ptr<ui::MainWindow> window(const QString &address)
    {
        auto w = std::make_unique<ui::MainWindow>(ctx);
        w->markRestored();
        w->show();
        w->open(address);
        QCoreApplication::processEvents();
        return w;
    }
};

// The window's real network side (sign-in, downloads, the automatic sync) on the fixture's
// database, in place of the scripted one, for suites that run the screens against
// hestal-refserver. Build it before the window.
struct LiveBackend {
    explicit LiveBackend(UiFixture &f) : backend(f.state, f.store, f.clock, f.database.path())
    {
        f.ctx.backend = &backend;
        f.state.setOnline(true);
        backend.controller().setSettleDelays(0, 0);
    }
    ui::SyncBackend backend;
};

// A fault rule of hestal-refserver's admin API: `action` on requests under `path` (for one entity
// type when given), for every request.
inline QJsonObject faultRule(const QString &path, const QString &action, const QString &entity = {},
                             int status = 500)
{
    QJsonObject rule{{QStringLiteral("path"), path},
                     {QStringLiteral("action"), action},
                     {QStringLiteral("status"), status},
                     {QStringLiteral("count"), -1}};
    if (!entity.isEmpty())
        rule.insert(QStringLiteral("entity"), entity);
    return rule;
}

// Why a lookup by object name found nothing: no such name under the root, or a name that belongs
// to an object of another class.
inline QString missingChild(const QObject *root, const QString &name, const char *type)
{
    const QString where = root ? QStringLiteral("%1 \"%2\"")
                                     .arg(QLatin1String(root->metaObject()->className()), root->objectName())
                               : QStringLiteral("a null root");
    const QObject *other = root ? root->findChild<QObject *>(name) : nullptr;
    if (other)
        return QStringLiteral("\"%1\" under %2 is a %3, not a %4")
            .arg(name, where, QLatin1String(other->metaObject()->className()), QLatin1String(type));
    return QStringLiteral("no %1 named \"%2\" under %3").arg(QLatin1String(type), name, where);
}

template <typename T> T *findChildNamed(const QObject *root, const QString &name)
{
    return root ? root->findChild<T *>(name) : nullptr;
}

} // namespace hestal::test

// Declares `Type *var`, the child of `root` named `name`. A missing widget fails the calling test
// function there (QVERIFY2 returns from it) instead of handing a null pointer to the next line,
// so the rest of the test program still runs.
#define FIND(Type, var, root, name)                                                                          \
    Type *var = ::hestal::test::findChildNamed<Type>((root), (name));                                        \
    QVERIFY2(var, qPrintable(::hestal::test::missingChild((root), (name), #Type)))
