// The calendar screen: month grids across month and year boundaries and leap days (whole weeks
// from Monday, events on leading and trailing days), the week grid, navigation, month names and
// column order in the three languages, the kind filter and the side list (its window, its date
// form), the event dialog, APPOINTMENT events, the iCalendar export read back, and the printed
// action list.
#include "FarmFixture.h"
#include "UiFixture.h"
#include "ui/calendar/CalendarActions.h"
#include "ui/calendar/CalendarEventDialog.h"
#include "ui/calendar/CalendarGrid.h"
#include "ui/calendar/CalendarRules.h"
#include "ui/calendar/CalendarScreen.h"
#include "ui/kit/CsvExport.h"
#include "ui/kit/Theme.h"
#include "ui/kit/Tr.h"

#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

using namespace hestal;
using namespace hestal::test;
using ui::CalendarGrid;
using ui::CalendarScreen;

class TestCalendarScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void monthGrid_data();
    void monthGrid();
    void daysAfterTodayKeepTheirBackground();
    void weekGridAndSteps_data();
    void weekGridAndSteps();
    void headingsAndColumns_data();
    void headingsAndColumns();
    void busyDayAndKindFilter();
    void sideListWindowAndDateForm();
    void eventDialog();
    void appointmentsNeverShow();
    void exportReadsBack();
    void printsActionListOfShownPeriod();
};

namespace {
// Now: 2024-03-05 08:15 UTC (the suites run in UTC).
struct Calendar {
    // Members are initialised in declaration order: the fixture, then the farm helper on its
    // database, then the farm, then the cow in that farm, so reordering them breaks construction.
    UiFixture f;
    FarmFixture farm{f.database.db(), f.clock};
    QString farmId = farm.farm(QStringLiteral("Ferme Atlas"));
    QString cow = farm.animal(farmId, QStringLiteral("Alma"));
    std::unique_ptr<ui::MainWindow> window;

    // The window is kept in the struct so the screen lives as long as the test; qWaitFor returns
    // once the screen reports a non-empty farm id, and its timeout result is ignored.
    CalendarScreen *open()
    {
        window = f.window(QStringLiteral("/calendar"));
        auto *screen = window->findChild<CalendarScreen *>(QStringLiteral("calendarScreen"));
        if (screen)
            (void)QTest::qWaitFor([screen] { return screen->farmId().size() > 0; });
        return screen;
    }
};

// An unparsable string gives an invalid QDate.
QDate d(const char *iso)
{
    return QDate::fromString(QLatin1String(iso), Qt::ISODate);
}
} // namespace

void TestCalendarScreen::monthGrid_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<QDate>("firstShown");
    QTest::addColumn<QDate>("lastShown");
    QTest::addColumn<QDate>("eventDay");
    // 1 June 2025 is a Sunday, so the grid begins on Monday 26 May; 30 June is a Monday, so it
    // runs to Sunday 6 July: 42 days, six rows.
    QTest::newRow("starts on a Sunday, event on a leading day")
        << 2025 << 6 << d("2025-05-26") << d("2025-07-06") << d("2025-05-31");
    // 1 Feb 2021 is a Monday and the 28th a Sunday, so no padding: 28 days, four rows.
    QTest::newRow("non-leap February from a Monday: four rows")
        << 2021 << 2 << d("2021-02-01") << d("2021-02-28") << d("2021-02-15");
    // 1 Feb 2024 is a Thursday, which gives a Monday of 29 Jan; the 29th is a Thursday, which
    // carries the grid to Sunday 3 March: 35 days.
    QTest::newRow("leap day") << 2024 << 2 << d("2024-01-29") << d("2024-03-03") << d("2024-02-29");
    // 1 Jan 2027 is a Friday, so the first row starts on Monday 28 Dec 2026 and the event on 31
    // Dec is shown in January.
    QTest::newRow("week holding 1 January, event in the previous year")
        << 2027 << 1 << d("2026-12-28") << d("2027-01-31") << d("2026-12-31");
    // March 2025 runs from Saturday the 1st to Monday the 31st: Monday 24 Feb through Sunday 6
    // April, 42 days.
    QTest::newRow("event on a trailing day across the boundary")
        << 2025 << 3 << d("2025-02-24") << d("2025-04-06") << d("2025-04-03");
}

