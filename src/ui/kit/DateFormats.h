#pragma once
// Dates and times as the screens show them, in the interface language: French ("05 janv. 2025"),
// Arabic in its Algerian form (ar_DZ), and English either in the French form (most screens) or
// the British one (screens that ask for it).
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <optional>

namespace hestal::ui {

class DateFormats {
public:
    // What English uses on a screen: the French form or en_GB.
    enum class English { French, British };

    explicit DateFormats(const QString &language, English english = English::French);

    [[nodiscard]] const QLocale &locale() const { return m_locale; }

    // Two-digit day, short month, year: "05 janv. 2025".
    [[nodiscard]] QString shortDate(const QDate &date) const;
    // Two-digit day, full month name, year: "05 janvier 2025".
    [[nodiscard]] QString longDate(const QDate &date) const;
    // Two-digit hours and minutes: "08:05".
    [[nodiscard]] QString time(const QTime &time) const;

    // The same from stored text: a record date "YYYY-MM-DD", a database time
    // "YYYY-MM-DD HH:MM:SS" (UTC) or an ISO time with its zone; times are shown in local time.
    // Empty or unreadable text gives "—".
    [[nodiscard]] QString shortDate(const QString &stored) const;
    [[nodiscard]] QString longDate(const QString &stored) const;
    [[nodiscard]] QString time(const QString &stored) const;

    // The stored text read as a local date and time (record dates: that day at midnight).
    [[nodiscard]] static std::optional<QDateTime> parse(const QString &stored);

private:
    QLocale m_locale;
};

} // namespace hestal::ui
