/*
 * Builds the overview screen: a top bar with a sync chip, four figure cards, a recent-animals card
 * that switches between placeholder, empty state and table, and a farms card hidden until farms
 * are read. The first showEvent schedules load() on a zero timer. load reads the store once,
 * guarded by m_phase, fills the figures, table and farms, and emits loaded() even after a failure.
 * The pending figure and the chip follow AppState signals, and the Tr binding reapplies the chip
 * text and model headers on a language change.
 */
#include "ui/dashboard/DashboardScreen.h"

#include "core/db/RecordStore.h"
#include "core/i18n/LanguageState.h"
#include "core/state/AppState.h"
#include "ui/dashboard/RecentAnimalsModel.h"
#include "ui/kit/Badge.h"
#include "ui/kit/BadgeDelegate.h"
#include "ui/kit/Card.h"
#include "ui/kit/DateFormats.h"
#include "ui/kit/EmptyState.h"
#include "ui/kit/FigureCard.h"
#include "ui/kit/Placeholder.h"
#include "ui/kit/ScrollPage.h"
#include "ui/kit/StatusChip.h"
#include "ui/kit/Theme.h"
#include "ui/kit/TopBar.h"
#include "ui/kit/Tr.h"
#include "ui/shell/UiContext.h"

#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace hestal::ui {

namespace {
// Limits the recent-animals read, and so the number of table rows.
constexpr int kRecentRows = 10;
// At most six farm rows are listed, though the farms figure counts every farm read.
constexpr int kFarmsShown = 6;
// Used both as the table's row height and in load's height sum, so the two stay in step.
constexpr int kRowHeight = 36;
// Shown in figures before load and for a farm with no location parts.
const QString kDash = QStringLiteral("\u2014");

QString cardPicture(const char *file)
{
    return QStringLiteral(":/images/cards/") + QString::fromUtf8(file);
}

// Gives trimmed text, or an empty string when the field is missing or not a string.
QString text(const QJsonObject &row, const char *name)
{
    const QJsonValue v = row.value(QLatin1String(name));
    return v.isString() ? v.toString().trimmed() : QString();
}
} // namespace