void TestCalendarScreen::monthGrid()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(QDate, firstShown);
    QFETCH(QDate, lastShown);
    QFETCH(QDate, eventDay);
    Calendar c;
    // A failed insemination gives its own event only.
    c.farm.insemination(c.cow, eventDay.toString(Qt::ISODate), QStringLiteral("échouée"));
    CalendarScreen *screen = c.open();
    QVERIFY(screen);
    screen->showMonth(year, month);
    const QList<QDate> days = screen->grid()->days();
    QCOMPARE(days.first(), firstShown);
    QCOMPARE(days.last(), lastShown);
    // Only whole weeks are shown, each row starting on Monday (ISO day 1).
    QCOMPARE(days.size() % 7, 0);
    QCOMPARE(days.first().dayOfWeek(), 1);
    QCOMPARE(screen->grid()->entryTexts(eventDay), QStringList{QStringLiteral("Insémination")});
    // The day after holds nothing, so a failed insemination predicts no follow-up.
    QCOMPARE(screen->grid()->entryTexts(eventDay.addDays(1)), QStringList());
}

// Today's number is a filled disc; the days drawn after it keep their own background.
void TestCalendarScreen::daysAfterTodayKeepTheirBackground()
{
    Calendar c;
    CalendarScreen *screen = c.open();
    QVERIFY(screen);
    screen->showMonth(2026, 12);
    // Fixes today to 9 December so the check does not depend on the clock.
    screen->grid()->setToday(QDate(2026, 12, 9));
    const QImage image = screen->grid()->grab().toImage();
    const ui::Palette &pal = ui::Theme::current();
    for (const QDate &day : {QDate(2026, 12, 10), QDate(2026, 12, 16), QDate(2026, 12, 31)}) {
        const QRect cell = screen->grid()->dayRect(day);
        // Weekend days (ISO 6 and 7) use the alternate surface and other days the plain one; the
        // check compares the pixel at each cell's centre.
        const QColor back = day.dayOfWeek() >= 6 ? pal.surfaceAlt : pal.surface;
        // The grabbed image is in device pixels, so the logical centre is scaled by the ratio.
        QCOMPARE(image.pixelColor(cell.center() * image.devicePixelRatio()), back);
    }
}

void TestCalendarScreen::weekGridAndSteps_data()
{
    QTest::addColumn<QDate>("shown");
    QTest::addColumn<QDate>("monday");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("nextHeading");
    // 1 Jan 2027 is a Friday, so its week's Monday is 28 Dec and the next step lands on 4 Jan.
    QTest::newRow("week holding 1 January")
        << d("2027-01-01") << d("2026-12-28") << QStringLiteral("Semaine du 28 Décembre")
        << QStringLiteral("Semaine du 4 Janvier");
    QTest::newRow("week holding a leap day")
        << d("2024-02-29") << d("2024-02-26") << QStringLiteral("Semaine du 26 Février")
        << QStringLiteral("Semaine du 4 Mars");
    // ISO Sunday is day 7, so 10 March 2024 belongs to the week of Monday 4 March.
    QTest::newRow("Sunday belongs to the week before")
        << d("2024-03-10") << d("2024-03-04") << QStringLiteral("Semaine du 4 Mars")
        << QStringLiteral("Semaine du 11 Mars");
}

void TestCalendarScreen::weekGridAndSteps()
{
    QFETCH(QDate, shown);
    QFETCH(QDate, monday);
    QFETCH(QString, heading);
    QFETCH(QString, nextHeading);
    Calendar c;
    CalendarScreen *screen = c.open();
    QVERIFY(screen);
    screen->showWeek(shown);
    QCOMPARE(screen->grid()->view(), CalendarGrid::View::Week);
    QCOMPARE(screen->grid()->days().size(), 7);
    QCOMPARE(screen->grid()->days().first(), monday);
    QCOMPARE(screen->heading(), heading);
    FIND(QPushButton, next, screen, QStringLiteral("calNext"));
    QTest::mouseClick(next, Qt::LeftButton);
    QCOMPARE(screen->heading(), nextHeading);
    FIND(QPushButton, today, screen, QStringLiteral("calToday"));
    QTest::mouseClick(today, Qt::LeftButton);
    // Today, Tuesday 5 March 2024, lies in the week of Monday 4 March; week view stays active.
    QCOMPARE(screen->grid()->days().first(), d("2024-03-04")); // the view is kept
}

void TestCalendarScreen::headingsAndColumns_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("january");
    QTest::addColumn<QString>("december");
    QTest::addColumn<bool>("mondayOnTheRight");
    QTest::newRow("French") << QStringLiteral("fr") << QStringLiteral("Janvier 2025")
                            << QStringLiteral("Décembre 2024") << false;
    QTest::newRow("English") << QStringLiteral("en") << QStringLiteral("January 2025")
                             << QStringLiteral("December 2024") << false;
    QTest::newRow("Arabic, right to left")
        << QStringLiteral("ar") << QStringLiteral("جانفي 2025") << QStringLiteral("ديسمبر 2024") << true;
}

