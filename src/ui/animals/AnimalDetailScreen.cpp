/*
 * Shows one animal. The constructor builds a top bar trail and a three-page stack: loading blocks,
 * an error page, and scrollable content with a header, a next-action banner, a tab strip and tab
 * pages. The first show queues load, which reads the animal, its farm, parents and record counts
 * on a worker through m_async, and ignores any answer older than the latest request. A good read
 * goes to showLoaded, which builds the tabs once and hands the counts to the record cards.
 * showAnimal then refreshes everything that depends on the animal row, and runs again after an
 * edit; a completed exit ends on the herd list.
 */
#include "ui/animals/AnimalDetailScreen.h"

#include "core/db/RecordStore.h"
#include "core/util/Clock.h"
#include "ui/animals/AnimalCyclesTab.h"
#include "ui/animals/AnimalDetailHeader.h"
#include "ui/animals/AnimalDetailLook.h"
#include "ui/animals/AnimalDetailRecords.h"
#include "ui/animals/AnimalEditDialog.h"
#include "ui/animals/AnimalExitDialog.h"
#include "ui/animals/AnimalLook.h"
#include "ui/kit/Icons.h"
#include "ui/kit/Label.h"
#include "ui/kit/Placeholder.h"
#include "ui/kit/ScrollPage.h"
#include "ui/kit/StatusChip.h"
#include "ui/kit/TabStrip.h"
#include "ui/kit/Theme.h"
#include "ui/kit/TopBar.h"
#include "ui/kit/Tr.h"
#include "ui/kit/WorkerStore.h"
#include "ui/shell/UiContext.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QtDebug>

