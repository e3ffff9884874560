// First-run setup: the form, the error texts, the HTTPS rule and the first download.
#include "RefServerProcess.h"
#include "UiFixture.h"
#include "ui/kit/Theme.h"
#include "ui/kit/Tr.h"
#include "ui/setup/SetupScreen.h"

#include <QDebug>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace hestal;
using namespace hestal::test;

// QtTest runs each private slot as a test case; a slot ending in `_data` fills the row table that
// the slot of the same name without the suffix reads through QFETCH.
class TestSetup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void errorMessages_data();
    void errorMessages();
    void formTextsAndPrefill();
    void passwordEye();
    void plainHttpOnLanRefusedWithoutRequest();
    void signInFailureShown_data();
    void signInFailureShown();
    void trailingSlashStrippedAndDownloadUsesIt();
    void failedDownloadThenRetry();
    void continueOffline();
    void registerLinkFollowsTheme();
    void firstDownloadFailureNamed_data();
    void firstDownloadFailureNamed();
    void spinnerTurnsWhileSigningIn();
    void refusedTokenLeadsBackWithReason_data();
    void refusedTokenLeadsBackWithReason();
    void signOutButtonShowsNoReason();
};

namespace {
// Members are destroyed in reverse order of declaration, so the window goes first, then the live
// backend, and the fixture they were both made from goes last.
struct SetupForm {
    UiFixture f;
    std::unique_ptr<LiveBackend> live;
    std::unique_ptr<ui::MainWindow> w;
    // `liveNetwork`: the window's real network side instead of the scripted one.
    explicit SetupForm(bool liveNetwork = false)
    {
        // Made before the window opens, so it is already in place when the window is built.
        if (liveNetwork)
            live = std::make_unique<LiveBackend>(f);
        w = f.window(QStringLiteral("/setup"));
    }
    // Types into the form; false (naming the missing field) when the form lacks one of them.
    [[nodiscard]] bool fill(const QString &url, const QString &phone = QStringLiteral("0661234567"),
                            const QString &password = QStringLiteral("secret"))
    {
        // All three lookups run before the check, so each missing field gets its own warning from
        // field(), not just the first one.
        auto *urlEdit = field(QStringLiteral("setupServerUrl"));
        auto *phoneEdit = field(QStringLiteral("setupPhone"));
        auto *passwordEdit = field(QStringLiteral("setupPassword"));
        if (!urlEdit || !phoneEdit || !passwordEdit)
            return false;
        // setText replaces whatever the field holds, such as a prefilled stored or default
        // address. Typing key clicks here would add to that text instead.
        urlEdit->setText(url);
        // Key clicks reach the fields the way a user's typing would; the submit button stays
        // disabled until credentials are entered.
        QTest::keyClicks(phoneEdit, phone);
        QTest::keyClicks(passwordEdit, password);
        return true;
    }
    // Clicks the form's submit button, or warns with the window's missing-child report and returns
    // false. The tests read the outcome right after this returns, often without waiting.
    [[nodiscard]] bool submit()
    {
        auto *button = findChildNamed<QPushButton>(w.get(), QStringLiteral("setupSubmit"));
        if (!button) {
            qWarning().noquote() << missingChild(w.get(), QStringLiteral("setupSubmit"), "QPushButton");
            return false;
        }
        QTest::mouseClick(button, Qt::LeftButton);
        return true;
    }

private:
    // Returns null after logging which child is missing; fill() checks the result.
    QLineEdit *field(const QString &name)
    {
        auto *e = findChildNamed<QLineEdit>(w.get(), name);
        if (!e)
            qWarning().noquote() << missingChild(w.get(), name, "QLineEdit");
        return e;
    }
};
} // namespace

namespace {
// A refused sign-in as the API client reports it: the status, the server's message and the
// reason code that message names.
Error refusal(int status, const QString &message, const char *reason = "")
{
    // Rows that pass no reason give an error that carries only the status and the message.
    return Error::fromHttpStatus(status, message).setReason(QLatin1String(reason));
}
} // namespace

