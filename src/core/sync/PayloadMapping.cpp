/*
 * Translates sync records between the local database and the server API in both directions. Going
 * out, transformPayloadForApi hands each entity type to its own builder, which reads each field
 * under one of its listed keys (the first non-empty value wins), fills defaults, normalises
 * booleans, numbers and enum-like text, and leaves out absent or empty optional fields. Types it
 * does not know are sent unchanged. Coming in, toLocalRow uses RowBuilder to list (column, value)
 * pairs from the server's camelCase object, then appends sync bookkeeping: is_synced, both version
 * columns and timestamps. isEmpty's falsy rule decides what counts as missing throughout.
 */
#include "core/sync/PayloadMapping.h"

#include "core/db/Database.h"

#include <initializer_list>

namespace hestal {

namespace mapping {

// Falsy test: false, 0, the empty string, null and absent values are empty, while arrays and
// objects never are. The number 0 is empty, but the string "0" is not.
bool isEmpty(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Bool:
        return !v.toBool();
    case QJsonValue::Double:
        return v.toDouble() == 0.0;
    case QJsonValue::String:
        return v.toString().isEmpty();
    case QJsonValue::Array:
    case QJsonValue::Object:
        return false;
    default:
        return true;
    }
}

// Null and absent values stay absent, so put leaves the field out. "true" (trimmed) is true; other
// text counts by its numeric value, so "1" is true and "0", "false" and "yes" are false. Arrays
// and objects are false.
QJsonValue toBoolean(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Undefined:
    case QJsonValue::Null:
        return QJsonValue(QJsonValue::Undefined);
    case QJsonValue::Bool:
        return v.toBool();
    case QJsonValue::Double:
        return v.toDouble() != 0.0;
    case QJsonValue::String: {
        const QString s = v.toString().trimmed();
        if (s == QLatin1String("true"))
            return true;
        bool ok = false;
        const double d = s.toDouble(&ok);
        return ok && d != 0.0;
    }
    default:
        return false;
    }
}

} // namespace mapping

namespace {

using mapping::isEmpty;

QJsonValue get(const QJsonObject &row, const char *key)
{
    return row.value(QLatin1String(key));
}

// `a || b || …`: the first non-empty value, else the last one as it is (possibly absent).
QJsonValue pick(const QJsonObject &row, std::initializer_list<const char *> keys)
{
    // For {owner_id: "", ownerId: "u1"} the result is "u1". When every key is empty, the result is
    // the last key's value: an absent ownerId gives Undefined, which put then drops.
    QJsonValue last(QJsonValue::Undefined);
    for (const char *k : keys) {
        last = get(row, k);
        if (!isEmpty(last))
            return last;
    }
    return last;
}

QJsonValue orDefault(const QJsonValue &v, const QString &fallback)
{
    // Any falsy value takes the fallback, so 0 and false are replaced too, not only missing text.
    return isEmpty(v) ? QJsonValue(fallback) : v;
}

// Absent values are left out, as they would be in the JSON text of the payload.
void put(QJsonObject &out, const char *key, const QJsonValue &v)
{
    // Null, false, 0 and "" are still written here; only an absent value is skipped.
    // putUnlessEmpty also drops the falsy ones, so a temperature of 0 sent through it never
    // leaves.
    if (!v.isUndefined())
        out.insert(QLatin1String(key), v);
}

void putUnlessEmpty(QJsonObject &out, const char *key, const QJsonValue &v)
{
    if (!isEmpty(v))
        out.insert(QLatin1String(key), v);
}

QString text(const QJsonValue &v)
{
    // Numbers become text, for example 16 becomes "16", so numeric ids compare as strings;
    // booleans and null give an empty string.
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble());
    return {};
}

// Number(x) of the server model: numeric text is read, null gives 0, anything unreadable null.
QJsonValue asNumber(const QJsonValue &v)
{
    // "12.5" gives 12.5, "" and null give 0, true gives 1, and "abc", arrays, objects and absent
    // values give null.
    switch (v.type()) {
    case QJsonValue::Double:
        return v;
    case QJsonValue::Null:
        return 0;
    case QJsonValue::Bool:
        return v.toBool() ? 1 : 0;
    case QJsonValue::String: {
        const QString s = v.toString().trimmed();
        if (s.isEmpty())
            return 0;
        bool ok = false;
        const double d = s.toDouble(&ok);
        return ok ? QJsonValue(d) : QJsonValue(QJsonValue::Null);
    }
    default:
        return QJsonValue(QJsonValue::Null);
    }
}

