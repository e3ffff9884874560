/*
 * Keeps the reference server's users, sessions and records in memory and answers pull and push
 * requests from them. Every write goes through put, which keeps each entity type's hash of records
 * by id in step with its set of (updatedAt, id) pairs; pull pages walk that set in order. Push
 * passes each change to applyChange, remembers the answer per idempotency key, and then saves
 * once. Upsert and insertSeed write records directly for tests and seeding. Timestamps come from
 * nextStamp, which never repeats or goes back, and load moves that clock past the newest stored
 * stamp.
 */
#include "ServerState.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSaveFile>
#include <optional>

namespace refserver {

QString isoMs(qint64 ms)
{
    // Renders milliseconds since the epoch as UTC text with milliseconds; these strings are the
    // updatedAt values that the order sets compare as text.
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

namespace {

// Starts from the salt plus the UTF-8 password, then hashes salt plus the previous result with
// SHA-256 ten thousand times, so the value returned is the 32-byte digest of the last round.
QByteArray hashPassword(const QByteArray &salt, const QString &password)
{
    QByteArray h = QByteArray(salt + password.toUtf8());
    for (int i = 0; i < 10000; ++i)
        h = QCryptographicHash::hash(QByteArray(salt + h), QCryptographicHash::Sha256);
    return h;
}

// Folds the XOR of every byte pair into one value instead of returning at the first difference, so
// the loop covers the full length whenever the sizes match.
bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// Draws each byte from the system generator; used for user salts and session tokens.
QByteArray randomBytes(int n)
{
    QByteArray out(n, '\0');
    for (int i = 0; i < n; ++i)
        out[i] = static_cast<char>(QRandomGenerator::system()->bounded(256));
    return out;
}

// Fields the server needs before it stores a record.
const QHash<QString, QStringList> &requiredFields()
{
    static const QHash<QString, QStringList> r{
        {QStringLiteral("elevage"), {QStringLiteral("name")}},
        {QStringLiteral("animal"), {QStringLiteral("elevageId")}},
        {QStringLiteral("cycle"), {QStringLiteral("motherId")}},
        {QStringLiteral("insemination"), {QStringLiteral("animalId"), QStringLiteral("date")}},
        {QStringLiteral("milk_production"),
         {QStringLiteral("animalId"), QStringLiteral("productionDate"), QStringLiteral("quantity")}},
        {QStringLiteral("sante"), {QStringLiteral("animalId"), QStringLiteral("consultationDate")}},
    };
    return r;
}

// A field counts as missing when absent, null or an empty string; zero, false and empty arrays
// pass the check.
bool missing(const QJsonValue &v)
{
    return v.isUndefined() || v.isNull() || (v.isString() && v.toString().isEmpty());
}

} // namespace

const QStringList &ServerState::entityTypes()
{
    static const QStringList types{QStringLiteral("elevage"),         QStringLiteral("animal"),
                                   QStringLiteral("cycle"),           QStringLiteral("insemination"),
                                   QStringLiteral("milk_production"), QStringLiteral("sante")};
    return types;
}

// Creates an empty store for each known type, so applyChange can reject any other type by checking
// m_types, and starts the stamp clock at the current time.
ServerState::ServerState(QString dataFile) : m_dataFile(std::move(dataFile))
{
    m_lastMs = QDateTime::currentMSecsSinceEpoch();
    for (const QString &t : entityTypes())
        m_types.insert(t, {});
}

qsizetype ServerState::recordCount() const
{
    qsizetype n = 0;
    for (const TypeStore &s : m_types)
        n += s.records.size();
    return n;
}

// Stamps strictly after the last one even when the clock stands still or steps back: with the
// clock at 5000 and m_lastMs at 5000, the stamp is 5001.
QString ServerState::nextStamp()
{
    m_lastMs = std::max(QDateTime::currentMSecsSinceEpoch(), m_lastMs + 1);
    return isoMs(m_lastMs);
}

// Unlike nextStamp it does not step past m_lastMs, so the time it returns may equal the newest
// stamp already given.
QString ServerState::serverTime()
{
    // Every later write is stamped after this time, so a client that stores it as its cursor
    // misses nothing.
    m_lastMs = std::max(QDateTime::currentMSecsSinceEpoch(), m_lastMs);
    return isoMs(m_lastMs);
}

// The old (updatedAt, id) pair is removed before the new one goes in; otherwise a rewritten record
// would appear twice in pulls and in records(). A record with no id is stored under the empty id.
void ServerState::put(const QString &entity, const QJsonObject &record)
{
    TypeStore &store = m_types[entity];
    const QString id = record.value(QLatin1String("id")).toString();
    const auto old = store.records.constFind(id);
    if (old != store.records.cend())
        store.order.erase({old->value(QLatin1String("updatedAt")).toString(), id});
    store.records.insert(id, record);
    store.order.insert({record.value(QLatin1String("updatedAt")).toString(), id});
}

// Stores the record through put with its own timestamps and version: no stamp, no version bump and
// no save.
void ServerState::insertSeed(const QString &entity, QJsonObject record)
{
    put(entity, record);
}

// User ids count from one in insertion order, so the first user added is user-1. Each user gets a
// new salt, so equal passwords give different hashes.
void ServerState::addUser(const QString &phone, const QString &password, const QString &name)
{
    User u;
    u.id = QStringLiteral("user-") + QString::number(m_users.size() + 1);
    u.name = name;
    u.phoneNumber = phone;
    u.email = QStringLiteral("demo@hestal.example");
    u.role = QStringLiteral("Eleveur");
    u.status = QStringLiteral("granted");
    u.salt = randomBytes(16);
    u.passwordHash = hashPassword(u.salt, password);
    m_users.append(u);
}

// Tries each user with this phone in order and returns a fresh 64-hex-character token for the
// first whose hash matches. Each successful login adds a new session, and earlier tokens stay
// valid.
QString ServerState::login(const QString &phone, const QString &password, User *user)
{
    for (const User &u : m_users) {
        if (u.phoneNumber != phone || !sameBytes(u.passwordHash, hashPassword(u.salt, password)))
            continue;
        const QString token = QString::fromLatin1(randomBytes(32).toHex());
        m_sessions.insert(token, u.id);
        if (user)
            *user = u;
        return token;
    }
    return {};
}

// Looks the token up among the sessions, then finds the user by id; an empty token gets nothing.
std::optional<User> ServerState::userForToken(const QString &token)
{
    const auto it = m_sessions.constFind(token);
    if (token.isEmpty() || it == m_sessions.cend())
        return std::nullopt;
    for (const User &u : m_users)
        if (u.id == *it)
            return u;
    return std::nullopt;
}

// Starts strictly after the cursor pair, so a record with the same updatedAt but a larger id is
// still delivered: with pairs (t1,a), (t1,b), (t2,c) and cursor (t1,a), the page begins at (t1,b).
// hasMore is true when the limit stopped the loop with pairs left. A limit of zero or less returns
// no data.
QJsonObject ServerState::pull(const QString &entity, const QString &since, const QString &sinceId, int limit)
{
    const TypeStore &store = m_types[entity];
    QJsonArray data;
    auto it = store.order.upper_bound({since, sinceId});
    for (; it != store.order.end() && data.size() < limit; ++it)
        data.append(store.records.value(it->second));
    const bool more = it != store.order.end();
    return {{QStringLiteral("data"), data},
            {QStringLiteral("meta"),
             QJsonObject{{QStringLiteral("hasMore"), more}, {QStringLiteral("serverTime"), serverTime()}}}};
}

// Decides one change against the stored record; a missing baseVersion reads as 0.
QJsonObject ServerState::applyChange(const QJsonObject &change)
{
    const QString key = change.value(QLatin1String("idempotencyKey")).toString();
    const QString type = change.value(QLatin1String("entityType")).toString();
    const QString id = change.value(QLatin1String("entityId")).toString();
    const QString op = change.value(QLatin1String("operation")).toString();
    const qint64 base = qint64(change.value(QLatin1String("baseVersion")).toDouble());
    const QJsonObject data = change.value(QLatin1String("data")).toObject();
    const auto reject = [&](const QString &why) {
        return QJsonObject{{QStringLiteral("idempotencyKey"), key},
                           {QStringLiteral("status"), QStringLiteral("rejected")},
                           {QStringLiteral("error"), why}};
    };
    if (!m_types.contains(type))
        return reject(QStringLiteral("unknown entity type"));
    if (id.isEmpty())
        return reject(QStringLiteral("entityId is required"));

    TypeStore &store = m_types[type];
    const auto existing = store.records.constFind(id);
    const bool exists = existing != store.records.cend();
    const qint64 current = exists ? qint64(existing->value(QLatin1String("_version")).toDouble()) : 0;
    // A stale base is a conflict: with the stored _version at 3, a base of 2 gets conflict with
    // newVersion 3, while a base of 3 or more is applied and gives version 4. A new id skips this
    // check whatever its base.
    if (exists && base < current)
        return {{QStringLiteral("idempotencyKey"), key},
                {QStringLiteral("status"), QStringLiteral("conflict")},
                {QStringLiteral("newVersion"), current}};

    // Taken before the operation branch, so even an accepted DELETE of an unknown id advances the
    // clock.
    const QString now = nextStamp();
    if (op == QLatin1String("DELETE")) {
        if (!exists) // never reached the server: nothing to delete
            return {{QStringLiteral("idempotencyKey"), key},
                    {QStringLiteral("status"), QStringLiteral("accepted")}};
        // Deletion keeps the record with its fields, a higher version and deletedAt, so pulls
        // still deliver it to other devices.
        QJsonObject r = *existing;
        r.insert(QStringLiteral("_version"), current + 1);
        r.insert(QStringLiteral("updatedAt"), now);
        r.insert(QStringLiteral("deletedAt"), now);
        put(type, r);
        ++m_applied;
        return {{QStringLiteral("idempotencyKey"), key},
                {QStringLiteral("status"), QStringLiteral("accepted")},
                {QStringLiteral("newVersion"), current + 1}};
    }
    // Required fields are checked only for writes; any operation text other than DELETE is treated
    // as a full write.
    for (const QString &field : requiredFields().value(type))
        if (missing(data.value(field)))
            return reject(field + QStringLiteral(" is required"));

    // The record is rebuilt from the sent data, not merged, so fields left out of data are
    // dropped; only createdAt carries over from the stored record.
    QJsonObject r = data;
    r.insert(QStringLiteral("id"), id);
    r.insert(QStringLiteral("_version"), current + 1);
    r.insert(QStringLiteral("createdAt"),
             exists ? existing->value(QLatin1String("createdAt")) : QJsonValue(now));
    r.insert(QStringLiteral("updatedAt"), now);
    put(type, r);
    ++m_applied;
    return {{QStringLiteral("idempotencyKey"), key},
            {QStringLiteral("status"), QStringLiteral("accepted")},
            {QStringLiteral("newVersion"), current + 1}};
}

// Saves once after the whole batch, whatever the mix of results.
QJsonObject ServerState::push(const QJsonArray &changes)
{
    QJsonArray results;
    for (const QJsonValue &v : changes) {
        const QJsonObject change = v.toObject();
        const QString key = change.value(QLatin1String("idempotencyKey")).toString();
        // A change without a key cannot be replayed, so its answer is neither stored nor carries a
        // key in the results.
        if (key.isEmpty()) {
            results.append(
                QJsonObject{{QStringLiteral("status"), QStringLiteral("rejected")},
                            {QStringLiteral("error"), QStringLiteral("idempotencyKey is required")}});
            continue;
        }
        const auto seen = m_answers.constFind(key);
        // A repeated key gets the stored answer even if the change sent now differs.
        if (seen != m_answers.cend()) {
            results.append(*seen);
            continue;
        }
        const QJsonObject answer = applyChange(change);
        // A conflict is not remembered: once resolved, the same change may be sent again.
        if (answer.value(QLatin1String("status")).toString() != QLatin1String("conflict"))
            m_answers.insert(key, answer);
        results.append(answer);
    }
    save();
    return {{QStringLiteral("results"), results}};
}

// Lists a type in ascending (updatedAt, id) order, deleted records included. Like pull and upsert
// it uses operator[], so an unknown type gets an empty store added; save never writes such a
// store, since it walks entityTypes only.
QJsonArray ServerState::records(const QString &entity)
{
    QJsonArray out;
    const TypeStore &store = m_types[entity];
    for (const auto &[at, id] : store.order)
        out.append(store.records.value(id));
    return out;
}

// Unlike applyChange it merges fields into the stored record, skips version checks and required
// fields, and saves at once. For a new id the version starts at 1. A call with deleted false
// leaves an existing deletedAt in place.
QJsonObject ServerState::upsert(const QString &entity, const QJsonObject &fields, bool deleted,
                                const QJsonValue &version)
{
    const QString id = fields.value(QLatin1String("id")).toString();
    TypeStore &store = m_types[entity];
    QJsonObject r = store.records.value(id);
    const qint64 current = qint64(r.value(QLatin1String("_version")).toDouble());
    const QString now = nextStamp();
    for (auto it = fields.begin(); it != fields.end(); ++it)
        r.insert(it.key(), it.value());
    r.insert(QStringLiteral("_version"), version.isUndefined() ? QJsonValue(current + 1) : version);
    if (!r.contains(QLatin1String("createdAt")))
        r.insert(QStringLiteral("createdAt"), now);
    r.insert(QStringLiteral("updatedAt"), now);
    if (deleted)
        r.insert(QStringLiteral("deletedAt"), now);
    put(entity, r);
    save();
    return r;
}

// Returns false when there is no file name, no readable file or no JSON object, which tells main
// to seed instead. Types not in entityTypes are ignored, and answers are restored so keys pushed
// before a restart still replay.
bool ServerState::load()
{
    if (m_dataFile.isEmpty())
        return false;
    QFile f(m_dataFile);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QJsonObject doc = QJsonDocument::fromJson(f.readAll()).object();
    if (doc.isEmpty())
        return false;
    const QJsonObject records = doc.value(QLatin1String("records")).toObject();
    for (const QString &t : entityTypes())
        for (const QJsonValue &v : records.value(t).toArray())
            put(t, v.toObject());
    const QJsonObject answers = doc.value(QLatin1String("answers")).toObject();
    for (auto it = answers.begin(); it != answers.end(); ++it)
        m_answers.insert(it.key(), it.value().toObject());
    // Stamps continue after the newest stored one.
    for (const TypeStore &s : m_types)
        if (!s.order.empty())
            m_lastMs = std::max(
                m_lastMs,
                QDateTime::fromString(s.order.rbegin()->first, Qt::ISODateWithMs).toMSecsSinceEpoch());
    return true;
}

// QSaveFile writes to a temporary file and replaces the data file only on commit, so a failed
// write leaves the old file. A failure to open is dropped silently.
void ServerState::save()
{
    if (m_dataFile.isEmpty())
        return;
    QJsonObject records;
    for (const QString &t : entityTypes())
        records.insert(t, this->records(t));
    QJsonObject answers;
    for (auto it = m_answers.cbegin(); it != m_answers.cend(); ++it)
        answers.insert(it.key(), it.value());
    QSaveFile f(m_dataFile);
    if (!f.open(QIODevice::WriteOnly))
        return;
    f.write(
        QJsonDocument(QJsonObject{{QStringLiteral("records"), records}, {QStringLiteral("answers"), answers}})
            .toJson(QJsonDocument::Compact));
    f.commit();
}

} // namespace refserver