// Known reason codes map to fixed texts, Network and Timeout kinds map to one "unreachable" text
// whatever their words, and anything else is shown as the message itself.
void TestSetup::errorMessages_data()
{
    QTest::addColumn<Error>("error");
    QTest::addColumn<QString>("shown");
    // Shared by three rows: two Network errors worded differently and one Timeout. Only the kind
    // selects the text.
    const QString unreachable =
        QStringLiteral("Serveur injoignable — vérifiez l'URL et que l'API est démarrée.");
    // The message holds the code among other words, but the reason code set on the error is what
    // selects the text.
    QTest::newRow("wrong credentials among other words")
        << refusal(401, QStringLiteral("Login failed: invalid_credentials (code 401)"), "invalid_credentials")
        << QStringLiteral("Numéro de téléphone ou mot de passe incorrect.");
    QTest::newRow("unknown user") << refusal(404, QStringLiteral("user_not_found"), "user_not_found")
                                  << QStringLiteral("Aucun compte trouvé avec ce numéro de téléphone.");
    QTest::newRow("disabled") << refusal(403, QStringLiteral("account_disabled"), "account_disabled")
                              << QStringLiteral("Votre compte a été désactivé. Contactez l'administrateur.");
    QTest::newRow("locked") << refusal(423, QStringLiteral("account_locked"), "account_locked")
                            << QStringLiteral("Compte verrouillé temporairement. Réessayez plus tard.");
    QTest::newRow("too many") << refusal(429, QStringLiteral("too_many_attempts"), "too_many_attempts")
                              << QStringLiteral("Trop de tentatives. Veuillez patienter quelques minutes.");
    // Same 401 status as the row above and the row below, but each gets its own text, so the
    // status alone cannot choose it.
    QTest::newRow("token") << refusal(401, QStringLiteral("invalid_token"), "invalid_token")
                           << QStringLiteral("Session expirée. Veuillez vous reconnecter.");
    QTest::newRow("unauthorized") << refusal(401, QStringLiteral("unauthorized"), "unauthorized")
                                  << QStringLiteral("Accès refusé. Vérifiez vos identifiants.");
    QTest::newRow("network") << Error(ErrorKind::Network,
                                      QStringLiteral("Failed to fetch (connection refused)"))
                             << unreachable;
    QTest::newRow("network, worded otherwise")
        << Error(ErrorKind::Network, QStringLiteral("NetworkError when attempting to fetch resource"))
        << unreachable;
    QTest::newRow("time-out") << Error(ErrorKind::Timeout, QStringLiteral("no answer within 30000 ms"))
                              << unreachable;
    // A 503 with no reason and an unknown message falls through to the message unchanged.
    QTest::newRow("unrecognised, unchanged") << refusal(503, QStringLiteral("Le serveur est en maintenance"))
                                             << QStringLiteral("Le serveur est en maintenance");
    QTest::newRow("HTTP status") << refusal(502, QStringLiteral("Erreur HTTP 502"))
                                 << QStringLiteral("Erreur HTTP 502");
    // The kind decides, not the words: a server's own message is shown as it is.
    QTest::newRow("server message worded like a network failure")
        << refusal(500, QStringLiteral("TypeError: Failed to fetch upstream"))
        << QStringLiteral("TypeError: Failed to fetch upstream");
    // A 401 with no reason is shown as its message, unlike the 401 rows that carry a reason.
    QTest::newRow("refusal without a known reason")
        << refusal(401, QStringLiteral("Erreur HTTP 401")) << QStringLiteral("Erreur HTTP 401");
}

// Calls the static messageFor directly, with no window, using a Tr over the fixture's language.
void TestSetup::errorMessages()
{
    QFETCH(Error, error);
    QFETCH(QString, shown);
    UiFixture f;
    ui::Tr tr(f.lang, nullptr);
    QCOMPARE(ui::SetupScreen::messageFor(error, tr), shown);
}

