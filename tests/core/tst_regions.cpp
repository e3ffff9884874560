// The built-in region table (content, order, invariants, label lookups) and the region
// directory's server lists with their fall-back to the built-in rows.
#include "core/net/HttpTransport.h"
#include "core/regions/RegionDirectory.h"
#include "core/regions/RegionTable.h"
#include "core/state/AppState.h"
#include "core/state/KeyValueFile.h"
#include "core/state/SecretStore.h"
#include "core/util/Error.h"

#include "TestSupport.h"

#include <QCollator>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <functional>

using namespace hestal;

namespace {

// Answers every request with a scripted status and body, or fails with the scripted network error.
class FakeTransport final : public HttpTransport {
public:
    // Records the request before anything else, so a failing send still shows up in `requests`. It
    // then runs the `onSend` hook while the caller is still inside the request, which lets a test
    // look at the directory's state mid-request. A non-empty `failureText` takes precedence over
    // `status` and `body`.
    Result<HttpResponse> send(const HttpRequest &request) override
    {
        requests.append(request);
        if (onSend)
            onSend();
        if (!failureText.isEmpty())
            return Error(ErrorKind::Network, failureText);
        return HttpResponse{status, body};
    }

    // Defaults to a 200 answer with an empty JSON object. Any test that needs server rows or a
    // failure sets these fields before triggering a request.
    int status = 200;
    QByteArray body = "{}";
    QString failureText;
    std::function<void()> onSend;
    // Every request sent is recorded in order, so tests can assert both how many were made and
    // their method, URL and headers.
    QList<HttpRequest> requests;
};

// Collects the "id" string of each row in array order. A row without a string "id" contributes an
// empty string, so order and count are still compared.
QStringList ids(const QJsonArray &rows)
{
    QStringList result;
    for (const QJsonValue &row : rows)
        result.append(row.toObject().value(QLatin1String("id")).toString());
    return result;
}

// Returns an empty string when the key is missing or is not a string. Comparisons on absent fields
// therefore fail visibly instead of throwing.
QString field(const QJsonValue &row, const char *name)
{
    return row.toObject().value(QLatin1String(name)).toString();
}

// Every built-in expectation below is read through this shared singleton, so all tests see the
// same table.
const RegionTable &table()
{
    return RegionTable::instance();
}

// A server row set that differs from every built-in list.
const QJsonArray kServerRows{QJsonObject{{QStringLiteral("id"), QStringLiteral("S2")},
                                         {QStringLiteral("labelFr"), QStringLiteral("Serveur B")}},
                             QJsonObject{{QStringLiteral("id"), QStringLiteral("S1")},
                                         {QStringLiteral("labelFr"), QStringLiteral("Serveur A")}}};

} // namespace

// QtTest runs each private slot as a test. A slot's `_data` companion supplies its rows, and
// `init`/`cleanup` run around every test function, so each test gets a fresh state.
class TestRegions : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void totals();
    void countsPerWilaya_data();
    void countsPerWilaya();
    void wilayaRows_data();
    void wilayaRows();
    void tellingRows();
    void invariants();
    void dairasInFrenchOrder();
    void resourceFieldOrder();
    void lookups_data();
    void lookups();

    void offlineServesBuiltInRowsWithoutRequest_data();
    void offlineServesBuiltInRowsWithoutRequest();
    void wilayasEmptyUntilFetched();
    void serverAnswers_data();
    void serverAnswers();
    void loadingFlagDuringRequest();
    void idSegmentIsPercentEncoded_data();
    void idSegmentIsPercentEncoded();

private:
    // Fixture members are rebuilt in `init` and released in `cleanup`, so no test sees another
    // test's storage, state or recorded requests.
    std::unique_ptr<test::TempDataDir> m_dir;
    std::unique_ptr<LocalStorage> m_storage;
    MemorySecretStore m_secrets;
    std::unique_ptr<AppState> m_state;
    FakeTransport m_transport;
};

void TestRegions::init()
{
    // A fresh temporary data directory per test keeps local storage from leaking between tests.
    m_dir = std::make_unique<test::TempDataDir>();
    m_storage = std::make_unique<LocalStorage>(m_dir->file(QStringLiteral("local-storage.json")));
    // The base URL carries the "/api/v1" prefix that the expected request paths in `serverAnswers`
    // and `idSegmentIsPercentEncoded` rely on.
    m_state =
        std::make_unique<AppState>(*m_storage, m_secrets, QStringLiteral("https://api.example.test/api/v1"));
    // A token and the online flag are set by default, so a `RegionDirectory` built in a test goes
    // to the transport unless the test turns one of them off.
    m_state->setToken(QStringLiteral("tok-123"));
    m_state->setOnline(true);
    // Assigning a fresh instance clears the recorded requests, the `onSend` hook and any scripted
    // failure left by the previous test. The hook would otherwise still capture a destroyed
    // directory.
    m_transport = FakeTransport{};
}

void TestRegions::cleanup()
{
    // `m_state` was built on `*m_storage`, and the storage on a file in `m_dir`. They are
    // therefore released in the reverse order of construction.
    m_state.reset();
    m_storage.reset();
    m_dir.reset();
}

void TestRegions::totals()
{
    // These totals must agree with the per-wilaya rows below and with the row counts in
    // `resourceFieldOrder`.
    QCOMPARE(table().wilayas().size(), 58);
    QCOMPARE(table().dairas().size(), 548);
    QCOMPARE(table().baladiyas().size(), 1541);
}

