/*
 * Builds the monitor screen: a top bar with a breach badge and active-collar count, a tab strip,
 * and a page stack holding the collars tab, the serial terminal and the lazily built map. One
 * `CollarEntries` fed by bridge signals is shared by all pages. Its `added`, `removed` and
 * `breachesChanged` signals refresh the header, and `breached` raises a timed alert per collar
 * key. Alerts are tracked in `m_alertWidgets` by key, so a later breach replaces the earlier
 * alert.
 */
#include "ui/monitor/MonitorScreen.h"

#include "core/collar/HostEvents.h"
#include "core/util/Clock.h"
#include "ui/collars/CollarBridge.h"
#include "ui/kit/Label.h"
#include "ui/kit/TabStrip.h"
#include "ui/kit/TopBar.h"
#include "ui/kit/Tr.h"
#include "ui/monitor/BoundaryMap.h"
#include "ui/monitor/CollarEntries.h"
#include "ui/monitor/CollarSessions.h"
#include "ui/monitor/CollarsTab.h"
#include "ui/monitor/Geofence.h"
#include "ui/monitor/SerialTerminal.h"
#include "ui/shell/UiContext.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace hestal::ui::monitor {

// `m_sessions` is given `*m_entries`, so `m_entries` must stay declared before it in the header.
// Members are built in declaration order.
MonitorScreen::MonitorScreen(UiContext &ctx, QWidget *parent)
    : Screen(parent), m_ctx(ctx), m_tr(new Tr(ctx.lang, this)), m_entries(new CollarEntries(this)),
      m_sessions(new CollarSessions(ctx.collars, *m_entries, this))
{
    setObjectName(QStringLiteral("monitorScreen"));
    // Every reading is tested against the farm boundary, whatever tab is shown.
    m_entries->setBoundary(BoundaryFile(ctx.paths.ruvanaStore()).load());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *top = new TopBar(*m_tr, QStringLiteral("radio"), nullptr, QStringLiteral("Ruvana"), this);
    // Badge and count start empty. `refreshHeader` fills them and shows the badge only when there
    // are breaches.
    m_breachBadge = makeLabel(top, QStringLiteral("breachBadge"), QStringLiteral("tag"));
    m_breachBadge->setProperty("breach", true);
    m_breachBadge->hide();
    top->trailing()->addWidget(m_breachBadge);
    m_activeCount = makeLabel(top, QStringLiteral("activeCount"), QStringLiteral("muted"));
    top->trailing()->addWidget(m_activeCount);
    layout->addWidget(top);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(24, 12, 24, 0);
    body->setSpacing(8);
    m_alerts = new QWidget(this);
    m_alerts->setObjectName(QStringLiteral("breachAlerts"));
    m_alertsLayout = new QVBoxLayout(m_alerts);
    m_alertsLayout->setContentsMargins(0, 0, 0, 0);
    m_alerts->hide();
    body->addWidget(m_alerts);
    // These tab keys are the strings `showTab` dispatches on. Pages are added below in the same
    // order: 0, 1, 2.
    m_tabs = new TabStrip(QStringLiteral("monitorTabs"), this);
    m_tr->text(m_tabs->addTab(QStringLiteral("colliers")), "iot_tab_colliers");
    m_tr->text(m_tabs->addTab(QStringLiteral("terminal")), "iot_tab_terminal");
    QPushButton *mapTab = m_tabs->addTab(QStringLiteral("carte"));
    // "&" is no shortcut mark here: "Carte & Géofence".
    m_tr->bind(mapTab, [this, mapTab] {
        mapTab->setText((*m_tr)("iot_tab_map").replace(u'&', QStringLiteral("&&")));
    });
    body->addWidget(m_tabs);
    layout->addLayout(body);

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("monitorPages"));
    m_collars = new CollarsTab(ctx, *m_tr, *m_entries, *m_sessions, m_pages);
    m_pages->addWidget(m_collars);
    // The terminal lives as long as the screen, shown or not, so it keeps every line.
    auto *terminalPage = new QWidget(m_pages);
    auto *tl = new QVBoxLayout(terminalPage);
    tl->setContentsMargins(24, 12, 24, 24);
    m_terminal = new SerialTerminal(
        *m_tr, ctx.collars, *m_entries, [&clock = ctx.clock] { return clock.nowMs(); }, terminalPage);
    tl->addWidget(m_terminal);
    m_pages->addWidget(terminalPage);
    m_mapPage = new QWidget(m_pages);
    m_mapLayout = new QVBoxLayout(m_mapPage);
    m_mapLayout->setContentsMargins(24, 12, 24, 24);
    auto *help = makeLabel(m_mapPage, QStringLiteral("geofenceHelp"), QStringLiteral("muted"));
    help->setWordWrap(true);
    m_tr->text(help, "iot_geofence_help");
    m_mapLayout->addWidget(help);
    m_mapLoading = makeLabel(m_mapPage, QStringLiteral("mapLoading"), QStringLiteral("muted"));
    m_tr->text(m_mapLoading, "iot_map_loading");
    // Stretch 1 and centring keep the placeholder in the middle until `showTab` swaps the map in.
    m_mapLayout->addWidget(m_mapLoading, 1, Qt::AlignCenter);
    m_pages->addWidget(m_mapPage);
    layout->addWidget(m_pages, 1);

    connect(m_tabs, &TabStrip::currentChanged, this, &MonitorScreen::showTab);
    connect(m_entries, &CollarEntries::added, this, &MonitorScreen::refreshHeader);
    connect(m_entries, &CollarEntries::removed, this, &MonitorScreen::refreshHeader);
    connect(m_entries, &CollarEntries::breachesChanged, this, &MonitorScreen::refreshHeader);
    connect(m_entries, &CollarEntries::breached, this, &MonitorScreen::raiseAlert);
    // Without a bridge nothing feeds the entries, and the pages show no collars from sensors.
    if (CollarBridge *bridge = ctx.collars) {
        connect(bridge, &CollarBridge::sensorFrame, m_entries, &CollarEntries::onFrame);
        connect(bridge, &CollarBridge::sensorError, m_entries, &CollarEntries::onError);
        connect(bridge, &CollarBridge::sensorConnecting, m_entries, &CollarEntries::onConnecting);
        // Raw frames go only to debug output, with the port and parse error beside the raw text.
        connect(bridge, &CollarBridge::sensorRaw, this, [](const QJsonObject &p) {
            qDebug().noquote()
                << QStringLiteral("[Sensor RAW] %1:").arg(p.value(QLatin1String("com_port")).toString())
                << p.value(QLatin1String("raw")).toString()
                << "| Parse error:" << p.value(QLatin1String("parse_error")).toString();
        });
    }
    // Count and badge are built from translated words, so they are rebuilt when the language
    // changes.
    m_tr->bind(this, [this] { refreshHeader(); });
    m_tabs->setCurrent(QStringLiteral("colliers"));
    // Loaded after every connection above, so entries added during loading already reach
    // `refreshHeader`.
    m_sessions->loadPolled();
}