QJsonObject farmPayload(const QJsonObject &row, const PayloadContext &ctx)
{
    QJsonObject out;
    // The name is always sent when present, even as null or "".
    put(out, "name", get(row, "name"));

    QJsonValue owner = pick(row, {"owner_id", "ownerId"});
    // With no owner in the row, the signed-in user's id is used, and "DESKTOP_USER" when the
    // context has none.
    if (isEmpty(owner))
        owner = ctx.userId.isEmpty() ? QStringLiteral("DESKTOP_USER") : ctx.userId;
    out.insert(QStringLiteral("ownerId"), owner);

    QString wilayaId = text(pick(row, {"wilaya_id", "wilayaId"}));
    QString dairaId = text(pick(row, {"daira_id", "dairaId"}));
    QString baladiyaId = text(pick(row, {"baladiya_id", "baladiyaId"}));
    const QString wilaya = text(get(row, "wilaya"));
    // Names are resolved to ids only when the row has a wilaya name but no wilaya id. The daira
    // lookup uses the wilaya id just found, and the baladiya lookup uses the daira id, whether
    // found here or already in the row. If a later lookup throws, the ids resolved before it are
    // kept.
    if (wilayaId.isEmpty() && !wilaya.isEmpty() && ctx.regions.isSet()) {
        // A lookup failure leaves the ids as they are.
        try {
            wilayaId = ctx.regions.wilaya(wilaya);
            const QString daira = text(get(row, "daira"));
            if (dairaId.isEmpty() && !daira.isEmpty() && ctx.regions.daira)
                dairaId = ctx.regions.daira(daira, wilayaId);
            const QString baladiya = text(get(row, "baladiya"));
            if (baladiyaId.isEmpty() && !baladiya.isEmpty() && ctx.regions.baladiya)
                baladiyaId = ctx.regions.baladiya(baladiya, dairaId);
        } catch (...) {
        }
    }
    // The three ids are always sent, as empty strings when nothing is known.
    out.insert(QStringLiteral("wilayaId"), wilayaId);
    out.insert(QStringLiteral("dairaId"), dairaId);
    out.insert(QStringLiteral("baladiyaId"), baladiyaId);

    const QJsonValue lat = get(row, "latitude");
    const QJsonValue lng = get(row, "longitude");
    // Position is sent only when both coordinates are non-empty, so a latitude or longitude of
    // exactly 0 leaves it out.
    if (!isEmpty(lat) && !isEmpty(lng))
        out.insert(QStringLiteral("position"), QJsonObject{{QStringLiteral("latitude"), asNumber(lat)},
                                                           {QStringLiteral("longitude"), asNumber(lng)}});
    return out;
}

QJsonObject animalPayload(const QJsonObject &row)
{
    QJsonObject out;
    putUnlessEmpty(out, "name", get(row, "name"));
    putUnlessEmpty(out, "boucleNumber", pick(row, {"boucle_number", "boucleNumber"}));
    put(out, "elevageId", pick(row, {"elevage_id", "elevageId"}));
    put(out, "birthDate", pick(row, {"birth_date", "birthDate"}));
    putUnlessEmpty(out, "race", get(row, "race"));
    putUnlessEmpty(out, "sex", get(row, "sex"));
    putUnlessEmpty(out, "fatherId", pick(row, {"father_id", "fatherId"}));
    putUnlessEmpty(out, "motherId", pick(row, {"mother_id", "motherId"}));
    // The pull writes the server's status over ours, so a status set here (a diagnosis, an
    // onboarding) has to travel up, or the next pull takes it back.
    putUnlessEmpty(out, "status", get(row, "status"));
    // The snake_case key is used unless it is absent or null, so an explicit false there wins over
    // the camelCase key, which pick would not allow. When both keys are absent, toBoolean gives
    // Undefined and the field is left out.
    QJsonValue estimated = get(row, "is_birth_year_estimated");
    if (estimated.isUndefined() || estimated.isNull())
        estimated = get(row, "isBirthYearEstimated");
    put(out, "isBirthYearEstimated", mapping::toBoolean(estimated));
    return out;
}

