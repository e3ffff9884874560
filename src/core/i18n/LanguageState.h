#pragma once
#include "core/i18n/Dictionary.h"

#include <QObject>
#include <QString>

namespace hestal {

class AppState;

// The interface language as every screen sees it: the `language` field of AppState (so it is
// persisted with the rest of the state), the text direction it implies, and lookups bound to it.
// A change made here or directly on AppState (the settings screen) reaches every listener at once.
class LanguageState : public QObject {
    Q_OBJECT
public:
    explicit LanguageState(AppState &state, const Dictionary &dictionary = Dictionary::builtIn(),
                           QObject *parent = nullptr);

    // The current language code, "fr" when none is stored. A code we have no table for is
    // reported as stored; its lookups read French.
    QString language() const { return m_language; }
    // Same as language(): screens use it to pick their date formats.
    QString locale() const { return m_language; }
    // "rtl" for Arabic, "ltr" otherwise.
    QString direction() const { return Dictionary::direction(m_language); }
    bool isRightToLeft() const { return direction() == QLatin1String("rtl"); }
    Qt::LayoutDirection layoutDirection() const
    {
        return isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    }

    // Stores the code in AppState, which persists it.
    void setLanguage(const QString &language);

    QJsonValue lookup(const QString &key) const { return m_dictionary.lookup(key, m_language); }
    QString text(const QString &key) const { return m_dictionary.text(key, m_language); }
    QStringList list(const QString &key) const { return m_dictionary.list(key, m_language); }
    QString plural(const QString &key, qint64 n) const { return m_dictionary.plural(key, n, m_language); }
    bool hasForms(const QString &key) const { return m_dictionary.hasForms(key, m_language); }
    const Dictionary &dictionary() const { return m_dictionary; }

Q_SIGNALS:
    void languageChanged(const QString &language);
    // Emitted after languageChanged, only when the direction flips.
    void directionChanged(const QString &direction);

private:
    void follow(const QString &stored);

    AppState &m_state;
    const Dictionary &m_dictionary;
    QString m_language;
};

} // namespace hestal