// A stored last address prefills the URL field, while the placeholder always shows the default
// address.
void TestSetup::formTextsAndPrefill()
{
    UiFixture f;
    f.state.setLastApiUrl(QStringLiteral("https://farm.mevra-test.dz/api/v1"));
    auto w = f.window(QStringLiteral("/setup"));
    FIND(QLineEdit, setupServerUrl, w.get(), QStringLiteral("setupServerUrl"));
    QCOMPARE(setupServerUrl->text(), QStringLiteral("https://farm.mevra-test.dz/api/v1"));
    QCOMPARE(setupServerUrl->placeholderText(), QStringLiteral("https://api-qa.mevra.dz/api/v1"));
    FIND(QLabel, setupTitle, w.get(), QStringLiteral("setupTitle"));
    QCOMPARE(setupTitle->text(), QStringLiteral("MEVRA Dashboard"));
    FIND(QLabel, setupSubtitle, w.get(), QStringLiteral("setupSubtitle"));
    QCOMPARE(setupSubtitle->text(), QStringLiteral("Gestion de votre élevage — Mode hors ligne"));
    FIND(QLineEdit, setupPhone, w.get(), QStringLiteral("setupPhone"));
    QCOMPARE(setupPhone->placeholderText(), QStringLiteral("ex: 0661234567"));
    FIND(QPushButton, setupSubmit, w.get(), QStringLiteral("setupSubmit"));
    QCOMPARE(setupSubmit->text(), QStringLiteral("Se connecter"));
    FIND(QToolButton, setupThemeSwitch, w.get(), QStringLiteral("setupThemeSwitch"));
    QCOMPARE(setupThemeSwitch->toolTip(), QStringLiteral("Passer en mode clair"));
    // Without credentials the form cannot be sent.
    QVERIFY(!setupSubmit->isEnabled());
    // With nothing stored, the default address.
    UiFixture g;
    // A second fixture with nothing stored; here the default address fills the text itself, not
    // just the placeholder.
    auto w2 = g.window(QStringLiteral("/setup"));
    FIND(QLineEdit, defaultUrl, w2.get(), QStringLiteral("setupServerUrl"));
    QCOMPARE(defaultUrl->text(), QStringLiteral("https://api-qa.mevra.dz/api/v1"));
}

// One click on the eye switches the field from Password to Normal echo and swaps the tooltip text.
void TestSetup::passwordEye()
{
    SetupForm s;
    FIND(QToolButton, eye, s.w.get(), QStringLiteral("setupPasswordEye"));
    FIND(QLineEdit, setupPassword, s.w.get(), QStringLiteral("setupPassword"));
    QCOMPARE(setupPassword->echoMode(), QLineEdit::Password);
    QCOMPARE(eye->toolTip(), QStringLiteral("Afficher le mot de passe"));
    QTest::mouseClick(eye, Qt::LeftButton);
    QCOMPARE(setupPassword->echoMode(), QLineEdit::Normal);
    QCOMPARE(eye->toolTip(), QStringLiteral("Masquer le mot de passe"));
}

// The submit button is enabled for a plain-http address, so the HTTPS rule is applied only on
// submit. A signIn count of 0 shows the refusal comes before any request.
void TestSetup::plainHttpOnLanRefusedWithoutRequest()
{
    SetupForm s;
    QVERIFY(s.fill(QStringLiteral("http://192.168.1.20:3000/api/v1")));
    FIND(QPushButton, setupSubmit, s.w.get(), QStringLiteral("setupSubmit"));
    QVERIFY(setupSubmit->isEnabled());
    QVERIFY(s.submit());
    FIND(QLabel, setupError, s.w.get(), QStringLiteral("setupError"));
    QCOMPARE(setupError->text(), QStringLiteral("L'URL de l'API doit utiliser HTTPS."));
    QVERIFY(setupError->isVisible());
    QCOMPARE(s.f.backend.count(QStringLiteral("signIn")), 0);
    QVERIFY(s.f.state.token().isEmpty());
}