void TestCalendarScreen::headingsAndColumns()
{
    QFETCH(QString, language);
    QFETCH(QString, january);
    QFETCH(QString, december);
    QFETCH(bool, mondayOnTheRight);
    Calendar c;
    CalendarScreen *screen = c.open();
    QVERIFY(screen);
    // The language changes after the screen is open, so the heading follows the live setting.
    c.f.lang.setLanguage(language);
    screen->showMonth(2025, 1);
    QCOMPARE(screen->heading(), january);
    // Back from January: December of the year before.
    FIND(QPushButton, prev, screen, QStringLiteral("calPrev"));
    QTest::mouseClick(prev, Qt::LeftButton);
    QCOMPARE(screen->heading(), december);
    // Weeks start on Monday in every language; in Arabic Monday is the rightmost column.
    CalendarGrid *grid = screen->grid();
    const QDate monday = grid->days().first();
    QCOMPARE(monday.dayOfWeek(), 1);
    const int mondayX = grid->dayRect(monday).center().x();
    const int sundayX = grid->dayRect(monday.addDays(6)).center().x();
    QCOMPARE(mondayX > sundayX, mondayOnTheRight);
    c.f.lang.setLanguage(QStringLiteral("fr"));
}

void TestCalendarScreen::busyDayAndKindFilter()
{
    Calendar c;
    // Five inseminations on 2024-03-12 (pending: each also predicts a heat on 04-02).
    for (int i = 0; i < 5; ++i)
        c.farm.insemination(c.farm.animal(c.farmId, QStringLiteral("V%1").arg(i)),
                            QStringLiteral("2024-03-12"), QStringLiteral("en_attente"));
    CalendarScreen *screen = c.open();
    QVERIFY(screen);
    screen->showMonth(2024, 3);
    const QStringList month = screen->grid()->entryTexts(d("2024-03-12"));
    // A month cell shows three entries and folds the other two into "+2" (5 = 3 + 2); the week
    // view below shows all five.
    QCOMPARE(month, (QStringList{QStringLiteral("Insémination"), QStringLiteral("Insémination"),
                                 QStringLiteral("Insémination"), QStringLiteral("+2")}));
    screen->showWeek(d("2024-03-12"));
    QCOMPARE(screen->grid()->entryTexts(d("2024-03-12")).size(), 5);

    // The HEAT filter hides the 12 March inseminations; the predicted heats show on 2 April.
    screen->setKind(QStringLiteral("HEAT"));
    QVERIFY(screen->grid()->entryTexts(d("2024-03-12")).isEmpty());
    screen->showMonth(2024, 4);
    QCOMPARE(screen->grid()->entryTexts(d("2024-04-02")),
             (QStringList{QStringLiteral("Détection Chaleur"), QStringLiteral("Détection Chaleur"),
                          QStringLiteral("Détection Chaleur"), QStringLiteral("+2")}));
    // The side list keeps every kind.
    QStringList kinds;
    for (const CalendarEvent &e : screen->upcomingEvents())
        kinds << e.type;
    QVERIFY(kinds.contains(QStringLiteral("INSEMINATION")));
    QVERIFY(kinds.contains(QStringLiteral("HEAT")));
}

void TestCalendarScreen::sideListWindowAndDateForm()
{
    Calendar c;
    // Failed inseminations: one event each, on their day.
    for (const char *day : {"2024-03-04", "2024-03-05", "2024-05-04", "2024-05-05"})
        c.farm.insemination(c.cow, QLatin1String(day), QStringLiteral("échouée"));
    CalendarScreen *screen = c.open();
    QVERIFY(screen);
    QStringList days;
    // Each event is placed on its day in UTC, as the suites run.
    for (const CalendarEvent &e : screen->upcomingEvents())
        days << ui::calendar::eventDay(e, QTimeZone::utc()).toString(Qt::ISODate);
    // From today 00:00 to today + 60 days 00:00, both included; yesterday and day 61 left out.
    QCOMPARE(days, (QStringList{QStringLiteral("2024-03-05"), QStringLiteral("2024-05-04")}));
    FIND(QListWidget, list, screen, QStringLiteral("calUpcomingList"));
    QCOMPARE(list->count(), 2);
    // The day as the interface language writes it (day first), not month first.
    QCOMPARE(list->item(1)->text(), QStringLiteral("Alma\n04 mai 2024 · Insémination"));
    c.f.lang.setLanguage(QStringLiteral("en"));
    // Switching language rewrites the existing item without reopening the screen.
    QCOMPARE(list->item(1)->text(), QStringLiteral("Alma\n04 May 2024 · Insemination"));
    c.f.lang.setLanguage(QStringLiteral("fr"));
}

