/*
 * Builds the cycles screen and keeps its list, figures and filter controls in step. The table's
 * RecordTableModel pulls pages and a count through two lambdas that both read filters(); the count
 * read also stores the cycle statistics in m_stats, which reload() then shows in the figure cards.
 * The first reload runs once, just after the first show; later ones follow each debounced search,
 * chip toggle, clear, deletion, accepted new-cycle form or change reported by the detail dialog.
 * reload() shows the table or the empty state by the rows read and by whether the model reported a
 * failure.
 */
#include "ui/cycles/CyclesScreen.h"

#include "core/state/AppState.h"
#include "core/util/Clock.h"
#include "ui/cycles/CycleColumns.h"
#include "ui/cycles/CycleRowDelegate.h"
#include "ui/cycles/NewCycleDialog.h"
#include "ui/kit/Confirm.h"
#include "ui/kit/EmptyState.h"
#include "ui/kit/FigureCard.h"
#include "ui/kit/Label.h"
#include "ui/kit/Placeholder.h"
#include "ui/kit/RecordTableModel.h"
#include "ui/kit/RecordTableView.h"
#include "ui/kit/SearchBox.h"
#include "ui/kit/Theme.h"
#include "ui/kit/TopBar.h"
#include "ui/kit/Tr.h"
#include "ui/reproduction/CycleDetailDialog.h"
#include "ui/reproduction/CycleRules.h"
#include "ui/shell/UiContext.h"

#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace hestal::ui {

namespace {
// The first page holds as many cycles as the list always showed; further pages follow on scroll.
constexpr int kPageSize = 300;
// Typing reloads only after 300 ms without a keystroke.
constexpr int kSearchDebounceMs = 300;
const QString kDash = QStringLiteral("\u2014");

// The "value" property holds the string handed to the store's filter and read back by
// checkedValues and filters().
QToolButton *makeChip(QWidget *parent, const QString &name, const QString &text, const QString &value)
{
    auto *chip = new QToolButton(parent);
    chip->setObjectName(name);
    chip->setText(text);
    chip->setCheckable(true);
    chip->setProperty("chip", true);
    chip->setProperty("value", value);
    return chip;
}

// Values of the checked chips in list order, joined by commas, e.g. "eutocique,césarienne"; none
// checked gives an empty string.
QString checkedValues(const QList<QToolButton *> &chips)
{
    QStringList values;
    for (const QToolButton *chip : chips)
        if (chip->isChecked())
            values << chip->property("value").toString();
    return values.join(QLatin1Char(','));
}
} // namespace

