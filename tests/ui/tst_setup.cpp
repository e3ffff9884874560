// First-run setup: the form, the error texts, the HTTPS rule and the first download.
#include "UiFixture.h"
#include "ui/setup/SetupScreen.h"
#include "ui/shell/Tr.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace hestal;
using namespace hestal::test;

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
};

namespace {
struct SetupForm {
    UiFixture f;
    std::unique_ptr<ui::MainWindow> w;
    SetupForm() { w = f.window(QStringLiteral("/setup")); }
    QLineEdit *edit(const char *name) { return find<QLineEdit>(w.get(), QString::fromLatin1(name)); }
    QPushButton *button(const char *name) { return find<QPushButton>(w.get(), QString::fromLatin1(name)); }
    QLabel *label(const char *name) { return find<QLabel>(w.get(), QString::fromLatin1(name)); }
    void fill(const QString &url, const QString &phone = QStringLiteral("0661234567"),
              const QString &password = QStringLiteral("secret"))
    {
        edit("setupServerUrl")->setText(url);
        QTest::keyClicks(edit("setupPhone"), phone);
        QTest::keyClicks(edit("setupPassword"), password);
    }
    void submit() { QTest::mouseClick(button("setupSubmit"), Qt::LeftButton); }
};
} // namespace

void TestSetup::errorMessages_data()
{
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("shown");
    QTest::newRow("wrong credentials among other words") << "Login failed: invalid_credentials (code 401)"
                                                         << "Numéro de téléphone ou mot de passe incorrect.";
    QTest::newRow("unknown user") << "user_not_found"
                                  << "Aucun compte trouvé avec ce numéro de téléphone.";
    QTest::newRow("disabled") << "account_disabled"
                              << "Votre compte a été désactivé. Contactez l'administrateur.";
    QTest::newRow("locked") << "account_locked"
                            << "Compte verrouillé temporairement. Réessayez plus tard.";
    QTest::newRow("too many") << "too_many_attempts"
                              << "Trop de tentatives. Veuillez patienter quelques minutes.";
    QTest::newRow("token") << "invalid_token"
                           << "Session expirée. Veuillez vous reconnecter.";
    QTest::newRow("unauthorized") << "unauthorized"
                                  << "Accès refusé. Vérifiez vos identifiants.";
    QTest::newRow("order: credentials before unauthorized")
        << "unauthorized: invalid_credentials"
        << "Numéro de téléphone ou mot de passe incorrect.";
    QTest::newRow("network") << "Failed to fetch (connection refused)"
                             << "Serveur injoignable — vérifiez l'URL et que l'API est démarrée.";
    QTest::newRow("NetworkError") << "NetworkError when attempting to fetch resource"
                                  << "Serveur injoignable — vérifiez l'URL et que l'API est démarrée.";
    QTest::newRow("TypeError") << "TypeError: load failed"
                               << "Serveur injoignable — vérifiez l'URL et que l'API est démarrée.";
    QTest::newRow("unrecognised, unchanged") << "Le serveur est en maintenance"
                                             << "Le serveur est en maintenance";
    QTest::newRow("HTTP status") << "Erreur HTTP 502"
                                 << "Erreur HTTP 502";
}

void TestSetup::errorMessages()
{
    QFETCH(QString, error);
    QFETCH(QString, shown);
    UiFixture f;
    ui::Tr tr(f.lang, nullptr);
    QCOMPARE(ui::SetupScreen::messageFor(error, tr), shown);
}

void TestSetup::formTextsAndPrefill()
{
    UiFixture f;
    f.state.setLastApiUrl(QStringLiteral("https://farm.mevra-test.dz/api/v1"));
    auto w = f.window(QStringLiteral("/setup"));
    QCOMPARE(find<QLineEdit>(w.get(), QStringLiteral("setupServerUrl"))->text(),
             QStringLiteral("https://farm.mevra-test.dz/api/v1"));
    QCOMPARE(find<QLineEdit>(w.get(), QStringLiteral("setupServerUrl"))->placeholderText(),
             QStringLiteral("https://api-qa.mevra.dz/api/v1"));
    QCOMPARE(find<QLabel>(w.get(), QStringLiteral("setupTitle"))->text(), QStringLiteral("MEVRA Dashboard"));
    QCOMPARE(find<QLabel>(w.get(), QStringLiteral("setupSubtitle"))->text(),
             QStringLiteral("Gestion de votre élevage — Mode hors ligne"));
    QCOMPARE(find<QLineEdit>(w.get(), QStringLiteral("setupPhone"))->placeholderText(),
             QStringLiteral("ex: 0661234567"));
    QCOMPARE(find<QPushButton>(w.get(), QStringLiteral("setupSubmit"))->text(),
             QStringLiteral("Se connecter"));
    QCOMPARE(find<QToolButton>(w.get(), QStringLiteral("setupThemeSwitch"))->toolTip(),
             QStringLiteral("Passer en mode clair"));
    // Without credentials the form cannot be sent.
    QVERIFY(!find<QPushButton>(w.get(), QStringLiteral("setupSubmit"))->isEnabled());
    // With nothing stored, the default address.
    UiFixture g;
    auto w2 = g.window(QStringLiteral("/setup"));
    QCOMPARE(find<QLineEdit>(w2.get(), QStringLiteral("setupServerUrl"))->text(),
             QStringLiteral("https://api-qa.mevra.dz/api/v1"));
}

