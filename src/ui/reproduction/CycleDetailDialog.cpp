/*
 * Shows one cycle row in a dialog whose TabStrip switches a stacked widget between three pages:
 * overview, inseminations and timeline. The constructor builds the widgets and then calls show(),
 * the only place that writes the displayed values; show() also hands the row to the insemination
 * panel and the timeline. When the panel reports a change, refresh() reads the animal's cycles
 * from the store, finds this cycle's id and calls show() again. Only after that is
 * inseminationsChanged emitted.
 */
#include "ui/reproduction/CycleDetailDialog.h"

#include "core/db/RecordStore.h"
#include "core/util/Clock.h"
#include "core/util/Error.h"
#include "ui/kit/Card.h"
#include "ui/kit/Label.h"
#include "ui/kit/TabStrip.h"
#include "ui/kit/Theme.h"
#include "ui/reproduction/CycleMilestones.h"
#include "ui/reproduction/CycleRules.h"
#include "ui/reproduction/CycleTimeline.h"
#include "ui/reproduction/InseminationPanel.h"

#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace hestal::ui {

namespace {
// This is shown wherever a value is missing or unreadable.
const QString kDash = QStringLiteral("\u2014");

// A value that is not a string, such as a number or null, gives an empty string; strings are
// trimmed.
QString str(const QJsonObject &o, const char *name)
{
    const QJsonValue v = o.value(QLatin1String(name));
    return v.isString() ? v.toString().trimmed() : QString();
}

// This returns an empty string for an unreadable date, so each caller chooses its own placeholder.
QString dayMonthYear(const QJsonValue &value)
{
    const QDate d = recordDate(value);
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

// A label and its value, one row of a card's grid.
QLabel *addPair(QGridLayout *grid, QWidget *parent, const QString &name, const QString &label,
                QLabel **labelOut = nullptr)
{
    // Each call places its pair on a new row below the ones already in the grid.
    const int row = grid->rowCount();
    // The label is named after its value with "Label" appended, for example "pregnancyFirstLabel".
    QLabel *l = makeLabel(parent, name + QStringLiteral("Label"), QStringLiteral("muted"));
    l->setText(label);
    QLabel *v = makeLabel(parent, name, QStringLiteral("strong"));
    grid->addWidget(l, row, 0);
    grid->addWidget(v, row, 1);
    // The pregnancy card asks for its labels back because show() relabels them for each state.
    if (labelOut)
        *labelOut = l;
    return v;
}
} // namespace

CycleDetailDialog::CycleDetailDialog(RecordStore &store, const Clock &clock, Row cycle, QWidget *parent)
    : QDialog(parent), m_store(store), m_clock(clock), m_cycle(std::move(cycle))
{
    setObjectName(QStringLiteral("cycleDetailDialog"));
    setWindowTitle(QStringLiteral("Détails du Cycle"));
    resize(720, 520);
    auto *layout = new QVBoxLayout(this);
    auto *header = new QHBoxLayout;
    QLabel *title = makeLabel(this, QStringLiteral("cycleDetailTitle"), QStringLiteral("heading"));
    title->setText(QStringLiteral("Détails du Cycle"));
    m_pill = makeLabel(this, QStringLiteral("cycleAnimalPill"), QStringLiteral("tag"));
    auto *close = new QPushButton(QStringLiteral("✕"), this);
    close->setObjectName(QStringLiteral("cycleDetailClose"));
    close->setProperty("link", true);
    close->setAccessibleName(QStringLiteral("Fermer"));
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    header->addWidget(title);
    header->addWidget(m_pill);
    header->addStretch(1);
    header->addWidget(close);
    layout->addLayout(header);

    m_tabs = new TabStrip(QStringLiteral("cycleTabs"), this);
    m_tabs->addTab(QStringLiteral("overview"))->setText(QStringLiteral("Aperçu général"));
    // This tab's text is set in show(), because it carries the insemination count.
    m_insemTab = m_tabs->addTab(QStringLiteral("inseminations"));
    m_tabs->addTab(QStringLiteral("timeline"))->setText(QStringLiteral("Chronologie"));
    layout->addWidget(m_tabs);

    auto *pages = new QStackedWidget(this);
    pages->setObjectName(QStringLiteral("cyclePages"));
    pages->addWidget(buildOverview());
    m_inseminations = new InseminationPanel(m_store, m_clock, pages);
    // refresh() runs before the signal, so receivers see the dialog already updated.
    connect(m_inseminations, &InseminationPanel::changed, this, [this] {
        refresh();
        Q_EMIT inseminationsChanged();
    });
    pages->addWidget(m_inseminations);
    m_timeline = new CycleTimeline(pages);
    auto *timelinePage = new QWidget(pages);
    auto *tl = new QVBoxLayout(timelinePage);
    tl->addWidget(m_timeline);
    tl->addStretch(1);
    pages->addWidget(timelinePage);
    layout->addWidget(pages, 1);
    // The indices follow the addWidget order above: 0 overview, 1 inseminations, 2 timeline. Any
    // other key falls to the timeline.
    connect(m_tabs, &TabStrip::currentChanged, this, [pages](const QString &key) {
        pages->setCurrentIndex(key == QLatin1String("overview")        ? 0
                               : key == QLatin1String("inseminations") ? 1
                                                                       : 2);
    });
    m_tabs->setCurrent(QStringLiteral("overview"));
    // This fills every label once before the dialog is shown.
    show(m_cycle);
}

// The page is created without a parent; addWidget on the stacked widget takes ownership. The two
// cards share the width equally.
QWidget *CycleDetailDialog::buildOverview()
{
    auto *page = new QWidget;
    auto *row = new QHBoxLayout(page);
    auto *calving = new Card(QStringLiteral("calvingCard"), page);
    calving->title()->setText(QStringLiteral("Infos Vêlage"));
    auto *grid = new QGridLayout;
    calving->body()->addLayout(grid);
    m_calvingDate = addPair(grid, calving, QStringLiteral("calvingDate"), QStringLiteral("Date"));
    m_daysInMilk = addPair(grid, calving, QStringLiteral("daysInMilk"), QStringLiteral("Jours en lait"));
    m_calvingType = addPair(grid, calving, QStringLiteral("calvingType"), QStringLiteral("Type"));
    m_calves = addPair(grid, calving, QStringLiteral("calves"), QStringLiteral("Veau(x)"));

    m_pregnancy = new Card(QStringLiteral("pregnancyCard"), page);
    m_pregnancy->title()->setText(QStringLiteral("Statut Gestation"));
    m_pregnancyState =
        makeLabel(m_pregnancy, QStringLiteral("pregnancyState"), QStringLiteral("figureValue"));
    m_pregnancy->body()->addWidget(m_pregnancyState);
    auto *pgrid = new QGridLayout;
    m_pregnancy->body()->addLayout(pgrid);
    // The label texts stay empty here because show() fills them according to the pregnancy state.
    m_firstValue = addPair(pgrid, m_pregnancy, QStringLiteral("pregnancyFirst"), {}, &m_firstLabel);
    m_secondValue = addPair(pgrid, m_pregnancy, QStringLiteral("pregnancySecond"), {}, &m_secondLabel);
    row->addWidget(calving, 1, Qt::AlignTop);
    row->addWidget(m_pregnancy, 1, Qt::AlignTop);
    return page;
}

void CycleDetailDialog::show(const Row &cycle)
{
    m_cycle = cycle;
    const QString name = str(cycle, "animal_name");
    const QString tag = str(cycle, "boucle_number");
    // This gives "name (tag)" when the animal has a tag and the name alone otherwise.
    m_pill->setText(tag.isEmpty() ? name : QStringLiteral("%1 (%2)").arg(name, tag));

    const QJsonValue calvingDate = cycle.value(QLatin1String("calving_date"));
    const QString date = dayMonthYear(calvingDate);
    m_calvingDate->setText(date.isEmpty() ? kDash : date);
    // Days in milk counts from calving to the clock's today; for example, a calving 10 days back
    // gives "10 jours". A calving dated in the future gives a negative count.
    if (const QDate d = recordDate(calvingDate); d.isValid())
        m_daysInMilk->setText(QStringLiteral("%1 jours").arg(d.daysTo(m_clock.today())));
    else
        m_daysInMilk->setText(kDash);
    const QString type = str(cycle, "calving_type");
    m_calvingType->setText(type.isEmpty() ? kDash : type);
    const QJsonValue twins = cycle.value(QLatin1String("is_twins"));
    // This accepts either a non-zero number or true as twins.
    m_calves->setText(twins.toInt() != 0 || twins.toBool() ? QStringLiteral("Jumeaux")
                                                           : QStringLiteral("Simple"));

    const QJsonArray inseminations = cycle.value(QLatin1String("inseminations")).toArray();
    // The first insemination with status "réussie" wins, and -1 means none. With statuses
    // [échouée, réussie], success is 1 and the card shows "#2".
    int success = -1;
    for (int k = 0; k < int(inseminations.size()) && success < 0; ++k)
        if (str(inseminations.at(k).toObject(), "status") == QStringLiteral("réussie"))
            success = k;
    m_insemTab->setText(QStringLiteral("Inséminations (%1)").arg(inseminations.size()));
    m_inseminations->setCycle(cycle);
    // The card's "tone" property changes with the state, and the repolish below makes the
    // stylesheet apply it.
    if (success >= 0) {
        const QJsonObject ins = inseminations.at(success).toObject();
        m_pregnancy->setProperty("tone", QStringLiteral("green"));
        m_pregnancyState->setText(QStringLiteral("Gestante"));
        m_firstLabel->setText(QStringLiteral("Depuis le"));
        const QString d = dayMonthYear(ins.value(QLatin1String("date")));
        m_firstValue->setText(d.isEmpty() ? kDash : d);
        m_secondLabel->setText(QStringLiteral("À l'insémination"));
        m_secondValue->setText(QStringLiteral("#%1").arg(success + 1));
    } else {
        m_pregnancy->setProperty("tone", QStringLiteral("red"));
        m_pregnancyState->setText(QStringLiteral("Vide / En cours"));
        m_firstLabel->setText(QStringLiteral("Total IA"));
        m_firstValue->setText(QString::number(inseminations.size()));
        m_secondLabel->setText(QStringLiteral("Prochaine IA max"));
        const QString planned = dayMonthYear(cycle.value(QLatin1String("next_ia_date")));
        // With no next_ia_date the value reads "Non planifiée".
        m_secondValue->setText(planned.isEmpty() ? QStringLiteral("Non planifiée") : planned);
    }
    Theme::repolish(m_pregnancy);
    m_timeline->setCycle(cycle, m_clock.today());
}

void CycleDetailDialog::refresh()
{
    // Read the animal's cycles rather than a capped page of every cycle: in a big herd the cycle
    // could lie beyond that page.
    const QString id = str(m_cycle, "id");
    try {
        CycleListOptions o;
        o.animalId = str(m_cycle, "animal_id");
        // Only the first 500 cycles of the animal are searched. If the id is not among them, or
        // the read throws, the record already shown stays.
        o.limit = 500;
        for (const Row &row : m_store.cycles.list(o))
            if (str(row, "id") == id) {
                show(row);
                return;
            }
    } catch (const Error &e) {
        qWarning().noquote() << "cycle detail: refresh failed:" << e.message();
    }
}

} // namespace hestal::ui