QJsonObject cyclePayload(const QJsonObject &row)
{
    QJsonObject out;
    // The local animal_id of a cycle is the mother, sent as motherId.
    put(out, "motherId", pick(row, {"animal_id", "motherId"}));
    put(out, "calvingDate", pick(row, {"calving_date", "calvingDate"}));
    putUnlessEmpty(out, "calvingType", pick(row, {"calving_type", "calvingType"}));
    putUnlessEmpty(out, "calfSex", pick(row, {"calf_sex", "calfSex"}));
    put(out, "abortion", mapping::toBoolean(get(row, "abortion")));
    QJsonValue initial = get(row, "is_initial_without_calving");
    if (initial.isUndefined() || initial.isNull())
        initial = get(row, "isInitialWithoutCalving");
    put(out, "isInitialWithoutCalving", mapping::toBoolean(initial));
    putUnlessEmpty(out, "calfId", pick(row, {"calf_id", "calfId"}));
    return out;
}

QJsonObject inseminationPayload(const QJsonObject &row)
{
    QJsonObject out;
    put(out, "animalId", pick(row, {"animal_id", "animalId"}));
    put(out, "cycleId", pick(row, {"cycle_id", "cycleId"}));
    put(out, "date", get(row, "date"));
    // An empty or missing type is sent as "naturelle"; the comments fall back to the local notes.
    out.insert(QStringLiteral("type"), orDefault(get(row, "type"), QStringLiteral("naturelle")));
    putUnlessEmpty(out, "comments", pick(row, {"comments", "notes"}));
    // The diagnosis result, which the pull reads back into the same columns.
    putUnlessEmpty(out, "status", get(row, "status"));
    putUnlessEmpty(out, "diagnosisDate", pick(row, {"diagnosis_date", "diagnosisDate"}));
    return out;
}

QString milkingSlot(const QJsonObject &row)
{
    // The camelCase key is read first and the text is lower-cased before matching, so "Evening"
    // gives "soir" and "TOTAL" gives "matin".
    const QString slot =
        text(orDefault(pick(row, {"milkingSlot", "session", "milking_slot"}), QStringLiteral("matin")))
            .toLower();
    if (slot == QLatin1String("evening") || slot == QLatin1String("soir"))
        return QStringLiteral("soir");
    // morning, total, matin and anything unknown.
    return QStringLiteral("matin");
}

QJsonObject milkPayload(const QJsonObject &row)
{
    QJsonObject out;
    put(out, "animalId", pick(row, {"animal_id", "animalId"}));
    put(out, "productionDate", pick(row, {"productionDate", "date", "production_date"}));
    out.insert(QStringLiteral("milkingSlot"), milkingSlot(row));
    const QJsonValue quantity = get(row, "quantity");
    // The quantity is always sent, as null when it is missing or unreadable.
    out.insert(QStringLiteral("quantity"), asNumber(quantity));
    QString quantityType =
        text(orDefault(pick(row, {"quantityType", "quantity_type"}), QStringLiteral("liter"))).toLower();
    // "Litre" becomes "liter"; any other unit goes out lower-cased as it is.
    if (quantityType == QLatin1String("litre"))
        quantityType = QStringLiteral("liter");
    out.insert(QStringLiteral("quantityType"), quantityType);
    putUnlessEmpty(out, "observations", pick(row, {"observations", "notes"}));
    out.insert(QStringLiteral("measureMode"),
               orDefault(pick(row, {"measureMode", "measure_mode"}), QStringLiteral("MANUAL")));
    out.insert(QStringLiteral("authorType"),
               orDefault(pick(row, {"authorType", "author_type"}), QStringLiteral("BREEDER")));
    return out;
}

