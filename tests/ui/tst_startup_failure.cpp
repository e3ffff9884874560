// A window that cannot start says why in a box in the breeder's language, whatever step failed.
#include "DamagedFiles.h"
#include "TestSupport.h"
#include "core/host/Startup.h"
#include "core/state/AppState.h"
#include "core/state/KeyValueFile.h"
#include "core/state/SecretStore.h"
#include "ui/kit/MessageBox.h"
#include "ui/shell/StartupFailure.h"

#include <QtTest>

using namespace hestal;

// Registers StartupProblem as a metatype so a QTest data column can hold it and QFETCH can read it
// back in the test slot.
Q_DECLARE_METATYPE(hestal::StartupProblem)

namespace {

// Saves the language through AppState into the local storage under paths, so the report shown
// later can find it there. A NullSecretStore fills the secret-store argument because only the
// language is written.
void storeLanguage(const AppPaths &paths, const QString &language)
{
    LocalStorage storage(paths.localStorage());
    NullSecretStore noSecrets;
    AppState(storage, noSecrets, QString()).setLanguage(language);
}

// Lays out the data folder a row names; returns the paths the window would be given.
AppPaths prepare(const test::TempDataDir &dir, const QString &fixture)
{
    // paths is a copy, so the "folder is a file" branch can point dataDir elsewhere without
    // changing dir; the window is given the returned value.
    AppPaths paths = dir.paths();
    // Each branch matches one fixture string from the data table. A name with no branch leaves the
    // folder as it is.
    if (fixture == QLatin1String("damaged")) {
        // A damaged database that cannot be written stops the whole run with qFatal, rather than
        // letting a row test a healthy folder.
        if (!test::writeDamagedDatabase(paths))
            qFatal("the damaged database could not be prepared");
    } else if (fixture == QLatin1String("not a database")) {
        // Fills the database path with 1500 bytes of plain text (15 characters repeated 100
        // times), so a file exists there but cannot be opened as a database.
        QFile f(paths.database());
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArray("not a database\n").repeated(100));
    } else if (fixture == QLatin1String("newer")) {
        test::writeNewerDatabase(paths);
    } else if (fixture == QLatin1String("migration")) {
        // Changed by hand at version 2: version 3's ALTER now collides.
        openLocalDatabase(paths, 2)->execute(QStringLiteral("ALTER TABLE elevages ADD COLUMN code TEXT"));
    } else if (fixture == QLatin1String("no copy before the update")) {
        // Creates the database at version 2, then puts a plain file where the backups folder would
        // be. The row that uses this fixture expects an Update problem.
        openLocalDatabase(paths, 2);
        QFile blocker(paths.dataDir + QStringLiteral("/backups"));
        if (blocker.open(QIODevice::WriteOnly))
            blocker.write("not a folder\n");
    } else if (fixture == QLatin1String("folder is a file")) {
        // The data folder becomes a file inside the temporary folder. That row stores no language,
        // so the box has none to read.
        paths.dataDir = dir.file(QStringLiteral("hestal-data"));
        QFile f(paths.dataDir);
        if (f.open(QIODevice::WriteOnly))
            f.write("a breeder's notes\n");
    }
    return paths;
}

} // namespace