void TestRegions::countsPerWilaya_data()
{
    QTest::addColumn<QString>("wilayaId");
    QTest::addColumn<int>("dairas");
    QTest::addColumn<int>("communes");
    // Each entry reads "wilaya id, space, daira count, slash, commune count". For example "16
    // 13/57" means wilaya 16 has 13 dairas and 57 communes.
    const char *counts =
        "01 6/16, 02 13/35, 03 10/24, 04 12/29, 05 21/61, 06 19/52, 07 10/27, 08 7/12, 09 10/25, 10 12/45, "
        "11 3/5, 12 12/28, 13 20/53, 14 14/42, 15 21/67, 16 13/57, 17 12/36, 18 11/28, 19 20/60, 20 6/16, "
        "21 13/38, 22 15/52, 23 6/12, 24 10/34, 25 6/12, 26 19/64, 27 10/32, 28 15/47, 29 16/47, 30 5/8, "
        "31 9/26, 32 8/22, 33 2/4, 34 10/34, 35 9/32, 36 7/24, 37 1/2, 38 8/22, 39 10/22, 40 8/21, "
        "41 10/26, 42 10/28, 43 13/32, 44 14/36, 45 7/12, 46 8/28, 47 8/10, 48 13/38, 49 4/10, 50 1/2, "
        "51 2/6, 52 5/9, 53 2/3, 54 2/2, 55 5/13, 56 1/2, 57 2/8, 58 2/3";
    // Captures the two-digit id and both counts. The id also becomes the row's data tag, so
    // failures name the wilaya.
    const QRegularExpression entry(QStringLiteral("(\\d\\d) (\\d+)/(\\d+)"));
    auto it = entry.globalMatch(QLatin1String(counts));
    int rows = 0;
    while (it.hasNext()) {
        const auto m = it.next();
        QTest::newRow(qPrintable(m.captured(1)))
            << m.captured(1) << m.captured(2).toInt() << m.captured(3).toInt();
        ++rows;
    }
    // Guards the data itself: a mistyped entry the pattern cannot match would silently drop a row,
    // and this count would then differ from 58.
    QCOMPARE(rows, 58);
}

void TestRegions::countsPerWilaya()
{
    QFETCH(QString, wilayaId);
    QFETCH(int, dairas);
    QFETCH(int, communes);
    // The daira count is checked through `dairasOf`, so a daira linked to the wrong wilaya moves
    // the count.
    const QJsonArray wilayaDairas = table().dairasOf(wilayaId);
    QCOMPARE(wilayaDairas.size(), dairas);
    int viaDairas = 0;
    // Communes are counted two independent ways: through each daira's `baladiyasOf` list, and by
    // scanning all communes for a matching `wilayaId`. Both must equal the expected count, which
    // catches a commune whose daira and wilaya disagree.
    for (const QJsonValue &daira : wilayaDairas)
        viaDairas += int(table().baladiyasOf(field(daira, "id")).size());
    int byWilayaId = 0;
    for (const QJsonValue &commune : table().baladiyas())
        byWilayaId += field(commune, "wilayaId") == wilayaId ? 1 : 0;
    QCOMPARE(viaDairas, communes);
    QCOMPARE(byWilayaId, communes);
}

void TestRegions::wilayaRows_data()
{
    QTest::addColumn<QString>("labelFr");
    QTest::addColumn<QString>("labelEn");
    // French labels are listed in wilaya id order, so position i holds wilaya i+1.
    const QStringList french =
        QString::fromUtf8(
            "Adrar|Chlef|Laghouat|Oum El Bouaghi|Batna|Béjaïa|Biskra|Béchar|Blida|Bouira|Tamanrasset|Tébessa|"
            "Tlemcen|Tiaret|Tizi Ouzou|Alger|Djelfa|Jijel|Sétif|Saïda|Skikda|Sidi Bel Abbès|Annaba|Guelma|"
            "Constantine|Médéa|Mostaganem|M'Sila|Mascara|Ouargla|Oran|El Bayadh|Illizi|Bordj Bou Arreridj|"
            "Boumerdès|El Tarf|Tindouf|Tissemsilt|El Oued|Khenchela|Souk Ahras|Tipaza|Mila|Aïn Defla|Naâma|"
            "Aïn Témouchent|Ghardaïa|Relizane|Timimoun|Bordj Badji Mokhtar|Ouled Djellal|Béni Abbès|In Salah|"
            "In Guezzam|Touggourt|Djanet|El Meghaier|El Menia")
            .split(QLatin1Char('|'));
    // Only wilayas whose English label differs from the French one are listed. Every other wilaya
    // expects the French label in English too.
    const QHash<QString, QString> english{{QStringLiteral("06"), QStringLiteral("Bejaia")},
                                          {QStringLiteral("08"), QStringLiteral("Bechar")},
                                          {QStringLiteral("12"), QStringLiteral("Tebessa")},
                                          {QStringLiteral("16"), QStringLiteral("Algiers")},
                                          {QStringLiteral("19"), QStringLiteral("Setif")},
                                          {QStringLiteral("20"), QStringLiteral("Saida")},
                                          {QStringLiteral("22"), QStringLiteral("Sidi Bel Abbes")},
                                          {QStringLiteral("26"), QStringLiteral("Medea")},
                                          {QStringLiteral("28"), QStringLiteral("Msila")},
                                          {QStringLiteral("35"), QStringLiteral("Boumerdes")},
                                          {QStringLiteral("44"), QStringLiteral("Ain Defla")},
                                          {QStringLiteral("45"), QStringLiteral("Naama")},
                                          {QStringLiteral("46"), QStringLiteral("Ain Temouchent")},
                                          {QStringLiteral("47"), QStringLiteral("Ghardaia")},
                                          {QStringLiteral("52"), QStringLiteral("Beni Abbes")}};
    // Guards the list, since a missing or extra `|` would shift every following id.
    QCOMPARE(french.size(), 58);
    for (int i = 0; i < french.size(); ++i) {
        // Zero-pads to two digits: i = 0 gives "01" and i = 57 gives "58", matching the table's id
        // format.
        const QString id = QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        // `english.value` falls back to the French label. For "16" the row expects
        // "Alger"/"Algiers", for "01" it expects "Adrar" twice.
        QTest::newRow(qPrintable(id)) << french[i] << english.value(id, french[i]);
    }
}

