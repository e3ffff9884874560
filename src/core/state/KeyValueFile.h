#pragma once
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <optional>

namespace hestal {

// A JSON object kept in one file of the app folder (ruvana.json, the local storage file).
// Loaded on first use; save() writes it atomically, pretty-printed with two-space indentation.
// A missing or unreadable file reads as empty; the file is never deleted by a failed read.
class KeyValueFile {
public:
    explicit KeyValueFile(QString path) : m_path(std::move(path)) {}

    const QString &path() const { return m_path; }
    QJsonValue get(const QString &key);
    bool has(const QString &key);
    void set(const QString &key, const QJsonValue &value);
    bool remove(const QString &key);
    void clear();
    QStringList keys();
    int length();
    void reload();
    // Returns false when the file could not be written.
    bool save();

    static QByteArray toPrettyJson(const QJsonObject &object);

private:
    void ensureLoaded();
    QString m_path;
    QJsonObject m_data;
    bool m_loaded = false;
};

// The app's local key-value storage: text keys to text values, saved on every write.
class LocalStorage {
public:
    explicit LocalStorage(const QString &path) : m_file(path) {}
    virtual ~LocalStorage() = default;
    std::optional<QString> getItem(const QString &key);
    bool setItem(const QString &key, const QString &value);
    bool removeItem(const QString &key);

private:
    KeyValueFile m_file;
};

} // namespace hestal
