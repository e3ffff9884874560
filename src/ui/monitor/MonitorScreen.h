#pragma once
// The collar monitor (route /iot-monitor): the "Colliers", "Terminal" and "Carte & Géofence"
// tabs over one set of collar entries fed by the sensor events while the screen is open. The
// host's pollers keep running when it closes; reopened, it shows every collar the host polls and
// fills the cards again from the frames that arrive.
// objectNames: "monitorScreen", "monitorTabs" (tabs "tab_colliers", "tab_terminal", "tab_carte"),
// "monitorPages", "breachBadge", "activeCount", "breachAlerts" (alerts "breachAlert_<key>"),
// "mapLoading".
#include "ui/kit/Screen.h"

#include <QHash>
#include <memory>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace hestal::ui {
class TabStrip;
class Tr;
struct UiContext;
} // namespace hestal::ui

namespace hestal::ui::monitor {

class BoundaryMap;
class CollarEntries;
class CollarSessions;
class CollarsTab;
class SerialTerminal;

class MonitorScreen : public Screen {
    Q_OBJECT
public:
    static constexpr int kAlertMs = 8000;

    explicit MonitorScreen(UiContext &ctx, QWidget *parent = nullptr);
    ~MonitorScreen() override;

    [[nodiscard]] CollarEntries &entries() const { return *m_entries; }
    [[nodiscard]] SerialTerminal *terminal() const { return m_terminal; }
    [[nodiscard]] CollarsTab *collarsTab() const { return m_collars; }
    // Made when the map tab is first shown.
    [[nodiscard]] BoundaryMap *boundaryMap() const { return m_map; }
    // How long a breach alert stays (tests shorten it).
    void setAlertMs(int ms) { m_alertMs = ms; }

private:
    void showTab(const QString &key);
    void refreshHeader();
    void raiseAlert(const QString &key);

    UiContext &m_ctx;
    Tr *m_tr;
    CollarEntries *m_entries;
    CollarSessions *m_sessions;
    TabStrip *m_tabs;
    QStackedWidget *m_pages;
    CollarsTab *m_collars;
    SerialTerminal *m_terminal;
    QWidget *m_mapPage;
    QVBoxLayout *m_mapLayout;
    QLabel *m_mapLoading;
    BoundaryMap *m_map = nullptr;
    QLabel *m_breachBadge;
    QLabel *m_activeCount;
    QWidget *m_alerts;
    QVBoxLayout *m_alertsLayout;
    QHash<QString, QWidget *> m_alertWidgets;
    int m_alertMs = kAlertMs;
};

} // namespace hestal::ui::monitor