DashboardScreen::DashboardScreen(UiContext &ctx, QWidget *parent)
    : Screen(parent), m_ctx(ctx), m_tr(new Tr(ctx.lang, this))
{
    setObjectName(QStringLiteral("dashboardScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *top = new TopBar(*m_tr, QStringLiteral("dashboard"), "dashboard_title", {}, this);
    m_pill = new StatusChip(top);
    m_pill->setObjectName(QStringLiteral("syncPill"));
    top->trailing()->addWidget(m_pill);
    layout->addWidget(top);

    const ScrollPage page = addScrollPage(layout, this);
    QVBoxLayout *v = page.column;
    buildFigures(v);
    buildRecent(v);
    buildFarms(v);
    v->addStretch(1);

    // The chip text includes the pending count, so a count change refreshes both the figure and
    // the chip.
    connect(&ctx.state, &AppState::pendingSyncCountChanged, this, [this] {
        refreshPending();
        refreshPill();
    });
    connect(&ctx.state, &AppState::lastSyncedAtChanged, this, &DashboardScreen::refreshPill);
    // Reruns on a language change: the chip's state text and the model's headers depend on the
    // language.
    m_tr->bind(this, [this] {
        refreshPill();
        m_model->retranslate();
    });
    // The pending figure comes from AppState at once, unlike the other figures, which wait for
    // load().
    refreshPending();
}

void DashboardScreen::buildFigures(QVBoxLayout *into)
{
    auto *grid = new QGridLayout;
    grid->setSpacing(12);
    const auto figure = [&](const QString &name, const char *picture, const char *labelKey,
                            const char *subKey, Tone tone) {
        auto *card = new FigureCard(name, cardPicture(picture), this);
        m_tr->text(card->label(), labelKey);
        m_tr->text(card->subText(), subKey);
        card->setTone(tone);
        card->setValue(kDash);
        // grid->count() grows by one per card, so the four figures fill columns 0 to 3 of row 0.
        grid->addWidget(card, 0, grid->count());
        return card;
    };
    m_animals = figure(QStringLiteral("figureAnimals"), "adult-cows-standing-stall-farm (1) (1).svg",
                       "total_animals", "total_animals_desc", Tone::Green);
    m_farms = figure(QStringLiteral("figureFarms"), "nature-product-backdrop-farm-sunlight (1).svg",
                     "total_farms", "total_farms_desc", Tone::Blue);
    m_pending = figure(QStringLiteral("figurePending"), "refresh-icon-reload-perforated-paper (1).svg",
                       "sync_pending", "sync_pending_desc", Tone::Gold);
    // Starts green; load turns it red when any animal is unsynced.
    m_unsynced = figure(QStringLiteral("figureUnsynced"), "image.svg", "unsynced_animals",
                        "unsynced_animals_desc", Tone::Green);
    for (int c = 0; c < 4; ++c)
        grid->setColumnStretch(c, 1);
    into->addLayout(grid);
}

void DashboardScreen::buildRecent(QVBoxLayout *into)
{
    auto *card = new Card(QStringLiteral("recentCard"), this);
    m_tr->text(card->title(), "recent_animals");
    m_tr->text(card->link(), "action_view_all");
    connect(card, &Card::linkClicked, this, [this] { Q_EMIT navigateRequested(QStringLiteral("/animals")); });

    m_recentStack = new QStackedWidget(card);
    m_recentLoading = Placeholder::rows(5, QStringLiteral("recentLoading"), m_recentStack);
    auto *empty = new EmptyState(QStringLiteral("recentEmpty"), QStringLiteral(":/images/empty/animals.svg"),
                                 m_recentStack);
    m_tr->text(empty->heading(), "no_animals");
    m_tr->text(empty->text(), "no_animals_desc");
    m_recentEmpty = empty;

    m_model = new RecentAnimalsModel(m_ctx.lang, this);
    m_table = new QTableView(m_recentStack);
    m_table->setObjectName(QStringLiteral("recentTable"));
    m_table->setModel(m_model);
    m_table->setItemDelegate(new BadgeDelegate(m_table));
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    // The name takes what is left; the other columns keep their texts whole.
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // This must follow the blanket ResizeToContents so that only the Name column is switched to
    // Stretch.
    m_table->horizontalHeader()->setSectionResizeMode(RecentAnimalsModel::Name, QHeaderView::Stretch);
    m_table->horizontalHeader()->setHighlightSections(false);
    // The table is display-only: no selection, no editing, no scrollbars, because load sizes it to
    // show every row.
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setShowGrid(false);
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setWordWrap(false);
    m_table->setTextElideMode(Qt::ElideRight);

    m_recentStack->addWidget(m_recentLoading);
    m_recentStack->addWidget(m_recentEmpty);
    m_recentStack->addWidget(m_table);
    m_recentStack->setCurrentWidget(m_recentLoading);
    // A QStackedWidget sizes itself to its largest page, so the height is pinned to the current
    // page and reset in load on each switch.
    m_recentStack->setFixedHeight(m_recentLoading->sizeHint().height());
    card->body()->addWidget(m_recentStack);
    into->addWidget(card);
}

void DashboardScreen::buildFarms(QVBoxLayout *into)
{
    m_farmsCard = new Card(QStringLiteral("farmsCard"), this);
    m_tr->text(m_farmsCard->title(), "my_farms");
    m_tr->text(m_farmsCard->link(), "action_manage");
    connect(m_farmsCard, &Card::linkClicked, this,
            [this] { Q_EMIT navigateRequested(QStringLiteral("/elevages")); });
    m_farmsCard->hide();
    into->addWidget(m_farmsCard);
}

void DashboardScreen::showEvent(QShowEvent *event)
{
    Screen::showEvent(event);
    // The first frame goes out with the placeholders; the reads follow at once.
    if (!m_loadScheduled) {
        m_loadScheduled = true;
        // A zero-delay single shot runs after control returns to the event loop, so the
        // placeholders paint before the reads.
        QTimer::singleShot(0, this, &DashboardScreen::load);
    }
}

void DashboardScreen::load()
{
    // load runs once: after Loaded or Failed it returns at once, and a failure is not retried.
    if (m_phase != Phase::Waiting)
        return;
    AnimalCounts counts;
    Rows animals, farms;
    int farmCount = 0;
    // All reads share one try. If the farms read throws after the animals were read, everything is
    // reset, so the figures show 0 and the empty state appears.
    try {
        AnimalListOptions recent;
        recent.limit = kRecentRows;
        animals = m_ctx.store.animals.list(recent);
        counts = m_ctx.store.animals.counts();
        farms = m_ctx.store.elevages.list();
        farmCount = int(farms.size());
        m_phase = Phase::Loaded;
    } catch (const std::exception &e) {
        qWarning().noquote() << "dashboard: loading failed:" << QString::fromUtf8(e.what());
        counts = {};
        animals.clear();
        farms.clear();
        m_phase = Phase::Failed;
    }
    m_animals->setValue(QString::number(counts.total));
    m_farms->setValue(QString::number(farmCount));
    m_unsynced->setValue(QString::number(counts.unsynced));
    // Red flags any unsynced animal; zero returns the card to green.
    m_unsynced->setTone(counts.unsynced > 0 ? Tone::Red : Tone::Green);

    m_model->setAnimals(animals);
    // Also reached after a failure, since the animals list was cleared.
    if (animals.isEmpty()) {
        m_recentStack->setCurrentWidget(m_recentEmpty);
        m_recentStack->setFixedHeight(m_recentEmpty->sizeHint().height());
    } else {
        // Every row shows: the table is as tall as its rows, the page scrolls instead.
        const int header = m_table->horizontalHeader()->sizeHint().height();
        m_recentStack->setCurrentWidget(m_table);
        // For example, a 30-pixel header and 10 rows give 30 + 360 + 2 = 392 pixels.
        m_recentStack->setFixedHeight(header + kRowHeight * int(animals.size()) + 2);
    }
    showFarms(farms);
    Q_EMIT loaded();
}

// Rows are appended to the card's body; load's phase guard means this runs once.
void DashboardScreen::showFarms(const Rows &farms)
{
    if (farms.isEmpty()) {
        m_farmsCard->hide();
        return;
    }
    // Only the first kFarmsShown farms are shown, in the store's order.
    for (int i = 0; i < farms.size() && i < kFarmsShown; ++i) {
        const QJsonObject &farm = farms.at(i);
        auto *row = new QWidget(m_farmsCard);
        row->setObjectName(QStringLiteral("farmRow"));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 4, 0, 4);
        h->setSpacing(12);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *name = new QLabel(text(farm, "name"), row);
        name->setObjectName(QStringLiteral("farmName"));
        name->setProperty("role", QStringLiteral("strong"));
        QStringList parts;
        // The location joins the non-blank parts in this order, for example "X, Z" when daira is
        // blank; all blank shows the dash.
        for (const char *column : {"baladiya", "daira", "wilaya"}) {
            const QString part = text(farm, column);
            if (!part.isEmpty())
                parts << part;
        }
        auto *location = new QLabel(parts.isEmpty() ? kDash : parts.join(QStringLiteral(", ")), row);
        location->setObjectName(QStringLiteral("farmLocation"));
        location->setProperty("role", QStringLiteral("muted"));
        texts->addWidget(name);
        texts->addWidget(location);
        h->addLayout(texts, 1);
        auto *badge = new Badge({}, Tone::Green, row);
        badge->setObjectName(QStringLiteral("farmBadge"));
        // A missing or non-numeric count reads as 0.
        const int count = farm.value(QLatin1String("animals_count")).toInt();
        // The count is captured by value, so the bound text can be rebuilt with the right plural
        // after a language change.
        m_tr->bind(badge, [this, badge, count] {
            badge->setText(m_tr->count(count, "animals_count", "animals_count"));
        });
        h->addWidget(badge, 0, Qt::AlignVCenter);
        row->setMinimumHeight(row->sizeHint().height());
        m_farmsCard->body()->addWidget(row);
    }
    m_farmsCard->show();
}

void DashboardScreen::refreshPending()
{
    m_pending->setValue(QString::number(m_ctx.state.pendingSyncCount()));
}

void DashboardScreen::refreshPill()
{
    // The chip stays hidden until a last sync time is known.
    const QString at = m_ctx.state.lastSyncedAt();
    m_pill->setVisible(!at.isEmpty());
    if (at.isEmpty())
        return;
    const int pending = m_ctx.state.pendingSyncCount();
    // With 3 pending, this gives "3 " plus the lowercased status_pending text, followed by the
    // formatted time in parentheses.
    const QString state = pending > 0 ? QString::number(pending) + QLatin1Char(' ') +
                                            m_ctx.lang.text(QStringLiteral("status_pending")).toLower()
                                      : m_ctx.lang.text(QStringLiteral("dashboard_up_to_date"));
    const QString time = DateFormats(m_ctx.lang.language()).time(at);
    m_pill->setText(state + QStringLiteral(" (") + time + QLatin1Char(')'));
    // Pending work: the pending amber; all sent: the app's main colour.
    if (pending > 0)
        m_pill->setColor(QColor(QLatin1String(colors::pending)));
    else
        m_pill->setTone(Tone::Accent);
}

} // namespace hestal::ui
