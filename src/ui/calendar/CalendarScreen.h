#pragma once
// The reproduction calendar of one farm: a month or week grid (weeks from Monday, today
// highlighted), a kind filter for the grids, the coming 60 days on the side (every kind), an
// event dialog, an iCalendar export of the farm's events and a printable action list of the shown
// period. It only reads.
// objectNames: "calendarScreen"; "calFarm", "calView" (chips "choiceChip_month",
// "choiceChip_week"), "calExport", "calPrint", "calStatus"; "calKinds" (a chip per kind);
// "calPrev", "calHeading", "calNext", "calToday"; "calGrid"; "calUpcoming" with
// "calUpcomingList", "calNothingPlanned", "calNoEvents60".
#include "core/reproduction/CalendarEngine.h"
#include "ui/kit/Screen.h"

#include <QDate>
#include <QPointer>

class QComboBox;
class QLabel;
class QListWidget;

namespace hestal::ui {

class CalendarEventDialog;
class CalendarGrid;
class ChoiceChips;
class Tr;
struct UiContext;

class CalendarScreen : public Screen {
    Q_OBJECT
public:
    explicit CalendarScreen(UiContext &ctx, QWidget *parent = nullptr);

    // Reads the farms and the chosen farm's events again.
    void load();
    void chooseFarm(const QString &farmId);
    void showMonth(int year, int month);
    void showWeek(const QDate &monday);
    void step(int direction); // -1 previous, +1 next
    void goToday();
    void setKind(const QString &kind);
    void openEvent(const CalendarEvent &event);
    // Writes the farm's events to an .ics file the user picks.
    bool exportIcs();
    bool printActions();

    [[nodiscard]] const QList<CalendarEvent> &events() const { return m_events; }
    [[nodiscard]] QList<CalendarEvent> upcomingEvents() const;
    [[nodiscard]] QString farmId() const { return m_farmId; }
    [[nodiscard]] QString heading() const;
    [[nodiscard]] CalendarGrid *grid() const { return m_grid; }
    [[nodiscard]] CalendarEventDialog *eventDialog() const;
    // First and last day of the shown period (the month, or the week).
    [[nodiscard]] std::pair<QDate, QDate> period() const;

Q_SIGNALS:
    void loaded();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildHeader(QWidget *top);
    void refreshGrid();
    void refreshUpcoming();
    void refreshTexts();
    [[nodiscard]] QDate today() const;

    UiContext &m_ctx;
    Tr *m_tr = nullptr;
    bool m_loadScheduled = false;
    QString m_farmId;
    QList<CalendarEvent> m_events;
    bool m_week = false;
    int m_year = 0, m_month = 0;
    QDate m_weekStart;
    QString m_kind = QStringLiteral("ALL");
    int m_revision = 0; // bumped whenever m_events changes
    int m_groupedRevision = -1;
    QString m_groupedKind;
    QComboBox *m_farm = nullptr;
    ChoiceChips *m_view = nullptr;
    ChoiceChips *m_kinds = nullptr;
    QLabel *m_heading = nullptr;
    QLabel *m_status = nullptr;
    CalendarGrid *m_grid = nullptr;
    QListWidget *m_upcoming = nullptr;
    QLabel *m_nothing = nullptr;
    QLabel *m_noEvents = nullptr;
    QPointer<CalendarEventDialog> m_dialog;
};

} // namespace hestal::ui
