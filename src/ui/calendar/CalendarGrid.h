#pragma once
// The month or week grid of the calendar, painted (no widget per day or event). Weeks run from
// Monday in every language; in a right-to-left layout Monday is the rightmost column. The month
// grid shows whole weeks, the neighbouring months' leading and trailing days faded, each day with
// at most three entries and "+n"; the week grid lists every event of each day as a card. Today is
// drawn in a filled circle. A click on an entry reports its event; a click elsewhere does nothing.
// objectName: set by the caller ("calGrid").
#include "core/reproduction/CalendarEngine.h"
#include "ui/calendar/CalendarRules.h"

#include <QWidget>
#include <functional>
#include <optional>

namespace hestal::ui {

class CalendarGrid : public QWidget {
    Q_OBJECT
public:
    enum class View { Month, Week };
    static constexpr int kMonthEntries = 3;

    explicit CalendarGrid(QWidget *parent = nullptr);

    void showMonth(int year, int month);
    void showWeek(const QDate &monday);
    void setEvents(calendar::DayEvents events);
    void setToday(const QDate &today);
    // Seven short names from Monday.
    void setDayNames(const QStringList &names);
    // The text of an entry: the type label in the month grid; type label and animal in the week.
    void setLabeller(std::function<QString(const QString &type)> typeLabel);

    [[nodiscard]] View view() const { return m_view; }
    // The days shown, in date order (Monday of the first week first).
    [[nodiscard]] QList<QDate> days() const;
    [[nodiscard]] QRect dayRect(const QDate &day) const;
    // The entries painted for a day, top to bottom ("+2" included in the month grid).
    [[nodiscard]] QStringList entryTexts(const QDate &day) const;
    [[nodiscard]] QRect entryRect(const QDate &day, int index) const;
    [[nodiscard]] std::optional<CalendarEvent> eventAt(const QPoint &pos) const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

Q_SIGNALS:
    void eventClicked(const hestal::CalendarEvent &event);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    [[nodiscard]] int columnOf(const QDate &day) const;
    [[nodiscard]] int rows() const;
    [[nodiscard]] int entryCount(const QDate &day) const;
    [[nodiscard]] bool inShownMonth(const QDate &day) const;

    View m_view = View::Month;
    int m_year = 2000, m_month = 1;
    QDate m_first; // first day shown (a Monday)
    calendar::DayEvents m_events;
    QDate m_today;
    QStringList m_dayNames;
    std::function<QString(const QString &)> m_typeLabel;
};

} // namespace hestal::ui
