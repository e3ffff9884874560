/*
 * Builds the calendar page: a top bar with farm picker, view chips, export and print; kind chips,
 * navigation and the painted grid; and a card with the coming events. load reads the farms and the
 * chosen farm's events into m_events and bumps m_revision. refreshGrid regroups those events by
 * day only when the revision or kind changed, then points the grid at the current month or week.
 * step, goToday, setKind and the view chips end in refreshGrid, while the side list is rebuilt
 * after each load and on each text refresh.
 */
#include "ui/calendar/CalendarScreen.h"

#include "core/db/RecordStore.h"
#include "core/i18n/LanguageState.h"
#include "core/reproduction/ICalendar.h"
#include "core/util/Clock.h"
#include "core/util/Error.h"
#include "ui/calendar/CalendarActions.h"
#include "ui/calendar/CalendarEventDialog.h"
#include "ui/calendar/CalendarGrid.h"
#include "ui/calendar/CalendarRules.h"
#include "ui/kit/Card.h"
#include "ui/kit/ChoiceChips.h"
#include "ui/kit/CsvExport.h"
#include "ui/kit/DateFormats.h"
#include "ui/kit/Icons.h"
#include "ui/kit/Label.h"
#include "ui/kit/TopBar.h"
#include "ui/kit/Tr.h"
#include "ui/shell/UiContext.h"

#include <QComboBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace hestal::ui {

namespace {
// The whole range: the engine keeps every event of the farm.
constexpr qint64 kEndOfTime = 8'640'000'000'000'000LL;
// Items hold their row index into upcomingEvents(), not the event; a click recomputes that list
// and looks the index up again.
constexpr int kEventRole = Qt::UserRole + 1;

// The kind's colour as a dot: the chips double as the legend.
QIcon dot(const QColor &color)
{
    // A 20 by 20 transparent pixmap with a 12 px circle inset 4 px on every side.
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(4, 4, 12, 12));
    return QIcon(pixmap);
}
} // namespace

CalendarScreen::CalendarScreen(UiContext &ctx, QWidget *parent) : Screen(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("calendarScreen"));
    m_tr = new Tr(ctx.lang, this);
    // Starts on the clock's current month and on the Monday of today's week; the grid stays empty
    // until load runs.
    const QDate now = today();
    m_year = now.year();
    m_month = now.month();
    m_weekStart = calendar::mondayOf(now);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *top = new TopBar(*m_tr, QStringLiteral("calendar"), "calendar_title", {}, this);
    buildHeader(top);
    layout->addWidget(top);

    auto *body = new QWidget(this);
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(24, 12, 24, 16);
    row->setSpacing(16);
    auto *main = new QVBoxLayout;
    m_kinds = new ChoiceChips(QStringLiteral("calKinds"), body);
    for (const QString &kind : calendar::filterKinds()) {
        QPushButton *chip = m_kinds->addChip(kind);
        // Each chip keeps its whole label; a narrow window scrolls the row instead.
        chip->setSizePolicy(QSizePolicy::Fixed, chip->sizePolicy().verticalPolicy());
        // The ALL chip gets no dot.
        if (kind != QLatin1String("ALL"))
            chip->setIcon(dot(calendar::kindColor(kind)));
    }
    connect(m_kinds, &ChoiceChips::chosen, this, &CalendarScreen::setKind);
    auto *kindsRow = new QScrollArea(body);
    kindsRow->setObjectName(QStringLiteral("calKindsRow"));
    kindsRow->setFrameShape(QFrame::NoFrame);
    kindsRow->setWidgetResizable(true);
    kindsRow->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    kindsRow->setWidget(m_kinds);
    // The height reserves room for the horizontal scrollbar below the chips.
    kindsRow->setFixedHeight(m_kinds->sizeHint().height() +
                             kindsRow->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2);
    main->addWidget(kindsRow);

    auto *nav = new QHBoxLayout;
    auto *prev = new QPushButton(QStringLiteral("‹"), body);
    prev->setObjectName(QStringLiteral("calPrev"));
    auto *next = new QPushButton(QStringLiteral("›"), body);
    next->setObjectName(QStringLiteral("calNext"));
    m_heading = makeLabel(body, QStringLiteral("calHeading"), QStringLiteral("heading"));
    m_heading->setAlignment(Qt::AlignCenter);
    auto *todayButton = new QPushButton(body);
    todayButton->setObjectName(QStringLiteral("calToday"));
    m_tr->text(todayButton, "cal_today");
    m_tr->toolTip(prev, "cal_previous");
    m_tr->toolTip(next, "cal_next");
    nav->addWidget(prev);
    nav->addWidget(m_heading, 1);
    nav->addWidget(next);
    nav->addWidget(todayButton);
    main->addLayout(nav);
    connect(prev, &QPushButton::clicked, this, [this] { step(-1); });
    connect(next, &QPushButton::clicked, this, [this] { step(+1); });
    connect(todayButton, &QPushButton::clicked, this, &CalendarScreen::goToday);

    m_grid = new CalendarGrid(body);
    m_grid->setObjectName(QStringLiteral("calGrid"));
    // The labeller looks the type's key up through m_tr each time the grid asks, so grid text
    // follows the current language.
    m_grid->setLabeller([this](const QString &type) { return (*m_tr)(calendar::typeKey(type)); });
    connect(m_grid, &CalendarGrid::eventClicked, this, &CalendarScreen::openEvent);
    main->addWidget(m_grid, 1);
    row->addLayout(main, 3);

    auto *side = new Card(QStringLiteral("calUpcoming"), body);
    m_tr->text(side->title(), "cal_upcoming");
    m_upcoming = new QListWidget(side);
    m_upcoming->setObjectName(QStringLiteral("calUpcomingList"));
    m_upcoming->setFrameShape(QFrame::NoFrame);
    m_nothing = makeLabel(side, QStringLiteral("calNothingPlanned"), QStringLiteral("strong"));
    m_noEvents = makeLabel(side, QStringLiteral("calNoEvents60"), QStringLiteral("muted"));
    m_noEvents->setWordWrap(true);
    m_tr->text(m_nothing, "cal_nothing_planned");
    m_tr->text(m_noEvents, "cal_no_events_60");
    side->body()->addWidget(m_upcoming, 1);
    side->body()->addWidget(m_nothing);
    side->body()->addWidget(m_noEvents);
    side->body()->addStretch(0);
    side->setMinimumWidth(240);
    // The bounds check keeps an index beyond the recomputed list's end from being read.
    connect(m_upcoming, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        const int index = item->data(kEventRole).toInt();
        const QList<CalendarEvent> list = upcomingEvents();
        if (index >= 0 && index < list.size())
            openEvent(list.at(index));
    });
    row->addWidget(side, 1);
    layout->addWidget(body, 1);

    // refreshTexts sets chip labels, day names, heading and the side list from the current
    // language.
    m_tr->bind(this, [this] { refreshTexts(); });
}

