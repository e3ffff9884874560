#pragma once
// The card of an animal's active cycle on its cycles tab: "Cycle Actif #k" beside a ring filled
// to the cycle's progress, the calving date (not for an initial cycle), "Voir détails", the phase
// as a chip in its colour over a bar filled to the progress, the cycle's timeline, the counters
// of inseminations, diagnoses and days to the next expected event, and for an initial cycle a
// note that the female has not calved yet. Phase and next event come from the core's cycle rules.
// objectNames: "activeCycleCard"; "activeCycleTitle", "activeCycleRing", "activeCycleCalving",
// "activeCycleDetails"; "activeCyclePhase" (chip), "activeCycleBar" (its "phase" property names
// the phase), "activeCycleBarStart", "activeCycleBarEnd"; "cycleTimeline"; counters
// "counterInseminations", "counterDiagnostics", "counterNextEvent", each with "<name>Value" and
// "<name>Label"; "activeCycleInitialNote".
#include "core/db/Database.h"
#include "core/reproduction/CycleRules.h"

#include <QDate>
#include <QFrame>

class QLabel;
class QProgressBar;
class QPushButton;

namespace hestal::ui {

class CycleTimeline;
class RingGauge;
class StatusChip;

class AnimalCyclesActive : public QFrame {
    Q_OBJECT
public:
    explicit AnimalCyclesActive(QWidget *parent = nullptr);

    // Shows `cycle`, the `position`-th of the animal's list (1-based), as seen on `today`.
    void showCycle(const Row &cycle, int position, const QDate &today);

    // The stylesheet's name of a phase ("postPartum", "dryOff", …).
    [[nodiscard]] static QString phaseName(cycles::CyclePhase phase);

Q_SIGNALS:
    void detailsRequested();

private:
    QFrame *counter(const QString &name, const QString &caption);

    cycles::CyclePhase m_phase = cycles::CyclePhase::Breeding;
    QLabel *m_title = nullptr;
    RingGauge *m_ring = nullptr;
    QLabel *m_calving = nullptr;
    StatusChip *m_phaseChip = nullptr;
    QProgressBar *m_bar = nullptr;
    QLabel *m_barStart = nullptr;
    CycleTimeline *m_timeline = nullptr;
    QFrame *m_next = nullptr;
    QLabel *m_initialNote = nullptr;
};

} // namespace hestal::ui
