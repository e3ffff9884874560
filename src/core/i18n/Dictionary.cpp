/*
 * Loads one TranslationTable per language and resolves every text through a French fallback chain.
 * load() reads the tables in languages() order and fails as a whole on any bad file, builtIn()
 * keeps one shared instance read from the resources, and lookup() is the single place a key is
 * resolved. text(), list() and plural() only reshape what lookup() returns, so the fallback and
 * the missing-key log apply to all of them. Plural forms are JSON objects keyed by category:
 * pluralCategory() picks the category, and plural() falls back to the "other" form.
 */
#include "core/i18n/Dictionary.h"

#include "core/util/Error.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QtDebug>

namespace hestal {

const QStringList &Dictionary::languages()
{
    static const QStringList codes{QLatin1String(kFrench), QLatin1String(kEnglish), QLatin1String(kArabic)};
    return codes;
}

Dictionary::Dictionary(QHash<QString, TranslationTable> tables) : m_tables(std::move(tables)) {}

Dictionary Dictionary::load(const QString &directory)
{
    QHash<QString, TranslationTable> tables;
    for (const QString &language : languages()) {
        // Example: directory ":/i18n/data" and language "en" give ":/i18n/data/en.json"; QFile
        // accepts the '/' separator for resource paths and on every platform.
        const QString path = directory + QLatin1Char('/') + language + QStringLiteral(".json");
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw Error(QStringLiteral("dictionary: cannot read %1").arg(path));
        // The table's own message gets the file path appended. Any missing or malformed file
        // aborts the whole load, so a partial dictionary is never returned.
        try {
            tables.insert(language, TranslationTable::fromJson(file.readAll()));
        } catch (const Error &e) {
            throw Error(QStringLiteral("%1 (%2)").arg(e.message(), path));
        }
    }
    return Dictionary(std::move(tables));
}

const Dictionary &Dictionary::builtIn()
{
    // Read on the first call only. If load() throws, the static stays uninitialised and the next
    // call tries again.
    static const Dictionary dictionary = load(QLatin1String(kResourceDir));
    return dictionary;
}

QString Dictionary::effectiveLanguage(const QString &language)
{
    return language.isEmpty() ? QString::fromLatin1(kFrench) : language;
}

QString Dictionary::direction(const QString &language)
{
    return language == QLatin1String(kArabic) ? QStringLiteral("rtl") : QStringLiteral("ltr");
}

const TranslationTable &Dictionary::table(const QString &language) const
{
    // An unknown code reads French. If even French is absent, as in a Dictionary built from other
    // tables, the shared empty table answers, and every lookup then logs and returns the key
    // itself.
    auto it = m_tables.constFind(language);
    if (it == m_tables.constEnd())
        it = m_tables.constFind(QLatin1String(kFrench));
    return it == m_tables.constEnd() ? m_empty : *it;
}

QJsonValue Dictionary::lookup(const QString &key, const QString &language) const
{
    const QString lang = effectiveLanguage(language);
    const TranslationTable &own = table(lang);
    if (own.contains(key))
        return own.value(key);
    // Never an error: the screen shows French, or at worst the key, and the log says which.
    qWarning().noquote() << QStringLiteral("Missing translation key: %1 for language: %2").arg(key, lang);
    // Example: a key missing from "ar" is logged, then answered with the French value, or with
    // QJsonValue(key) when French lacks it too.
    const TranslationTable &french = table(QLatin1String(kFrench));
    return french.contains(key) ? french.value(key) : QJsonValue(key);
}

namespace {
// A key with plural forms read without a count shows its general form.
QJsonValue withoutCount(const QJsonValue &value)
{
    // Loaded tables always carry "other" in their plural objects, since TranslationTable refuses
    // forms without it.
    return value.isObject() ? value.toObject().value(QLatin1String("other")) : value;
}

QString joined(const QJsonValue &looked)
{
    const QJsonValue value = withoutCount(looked);
    if (!value.isArray())
        return value.toString();
    QStringList items;
    for (const QJsonValue &item : value.toArray())
        items << item.toString();
    return items.join(QStringLiteral(", "));
}
} // namespace

QString Dictionary::pluralCategory(const QString &language, qint64 n)
{
    // A negative count takes the category of its absolute value: -2 in Arabic is "two".
    const qint64 count = n < 0 ? -n : n;
    if (language == QLatin1String(kArabic)) {
        // 0, 1 and 2 are tested on the whole count before the last two digits are, so 101 and 102
        // fall through to "other". Examples: 103 gives tail 3, "few"; 111 gives tail 11, "many";
        // 100 gives tail 0, "other".
        const qint64 tail = count % 100;
        if (count == 0)
            return QStringLiteral("zero");
        if (count == 1)
            return QStringLiteral("one");
        if (count == 2)
            return QStringLiteral("two");
        if (tail >= 3 && tail <= 10)
            return QStringLiteral("few");
        if (tail >= 11)
            return QStringLiteral("many");
        return QStringLiteral("other");
    }
    if (language == QLatin1String(kEnglish))
        return count == 1 ? QStringLiteral("one") : QStringLiteral("other");
    // French and every code without a rule of its own: 0 and 1 are "one", 2 and up are "other".
    return count <= 1 ? QStringLiteral("one") : QStringLiteral("other");
}

QString Dictionary::plural(const QString &key, qint64 n, const QString &language) const
{
    const QJsonValue value = lookup(key, language);
    if (!value.isObject())
        return joined(value);
    const QJsonObject forms = value.toObject();
    const QString lang = effectiveLanguage(language);
    // A form read from the French fallback table follows the French rule.
    const QString rulesOf =
        hasLanguage(lang) && table(lang).contains(key) ? lang : QString::fromLatin1(kFrench);
    const QJsonValue form = forms.value(pluralCategory(rulesOf, n));
    // A category the object lacks, or a form that is not a string, falls back to "other".
    return (form.isString() ? form : forms.value(QLatin1String("other"))).toString();
}

bool Dictionary::hasForms(const QString &key, const QString &language) const
{
    const TranslationTable &own = table(effectiveLanguage(language));
    // Only the language's own table is read, with no French fallback for a missing key: a key that
    // only French carries reports false for a language that has its own table.
    return own.contains(key) && own.value(key).isObject();
}

QString Dictionary::text(const QString &key, const QString &language) const
{
    return joined(lookup(key, language));
}

QStringList Dictionary::list(const QString &key, const QString &language) const
{
    const QJsonValue value = withoutCount(lookup(key, language));
    // A plain text becomes a one-item list; a missing key comes back as a list holding the key
    // itself.
    if (!value.isArray())
        return {value.toString()};
    QStringList items;
    for (const QJsonValue &item : value.toArray())
        items << item.toString();
    return items;
}

} // namespace hestal