MonitorScreen::~MonitorScreen() = default;

void MonitorScreen::showTab(const QString &key)
{
    // Any key other than "terminal" or "carte" falls back to the collars page, index 0.
    if (key == QLatin1String("terminal")) {
        m_pages->setCurrentIndex(1);
        return;
    }
    if (key == QLatin1String("carte")) {
        // The map is built only the first time its tab is chosen. Later visits reuse it.
        if (!m_map) {
            m_map = new BoundaryMap(m_ctx, *m_tr, *m_entries, m_mapPage);
            // The layout hands back the loading label's item: ours to delete.
            delete m_mapLayout->replaceWidget(m_mapLoading, m_map);
            // `replaceWidget` only removes the label from the layout. It stays a child of the
            // page, so it is hidden to keep it from drawing at its old place.
            m_mapLoading->hide();
        }
        m_pages->setCurrentIndex(2);
        return;
    }
    m_pages->setCurrentIndex(0);
}

void MonitorScreen::refreshHeader()
{
    // For example, 1 entry gives "1 " plus the singular word. 0 and 3 both use the plural word.
    const int n = m_entries->size();
    m_activeCount->setText(QString::number(n) + u' ' +
                           (*m_tr)(n == 1 ? "iot_active_collars_one" : "iot_active_collars_many"));
    const int breaches = m_entries->breachCount();
    m_breachBadge->setVisible(breaches > 0);
    // The `{s}` placeholder becomes "s" for 2 or more breaches and is removed for 1, e.g. "🚨 2
    // …s".
    if (breaches > 0)
        m_breachBadge->setText(
            QStringLiteral("🚨 ") + QString::number(breaches) + u' ' +
            (*m_tr)("iot_breach_badge")
                .replace(QLatin1String("{s}"), breaches > 1 ? QStringLiteral("s") : QString()));
    // The map tab shows the breach count, and `nullopt` clears it when there are none.
    m_tabs->setCount(QStringLiteral("carte"), breaches > 0 ? std::optional<int>(breaches) : std::nullopt);
}

void MonitorScreen::raiseAlert(const QString &key)
{
    // A new exit replaces an alert still shown for the same collar.
    delete m_alertWidgets.take(key);
    auto *alert = new QWidget(m_alerts);
    alert->setObjectName(QStringLiteral("breachAlert_") + key);
    alert->setProperty("breachAlert", true);
    auto *v = new QVBoxLayout(alert);
    v->setContentsMargins(12, 8, 12, 8);
    QLabel *title = makeLabel(alert, QStringLiteral("breachAlertTitle"), QStringLiteral("error"));
    title->setText(QStringLiteral("🚨 ") + key + QStringLiteral(" — ") + (*m_tr)("iot_breach_exit"));
    v->addWidget(title);
    QLabel *text = makeLabel(alert, QStringLiteral("breachAlertText"));
    text->setText((*m_tr)("iot_breach_msg"));
    v->addWidget(text);
    m_alertsLayout->addWidget(alert);
    m_alertWidgets.insert(key, alert);
    m_alerts->show();
    // The alert is the timer's context, so a replaced (deleted) alert's timer never fires. The map
    // check still keeps a newer alert for the same key from being dropped. The container hides
    // once the last alert goes.
    QTimer::singleShot(m_alertMs, alert, [this, key, alert] {
        if (m_alertWidgets.value(key) == alert)
            m_alertWidgets.remove(key);
        alert->deleteLater();
        if (m_alertWidgets.isEmpty())
            m_alerts->hide();
    });
}

} // namespace hestal::ui::monitor