void TestRegions::wilayaRows()
{
    // The data tag carries the wilaya id, so no separate id column is needed.
    const QString id = QString::fromLatin1(QTest::currentDataTag());
    QFETCH(QString, labelFr);
    QFETCH(QString, labelEn);
    // Fetching by position id-1 and then checking the id proves the wilayas are stored in id
    // order.
    const QJsonObject row = table().wilayas().at(id.toInt() - 1).toObject();
    QCOMPARE(row.value(QStringLiteral("id")).toString(), id);
    QCOMPARE(row.value(QStringLiteral("labelFr")).toString(), labelFr);
    QCOMPARE(row.value(QStringLiteral("labelEn")).toString(), labelEn);
    QVERIFY(!row.value(QStringLiteral("labelAr")).toString().isEmpty());
    // `regionId` must be a JSON number, not a numeric string.
    QVERIFY(row.value(QStringLiteral("regionId")).isDouble());
    // Every run of twelve consecutive ids shares a region. For id 16, (16 - 1) / 12 + 1 = 2, which
    // matches the Alger row in `tellingRows`. For id 58 the result is 5.
    QCOMPARE(row.value(QStringLiteral("regionId")).toInt(), (id.toInt() - 1) / 12 + 1);
}

void TestRegions::tellingRows()
{
    // Index 15 is wilaya "16". Comparing the whole object also proves the row carries no fields
    // beyond these five.
    const QJsonObject alger = table().wilayas().at(15).toObject();
    QCOMPARE(alger, (QJsonObject{{QStringLiteral("id"), QStringLiteral("16")},
                                 {QStringLiteral("labelFr"), QStringLiteral("Alger")},
                                 {QStringLiteral("labelEn"), QStringLiteral("Algiers")},
                                 {QStringLiteral("labelAr"), QString::fromUtf8("الجزائر")},
                                 {QStringLiteral("regionId"), 2}}));

    // Wilaya 01 has six dairas, listed in this exact order. Wilayas 37, 50 and 56 each have a
    // single daira.
    QCOMPARE(ids(table().dairasOf(QStringLiteral("01"))),
             (QStringList{QStringLiteral("01-Adrar"), QStringLiteral("01-Aoulef"),
                          QStringLiteral("01-Fenoughil"), QStringLiteral("01-Reggane"),
                          QStringLiteral("01-Tsabit"), QStringLiteral("01-Zaouiat Kounta")}));
    QCOMPARE(ids(table().dairasOf(QStringLiteral("37"))), QStringList{QStringLiteral("37-Tindouf")});
    QCOMPARE(ids(table().dairasOf(QStringLiteral("50"))),
             QStringList{QStringLiteral("50-Bordj Badji Mokhtar")});
    QCOMPARE(ids(table().dairasOf(QStringLiteral("56"))), QStringList{QStringLiteral("56-Djanet")});

    // First and last commune pin both ends of the numbering. Ids are padded to three digits, so
    // "001" is padded while "1541" is already longer and stays as is.
    const QJsonObject first = table().baladiyas().first().toObject();
    const QJsonObject last = table().baladiyas().last().toObject();
    QCOMPARE(QStringList({first[QStringLiteral("id")].toString(), first[QStringLiteral("labelFr")].toString(),
                          first[QStringLiteral("wilayaId")].toString(),
                          first[QStringLiteral("dairaId")].toString()}),
             QStringList({QStringLiteral("001"), QStringLiteral("Timekten"), QStringLiteral("01"),
                          QStringLiteral("01-Aoulef")}));
    QCOMPARE(QStringList({last[QStringLiteral("id")].toString(), last[QStringLiteral("labelFr")].toString(),
                          last[QStringLiteral("wilayaId")].toString(),
                          last[QStringLiteral("dairaId")].toString()}),
             QStringList({QStringLiteral("1541"), QStringLiteral("Hassi Fehal"), QStringLiteral("58"),
                          QStringLiteral("58-Mansourah")}));

    // Communes keep the official order, not the alphabetical one.
    const QJsonArray babElOued = table().baladiyasOf(QStringLiteral("16-Bab El Oued"));
    // Ids are ascending but not contiguous, and the commune sharing the daira's name comes last,
    // after 559 to 562.
    QCOMPARE(ids(babElOued), (QStringList{QStringLiteral("559"), QStringLiteral("560"), QStringLiteral("561"),
                                          QStringLiteral("562"), QStringLiteral("578")}));
    QStringList labels;
    for (const QJsonValue &row : babElOued)
        labels.append(field(row, "labelFr"));
    QCOMPARE(labels, (QStringList{QStringLiteral("Bologhine Ibnou Ziri"), QStringLiteral("Casbah"),
                                  QStringLiteral("Oued Koriche"), QStringLiteral("Rais Hamidou"),
                                  QStringLiteral("Bab El Oued")}));
}