void TestSetup::passwordEye()
{
    SetupForm s;
    auto *eye = find<QToolButton>(s.w.get(), QStringLiteral("setupPasswordEye"));
    QCOMPARE(s.edit("setupPassword")->echoMode(), QLineEdit::Password);
    QCOMPARE(eye->toolTip(), QStringLiteral("Afficher le mot de passe"));
    QTest::mouseClick(eye, Qt::LeftButton);
    QCOMPARE(s.edit("setupPassword")->echoMode(), QLineEdit::Normal);
    QCOMPARE(eye->toolTip(), QStringLiteral("Masquer le mot de passe"));
}

void TestSetup::plainHttpOnLanRefusedWithoutRequest()
{
    SetupForm s;
    s.fill(QStringLiteral("http://192.168.1.20:3000/api/v1"));
    QVERIFY(s.button("setupSubmit")->isEnabled());
    s.submit();
    QCOMPARE(s.label("setupError")->text(), QStringLiteral("L'URL de l'API doit utiliser HTTPS."));
    QVERIFY(s.label("setupError")->isVisible());
    QCOMPARE(s.f.backend.count(QStringLiteral("signIn")), 0);
    QVERIFY(s.f.state.token().isEmpty());
}

void TestSetup::signInFailureShown_data()
{
    QTest::addColumn<QString>("serverError");
    QTest::addColumn<QString>("shown");
    QTest::newRow("unreachable") << "Failed to fetch: Connection refused"
                                 << "Serveur injoignable — vérifiez l'URL et que l'API est démarrée.";
    QTest::newRow("wrong password") << "invalid_credentials"
                                    << "Numéro de téléphone ou mot de passe incorrect.";
    QTest::newRow("unknown text") << "Service momentanément indisponible"
                                  << "Service momentanément indisponible";
    QTest::newRow("no token") << "Aucun token reçu du serveur"
                              << "Aucun token reçu du serveur";
}

void TestSetup::signInFailureShown()
{
    QFETCH(QString, serverError);
    QFETCH(QString, shown);
    SetupForm s;
    s.f.backend.signInAnswer = [serverError](const QString &) { return serverError; };
    s.fill(QStringLiteral("http://localhost:8080/api/v1"));
    s.submit();
    QCOMPARE(s.label("setupError")->text(), shown);
    // The form stays, with its values, ready for another try.
    QCOMPARE(qobject_cast<ui::SetupScreen *>(s.w->currentPage())->mode(), QStringLiteral("login"));
    QCOMPARE(s.edit("setupPhone")->text(), QStringLiteral("0661234567"));
    QVERIFY(s.button("setupSubmit")->isEnabled());
    QCOMPARE(s.button("setupSubmit")->text(), QStringLiteral("Se connecter"));
}

void TestSetup::trailingSlashStrippedAndDownloadUsesIt()
{
    SetupForm s;
    s.fill(QStringLiteral("http://127.0.0.1:8080/api/v1/"));
    s.submit();
    QCOMPARE(s.f.backend.calls.at(0).url, QStringLiteral("http://127.0.0.1:8080/api/v1"));
    QCOMPARE(s.f.backend.calls.at(1).what, QStringLiteral("pull"));
    QCOMPARE(s.f.backend.calls.at(1).url, QStringLiteral("http://127.0.0.1:8080/api/v1"));
    QCOMPARE(s.f.backend.calls.at(1).token, QStringLiteral("tok-1"));
    QCOMPARE(s.label("setupPullStatus")->text(), QStringLiteral("Succès !"));
    QTRY_COMPARE(s.w->router().current().path, QStringLiteral("/dashboard"));
    QCOMPARE(s.w->router().history(), QStringList{QStringLiteral("/dashboard")});
}

void TestSetup::failedDownloadThenRetry()
{
    SetupForm s;
    s.f.backend.answerPulls = false;
    s.fill(QStringLiteral("https://api-qa.mevra.dz/api/v1"));
    s.submit();
    auto *screen = qobject_cast<ui::SetupScreen *>(s.w->currentPage());
    QCOMPARE(screen->mode(), QStringLiteral("pulling"));
    // The download names what it is pulling and how much has arrived.
    QCOMPARE(s.label("setupPullStatus")->text(),
             QStringLiteral("Téléchargement des données... — animaux... (120)"));
    QCOMPARE(s.f.backend.pendingPulls.size(), 1);
    s.f.backend.pendingPulls.takeFirst()(QStringLiteral("Failed to fetch"));
    QCOMPARE(s.label("setupPullStatus")->text(), QStringLiteral("Erreur — données partielles"));
    QVERIFY(s.button("setupRetry")->isVisible());
    QCOMPARE(s.button("setupRetry")->text(), QStringLiteral("↻ Réessayer"));
    QCOMPARE(s.button("setupContinueOffline")->text(), QStringLiteral("Continuer hors ligne"));
    s.f.backend.answerPulls = true;
    QTest::mouseClick(s.button("setupRetry"), Qt::LeftButton);
    QCOMPARE(s.f.backend.count(QStringLiteral("pull")), 2);
    QCOMPARE(s.f.backend.calls.last().token, QStringLiteral("tok-1"));
    QCOMPARE(s.label("setupPullStatus")->text(), QStringLiteral("Succès !"));
    QTRY_COMPARE(s.w->router().current().path, QStringLiteral("/dashboard"));
}

void TestSetup::continueOffline()
{
    SetupForm s;
    s.f.backend.pullAnswers = {QStringLiteral("Pull HTTP 500")};
    s.fill(QStringLiteral("https://api-qa.mevra.dz/api/v1"));
    s.submit();
    QTest::mouseClick(s.button("setupContinueOffline"), Qt::LeftButton);
    QCOMPARE(s.w->router().current().path, QStringLiteral("/dashboard"));
    QCOMPARE(s.w->router().history(), QStringList{QStringLiteral("/dashboard")});
}

QTEST_MAIN(TestSetup)
#include "tst_setup.moc"
