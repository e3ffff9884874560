#pragma once
// One cycle in detail: its animal, an overview (calving and pregnancy cards), its inseminations
// and its timeline, on three tabs. refresh() reads the cycle again from the store and keeps the
// record shown when that read fails or no longer finds it.
// objectNames: "cycleDetailDialog"; "cycleDetailTitle", "cycleAnimalPill", "cycleDetailClose";
// "cycleTabs" (tabs "tab_overview", "tab_inseminations", "tab_timeline"); "cyclePages";
// overview values "calvingDate", "daysInMilk", "calvingType", "calves", card "pregnancyCard"
// with "pregnancyState", "pregnancyFirstLabel"/"pregnancyFirst",
// "pregnancySecondLabel"/"pregnancySecond"; "inseminationPanel"; "cycleTimeline".
// After the panel saved an insemination or a diagnosis the dialog reads its cycle again and
// emits inseminationsChanged (the screen behind it refreshes its list and pending count).
#include "core/db/Database.h"

#include <QDialog>

namespace hestal {
class Clock;
class RecordStore;
} // namespace hestal

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace hestal::ui {

class Card;
class CycleTimeline;
class InseminationPanel;
class TabStrip;

class CycleDetailDialog : public QDialog {
    Q_OBJECT
public:
    CycleDetailDialog(RecordStore &store, const Clock &clock, Row cycle, QWidget *parent = nullptr);

    [[nodiscard]] const Row &cycle() const { return m_cycle; }
    // Reads the cycle again (after an insemination or a diagnosis was saved).
    void refresh();
    [[nodiscard]] InseminationPanel *inseminationPanel() const { return m_inseminations; }

Q_SIGNALS:
    void inseminationsChanged();

private:
    QWidget *buildOverview();
    void show(const Row &cycle);

    RecordStore &m_store;
    const Clock &m_clock;
    Row m_cycle;
    QLabel *m_pill = nullptr;
    TabStrip *m_tabs = nullptr;
    QPushButton *m_insemTab = nullptr;
    QLabel *m_calvingDate = nullptr;
    QLabel *m_daysInMilk = nullptr;
    QLabel *m_calvingType = nullptr;
    QLabel *m_calves = nullptr;
    Card *m_pregnancy = nullptr;
    QLabel *m_pregnancyState = nullptr;
    QLabel *m_firstLabel = nullptr;
    QLabel *m_firstValue = nullptr;
    QLabel *m_secondLabel = nullptr;
    QLabel *m_secondValue = nullptr;
    InseminationPanel *m_inseminations = nullptr;
    CycleTimeline *m_timeline = nullptr;
};

} // namespace hestal::ui