void CalendarScreen::buildHeader(QWidget *top)
{
    // The cast relies on the caller passing a TopBar, as the constructor does.
    auto *bar = static_cast<TopBar *>(top);
    m_farm = new QComboBox(top);
    m_farm->setObjectName(QStringLiteral("calFarm"));
    m_farm->setMinimumWidth(160);
    // activated reports only the user's picks, so the setCurrentIndex in load does not call
    // chooseFarm again.
    connect(m_farm, &QComboBox::activated, this,
            [this](int index) { chooseFarm(m_farm->itemData(index).toString()); });
    m_view = new ChoiceChips(QStringLiteral("calView"), top);
    m_view->addChip(QStringLiteral("month"));
    m_view->addChip(QStringLiteral("week"));
    connect(m_view, &ChoiceChips::chosen, this, [this](const QString &key) {
        // Only m_week flips; year, month and week start are kept apart, so switching back returns
        // to the same period.
        m_week = key == QLatin1String("week");
        refreshGrid();
    });
    auto *exportButton = new QPushButton(top);
    exportButton->setObjectName(QStringLiteral("calExport"));
    m_tr->text(exportButton, "cal_export_ics");
    connect(exportButton, &QPushButton::clicked, this, &CalendarScreen::exportIcs);
    auto *print = new QPushButton(top);
    print->setObjectName(QStringLiteral("calPrint"));
    m_tr->text(print, "cal_print");
    connect(print, &QPushButton::clicked, this, &CalendarScreen::printActions);
    m_status = makeLabel(top, QStringLiteral("calStatus"), QStringLiteral("muted"));
    m_status->hide();
    bar->trailing()->addWidget(m_status);
    bar->trailing()->addWidget(m_farm);
    bar->trailing()->addWidget(m_view);
    bar->trailing()->addWidget(exportButton);
    bar->trailing()->addWidget(print);
}

QDate CalendarScreen::today() const
{
    return m_ctx.clock.today();
}

void CalendarScreen::showEvent(QShowEvent *event)
{
    Screen::showEvent(event);
    // Only the first show does anything: the grid is painted at once, and load is queued so the
    // window appears before the database is read.
    if (!m_loadScheduled) {
        m_loadScheduled = true;
        refreshGrid();
        QTimer::singleShot(0, this, &CalendarScreen::load);
    }
}

