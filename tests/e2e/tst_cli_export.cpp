// hestal-cli export milk|sante as a farm's vet or dairy would receive the file: the same bytes as
// the exporter the screens use, the farm and date filters, and refused arguments.
#include "FarmFixture.h"
#include "TestSupport.h"
#include "core/db/RecordExports.h"
#include "core/host/Startup.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

using namespace hestal;
using namespace hestal::test;

namespace {
// Exit code and both output streams of one run.
struct CliRun {
    int exitCode = -1;
    QByteArray out, err;
};

// Like the collar test's helper but without stdin: `--data-dir` comes first, then the test's
// arguments.
CliRun cli(const QString &dataDir, const QStringList &args)
{
    QProcess p;
    p.start(binPath(QStringLiteral("hestal-cli")), QStringList{QStringLiteral("--data-dir"), dataDir} + args);
    p.waitForFinished(120000);
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as a marker string rather than empty bytes, so it never
    // looks like an empty export.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Two farms' records, written through the record store.
struct Records {
    TempDataDir dir;
    // The id of farm A, used by the rows that filter on `--farm`.
    QString farmA;
    Records()
    {
        auto db = openLocalDatabase(dir.paths());
        FarmFixture f(*db, SystemClock::instance());
        farmA = f.farm(QStringLiteral("A"));
        const QString farmB = f.farm(QStringLiteral("B"));
        const QString lola = f.animal(farmA, QStringLiteral("Lola, la grande"), QStringLiteral("DZ-01"));
        const QString rousse = f.animal(farmB, QStringLiteral("روسة"), QStringLiteral("DZ-02"));
        // The dates and sessions are Latin-1 literals, which is why they are converted with
        // fromLatin1.
        for (const auto &[animal, date, session] :
             {std::tuple{lola, "2024-03-01", "MORNING"}, std::tuple{lola, "2024-03-02", "EVENING"},
              std::tuple{rousse, "2024-03-03", "MORNING"}})
            f.store.milk.create({{QStringLiteral("animal_id"), animal},
                                 {QStringLiteral("date"), QString::fromLatin1(date)},
                                 {QStringLiteral("session"), QString::fromLatin1(session)},
                                 {QStringLiteral("quantity"), 12.5},
                                 {QStringLiteral("notes"), QStringLiteral("traite, normale")}});
        f.store.sante.create({{QStringLiteral("animal_id"), rousse},
                              {QStringLiteral("date"), QStringLiteral("2024-03-04")},
                              {QStringLiteral("type"), QStringLiteral("VACCINATION")},
                              {QStringLiteral("vet_name"), QStringLiteral("Dr Amrani, Blida")}});
    }
};
} // namespace

class TestCliExport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sameBytesAsTheScreensExporter_data();
    void sameBytesAsTheScreensExporter();
    void refusedArguments_data();
    void refusedArguments();
};

// Expected row counts follow from the fixture. All milk gives 3. Farm A gives 2, Lola's. Dates
// 03-02 to 03-03 give 2: Lola on 03-02 and the other animal on 03-03, so both bounds are
// inclusive. Health gives 1 for all and 0 for farm A, since the only health record is on farm B.
void TestCliExport::sameBytesAsTheScreensExporter_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("farmA");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<int>("rows");
    QTest::newRow("milk, everything") << "milk" << false << ""
                                      << "" << 3;
    QTest::newRow("milk, one farm") << "milk" << true << ""
                                    << "" << 2;
    QTest::newRow("milk, dates") << "milk" << false << "2024-03-02"
                                 << "2024-03-03" << 2;
    QTest::newRow("health, everything") << "sante" << false << ""
                                        << "" << 1;
    QTest::newRow("health, another farm") << "sante" << true << ""
                                          << "" << 0;
}