// Checks structural rules over all three levels. These include id formats, parent links, grouping
// order and uniqueness of labels within their parent, plus a few counts that pin the data.
void TestRegions::invariants()
{
    QSet<QString> wilayaIds;
    QSet<QString> wilayaLabels;
    for (const QJsonValue &w : table().wilayas()) {
        // Wilaya ids must be exactly two digits.
        QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d$")).match(field(w, "id")).hasMatch());
        wilayaIds.insert(field(w, "id"));
        wilayaLabels.insert(field(w, "labelFr").toLower());
    }
    // Lowercasing before counting means labels differing only in case would collapse. So 58
    // distinct entries proves labels are unique case-insensitively.
    QCOMPARE(wilayaLabels.size(), 58);

    QHash<QString, QString> wilayaOfDaira;
    QSet<QString> dairaLabels;
    QSet<QString> dairasWithCommunes;
    QHash<QString, int> dairasPerWilaya;
    int wilayaPosition = 0;
    qsizetype longest = 0;
    for (const QJsonValue &d : table().dairas()) {
        const QString id = field(d, "id");
        const QString wilayaId = field(d, "wilayaId");
        QVERIFY2(wilayaIds.contains(wilayaId), qPrintable(id));
        // A daira id is built from its wilaya id and English label. For example "16" and "Bab El
        // Oued" give "16-Bab El Oued".
        QCOMPARE(id, wilayaId + QLatin1Char('-') + field(d, "labelEn"));
        // Daira labels are identical in English and French.
        QCOMPARE(field(d, "labelEn"), field(d, "labelFr"));
        QVERIFY2(!field(d, "labelAr").isEmpty(), qPrintable(id));
        QVERIFY2(!wilayaOfDaira.contains(id), qPrintable(id));
        wilayaOfDaira.insert(id, wilayaId);
        // Wilaya ids must never decrease along the daira list, so each wilaya's dairas form one
        // contiguous block.
        QVERIFY2(wilayaId.toInt() >= wilayaPosition, qPrintable(id)); // grouped in wilaya order
        wilayaPosition = wilayaId.toInt();
        // Uniqueness is scoped to the wilaya: the fixed two-digit prefix keeps "13" + "mansourah"
        // distinct from "34" + "mansourah".
        QVERIFY2(!dairaLabels.contains(wilayaId + field(d, "labelFr").toLower()), qPrintable(id));
        dairaLabels.insert(wilayaId + field(d, "labelFr").toLower());
        ++dairasPerWilaya[wilayaId];
        longest = std::max(longest, field(d, "labelFr").size());
    }
    // Every wilaya must own at least one daira.
    for (const QString &wilayaId : wilayaIds)
        QVERIFY2(dairasPerWilaya.value(wilayaId) > 0, qPrintable(wilayaId));

    QSet<QString> communeLabels;
    QHash<QString, QSet<QString>> placesOfName;
    wilayaPosition = 0;
    qsizetype position = 0;
    for (const QJsonValue &c : table().baladiyas()) {
        ++position;
        const QString id = field(c, "id");
        // A commune's id is its 1-based position, padded to at least three digits. Position 7
        // gives "007" and position 1541 gives "1541".
        QCOMPARE(id, QStringLiteral("%1").arg(position, 3, 10, QLatin1Char('0')));
        QVERIFY2(wilayaOfDaira.contains(field(c, "dairaId")), qPrintable(id));
        // The commune's `wilayaId` must equal the wilaya of the daira it names, so the two parent
        // links cannot disagree.
        QCOMPARE(field(c, "wilayaId"), wilayaOfDaira.value(field(c, "dairaId")));
        QVERIFY2(field(c, "wilayaId").toInt() >= wilayaPosition, qPrintable(id));
        wilayaPosition = field(c, "wilayaId").toInt();
        // The `|` separator keeps the daira id and the label apart, so names are unique only
        // within their daira.
        const QString scoped = field(c, "dairaId") + QLatin1Char('|') + field(c, "labelFr").toLower();
        QVERIFY2(!communeLabels.contains(scoped), qPrintable(id));
        communeLabels.insert(scoped);
        QVERIFY2(!field(c, "labelAr").isEmpty() && !field(c, "labelEn").isEmpty(), qPrintable(id));
        // For each lowercased commune name, this records the set of dairas using it. The set feeds
        // the shared-name count below.
        placesOfName[field(c, "labelFr").toLower()].insert(field(c, "dairaId"));
        dairasWithCommunes.insert(field(c, "dairaId"));
        longest = std::max(longest, field(c, "labelFr").size());
    }
    // Every daira has at least one commune, since the set of dairas referenced by communes is as
    // large as the daira list.
    QCOMPARE(dairasWithCommunes.size(), wilayaOfDaira.size());

    // Counts the commune names that occur in more than one daira. The expected 38 pins the data.
    int sharedNames = 0;
    for (const QSet<QString> &places : std::as_const(placesOfName))
        sharedNames += places.size() > 1 ? 1 : 0;
    QCOMPARE(sharedNames, 38);
    QStringList mansourah;
    for (const QJsonValue &d : table().dairas())
        if (field(d, "labelFr") == QLatin1String("Mansourah"))
            mansourah.append(field(d, "wilayaId"));
    // The Mansourah daira exists in four wilayas. They appear in ascending order because dairas
    // are grouped in wilaya order. The lookup cases use the same four.
    QCOMPARE(mansourah, (QStringList{QStringLiteral("13"), QStringLiteral("34"), QStringLiteral("47"),
                                     QStringLiteral("58")}));
    for (const QJsonValue &w : table().wilayas())
        longest = std::max(longest, field(w, "labelFr").size());
    // The longest French label across wilayas, dairas and communes is 25 characters.
    QCOMPARE(longest, qsizetype(25));
}