void CalendarScreen::load()
{
    try {
        const Rows farms = m_ctx.store.elevages.list(ElevageListOptions{});
        {
            // The blocker keeps clear and addItem from emitting the combo's signals while it is
            // refilled.
            const QSignalBlocker block(m_farm);
            m_farm->clear();
            for (const Row &f : farms)
                m_farm->addItem(f.value(QLatin1String("name")).toString(),
                                f.value(QLatin1String("id")).toString());
        }
        // With no farm chosen the first one is taken; with no farms m_farmId stays empty, findData
        // gives -1 and the events are left as they were.
        if (m_farmId.isEmpty() && !farms.isEmpty())
            m_farmId = farms.first().value(QLatin1String("id")).toString();
        m_farm->setCurrentIndex(m_farm->findData(m_farmId));
        if (!m_farmId.isEmpty()) {
            // The whole range from 0 is read; shown drops APPOINTMENT, and the revision bump
            // forces the next refreshGrid to regroup.
            m_events = calendar::shown(
                computeCalendarEvents(m_ctx.store.db(), m_farmId, 0, kEndOfTime, m_ctx.clock));
            ++m_revision;
        }
    } catch (const Error &e) {
        // The screen keeps the events it had.
        qWarning().noquote() << "Calendar load error:" << e.message();
    }
    // Reached after success or a caught error alike, so loaded is emitted either way.
    refreshGrid();
    refreshUpcoming();
    Q_EMIT loaded();
}

void CalendarScreen::chooseFarm(const QString &farmId)
{
    // Choosing the current farm again does not reload.
    if (farmId == m_farmId)
        return;
    m_farmId = farmId;
    // Cleared and bumped before load, so if that load fails the screen shows no events rather than
    // the previous farm's.
    m_events.clear();
    ++m_revision;
    load();
}

void CalendarScreen::showMonth(int year, int month)
{
    m_week = false;
    m_year = year;
    m_month = month;
    m_view->setCurrent(QStringLiteral("month"));
    refreshGrid();
}

void CalendarScreen::showWeek(const QDate &monday)
{
    m_week = true;
    m_weekStart = calendar::mondayOf(monday);
    m_view->setCurrent(QStringLiteral("week"));
    refreshGrid();
}

void CalendarScreen::step(int direction)
{
    if (m_week) {
        // A week step moves the Monday by 7 days per direction.
        m_weekStart = m_weekStart.addDays(7 * direction);
    } else {
        // Stepping from the 1st avoids day clamping and rolls the year: December 2024 + 1 gives
        // January 2025.
        const QDate moved = QDate(m_year, m_month, 1).addMonths(direction);
        m_year = moved.year();
        m_month = moved.month();
    }
    refreshGrid();
}

void CalendarScreen::goToday()
{
    const QDate now = today();
    m_year = now.year();
    m_month = now.month();
    // Both the month and the week are reset, so whichever view is shown lands on today without
    // changing view.
    m_weekStart = calendar::mondayOf(now);
    refreshGrid();
}

void CalendarScreen::setKind(const QString &kind)
{
    m_kind = kind;
    // Keeps the chip in step when the kind is set from code; the new kind differs from
    // m_groupedKind, so refreshGrid regroups.
    m_kinds->setCurrent(kind);
    refreshGrid();
}

std::pair<QDate, QDate> CalendarScreen::period() const
{
    if (m_week)
        return {m_weekStart, m_weekStart.addDays(6)};
    const QDate first(m_year, m_month, 1);
    // The month period runs from the 1st to its last day, without the neighbouring months' days
    // the grid also shows.
    return {first, first.addDays(first.daysInMonth() - 1)};
}

QString CalendarScreen::heading() const
{
    // Month names are indexed from 0; value gives an empty string if the list is shorter.
    const QStringList months = m_tr->language().list(QStringLiteral("months"));
    if (m_week)
        return QStringLiteral("%1 %2 %3")
            .arg((*m_tr)("cal_week_of"))
            .arg(m_weekStart.day())
            .arg(months.value(m_weekStart.month() - 1));
    return QStringLiteral("%1 %2").arg(months.value(m_month - 1)).arg(m_year);
}

void CalendarScreen::refreshGrid()
{
    // today is pushed on each refresh, so a date change shows up at the next navigation or reload.
    m_grid->setToday(today());
    // Grouping every event of the farm by day is the costly part: done again only when the
    // events or the kind changed, not on each step through the months.
    if (m_groupedKind != m_kind || m_groupedRevision != m_revision) {
        m_grid->setEvents(calendar::byDay(m_events, m_kind, m_ctx.clock.timeZone()));
        m_groupedKind = m_kind;
        m_groupedRevision = m_revision;
    }
    if (m_week)
        m_grid->showWeek(m_weekStart);
    else
        m_grid->showMonth(m_year, m_month);
    m_heading->setText(heading());
}

