/*
 * Builds the cycles tab of an animal's page and keeps it in step with her cycle rows. setAnimal
 * stores the row and marks the cycles stale when the id changes. reload then runs at once if the
 * tab is visible, or later from showEvent; it reads the rows through m_async and hands them to
 * showCycles, which stores them and calls refresh. refresh works out every visible part (male
 * notice, count, grey blocks, active card, empty box, history) from m_animal, m_cycles and
 * m_loading alone, so it can run at any time. The wizard and the detail dialog exist once at a
 * time, and a save in either triggers reload.
 */
#include "ui/animals/AnimalCyclesTab.h"

#include "core/db/RecordStore.h"
#include "core/reproduction/CycleRules.h"
#include "core/util/Clock.h"
#include "ui/animals/AnimalCyclesActive.h"
#include "ui/animals/AnimalCyclesHistory.h"
#include "ui/animals/CycleWizard.h"
#include "ui/kit/Label.h"
#include "ui/kit/Placeholder.h"
#include "ui/kit/WorkerStore.h"
#include "ui/reproduction/CycleDetailDialog.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <memory>

namespace hestal::ui {

namespace {
// Makes a centred, word-wrapped label with the given object name and style role, for the notices
// that stand alone in their box.
QLabel *centred(QWidget *parent, const QString &name, const QString &role, const QString &text)
{
    QLabel *l = makeLabel(parent, name, role);
    l->setText(text);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    return l;
}
} // namespace

AnimalCyclesTab::AnimalCyclesTab(RecordStore &store, const Clock &clock, QWidget *parent)
    : QWidget(parent), m_store(store), m_clock(clock)
{
    setObjectName(QStringLiteral("animalCyclesTab"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    // Shown instead of the scroll area when the animal is not female; refresh switches between the
    // two.
    m_notFemale = new QWidget(this);
    m_notFemale->setObjectName(QStringLiteral("cyclesNotFemale"));
    auto *nf = new QVBoxLayout(m_notFemale);
    nf->addStretch(1);
    nf->addWidget(centred(m_notFemale, QStringLiteral("cyclesNotFemaleMark"), QStringLiteral("heading"),
                          QStringLiteral("♂")));
    nf->addWidget(centred(m_notFemale, QStringLiteral("cyclesNotFemaleText"), QStringLiteral("muted"),
                          QStringLiteral("Les cycles reproducteurs ne s'appliquent qu'aux femelles.")));
    nf->addStretch(1);
    outer->addWidget(m_notFemale);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("cyclesScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("cyclesContent"));
    auto *v = new QVBoxLayout(content);
    v->setSpacing(12);

    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    QLabel *heading = makeLabel(content, QStringLiteral("cyclesHeading"), QStringLiteral("heading"));
    heading->setText(QStringLiteral("Gestion des Cycles Reproducteurs"));
    m_count = makeLabel(content, QStringLiteral("cyclesCount"), QStringLiteral("muted"));
    titles->addWidget(heading);
    titles->addWidget(m_count);
    header->addLayout(titles, 1);
    m_new = new QPushButton(QStringLiteral("Nouveau Cycle"), content);
    m_new->setObjectName(QStringLiteral("cyclesNewButton"));
    m_new->setProperty("primary", true);
    connect(m_new, &QPushButton::clicked, this, &AnimalCyclesTab::openWizard);
    header->addWidget(m_new, 0, Qt::AlignTop);
    v->addLayout(header);

    m_placeholders = new QWidget(content);
    m_placeholders->setObjectName(QStringLiteral("cyclesLoading"));
    auto *grey = new QVBoxLayout(m_placeholders);
    grey->setContentsMargins(0, 0, 0, 0);
    // Two grey card blocks stand in for the active card and the history while m_loading holds.
    for (int i = 0; i < 2; ++i)
        grey->addWidget(new Placeholder(Placeholder::Shape::Card, m_placeholders));
    v->addWidget(m_placeholders);

    m_active = new AnimalCyclesActive(content);
    // Opens the first cycle for which cycles::isActive holds, which is the same one refresh puts
    // on the card; if no row is active any more, the click does nothing.
    connect(m_active, &AnimalCyclesActive::detailsRequested, this, [this] {
        for (const Row &cycle : std::as_const(m_cycles))
            if (cycles::isActive(cycle)) {
                openDetail(cycle);
                return;
            }
    });
    v->addWidget(m_active);

    auto *empty = new QFrame(content);
    empty->setObjectName(QStringLiteral("cyclesEmpty"));
    auto *e = new QVBoxLayout(empty);
    e->setContentsMargins(24, 24, 24, 24);
    e->addWidget(
        centred(empty, QStringLiteral("cyclesEmptyMark"), QStringLiteral("heading"), QStringLiteral("🔄")));
    e->addWidget(centred(empty, QStringLiteral("cyclesEmptyHeading"), QStringLiteral("strong"),
                         QStringLiteral("Aucun cycle actif")));
    e->addWidget(centred(empty, QStringLiteral("cyclesEmptyText"), QStringLiteral("muted"),
                         QStringLiteral("Créez un premier cycle reproducteur pour commencer le suivi de "
                                        "reproduction de cet animal.")));
    auto *start = new QPushButton(QStringLiteral("Démarrer un Nouveau Cycle"), empty);
    start->setObjectName(QStringLiteral("cyclesStartButton"));
    start->setProperty("primary", true);
    connect(start, &QPushButton::clicked, this, &AnimalCyclesTab::openWizard);
    e->addWidget(start, 0, Qt::AlignHCenter);
    m_empty = empty;
    v->addWidget(m_empty);

    m_history = new AnimalCyclesHistory(content);
    connect(m_history, &AnimalCyclesHistory::cycleChosen, this, &AnimalCyclesTab::openDetail);
    v->addWidget(m_history);
    v->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    m_content = scroll;
    // m_animal is still empty here, so isFemale is false and only the male notice shows until
    // setAnimal is called.
    refresh();
}

AnimalCyclesTab::~AnimalCyclesTab() = default;

CycleWizard *AnimalCyclesTab::wizard() const
{
    return m_wizard;
}

CycleDetailDialog *AnimalCyclesTab::detail() const
{
    return m_detail;
}

bool AnimalCyclesTab::isFemale() const
{
    const QString sex = m_animal.value(QLatin1String("sex")).toString().trimmed();
    return sex == QStringLiteral("femelle") || sex == QStringLiteral("FEMALE");
}

void AnimalCyclesTab::setAnimal(const Row &animal)
{
    // Comparing ids rather than whole rows keeps the loaded cycles when the same animal comes back
    // with edited fields; only a new id drops them and forces a fresh read.
    const bool other = animal.value(QLatin1String("id")) != m_animal.value(QLatin1String("id"));
    m_animal = animal;
    if (other) {
        ++m_read; // a read still running was for the previous animal
        m_cycles.clear();
        m_loading = false;
        m_stale = true;
    }
    refresh();
    // A hidden tab leaves the read to showEvent, so moving between animals without opening the tab
    // reads nothing.
    if (m_stale && isVisible())
        reload();
}

void AnimalCyclesTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_stale)
        reload();
}

void AnimalCyclesTab::reload()
{
    // Cleared first so that a read skipped below is not retried on every show.
    m_stale = false;
    const QString id = m_animal.value(QLatin1String("id")).toString();
    // Without an id, or for a non-female, there is nothing to read; refresh then shows the male
    // notice or an empty tab.
    if (id.isEmpty() || !isFemale()) {
        refresh();
        return;
    }
    m_loading = true;
    refresh();
    // Each read takes a new number, and setAnimal also bumps it, so only the result of the latest
    // read is applied.
    const int read = ++m_read;
    // Read on a connection of its own: the window's stays with the GUI thread.
    const QString database = m_store.db().path();
    const Clock &clock = m_clock;
    m_async.run(
        this,
        [database, &clock, id]() -> Rows {
            return readOwnStore(database, clock,
                                [&](RecordStore &store) { return store.cycles.listByAnimal(id); });
        },
        [this, read](const Result<Rows> &rows) {
            // A late result from an older read, whether for a previous animal or a superseded
            // reload, is dropped without touching m_loading or the rows.
            if (read != m_read)
                return;
            if (!rows.ok())
                qWarning().noquote() << "Failed to load the animal's cycles:" << rows.error().message();
            m_loading = false;
            // A failed read is shown as an empty list, so the tab falls back to the box inviting
            // the user to start a cycle; loaded is emitted on both paths.
            showCycles(rows.ok() ? rows.value() : Rows{});
            Q_EMIT loaded();
        });
}

void AnimalCyclesTab::showCycles(const Rows &cycles)
{
    m_cycles = cycles;
    refresh();
}

void AnimalCyclesTab::refresh()
{
    const bool female = isFemale();
    m_notFemale->setVisible(!female);
    m_content->setVisible(female);
    const qsizetype n = m_cycles.size();
    // For example, 0 rows reads "0 cycles au total", 1 reads "1 cycle au total" and 7 reads "7
    // cycles au total"; while loading, "Chargement…" replaces the count.
    m_count->setText(m_loading ? QStringLiteral("Chargement…")
                     : n == 1  ? QStringLiteral("1 cycle au total")
                               : QStringLiteral("%1 cycles au total").arg(n));
    m_placeholders->setVisible(m_loading);

    int active = -1;
    Rows finished;
    // Only the first active row becomes the active card; every other row, active or not, goes to
    // the history in its stored order.
    for (qsizetype i = 0; i < n; ++i) {
        if (active < 0 && cycles::isActive(m_cycles.at(i)))
            active = int(i);
        else
            finished.append(m_cycles.at(i));
    }
    // The "Nouveau Cycle" button and the empty box appear only once loading has ended and no cycle
    // is active, so neither offers a new cycle while one is active.
    m_new->setVisible(!m_loading && active < 0);
    m_active->setVisible(!m_loading && active >= 0);
    if (!m_loading && active >= 0)
        m_active->showCycle(m_cycles.at(active), active + 1, m_clock.today());
    m_empty->setVisible(!m_loading && active < 0);
    m_history->setVisible(!m_loading && !finished.isEmpty());
    // While loading, the history keeps its previous rows; it gets the new list once the read ends.
    if (!m_loading)
        m_history->setCycles(finished);
}

CycleWizard *AnimalCyclesTab::openWizard()
{
    // While a wizard is open, the same instance is returned. WA_DeleteOnClose destroys it on close
    // and the QPointer then reads null, so the next call builds a new one.
    if (m_wizard)
        return m_wizard;
    m_wizard = new CycleWizard(m_store, m_clock, m_animal, this);
    m_wizard->setAttribute(Qt::WA_DeleteOnClose);
    // After a cycle is created, the rows are read again, and cyclesChanged lets the page refresh
    // what depends on them.
    connect(m_wizard, &CycleWizard::created, this, [this] {
        reload();
        Q_EMIT cyclesChanged();
    });
    m_wizard->open();
    return m_wizard;
}

CycleDetailDialog *AnimalCyclesTab::openDetail(const Row &cycle)
{
    // Same single-instance rule as openWizard: a request made while a detail is open returns the
    // open one, even when it asks for another cycle.
    if (m_detail)
        return m_detail;
    m_detail = new CycleDetailDialog(m_store, m_clock, cycle, this);
    m_detail->setAttribute(Qt::WA_DeleteOnClose);
    // An insemination or a diagnosis saved there moves the active cycle's phase and next event.
    connect(m_detail, &CycleDetailDialog::inseminationsChanged, this, &AnimalCyclesTab::reload);
    m_detail->open();
    return m_detail;
}

} // namespace hestal::ui
