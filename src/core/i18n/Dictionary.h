#pragma once
#include "core/i18n/TranslationTable.h"

#include <QHash>
#include <QJsonValue>
#include <QString>
#include <QStringList>

namespace hestal {

// The interface texts in French, English and Arabic, and the lookup every screen goes through.
// French is the reference language: an unknown language reads the French table, and a key that
// a table lacks falls back to its French text, or to the key itself.
class Dictionary {
public:
    static constexpr const char *kFrench = "fr";
    static constexpr const char *kEnglish = "en";
    static constexpr const char *kArabic = "ar";
    // Where the built-in tables live in the resources.
    static constexpr const char *kResourceDir = ":/i18n/data";

    // "fr", "en", "ar", in the order the tables are loaded.
    static const QStringList &languages();

    explicit Dictionary(QHash<QString, TranslationTable> tables);

    // Reads <directory>/<language>.json for the three languages; throws hestal::Error when a
    // file is missing or malformed.
    static Dictionary load(const QString &directory);
    // The tables embedded in the program, read on first use.
    static const Dictionary &builtIn();

    // The language a stored code stands for: the code itself, or "fr" when none is set.
    static QString effectiveLanguage(const QString &language);
    // "rtl" for Arabic, "ltr" for every other code.
    static QString direction(const QString &language);

    // The table a lookup in this language reads: its own, or French for a language we do not have.
    const TranslationTable &table(const QString &language) const;
    bool hasLanguage(const QString &language) const { return m_tables.contains(language); }

    // The value of the key in the language (a text, or a list for months and days_short). A key
    // the table lacks is logged as "Missing translation key: <k> for language: <L>" and answered
    // with its French value, or with the key itself. Placeholders such as {n} are left as they are.
    QJsonValue lookup(const QString &key, const QString &language) const;
    // lookup() as a text; a list comes back joined with ", ".
    QString text(const QString &key, const QString &language) const;
    // lookup() as a list; a text comes back as a one-item list.
    QStringList list(const QString &key, const QString &language) const;

    // The plural category of the count n in the language (CLDR cardinal rules): French "one" for
    // 0 and 1, English "one" for 1 only, "other" otherwise; Arabic "zero", "one", "two", "few"
    // (n % 100 in 3..10), "many" (n % 100 in 11..99) or "other". Other codes follow French.
    static QString pluralCategory(const QString &language, qint64 n);
    // The text of the key for the count n: a key that carries plural forms ({"one": …, "other": …})
    // answers the form of n's category, or its "other" form when it lacks that one; a plain text
    // comes back as text() gives it. {n} is left for the caller.
    QString plural(const QString &key, qint64 n, const QString &language) const;
    // Whether the key carries plural forms in the language.
    bool hasForms(const QString &key, const QString &language) const;

private:
    QHash<QString, TranslationTable> m_tables;
    TranslationTable m_empty;
};

} // namespace hestal