void TestRegions::dairasInFrenchOrder()
{
    // A French collator is an independent judge of the generator's order.
    QCollator collator{QLocale(QLocale::French, QLocale::France)};
    // Asserted so that the hyphen checks below really compare punctuation instead of relying on a
    // collator that skips it.
    QCOMPARE(collator.ignorePunctuation(), false);
    const QJsonArray dairas = table().dairas();
    // Only neighbours within the same wilaya are compared. The step across a wilaya boundary is
    // skipped because order restarts there.
    for (qsizetype i = 1; i < dairas.size(); ++i) {
        if (field(dairas[i], "wilayaId") != field(dairas[i - 1], "wilayaId"))
            continue;
        // The comparison is strictly "less than", so two dairas with collator-equal labels in one
        // wilaya also fail.
        QVERIFY2(collator.compare(field(dairas[i - 1], "labelFr"), field(dairas[i], "labelFr")) < 0,
                 qPrintable(field(dairas[i - 1], "id") + QLatin1String(" before ") + field(dairas[i], "id")));
    }
    // Punctuation is significant and sorts before letters.
    const QStringList tiziOuzou = ids(table().dairasOf(QStringLiteral("15"))).mid(18);
    // Wilaya 15 has 21 dairas in the counts table, so `mid(18)` takes the last three.
    // "Tizi-Ghenif" must follow "Tizi Rached".
    QCOMPARE(tiziOuzou, (QStringList{QStringLiteral("15-Tizi Ouzou"), QStringLiteral("15-Tizi Rached"),
                                     QStringLiteral("15-Tizi-Ghenif")}));
    // Wilaya 16's first and last dairas pin both ends of its sorted list.
    QCOMPARE(ids(table().dairasOf(QStringLiteral("16"))).first(), QStringLiteral("16-Bab El Oued"));
    QCOMPARE(ids(table().dairasOf(QStringLiteral("16"))).last(), QStringLiteral("16-Zeralda"));
}

void TestRegions::resourceFieldOrder()
{
    // The shipped document keeps the field order of each row kind (QJsonObject would not show it).
    QFile file(QString::fromLatin1(RegionTable::kResourcePath));
    // The test needs the shipped resource to be readable from `RegionTable::kResourcePath`.
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    const QHash<QString, QString> orderOf{
        {QStringLiteral("wilayas"), QStringLiteral("id,labelAr,labelFr,labelEn,regionId")},
        {QStringLiteral("dairas"), QStringLiteral("id,wilayaId,labelEn,labelFr,labelAr")},
        {QStringLiteral("baladiyas"), QStringLiteral("id,wilayaId,dairaId,labelEn,labelFr,labelAr")}};
    // A section starts on a line holding only `"name": [`. Each row is then expected on a single
    // line beginning with `{`, and the keys are read from it in text order.
    const QRegularExpression section(QStringLiteral("^\\s*\"(\\w+)\": \\[$"));
    const QRegularExpression key(QStringLiteral("\"(\\w+)\": "));
    QString current;
    QHash<QString, int> rows;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (const auto m = section.match(line); m.hasMatch()) {
            current = m.captured(1);
            continue;
        }
        // Lines outside any section, and lines that do not open a row (such as closing brackets),
        // are skipped.
        if (!line.trimmed().startsWith(QLatin1Char('{')) || current.isEmpty())
            continue;
        QStringList keys;
        for (auto it = key.globalMatch(line); it.hasNext();)
            keys.append(it.next().captured(1));
        // An unexpected section name maps to an empty expected order, so any keyed row there
        // fails.
        QCOMPARE(keys.join(QLatin1Char(',')), orderOf.value(current));
        ++rows[current];
    }
    // Row counts per section must match `totals`, so a row spread over several lines, which would
    // go unchecked, shows up as a missing row.
    QCOMPARE(rows.value(QStringLiteral("wilayas")), 58);
    QCOMPARE(rows.value(QStringLiteral("dairas")), 548);
    QCOMPARE(rows.value(QStringLiteral("baladiyas")), 1541);
}