void TestCliExport::sameBytesAsTheScreensExporter()
{
    QFETCH(QString, kind);
    QFETCH(bool, farmA);
    QFETCH(QString, from);
    QFETCH(QString, to);
    Records r;
    // The export file goes inside the temporary data folder, so it is removed with it.
    const QString out = r.dir.file(QStringLiteral("export.csv"));
    QStringList args{QStringLiteral("export"), kind, QStringLiteral("--out"), out};
    if (farmA)
        args << QStringLiteral("--farm") << r.farmA;
    if (!from.isEmpty())
        args << QStringLiteral("--from") << from;
    if (!to.isEmpty())
        args << QStringLiteral("--to") << to;
    const CliRun run = cli(r.dir.path(), args);
    QCOMPARE(run.exitCode, 0);
    // {"rows":N,"file":"…"}, in that order.
    QFETCH(int, rows);
    // The prefix is matched as text because QJsonObject sorts its keys and a parsed object cannot
    // show member order.
    QVERIFY2(run.out.startsWith(QStringLiteral("{\"rows\":%1,\"file\":").arg(rows).toUtf8()),
             run.out.constData());
    const QJsonObject printed = QJsonDocument::fromJson(run.out).object();
    QCOMPARE(printed.value(QLatin1String("file")).toString(), out);

    // The database is reopened after the CLI has exited. The screens' exporter then writes the
    // expected file with the same filters, and its returned value must equal the row count too.
    auto db = openLocalDatabase(r.dir.paths());
    RecordStore store(*db, SystemClock::instance());
    const QString expected = r.dir.file(QStringLiteral("screen.csv"));
    if (kind == QLatin1String("milk")) {
        MilkListOptions filter;
        filter.elevageId = farmA ? r.farmA : QString();
        filter.from = from;
        filter.to = to;
        QCOMPARE(writeExport(milkExport(store, filter), expected).value(), rows);
    } else {
        // The health filter takes only the farm. The health rows never pass `--from`/`--to`, so no
        // dates are set.
        SanteListOptions filter;
        filter.elevageId = farmA ? r.farmA : QString();
        QCOMPARE(writeExport(santeExport(store, filter), expected).value(), rows);
    }
    // Both files must match byte for byte, quoting and encoding included.
    QCOMPARE(readAll(out), readAll(expected));
    // Commas inside texts never shift a column.
    for (const QByteArray &line : readAll(out).split('\n'))
        QCOMPARE(line.count(','), 6);
}

// "OUT" stands for a path inside each test's own folder and is substituted in `refusedArguments`.
// Each row names a word the stderr text must contain. 2024-02-30 is not a real day, and the
// reversed row has `--from` one day after `--to`.
void TestCliExport::refusedArguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    const QString out = QStringLiteral("OUT"); // the test's own file, in its data folder
    QTest::newRow("unknown kind") << QStringList{QStringLiteral("export"), QStringLiteral("cows"),
                                                 QStringLiteral("--out"), out}
                                  << "usage";
    QTest::newRow("no file") << QStringList{QStringLiteral("export"), QStringLiteral("milk")} << "--out";
    QTest::newRow("not a day") << QStringList{QStringLiteral("export"), QStringLiteral("milk"),
                                              QStringLiteral("--from"), QStringLiteral("2024-02-30"),
                                              QStringLiteral("--out"),  out}
                               << "YYYY-MM-DD";
    QTest::newRow("dates reversed") << QStringList{QStringLiteral("export"), QStringLiteral("sante"),
                                                   QStringLiteral("--from"), QStringLiteral("2024-03-02"),
                                                   QStringLiteral("--to"),   QStringLiteral("2024-03-01"),
                                                   QStringLiteral("--out"),  out}
                                    << "after";
}

void TestCliExport::refusedArguments()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    Records r;
    // Only list items that contain "OUT" change, so the other arguments reach the CLI as written.
    args.replaceInStrings(QStringLiteral("OUT"), r.dir.file(QStringLiteral("x.csv")));
    const CliRun run = cli(r.dir.path(), args);
    // 64 is the code for a refused command line. The export file is then checked to confirm
    // nothing was written before the refusal.
    QCOMPARE(run.exitCode, 64);
    QVERIFY2(QString::fromUtf8(run.err).contains(message), run.err.constData());
    QVERIFY(!QFile::exists(r.dir.file(QStringLiteral("x.csv"))));
    // An empty folder has nothing to export and is left empty.
    TempDataDir empty;
    const CliRun none = cli(empty.path(), {QStringLiteral("export"), QStringLiteral("milk"),
                                           QStringLiteral("--out"), empty.file(QStringLiteral("x.csv"))});
    // A folder with no database fails with exit 1, and the run must not create a database file as
    // a side effect.
    QCOMPARE(none.exitCode, 1);
    QVERIFY(!QFile::exists(empty.paths().database()));
}

QTEST_GUILESS_MAIN(TestCliExport)
#include "tst_cli_export.moc"
