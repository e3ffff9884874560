/*
 * Shows the herd as a card grid or a table, both fed by one paged RecordTableModel, with a filter
 * row above and an empty state when nothing is loaded. Every change of the search text or of a
 * filter select reloads the model. The model's read and count callbacks both take the current
 * filters(), and refreshResults then sets the count line, the reset link, the empty-state text and
 * the page of the stack. Language changes rerun the bound lambdas that rebuild texts and filter
 * options. Opening an animal emits one navigation request, and creating one through the wizard
 * reloads the farms and the list.
 */
#include "ui/animals/AnimalsScreen.h"

#include "core/db/Breeds.h"
#include "core/i18n/LanguageState.h"
#include "core/state/AppState.h"
#include "core/util/Clock.h"
#include "core/util/Error.h"
#include "ui/animals/AnimalCardDelegate.h"
#include "ui/animals/AnimalColumns.h"
#include "ui/animals/AnimalGrid.h"
#include "ui/animals/AnimalLook.h"
#include "ui/animals/AnimalNameDelegate.h"
#include "ui/animals/AnimalWizard.h"
#include "ui/kit/EmptyState.h"
#include "ui/kit/FilterSelect.h"
#include "ui/kit/Icons.h"
#include "ui/kit/Label.h"
#include "ui/kit/RecordTableModel.h"
#include "ui/kit/RecordTableView.h"
#include "ui/kit/SearchBox.h"
#include "ui/kit/Theme.h"
#include "ui/kit/TopBar.h"
#include "ui/kit/Tr.h"
#include "ui/shell/UiContext.h"

#include <QButtonGroup>
#include <QDebug>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace hestal::ui {

namespace {
// These numbers follow the order in which buildResults adds widgets to m_stack: grid 0, table 1,
// empty 2. If either order changes, the wrong page is shown.
enum Page { GridPage, TablePage, EmptyPage };
}