CyclesScreen::CyclesScreen(UiContext &ctx, QWidget *parent) : Screen(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("cyclesScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *tr = new Tr(ctx.lang, this);
    auto *top =
        new TopBar(*tr, QStringLiteral("cycle"), nullptr, QStringLiteral("Cycles reproducteurs"), this);
    m_pendingBadge = makeLabel(top, QStringLiteral("pendingBadge"), QStringLiteral("countBadge"));
    auto *create = new QPushButton(QStringLiteral("Nouveau cycle"), top);
    create->setObjectName(QStringLiteral("newCycleButton"));
    create->setProperty("primary", true);
    connect(create, &QPushButton::clicked, this, &CyclesScreen::openNewCycleForm);
    top->trailing()->addWidget(m_pendingBadge);
    top->trailing()->addWidget(create);
    layout->addWidget(top);

    auto *body = new QWidget(this);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(24, 12, 24, 16);
    column->setSpacing(12);
    m_subtitle = makeLabel(body, QStringLiteral("cyclesSubtitle"), QStringLiteral("muted"));
    m_subtitle->setText(QStringLiteral("Chargement…"));
    column->addWidget(m_subtitle);
    buildFigures(column);
    buildFilters(body, column);
    buildList(body, column);
    layout->addWidget(body, 1);

    // The badge follows the pending-sync count from here on; the two calls below set it and hide
    // the filter count and clear button before any input.
    connect(&ctx.state, &AppState::pendingSyncCountChanged, this, &CyclesScreen::refreshPending);
    refreshPending();
    refreshFilterButtons();
}

void CyclesScreen::buildFigures(QVBoxLayout *into)
{
    auto *grid = new QGridLayout;
    grid->setSpacing(12);
    // Each card goes to the next column of row 0 (grid->count() before adding) with an equal
    // stretch: the third card lands in column 2. Values show the dash until the first reload.
    const auto figure = [&](const QString &name, const QString &label, const QString &sub, Tone tone) {
        auto *card = new FigureCard(name, QString(), this);
        card->label()->setText(label);
        card->subText()->setText(sub);
        card->subText()->setVisible(!sub.isEmpty());
        card->setTone(tone);
        card->setValue(kDash);
        grid->addWidget(card, 0, grid->count());
        grid->setColumnStretch(grid->count() - 1, 1);
        return card;
    };
    m_active = figure(QStringLiteral("figureActive"), QStringLiteral("Cycles Actifs"), {}, Tone::Green);
    m_pregnant = figure(QStringLiteral("figurePregnant"), QStringLiteral("Gestantes"),
                        QStringLiteral("gestantes"), Tone::Gold);
    m_iaDue = figure(QStringLiteral("figureIaDue"), QStringLiteral("IA à prévoir"),
                     QStringLiteral("Prochains 7 jours"), Tone::Blue);
    into->addLayout(grid);
}

void CyclesScreen::buildFilters(QWidget *body, QVBoxLayout *into)
{
    auto *row = new QHBoxLayout;
    m_search = new SearchBox(kSearchDebounceMs, body);
    m_search->setObjectName(QStringLiteral("cycleSearch"));
    m_search->setPlaceholderText(QStringLiteral("Rechercher par animal ou boucle…"));
    // The reload waits for the debounced text, while textChanged below updates the clear button at
    // each keystroke.
    connect(m_search, &SearchBox::debouncedTextChanged, this, [this] {
        refreshFilterButtons();
        reload();
    });
    connect(m_search, &QLineEdit::textChanged, this, &CyclesScreen::refreshFilterButtons);
    m_filtersButton = new QPushButton(QStringLiteral("Filtres"), body);
    m_filtersButton->setObjectName(QStringLiteral("filtersButton"));
    m_filtersCount = makeLabel(body, QStringLiteral("filtersCount"), QStringLiteral("countBadge"));
    m_clear = new QPushButton(QStringLiteral("✕ Effacer"), body);
    m_clear->setObjectName(QStringLiteral("clearFilters"));
    m_clear->setProperty("link", true);
    row->addWidget(m_search, 1);
    row->addWidget(m_filtersButton);
    row->addWidget(m_filtersCount);
    row->addWidget(m_clear);
    into->addLayout(row);

    m_filterPanel = new QWidget(body);
    m_filterPanel->setObjectName(QStringLiteral("filterPanel"));
    auto *panel = new QHBoxLayout(m_filterPanel);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(6);
    panel->addWidget(makeLabel(m_filterPanel, QStringLiteral("statusGroup"), QStringLiteral("strong")));
    // itemAt(0) is the label added on the line above.
    static_cast<QLabel *>(panel->itemAt(0)->widget())->setText(QStringLiteral("Statut"));
    m_statusChips = {makeChip(m_filterPanel, QStringLiteral("chipStatus_ACTIVE"), QStringLiteral("Actif"),
                              QStringLiteral("ACTIVE")),
                     makeChip(m_filterPanel, QStringLiteral("chipStatus_INACTIVE"),
                              QStringLiteral("Historique"), QStringLiteral("INACTIVE"))};
    for (QToolButton *chip : std::as_const(m_statusChips))
        panel->addWidget(chip);
    panel->addSpacing(16);
    QLabel *calving = makeLabel(m_filterPanel, QStringLiteral("calvingGroup"), QStringLiteral("strong"));
    calving->setText(QStringLiteral("Vêlage"));
    panel->addWidget(calving);
    m_calvingChips = {makeChip(m_filterPanel, QStringLiteral("chipCalving_eutocique"),
                               QStringLiteral("Normal"), QStringLiteral("eutocique")),
                      makeChip(m_filterPanel, QStringLiteral("chipCalving_dystocie"),
                               QStringLiteral("Assisté"), QStringLiteral("dystocie")),
                      makeChip(m_filterPanel, QStringLiteral("chipCalving_césarienne"),
                               QStringLiteral("Césarienne"), QStringLiteral("césarienne"))};
    for (QToolButton *chip : std::as_const(m_calvingChips))
        panel->addWidget(chip);
    panel->addStretch(1);
    // Every toggle reloads at once; chips have no debounce.
    for (QToolButton *chip : m_statusChips + m_calvingChips)
        connect(chip, &QToolButton::toggled, this, [this] {
            refreshFilterButtons();
            reload();
        });
    m_filterPanel->hide();
    into->addWidget(m_filterPanel);

    connect(m_filtersButton, &QPushButton::clicked, this,
            [this] { m_filterPanel->setVisible(!m_filterPanel->isVisible()); });
    connect(m_clear, &QPushButton::clicked, this, [this] {
        // Signals are blocked so unchecking several chips and clearing the search do not each
        // trigger a reload; one refresh and one reload follow.
        for (QToolButton *chip : m_statusChips + m_calvingChips) {
            const QSignalBlocker block(chip);
            chip->setChecked(false);
        }
        const QSignalBlocker block(m_search);
        m_search->clearNow();
        refreshFilterButtons();
        reload();
    });
}

void CyclesScreen::buildList(QWidget *body, QVBoxLayout *into)
{
    m_stack = new QStackedWidget(body);
    m_stack->setObjectName(QStringLiteral("cyclesStack"));
    m_loading = Placeholder::rows(6, QStringLiteral("cyclesLoading"), m_stack);
    auto *empty =
        new EmptyState(QStringLiteral("cyclesEmpty"), QStringLiteral(":/images/empty/records.svg"), m_stack);
    empty->heading()->setText(QStringLiteral("Aucun cycle trouvé"));
    empty->text()->setText(QStringLiteral("Commencez la gestion reproductive en ajoutant un cycle."));
    m_empty = empty;

    RecordStore &store = m_ctx.store;
    // Takes the current filters with the model's page limit and offset; a store Error comes back
    // as a failed Result instead of leaving the lambda.
    const PageRead read = [this, &store](const PageRequest &page) -> Result<Rows> {
        CycleListOptions o = filters();
        o.limit = page.limit;
        o.offset = page.offset;
        try {
            return store.cycles.list(o);
        } catch (const Error &e) {
            return e;
        }
    };
    // One query gives the count the table pages against and the figures above it.
    const CountRead count = [this, &store]() -> Result<qint64> {
        try {
            // Written as a side effect so the figures use the same filters as the count; a failure
            // resets them to zero values.
            m_stats = store.cycles.stats(filters());
            return qint64(m_stats.total);
        } catch (const Error &e) {
            m_stats = {};
            return e;
        }
    };
    // The model is a child of this screen and its lambdas hold this and a reference to the store,
    // which must outlive the screen.
    m_model = new RecordTableModel(cycleColumns(m_ctx.clock), read, count, this);
    m_model->setPageSize(kPageSize);
    connect(m_model, &RecordTableModel::readFailed, this, [this](const Error &e) {
        // reload() clears this flag before m_model->reload() and checks it right after, so only a
        // failure signalled during that call is seen.
        m_readFailed = true;
        qWarning().noquote() << "cycles: reading failed:" << e.message();
    });

    m_table = new RecordTableView(m_stack);
    m_table->setObjectName(QStringLiteral("cyclesTable"));
    m_table->setItemDelegate(new CycleRowDelegate(m_table));
    m_table->setRecordModel(m_model);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Every column keeps its texts whole; the inseminations take what is left.
    m_table->horizontalHeader()->setSectionResizeMode(Marks, QHeaderView::Stretch);
    // A click in the delete column deletes the row's cycle; any other column opens its details.
    connect(m_table, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        const Row row = m_model->rowAt(index.row());
        if (index.column() == Delete)
            deleteCycle(row);
        else
            openCycle(row);
    });

    m_stack->addWidget(m_loading);
    m_stack->addWidget(m_empty);
    m_stack->addWidget(m_table);
    // The loading placeholder stays until the first reload.
    m_stack->setCurrentWidget(m_loading);
    into->addWidget(m_stack, 1);
}