void TestRegions::lookups_data()
{
    QTest::addColumn<QString>("level");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("parentId");
    // Rows cover case-insensitive matching, including accented capitals. Lookups take French
    // labels only, the text is not trimmed, and dairas and communes are looked up within the
    // parent id given.
    QTest::addColumn<QString>("expectedId"); // empty: nothing found

    QTest::newRow("wilaya exact") << "wilaya"
                                  << "Alger"
                                  << ""
                                  << "16";
    QTest::newRow("wilaya in capitals") << "wilaya"
                                        << "ALGER"
                                        << ""
                                        << "16";
    QTest::newRow("wilaya accented capitals") << "wilaya" << QString::fromUtf8("BÉJAÏA") << ""
                                              << "06";
    QTest::newRow("wilaya with apostrophe") << "wilaya"
                                            << "m'sila"
                                            << ""
                                            << "28";
    // English labels are not searched: "Algiers" finds nothing even though it is wilaya 16's
    // English label.
    QTest::newRow("wilaya English label") << "wilaya"
                                          << "Algiers"
                                          << ""
                                          << "";
    // Accents must be present. Only case is folded, not diacritics.
    QTest::newRow("wilaya unaccented") << "wilaya"
                                       << "Bejaia"
                                       << ""
                                       << "";
    // The label is not trimmed, so a trailing space prevents a match.
    QTest::newRow("wilaya with trailing space") << "wilaya"
                                                << "Alger "
                                                << ""
                                                << "";
    QTest::newRow("wilaya empty") << "wilaya"
                                  << ""
                                  << ""
                                  << "";
    // The four Mansourah dairas are told apart only by the parent wilaya id. Matching is
    // case-insensitive in each case.
    QTest::newRow("Mansourah in 34") << "daira"
                                     << "Mansourah"
                                     << "34"
                                     << "34-Mansourah";
    QTest::newRow("Mansourah in 13") << "daira"
                                     << "mansourah"
                                     << "13"
                                     << "13-Mansourah";
    QTest::newRow("Mansourah in 47") << "daira"
                                     << "MANSOURAH"
                                     << "47"
                                     << "47-Mansourah";
    QTest::newRow("Mansourah in 58") << "daira"
                                     << "Mansourah"
                                     << "58"
                                     << "58-Mansourah";
    // Without a parent wilaya, the ambiguous daira name finds nothing.
    QTest::newRow("Mansourah without wilaya") << "daira"
                                              << "Mansourah"
                                              << ""
                                              << "";
    QTest::newRow("Mansourah in another wilaya") << "daira"
                                                 << "Mansourah"
                                                 << "16"
                                                 << "";
    // A daira is looked up by its label, not by its id.
    QTest::newRow("daira by its id") << "daira"
                                     << "16-Bab El Oued"
                                     << "16"
                                     << "";
    // The hyphen is part of the label and must be given.
    QTest::newRow("daira with hyphen") << "daira"
                                       << "tizi-ghenif"
                                       << "15"
                                       << "15-Tizi-Ghenif";
    QTest::newRow("commune in its daira") << "baladiya"
                                          << "TIMEKTEN"
                                          << "01-Aoulef"
                                          << "001";
    // The commune "Bab El Oued" (578) is found inside the daira of the same name.
    QTest::newRow("commune named like its daira") << "baladiya"
                                                  << "bab el oued"
                                                  << "16-Bab El Oued"
                                                  << "578";
    QTest::newRow("commune in another daira") << "baladiya"
                                              << "Casbah"
                                              << "16-Zeralda"
                                              << "";
    // A commune's parent must be a daira id. A wilaya id finds nothing.
    QTest::newRow("commune by wilaya id") << "baladiya"
                                          << "Casbah"
                                          << "16"
                                          << "";
    QTest::newRow("last commune") << "baladiya"
                                  << "Hassi Fehal"
                                  << "58-Mansourah"
                                  << "1541";
}

void TestRegions::lookups()
{
    QFETCH(QString, level);
    QFETCH(QString, label);
    QFETCH(QString, parentId);
    QFETCH(QString, expectedId);
    // An empty optional stands for "not found" and becomes an empty string, matching rows whose
    // expected id is empty.
    std::optional<QJsonObject> row;
    if (level == QLatin1String("wilaya"))
        row = table().findWilayaByLabel(label);
    else if (level == QLatin1String("daira"))
        row = table().findDairaByLabel(label, parentId);
    else
        row = table().findBaladiyaByLabel(label, parentId);
    QCOMPARE(row ? row->value(QStringLiteral("id")).toString() : QString(), expectedId);
    if (row)
        QCOMPARE(row->value(QStringLiteral("labelFr")).toString().toLower(), label.toLower());
}

void TestRegions::offlineServesBuiltInRowsWithoutRequest_data()
{
    QTest::addColumn<bool>("online");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("apiUrl");
    // Each row removes exactly one precondition for a server request: being online, having a
    // token, or having an API URL. Any one of them keeps the directory on built-in data.
    QTest::newRow("offline") << false << "tok-123"
                             << "https://api.example.test/api/v1";
    QTest::newRow("signed out") << true << ""
                                << "https://api.example.test/api/v1";
    QTest::newRow("no server address") << true << "tok-123"
                                       << "";
}