AnimalsScreen::AnimalsScreen(UiContext &ctx, QWidget *parent)
    : Screen(parent), m_ctx(ctx), m_tr(new Tr(ctx.lang, this))
{
    setObjectName(QStringLiteral("animalsScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *top = new TopBar(*m_tr, QStringLiteral("cow"), "animals_page_title", {}, this);
    auto *views = new QButtonGroup(this);
    // Each view button is a checkable chip in the top bar's trailing area. The QButtonGroup is
    // exclusive by default, so only one of the two can be checked, and the button's text is
    // rebound to the current language through m_tr.
    auto viewButton = [&](const QString &name, const char *key) {
        auto *b = new QToolButton(top);
        b->setObjectName(name);
        b->setProperty("chip", true);
        b->setCheckable(true);
        m_tr->bind(b, [this, b, key] { b->setText((*m_tr)(key)); });
        views->addButton(b);
        top->trailing()->addWidget(b);
        return b;
    };
    m_gridButton = viewButton(QStringLiteral("animalsGridButton"), "animals_grid");
    m_listButton = viewButton(QStringLiteral("animalsListButton"), "animals_list");
    // Grid is the first view shown, which matches m_grid starting as true.
    m_gridButton->setChecked(true);
    connect(m_gridButton, &QToolButton::clicked, this, [this] { setGrid(true); });
    connect(m_listButton, &QToolButton::clicked, this, [this] { setGrid(false); });
    // refreshPending sets the badge's text and hides it when nothing is waiting.
    m_pending = makeLabel(top, QStringLiteral("animalsPending"), QStringLiteral("tag"));
    m_pending->setProperty("tone", QStringLiteral("gold"));
    top->trailing()->addWidget(m_pending);
    auto *add = new QPushButton(top);
    add->setObjectName(QStringLiteral("animalsAdd"));
    add->setProperty("primary", true);
    add->setIcon(Icons::icon(QStringLiteral("plus"), Theme::current().accentText, 16));
    m_tr->text(add, "animals_add");
    connect(add, &QPushButton::clicked, this, &AnimalsScreen::openWizard);
    top->trailing()->addWidget(add);
    layout->addWidget(top);

    auto *body = new QWidget(this);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(24, 16, 24, 16);
    column->setSpacing(12);
    m_count = makeLabel(body, QStringLiteral("animalsCount"), QStringLiteral("muted"));
    column->addWidget(m_count);
    // The filters are built before the results. This way the widgets that filters() reads already
    // exist when the model's callbacks first run.
    column->addWidget(buildFilters());
    column->addWidget(buildResults(), 1);
    layout->addWidget(body, 1);

    // The badge follows AppState's signal, so it is refreshed only when the pending count changes.
    connect(&ctx.state, &AppState::pendingSyncCountChanged, this, &AnimalsScreen::refreshPending);
    // On a language change this rebuilds the pending text, the count line and the empty-state
    // text. It also repaints the grid's viewport so the card delegate redraws its text.
    m_tr->bind(this, [this] {
        refreshPending();
        refreshResults();
        m_gridView->viewport()->update();
    });
    // reload runs last because it touches the farm select, the card delegate, the model and the
    // stack, and all of them must exist by then.
    reload();
}

QWidget *AnimalsScreen::buildFilters()
{
    // The search and the reset on one line, the four filters under them: both fit a narrow window.
    auto *row = new QWidget(this);
    auto *v = new QVBoxLayout(row);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    auto *h = new QHBoxLayout;
    h->setSpacing(8);
    v->addLayout(h);
    auto *selects = new QHBoxLayout;
    selects->setSpacing(8);
    v->addLayout(selects);
    // Every keystroke filters: the store answers from an index-free scan fast enough for a herd.
    m_search = new SearchBox(0, row);
    m_search->setObjectName(QStringLiteral("animalsSearch"));
    m_search->setMinimumWidth(200);
    m_tr->placeholder(m_search, "animals_search_placeholder");
    h->addWidget(m_search, 1);
    // Each text change calls m_model->reload, which reads again through the callbacks given in
    // buildResults with the new filters(). refreshResults then updates the count, the reset link
    // and the page shown.
    connect(m_search, &QLineEdit::textChanged, this, [this] {
        m_model->reload();
        refreshResults();
    });

    // Every filter select gets equal stretch in the second row and reacts like the search box: any
    // change of value reloads and refreshes.
    auto select = [&](const QString &name) {
        auto *s = new FilterSelect(row);
        s->setObjectName(name);
        selects->addWidget(s, 1);
        connect(s, &FilterSelect::valueChanged, this, [this] {
            m_model->reload();
            refreshResults();
        });
        return s;
    };
    m_farm = select(QStringLiteral("animalsFarmFilter"));
    m_breed = select(QStringLiteral("animalsBreedFilter"));
    m_sex = select(QStringLiteral("animalsSexFilter"));
    m_status = select(QStringLiteral("animalsStatusFilter"));
    // This is bound to m_breed but fills all four selects. It rebuilds the breed, sex and status
    // options and every placeholder in the current language. The farm options are set by loadFarms
    // instead, because they come from stored rows.
    m_tr->bind(m_breed, [this] {
        QList<FilterSelect::Option> breeds;
        // Breeds read as stored, but "Autre" (other) is a word of the language.
        for (const QString &b : animalBreeds())
            breeds.append({b, b == QLatin1String("Autre") ? (*m_tr)("status_other") : b});
        m_breed->setPlaceholder((*m_tr)("animals_all_breeds"));
        m_breed->setOptions(breeds);
        m_sex->setPlaceholder((*m_tr)("filter_all_sexes"));
        m_sex->setOptions({{kFemale, sexLabel(*m_tr, kFemale)}, {kMale, sexLabel(*m_tr, kMale)}});
        QList<FilterSelect::Option> statuses;
        // The "DELETED" status is left out of the statuses offered.
        for (const AnimalStatus &s : animalStatuses())
            if (QLatin1String(s.value) != QLatin1String("DELETED"))
                statuses.append({QString::fromLatin1(s.value), (*m_tr)(s.key)});
        m_status->setPlaceholder((*m_tr)("filter_all_statuses"));
        m_status->setOptions(statuses);
        m_farm->setPlaceholder((*m_tr)("animals_all_farms"));
    });

    // refreshResults shows the reset link only while at least one filter is set.
    m_reset = new QPushButton(row);
    m_reset->setObjectName(QStringLiteral("animalsReset"));
    m_reset->setProperty("link", true);
    m_tr->text(m_reset, "resetFilters", QStringLiteral("✕ "));
    connect(m_reset, &QPushButton::clicked, this, &AnimalsScreen::clearFilters);
    h->addWidget(m_reset);
    return row;
}

QWidget *AnimalsScreen::buildResults()
{
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("animalsStack"));
    // Both lambdas read their value at call time. today asks the clock on each use, and farmName
    // reads m_farmNames as loadFarms last filled it, so reloading farms updates the names without
    // rebuilding the columns.
    const auto today = [this] { return m_ctx.clock.today(); };
    const auto farmName = [this](const QString &id) { return m_farmNames.value(id); };

    // Grid and table share this one model, so switching views changes only the stack page and does
    // not read again. The read callback fills one page from the current filters, and the count
    // callback counts the whole filtered register.
    m_model = new RecordTableModel(
        animalColumns(*m_tr, today, farmName),
        [this](const PageRequest &page) -> Result<Rows> {
            AnimalListOptions o = filters();
            o.offset = page.offset;
            o.limit = page.limit;
            o.shownOnly = true;
            // Reading on after the last loaded animal costs one page however far the table is
            // scrolled; an offset would step over every row before it.
            if (!page.after.isEmpty())
                o.after = std::pair(rowText(page.after, "updated_at"), rowText(page.after, "id"));
            return m_ctx.store.animals.list(o);
        },
        [this]() -> Result<qint64> { return m_ctx.store.animals.count(filters()); }, this);
    m_model->setTranslator(m_tr);
    // A failed read is logged and refreshResults still runs, so the empty page appears when no
    // rows are loaded.
    connect(m_model, &RecordTableModel::readFailed, this, [this](const Error &e) {
        qWarning().noquote() << "Animals could not be read:" << e.message();
        refreshResults();
    });

    m_gridView = new AnimalGrid(m_stack);
    m_gridView->setObjectName(QStringLiteral("animalsGrid"));
    m_cards = new AnimalCardDelegate(*m_tr, today, m_gridView);
    m_gridView->setItemDelegate(m_cards);
    m_gridView->setModel(m_model);
    connect(m_gridView, &AnimalGrid::opened, this, &AnimalsScreen::openAnimal);
    m_stack->addWidget(m_gridView);

    m_table = new RecordTableView(m_stack);
    m_table->setObjectName(QStringLiteral("animalsTable"));
    m_table->setRecordModel(m_model);
    // Column 0 gets the name delegate and starts 220 px wide. The columns can be resized by hand,
    // and the last one stretches to fill the width.
    m_table->setItemDelegateForColumn(0, new AnimalNameDelegate(*m_tr, m_table));
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->horizontalHeader()->resizeSection(0, 220);
    // Both clicked and activated lead to openAnimal. Its m_leaving flag stops a second navigation
    // when one gesture fires both signals.
    connect(m_table, &QAbstractItemView::clicked, this, &AnimalsScreen::openAnimal);
    connect(m_table, &QAbstractItemView::activated, this, &AnimalsScreen::openAnimal);
    m_stack->addWidget(m_table);

    m_empty =
        new EmptyState(QStringLiteral("animalsEmpty"), QStringLiteral(":/images/empty/animals.svg"), m_stack);
    m_tr->text(m_empty->heading(), "animals_none_found");
    m_empty->action()->setIcon(Icons::icon(QStringLiteral("plus"), Theme::current().accentText, 16));
    m_empty->action()->setProperty("primary", true);
    m_tr->text(m_empty->action(), "animals_add");
    // The empty state's button opens the same wizard as the top bar's add button.
    connect(m_empty, &EmptyState::actionClicked, this, &AnimalsScreen::openWizard);
    m_stack->addWidget(m_empty);
    return m_stack;
}

// Until buildFilters has run, the null checks leave the options empty. The four selects are
// created together, so checking m_farm covers the other three. Only the search text is trimmed: "
// Bella " searches for "Bella", and a box holding only spaces sets no search at all.
AnimalListOptions AnimalsScreen::filters() const
{
    AnimalListOptions o;
    if (m_search)
        o.search = m_search->text().trimmed();
    if (m_farm) {
        o.elevageId = m_farm->value();
        o.race = m_breed->value();
        o.sex = m_sex->value();
        o.status = m_status->value();
    }
    return o;
}

// The buttons are set here as well as by the user's click, so a call from code also leaves the
// toggle matching the view. refreshResults then switches the stack page.
void AnimalsScreen::setGrid(bool grid)
{
    m_grid = grid;
    m_gridButton->setChecked(grid);
    m_listButton->setChecked(!grid);
    refreshResults();
}

// m_farmNames is emptied first so that farms no longer returned drop out. The same id/name pairs
// go to the farm filter options and to the card delegate. If the read fails, whatever was
// gathered, possibly nothing, is still handed on.
void AnimalsScreen::loadFarms()
{
    QList<FilterSelect::Option> farms;
    m_farmNames.clear();
    try {
        for (const Row &farm : m_ctx.store.elevages.list()) {
            const QString id = rowText(farm, "id");
            m_farmNames.insert(id, rowText(farm, "name"));
            farms.append({id, rowText(farm, "name")});
        }
    } catch (const Error &e) {
        qWarning().noquote() << "Farms could not be read:" << e.message();
    }
    m_farm->setOptions(farms);
    m_cards->setFarmNames(m_farmNames);
}

// Farms are loaded first, so the names are current when rows from the new read are displayed.
void AnimalsScreen::reload()
{
    loadFarms();
    m_model->reload();
    refreshResults();
}

// The blockers silence all five widgets while they are cleared. Without them, each of the five
// changes would trigger its own reload. The signals come back when the blockers go out of scope at
// the end of the function.
void AnimalsScreen::clearFilters()
{
    const QSignalBlocker blockSearch(m_search);
    const QSignalBlocker blocks[] = {QSignalBlocker(m_farm), QSignalBlocker(m_breed), QSignalBlocker(m_sex),
                                     QSignalBlocker(m_status)};
    m_search->clear();
    for (FilterSelect *s : {m_farm, m_breed, m_sex, m_status})
        s->setValue({});
    m_model->reload();
    refreshResults();
}

void AnimalsScreen::refreshResults()
{
    // Returns early while the model or the count label does not exist yet.
    if (!m_model || !m_count)
        return;
    // A negative total is treated as unknown, and the loaded row count is shown instead. For
    // example, with totalCount -1 and 50 rows loaded, the count shown is 50.
    const qint64 total = m_model->totalCount() < 0 ? m_model->rowCount() : m_model->totalCount();
    m_count->setText(m_tr->count(total, "animals_count", "animals_count"));
    const AnimalListOptions o = filters();
    // Any non-empty filter value counts as filtered. With only sex set to female, for example, the
    // reset link appears and the empty state shows the filter_modify_hint text.
    const bool filtered = !o.search.isEmpty() || !o.elevageId.isEmpty() || !o.race.isEmpty() ||
                          !o.sex.isEmpty() || !o.status.isEmpty();
    m_reset->setVisible(filtered);
    m_empty->text()->setText(filtered ? (*m_tr)("filter_modify_hint") : (*m_tr)("animals_add_one"));
    // The empty page is shown whenever no row is loaded, whichever view is chosen; otherwise
    // m_grid picks the grid or the table.
    m_stack->setCurrentIndex(m_model->rowCount() == 0 ? EmptyPage : (m_grid ? GridPage : TablePage));
}

void AnimalsScreen::refreshPending()
{
    const int pending = m_ctx.state.pendingSyncCount();
    m_pending->setVisible(pending > 0);
    // With 3 pending, the badge reads "3 " followed by the translated badge word. At 0 the badge
    // is hidden.
    m_pending->setText(QStringLiteral("%1 %2").arg(pending).arg((*m_tr)("sync_wait_badge")));
}

void AnimalsScreen::openAnimal(const QModelIndex &index)
{
    // Once m_leaving is set, later clicks and activations are ignored, and so are invalid indexes.
    if (m_leaving || !index.isValid())
        return;
    const QString id = rowText(m_model->rowAt(index.row()), "id");
    // A row without an id leads nowhere, so no navigation is requested.
    if (id.isEmpty())
        return;
    m_leaving = true;
    // The id is percent-encoded so that characters such as spaces or '&' survive in the query: "a
    // b" becomes "a%20b".
    Q_EMIT navigateRequested(QStringLiteral("/animals/detail?id=") +
                             QString::fromLatin1(QUrl::toPercentEncoding(id)));
}

void AnimalsScreen::openWizard()
{
    // Made at each opening and dropped at its closing: every opening starts from an empty form.
    auto *wizard = new AnimalWizard(m_ctx, *m_tr, this);
    // WA_DeleteOnClose frees the wizard when it closes. Its created signal reloads farms and list
    // and calls refreshPendingCount with the context.
    wizard->setAttribute(Qt::WA_DeleteOnClose);
    connect(wizard, &AnimalWizard::created, this, [this] {
        reload();
        refreshPendingCount(m_ctx);
    });
    wizard->open();
}

} // namespace hestal::ui
