#pragma once
// The reference server's data: users, sessions, records per entity type ordered by
// (updatedAt, id), and the answers already given per idempotency key.
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

namespace refserver {

struct User {
    QString id, name, phoneNumber, email, role, status;
    QByteArray salt, passwordHash;
};

class ServerState {
public:
    static const QStringList &entityTypes();

    explicit ServerState(QString dataFile = {});

    // Persistence: the records and the idempotency answers (never sessions or passwords).
    bool load();
    void save();

    void addUser(const QString &phone, const QString &password, const QString &name);
    // A new session token, or an empty text for a wrong phone/password.
    QString login(const QString &phone, const QString &password, User *user);
    // The user of a session token, or nothing.
    std::optional<User> userForToken(const QString &token);

    // One pull page: records after (since, sinceId), ascending, at most limit.
    QJsonObject pull(const QString &entity, const QString &since, const QString &sinceId, int limit);
    // The verdict on each change; a key seen before gets the answer it got then.
    QJsonObject push(const QJsonArray &changes);

    // Test and seed access.
    QJsonArray records(const QString &entity);
    // Writes a record as another device would: merges the fields, bumps the version, stamps it.
    // A given `version` is stored as the _version instead, as it is (tests of odd versions).
    QJsonObject upsert(const QString &entity, const QJsonObject &fields, bool deleted = false,
                       const QJsonValue &version = QJsonValue::Undefined);
    // Stores a record as given (seed data with its own timestamps).
    void insertSeed(const QString &entity, QJsonObject record);
    int appliedChanges() const { return m_applied; }
    qsizetype recordCount() const;

    std::mutex &mutex() { return m_mutex; }

private:
    struct TypeStore {
        QHash<QString, QJsonObject> records;
        std::set<std::pair<QString, QString>> order; // (updatedAt, id)
    };
    QString nextStamp();
    QString serverTime();
    void put(const QString &entity, const QJsonObject &record);
    QJsonObject applyChange(const QJsonObject &change);

    QString m_dataFile;
    std::mutex m_mutex;
    QHash<QString, TypeStore> m_types;
    QHash<QString, QJsonObject> m_answers;
    QList<User> m_users;
    QHash<QString, QString> m_sessions; // token -> user id
    qint64 m_lastMs = 0;
    int m_applied = 0;
};

QString isoMs(qint64 ms);

} // namespace refserver
