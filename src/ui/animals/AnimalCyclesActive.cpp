/*
 * Builds the active-cycle card once and refills it on each showCycle call. The constructor creates
 * the layout and keeps pointers to the parts that change. The counter value labels are found later
 * by objectName, so the names counter() builds must match the ones showCycle looks up. showCycle
 * asks the core cycle rules for the phase and the next event, then feeds the progress to the ring
 * and the bar, the phase to the chip and the bar's "phase" property, and hides the calving parts
 * for an initial cycle. m_phase is shared with the ring's colour function, which reads it at paint
 * time.
 */
#include "ui/animals/AnimalCyclesActive.h"

#include "ui/kit/DateFormats.h"
#include "ui/kit/Label.h"
#include "ui/kit/RingGauge.h"
#include "ui/kit/SemanticPalette.h"
#include "ui/kit/StatusChip.h"
#include "ui/kit/Theme.h"
#include "ui/reproduction/CycleTimeline.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace hestal::ui {

namespace {
// Always uses the French date formats; the header and the bar start both call this.
QString shortCalving(const Row &cycle)
{
    return DateFormats(QStringLiteral("fr")).shortDate(cycle.value(QLatin1String("calving_date")).toString());
}
} // namespace

AnimalCyclesActive::AnimalCyclesActive(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("activeCycleCard"));
    // The dynamic "card" property is there for stylesheet selectors.
    setProperty("card", true);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(16, 14, 16, 16);
    v->setSpacing(10);

    auto *head = new QHBoxLayout;
    m_ring = new RingGauge(this);
    m_ring->setObjectName(QStringLiteral("activeCycleRing"));
    m_ring->setAccessibleName(QStringLiteral("Progression du cycle"));
    // The 0–100 range matches phase.progress, which is given as a percentage; the bar uses the
    // same range.
    m_ring->setRange(0, 100);
    m_ring->setFixedSize(64, 64);
    // Read when painting, so a theme switch gives the phase its shade for that theme.
    m_ring->setColorFunction(
        [this](double) { return SemanticPalette::forTheme(Theme::current().name).cyclePhase(m_phase); });
    head->addWidget(m_ring);
    auto *titles = new QVBoxLayout;
    m_title = makeLabel(this, QStringLiteral("activeCycleTitle"), QStringLiteral("heading"));
    m_calving = makeLabel(this, QStringLiteral("activeCycleCalving"), QStringLiteral("muted"));
    titles->addWidget(m_title);
    titles->addWidget(m_calving);
    head->addLayout(titles, 1);
    auto *details = new QPushButton(QStringLiteral("Voir détails"), this);
    details->setObjectName(QStringLiteral("activeCycleDetails"));
    // The button's click is passed on as the card's detailsRequested signal.
    connect(details, &QPushButton::clicked, this, &AnimalCyclesActive::detailsRequested);
    head->addWidget(details, 0, Qt::AlignTop);
    v->addLayout(head);

    auto *progressHead = new QHBoxLayout;
    QLabel *caption = makeLabel(this, QStringLiteral("activeCycleProgressCaption"), QStringLiteral("strong"));
    caption->setText(QStringLiteral("Progression de la Reproduction"));
    progressHead->addWidget(caption, 1);
    m_phaseChip = new StatusChip(this);
    m_phaseChip->setObjectName(QStringLiteral("activeCyclePhase"));
    progressHead->addWidget(m_phaseChip);
    v->addLayout(progressHead);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("activeCycleBar"));
    m_bar->setRange(0, 100);
    // The bar shows no text; the percentage is written in the ring.
    m_bar->setTextVisible(false);
    v->addWidget(m_bar);
    auto *ends = new QHBoxLayout;
    m_barStart = makeLabel(this, QStringLiteral("activeCycleBarStart"), QStringLiteral("muted"));
    QLabel *barEnd = makeLabel(this, QStringLiteral("activeCycleBarEnd"), QStringLiteral("muted"));
    barEnd->setText(QStringLiteral("Prochain Vêlage"));
    ends->addWidget(m_barStart);
    ends->addStretch(1);
    ends->addWidget(barEnd);
    v->addLayout(ends);

    m_timeline = new CycleTimeline(this);
    v->addWidget(m_timeline);

    auto *counters = new QHBoxLayout;
    counters->setSpacing(8);
    counters->addWidget(counter(QStringLiteral("counterInseminations"), QStringLiteral("Inséminations")), 1);
    counters->addWidget(counter(QStringLiteral("counterDiagnostics"), QStringLiteral("Diagnostics")), 1);
    // This counter has no caption here: showCycle writes the next event's label into it and hides
    // the whole box when there is none.
    m_next = counter(QStringLiteral("counterNextEvent"), {});
    counters->addWidget(m_next, 1);
    v->addLayout(counters);

    // This note is shown only for an initial cycle.
    m_initialNote = makeLabel(this, QStringLiteral("activeCycleInitialNote"), QStringLiteral("notice"));
    m_initialNote->setWordWrap(true);
    m_initialNote->setText(QStringLiteral("Cycle initial — cette femelle n'a pas encore vêlé. Elle est en "
                                          "phase de préparation à l'insémination."));
    v->addWidget(m_initialNote);
}