void TestRegions::offlineServesBuiltInRowsWithoutRequest()
{
    QFETCH(bool, online);
    QFETCH(QString, token);
    QFETCH(QString, apiUrl);
    m_state->setOnline(online);
    m_state->setToken(token);
    m_state->setApiUrl(apiUrl);
    // Any warning fails this test, so serving built-in rows offline must be silent.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    RegionDirectory directory(*m_state, m_transport);
    // `isOnline` follows the state's online flag alone. In the "signed out" and "no server
    // address" rows it is still true, yet no request is made.
    QCOMPARE(directory.isOnline(), online);

    // Offline, `fetchWilayas` fills the list synchronously from the built-in table and leaves no
    // loading flag set.
    directory.fetchWilayas();
    QCOMPARE(directory.wilayas(), table().wilayas());
    QVERIFY(!directory.loadingWilayas());

    // Built-in dairas come back in French collation order, as in `dairasInFrenchOrder`.
    const QJsonArray algiers = directory.loadDairas(QStringLiteral("16"));
    QCOMPARE(algiers.size(), 13);
    QCOMPARE(ids(algiers).first(), QStringLiteral("16-Bab El Oued"));
    QCOMPARE(ids(algiers).last(), QStringLiteral("16-Zeralda"));

    const QJsonArray tindouf = directory.loadBaladiyas(QStringLiteral("37-Tindouf"));
    // Built-in communes keep their table order: id 1207 "Tindouf" before 1208 "Oum El Assel".
    QCOMPARE(ids(tindouf), (QStringList{QStringLiteral("1207"), QStringLiteral("1208")}));
    QCOMPARE(field(tindouf[0], "labelFr"), QStringLiteral("Tindouf"));
    QCOMPARE(field(tindouf[1], "labelFr"), QStringLiteral("Oum El Assel"));

    // An unknown wilaya or daira id gives an empty list rather than an error or a warning.
    QVERIFY(directory.loadDairas(QStringLiteral("99")).isEmpty());
    QVERIFY(directory.loadBaladiyas(QStringLiteral("16-Nowhere")).isEmpty());
    // The transport was never called, whichever precondition was missing.
    QCOMPARE(m_transport.requests.size(), 0);
}

void TestRegions::wilayasEmptyUntilFetched()
{
    // Construction neither requests nor pre-fills. Wilayas stay empty until `fetchWilayas` is
    // called, even though the state is online with a token.
    RegionDirectory directory(*m_state, m_transport);
    QVERIFY(directory.wilayas().isEmpty());
    QVERIFY(!directory.loadingWilayas());
    QCOMPARE(m_transport.requests.size(), 0);
}

void TestRegions::serverAnswers_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("failureText");
    QTest::addColumn<bool>("serverRowsUsed");
    // Each operation gets the same ten answers, so all three parse server replies and fall back
    // identically.
    QTest::addColumn<QString>("warning"); // empty: no warning at all

    // Compact JSON keeps the array on one line so it can be spliced into the bodies below.
    const QByteArray rows = QJsonDocument(kServerRows).toJson(QJsonDocument::Compact);
    for (const QString &op :
         {QStringLiteral("fetchWilayas"), QStringLiteral("loadDairas"), QStringLiteral("loadBaladiyas")}) {
        // The response key is named after the operation's level, for example `loadDairas` reads
        // "dairas".
        const QString key = op == QLatin1String("fetchWilayas") ? QStringLiteral("wilayas")
                            : op == QLatin1String("loadDairas") ? QStringLiteral("dairas")
                                                                : QStringLiteral("baladiyas");
        const QByteArray k = key.toUtf8();
        // Returning a pointer keeps `auto` from deducing a by-value `QTestData` from `newRow`'s
        // reference, so the rows are streamed into the registered test data itself.
        auto row = [&](const char *name) {
            return &QTest::newRow(qPrintable(op + QLatin1String(": ") + QLatin1String(name)));
        };
        *row("nested under data") << op << key << 200 << ("{\"data\":{\"" + k + "\":" + rows + "}}") << ""
                                  << true << "";
        *row("top level") << op << key << 200 << ("{\"" + k + "\":" + rows + "}") << "" << true << "";
        *row("nested wins over top level")
            << op << key << 200 << ("{\"data\":{\"" + k + "\":" + rows + "},\"" + k + "\":[{\"id\":\"X\"}]}")
            << "" << true << "";
        *row("empty list") << op << key << 200 << ("{\"data\":{\"" + k + "\":[]}}") << "" << false << "";
        *row("no list") << op << key << 204 << QByteArray("{\"data\":{}}") << "" << false << "";
        *row("list under another name")
            << op << key << 200 << QByteArray("{\"items\":[{\"id\":\"X\"}]}") << "" << false << "";
        *row("status 500") << op << key << 500 << rows << "" << false << "HTTP 500";
        *row("status 401") << op << key << 401 << QByteArray() << "" << false << "HTTP 401";
        *row("malformed JSON") << op << key << 200 << QByteArray("{\"data\":{\"" + k + "\":[") << "" << false
                               << "Invalid JSON in answer: .*";
        *row("network failure") << op << key << 0 << QByteArray() << "TypeError: Failed to fetch" << false
                                << "TypeError: Failed to fetch";
    }
}

