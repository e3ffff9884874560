#pragma once
#include <QByteArray>
#include <QHash>
#include <QJsonValue>
#include <QString>
#include <QStringList>

namespace hestal {

// One language's texts: every key in its fixed order, each with a text, (months, days_short) a
// list of texts, or, for a counted text, its plural forms as an object {"one": …, "other": …}. QJsonObject
// sorts its members, so the order is read from the file text itself.
class TranslationTable {
public:
    TranslationTable() = default;

    // Parses a JSON object whose members are non-empty texts or non-empty lists of non-empty
    // texts. Throws hestal::Error on anything else, on a duplicate key or on malformed JSON.
    static TranslationTable fromJson(const QByteArray &json);

    // The table as fromJson() reads it: one member per line, in key order.
    QByteArray toJson() const;

    const QStringList &keys() const { return m_keys; }
    int size() const { return int(m_keys.size()); }
    bool contains(const QString &key) const { return m_values.contains(key); }
    // The text or list of the key; undefined when the table lacks it.
    QJsonValue value(const QString &key) const
    {
        return m_values.value(key, QJsonValue(QJsonValue::Undefined));
    }

private:
    QStringList m_keys;
    QHash<QString, QJsonValue> m_values;
};

} // namespace hestal