QJsonObject santePayload(const QJsonObject &row)
{
    QJsonObject out;
    put(out, "animalId", pick(row, {"animal_id", "animalId"}));
    putUnlessEmpty(out, "rumination", get(row, "rumination"));
    putUnlessEmpty(out, "temperature", get(row, "temperature"));
    putUnlessEmpty(out, "behavior", get(row, "behavior"));
    putUnlessEmpty(out, "diseaseType", pick(row, {"disease_type", "diseaseType"}));
    // When no consultation date is set, the record's plain date is sent instead.
    put(out, "consultationDate", pick(row, {"consultation_date", "consultationDate", "date"}));
    putUnlessEmpty(out, "treatment", get(row, "treatment"));
    putUnlessEmpty(out, "treatmentResult", pick(row, {"treatment_result", "treatmentResult"}));
    putUnlessEmpty(out, "veterinarianId", pick(row, {"veterinarian_id", "veterinarianId"}));
    putUnlessEmpty(out, "type", get(row, "type"));
    putUnlessEmpty(out, "description", get(row, "description"));
    putUnlessEmpty(out, "vetName", pick(row, {"vet_name", "vetName"}));
    return out;
}

// ---- incoming --------------------------------------------------------------------------------

class RowBuilder {
public:
    // Collects (column, value) pairs in call order. It keeps a reference to the server object, so
    // it must not outlive it.
    explicit RowBuilder(const QJsonObject &r) : m_r(r) { m_row.reserve(28); }
    // column = field, NULL when absent.
    RowBuilder &field(const char *column, const char *key)
    {
        m_row.append({QLatin1String(column), jsonToBind(m_r.value(QLatin1String(key)))});
        return *this;
    }
    // column = field, or the default when the field is empty.
    RowBuilder &field(const char *column, const char *key, const char *fallback)
    {
        const QJsonValue v = m_r.value(QLatin1String(key));
        // QStringLiteral("") rather than a converted "", which could bind as NULL.
        const QVariant fb = *fallback ? QVariant(QString::fromUtf8(fallback)) : QVariant(QStringLiteral(""));
        m_row.append({QLatin1String(column), isEmpty(v) ? fb : jsonToBind(v)});
        return *this;
    }
    RowBuilder &flag(const char *column, const char *key)
    {
        // A value of true, a non-zero number or a non-empty string gives 1; false, 0, an empty
        // string, null or a missing value gives 0.
        m_row.append({QLatin1String(column), isEmpty(m_r.value(QLatin1String(key))) ? 0 : 1});
        return *this;
    }
    RowBuilder &position(const char *column, const char *key)
    {
        // Reads from the nested "position" object; when it is missing, the coordinate is read from
        // an empty object and so is absent.
        m_row.append({QLatin1String(column),
                      jsonToBind(m_r.value(QLatin1String("position")).toObject().value(QLatin1String(key)))});
        return *this;
    }
    // Moves the row out and leaves the builder empty, so it is taken once.
    LocalRow take() { return std::move(m_row); }
    LocalRow m_row;

private:
    const QJsonObject &m_r;
};

} // namespace

QJsonObject transformPayloadForApi(const QString &entityType, const QJsonObject &row,
                                   const PayloadContext &context)
{
    if (entityType == QLatin1String("elevage"))
        return farmPayload(row, context);
    if (entityType == QLatin1String("animal"))
        return animalPayload(row);
    if (entityType == QLatin1String("cycle"))
        return cyclePayload(row);
    if (entityType == QLatin1String("insemination"))
        return inseminationPayload(row);
    if (entityType == QLatin1String("milk_production"))
        return milkPayload(row);
    if (entityType == QLatin1String("sante"))
        return santePayload(row);
    // An unknown entity type is sent as the local row itself.
    return row;
}