namespace hestal::ui {

namespace {
// Route of the herd list: the target of both back buttons, of a missing or unknown animal, and of
// a completed exit.
const QString kList = QStringLiteral("/animals");

// The animal and what surrounds it, on a connection of the worker's own.
AnimalDetailData readAnimal(const QString &database, const Clock &clock, const QString &id)
{
    return readOwnStore(database, clock, [&id](RecordStore &store) {
        AnimalDetailData data;
        // When no animal is found, the data comes back with every other member empty or zero, and
        // load treats that as no such animal.
        data.animal = store.animals.get(id);
        if (!data.animal)
            return data;
        const Row &animal = *data.animal;
        // The farm is looked up only when the row names one; an empty id leaves farm unset.
        if (const QString farm = rowText(animal, "elevage_id"); !farm.isEmpty())
            data.farm = store.elevages.get(farm);
        // These counts cover all of the animal's records and feed both the tab badges and the
        // record cards, without reading a page.
        SanteListOptions health;
        health.animalId = id;
        data.healthCount = store.sante.count(health);
        MilkListOptions milk;
        milk.animalId = id;
        data.milkCount = store.milk.count(milk);
        // Father and mother are looked up only when their ids are set; otherwise they stay empty.
        if (const QString father = rowText(animal, "father_id"); !father.isEmpty())
            data.father = store.animals.get(father);
        if (const QString mother = rowText(animal, "mother_id"); !mother.isEmpty())
            data.mother = store.animals.get(mother);
        return data;
    });
}
} // namespace

AnimalDetailScreen::AnimalDetailScreen(UiContext &ctx, const QString &id, QWidget *parent)
    : Screen(parent), m_ctx(ctx), m_id(id)
{
    setObjectName(QStringLiteral("animalDetailScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *tr = new Tr(ctx.lang, this);
    // The bar keeps the screen's name as its title for the shell; what shows is the trail
    // "Animaux › Yasmine", whose first step goes back to the herd.
    auto *top = new TopBar(*tr, QStringLiteral("cow"), nullptr, QStringLiteral("Animaux"), this);
    top->titleLabel()->hide();
    auto *back = new QPushButton(QStringLiteral("Animaux"), top);
    back->setObjectName(QStringLiteral("animalDetailBack"));
    back->setProperty("link", true);
    m_separator = makeLabel(top, QStringLiteral("animalDetailSeparator"), QStringLiteral("muted"));
    pointSeparator();
    m_title = makeLabel(top, QStringLiteral("animalDetailTitle"), QStringLiteral("strong"));
    // The trail goes where the hidden title sits: back, then separator, then name. If the bar's
    // layout is not a horizontal box, the three widgets are not placed in it.
    if (auto *row = qobject_cast<QHBoxLayout *>(top->layout())) {
        const int at = row->indexOf(top->titleLabel());
        row->insertWidget(at, back);
        row->insertWidget(at + 1, m_separator);
        row->insertWidget(at + 2, m_title);
    }
    m_edit = new QPushButton(QStringLiteral("Modifier"), top);
    m_edit->setObjectName(QStringLiteral("animalDetailEdit"));
    m_delete = new QPushButton(QStringLiteral("Supprimer"), top);
    m_delete->setObjectName(QStringLiteral("animalDetailDelete"));
    m_delete->setProperty("danger", true);
    top->trailing()->addWidget(m_edit);
    top->trailing()->addWidget(m_delete);
    layout->addWidget(top);

    m_stack = new QStackedWidget(this);
    m_placeholder = Placeholder::cards(3, QStringLiteral("animalDetailLoading"), m_stack);
    m_error = new QWidget(m_stack);
    m_error->setObjectName(QStringLiteral("animalDetailError"));
    auto *errorColumn = new QVBoxLayout(m_error);
    errorColumn->addStretch(1);
    auto *errorText = makeLabel(m_error, QStringLiteral("animalDetailErrorText"), QStringLiteral("heading"));
    errorText->setText(QStringLiteral("Impossible de charger cet animal."));
    auto *retry = new QPushButton(QStringLiteral("Réessayer"), m_error);
    retry->setObjectName(QStringLiteral("animalDetailRetry"));
    retry->setProperty("primary", true);
    auto *errorBack = new QPushButton(QStringLiteral("Retour à la liste"), m_error);
    errorBack->setObjectName(QStringLiteral("animalDetailErrorBack"));
    errorColumn->addWidget(errorText, 0, Qt::AlignHCenter);
    auto *errorButtons = new QHBoxLayout;
    errorButtons->addStretch(1);
    errorButtons->addWidget(retry);
    errorButtons->addWidget(errorBack);
    errorButtons->addStretch(1);
    errorColumn->addLayout(errorButtons);
    // A stretch of 1 above and 2 below puts the message a little above the centre.
    errorColumn->addStretch(2);

    m_page = new QWidget(m_stack);
    auto *pageLayout = new QVBoxLayout(m_page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    const ScrollPage page = addScrollPage(pageLayout, m_page);
    m_header = new AnimalDetailHeader(page.body);
    page.column->addWidget(m_header);

    m_banner = new QFrame(page.body);
    m_banner->setObjectName(QStringLiteral("animalDetailBanner"));
    auto *bannerRow = new QHBoxLayout(m_banner);
    m_bannerIcon = new QLabel(m_banner);
    auto *bannerColumn = new QVBoxLayout;
    auto *bannerTitle =
        makeLabel(m_banner, QStringLiteral("animalDetailBannerTitle"), QStringLiteral("strong"));
    bannerTitle->setText(QStringLiteral("Prochaine action recommandée"));
    m_bannerText = makeLabel(m_banner, QStringLiteral("animalDetailBannerText"));
    m_bannerText->setWordWrap(true);
    bannerColumn->addWidget(bannerTitle);
    bannerColumn->addWidget(m_bannerText);
    m_bannerStatus = new StatusChip(m_banner);
    m_bannerStatus->setObjectName(QStringLiteral("animalDetailBannerStatus"));
    bannerRow->addWidget(m_bannerIcon, 0, Qt::AlignTop);
    bannerRow->addLayout(bannerColumn, 1);
    bannerRow->addWidget(m_bannerStatus, 0, Qt::AlignVCenter);
    page.column->addWidget(m_banner);

    // Left empty here: the tab strip is made in buildTabs, once the sex is known.
    m_tabsRow = new QVBoxLayout;
    page.column->addLayout(m_tabsRow);
    m_pages = new QStackedWidget(page.body);
    m_pages->setObjectName(QStringLiteral("animalDetailPages"));
    m_overview = new AnimalDetailOverview(m_pages);
    // Both record cards are made for every animal. A male gets no milk tab, so his milk page is
    // never shown.
    m_health = AnimalDetailRecords::health(ctx.store, m_id, m_pages);
    m_milk = AnimalDetailRecords::milk(ctx.store, m_id, m_pages);
    m_cyclesHost = new QWidget(m_pages);
    m_cyclesHost->setObjectName(QStringLiteral("cyclesHost"));
    auto *cyclesLayout = new QVBoxLayout(m_cyclesHost);
    cyclesLayout->setContentsMargins(0, 0, 0, 0);
    // The overview is added first, so it is the page shown before any tab is chosen.
    for (QWidget *w : std::initializer_list<QWidget *>{m_overview, m_health, m_milk, m_cyclesHost})
        m_pages->addWidget(w);
    page.column->addWidget(m_pages, 1);

    // The placeholder is added first, so the grey cards show from construction until a read
    // finishes.
    m_stack->addWidget(m_placeholder);
    m_stack->addWidget(m_error);
    m_stack->addWidget(m_page);
    layout->addWidget(m_stack, 1);

    // Edit and delete stay hidden until an animal is loaded, and hide again on failure.
    m_edit->hide();
    m_delete->hide();
    // Both back buttons share this route; unlike load's missing-id path, they pass no second
    // argument.
    const auto toList = [this] { Q_EMIT navigateRequested(kList); };
    connect(back, &QPushButton::clicked, this, toList);
    connect(errorBack, &QPushButton::clicked, this, toList);
    // Retry runs the same load, which shows the placeholder again and starts a new generation.
    connect(retry, &QPushButton::clicked, this, &AnimalDetailScreen::load);
    connect(m_edit, &QPushButton::clicked, this, &AnimalDetailScreen::openEdit);
    connect(m_delete, &QPushButton::clicked, this, &AnimalDetailScreen::openExit);
    // The overview reports the farm id, and the screen appends it unchanged to the farm detail
    // route.
    connect(m_overview, &AnimalDetailOverview::farmRequested, this, [this](const QString &farm) {
        Q_EMIT navigateRequested(QStringLiteral("/elevages/detail?id=") + farm);
    });
}

void AnimalDetailScreen::showEvent(QShowEvent *event)
{
    Screen::showEvent(event);
    // m_started makes the read happen on the first show only; later shows keep what is already on
    // screen.
    if (!m_started) {
        m_started = true;
        // Queued, so the window has connected the screen before a missing id sends it back.
        QTimer::singleShot(0, this, &AnimalDetailScreen::load);
    }
}

void AnimalDetailScreen::load()
{
    // An empty id never reaches the worker: the screen goes straight back to the list.
    if (m_id.isEmpty()) {
        Q_EMIT navigateRequested(kList, true);
        return;
    }
    m_loading = true;
    m_stack->setCurrentWidget(m_placeholder);
    // Each call takes a new generation number, and only the answer carrying the latest one is
    // used. For example, two retries give 1 and 2; if read 1 finishes after read 2 started, then 1
    // != 2 and its answer is dropped.
    const int generation = ++m_loadGeneration;
    m_async.run(
        this,
        [database = m_ctx.store.db().path(), &clock = m_ctx.clock, id = m_id] {
            return readAnimal(database, clock, id);
        },
        [this, generation](const Result<AnimalDetailData> &read) {
            if (generation != m_loadGeneration)
                return;
            m_loading = false;
            // There are three outcomes: a read error shows the error page with retry, a missing
            // row goes back to the list, and otherwise the page is filled.
            if (!read.ok()) {
                qWarning().noquote() << "Failed to load animal detail:" << read.error().message();
                showFailure();
            } else if (!read.value().animal) {
                Q_EMIT navigateRequested(kList, true);
            } else {
                showLoaded(read.value());
            }
        });
}

void AnimalDetailScreen::showFailure()
{
    // The actions are hidden again, so a failed retry leaves nothing to edit or delete.
    m_edit->hide();
    m_delete->hide();
    m_stack->setCurrentWidget(m_error);
}

void AnimalDetailScreen::showLoaded(const AnimalDetailData &data)
{
    m_data = data;
    m_edit->show();
    m_delete->show();
    // The sex at the first successful load decides the tabs, because buildTabs does nothing on
    // later calls.
    buildTabs(rowText(*m_data.animal, "sex") == kFemale);
    // A count of zero passes no number to the tab, so its label shows none.
    m_tabs->setCount(QStringLiteral("health"),
                     m_data.healthCount > 0 ? std::optional<int>(int(m_data.healthCount)) : std::nullopt);
    m_tabs->setCount(QStringLiteral("milk"),
                     m_data.milkCount > 0 ? std::optional<int>(int(m_data.milkCount)) : std::nullopt);
    // This does not read any page yet: these cards are not the current page, so they are hidden
    // and wait for their tab to be opened.
    m_health->setCount(m_data.healthCount);
    m_milk->setCount(m_data.milkCount);
    showAnimal();
    m_stack->setCurrentWidget(m_page);
    // The trail's width follows the name at once, not at the next layout pass.
    if (QLayout *bar = m_title->parentWidget()->layout())
        bar->activate();
}

void AnimalDetailScreen::buildTabs(bool female)
{
    // Built once; a second successful load keeps the first set of tabs.
    if (m_tabs)
        return;
    m_tabs = new TabStrip(QStringLiteral("animalDetailTabs"), m_page);
    QList<std::pair<QString, QString>> tabs{{QStringLiteral("overview"), QStringLiteral("Aperçu")},
                                            {QStringLiteral("health"), QStringLiteral("Santé")}};
    // Only a female gets the milk and cycles tabs; a male has just the overview and health tabs.
    if (female)
        tabs += {{QStringLiteral("milk"), QStringLiteral("Lait")},
                 {QStringLiteral("cycles"), QStringLiteral("Cycles")}};
    for (const auto &[key, text] : tabs)
        m_tabs->addTab(key)->setText(text);
    m_tabsRow->addWidget(m_tabs);
    const QHash<QString, QWidget *> pages{{QStringLiteral("overview"), m_overview},
                                          {QStringLiteral("health"), m_health},
                                          {QStringLiteral("milk"), m_milk},
                                          {QStringLiteral("cycles"), m_cyclesHost}};
    // A key with no page in the map falls back to the overview.
    connect(m_tabs, &TabStrip::currentChanged, this,
            [this, pages](const QString &key) { m_pages->setCurrentWidget(pages.value(key, m_overview)); });
    // The page is also set directly, so the overview shows whether or not setCurrent emits
    // currentChanged.
    m_tabs->setCurrent(QStringLiteral("overview"));
    m_pages->setCurrentWidget(m_overview);
}

void AnimalDetailScreen::showAnimal()
{
    // Runs after every successful load and after every saved edit, reading m_data and the clock.
    const Row &animal = *m_data.animal;
    m_title->setText(animalLabel(animal, 8));
    m_header->setAnimal(animal);
    const QString status = rowText(animal, "status");
    // The banner is chosen from the status alone. With no action it is hidden, and its text, icon
    // and chip keep their old values.
    const std::optional<animal_detail::NextAction> action = animal_detail::nextAction(status);
    m_banner->setVisible(action.has_value());
    if (action) {
        m_bannerText->setText(action->text);
        // Kept so that paintBannerIcon can redraw the same sign after a theme change.
        m_bannerCritical = action->critical;
        m_banner->setProperty("critical", action->critical);
        // The new critical property affects style rules only once the banner and each label inside
        // it are repolished.
        Theme::repolish(m_banner);
        for (QLabel *label : m_banner->findChildren<QLabel *>())
            Theme::repolish(label);
        paintBannerIcon();
        const animal_detail::StatusLook look = animal_detail::statusLook(status);
        m_bannerStatus->setText(look.label);
        m_bannerStatus->setColor(look.color);
    }
    // The overview gets the whole data, including the parents, farm and counts from the load, plus
    // the current time from the context clock.
    m_overview->setData(m_data, m_ctx.clock.now());
    showCycles(animal);
}

void AnimalDetailScreen::paintBannerIcon()
{
    const Palette &palette = Theme::current();
    // A critical action gets the alert sign in the failure colour, and any other action gets the
    // bell in the pending colour, both at 20 pixels. The colours are read from the current palette
    // each time.
    m_bannerIcon->setPixmap(m_bannerCritical ? Icons::pixmap(QStringLiteral("alert"), palette.failureInk, 20)
                                             : Icons::pixmap(QStringLiteral("bell"), palette.pendingInk, 20));
}

void AnimalDetailScreen::changeEvent(QEvent *event)
{
    // A theme switch recolours the banner's sign.
    if (event->type() == QEvent::StyleChange && m_data.animal)
        paintBannerIcon();
    // Both checks run before the base class sees the event.
    if (event->type() == QEvent::LayoutDirectionChange)
        pointSeparator();
    Screen::changeEvent(event);
}

void AnimalDetailScreen::pointSeparator()
{
    // The trail reads from the herd to the animal: right to left in Arabic.
    m_separator->setText(isRightToLeft() ? QStringLiteral("‹") : QStringLiteral("›"));
}

void AnimalDetailScreen::showCycles(const Row &animal)
{
    // Only a female has the tab; it reads her cycles when it is first shown.
    if (rowText(animal, "sex") != kFemale)
        return;
    // The tab is created on the first call and reused afterwards; each later call, such as after
    // an edit, hands it the new row.
    if (!m_cycles) {
        m_cycles = new AnimalCyclesTab(m_ctx.store, m_ctx.clock, m_cyclesHost);
        m_cyclesHost->layout()->addWidget(m_cycles);
    }
    m_cycles->setAnimal(animal);
}

void AnimalDetailScreen::openEdit()
{
    // There is nothing to edit before a successful load.
    if (!m_data.animal)
        return;
    // today is the latest birth date the dialog accepts.
    AnimalEditDialog dialog(m_ctx.store, *m_data.animal, m_ctx.clock.today(), this);
    if (dialog.run() != QDialog::Accepted)
        return;
    // The row returned by the dialog replaces the loaded one. The farm, parents and counts keep
    // their loaded values and are not read again.
    m_data.animal = dialog.saved();
    refreshPendingCount(m_ctx);
    showAnimal();
}

void AnimalDetailScreen::openExit()
{
    // There is nothing to take out before a successful load.
    if (!m_data.animal)
        return;
    AnimalExitDialog dialog(m_ctx.store, *m_data.animal, this);
    if (dialog.run() != QDialog::Accepted)
        return;
    // After an accepted exit the screen does not reload; it leaves for the list.
    refreshPendingCount(m_ctx);
    Q_EMIT navigateRequested(kList, true);
}

} // namespace hestal::ui