void TestCalendarScreen::eventDialog()
{
    Calendar c;
    const QString ins =
        c.farm.insemination(c.cow, QStringLiteral("2024-03-01"), QStringLiteral("en_attente"));
    CalendarScreen *screen = c.open();
    QVERIFY(screen);
    screen->showMonth(2024, 3);
    // The predicted pregnancy check, 45 days on: 2024-04-15 (a trailing day is not needed here).
    screen->showMonth(2024, 4);
    CalendarGrid *grid = screen->grid();
    QCOMPARE(grid->entryTexts(d("2024-04-15")), QStringList{QStringLiteral("Contrôle Gestation")});
    // Clicks the centre of the first entry drawn on that day.
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->entryRect(d("2024-04-15"), 0).center());
    ui::CalendarEventDialog *dialog = screen->eventDialog();
    QVERIFY(dialog);
    // A missing label yields "<missing>", so the comparison fails with a readable value instead of
    // dereferencing null.
    const auto text = [dialog](const QString &name) {
        auto *l = dialog->findChild<QLabel *>(name);
        return l ? l->text() : QStringLiteral("<missing>");
    };
    QCOMPARE(text(QStringLiteral("calEventTitle")), QStringLiteral("Diag. Gestation: Alma"));
    QCOMPARE(text(QStringLiteral("calEventDate")), QStringLiteral("15 avr. 2024"));
    QCOMPARE(text(QStringLiteral("calEventType")), QStringLiteral("Contrôle Gestation"));
    // Detail rows are numbered in order, key and value under matching suffixes.
    QCOMPARE(text(QStringLiteral("calDetailKey_0")), QStringLiteral("PredictedFrom"));
    QCOMPARE(text(QStringLiteral("calDetailValue_0")), ins);
    QCOMPARE(text(QStringLiteral("calDetailKey_1")), QStringLiteral("IsPrediction"));
    QCOMPARE(text(QStringLiteral("calDetailValue_1")), QStringLiteral("true"));
    // A click on a day without an entry opens nothing new.
    dialog->close();
    // Closing schedules the dialog's deletion; deferred deletes must run before eventDialog() can
    // report none.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!screen->eventDialog());
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->dayRect(d("2024-04-16")).center());
    QVERIFY(!screen->eventDialog());
}