// Each row is the error the scripted sign-in returns and the text the form must show for it.
void TestSetup::signInFailureShown_data()
{
    QTest::addColumn<Error>("serverError");
    QTest::addColumn<QString>("shown");
    QTest::newRow("unreachable") << Error(ErrorKind::Network,
                                          QStringLiteral("Failed to fetch: Connection refused"))
                                 << QStringLiteral(
                                        "Serveur injoignable — vérifiez l'URL et que l'API est démarrée.");
    QTest::newRow("wrong password") << refusal(401, QStringLiteral("invalid_credentials"),
                                               "invalid_credentials")
                                    << QStringLiteral("Numéro de téléphone ou mot de passe incorrect.");
    QTest::newRow("unknown text") << refusal(503, QStringLiteral("Service momentanément indisponible"))
                                  << QStringLiteral("Service momentanément indisponible");
    // A Protocol-kind error with no reason is shown as its own message.
    QTest::newRow("no token") << Error(ErrorKind::Protocol, QStringLiteral("Aucun token reçu du serveur"))
                              << QStringLiteral("Aucun token reçu du serveur");
}

// After a failed sign-in, the form keeps its mode, its typed phone number and a usable submit
// button.
void TestSetup::signInFailureShown()
{
    QFETCH(Error, serverError);
    QFETCH(QString, shown);
    SetupForm s;
    // The lambda holds a copy of this row's error and returns it for any phone number it is given.
    s.f.backend.signInAnswer = [serverError](const QString &) { return Result<void>(serverError); };
    // A localhost http address gets past the HTTPS rule, so the scripted failure is what the form
    // shows.
    QVERIFY(s.fill(QStringLiteral("http://localhost:8080/api/v1")));
    QVERIFY(s.submit());
    FIND(QLabel, setupError, s.w.get(), QStringLiteral("setupError"));
    QCOMPARE(setupError->text(), shown);
    // The form stays, with its values, ready for another try.
    QCOMPARE(qobject_cast<ui::SetupScreen *>(s.w->currentPage())->mode(), QStringLiteral("login"));
    FIND(QLineEdit, setupPhone, s.w.get(), QStringLiteral("setupPhone"));
    QCOMPARE(setupPhone->text(), QStringLiteral("0661234567"));
    FIND(QPushButton, setupSubmit, s.w.get(), QStringLiteral("setupSubmit"));
    QVERIFY(setupSubmit->isEnabled());
    QCOMPARE(setupSubmit->text(), QStringLiteral("Se connecter"));
}

// calls[0] is the sign-in, already without the trailing slash. calls[1] is the first pull, made
// with that same address and the token the scripted sign-in handed out.
void TestSetup::trailingSlashStrippedAndDownloadUsesIt()
{
    SetupForm s;
    QVERIFY(s.fill(QStringLiteral("http://127.0.0.1:8080/api/v1/")));
    QVERIFY(s.submit());
    QCOMPARE(s.f.backend.calls.at(0).url, QStringLiteral("http://127.0.0.1:8080/api/v1"));
    QCOMPARE(s.f.backend.calls.at(1).what, QStringLiteral("pull"));
    QCOMPARE(s.f.backend.calls.at(1).url, QStringLiteral("http://127.0.0.1:8080/api/v1"));
    QCOMPARE(s.f.backend.calls.at(1).token, QStringLiteral("tok-1"));
    FIND(QLabel, setupPullStatus, s.w.get(), QStringLiteral("setupPullStatus"));
    QCOMPARE(setupPullStatus->text(), QStringLiteral("Succès !"));
    // QTRY polls because the move to the dashboard happens later than the status update. The
    // history then holds only /dashboard, so /setup was replaced, not pushed.
    QTRY_COMPARE(s.w->router().current().path, QStringLiteral("/dashboard"));
    QCOMPARE(s.w->router().history(), QStringList{QStringLiteral("/dashboard")});
}