CycleListOptions CyclesScreen::filters() const
{
    CycleListOptions o;
    // The debounced text, so the query stays the same while the user types.
    o.search = m_search->debouncedText().trimmed();
    QStringList status;
    for (const QToolButton *chip : m_statusChips)
        if (chip->isChecked()) {
            status << chip->property("value").toString();
            // Onboarding stores its active cycles as "actif": the active chip finds them too.
            if (status.last() == QLatin1String(kActiveStatus))
                status << QLatin1String(kOnboardingActiveStatus);
        }
    o.status = status.join(QLatin1Char(','));
    o.calvingType = checkedValues(m_calvingChips);
    // The page read overrides limit and offset; the count read passes these options as they are.
    o.limit = kPageSize;
    return o;
}

void CyclesScreen::showEvent(QShowEvent *event)
{
    Screen::showEvent(event);
    // The first frame goes out with the placeholders; the read follows at once.
    if (!m_loadScheduled) {
        // Only the first show schedules a read; later shows keep the list as it is.
        m_loadScheduled = true;
        QTimer::singleShot(0, this, &CyclesScreen::reload);
    }
}

void CyclesScreen::reload()
{
    // Reset so the readFailed handler marks only a failure of this read.
    m_readFailed = false;
    m_model->reload();
    if (m_readFailed) {
        // The rows of the last read are no answer to this one: show none.
        m_stats = {};
        m_stack->setCurrentWidget(m_empty);
    } else {
        m_stack->setCurrentWidget(m_model->rowCount() > 0 ? static_cast<QWidget *>(m_table) : m_empty);
    }
    // m_stats holds what the count read stored during this reload, or zero values after a failure.
    showFigures(m_stats);
    m_loaded = true;
    // Emitted after every reload, failed ones included.
    Q_EMIT loaded();
}

