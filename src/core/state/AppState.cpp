/*
 * Keeps the user's settings and session in memory and mirrors them to local storage as one JSON
 * document under kStoreKey; the token goes only to the secret store. The constructor calls
 * restore(), so stored values override the built-in defaults and the default API URL. Every
 * persisted setter then rewrites the whole document through persist(), which also emits changed().
 * The constructor never reads the token; hydrateSecure() loads it separately. The remaining
 * helpers read and write their own storage keys outside the document.
 */
#include "core/state/AppState.h"

#include "core/state/KeyValueFile.h"
#include "core/state/SecretStore.h"
#include "core/util/Ids.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace hestal {

namespace {

QString stripOneSlash(QString url)
{
    if (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

// Absent when the key is missing or its text is not a JSON object.
std::optional<QJsonObject> readDocument(LocalStorage &storage)
{
    const auto text = storage.getItem(QLatin1String(AppState::kStoreKey));
    if (!text)
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8());
    if (!doc.isObject())
        return std::nullopt;
    return doc.object();
}

} // namespace

AppState::AppState(LocalStorage &storage, SecretStore &secrets, QString defaultApiUrl, bool initialOnline,
                   QObject *parent)
    : QObject(parent), m_storage(storage), m_secrets(secrets),
      m_apiUrl(stripOneSlash(std::move(defaultApiUrl))), m_isOnline(initialOnline)
{
    // Runs before any signal can be connected, so restored values reach the fields without
    // emitting.
    restore();
}

void AppState::restore()
{
    const auto doc = readDocument(m_storage);
    if (!doc)
        return;
    const QJsonObject s = doc->value(QLatin1String("state")).toObject();
    // A string replaces the field and an explicit null clears it; a missing key or any other type
    // keeps the default, e.g. role stays "Eleveur" when the document lacks it.
    auto text = [&](const char *key, QString &field) {
        const QJsonValue v = s.value(QLatin1String(key));
        if (v.isString())
            field = v.toString();
        else if (v.isNull() && s.contains(QLatin1String(key)))
            field.clear();
    };
    // A stored apiUrl is taken as is, without the trailing-slash trim the constructor applies.
    text("apiUrl", m_apiUrl);
    text("userName", m_userName);
    text("email", m_email);
    text("phoneNumber", m_phoneNumber);
    text("role", m_role);
    text("status", m_status);
    text("theme", m_theme);
    text("language", m_language);
    text("lastSyncedAt", m_lastSyncedAt);
    if (s.value(QLatin1String("animalsCount")).isDouble())
        m_animalsCount = s.value(QLatin1String("animalsCount")).toDouble();
}

QJsonObject AppState::persistedState() const
{
    // Only email and lastSyncedAt are written as null when empty; restore() turns that null back
    // into an empty text, so the round trip holds.
    auto orNull = [](const QString &v) { return v.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(v); };
    return QJsonObject{
        {QStringLiteral("apiUrl"), m_apiUrl},
        {QStringLiteral("userName"), m_userName},
        {QStringLiteral("email"), orNull(m_email)},
        {QStringLiteral("phoneNumber"), m_phoneNumber},
        {QStringLiteral("role"), m_role},
        {QStringLiteral("status"), m_status},
        {QStringLiteral("animalsCount"), m_animalsCount},
        {QStringLiteral("theme"), m_theme},
        {QStringLiteral("language"), m_language},
        {QStringLiteral("lastSyncedAt"), orNull(m_lastSyncedAt)},
    };
}

void AppState::persist()
{
    // The document is rebuilt from the fields alone, so any other key in the stored state, such as
    // a legacy token, is dropped on the first persisted change.
    const QJsonObject doc{{QStringLiteral("state"), persistedState()}, {QStringLiteral("version"), 0}};
    m_storage.setItem(QLatin1String(kStoreKey),
                      QString::fromUtf8(QJsonDocument(doc).toJson(QJsonDocument::Compact)));
    Q_EMIT changed();
}

void AppState::setApiUrl(const QString &url)
{
    if (url == m_apiUrl)
        return;
    m_apiUrl = url;
    persist();
    Q_EMIT apiUrlChanged(m_apiUrl);
}

void AppState::setToken(const QString &token)
{
    // No equality check: every call writes the secret store and emits, and the token never enters
    // the stored document.
    m_token = token;
    m_secrets.write(QLatin1String(kTokenKey), token);
    Q_EMIT tokenChanged();
    Q_EMIT changed();
}

void AppState::setUserName(const QString &name)
{
    if (name == m_userName)
        return;
    m_userName = name;
    persist();
    Q_EMIT userChanged();
}

void AppState::setUserProfile(const QJsonObject &p)
{
    // A present key with a non-string value clears the field, and absent keys leave it; the
    // document is rewritten even when nothing changed.
    auto merge = [&](const char *key, QString &field) {
        if (!p.contains(QLatin1String(key)))
            return;
        const QJsonValue v = p.value(QLatin1String(key));
        field = v.isString() ? v.toString() : QString();
    };
    merge("email", m_email);
    merge("phoneNumber", m_phoneNumber);
    merge("role", m_role);
    merge("status", m_status);
    persist();
    Q_EMIT userChanged();
}

void AppState::setTheme(const QString &theme)
{
    if (theme == m_theme)
        return;
    m_theme = theme;
    persist();
    Q_EMIT themeChanged(m_theme);
}

void AppState::setLanguage(const QString &language)
{
    if (language == m_language)
        return;
    m_language = language;
    persist();
    Q_EMIT languageChanged(m_language);
}

void AppState::setOnline(bool online)
{
    if (online == m_isOnline)
        return;
    // Online state, sync status, pending count and sync errors live only in memory and are never
    // persisted.
    m_isOnline = online;
    Q_EMIT onlineChanged(online);
    Q_EMIT changed();
}

void AppState::setSyncStatus(const QString &status)
{
    if (status == m_syncStatus)
        return;
    m_syncStatus = status;
    Q_EMIT syncStatusChanged(status);
    Q_EMIT changed();
}

void AppState::setPendingSyncCount(int count)
{
    if (count == m_pendingSyncCount)
        return;
    m_pendingSyncCount = count;
    Q_EMIT pendingSyncCountChanged(count);
    Q_EMIT changed();
}

void AppState::setLastSyncedAt(const QString &at)
{
    if (at == m_lastSyncedAt)
        return;
    m_lastSyncedAt = at;
    persist();
    Q_EMIT lastSyncedAtChanged(at);
}

void AppState::setLastSyncErrors(const QStringList &errors)
{
    m_lastSyncErrors = errors;
    Q_EMIT lastSyncErrorsChanged(errors);
    Q_EMIT changed();
}

void AppState::logout()
{
    // Clears the session and profile but keeps apiUrl, theme, language and lastSyncedAt.
    m_token.clear();
    m_userName.clear();
    m_phoneNumber.clear();
    m_role.clear();
    m_status.clear();
    m_email.clear();
    m_animalsCount = 0;
    m_secrets.remove(QLatin1String(kTokenKey));
    persist();
    Q_EMIT tokenChanged();
    Q_EMIT userChanged();
}

void AppState::hydrateSecure()
{
    // A non-empty secret wins; an empty stored value counts as none and falls through to the
    // legacy document.
    if (const auto stored = m_secrets.read(QLatin1String(kTokenKey)); stored && !stored->isEmpty()) {
        m_token = *stored;
        Q_EMIT tokenChanged();
        Q_EMIT changed();
        return;
    }
    // Earlier versions kept the token in the stored document: move it to the secret store.
    auto doc = readDocument(m_storage);
    if (!doc)
        return;
    QJsonObject state = doc->value(QLatin1String("state")).toObject();
    const QJsonValue legacy = state.value(QLatin1String("token"));
    if (!legacy.isString() || legacy.toString().isEmpty())
        return;
    m_secrets.write(QLatin1String(kTokenKey), legacy.toString());
    m_token = legacy.toString();
    state.remove(QLatin1String("token"));
    doc->insert(QStringLiteral("state"), state);
    // Writes back the stored document minus the token rather than calling persist(), so the other
    // stored fields stay as they were on disk.
    m_storage.setItem(QLatin1String(kStoreKey),
                      QString::fromUtf8(QJsonDocument(*doc).toJson(QJsonDocument::Compact)));
    Q_EMIT tokenChanged();
    Q_EMIT changed();
}

QString AppState::deviceId() const
{
    return m_storage.getItem(QLatin1String(kDeviceIdKey)).value_or(QString());
}

QString AppState::ensureDeviceId()
{
    QString id = deviceId();
    if (id.isEmpty()) {
        // Once stored, the id is returned unchanged by every later call.
        id = QStringLiteral("desktop-") + newUuid();
        m_storage.setItem(QLatin1String(kDeviceIdKey), id);
    }
    return id;
}

QStringList AppState::poppedNotifications() const
{
    const auto text = m_storage.getItem(QLatin1String(kPoppedNotifsKey));
    QStringList ids;
    if (!text)
        return ids;
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8());
    if (!doc.isArray())
        return ids;
    // Non-string entries are skipped and duplicates keep their first position.
    for (const QJsonValue &v : doc.array())
        if (v.isString() && !ids.contains(v.toString()))
            ids << v.toString();
    return ids;
}

void AppState::storePoppedNotifications(const QStringList &ids)
{
    QJsonArray list;
    // Keeps only the newest entries: 250 ids start at index 50 and store the last 200 in order;
    // duplicates in the input are kept.
    for (qsizetype i = std::max<qsizetype>(0, ids.size() - kPoppedNotifsLimit); i < ids.size(); ++i)
        list.append(ids.at(i));
    m_storage.setItem(QLatin1String(kPoppedNotifsKey),
                      QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
}

void AppState::setLastApiUrl(const QString &url)
{
    m_storage.setItem(QLatin1String(kLastApiUrlKey), url);
}

QString AppState::lastApiUrl() const
{
    return m_storage.getItem(QLatin1String(kLastApiUrlKey)).value_or(QString());
}

QString AppState::userId() const
{
    // Read only here: the text under kUserIdKey, or empty.
    return m_storage.getItem(QLatin1String(kUserIdKey)).value_or(QString());
}

} // namespace hestal
