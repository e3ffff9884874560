// Dates and times in the three interface languages, from dates and from stored text.
#include "ui/kit/DateFormats.h"

#include "UiFixture.h" // runs the suite in UTC

#include <QTest>

using hestal::ui::DateFormats;

// Declaring the metatype lets the English enum be used as a QTest column and read with QFETCH.
Q_DECLARE_METATYPE(hestal::ui::DateFormats::English)

class TestDateFormats : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void dates_data();
    void dates();
    void storedText_data();
    void storedText();
};

// The English choice matters only for "en". French keeps French forms there, while British gives
// English month names; "ar" rows use either choice and get the same names. An unknown language
// falls back to French even with British chosen. An invalid date gives a dash for both forms.
void TestDateFormats::dates_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<DateFormats::English>("english");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("shortText");
    QTest::addColumn<QString>("longText");

    const auto fr = DateFormats::English::French, gb = DateFormats::English::British;
    const QDate jan5(2025, 1, 5), feb14(2024, 2, 14), aug1(2025, 8, 1), dec31(2023, 12, 31);
    // French short months are abbreviated with a dot ("janv.", "févr.") but "août" stays whole, so
    // both forms match. British short months take no dot.
    QTest::newRow("fr january") << "fr" << fr << jan5 << "05 janv. 2025"
                                << "05 janvier 2025";
    QTest::newRow("fr february") << "fr" << fr << feb14 << "14 févr. 2024"
                                 << "14 février 2024";
    QTest::newRow("fr august") << "fr" << fr << aug1 << "01 août 2025"
                               << "01 août 2025";
    QTest::newRow("en keeps the French form") << "en" << fr << jan5 << "05 janv. 2025"
                                              << "05 janvier 2025";
    QTest::newRow("en british") << "en" << gb << jan5 << "05 Jan 2025"
                                << "05 January 2025";
    QTest::newRow("en british december") << "en" << gb << dec31 << "31 Dec 2023"
                                         << "31 December 2023";
    // Algerian month names, Latin digits.
    QTest::newRow("ar january") << "ar" << fr << jan5 << "05 جانفي 2025"
                                << "05 جانفي 2025";
    QTest::newRow("ar august") << "ar" << gb << aug1 << "01 أوت 2025"
                               << "01 أوت 2025";
    QTest::newRow("unknown language: French") << "de" << gb << jan5 << "05 janv. 2025"
                                              << "05 janvier 2025";
    QTest::newRow("no date") << "fr" << fr << QDate() << "—"
                             << "—";
}

void TestDateFormats::dates()
{
    QFETCH(QString, language);
    QFETCH(DateFormats::English, english);
    QFETCH(QDate, date);
    const DateFormats f(language, english);
    QTEST(f.shortDate(date), "shortText");
    QTEST(f.longDate(date), "longText");
}

// A bare date reads as midnight. The database-style "date time" text is read as written. A Z
// suffix means UTC. An offset is converted to local time, which is UTC here: 01:30 at +02:00
// becomes 23:30 on the 7th. Text in another layout, or an impossible day such as 30 February,
// gives a dash for both date and time.
void TestDateFormats::storedText_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shortText");
    QTest::addColumn<QString>("time");

    QTest::newRow("record date") << "fr"
                                 << "2025-03-07"
                                 << "07 mars 2025"
                                 << "00:00";
    QTest::newRow("database default time") << "fr"
                                           << "2025-03-07 23:59:30"
                                           << "07 mars 2025"
                                           << "23:59";
    QTest::newRow("iso with Z") << "fr"
                                << "2025-03-07T08:05:09.123Z"
                                << "07 mars 2025"
                                << "08:05";
    // Another zone is read as such and shown in local time (UTC here): the day moves.
    QTest::newRow("iso with offset") << "fr"
                                     << "2025-03-08T01:30:00+02:00"
                                     << "07 mars 2025"
                                     << "23:30";
    QTest::newRow("ar time") << "ar"
                             << "2025-03-07T14:05:00.000Z"
                             << "07 مارس 2025"
                             << "14:05";
    QTest::newRow("empty") << "fr"
                           << ""
                           << "—"
                           << "—";
    QTest::newRow("unreadable") << "fr"
                                << "07/03/2025"
                                << "—"
                                << "—";
    QTest::newRow("impossible day") << "fr"
                                    << "2025-02-30"
                                    << "—"
                                    << "—";
}

void TestDateFormats::storedText()
{
    QFETCH(QString, language);
    QFETCH(QString, stored);
    // Built from the language alone, so the English choice takes its default. No row here uses
    // "en", so that choice does not affect these results.
    const DateFormats f(language);
    QTEST(f.shortDate(stored), "shortText");
    QTEST(f.time(stored), "time");
}

QTEST_MAIN(TestDateFormats)
#include "tst_date_formats.moc"
