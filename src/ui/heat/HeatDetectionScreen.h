#pragma once
// The heat detection screen: the herd overview, the score simulator and the history, in tabs.
// objectNames: "heatDetectionScreen", "heatAmbientChip", "heatTabs" (tabs "tab_overview",
// "tab_simulator", "tab_history"), "heatPages", "heatOverviewCard", "heatHistoryCard",
// "heatSimulator", "heatOverviewList" (the collars live detection reads), "heatHistoryTable"
// (detected heats).
#include "ui/kit/Screen.h"

class QStackedWidget;

namespace hestal::ui {

class HeatHistoryTable;
class HeatOverviewList;
class HeatSimulator;
class TabStrip;
class Tr;
struct UiContext;

class HeatDetectionScreen : public Screen {
    Q_OBJECT
public:
    explicit HeatDetectionScreen(UiContext &ctx, QWidget *parent = nullptr);

private:
    void refreshLive();
    QWidget *buildMessageCard(const QString &name, const char *titleKey, const char *textKey,
                              const QString &fixedLine = {});

    UiContext &m_ctx;
    Tr *m_tr;
    TabStrip *m_tabs;
    QStackedWidget *m_pages;
    HeatSimulator *m_simulator;
    HeatOverviewList *m_overviewList = nullptr;
    HeatHistoryTable *m_history = nullptr;
};

} // namespace hestal::ui
