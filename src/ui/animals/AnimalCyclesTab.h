#pragma once
// The "Cycles" tab of a female's detail: the count of her cycles, the card of her active cycle
// (or, without one, a box inviting to start one), the history of her finished cycles, and the
// wizard that records a calving, an abortion or an initial cycle. The cycles are read off the
// GUI thread, when the tab is shown for a new animal and after a cycle was created; a failed
// read shows the box of an animal without cycles. Any cycle opens in CycleDetailDialog.
// objectNames: "animalCyclesTab"; "cyclesNotFemale"; "cyclesHeading", "cyclesCount",
// "cyclesNewButton"; "cyclesLoading" (grey blocks); "activeCycleCard"; "cyclesEmpty" with
// "cyclesStartButton"; "cycleHistory"; the wizard "cycleWizard" and the dialog
// "cycleDetailDialog" while open.
#include "core/db/Database.h"
#include "ui/kit/Async.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace hestal {
class Clock;
class RecordStore;
} // namespace hestal

namespace hestal::ui {

class AnimalCyclesActive;
class AnimalCyclesHistory;
class CycleDetailDialog;
class CycleWizard;

class AnimalCyclesTab : public QWidget {
    Q_OBJECT
public:
    AnimalCyclesTab(RecordStore &store, const Clock &clock, QWidget *parent = nullptr);
    ~AnimalCyclesTab() override;

    // The animals row (id, sex, name, boucle_number); its cycles are read when the tab is shown.
    void setAnimal(const Row &animal);
    // Reads cycles.listByAnimal again.
    void reload();

    [[nodiscard]] bool isLoading() const { return m_loading; }
    [[nodiscard]] const Rows &cycles() const { return m_cycles; }
    // Opens the new-cycle wizard (the buttons "Nouveau Cycle" and "Démarrer un Nouveau Cycle").
    CycleWizard *openWizard();
    // Opens the detail of `cycle`.
    CycleDetailDialog *openDetail(const Row &cycle);
    // The wizard and the cycle dialog while they are open.
    [[nodiscard]] CycleWizard *wizard() const;
    [[nodiscard]] CycleDetailDialog *detail() const;

Q_SIGNALS:
    // After a cycle was created (the detail may refresh its header).
    void cyclesChanged();
    // A read of the cycles has ended (shown or failed).
    void loaded();

protected:
    void showEvent(QShowEvent *event) override;

private:
    [[nodiscard]] bool isFemale() const;
    void showCycles(const Rows &cycles);
    void refresh();

    RecordStore &m_store;
    const Clock &m_clock;
    Row m_animal;
    Rows m_cycles;
    bool m_stale = false;
    bool m_loading = false;
    int m_read = 0;
    QWidget *m_notFemale = nullptr;
    QWidget *m_content = nullptr;
    QLabel *m_count = nullptr;
    QPushButton *m_new = nullptr;
    QWidget *m_placeholders = nullptr;
    AnimalCyclesActive *m_active = nullptr;
    QWidget *m_empty = nullptr;
    AnimalCyclesHistory *m_history = nullptr;
    QPointer<CycleWizard> m_wizard;
    QPointer<CycleDetailDialog> m_detail;
    Async m_async; // last: its destructor waits for the read still running
};

} // namespace hestal::ui
