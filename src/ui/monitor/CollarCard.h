#pragma once
// One collar's card: title, module, port and state, the last reading's figures (temperature,
// battery and solar gauges, position, the three bar groups with their trend lines), the
// developer payload view and the breach banner. update() refreshes only the pieces whose text
// or value changed.
// objectNames: the card is "collarCard_<key>"; inside: "collarTitle", "collarSubtitle",
// "collarStatus", "collarIcon", "collarStop", "collarError", "collarWaiting", "collarReadings",
// "collarLastFrame", "collarTemp", "collarTempIcon", "batteryGauge", "solarGauge",
// "collarPosition", "collarYear", "accelBars", "gyroBars", "angleBars", "accelTrend",
// "gyroTrend", "angleTrend", "collarDevButton", "collarPayload", "collarBreach".
#include "ui/monitor/CollarEntries.h"
#include "ui/monitor/CollarRules.h"

#include <QFrame>

class QLabel;
class QPushButton;
class QWidget;

namespace hestal::ui {
class RingGauge;
class Tr;
class TrendLine;
class ValueBars;
} // namespace hestal::ui

namespace hestal::ui::monitor {

class CollarCard : public QFrame {
    Q_OBJECT
public:
    CollarCard(Tr &tr, const QString &key, QWidget *parent = nullptr);

    void update(const CollarEntry &entry);
    [[nodiscard]] QString key() const { return m_key; }
    // The status as shown: "error", "connecting" or "active".
    [[nodiscard]] QString statusName() const { return m_statusName; }
    [[nodiscard]] Level temperatureShown() const { return m_tempLevel; }

Q_SIGNALS:
    void stopRequested(const QString &key);

protected:
    void changeEvent(QEvent *event) override;

private:
    void refreshIcon();
    void refreshStatusText();
    void buildReadings();
    void showFrame(const CollarEntry &entry);
    void retranslate();

    Tr &m_tr;
    QString m_key;
    std::optional<CollarEntry> m_last;
    QString m_statusName;
    Level m_tempLevel = Level::Good;
    bool m_breach = false;
    bool m_iconShown = false;
    bool m_retranslating = false;

    QLabel *m_icon;
    QLabel *m_title;
    QLabel *m_subtitle;
    QLabel *m_status;
    QPushButton *m_stop;
    QLabel *m_error;
    QLabel *m_waiting;
    QLabel *m_breachBanner;
    QWidget *m_readings = nullptr;
    QLabel *m_lastFrame = nullptr;
    QLabel *m_tempIcon = nullptr;
    QLabel *m_temp = nullptr;
    RingGauge *m_battery = nullptr;
    RingGauge *m_solar = nullptr;
    QLabel *m_position = nullptr;
    QLabel *m_year = nullptr;
    ValueBars *m_bars[3] = {};
    TrendLine *m_trends[3] = {};
    QPushButton *m_dev = nullptr;
    QLabel *m_payload = nullptr;
};

} // namespace hestal::ui::monitor
