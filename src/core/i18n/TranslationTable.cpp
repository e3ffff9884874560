/*
 * Parses one language's JSON table, checks every value and keeps the keys in file order, which
 * QJsonObject alone would lose. fromJson() first lets QJsonDocument validate the whole text, then
 * scans the raw bytes for top-level member names. Each name is decoded, checked against the ones
 * already seen and has its value's shape checked. toJson() writes the members back one per line in
 * that stored order, in a form fromJson() reads again.
 */
#include "core/i18n/TranslationTable.h"

#include "core/util/Error.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <algorithm>

namespace hestal {

namespace {

// The raw text of each top-level member name, in file order. The document has already been
// validated by QJsonDocument, so tracking nesting and string boundaries is enough: at depth 1 the
// string that follows '{' or ',' is a member name.
QList<QByteArray> memberNameTokens(const QByteArray &json)
{
    QList<QByteArray> names;
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    bool expectName = false;
    qsizetype start = -1;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json.at(i);
        if (inString) {
            // A backslash consumes the next byte, so an escaped quote such as \" never ends the
            // string.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"') {
                inString = false;
                if (start >= 0) {
                    // The token keeps both quotes and any escapes, so decodeName() can hand it
                    // back to the JSON parser unchanged. Example: {"a":"b","c":["d"]} yields the
                    // tokens "a" and "c", quotes included.
                    names.append(json.mid(start, i - start + 1));
                    start = -1;
                }
            }
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            // expectName is cleared by the name itself, so the value string after ':' is never
            // taken as a name.
            if (depth == 1 && expectName) {
                start = i;
                expectName = false;
            }
            break;
        case '{':
        case '[':
            ++depth;
            // Only opening the root object sets expectName; a nested '{' or '[' clears it, so
            // strings inside values are skipped until a ',' at depth 1.
            expectName = depth == 1;
            break;
        case '}':
        case ']':
            --depth;
            break;
        case ',':
            expectName = depth == 1;
            break;
        default:
            break;
        }
    }
    return names;
}

QString decodeName(const QByteArray &token)
{
    return QJsonDocument::fromJson('[' + token + ']').array().at(0).toString();
}

bool isText(const QJsonValue &v)
{
    // A text made only of whitespace counts as empty and is refused.
    return v.isString() && !v.toString().trimmed().isEmpty();
}

// Plural forms of a counted text: named by CLDR categories, each a text, "other" always present.
bool isForms(const QJsonValue &v)
{
    static const QStringList categories{QStringLiteral("zero"), QStringLiteral("one"),
                                        QStringLiteral("two"),  QStringLiteral("few"),
                                        QStringLiteral("many"), QStringLiteral("other")};
    if (!v.isObject())
        return false;
    const QJsonObject forms = v.toObject();
    if (!forms.contains(QLatin1String("other")))
        return false;
    // One unknown category name, or one empty form, rejects the whole object.
    for (auto it = forms.begin(); it != forms.end(); ++it)
        if (!categories.contains(it.key()) || !isText(it.value()))
            return false;
    return true;
}

// Compact JSON of one value, as QJsonDocument writes it.
QByteArray encode(const QJsonValue &value)
{
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    // A scalar cannot be the root of a QJsonDocument, so it is wrapped in a one-item array and the
    // two brackets are cut off: "x" is written as ["x"], which leaves "x" with its quotes.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

} // namespace

TranslationTable TranslationTable::fromJson(const QByteArray &json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        throw Error(QStringLiteral("dictionary: %1 at offset %2").arg(error.errorString()).arg(error.offset));
    if (!doc.isObject())
        throw Error(QStringLiteral("dictionary: the table is not a JSON object"));
    const QJsonObject object = doc.object();

    TranslationTable table;
    QSet<QString> seen;
    for (const QByteArray &token : memberNameTokens(json)) {
        const QString key = decodeName(token);
        if (seen.contains(key))
            throw Error(QStringLiteral("dictionary: duplicate key %1").arg(key));
        seen.insert(key);

        const QJsonValue value = object.value(key);
        bool ok = isText(value) || isForms(value);
        // A list is judged by the list rule alone: an empty list, or one holding an empty or
        // non-text item, fails.
        if (value.isArray()) {
            const QJsonArray list = value.toArray();
            ok = !list.isEmpty() && std::all_of(list.begin(), list.end(), isText);
        }
        if (!ok)
            throw Error(
                QStringLiteral("dictionary: %1 must be a non-empty text, list of texts or plural forms")
                    .arg(key));
        // m_keys keeps the file order for toJson() and keys(); m_values serves the lookups.
        table.m_keys.append(key);
        table.m_values.insert(key, value);
    }
    // A scanner that missed a member would silently drop a key.
    if (table.m_keys.size() != object.size())
        throw Error(QStringLiteral("dictionary: could not read the key order"));
    return table;
}

QByteArray TranslationTable::toJson() const
{
    QByteArray out = "{\n";
    for (qsizetype i = 0; i < m_keys.size(); ++i) {
        const QString &key = m_keys.at(i);
        out += "  " + encode(key) + ": " + encode(m_values.value(key));
        // No comma after the last member, so the output is valid JSON again: two keys give a line
        // ending "," and then one ending in a newline only.
        out += i + 1 < m_keys.size() ? ",\n" : "\n";
    }
    out += "}\n";
    return out;
}

} // namespace hestal
