// The milk and health CSV files: their header and columns, the filters read over the whole table
// in SQL (farm, dates, session class, text), every record written past one page, the names.
#include "FarmFixture.h"
#include "TestSupport.h"
#include "core/db/RecordExports.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace hestal;
using namespace hestal::test;

namespace {
// Turns UTF-8 C strings into a QStringList so each data row below can list its expected dates in
// one short call.
QStringList list(std::initializer_list<const char *> texts)
{
    QStringList out;
    for (const char *t : texts)
        out << QString::fromUtf8(t);
    return out;
}

// Reads an exported file back as lines. A file it cannot open, or one without the UTF-8 byte-order
// mark, yields a one-item list with a marker text, so the exact list comparisons fail with a
// readable difference. The three mark bytes are dropped before the text is split on '\n'. Because
// a trailing newline would leave an empty last item, the exact comparisons also check that no
// newline follows the last row.
QStringList linesOf(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("<unreadable>")};
    QByteArray bytes = f.readAll();
    // These three bytes are the UTF-8 byte-order mark. Every export is expected to begin with it.
    if (!bytes.startsWith("\xEF\xBB\xBF"))
        return {QStringLiteral("<no byte-order mark>")};
    return QString::fromUtf8(bytes.mid(3)).split(QLatin1Char('\n'));
}

// A small herd: farm A holds Lola (DZ-01) and an animal with an Arabic name (DZ-02), and farm B
// holds Rousse (DZ-09). Members are built in declaration order, so the database and the clock
// exist before the fixture, and the fixture exists before the farms and animals it creates.
struct Herd {
    TempDatabase database;
    // 23:30 UTC on the 10th is already the 11th in Algiers.
    FixedClock clock{QDateTime(QDate(2024, 3, 10), QTime(23, 30), QTimeZone::utc()),
                     QTimeZone(QByteArrayLiteral("Africa/Algiers"))};
    // Built from the database and clock declared above it. Moving this member above them would
    // hand it members that are not yet constructed.
    FarmFixture f{database.db(), clock};
    QString farmA = f.farm(QStringLiteral("A"));
    QString farmB = f.farm(QStringLiteral("B"));
    QString lola = f.animal(farmA, QStringLiteral("Lola"), QStringLiteral("DZ-01"));
    QString bent = f.animal(farmA, QStringLiteral("بنت الجزائر"), QStringLiteral("DZ-02"));
    QString other = f.animal(farmB, QStringLiteral("Rousse"), QStringLiteral("DZ-09"));

    // Creates a yield through the store, then overwrites its session with raw SQL. This lets a
    // test plant any stored value ("soir", "MORNING", "matin" or none) whatever create does with a
    // session. An invalid QVariant stands for no session, and milkFile expects it to come out as
    // an empty column.
    void milk(const QString &animal, const QString &date, const QVariant &session, double quantity,
              const QString &notes = {})
    {
        QJsonObject r{{QStringLiteral("animal_id"), animal},
                      {QStringLiteral("date"), date},
                      {QStringLiteral("quantity"), quantity}};
        // The notes key is left out entirely when no note is given, rather than stored as an empty
        // text.
        if (!notes.isEmpty())
            r.insert(QStringLiteral("notes"), notes);
        const QString id = f.store.milk.create(r).value(QStringLiteral("id")).toString();
        // Received records carry the server's slot words, or nothing.
        database.db().execute(QStringLiteral("UPDATE milk_productions SET session = ?1 WHERE id = ?2"),
                              {session, id});
    }
    // Creates a health record through the store. An empty type or vet name is passed on as an
    // empty QString.
    void sante(const QString &animal, const QString &date, const QString &type, const QString &vet,
               const QString &description)
    {
        f.store.sante.create({{QStringLiteral("animal_id"), animal},
                              {QStringLiteral("date"), date},
                              {QStringLiteral("type"), type},
                              {QStringLiteral("vet_name"), vet},
                              {QStringLiteral("description"), description}});
    }
};
} // namespace