QList<CalendarEvent> CalendarScreen::upcomingEvents() const
{
    // Ignores the kind filter; m_events already lacks APPOINTMENT.
    return calendar::upcoming(m_events, today(), m_ctx.clock.timeZone());
}

void CalendarScreen::refreshUpcoming()
{
    const QList<CalendarEvent> list = upcomingEvents();
    const DateFormats dates(m_tr->language().language(), DateFormats::English::British);
    m_upcoming->clear();
    for (int i = 0; i < list.size(); ++i) {
        const CalendarEvent &e = list.at(i);
        const QDate day = calendar::eventDay(e, m_ctx.clock.timeZone());
        auto *item = new QListWidgetItem(
            Icons::icon(calendar::kindIcon(e.type), calendar::kindColor(e.type), 16),
            QStringLiteral("%1\n%2 · %3")
                .arg(e.animalName, dates.shortDate(day), (*m_tr)(calendar::typeKey(e.type))));
        // The stored index matches the order upcomingEvents returns, which the click handler
        // relies on.
        item->setData(kEventRole, i);
        m_upcoming->addItem(item);
    }
    // An empty list is replaced by the two placeholder labels.
    m_upcoming->setVisible(!list.isEmpty());
    m_nothing->setVisible(list.isEmpty());
    m_noEvents->setVisible(list.isEmpty());
}

void CalendarScreen::refreshTexts()
{
    m_view->setLabel(QStringLiteral("month"), (*m_tr)("cal_view_month"));
    m_view->setLabel(QStringLiteral("week"), (*m_tr)("cal_view_week"));
    for (const QString &kind : calendar::filterKinds())
        m_kinds->setLabel(kind, (*m_tr)(calendar::filterKey(kind)));
    // The grid expects seven short names starting from Monday.
    m_grid->setDayNames(m_tr->language().list(QStringLiteral("days_short")));
    m_heading->setText(heading());
    refreshUpcoming();
    m_grid->update();
}

void CalendarScreen::openEvent(const CalendarEvent &event)
{
    // One dialog at a time: the previous one is closed, WA_DeleteOnClose deletes it, and the
    // QPointer then reads null.
    if (m_dialog)
        m_dialog->close();
    m_dialog = new CalendarEventDialog(event, calendar::eventDay(event, m_ctx.clock.timeZone()), *m_tr, this);
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_dialog->open();
}

CalendarEventDialog *CalendarScreen::eventDialog() const
{
    return m_dialog.data();
}

bool CalendarScreen::exportIcs()
{
    const QString farm = m_farm->currentText();
    // The default file name uses the combo text, or hestal when no farm is shown.
    const QString path = askSavePath(
        this, (*m_tr)("cal_export_ics"),
        QStringLiteral("calendrier-%1.ics").arg(farm.isEmpty() ? QStringLiteral("hestal") : farm));
    if (path.isEmpty())
        return false;
    QSaveFile file(path);
    // Exports every event in m_events, whatever the kind filter or shown period. The chain
    // short-circuits: a failed open or write skips commit, and QSaveFile then discards its
    // temporary file, so the target is not left half-written.
    const bool ok =
        file.open(QIODevice::WriteOnly) &&
        file.write(ical::exportEvents(m_events, m_ctx.clock.nowMs(), farm, m_ctx.clock.timeZone())) >= 0 &&
        file.commit();
    // The {s} placeholder receives the path on success or the file error text on failure.
    m_status->setText(ok ? (*m_tr)("cal_export_done").replace(QLatin1String("{s}"), path)
                         : (*m_tr)("cal_export_failed").replace(QLatin1String("{s}"), file.errorString()));
    m_status->setProperty("role", ok ? QStringLiteral("muted") : QStringLiteral("error"));
    m_status->show();
    return ok;
}

bool CalendarScreen::printActions()
{
    // Prints the shown period (the month without its neighbouring days, or Monday to Sunday) with
    // the current kind filter applied.
    const auto [from, to] = period();
    const QString title =
        QStringLiteral("%1 — %2 — %3").arg((*m_tr)("cal_print_heading"), m_farm->currentText(), heading());
    return printActionList(this, title, actionList(m_events, m_kind, from, to, m_ctx.clock.timeZone(), *m_tr),
                           *m_tr);
}

} // namespace hestal::ui
