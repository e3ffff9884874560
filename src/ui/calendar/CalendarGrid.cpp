/*
 * Paints a month or week calendar grid and maps clicks back to events. showMonth and showWeek set
 * the view and the first shown day, and every geometry query derives from those. rows() gives the
 * week count, dayRect places a date by its offset from the first day and its weekday column, and
 * entryRect stacks entries inside a day cell. paintEvent and eventAt both go through dayRect,
 * entryCount and entryRect, so what is drawn matches what a click hits. Setters push in the
 * events, today, day names and type labeller, and each one triggers a repaint.
 */
#include "ui/calendar/CalendarGrid.h"

#include "ui/kit/Theme.h"
#include "ui/kit/Tone.h"

#include <QMouseEvent>
#include <QPainter>

namespace hestal::ui {

namespace {
// Pixel sizes: the header row, the space the day number takes above the entries, the entry heights
// in month and week view, and the gap between entries.
constexpr int kHeader = 26;
constexpr int kDayNumber = 24;
constexpr int kMonthEntry = 18;
constexpr int kWeekEntry = 40;
constexpr int kGap = 2;
} // namespace

CalendarGrid::CalendarGrid(QWidget *parent) : QWidget(parent)
{
    setMouseTracking(false);
    // Defaults until setDayNames and setLabeller are called: French day names, and the raw type as
    // its own label.
    setDayNames({QStringLiteral("Lun"), QStringLiteral("Mar"), QStringLiteral("Mer"), QStringLiteral("Jeu"),
                 QStringLiteral("Ven"), QStringLiteral("Sam"), QStringLiteral("Dim")});
    m_typeLabel = [](const QString &type) { return type; };
    // Starts on the system clock's current month.
    showMonth(QDate::currentDate().year(), QDate::currentDate().month());
}

void CalendarGrid::showMonth(int year, int month)
{
    m_view = View::Month;
    m_year = year;
    m_month = month;
    // The grid may begin before the first of the month; inShownMonth mutes those leading and
    // trailing days when painting.
    m_first = calendar::monthSpan(year, month).first;
    // updateGeometry is needed because the row count, and with it the size hints, can change
    // between months and views.
    updateGeometry();
    update();
}

void CalendarGrid::showWeek(const QDate &monday)
{
    m_view = View::Week;
    // Any date given is normalised through calendar::mondayOf, so the week always starts in column
    // order from m_first.
    m_first = calendar::mondayOf(monday);
    updateGeometry();
    update();
}

void CalendarGrid::setEvents(calendar::DayEvents events)
{
    m_events = std::move(events);
    update();
}

void CalendarGrid::setToday(const QDate &today)
{
    m_today = today;
    update();
}

void CalendarGrid::setDayNames(const QStringList &names)
{
    m_dayNames = names;
    // Padded to seven entries so every column has a name; names past the seventh are kept but
    // never drawn.
    while (m_dayNames.size() < 7)
        m_dayNames << QString();
    update();
}

void CalendarGrid::setLabeller(std::function<QString(const QString &)> typeLabel)
{
    m_typeLabel = std::move(typeLabel);
    update();
}

int CalendarGrid::rows() const
{
    return m_view == View::Month ? calendar::monthSpan(m_year, m_month).weeks : 1;
}

QList<QDate> CalendarGrid::days() const
{
    QList<QDate> out;
    for (int i = 0; i < rows() * 7; ++i)
        out << m_first.addDays(i);
    return out;
}

bool CalendarGrid::inShownMonth(const QDate &day) const
{
    return m_view == View::Week || (day.year() == m_year && day.month() == m_month);
}

int CalendarGrid::columnOf(const QDate &day) const
{
    const int monFirst = day.dayOfWeek() - 1;
    // Monday is column 0 in left-to-right layout. Right to left mirrors the columns, e.g. Monday
    // (dayOfWeek 1) goes to column 6 and Sunday to column 0.
    return layoutDirection() == Qt::RightToLeft ? 6 - monFirst : monFirst;
}

QRect CalendarGrid::dayRect(const QDate &day) const
{
    // The row is the number of whole weeks since m_first. Dates outside the shown rows give a null
    // rect, which entryRect returns as empty and eventAt never matches.
    const qint64 index = m_first.daysTo(day);
    if (index < 0 || index >= qint64(rows()) * 7)
        return {};
    const int row = int(index / 7);
    // Each edge is truncated from the fractional cell size, not from the width, so the columns
    // fill the widget without accumulated gaps; with width 700, column 3 spans pixels 300 to 399.
    const double w = width() / 7.0;
    const double h = double(height() - kHeader) / rows();
    const int col = columnOf(day);
    return QRect(QPoint(int(col * w), kHeader + int(row * h)),
                 QPoint(int((col + 1) * w) - 1, kHeader + int((row + 1) * h) - 1));
}

int CalendarGrid::entryCount(const QDate &day) const
{
    const int n = int(m_events.value(day).size());
    // Month cells show at most kMonthEntries events; week cells show all of them, even when they
    // overflow the cell.
    return m_view == View::Month ? std::min(n, kMonthEntries) : n;
}

QStringList CalendarGrid::entryTexts(const QDate &day) const
{
    QStringList out;
    const QList<CalendarEvent> events = m_events.value(day);
    for (int i = 0; i < entryCount(day); ++i) {
        const CalendarEvent &e = events.at(i);
        out << (m_view == View::Month ? m_typeLabel(e.type)
                                      : m_typeLabel(e.type) + QLatin1Char('\n') + e.animalName);
    }
    // Past the cap, one extra "+N" text counts the hidden events, e.g. two more events than the
    // cap give "+2". It takes the next entry slot but has no event behind it.
    if (m_view == View::Month && events.size() > kMonthEntries)
        out << QStringLiteral("+%1").arg(events.size() - kMonthEntries);
    return out;
}

QRect CalendarGrid::entryRect(const QDate &day, int index) const
{
    const QRect cell = dayRect(day);
    if (cell.isNull())
        return {};
    const int step = m_view == View::Month ? kMonthEntry : kWeekEntry;
    // Entries stack below the day number at intervals of step plus kGap and are inset 3 pixels on
    // each side; index kMonthEntries is the "+N" slot.
    return QRect(cell.left() + 3, cell.top() + kDayNumber + index * (step + kGap), cell.width() - 6, step);
}

std::optional<CalendarEvent> CalendarGrid::eventAt(const QPoint &pos) const
{
    for (const QDate &day : days()) {
        if (!dayRect(day).contains(pos))
            continue;
        const QList<CalendarEvent> events = m_events.value(day);
        // Only indices below entryCount are hit-tested, so the "+N" line is never clickable.
        for (int i = 0; i < entryCount(day); ++i)
            if (entryRect(day, i).contains(pos))
                return events.at(i);
    }
    return std::nullopt;
}

QSize CalendarGrid::sizeHint() const
{
    // The month height grows by 100 pixels per week row; the week view has a fixed height.
    return {700, m_view == View::Month ? kHeader + rows() * 100 : 360};
}

QSize CalendarGrid::minimumSizeHint() const
{
    // A minimum month row fits the day number, a full stack of capped entries and 20 spare pixels.
    return {420, m_view == View::Month
                     ? kHeader + rows() * (kDayNumber + kMonthEntries * (kMonthEntry + kGap) + 20)
                     : 240};
}

void CalendarGrid::paintEvent(QPaintEvent *)
{
    const Palette &p = Theme::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), p.surface);
    QFont small = font();
    small.setPixelSize(11);
    QFont bold = font();
    bold.setBold(true);

    // Column heads: the day names (and, in the week grid, the day numbers).
    painter.setFont(bold);
    for (int i = 0; i < 7; ++i) {
        const QDate day = m_first.addDays(i);
        const QRect cell = dayRect(day);
        const QRect head(cell.left(), 0, cell.width(), kHeader);
        QString text = m_dayNames.value(i);
        if (m_view == View::Week)
            text += QStringLiteral(" %1").arg(day.day());
        // In the week view, today's column head is drawn in the accent ink.
        painter.setPen(m_view == View::Week && day == m_today ? p.accentInk : p.muted);
        painter.drawText(head, Qt::AlignCenter, text);
    }

    for (const QDate &day : days()) {
        const QRect cell = dayRect(day);
        const bool weekend = day.dayOfWeek() >= 6;
        // Saturday and Sunday (dayOfWeek 6 and 7) use the alternate surface.
        painter.fillRect(cell, weekend ? p.surfaceAlt : p.surface);
        painter.setPen(p.border);
        // The outline only: the brush may still hold the colour of today's number.
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(cell.adjusted(0, 0, -1, -1));
        if (m_view == View::Month) {
            const QRect number(cell.left() + 4, cell.top() + 2, 20, 20);
            painter.setFont(small);
            // Today's number sits on an accent disc; the brush set here is why the outline step
            // above clears the brush first.
            if (day == m_today) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(p.accent);
                painter.drawEllipse(number);
                painter.setPen(p.accentText);
            } else {
                painter.setPen(inShownMonth(day) ? p.text : p.muted);
            }
            painter.drawText(number, Qt::AlignCenter, QString::number(day.day()));
        }
        const QList<CalendarEvent> events = m_events.value(day);
        const QStringList texts = entryTexts(day);
        painter.setFont(small);
        for (int i = 0; i < texts.size(); ++i) {
            const QRect r = entryRect(day, i);
            // Texts past entryCount are the "+N" line, drawn as plain muted text with no pill.
            if (i >= entryCount(day)) {
                painter.setPen(p.muted);
                painter.drawText(r, Qt::AlignLeading | Qt::AlignVCenter, texts.at(i));
                continue;
            }
            const QColor color = calendar::kindColor(events.at(i).type);
            // Ink contrast is judged against the entry colour blended at 0.12 over this cell's own
            // background, weekend or not.
            const QColor ink = readableOn(color, blend(color, 0.12, weekend ? p.surfaceAlt : p.surface));
            painter.setPen(Qt::NoPen);
            // Days outside the shown month get a fainter fill and muted text.
            painter.setBrush(tint(color, inShownMonth(day) ? 0.12 : 0.06));
            painter.drawRoundedRect(r, 4, 4);
            painter.setPen(inShownMonth(day) ? ink : p.muted);
            // Only the first line is elided to the pill width; in the week view the animal name
            // follows unelided on a second line.
            painter.drawText(r.adjusted(4, 0, -4, 0), Qt::AlignLeading | Qt::AlignVCenter,
                             painter.fontMetrics().elidedText(texts.at(i).section(QLatin1Char('\n'), 0, 0),
                                                              Qt::ElideRight, r.width() - 8) +
                                 (m_view == View::Week
                                      ? QStringLiteral("\n") + texts.at(i).section(QLatin1Char('\n'), 1)
                                      : QString()));
        }
        // An empty day in the week view shows a dash instead of a blank cell.
        if (m_view == View::Week && texts.isEmpty()) {
            painter.setPen(p.border);
            painter.drawText(cell.adjusted(0, kDayNumber, 0, 0), Qt::AlignHCenter | Qt::AlignTop,
                             QStringLiteral("—"));
        }
    }
}

void CalendarGrid::mouseReleaseEvent(QMouseEvent *event)
{
    // Only a left-button release that lands on an entry emits; the base handler still runs for
    // every release.
    if (event->button() == Qt::LeftButton)
        if (const auto e = eventAt(event->position().toPoint()))
            Q_EMIT eventClicked(*e);
    QWidget::mouseReleaseEvent(event);
}

} // namespace hestal::ui
