#pragma once
#include <QHash>
#include <QString>
#include <optional>

namespace hestal {

// Per-user protected storage for the access token. Every failure behaves as "absent":
// a read gives nothing, a write or removal is dropped. There is never a clear-text fallback.
class SecretStore {
public:
    virtual ~SecretStore() = default;
    virtual bool available() const = 0;
    virtual std::optional<QString> read(const QString &key) = 0;
    virtual void write(const QString &key, const QString &value) = 0;
    virtual void remove(const QString &key) = 0;
};

// No secret store: reads give nothing, writes do nothing.
class NullSecretStore final : public SecretStore {
public:
    bool available() const override { return false; }
    std::optional<QString> read(const QString &) override { return std::nullopt; }
    void write(const QString &, const QString &) override {}
    void remove(const QString &) override {}
};

// In-memory store for tests.
class MemorySecretStore final : public SecretStore {
public:
    bool available() const override { return true; }
    std::optional<QString> read(const QString &key) override
    {
        auto it = m_values.find(key);
        return it == m_values.end() ? std::nullopt : std::optional<QString>(*it);
    }
    void write(const QString &key, const QString &value) override { m_values.insert(key, value); }
    void remove(const QString &key) override { m_values.remove(key); }
    const QHash<QString, QString> &values() const { return m_values; }

private:
    QHash<QString, QString> m_values;
};

// The platform keyring through QtKeychain (Credential Manager on Windows, Secret Service on
// Linux). The first operation that finds no keyring switches the store to "absent" for the
// life of the process, so a headless machine does not wait on every call.
class KeychainSecretStore final : public SecretStore {
public:
    explicit KeychainSecretStore(QString service, int timeoutMs = 3000);
    bool available() const override { return m_available; }
    std::optional<QString> read(const QString &key) override;
    void write(const QString &key, const QString &value) override;
    void remove(const QString &key) override;

private:
    QString m_service;
    int m_timeoutMs;
    bool m_available = true;
};

} // namespace hestal