void TestRegions::serverAnswers()
{
    QFETCH(QString, operation);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, failureText);
    QFETCH(bool, serverRowsUsed);
    QFETCH(QString, warning);
    m_transport.status = status;
    m_transport.body = body;
    m_transport.failureText = failureText;
    // With no expected warning, any warning fails the test. Otherwise exactly one message must
    // match: the fixed prefix naming the operation, followed by the expected detail.
    if (warning.isEmpty()) {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    } else {
        const QString prefix =
            QStringLiteral("[use-regions] %1: falling back to offline data. ").arg(operation);
        // The prefix is escaped because it contains brackets and dots. The detail is used as a
        // pattern, and both ends are anchored so the message must match in full.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^%1%2$").arg(
                                               QRegularExpression::escape(prefix), warning)));
    }

    RegionDirectory directory(*m_state, m_transport);
    QJsonArray result;
    QJsonArray builtIn;
    QString path;
    if (operation == QLatin1String("fetchWilayas")) {
        directory.fetchWilayas();
        result = directory.wilayas();
        builtIn = table().wilayas();
        path = QStringLiteral("/api/v1/regions/wilayas");
        // The loading flag is cleared whether the server rows were used or the fetch fell back.
        QVERIFY(!directory.loadingWilayas());
    } else if (operation == QLatin1String("loadDairas")) {
        result = directory.loadDairas(QStringLiteral("16"));
        builtIn = table().dairasOf(QStringLiteral("16"));
        path = QStringLiteral("/api/v1/regions/dairas/16");
    } else {
        result = directory.loadBaladiyas(QStringLiteral("37-Tindouf"));
        builtIn = table().baladiyasOf(QStringLiteral("37-Tindouf"));
        path = QStringLiteral("/api/v1/regions/baladiyas/37-Tindouf");
    }
    // On fall-back the result equals the level's built-in rows. Otherwise it is the server array
    // exactly, in server order (S2 before S1).
    QCOMPARE(result, serverRowsUsed ? kServerRows : builtIn);

    // Each operation makes exactly one request, even when it falls back.
    QCOMPARE(m_transport.requests.size(), 1);
    const HttpRequest &request = m_transport.requests.first();
    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.url.host(), QStringLiteral("api.example.test"));
    // The request path appends "/regions/" and the level to the "/api/v1" path of the configured
    // base URL. For dairas and communes, the parent id follows as the last segment.
    QCOMPARE(request.url.path(), path);
    // The only header sent is the bearer token taken from the state set up in `init`.
    QCOMPARE(request.headers, (QList<QPair<QByteArray, QByteArray>>{{"Authorization", "Bearer tok-123"}}));
}

void TestRegions::loadingFlagDuringRequest()
{
    RegionDirectory directory(*m_state, m_transport);
    bool loadingSeen = false;
    int rowsDuringRequest = -1;
    // The hook runs inside `send`, so it captures what the directory exposes while the request is
    // in flight.
    m_transport.onSend = [&] {
        loadingSeen = directory.loadingWilayas();
        rowsDuringRequest = int(directory.wilayas().size());
    };
    // The body uses the top-level form accepted by `serverAnswers`.
    m_transport.body = "{\"wilayas\":" + QJsonDocument(kServerRows).toJson(QJsonDocument::Compact) + "}";
    directory.fetchWilayas();
    QVERIFY(loadingSeen);
    // While the first request runs, the flag is up and the built-in 58 rows are visible.
    // Afterwards the flag is down and the two server rows replace them.
    QCOMPARE(rowsDuringRequest, 58); // the built-in rows are shown while the server answers
    QVERIFY(!directory.loadingWilayas());
    QCOMPARE(directory.wilayas(), kServerRows);

    // A second fetch starts again from the built-in rows and keeps them when the server fails.
    m_transport.failureText = QStringLiteral("Failed to fetch");
    QTest::ignoreMessage(QtWarningMsg,
                         "[use-regions] fetchWilayas: falling back to offline data. Failed to fetch");
    loadingSeen = false;
    directory.fetchWilayas();
    QVERIFY(loadingSeen);
    // The server left only two rows after the first fetch. Seeing 58 again during the second
    // request proves each fetch resets to the built-in rows before sending.
    QCOMPARE(rowsDuringRequest, 58);
    QVERIFY(!directory.loadingWilayas());
    // After the failure the built-in rows stay in place instead of the earlier server rows.
    QCOMPARE(directory.wilayas(), table().wilayas());
}

void TestRegions::idSegmentIsPercentEncoded_data()
{
    QTest::addColumn<QString>("dairaId");
    QTest::addColumn<QByteArray>("encodedPath");
    // The id must be percent-encoded as one path segment: spaces become %20 and the apostrophe
    // %27. Slash, question mark, equals sign and hash are encoded too, so the id cannot add
    // segments, a query or a fragment. Non-ASCII text is encoded as UTF-8, for example "é" as
    // %C3%A9.
    QTest::newRow("spaces") << "16-Bab El Oued" << QByteArray("/api/v1/regions/baladiyas/16-Bab%20El%20Oued");
    QTest::newRow("apostrophe") << "16-Sidi M'hamed"
                                << QByteArray("/api/v1/regions/baladiyas/16-Sidi%20M%27hamed");
    QTest::newRow("slash and query") << "../x?y=1#z"
                                     << QByteArray("/api/v1/regions/baladiyas/..%2Fx%3Fy%3D1%23z");
    QTest::newRow("accented") << QString::fromUtf8("16-Bé")
                              << QByteArray("/api/v1/regions/baladiyas/16-B%C3%A9");
}

void TestRegions::idSegmentIsPercentEncoded()
{
    QFETCH(QString, dairaId);
    QFETCH(QByteArray, encodedPath);
    RegionDirectory directory(*m_state, m_transport);
    // The body is set after construction because it is only read at send time. An empty list makes
    // the call fall back silently, as in the "empty list" rows of `serverAnswers`.
    m_transport.body = "{\"baladiyas\":[]}";
    directory.loadBaladiyas(dairaId);
    QCOMPARE(m_transport.requests.size(), 1);
    const QUrl url = m_transport.requests.first().url;
    // The fully encoded form is compared so that Qt's decoded path view cannot hide a missing or
    // wrong escape.
    QCOMPARE(url.path(QUrl::FullyEncoded).toLatin1(), encodedPath);
    QVERIFY(!url.hasQuery());
    QVERIFY(!url.hasFragment());
    QCOMPARE(url.host(), QStringLiteral("api.example.test"));
}

// Runs the tests under a core application, with no GUI application object.
QTEST_GUILESS_MAIN(TestRegions)
#include "tst_regions.moc"