// With answerPulls off, the scripted pull stays queued in pendingPulls, so the screen can be
// checked while it is still "pulling".
void TestSetup::failedDownloadThenRetry()
{
    SetupForm s;
    s.f.backend.answerPulls = false;
    QVERIFY(s.fill(QStringLiteral("https://api-qa.mevra.dz/api/v1")));
    QVERIFY(s.submit());
    auto *screen = qobject_cast<ui::SetupScreen *>(s.w->currentPage());
    QCOMPARE(screen->mode(), QStringLiteral("pulling"));
    // The download names what it is pulling and how much has arrived.
    FIND(QLabel, setupPullStatus, s.w.get(), QStringLiteral("setupPullStatus"));
    // The status joins the general download text with the current step and its count.
    QCOMPARE(setupPullStatus->text(), QStringLiteral("Téléchargement des données... — animaux... (120)"));
    QCOMPARE(s.f.backend.pendingPulls.size(), 1);
    // takeFirst removes the queued callback and calls it with a Network error, which ends the pull
    // as a failure.
    s.f.backend.pendingPulls.takeFirst()(Error(ErrorKind::Network, QStringLiteral("Failed to fetch")));
    QCOMPARE(setupPullStatus->text(), QStringLiteral("Erreur — données partielles"));
    FIND(QPushButton, setupRetry, s.w.get(), QStringLiteral("setupRetry"));
    QVERIFY(setupRetry->isVisible());
    QCOMPARE(setupRetry->text(), QStringLiteral("↻ Réessayer"));
    FIND(QPushButton, setupContinueOffline, s.w.get(), QStringLiteral("setupContinueOffline"));
    QCOMPARE(setupContinueOffline->text(), QStringLiteral("Continuer hors ligne"));
    // Turned back on so the retry's pull is answered at once.
    s.f.backend.answerPulls = true;
    QTest::mouseClick(setupRetry, Qt::LeftButton);
    // Two pulls in all, the failed one and the retry. The retry reuses the token from the first
    // sign-in.
    QCOMPARE(s.f.backend.count(QStringLiteral("pull")), 2);
    QCOMPARE(s.f.backend.calls.last().token, QStringLiteral("tok-1"));
    QCOMPARE(setupPullStatus->text(), QStringLiteral("Succès !"));
    QTRY_COMPARE(s.w->router().current().path, QStringLiteral("/dashboard"));
}

// One queued 500 answer makes the first pull fail. "Continue offline" then goes to the dashboard,
// replacing /setup in the history.
void TestSetup::continueOffline()
{
    SetupForm s;
    s.f.backend.pullAnswers = {Error::fromHttpStatus(500, QStringLiteral("Pull HTTP 500"))};
    QVERIFY(s.fill(QStringLiteral("https://api-qa.mevra.dz/api/v1")));
    QVERIFY(s.submit());
    FIND(QPushButton, setupContinueOffline, s.w.get(), QStringLiteral("setupContinueOffline"));
    QTest::mouseClick(setupContinueOffline, Qt::LeftButton);
    QCOMPARE(s.w->router().current().path, QStringLiteral("/dashboard"));
    QCOMPARE(s.w->router().history(), QStringList{QStringLiteral("/dashboard")});
}

namespace {
// How many of the label's pixels are drawn in exactly this colour (a link's underline is).
int pixelsOf(QLabel *label, const QColor &color)
{
    // The image starts transparent, so only what the label paints can match. QColor::rgb() has
    // full alpha, so only fully opaque pixels of exactly this colour are counted, not blended
    // edges.
    QImage image(label->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    label->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == color.rgb())
                ++count;
    return count;
}
} // namespace

// Goes dark, light, dark again, so the link colour is checked for both themes and again after
// switching back.
void TestSetup::registerLinkFollowsTheme()
{
    UiFixture f;
    auto w = f.window(QStringLiteral("/setup"));
    FIND(QLabel, setupRegister, w.get(), QStringLiteral("setupRegister"));
    FIND(QToolButton, setupThemeSwitch, w.get(), QStringLiteral("setupThemeSwitch"));
    // The link is drawn in the theme's link ink, and changes with the theme.
    for (const char *theme : {"dark", "light", "dark"}) {
        // Clicks only when the theme differs, so the first pass checks the starting theme as it
        // is.
        if (f.state.theme() != QLatin1String(theme))
            QTest::mouseClick(setupThemeSwitch, Qt::LeftButton);
        QCOMPARE(f.state.theme(), QString::fromLatin1(theme));
        // Lets the theme change reach the label before it is rendered.
        QCoreApplication::processEvents();
        const QColor ink = ui::Theme::current().accentInk;
        // At least 20 matching pixels are needed. On failure the message gives the theme, the
        // count found and the colour's name.
        QVERIFY2(pixelsOf(setupRegister, ink) >= 20, qPrintable(QStringLiteral("%1: %2 pixels in %3")
                                                                    .arg(QLatin1String(theme))
                                                                    .arg(pixelsOf(setupRegister, ink))
                                                                    .arg(ink.name())));
    }
}