// One data-driven test. Each row breaks the data folder in its own way, opens it as the window
// would, and checks the box the failure report shows.
class TestStartupFailure : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives a fixture, the language stored before the start (empty for none), the problem
    // the start must raise, and the exact title, text, detail label and button the box must show.
    void boxSaysWhyInTheStoredLanguage_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("language"); // stored in the data folder before the start
        QTest::addColumn<StartupProblem>("problem");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("detail"); // the label before the cause
        QTest::addColumn<QString>("button");

        // The texts are compared exactly, so every space and punctuation mark, such as the French
        // space before the colon, is part of what is tested.
        const QString frTitle = QStringLiteral("Hestal Desktop ne peut pas démarrer");
        const QString enTitle = QStringLiteral("Hestal Desktop cannot start");
        const QString arTitle = QStringLiteral("تعذّر تشغيل Hestal Desktop");
        const QString frDetail = QStringLiteral("Détail :"), enDetail = QStringLiteral("Detail:"),
                      arDetail = QStringLiteral("التفاصيل:");
        const QString frClose = QStringLiteral("Fermer"), enClose = QStringLiteral("Close"),
                      arClose = QStringLiteral("إغلاق");
        // English text for an Update problem. Only the failed migration row uses it; the Arabic
        // Update row carries its own translation.
        const QString enUpdate = QStringLiteral(
            "The database could not be updated for this version of Hestal Desktop. No data was lost; "
            "contact your technician and give them the detail below.");

        QTest::newRow("damaged pages, fr")
            << "damaged"
            << "fr" << StartupProblem::Damaged << frTitle
            << QStringLiteral("La base de données est endommagée ; elle n'a pas été modifiée. Restaurez "
                              "une sauvegarde (dossier « backups » du dossier de données) ou contactez "
                              "votre technicien.")
            << frDetail << frClose;
        QTest::newRow("not a database, en")
            << "not a database"
            << "en" << StartupProblem::Damaged << enTitle
            << QStringLiteral("The database is damaged; it has not been changed. Restore a backup (the "
                              "\"backups\" folder of the data folder) or contact your technician.")
            << enDetail << enClose;
        QTest::newRow("newer version, ar")
            << "newer"
            << "ar" << StartupProblem::NewerVersion << arTitle
            << QStringLiteral("حُفظت قاعدة البيانات بإصدار أحدث من Hestal Desktop. ثبّت ذلك الإصدار أو "
                              "إصدارًا أحدث لفتحها؛ لم يُعدَّل الملف.")
            << arDetail << arClose;
        QTest::newRow("failed migration, en")
            << "migration"
            << "en" << StartupProblem::Update << enTitle << enUpdate << enDetail << enClose;
        QTest::newRow("no copy before the update, ar")
            << "no copy before the update"
            << "ar" << StartupProblem::Update << arTitle
            << QStringLiteral("تعذّر تحديث قاعدة البيانات لهذا الإصدار من Hestal Desktop. لم تُفقد أي "
                              "بيانات؛ اتصل بالفني المختص وأعطه التفاصيل أدناه.")
            << arDetail << arClose;
        // No language can be read from a folder that is a file: French, the default.
        QTest::newRow("data folder is a file")
            << "folder is a file"
            << "" << StartupProblem::DataFolder << frTitle
            << QStringLiteral("Le dossier de données de Hestal Desktop ne peut pas être utilisé : il est "
                              "introuvable, ce n'est pas un dossier, ou il ne peut pas être modifié. "
                              "Vérifiez ses droits d'accès ou choisissez un autre dossier.")
            << frDetail << frClose;
    }
    // Runs one row: it stores the language, lays out the fixture, opens the database, and hands
    // the caught problem and message to the failure report.
    void boxSaysWhyInTheStoredLanguage()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, language);
        QFETCH(StartupProblem, problem);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(QString, detail);
        QFETCH(QString, button);
        // Each row gets a fresh temporary data folder, so a language or fixture from one row never
        // reaches the next.
        test::TempDataDir dir;
        // An empty language stores nothing, which leaves the box to fall back to French.
        if (!language.isEmpty())
            storeLanguage(dir.paths(), language);
        const AppPaths paths = prepare(dir, fixture);

        // What the window does at its start (the screenshot's way: the integrity check at once).
        QString cause;
        // seen starts at Other, a value no row expects, so the QCOMPARE below fails if the catch
        // never set it.
        StartupProblem seen = StartupProblem::Other;
        try {
            // Opening without a version must throw a StartupError for every fixture. If it
            // returns, QFAIL ends the row.
            openLocalDatabase(paths);
            QFAIL("the start accepted the data folder");
        } catch (const StartupError &e) {
            cause = e.message();
            seen = e.problem();
        }
        QCOMPARE(seen, problem);
        // The hook collects the messages that reportStartupFailure shows; the test then reads them
        // from hook.shown().
        ui::MessageHook hook;
        // The report must return 1 for every row and must show exactly one box.
        QCOMPARE(ui::reportStartupFailure(seen, cause, paths), 1);

        QCOMPARE(hook.shown().size(), 1);
        const ui::Message &box = hook.shown().constFirst();
        QCOMPARE(box.severity, ui::Message::Severity::Critical);
        QCOMPARE(box.title, title);
        QCOMPARE(box.text, text);
        // The detail is the label, one space, then the exception's message unchanged. For example,
        // "Detail:" and a cause c give "Detail: c".
        QCOMPARE(box.detail, detail + QLatin1Char(' ') + cause);
        QCOMPARE(box.buttonText, button);
        // Only the Arabic rows lay the box out right to left. The row with no stored language is
        // left to right, like French.
        QCOMPARE(box.direction, language == QLatin1String("ar") ? Qt::RightToLeft : Qt::LeftToRight);
    }
};

QTEST_MAIN(TestStartupFailure)
#include "tst_startup_failure.moc"
