// hestal-cli tr, run as a user would: JSON on stdout, diagnostics on stderr, the table in key order.
#include "TestSupport.h"
#include "core/i18n/Dictionary.h"
#include "core/state/KeyValueFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

using namespace hestal;

namespace {

// Exit code and both streams of one run.
struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// There is no stdin here. A run longer than 30 s aborts the whole test binary.
Run cli(const QString &dataDir, const QStringList &args)
{
    QProcess p;
    p.start(test::binPath(QStringLiteral("hestal-cli")),
            QStringList{QStringLiteral("--data-dir"), dataDir} + args);
    if (!p.waitForFinished(30000))
        qFatal("hestal-cli did not finish");
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

} // namespace

class TestCliTranslate : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void lookup_data();
    void lookup();
    void storedLanguageIsTheDefault();
    void dumpKeepsKeyOrder_data();
    void dumpKeepsKeyOrder();
    void missingKeyArgument();
};

// Each row gives the arguments, the exact stdout and the exact stderr. A text prints as a JSON
// string and a list as a JSON array, each followed by one newline. "de" falls back to French. A
// key found in no table prints the key itself and a warning on stderr.
void TestCliTranslate::lookup_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");
    QTest::newRow("French by default") << QStringList{QStringLiteral("tr"), QStringLiteral("nav_milk")}
                                       << QByteArray("\"Production Laitière\"\n") << QByteArray();
    QTest::newRow("Arabic") << QStringList{QStringLiteral("tr"), QStringLiteral("nav_settings"),
                                           QStringLiteral("--lang"), QStringLiteral("ar")}
                            << QByteArray("\"الإعدادات\"\n") << QByteArray();
    QTest::newRow("--lang=en form") << QStringList{QStringLiteral("tr"), QStringLiteral("notif_ago_min"),
                                                   QStringLiteral("--lang=en")}
                                    << QByteArray("\"{n} min ago\"\n") << QByteArray();
    QTest::newRow("list") << QStringList{QStringLiteral("tr"), QStringLiteral("days_short"),
                                         QStringLiteral("--lang"), QStringLiteral("en")}
                          << QByteArray(R"(["Mon","Tue","Wed","Thu","Fri","Sat","Sun"])"
                                        "\n")
                          << QByteArray();
    QTest::newRow("unknown language reads French")
        << QStringList{QStringLiteral("tr"), QStringLiteral("nav_milk"), QStringLiteral("--lang"),
                       QStringLiteral("de")}
        << QByteArray("\"Production Laitière\"\n") << QByteArray();
    QTest::newRow("key in no table") << QStringList{QStringLiteral("tr"), QStringLiteral("save"),
                                                    QStringLiteral("--lang"), QStringLiteral("en")}
                                     << QByteArray("\"save\"\n")
                                     << QByteArray("Missing translation key: save for language: en\n");
}

// The exit code is 0 in every row, including the missing-key row, where only stderr differs.
void TestCliTranslate::lookup()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    test::TempDataDir dir;
    const Run run = cli(dir.path(), args);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, out);
    QCOMPARE(run.err, err);
}

// The language saved in local storage, here "ar" inside the persisted store's `state`, is used
// when no `--lang` is given.
void TestCliTranslate::storedLanguageIsTheDefault()
{
    test::TempDataDir dir;
    LocalStorage storage(dir.paths().localStorage());
    storage.setItem(QStringLiteral("mevra-hestal-store"),
                    QStringLiteral(R"({"state": {"language": "ar"}, "version": 0})"));
    const Run run = cli(dir.path(), {QStringLiteral("tr"), QStringLiteral("nav_logout")});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(QString::fromUtf8(run.out), QStringLiteral("\"تسجيل الخروج\"\n"));
    // --lang still wins over the stored language.
    QCOMPARE(cli(dir.path(), {QStringLiteral("tr"), QStringLiteral("nav_logout"), QStringLiteral("--lang"),
                              QStringLiteral("fr")})
                 .out,
             QByteArray("\"Déconnexion\"\n"));
}

// Each row gives the language passed and the built-in table the dump must match. "de" has no table
// and dumps French.
void TestCliTranslate::dumpKeepsKeyOrder_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("table");
    QTest::newRow("fr") << "fr"
                        << "fr";
    QTest::newRow("en") << "en"
                        << "en";
    QTest::newRow("ar") << "ar"
                        << "ar";
    QTest::newRow("unknown language dumps French") << "de"
                                                   << "fr";
}

void TestCliTranslate::dumpKeepsKeyOrder()
{
    QFETCH(QString, language);
    QFETCH(QString, table);
    test::TempDataDir dir;
    const Run run =
        cli(dir.path(), {QStringLiteral("tr"), QStringLiteral("--dump"), QStringLiteral("--lang"), language});
    QCOMPARE(run.exitCode, 0);
    // A successful dump writes nothing on stderr.
    QVERIFY(run.err.isEmpty());
    // Plain JSON for any reader, members in the table's order.
    QVERIFY(QJsonDocument::fromJson(run.out).isObject());
    // QJsonObject keeps its keys sorted, so TranslationTable parses the output again to see the
    // order the members were printed in.
    const TranslationTable dumped = TranslationTable::fromJson(run.out);
    const TranslationTable &expected = Dictionary::builtIn().table(table);
    // The key lists must match in order, not just as sets.
    QCOMPARE(dumped.keys(), expected.keys());
    for (const QString &key : expected.keys())
        QVERIFY2(dumped.value(key) == expected.value(key), qPrintable(key));
}

// Without a key, `tr` prints usage on stderr, exits 64 and leaves stdout empty.
void TestCliTranslate::missingKeyArgument()
{
    test::TempDataDir dir;
    const Run run = cli(dir.path(), {QStringLiteral("tr")});
    QCOMPARE(run.exitCode, 64);
    QVERIFY(run.out.isEmpty());
    QVERIFY(run.err.startsWith("usage: hestal-cli tr KEY"));
}

QTEST_GUILESS_MAIN(TestCliTranslate)
#include "tst_cli_translate.moc"
