/*
 * Farm list page: a top bar with a grid/map switch and an add button, the filter bar, and a stack
 * showing grey loading cards, an empty state or the results. Every filter change goes through
 * load(), which shows the loading page and schedules one read() on the event loop. read() fills
 * FarmListModel, then showResult() picks the empty page, the grid or the map for the current
 * switch. Clicks and Enter on the grid are handled in eventFilter: a card's link opens externally,
 * otherwise the screen asks to navigate to the farm's detail.
 */
#include "ui/farms/FarmsScreen.h"

#include "ui/farms/FarmCardDelegate.h"
#include "ui/farms/FarmFilterBar.h"
#include "ui/farms/FarmListModel.h"
#include "ui/farms/FarmTexts.h"
#include "ui/farms/NewFarmDialog.h"
#include "ui/kit/DateFormats.h"
#include "ui/kit/EmptyState.h"
#include "ui/kit/Label.h"
#include "ui/kit/Placeholder.h"
#include "ui/kit/TopBar.h"
#include "ui/kit/Tr.h"
#include "ui/kit/map/GeoMap.h"
#include "ui/shell/UiContext.h"

#include "core/i18n/LanguageState.h"

#include <QButtonGroup>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QtDebug>

namespace hestal::ui {

FarmsScreen::FarmsScreen(UiContext &ctx, QWidget *parent)
    : Screen(parent), m_ctx(ctx), m_tr(new Tr(ctx.lang, this))
{
    setObjectName(QStringLiteral("farmsScreen"));
    // Same defaults as the filter bar; they serve the first read, before the bar has emitted
    // anything.
    m_filter.sortBy = QStringLiteral("updated_at");
    m_filter.sortOrder = QStringLiteral("desc");
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *top = new TopBar(*m_tr, QStringLiteral("farm"), "elevage_page_title", {}, this);
    m_switch = new QButtonGroup(this);
    const auto addSwitch = [&](const QString &name, const char *key, View view) {
        auto *button = new QPushButton(top);
        button->setObjectName(name);
        button->setCheckable(true);
        button->setProperty("segment", true);
        m_tr->text(button, key);
        // The button id is the View value; the idClicked handler casts it back and setView uses it
        // to find the button.
        m_switch->addButton(button, int(view));
        top->trailing()->addWidget(button);
        return button;
    };
    addSwitch(QStringLiteral("farmsGridButton"), "elevage_grid", View::Grid)->setChecked(true);
    addSwitch(QStringLiteral("farmsMapButton"), "elevage_map", View::Map);
    auto *add = new QPushButton(top);
    add->setObjectName(QStringLiteral("farmsAdd"));
    add->setProperty("primary", true);
    m_tr->text(add, "elevage_add");
    top->trailing()->addSpacing(8);
    top->trailing()->addWidget(add);
    layout->addWidget(top);

    auto *body = new QWidget(this);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(12);
    m_bar = new FarmFilterBar(*m_tr, ctx.store, body);
    column->addWidget(m_bar);

    m_stack = new QStackedWidget(body);
    // Pages are always chosen by widget, not index; the loading page stays current until the first
    // read completes.
    m_loading = Placeholder::cards(6, QStringLiteral("farmsLoading"), m_stack);
    m_empty =
        new EmptyState(QStringLiteral("farmsEmpty"), QStringLiteral(":/images/empty/farms.svg"), m_stack);
    m_tr->text(m_empty->heading(), "elevage_none_found");
    m_empty->text()->hide();
    m_tr->text(m_empty->action(), "elevage_create");

    m_results = new QWidget(m_stack);
    auto *results = new QVBoxLayout(m_results);
    results->setContentsMargins(0, 0, 0, 0);
    results->setSpacing(8);
    m_count = makeLabel(m_results, QStringLiteral("farmsCount"), QStringLiteral("muted"));
    results->addWidget(m_count);
    m_views = new QStackedWidget(m_results);
    m_model = new FarmListModel(this);
    m_delegate = new FarmCardDelegate(
        [this](const char *key) { return (*m_tr)(key); },
        [this](const QString &stored) { return DateFormats(m_ctx.lang.language()).longDate(stored); }, this);
    m_grid = new QListView(m_views);
    m_grid->setObjectName(QStringLiteral("farmsGrid"));
    m_grid->setViewMode(QListView::IconMode);
    m_grid->setMovement(QListView::Static);
    m_grid->setResizeMode(QListView::Adjust);
    m_grid->setWrapping(true);
    m_grid->setUniformItemSizes(true);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_grid->setMouseTracking(true);
    m_grid->setFrameShape(QFrame::NoFrame);
    m_grid->setModel(m_model);
    m_grid->setItemDelegate(m_delegate);
    // Resize and mouse release arrive on the viewport and key presses on the view itself, so both
    // are filtered.
    m_grid->viewport()->installEventFilter(this);
    m_grid->installEventFilter(this);
    m_map = new map::GeoMap(m_views);
    m_map->setObjectName(QStringLiteral("farmsMap"));
    m_map->setMinimumHeight(450);
    map::MapViewport viewport;
    viewport.padding = 50;
    viewport.maxZoom = 14;
    m_map->setViewport(viewport);
    // The grid is index 0 and the map index 1; setView depends on this order.
    m_views->addWidget(m_grid);
    m_views->addWidget(m_map);
    results->addWidget(m_views, 1);

    m_stack->addWidget(m_loading);
    m_stack->addWidget(m_empty);
    m_stack->addWidget(m_results);
    m_stack->setCurrentWidget(m_loading);
    column->addWidget(m_stack, 1);
    layout->addWidget(body, 1);

    connect(m_switch, &QButtonGroup::idClicked, this, [this](int id) { setView(View(id)); });
    connect(add, &QPushButton::clicked, this, &FarmsScreen::openNewFarm);
    connect(m_empty, &EmptyState::actionClicked, this, &FarmsScreen::openNewFarm);
    connect(m_bar, &FarmFilterBar::queryChanged, this, &FarmsScreen::load);
    connect(m_map, &map::GeoMap::detailsRequested, this,
            [this](const QString &link) { Q_EMIT navigateRequested(link); });
    // On a language change the count text is rebuilt, and in map view so are the markers with
    // their captions.
    m_tr->bind(this, [this] {
        refreshCount();
        showResult();
    });
}

FarmsScreen::~FarmsScreen() = default;

void FarmsScreen::showEvent(QShowEvent *event)
{
    Screen::showEvent(event);
    // The first frame goes out with the grey cards; the read follows at once.
    if (!m_started) {
        m_started = true;
        load(m_filter);
    }
}

void FarmsScreen::setView(View view)
{
    m_view = view;
    m_switch->button(int(view))->setChecked(true);
    m_views->setCurrentIndex(view == View::Grid ? 0 : 1);
    showResult();
}

void FarmsScreen::load(const ElevageListOptions &filter)
{
    m_filter = filter;
    m_stack->setCurrentWidget(m_loading);
    // Example: three filter changes before the event loop runs give one read, made with the third
    // filter.
    if (m_loadPending)
        return; // the pending read takes the newest filter
    m_loadPending = true;
    // Queued with zero delay so the loading page can paint before the synchronous read runs.
    QTimer::singleShot(0, this, &FarmsScreen::read);
}

void FarmsScreen::read()
{
    Rows farms;
    try {
        farms = m_ctx.store.elevages.list(m_filter);
    } catch (const std::exception &e) {
        qWarning().noquote() << "farms: list failed:" << QString::fromUtf8(e.what());
        // A failed read is shown as an empty result.
        farms.clear();
    }
    // Cleared before showResult, which does nothing while a read is pending.
    m_loadPending = false;
    m_model->setFarms(std::move(farms));
    refreshCount();
    showResult();
    Q_EMIT loaded();
}

void FarmsScreen::showResult()
{
    if (m_loadPending)
        return;
    if (m_model->rowCount() == 0) {
        m_stack->setCurrentWidget(m_empty);
        return;
    }
    m_stack->setCurrentWidget(m_results);
    // In map view the markers are rebuilt from the model on every call; in grid view only the cell
    // size is updated.
    if (m_view == View::Map) {
        m_map->setMarkers(
            farms::markers(m_model->farms(), {(*m_tr)("elevage_map_owner"), (*m_tr)("elevage_map_phone"),
                                              (*m_tr)("elevage_map_animals")}));
    } else {
        layoutGrid();
    }
}

void FarmsScreen::refreshCount()
{
    const int n = m_model->rowCount();
    m_count->setText(m_tr->count(n, "elevage_found_one", "elevage_found_many"));
}

void FarmsScreen::layoutGrid()
{
    const int width = m_grid->viewport()->width();
    // Example: a 700 px viewport gives 3 columns of 227 px, 500 px gives 2 of 244, and 150 px
    // gives 1 of 200, the minimum width.
    const int columns = width >= 660 ? 3 : width >= 440 ? 2 : 1;
    // A few pixels to spare: the view wraps a row that would fill its width exactly.
    const QSize cell(std::max(width / columns - 6, 200), FarmCardDelegate::kCardHeight);
    // A size equal to the current one is not set again, since this runs on every viewport resize.
    if (m_grid->gridSize() != cell)
        m_grid->setGridSize(cell);
}

void FarmsScreen::openFarm(const QModelIndex &index)
{
    const QString id = index.data(FarmListModel::IdRole).toString();
    if (!id.isEmpty())
        Q_EMIT navigateRequested(QStringLiteral("/elevages/detail?id=") + id);
}

bool FarmsScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid->viewport()) {
        if (event->type() == QEvent::Resize)
            layoutGrid();
        if (event->type() == QEvent::MouseButtonRelease) {
            auto *e = static_cast<QMouseEvent *>(event);
            const QPoint pos = e->position().toPoint();
            const QModelIndex index = m_grid->indexAt(pos);
            if (e->button() == Qt::LeftButton && index.isValid()) {
                // A release over a link inside the card opens that link with the desktop handler;
                // anywhere else on the card it opens the farm detail. The release is consumed
                // either way.
                const QString link =
                    m_delegate->linkAt(m_grid->visualRect(index),
                                       index.data(FarmListModel::FarmRole).value<Row>(), pos, m_grid->font());
                if (!link.isEmpty())
                    QDesktopServices::openUrl(QUrl(link));
                else
                    openFarm(index);
                return true;
            }
        }
    } else if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Return and Enter open the current card only when one is selected.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_grid->currentIndex().isValid()) {
            openFarm(m_grid->currentIndex());
            return true;
        }
    }
    return Screen::eventFilter(watched, event);
}

void FarmsScreen::openNewFarm()
{
    NewFarmDialog dialog(m_ctx.state, m_ctx.store, this);
    if (dialog.run() != QDialog::Accepted)
        return;
    // Only an accepted dialog refreshes the pending count and rereads with the current filter.
    refreshPendingCount(m_ctx);
    load(m_filter);
}

} // namespace hestal::ui