// Each milk and health test builds its own Herd and writes into a fresh QTemporaryDir, so no data
// row sees another's records.
class TestRecordExports : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void milkFile();
    void milkFilters_data();
    void milkFilters();
    void santeFile();
    void santeFilters_data();
    void santeFilters();
    void everyRecordPastOnePage();
    void santeCountsOverTheWholeTable();
};

// Yields are added out of date order; the file must list them newest first. The expected rows show
// how cells are written. 18.25 is printed with one decimal as 18.3, and 7 as 7.0. A comma becomes
// ';' and a newline a space inside notes. A leading '=' gains an apostrophe. "soir" is shown as
// "Soir", while "MORNING" is kept as stored and a missing session is empty. Unsynced rows read
// "non".
void TestRecordExports::milkFile()
{
    Herd h;
    h.milk(h.lola, QStringLiteral("2024-03-09"), QStringLiteral("MORNING"), 18.25, QStringLiteral("a,b\nc"));
    h.milk(h.bent, QStringLiteral("2024-03-10"), QStringLiteral("soir"), 7);
    h.milk(h.lola, QStringLiteral("2024-03-08"), QVariant(), 12, QStringLiteral("=1+2"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lait.csv"));
    // Empty options put no filter on the export.
    const RecordExport e = milkExport(h.f.store, {});
    // The milk file is named after the breeder's local date.
    QCOMPARE(CsvExport::fileName(e.format, h.clock), QStringLiteral("lait_2024-03-11.csv"));
    // The value is the count of records written, excluding the header line: three here.
    const Result<qint64> written = writeExport(e, path);
    QVERIFY(written.ok());
    QCOMPARE(written.value(), 3);
    QCOMPARE(linesOf(path), (QStringList{
                                QStringLiteral("Date,Animal,Boucle,Session,Quantité (L),Notes,Synchronisé"),
                                QStringLiteral("2024-03-10,بنت الجزائر,DZ-02,Soir,7.0,,non"),
                                QStringLiteral("2024-03-09,Lola,DZ-01,MORNING,18.3,a;b c,non"),
                                QStringLiteral("2024-03-08,Lola,DZ-01,,12.0,'=1+2,non"),
                            }));
}

// Five yields are spread over both farms, dates 10 to 6 March. Each row gives the filters and the
// first column of every exported row, newest first.
void TestRecordExports::milkFilters_data()
{
    QTest::addColumn<QString>("farm");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("sessionClass");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("dates");
    QTest::newRow("everything") << ""
                                << ""
                                << ""
                                << ""
                                << ""
                                << list({"2024-03-10", "2024-03-09", "2024-03-08", "2024-03-07",
                                         "2024-03-06"});
    // "A" is a placeholder. The real farm id exists only once the Herd is built, so milkFilters
    // swaps it in.
    QTest::newRow("one farm") << "A"
                              << ""
                              << ""
                              << ""
                              << "" << list({"2024-03-10", "2024-03-09", "2024-03-08", "2024-03-07"});
    // Both bounds are inclusive: 7, 8 and 9 March are kept, while 6 and 10 are dropped.
    QTest::newRow("dates inclusive") << ""
                                     << "2024-03-07"
                                     << "2024-03-09"
                                     << ""
                                     << "" << list({"2024-03-09", "2024-03-08", "2024-03-07"});
    // The morning class gathers the French "matin" (farm B, 6 March) and the server's "MORNING" (9
    // March).
    QTest::newRow("morning takes matin and MORNING") << ""
                                                     << ""
                                                     << ""
                                                     << "morning"
                                                     << "" << list({"2024-03-09", "2024-03-06"});
    QTest::newRow("evening takes soir and EVENING") << ""
                                                    << ""
                                                    << ""
                                                    << "evening"
                                                    << "" << list({"2024-03-10", "2024-03-08"});
    // No yield here is stored as TOTAL, so this row checks that a yield with no session, 7 March,
    // falls in the total class.
    QTest::newRow("total takes TOTAL and none") << ""
                                                << ""
                                                << ""
                                                << "total"
                                                << "" << list({"2024-03-07"});
    // The lower-case search finds the tag DZ-09, so tag matching ignores case. It reaches Rousse
    // on farm B because no farm is set.
    QTest::newRow("search on the tag") << ""
                                       << ""
                                       << ""
                                       << ""
                                       << "dz-09" << list({"2024-03-06"});
}

void TestRecordExports::milkFilters()
{
    QFETCH(QString, farm);
    Herd h;
    h.milk(h.bent, QStringLiteral("2024-03-10"), QStringLiteral("soir"), 7);
    h.milk(h.lola, QStringLiteral("2024-03-09"), QStringLiteral("MORNING"), 18);
    h.milk(h.lola, QStringLiteral("2024-03-08"), QStringLiteral("EVENING"), 12);
    h.milk(h.bent, QStringLiteral("2024-03-07"), QVariant(), 6);
    h.milk(h.other, QStringLiteral("2024-03-06"), QStringLiteral("matin"), 9);
    MilkListOptions filter;
    // Any other farm text, here always empty, is used as given. An empty id sets no farm filter,
    // as the "everything" row shows.
    filter.elevageId = farm == QLatin1String("A") ? h.farmA : farm;
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, sessionClass);
    QFETCH(QString, search);
    filter.from = from;
    filter.to = to;
    filter.sessionClass = sessionClass;
    filter.search = search;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lait.csv"));
    QVERIFY(writeExport(milkExport(h.f.store, filter), path).ok());
    QStringList dates;
    // mid(1) skips the header. The date is the first field and contains no comma, so cutting at
    // the first comma gives it whole.
    for (const QString &line : linesOf(path).mid(1))
        dates << line.section(QLatin1Char(','), 0, 0);
    QTEST(dates, "dates");
}

// The vet's comma becomes ';'. A description starting with '-' gains a leading apostrophe, while a
// '#' inside the text is left alone. A missing vet gives an empty field.
void TestRecordExports::santeFile()
{
    Herd h;
    h.sante(h.lola, QStringLiteral("2024-03-09"), QStringLiteral("VACCINATION"),
            QStringLiteral("Dr Amrani, Blida"), QStringLiteral("Vaccin FMD lot #VX2024"));
    h.sante(h.bent, QStringLiteral("2024-03-10"), QStringLiteral("DEWORMING"), {}, QStringLiteral("-2 ml"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sante.csv"));
    const RecordExport e = santeExport(h.f.store, {});
    // The health file is named after the UTC date.
    QCOMPARE(CsvExport::fileName(e.format, h.clock), QStringLiteral("sante_2024-03-10.csv"));
    QVERIFY(writeExport(e, path).ok());
    QCOMPARE(linesOf(path),
             (QStringList{
                 QStringLiteral("Date,Animal,Boucle,Type,Vétérinaire,Description,Synchronisé"),
                 QStringLiteral("2024-03-10,بنت الجزائر,DZ-02,DEWORMING,,'-2 ml,non"),
                 QStringLiteral("2024-03-09,Lola,DZ-01,VACCINATION,Dr Amrani; Blida,Vaccin FMD lot "
                                "#VX2024,non"),
             }));
}

// Three health records: two by Dr Amrani, on farm A and on farm B, and one with no vet. The text
// filter is matched case-insensitively against description, vet name and animal name.
void TestRecordExports::santeFilters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("farmA");
    QTest::addColumn<QStringList>("dates");
    QTest::newRow("lot number inside a description") << "vx2024"
                                                     << "" << false << list({"2024-03-09"});
    // "amrani" finds both of his records across the two farms, newest first.
    QTest::newRow("veterinarian") << "amrani"
                                  << "" << false << list({"2024-03-09", "2024-03-05"});
    QTest::newRow("animal name") << "rousse"
                                 << "" << false << list({"2024-03-05"});
    QTest::newRow("type") << ""
                          << "TREATMENT" << false << list({"2024-03-05"});
    // The farm filter keeps only farm A's two records, 10 and 9 March.
    QTest::newRow("farm") << ""
                          << "" << true << list({"2024-03-10", "2024-03-09"});
}

void TestRecordExports::santeFilters()
{
    Herd h;
    h.sante(h.lola, QStringLiteral("2024-03-09"), QStringLiteral("VACCINATION"), QStringLiteral("Dr Amrani"),
            QStringLiteral("Vaccin FMD lot #VX2024"));
    h.sante(h.bent, QStringLiteral("2024-03-10"), QStringLiteral("DEWORMING"), {}, {});
    h.sante(h.other, QStringLiteral("2024-03-05"), QStringLiteral("TREATMENT"), QStringLiteral("Dr Amrani"),
            QStringLiteral("Mammite"));
    SanteListOptions filter;
    QFETCH(QString, text);
    QFETCH(QString, type);
    QFETCH(bool, farmA);
    filter.text = text;
    filter.type = type;
    // When the row does not ask for farm A, elevageId stays unset and records from both farms are
    // exported.
    if (farmA)
        filter.elevageId = h.farmA;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sante.csv"));
    QVERIFY(writeExport(santeExport(h.f.store, filter), path).ok());
    QStringList dates;
    for (const QString &line : linesOf(path).mid(1))
        dates << line.section(QLatin1Char(','), 0, 0);
    QTEST(dates, "dates");
}

// 1234 yields cycle through 400 dates, so many dates repeat. The export must write every record
// rather than stop at the size of one listing page.
void TestRecordExports::everyRecordPastOnePage()
{
    Herd h;
    // All 1234 inserts go through one transaction.
    h.database.db().transaction([&] {
        for (int i = 0; i < 1234; ++i)
            h.milk(h.lola, QDate(2023, 1, 1).addDays(i % 400).toString(Qt::ISODate), QStringLiteral("matin"),
                   10);
    });
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lait.csv"));
    const Result<qint64> written = writeExport(milkExport(h.f.store, {}), path);
    QVERIFY(written.ok());
    QCOMPARE(written.value(), 1234);
    // 1235 lines are the header plus 1234 rows, with no empty line after the last.
    QCOMPARE(linesOf(path).size(), 1235);
}

// Five records: two vaccinations on Lola, a treatment and an untyped record on the second animal,
// and a treatment on Rousse. The treatments are marked synced, then Rousse is marked deleted. That
// leaves four records, of which only the second animal's treatment is synced, so three are
// unsynced.
void TestRecordExports::santeCountsOverTheWholeTable()
{
    Herd h;
    h.sante(h.lola, QStringLiteral("2024-03-09"), QStringLiteral("VACCINATION"), {}, {});
    h.sante(h.lola, QStringLiteral("2024-03-08"), QStringLiteral("VACCINATION"), {},
            QStringLiteral("rappel"));
    h.sante(h.bent, QStringLiteral("2024-03-07"), QStringLiteral("TREATMENT"), {}, {});
    // Passing {} as the type stores an empty type. The counts group it under an empty key.
    h.sante(h.bent, QStringLiteral("2024-03-06"), {}, {}, {});
    h.sante(h.other, QStringLiteral("2024-03-05"), QStringLiteral("TREATMENT"), {}, {});
    h.database.db().execute(
        QStringLiteral("UPDATE sante_records SET is_synced = 1 WHERE type = 'TREATMENT'"));
    // An event of an animal the server deleted is gone from every figure.
    h.database.db().execute(QStringLiteral("UPDATE animals SET deleted_at = '2024-03-01' WHERE id = ?1"),
                            {h.other});
    // Rousse's treatment is gone from every figure, so TREATMENT counts 1 and not 2.
    const SanteCounts counts = h.f.store.sante.counts();
    QCOMPARE(counts.total, 4);
    QCOMPARE(counts.unsynced, 3);
    QCOMPARE(counts.byType.value(QStringLiteral("VACCINATION")), 2);
    QCOMPARE(counts.byType.value(QStringLiteral("TREATMENT")), 1);
    QCOMPARE(counts.byType.value(QString()), 1);
    SanteListOptions vaccinations;
    vaccinations.type = QStringLiteral("VACCINATION");
    QCOMPARE(h.f.store.sante.count(vaccinations), 2);
    SanteListOptions text;
    text.text = QStringLiteral("RAPPEL");
    // The stored text "rappel" is found by "RAPPEL", so the count's text match ignores case.
    QCOMPARE(h.f.store.sante.count(text), 1);
    QCOMPARE(h.f.store.sante.count(), 4);
}

QTEST_GUILESS_MAIN(TestRecordExports)
#include "tst_record_exports.moc"