LocalRow toLocalRow(const QString &type, const QJsonObject &r, const QString &nowIso)
{
    RowBuilder b(r);
    // id comes first for every known type.
    b.m_row.append({QLatin1String("id"), jsonToBind(r.value(QLatin1String("id")))});
    if (type == QLatin1String("elevage")) {
        b.field("name", "name", "")
            .field("wilaya_id", "wilayaId")
            .field("daira_id", "dairaId")
            .field("baladiya_id", "baladiyaId")
            .position("latitude", "latitude")
            .position("longitude", "longitude");
    } else if (type == QLatin1String("animal")) {
        b.field("name", "name")
            .field("boucle_number", "boucleNumber")
            .field("birth_date", "birthDate")
            .flag("is_birth_year_estimated", "isBirthYearEstimated")
            .field("race", "race")
            .field("sex", "sex")
            .field("status", "status")
            .field("sortie", "sortie")
            .field("elevage_id", "elevageId")
            .field("father_id", "fatherId")
            .field("mother_id", "motherId");
    } else if (type == QLatin1String("cycle")) {
        // Some columns are filled from the same field so that both local names stay current:
        // animal_id and mother_id from motherId here, date and production_date or session and
        // milking_slot for milk, and date and consultation_date for health.
        b.field("animal_id", "motherId")
            .field("mother_id", "motherId")
            .field("calving_date", "calvingDate")
            .field("calving_type", "calvingType")
            .field("calf_sex", "calfSex")
            .flag("abortion", "abortion")
            .field("abortion_reason", "abortionReason")
            .field("calf_id", "calfId")
            .flag("is_initial_without_calving", "isInitialWithoutCalving")
            .field("status", "status", "actif");
    } else if (type == QLatin1String("insemination")) {
        b.field("animal_id", "animalId")
            .field("cycle_id", "cycleId")
            .field("number", "number")
            .field("type", "type")
            .field("date", "date")
            .field("status", "status", "en_attente")
            .field("diagnosis_date", "diagnosisDate")
            .field("notes", "comments")
            .field("performed_by_id", "performedById");
    } else if (type == QLatin1String("milk_production")) {
        b.field("animal_id", "animalId")
            .field("quantity", "quantity")
            .field("milking_slot", "milkingSlot", "matin")
            .field("quantity_type", "quantityType", "liter")
            .field("production_date", "productionDate")
            .field("date", "productionDate")
            .field("session", "milkingSlot")
            .flag("delivery", "delivery")
            .field("dairy", "dairy")
            .field("milking_type", "milkingType")
            .field("measure_mode", "measureMode", "MANUAL")
            .field("author_type", "authorType", "BREEDER")
            .field("fat_percentage", "fatPercentage")
            .field("protein_percentage", "proteinPercentage")
            .field("lactose_percentage", "lactosePercentage")
            .field("conductivity", "conductivity")
            .field("somatic_cell_count", "somaticCellCount")
            .field("analysis_source", "analysisSource")
            .flag("is_validated", "isValidated")
            .field("notes", "observations");
    } else if (type == QLatin1String("sante")) {
        b.field("animal_id", "animalId")
            .field("rumination", "rumination")
            .field("temperature", "temperature")
            .field("behavior", "behavior")
            .field("disease_type", "diseaseType")
            .field("consultation_date", "consultationDate")
            .field("date", "consultationDate")
            .field("treatment", "treatment")
            .field("treatment_result", "treatmentResult")
            .field("status", "status", "draft")
            .field("veterinarian_id", "veterinarianId")
            .field("diagnosis", "diagnosis")
            .field("diagnosis_date", "diagnosisDate")
            .field("prescription", "prescription")
            .field("veterinarian_notes", "veterinarianNotes")
            .field("type", "type")
            .field("description", "description")
            .field("vet_name", "vetName");
    } else {
        // An unknown type gives an empty row, before any bookkeeping columns are added.
        return {};
    }
    // Both version columns get the server's version, so the stored copy matches the server's.
    const QVariant version = jsonToBind(r.value(QLatin1String("_version")));
    const auto timeOr = [&](const char *key) {
        const QJsonValue v = r.value(QLatin1String(key));
        // A missing or empty timestamp is replaced with nowIso, the time at which the row is
        // built.
        return isEmpty(v) ? QVariant(nowIso) : jsonToBind(v);
    };
    // A row built from the server's answer is marked as synced.
    b.m_row.append({QLatin1String("is_synced"), 1});
    b.m_row.append({QLatin1String("_version"), version});
    b.m_row.append({QLatin1String("_server_version"), version});
    b.m_row.append({QLatin1String("created_at"), timeOr("createdAt")});
    b.m_row.append({QLatin1String("updated_at"), timeOr("updatedAt")});
    return b.take();
}

} // namespace hestal