void CyclesScreen::showFigures(const CycleStats &stats)
{
    // e.g. 1 gives "1 cycle géré", 0 gives "0 cycles gérés".
    m_subtitle->setText(stats.total == 1 ? QStringLiteral("1 cycle géré")
                                         : QStringLiteral("%1 cycles gérés").arg(stats.total));
    m_active->setValue(QString::number(stats.active));
    m_pregnant->setValue(QString::number(stats.pregnant));
    m_iaDue->setValue(QString::number(stats.iaDue));
    // Red when any planned insemination is due, blue otherwise.
    m_iaDue->setTone(stats.iaDue > 0 ? Tone::Red : Tone::Blue);
}

void CyclesScreen::refreshFilterButtons()
{
    // The badge counts checked chips only; the live search text also shows the clear button, so it
    // appears while typing.
    int chosen = 0;
    for (const QToolButton *chip : m_statusChips + m_calvingChips)
        chosen += chip->isChecked() ? 1 : 0;
    m_filtersCount->setText(QString::number(chosen));
    m_filtersCount->setVisible(chosen > 0);
    m_clear->setVisible(chosen > 0 || !m_search->text().isEmpty());
}

void CyclesScreen::refreshPending()
{
    const int pending = m_ctx.state.pendingSyncCount();
    m_pendingBadge->setText(QStringLiteral("%1 en attente").arg(pending));
    // Hidden when nothing waits.
    m_pendingBadge->setVisible(pending > 0);
}

void CyclesScreen::deleteCycle(const Row &cycle)
{
    if (!confirm(this, QStringLiteral("Supprimer le cycle"),
                 QStringLiteral("Voulez-vous vraiment supprimer ce cycle ?"), QStringLiteral("Supprimer"),
                 QStringLiteral("Annuler")))
        return;
    const QString id = cycle.value(QLatin1String("id")).toString();
    try {
        // A failed removal is only logged; a matching detail dialog is still closed and the list
        // reloaded.
        m_ctx.store.cycles.remove(id);
    } catch (const Error &e) {
        // The cycle stays in the store and so in the list read below.
        qWarning().noquote() << "cycles: delete failed:" << e.message();
    }
    // Compared by id; m_detail is null once its dialog has been deleted.
    if (m_detail && m_detail->cycle().value(QLatin1String("id")).toString() == id)
        m_detail->close();
    reload();
    refreshPendingCount(m_ctx);
}

void CyclesScreen::openCycle(const Row &cycle)
{
    // One detail dialog at a time; with WA_DeleteOnClose the closed one is deleted and the
    // QPointer then reads null.
    if (m_detail)
        m_detail->close();
    m_detail = new CycleDetailDialog(m_ctx.store, m_ctx.clock, cycle, this);
    m_detail->setAttribute(Qt::WA_DeleteOnClose);
    // An insemination or a diagnosis saved in the dialog changes the list's marks and figures.
    connect(m_detail, &CycleDetailDialog::inseminationsChanged, this, [this] {
        reload();
        refreshPendingCount(m_ctx);
    });
    m_detail->open();
}

void CyclesScreen::openNewCycleForm()
{
    // A local dialog run to its end; the list reloads only when it is accepted.
    NewCycleDialog form(m_ctx.store, m_ctx.clock, this);
    if (form.run() == QDialog::Accepted) {
        reload();
        refreshPendingCount(m_ctx);
    }
}

} // namespace hestal::ui