// Each row sets one fault on the pull route, with a kind and an entity type, and gives the text
// the failure lines must contain.
void TestSetup::firstDownloadFailureNamed_data()
{
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<QString>("named"); // what the failure lines must name
    QTest::newRow("500 on one entity type")
        << faultRule(QStringLiteral("/sync/pull"), QStringLiteral("status"), QStringLiteral("animal"))
        << QStringLiteral("Pull animal failed");
    QTest::newRow("dropped connection")
        << faultRule(QStringLiteral("/sync/pull"), QStringLiteral("drop"), QStringLiteral("cycle"))
        << QStringLiteral("Pull cycle failed");
    QTest::newRow("401 on one entity type")
        << faultRule(QStringLiteral("/sync/pull"), QStringLiteral("unauthorized"), QStringLiteral("sante"))
        << QStringLiteral("Pull sante failed");
    QTest::newRow("403 on one entity type")
        << faultRule(QStringLiteral("/sync/pull"), QStringLiteral("status"), QStringLiteral("elevage"), 403)
        << QStringLiteral("Pull elevage failed");
}

// The sync run lists what it could not pull instead of raising: the first download must still
// fail, name what is missing, and let the retry finish it.
void TestSetup::firstDownloadFailureNamed()
{
    // Runs against a real server process with real networking instead of the scripted backend.
    QFETCH(QJsonObject, fault);
    QFETCH(QString, named);
    RefServerProcess server({QStringLiteral("--seed"), QStringLiteral("3")});
    server.setFaults({fault});
    SetupForm s(true);
    QVERIFY(s.fill(server.apiUrl(), QLatin1String(RefServerProcess::kPhone),
                   QLatin1String(RefServerProcess::kPassword)));
    QVERIFY(s.submit());
    FIND(QPushButton, setupRetry, s.w.get(), QStringLiteral("setupRetry"));
    FIND(QLabel, setupPullStatus, s.w.get(), QStringLiteral("setupPullStatus"));
    // Waits up to 30 s for the retry button or for a move away from /setup. An unexpected success
    // ends the wait early, and the next comparison then fails.
    QTRY_VERIFY_WITH_TIMEOUT(
        setupRetry->isVisible() || s.w->router().current().path != QLatin1String("/setup"), 30000);
    QCOMPARE(s.w->router().current().path, QStringLiteral("/setup"));
    QCOMPARE(setupPullStatus->text(), QStringLiteral("Erreur — données partielles"));
    FIND(QLabel, setupPullErrors, s.w.get(), QStringLiteral("setupPullErrors"));
    QVERIFY(setupPullErrors->isVisible());
    QVERIFY2(setupPullErrors->text().contains(named), qPrintable(setupPullErrors->text()));
    FIND(QPushButton, setupContinueOffline, s.w.get(), QStringLiteral("setupContinueOffline"));
    QVERIFY(setupContinueOffline->isVisible());

    // Clearing the faults before the retry lets the second download succeed.
    server.setFaults({});
    QTest::mouseClick(setupRetry, Qt::LeftButton);
    // The failure list is hidden as soon as the retry is clicked, before the new run finishes.
    QVERIFY(!setupPullErrors->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(s.w->router().current().path, QStringLiteral("/dashboard"), 30000);
    // After the retry, 3 animal rows must have reached the local database.
    QCOMPARE(s.f.database.db().scalar(QStringLiteral("SELECT COUNT(*) FROM animals")).toInt(), 3);
}

// With holdSignIns on, the sign-in stays pending in heldSignIns until a test releases it, so the
// busy state can be seen.
void TestSetup::spinnerTurnsWhileSigningIn()
{
    SetupForm s;
    s.f.backend.holdSignIns = true;
    QVERIFY(s.fill(QStringLiteral("https://api-qa.mevra.dz/api/v1")));
    FIND(QPushButton, setupSubmit, s.w.get(), QStringLiteral("setupSubmit"));
    QVERIFY(setupSubmit->icon().isNull());
    QVERIFY(s.submit());
    QCOMPARE(setupSubmit->text(), QStringLiteral("Connexion…"));
    QVERIFY(!setupSubmit->isEnabled());
    QVERIFY(!setupSubmit->icon().isNull());
    // The icon turns: it is drawn anew while the request runs.
    const qint64 first = setupSubmit->icon().cacheKey();
    // cacheKey changes when a new icon frame is set; QTRY waits for at least one new frame.
    QTRY_VERIFY(setupSubmit->icon().cacheKey() != first);
    QVERIFY(!setupSubmit->icon().isNull());
    QCOMPARE(s.f.backend.heldSignIns.size(), 1);
    // Releasing the held sign-in with a refusal must remove the spinner icon and restore the
    // button text.
    s.f.backend.heldSignIns.takeFirst()(Error::fromHttpStatus(401, QStringLiteral("invalid_credentials"))
                                            .setReason(QStringLiteral("invalid_credentials")));
    QVERIFY(setupSubmit->icon().isNull());
    QCOMPARE(setupSubmit->text(), QStringLiteral("Se connecter"));
}

void TestSetup::refusedTokenLeadsBackWithReason_data()
{
    QTest::addColumn<QJsonObject>("fault");
    QTest::newRow("401") << faultRule(QStringLiteral("/sync/pull"), QStringLiteral("unauthorized"));
    // The 403 row sets no entity, so the fault applies to the pull route as a whole.
    QTest::newRow("403") << faultRule(QStringLiteral("/sync/pull"), QStringLiteral("status"), {}, 403);
}

// The automatic sync signs the user out on a refused token; the setup screen it leads to says so.
void TestSetup::refusedTokenLeadsBackWithReason()
{
    QFETCH(QJsonObject, fault);
    // The token comes from a real login against the server, so the window opens already signed in.
    RefServerProcess server;
    UiFixture f;
    LiveBackend live(f);
    f.state.setApiUrl(server.apiUrl());
    f.state.setToken(server.login());
    auto w = f.window(QStringLiteral("/dashboard"));
    // Faults are set only after the window is open, so the refusal comes from the run that the
    // badge click starts.
    server.setFaults({fault});
    FIND(QPushButton, syncBadge, w.get(), QStringLiteral("syncBadge"));
    QTest::mouseClick(syncBadge, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(w->router().current().path, QStringLiteral("/setup"), 30000);
    QVERIFY(!f.state.isSignedIn());
    FIND(QLabel, setupError, w.get(), QStringLiteral("setupError"));
    QVERIFY(setupError->isVisible());
    // Both a 401 and a 403 on the pull lead to sign-out. The reason shown is worded differently
    // from messageFor's text for invalid_token.
    QCOMPARE(setupError->text(), QStringLiteral("Session expirée — veuillez vous reconnecter."));
}

// A sign-out chosen by the user leaves the setup error hidden, unlike a sign-out caused by a
// refused token.
void TestSetup::signOutButtonShowsNoReason()
{
    UiFixture f;
    f.signIn();
    auto w = f.window(QStringLiteral("/dashboard"));
    FIND(QToolButton, logoutButton, w.get(), QStringLiteral("logoutButton"));
    QTest::mouseClick(logoutButton, Qt::LeftButton);
    QCOMPARE(w->router().current().path, QStringLiteral("/setup"));
    QVERIFY(!f.state.isSignedIn());
    FIND(QLabel, setupError, w.get(), QStringLiteral("setupError"));
    QVERIFY(setupError->isHidden());
}

// QTEST_MAIN provides main(). The moc include is needed because the Q_OBJECT class is defined in
// this .cpp file.
QTEST_MAIN(TestSetup)
#include "tst_setup.moc"