// Each counter box holds a value label named name + "Value" and a caption named name + "Label".
// The value stays empty until showCycle fills it.
QFrame *AnimalCyclesActive::counter(const QString &name, const QString &caption)
{
    auto *box = new QFrame(this);
    box->setObjectName(name);
    box->setProperty("cycleCounter", true);
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(10, 8, 10, 8);
    v->setSpacing(2);
    QLabel *value = makeLabel(box, name + QStringLiteral("Value"), QStringLiteral("figureValue"));
    value->setAlignment(Qt::AlignCenter);
    QLabel *label = makeLabel(box, name + QStringLiteral("Label"), QStringLiteral("muted"));
    label->setAlignment(Qt::AlignCenter);
    label->setText(caption);
    v->addWidget(value);
    v->addWidget(label);
    return box;
}

// Breeding, and any value no case matches, reaches the final return and gives "breeding".
QString AnimalCyclesActive::phaseName(cycles::CyclePhase phase)
{
    using cycles::CyclePhase;
    switch (phase) {
    case CyclePhase::ImminentCalving:
        return QStringLiteral("imminentCalving");
    case CyclePhase::DryOff:
        return QStringLiteral("dryOff");
    case CyclePhase::PregnancyConfirmed:
        return QStringLiteral("pregnancyConfirmed");
    case CyclePhase::PregnancyCheck:
        return QStringLiteral("pregnancyCheck");
    case CyclePhase::ReadyForInsemination:
        return QStringLiteral("readyForInsemination");
    case CyclePhase::PostPartum:
        return QStringLiteral("postPartum");
    case CyclePhase::Breeding:
        break;
    }
    return QStringLiteral("breeding");
}

void AnimalCyclesActive::showCycle(const Row &cycle, int position, const QDate &today)
{
    // The phase and the initial flag are both worked out for the `today` passed in, not the system
    // date.
    const cycles::Phase phase = cycles::activeCyclePhase(cycle, today);
    const bool initial = cycles::isInitial(cycle);
    // Stored before the ring is updated, so the ring's next paint uses this phase's colour.
    m_phase = phase.kind;
    m_title->setText(QStringLiteral("Cycle Actif #%1").arg(position));
    m_ring->setValue(phase.progress);
    // The ring's centre shows the progress, for example "45%" for 45.
    m_ring->setTexts(QStringLiteral("%1%").arg(phase.progress), {});
    m_calving->setVisible(!initial);
    // The calving texts are set even when hidden, so an initial cycle keeps a text that is never
    // shown.
    m_calving->setText(QStringLiteral("Vêlage : %1").arg(shortCalving(cycle)));

    // The chip keeps the phase's own colour; it adjusts its text to stay readable on each theme.
    m_phaseChip->setColor(SemanticPalette(SemanticPalette::Shade::Light).cyclePhase(phase.kind));
    m_phaseChip->setText(phase.label);
    m_bar->setValue(phase.progress);
    // Reapplying the style after the "phase" property changes lets stylesheet rules keyed on it
    // restyle the bar.
    m_bar->setProperty("phase", phaseName(phase.kind));
    Theme::repolish(m_bar);
    m_barStart->setVisible(!initial);
    m_barStart->setText(QStringLiteral("Vêlage (%1)").arg(shortCalving(cycle)));

    m_timeline->setCycle(cycle, today);

    const QJsonArray inseminations = cycle.value(QLatin1String("inseminations")).toArray();
    // Counts the inseminations whose diagnosis_date is non-blank after trimming. Three
    // inseminations with one dated diagnosis show 3 and 1.
    qsizetype diagnosed = 0;
    for (const QJsonValue &v : inseminations)
        if (!v.toObject().value(QLatin1String("diagnosis_date")).toString().trimmed().isEmpty())
            ++diagnosed;
    // Looked up by the names counter() built; renaming one side alone would break this lookup.
    findChild<QLabel *>(QStringLiteral("counterInseminationsValue"))
        ->setText(QString::number(inseminations.size()));
    findChild<QLabel *>(QStringLiteral("counterDiagnosticsValue"))->setText(QString::number(diagnosed));
    const auto next = cycles::nextExpectedEvent(cycle, today);
    // The next-event counter is hidden when the rules give no expected event.
    m_next->setVisible(next.has_value());
    if (next) {
        m_next->findChild<QLabel *>(QStringLiteral("counterNextEventValue"))
            ->setText(next->daysUntil == 0 ? QStringLiteral("Auj.") : QString::number(next->daysUntil));
        m_next->findChild<QLabel *>(QStringLiteral("counterNextEventLabel"))->setText(next->label);
    }
    m_initialNote->setVisible(initial);
}

} // namespace hestal::ui
