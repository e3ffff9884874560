#pragma once
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

namespace hestal {

class LocalStorage;
class SecretStore;

// The persisted application state shared by every screen. Each change rewrites the stored
// document {"state": <ten fields>, "version": 0}; the token lives only in the secret store.
class AppState : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kStoreKey = "mevra-hestal-store";
    static constexpr const char *kTokenKey = "auth_token";
    static constexpr const char *kDeviceIdKey = "mevra_device_id";
    static constexpr const char *kLastApiUrlKey = "mevra_last_api_url";
    static constexpr const char *kUserIdKey = "mevra_user_id";
    static constexpr const char *kPoppedNotifsKey = "korlet_popped_notifs";
    static constexpr int kPoppedNotifsLimit = 200;

    AppState(LocalStorage &storage, SecretStore &secrets, QString defaultApiUrl, bool initialOnline = true,
             QObject *parent = nullptr);

    const QString &apiUrl() const { return m_apiUrl; }
    const QString &token() const { return m_token; }
    const QString &userName() const { return m_userName; }
    const QString &email() const { return m_email; }
    const QString &phoneNumber() const { return m_phoneNumber; }
    const QString &role() const { return m_role; }
    const QString &status() const { return m_status; }
    double animalsCount() const { return m_animalsCount; }
    const QString &theme() const { return m_theme; }
    const QString &language() const { return m_language; }
    bool isOnline() const { return m_isOnline; }
    const QString &syncStatus() const { return m_syncStatus; }
    int pendingSyncCount() const { return m_pendingSyncCount; }
    const QString &lastSyncedAt() const { return m_lastSyncedAt; }
    const QStringList &lastSyncErrors() const { return m_lastSyncErrors; }
    bool isSignedIn() const { return !m_token.isEmpty() && !m_apiUrl.isEmpty(); }

    void setApiUrl(const QString &url);
    void setToken(const QString &token);
    void setUserName(const QString &name);
    // Merges email, phoneNumber, role and status when present in the record.
    void setUserProfile(const QJsonObject &profile);
    void setTheme(const QString &theme);
    void setLanguage(const QString &language);
    void setOnline(bool online);
    void setSyncStatus(const QString &status);
    void setPendingSyncCount(int count);
    void setLastSyncedAt(const QString &at);
    void setLastSyncErrors(const QStringList &errors);
    void logout();
    // Loads the token at start, moving a token left in the stored document by older versions
    // into the secret store.
    void hydrateSecure();

    // The persisted fields as written under kStoreKey.
    QJsonObject persistedState() const;

    // The device identity used by sync: created once as "desktop-<uuid>", never changed.
    QString ensureDeviceId();
    // The stored device id, or an empty text.
    QString deviceId() const;
    QStringList poppedNotifications() const;
    void storePoppedNotifications(const QStringList &ids);
    void setLastApiUrl(const QString &url);
    QString lastApiUrl() const;
    QString userId() const;

Q_SIGNALS:
    void changed();
    void apiUrlChanged(const QString &url);
    void tokenChanged();
    void userChanged();
    void themeChanged(const QString &theme);
    void languageChanged(const QString &language);
    void onlineChanged(bool online);
    void syncStatusChanged(const QString &status);
    void pendingSyncCountChanged(int count);
    void lastSyncedAtChanged(const QString &at);
    void lastSyncErrorsChanged(const QStringList &errors);

private:
    void restore();
    void persist();

    LocalStorage &m_storage;
    SecretStore &m_secrets;

    QString m_apiUrl;
    QString m_token;
    QString m_userName;
    QString m_email;
    QString m_phoneNumber;
    QString m_role = QStringLiteral("Eleveur");
    QString m_status = QStringLiteral("granted");
    double m_animalsCount = 0;
    QString m_theme = QStringLiteral("dark");
    QString m_language = QStringLiteral("fr");
    bool m_isOnline = true;
    QString m_syncStatus = QStringLiteral("idle");
    int m_pendingSyncCount = 0;
    QString m_lastSyncedAt;
    QStringList m_lastSyncErrors;
};

} // namespace hestal
