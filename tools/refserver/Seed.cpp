/*
 * Builds the demo data. seedPlaces is a fixed list of places with wilaya, daïra and commune ids
 * and coordinates. seedHerd fills ServerState through insertSeed with farms, then each animal with
 * its milk records and, for cows, a calving cycle, a possible insemination and a possible health
 * visit. One random generator drives every choice and a Stamper steps each record's stamp 7 ms
 * past the previous one. Every record gets _version 1 and equal createdAt and updatedAt; calendar
 * dates are counted back from today.
 */
#include "Seed.h"

#include <QDate>
#include <QDateTime>
#include <QRandomGenerator>

namespace refserver {

// Only the first four places carry a daïra id and only the first three a commune id; the others
// hold empty ids, which regions skips and farms store as empty strings.
const QList<SeedPlace> &seedPlaces()
{
    static const QList<SeedPlace> places{
        {"16", "Alger", "16-Bab El Oued", "Bab El Oued", "578", "Bab El Oued", 36.79, 3.05},
        {"16", "Alger", "16-Bab El Oued", "Casbah", "560", "Casbah", 36.78, 3.06},
        {"37", "Tindouf", "37-Tindouf", "Tindouf", "1207", "Tindouf", 27.67, -8.14},
        {"01", "Adrar", "01-Adrar", "Adrar", "", "", 27.87, -0.29},
        {"09", "Blida", "", "", "", "", 36.47, 2.83},
        {"15", "Tizi Ouzou", "", "", "", "", 36.71, 4.05},
        {"19", "Sétif", "", "", "", "", 36.19, 5.41},
        {"14", "Tiaret", "", "", "", "", 35.37, 1.32},
        {"43", "Mila", "", "", "", "", 36.45, 6.26},
        {"41", "Souk Ahras", "", "", "", "", 36.29, 7.95},
        {"24", "Guelma", "", "", "", "", 36.46, 7.43},
        {"48", "Relizane", "", "", "", "", 35.74, 0.56},
    };
    return places;
}

namespace {

// The texts below are UTF-8 (the source's encoding): read them with QString::fromUtf8, never as Latin-1.
const char *const kFamilies[] = {"Benali", "Bouzid",  "Haddad", "Khelifi", "Meziane", "Saidi",  "Belkacem",
                                 "Amrani", "Brahimi", "Cherif", "Djebbar", "Ferhat",  "Hamidi", "Kaci"};
const char *const kCowNames[] = {"Yasmine", "Zina",   "Noura", "Lila", "Safia", "Warda", "Houria", "Dalia",
                                 "Kenza",   "Malika", "Nadia", "Rosa", "Bella", "Fella", "Sonia",  "Amel"};
const char *const kBreeds[] = {"Holstein", "Montbéliarde", "Fleckvieh", "Normande",
                               "Croisée",  "Brune",        "Locale"};
const char *const kSanteTypes[] = {"VACCINATION", "TREATMENT", "DIAGNOSIS", "DEWORMING", "OTHER"};

QString uuid(QRandomGenerator &r)
{
    // Deterministic v4-shaped ids, so a seed of the same size gives the same herd.
    const quint64 a = r.generate64(), b = r.generate64();
    // Two 64-bit draws give 32 hex digits, each half padded to 16; digit 12 becomes the version 4
    // and digit 16 one of 8, 9, a or b from b's low two bits, then dashes split the text
    // 8-4-4-4-12.
    QString hex = QString::number(a, 16).rightJustified(16, QLatin1Char('0')) +
                  QString::number(b, 16).rightJustified(16, QLatin1Char('0'));
    hex[12] = QLatin1Char('4');
    hex[16] = QLatin1Char("89ab"[b % 4]);
    return hex.left(8) + QLatin1Char('-') + hex.mid(8, 4) + QLatin1Char('-') + hex.mid(12, 4) +
           QLatin1Char('-') + hex.mid(16, 4) + QLatin1Char('-') + hex.mid(20, 12);
}

// Each next() moves 7 ms forward and formats with isoMs, so stamps strictly increase in call
// order: from a start T the first three are T+7, T+14 and T+21.
class Stamper {
public:
    explicit Stamper(qint64 startMs) : m_ms(startMs) {}
    QString next()
    {
        m_ms += 7;
        return isoMs(m_ms);
    }

private:
    qint64 m_ms;
};

} // namespace

void seedHerd(ServerState &state, const SeedOptions &options)
{
    // A count of zero or less seeds nothing, not even farms.
    if (options.animals <= 0)
        return;
    // The seed depends on the animal count, and every record draws from the same generator in a
    // fixed order, so adding, removing or reordering any r call changes every later id and choice.
    QRandomGenerator r(20240305u + quint32(options.animals));
    const QDate today = QDate::currentDate();
    // Every seeded stamp lies in the past, before anything the running server writes.
    Stamper stamp(QDateTime::currentMSecsSinceEpoch() - 30LL * 86400000LL);
    // One farm per 25 animals, at least one: 10 animals give 1 farm, 60 give 2.
    const int farms = std::max(1, options.animals / 25);

    QStringList farmIds;
    for (int f = 0; f < farms; ++f) {
        // Farms cycle through the seed places, so farm 12 is at the first place again.
        const SeedPlace &p = seedPlaces().at(f % seedPlaces().size());
        const QString id = uuid(r);
        const QString at = stamp.next();
        // The name takes family f%14 with suffix f/14+1, so farm 15 is kFamilies[1] with 2; the
        // position adds 0 to 0.099 degrees to the place's coordinates.
        QJsonObject farm{
            {QStringLiteral("id"), id},
            {QStringLiteral("name"),
             QStringLiteral("Ferme %1 %2").arg(QString::fromUtf8(kFamilies[f % 14])).arg(f / 14 + 1)},
            {QStringLiteral("ownerId"), options.ownerId},
            {QStringLiteral("wilayaId"), QLatin1String(p.wilayaId)},
            {QStringLiteral("dairaId"), QLatin1String(p.dairaId)},
            {QStringLiteral("baladiyaId"), QLatin1String(p.baladiyaId)},
            {QStringLiteral("position"),
             QJsonObject{{QStringLiteral("latitude"), p.latitude + r.bounded(100) / 1000.0},
                         {QStringLiteral("longitude"), p.longitude + r.bounded(100) / 1000.0}}},
            {QStringLiteral("_version"), 1},
            {QStringLiteral("createdAt"), at},
            {QStringLiteral("updatedAt"), at}};
        state.insertSeed(QStringLiteral("elevage"), farm);
        farmIds << id;
    }

    for (int a = 0; a < options.animals; ++a) {
        const QString id = uuid(r);
        // About eight in ten animals are female.
        const bool female = r.bounded(10) < 8;
        // Birth is 300 to 2799 days back; only females older than 700 days count as cows.
        const QDate birth = today.addDays(-(300 + int(r.bounded(2500))));
        const bool cow = female && birth.daysTo(today) > 700;
        const QString at = stamp.next();
        // Cow names follow the animal index, not the generator; males are named Taureau and, like
        // young females, get status calf; animals are spread over farms in turn by a%farms.
        QJsonObject animal{
            {QStringLiteral("id"), id},
            {QStringLiteral("name"),
             female ? QString::fromUtf8(kCowNames[a % 16]) : QStringLiteral("Taureau")},
            {QStringLiteral("boucleNumber"),
             QStringLiteral("DZ-%1-%2").arg(a + 1, 5, 10, QLatin1Char('0')).arg(birth.year())},
            {QStringLiteral("elevageId"), farmIds.at(a % farms)},
            {QStringLiteral("birthDate"), birth.toString(Qt::ISODate)},
            {QStringLiteral("isBirthYearEstimated"), false},
            {QStringLiteral("race"), QString::fromUtf8(kBreeds[r.bounded(7)])},
            {QStringLiteral("sex"), female ? QStringLiteral("femelle") : QStringLiteral("mâle")},
            {QStringLiteral("status"), cow ? QStringLiteral("lactating") : QStringLiteral("calf")},
            {QStringLiteral("_version"), 1},
            {QStringLiteral("createdAt"), at},
            {QStringLiteral("updatedAt"), at}};
        state.insertSeed(QStringLiteral("animal"), animal);

        // Two records per day, morning then evening: m=0 is today matin, m=1 today soir, m=2
        // yesterday matin; quantities run from 8.0 to 29.9 litres.
        for (int m = 0; m < options.milkPerAnimal; ++m) {
            const QString mat = stamp.next();
            state.insertSeed(
                QStringLiteral("milk_production"),
                QJsonObject{
                    {QStringLiteral("id"), uuid(r)},
                    {QStringLiteral("animalId"), id},
                    {QStringLiteral("productionDate"), today.addDays(-(m / 2)).toString(Qt::ISODate)},
                    {QStringLiteral("milkingSlot"), m % 2 ? QStringLiteral("soir") : QStringLiteral("matin")},
                    {QStringLiteral("quantity"), 8 + r.bounded(220) / 10.0},
                    {QStringLiteral("quantityType"), QStringLiteral("liter")},
                    {QStringLiteral("measureMode"), QStringLiteral("MANUAL")},
                    {QStringLiteral("authorType"), QStringLiteral("BREEDER")},
                    {QStringLiteral("_version"), 1},
                    {QStringLiteral("createdAt"), mat},
                    {QStringLiteral("updatedAt"), mat}});
        }
        // Milk is seeded for every animal, males and young ones included; minimal stops only the
        // cycle, insemination and health records.
        if (options.minimal || !cow)
            continue;

        // Calving falls 30 to 229 days back.
        const QDate calving = today.addDays(-(30 + int(r.bounded(200))));
        const QString cycleId = uuid(r);
        const QString cat = stamp.next();
        state.insertSeed(
            QStringLiteral("cycle"),
            QJsonObject{{QStringLiteral("id"), cycleId},
                        {QStringLiteral("motherId"), id},
                        {QStringLiteral("calvingDate"), calving.toString(Qt::ISODate)},
                        {QStringLiteral("calvingType"),
                         r.bounded(10) < 8 ? QStringLiteral("eutocique") : QStringLiteral("dystocie")},
                        {QStringLiteral("calfSex"),
                         r.bounded(2) ? QStringLiteral("femelle") : QStringLiteral("mâle")},
                        {QStringLiteral("abortion"), false},
                        {QStringLiteral("isInitialWithoutCalving"), false},
                        {QStringLiteral("status"), QStringLiteral("actif")},
                        {QStringLiteral("_version"), 1},
                        {QStringLiteral("createdAt"), cat},
                        {QStringLiteral("updatedAt"), cat}});
        // Insemination falls 60 to 89 days after calving and is skipped if not before today: a
        // calving 40 days ago plus 60 days lands 20 days ahead.
        const QDate ia = calving.addDays(60 + int(r.bounded(30)));
        if (ia < today) {
            const QString iat = stamp.next();
            // The insemination counts as réussie once it lies more than 40 days back, otherwise
            // en_attente.
            state.insertSeed(
                QStringLiteral("insemination"),
                QJsonObject{{QStringLiteral("id"), uuid(r)},
                            {QStringLiteral("animalId"), id},
                            {QStringLiteral("cycleId"), cycleId},
                            {QStringLiteral("number"), QStringLiteral("1")},
                            {QStringLiteral("type"), QStringLiteral("artificielle")},
                            {QStringLiteral("date"), ia.toString(Qt::ISODate)},
                            {QStringLiteral("status"), ia.daysTo(today) > 40 ? QStringLiteral("réussie")
                                                                             : QStringLiteral("en_attente")},
                            {QStringLiteral("comments"),
                             QStringLiteral("Paillette HOL-%1").arg(r.bounded(900) + 100)},
                            {QStringLiteral("_version"), 1},
                            {QStringLiteral("createdAt"), iat},
                            {QStringLiteral("updatedAt"), iat}});
        }
        // About one cow in five gets a health visit, dated 0 to 89 days back.
        if (r.bounded(5) == 0) {
            const QString sat = stamp.next();
            state.insertSeed(
                QStringLiteral("sante"),
                QJsonObject{{QStringLiteral("id"), uuid(r)},
                            {QStringLiteral("animalId"), id},
                            {QStringLiteral("type"), QLatin1String(kSanteTypes[r.bounded(5)])},
                            {QStringLiteral("consultationDate"),
                             today.addDays(-int(r.bounded(90))).toString(Qt::ISODate)},
                            {QStringLiteral("description"), QStringLiteral("Suivi sanitaire")},
                            {QStringLiteral("vetName"),
                             QStringLiteral("Dr %1").arg(QString::fromUtf8(kFamilies[r.bounded(14)]))},
                            {QStringLiteral("status"), QStringLiteral("draft")},
                            {QStringLiteral("_version"), 1},
                            {QStringLiteral("createdAt"), sat},
                            {QStringLiteral("updatedAt"), sat}});
        }
    }
}

} // namespace refserver
