/*
 * Mirrors AppState's stored language as an effective code and announces its changes. setLanguage()
 * only writes to AppState; the new value returns through AppState::languageChanged into follow(),
 * so changes made directly on AppState take the same path.
 */
#include "core/i18n/LanguageState.h"

#include "core/state/AppState.h"

namespace hestal {

LanguageState::LanguageState(AppState &state, const Dictionary &dictionary, QObject *parent)
    : QObject(parent), m_state(state), m_dictionary(dictionary),
      m_language(Dictionary::effectiveLanguage(state.language()))
{
    connect(&m_state, &AppState::languageChanged, this, &LanguageState::follow);
}

void LanguageState::setLanguage(const QString &language)
{
    m_state.setLanguage(language);
}

void LanguageState::follow(const QString &stored)
{
    const QString language = Dictionary::effectiveLanguage(stored);
    // Clearing the stored code still reads as French: nothing changes for the screens.
    if (language == m_language)
        return;
    // Read before m_language changes so a flip can be detected: "ar" to "en" emits both signals,
    // "fr" to "en" emits only languageChanged.
    const QString oldDirection = direction();
    m_language = language;
    Q_EMIT languageChanged(m_language);
    if (direction() != oldDirection)
        Q_EMIT directionChanged(direction());
}

} // namespace hestal