void TestCalendarScreen::appointmentsNeverShow()
{
    CalendarEvent appointment;
    appointment.type = QStringLiteral("APPOINTMENT");
    appointment.startMs = QDateTime(d("2024-03-06"), QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch();
    CalendarEvent heat = appointment;
    heat.type = QStringLiteral("HEAT");
    const QList<CalendarEvent> events{appointment, heat};
    // shown drops APPOINTMENT events, so two events leave one; byDay and upcoming below likewise
    // never return the appointment, even when filtering by its own kind.
    QCOMPARE(ui::calendar::shown(events).size(), 1);
    QCOMPARE(
        ui::calendar::byDay(events, QStringLiteral("ALL"), QTimeZone::utc()).value(d("2024-03-06")).size(),
        1);
    QCOMPARE(ui::calendar::byDay(events, QStringLiteral("APPOINTMENT"), QTimeZone::utc()).size(), 0);
    QCOMPARE(ui::calendar::upcoming(events, d("2024-03-05"), QTimeZone::utc()).size(), 1);
}

void TestCalendarScreen::exportReadsBack()
{
    Calendar c;
    c.farm.insemination(c.cow, QStringLiteral("2024-03-01"), QStringLiteral("réussie"));
    // The name carries a comma and a semicolon, which iCalendar text values escape with a
    // backslash; the loop below undoes that.
    c.f.database.db().execute(
        QStringLiteral("UPDATE animals SET name = 'Alma, la grande; n°1' WHERE id = ?1"), {c.cow});
    CalendarScreen *screen = c.open();
    QVERIFY(screen);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("farm.ics"));
    ui::SaveDialogHook save(path);
    QVERIFY(screen->exportIcs());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray raw = file.readAll();
    // Content lines end with CRLF; folded lines continue with CRLF + one space.
    QVERIFY(!raw.contains("\r\n\r\n"));
    // Unfolding removes each CRLF followed by one space before the text is split into lines.
    const QString text = QString::fromUtf8(QByteArray(raw).replace("\r\n ", ""));
    QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(lines.first(), QStringLiteral("BEGIN:VCALENDAR"));
    QCOMPARE(lines.last(), QStringLiteral("END:VCALENDAR"));
    QVERIFY(lines.contains(QStringLiteral("VERSION:2.0")));
    QVERIFY(std::any_of(lines.begin(), lines.end(),
                        [](const QString &l) { return l.startsWith(QLatin1String("PRODID:")); }));
    // One VEVENT per event, each dated on its day, its summary the event's title unescaped.
    QMap<QString, QString> summaryByDay;
    QString start;
    int events = 0;
    for (const QString &line : std::as_const(lines)) {
        if (line == QLatin1String("BEGIN:VEVENT"))
            ++events;
        if (line.startsWith(QLatin1String("DTSTART;VALUE=DATE:")))
            start = line.section(QLatin1Char(':'), 1);
        if (line.startsWith(QLatin1String("SUMMARY:"))) {
            // Skips the 8 characters of "SUMMARY:".
            QString value = line.mid(8);
            value.replace(QLatin1String("\\,"), QLatin1String(","))
                .replace(QLatin1String("\\;"), QLatin1String(";"));
            // Keys on the last DTSTART seen, which relies on each event's DTSTART coming before
            // its SUMMARY.
            summaryByDay.insert(start, value);
        }
    }
    QCOMPARE(events, screen->events().size());
    QCOMPARE(events, 3); // done, dry-off, calving
    QCOMPARE(summaryByDay.value(QStringLiteral("20240301")), QStringLiteral("IA: Alma, la grande; n°1"));
    // 6 December 2024 is 280 days after 1 March 2024.
    QCOMPARE(summaryByDay.value(QStringLiteral("20241206")),
             QStringLiteral("Vêlage Prévu: Alma, la grande; n°1"));
}

void TestCalendarScreen::printsActionListOfShownPeriod()
{
    Calendar c;
    c.farm.insemination(c.cow, QStringLiteral("2024-03-01"), QStringLiteral("en_attente"));
    c.farm.insemination(c.farm.animal(c.farmId, QStringLiteral("Bella")), QStringLiteral("2024-03-22"),
                        QStringLiteral("en_attente"));
    CalendarScreen *screen = c.open();
    QVERIFY(screen);
    screen->showMonth(2024, 3);
    // The shown month: both inseminations and Alma's return to heat on 03-22; nothing of April.
    ui::Tr tr(c.f.lang, nullptr);
    // The period is the range the month view shows.
    const auto [from, to] = screen->period();
    const QList<ui::ActionDay> days =
        ui::actionList(screen->events(), QStringLiteral("ALL"), from, to, QTimeZone::utc(), tr);
    // Only two days hold events: 1 March and 22 March, which is 21 days after Alma's insemination.
    QCOMPARE(days.size(), 2);
    QCOMPARE(days.at(0).heading, QStringLiteral("01 mars 2024"));
    QCOMPARE(days.at(0).lines, QStringList{QStringLiteral("01 mars 2024 — Alma — Insémination — IA: Alma")});
    // Lines on the same day are ordered Alma's heat before Bella's insemination.
    QCOMPARE(days.at(1).lines,
             (QStringList{QStringLiteral("22 mars 2024 — Alma — Détection Chaleur — Retour Chaleur?: Alma"),
                          QStringLiteral("22 mars 2024 — Bella — Insémination — IA: Bella")}));
    c.f.lang.setLanguage(QStringLiteral("ar"));
    // In Arabic the printable HTML opens right to left.
    QVERIFY(
        ui::actionListHtml(QStringLiteral("T"), days, tr).startsWith(QStringLiteral("<html dir=\"rtl\">")));
    c.f.lang.setLanguage(QStringLiteral("fr"));

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("actions.pdf"));
    // The hook sends the print to this PDF file in place of a printer dialog.
    ui::PrintHook hook(pdf);
    QVERIFY(screen->printActions());
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // A PDF starts with "%PDF-"; the size check asks for more than a bare header.
    QVERIFY(file.read(5) == "%PDF-");
    QVERIFY(file.size() > 1000);
}

QTEST_MAIN(TestCalendarScreen)
#include "tst_calendar_screen.moc"
