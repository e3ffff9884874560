// The collar monitor on the window's real collar bridge: starting and stopping ports from the
// connect card (merged with the collars the host already polls), the cards following the sensor
// events, the breach badge and alerts whatever tab is shown, and the terminal with its manual
// commands. Sessions run against the collar simulator on pseudo-terminals, listed through
// HESTAL_SERIAL_PORTS as a user would.
#include "ui/collars/CollarBridge.h"
#include "ui/kit/FilterSelect.h"
#include "ui/kit/RingGauge.h"
#include "ui/kit/SearchableChoice.h"
#include "ui/kit/TabStrip.h"
#include "ui/monitor/CollarCard.h"
#include "ui/monitor/CollarEntries.h"
#include "ui/monitor/CollarsTab.h"
#include "ui/monitor/ConnectCard.h"
#include "ui/monitor/Geofence.h"
#include "ui/monitor/MonitorScreen.h"
#include "ui/monitor/SerialTerminal.h"
#include "ui/monitor/TerminalLog.h"

#include "CollarTestKit.h"
#include "FarmFixture.h"
#include "UiFixture.h"
#include "core/host/HeatLive.h"

#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QtTest>

using namespace hestal;
using namespace hestal::test;
using namespace hestal::ui::monitor;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

constexpr int kWaitMs = 30000;

// The host's answer to `name`, waited for with the event loop running.
CommandResult callAndWait(ui::CollarBridge &bridge, const QString &name, const QJsonObject &args = {})
{
    auto answer = std::make_shared<std::optional<CommandResult>>();
    bridge.call(name, args, nullptr, [answer](const CommandResult &r) { *answer = r; });
    if (!QTest::qWaitFor([&] { return answer->has_value(); }, kWaitMs))
        return {false, {}, u"no reply"_s};
    return **answer;
}

QJsonObject framePayload(const QString &port, const QString &animal, double lat = 36.05, double lng = 3.05,
                         double temperature = 38.6, double charge = 80)
{
    SensorFrame f;
    f.com_port = port;
    f.animal_number = animal;
    f.timestamp_reception = u"2025-03-07T08:05:09Z"_s;
    f.latitude = lat;
    f.longitude = lng;
    f.temperature = temperature;
    f.charge = charge;
    f.pv = 12;
    f.year = 2025;
    return f.toJson();
}

// A window on the monitor with a real collar bridge whose sessions run with short pauses; the
// ports in `ports` are listed as the user's configured serial ports.
struct MonitorFixture {
    explicit MonitorFixture(const QStringList &ports = {}) : portsSetting(qgetenv("HESTAL_SERIAL_PORTS"))
    {
        qputenv("HESTAL_SERIAL_PORTS", ports.join(u':').toUtf8());
        f.ctx.collars = &bridge;
        FarmFixture farms(f.database.db(), f.clock);
        const QString farm = farms.farm();
        blanchette = farms.animal(farm, u"Blanchette"_s, u"DZ-0001"_s);
        tagOnly = farms.animal(farm, QString(), u"DZ-0002"_s);
    }
    ~MonitorFixture()
    {
        window.reset();
        bridge.shutdown();
        qputenv("HESTAL_SERIAL_PORTS", portsSetting);
    }

    MonitorScreen *open()
    {
        window = f.window(u"/iot-monitor"_s);
        screen = window->findChild<MonitorScreen *>();
        return screen;
    }
    // Closes the monitor (the window goes) and opens it again in a new window.
    MonitorScreen *reopen()
    {
        window.reset();
        return open();
    }

    QStringList polledOn(const QString &port)
    {
        QStringList out;
        for (const QJsonValue v :
             callAndWait(bridge, u"list_polled_collars"_s).value.toObject().value(port).toArray())
            out << v.toString();
        return out;
    }
    bool hostHas(const QString &port)
    {
        return callAndWait(bridge, u"list_polled_collars"_s).value.toObject().contains(port);
    }
    void emitEvent(const char *name, const QJsonObject &payload)
    {
        bridge.events().emitEvent(QString::fromLatin1(name), payload);
        QCoreApplication::processEvents();
    }

    QByteArray portsSetting;
    UiFixture f;
    ui::CollarBridge bridge{f.database.paths(), SystemClock::instance(), fastPollerTimings(100ms)};
    QString blanchette, tagOnly;
    std::unique_ptr<ui::MainWindow> window;
    MonitorScreen *screen = nullptr;
};

// Fills the connect card and presses "Démarrer"; waits until the start has answered.
bool startCollar(MonitorScreen *screen, const QString &port, const QString &module, const QString &cow)
{
    ConnectCard *card = screen->collarsTab()->connectCard();
    auto *portBox = card->findChild<QComboBox *>(u"connectPort"_s);
    if (!QTest::qWaitFor([&] { return portBox->findData(port) >= 0; }, kWaitMs))
        return false;
    portBox->setCurrentIndex(portBox->findData(port));
    card->findChild<QLineEdit *>(u"connectModule"_s)->setText(module);
    card->findChild<ui::SearchableChoice *>(u"connectCow"_s)->setCurrentId(cow);
    auto *start = card->findChild<QPushButton *>(u"connectStart"_s);
    if (!start->isEnabled())
        return false;
    QTest::mouseClick(start, Qt::LeftButton);
    auto *failed = screen->findChild<QLabel *>(u"startError"_s);
    return QTest::qWaitFor([&] { return screen->entries().find(module) || failed->isVisibleTo(screen); },
                           kWaitMs) &&
           screen->entries().find(module);
}

QString statusOf(MonitorScreen *screen, const QString &key)
{
    CollarCard *card = screen->collarsTab()->card(key);
    return card ? card->statusName() : u"(no card)"_s;
}

QString labelText(QWidget *root, const QString &name)
{
    auto *l = root ? root->findChild<QLabel *>(name) : nullptr;
    return l ? l->text() : u"(no label %1)"_s.arg(name);
}

} // namespace

class TestMonitorScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startAddRemovePerPort();
    void reopenedMonitorKeepsTheHostsCollars();
    void connectFormRules();
    void cardsFollowTheEvents();
    void garbageShowsTheErrorWithoutFreezing();
    void breachesWhateverTheTab();
    void terminalCollectsWhileHidden();
    void terminalFollowsTheNewestLine();
    void manualCommandsShowTheirAnswer();
    void manualCommandFailuresAreSysLines();
};

// Adding a second collar restarts the port with both numbers, removing one restarts it with the
// other, removing the last stops the port; frames from the simulator turn the cards active.
void TestMonitorScreen::startAddRemovePerPort()
{
    CollarSimulator sim({u"--collars"_s, u"2"_s});
    MonitorFixture m({sim.port()});
    MonitorScreen *screen = m.open();
    QVERIFY(screen);

    QVERIFY(startCollar(screen, sim.port(), u"1"_s, m.blanchette));
    QCOMPARE(m.polledOn(sim.port()), QStringList{u"1"_s});
    QCOMPARE(labelText(screen->collarsTab()->card(u"1"_s), u"collarTitle"_s), u"Blanchette"_s);
    // The form is cleared for the next collar.
    FIND(QLineEdit, module, screen, u"connectModule"_s);
    QVERIFY(module->text().isEmpty());

    QVERIFY(startCollar(screen, sim.port(), u"2"_s, m.tagOnly));
    QCOMPARE(m.polledOn(sim.port()), (QStringList{u"1"_s, u"2"_s}));
    QCOMPARE(labelText(screen->collarsTab()->card(u"2"_s), u"collarTitle"_s), u"DZ-0002"_s);
    QCOMPARE(labelText(screen, u"activeCount"_s), u"2 colliers actifs"_s);
    // Each collar stays on its cow for heat detection, also after the screen closes.
    QCOMPARE(collarAssignments(m.f.database.db()),
             (QHash<QString, QString>{{u"1"_s, m.blanchette}, {u"2"_s, m.tagOnly}}));
    QTRY_COMPARE_WITH_TIMEOUT(statusOf(screen, u"2"_s), u"active"_s, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(statusOf(screen, u"1"_s), u"active"_s, kWaitMs);

    QTest::mouseClick(screen->collarsTab()->card(u"1"_s)->findChild<QPushButton *>(u"collarStop"_s),
                      Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!screen->collarsTab()->card(u"1"_s), kWaitMs);
    QCOMPARE(m.polledOn(sim.port()), QStringList{u"2"_s});
    QCOMPARE(labelText(screen, u"activeCount"_s), u"1 collier actif"_s);

    QTest::mouseClick(screen->collarsTab()->card(u"2"_s)->findChild<QPushButton *>(u"collarStop"_s),
                      Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!screen->collarsTab()->card(u"2"_s), kWaitMs);
    QVERIFY(!m.hostHas(sim.port()));
    QVERIFY(screen->findChild<QLabel *>(u"collarsEmpty"_s)->isVisibleTo(screen));
}

// The host polls 1, 2 and 3 from an earlier opening; reopened, the monitor shows all three
// (before any frame) and adding or removing one keeps the others polled.
void TestMonitorScreen::reopenedMonitorKeepsTheHostsCollars()
{
    const QString port = u"/nonexistent/collar-port"_s;
    MonitorFixture m({port});
    MonitorScreen *screen = m.open();
    QVERIFY(screen);
    QVERIFY(startCollar(screen, port, u"1"_s, m.blanchette));
    QVERIFY(startCollar(screen, port, u"2"_s, m.blanchette));
    QVERIFY(startCollar(screen, port, u"3"_s, m.tagOnly));
    QCOMPARE(m.polledOn(port), (QStringList{u"1"_s, u"2"_s, u"3"_s}));

    screen = m.reopen();
    QTRY_COMPARE_WITH_TIMEOUT(screen->entries().keysOn(port), (QStringList{u"1"_s, u"2"_s, u"3"_s}), kWaitMs);
    QCOMPARE(labelText(screen->collarsTab()->card(u"2"_s), u"collarTitle"_s), u"Vache #2"_s);
    QCOMPARE(labelText(screen, u"activeCount"_s), u"3 colliers actifs"_s);

    QVERIFY(startCollar(screen, port, u"4"_s, m.tagOnly));
    QCOMPARE(m.polledOn(port), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s}));

    QTest::mouseClick(screen->collarsTab()->card(u"2"_s)->findChild<QPushButton *>(u"collarStop"_s),
                      Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!screen->entries().find(u"2"_s), kWaitMs);
    QCOMPARE(m.polledOn(port), (QStringList{u"1"_s, u"3"_s, u"4"_s}));
}

// The start button needs a port and a cow, does nothing without a module number, and sends the
// interval and the advanced serial settings; a failed start shows "Erreur : …".
void TestMonitorScreen::connectFormRules()
{
    const QString port = u"/nonexistent/other-port"_s;
    MonitorFixture m({port});
    MonitorScreen *screen = m.open();
    QVERIFY(screen);
    FIND(QComboBox, portBox, screen, u"connectPort"_s);
    FIND(ui::SearchableChoice, cow, screen, u"connectCow"_s);
    FIND(QPushButton, start, screen, u"connectStart"_s);
    FIND(QLabel, noPort, screen, u"connectNoPort"_s);
    QTRY_VERIFY_WITH_TIMEOUT(portBox->findData(port) >= 0, kWaitMs);
    QVERIFY(!noPort->isVisibleTo(screen));
    QCOMPARE(portBox->itemText(0), u"— Sélectionner —"_s);
    QCOMPARE(cow->itemText(0), u"Sélectionner une vache..."_s);
    QVERIFY(cow->findText(u"Blanchette (DZ-0001)"_s) >= 0);
    QVERIFY(cow->findText(u"DZ-0002"_s) >= 0);

    QVERIFY(!start->isEnabled());
    portBox->setCurrentIndex(portBox->findData(port));
    QVERIFY(!start->isEnabled());
    cow->setCurrentId(m.blanchette);
    QVERIFY(start->isEnabled());
    // No module number: nothing happens.
    QTest::mouseClick(start, Qt::LeftButton);
    QTest::qWait(50);
    QVERIFY(!m.hostHas(port));

    // Advanced settings go with the start.
    FIND(QPushButton, advanced, screen, u"connectAdvanced"_s);
    QTest::mouseClick(advanced, Qt::LeftButton);
    FIND(QComboBox, baud, screen, u"connectBaud"_s);
    QVERIFY(baud->isVisibleTo(screen));
    QCOMPARE(baud->currentData().toInt(), 115200);
    QCOMPARE(baud->currentText(), QLocale(QLocale::French).toString(115200));
    baud->setCurrentIndex(baud->findData(9600));
    FIND(QComboBox, parity, screen, u"connectParity"_s);
    QCOMPARE(parity->itemText(1), u"Impaire"_s);
    parity->setCurrentIndex(parity->findData(u"odd"_s));
    EventLog sessionLog(m.bridge.events());
    QVERIFY(startCollar(screen, port, u"7"_s, m.blanchette));
    QCOMPARE(m.polledOn(port), QStringList{u"7"_s});
    // The session opens the port with the chosen speed.
    QVERIFY(
        sessionLog.waitFor(EventLog::log("SYS", u"Attempting to open port %1 at 9600 baud..."_s.arg(port))));

    // A failed start shows the host's error.
    FIND(QLabel, failure, screen, u"startError"_s);
    m.bridge.shutdown();
    portBox->setCurrentIndex(portBox->findData(port));
    screen->findChild<QLineEdit *>(u"connectModule"_s)->setText(u"8"_s);
    cow->setCurrentId(m.blanchette);
    QTest::mouseClick(start, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(failure->isVisibleTo(screen), kWaitMs);
    QCOMPARE(failure->text(), u"Erreur : Collar polling has shut down"_s);
    QVERIFY(!screen->entries().find(u"8"_s));

    // The port list read again without the configured port: the no-port message shows exactly
    // when no port is left.
    qputenv("HESTAL_SERIAL_PORTS", "");
    screen->collarsTab()->refreshPorts();
    QTRY_VERIFY_WITH_TIMEOUT(portBox->findData(port) < 0, kWaitMs);
    QCOMPARE(noPort->isVisibleTo(screen), portBox->count() == 1);
}

// Error events turn every card of the port to "Erreur" until its next frame; a frame for an
// unknown collar makes a "Vache #n" card; the card shows the reading's figures.
void TestMonitorScreen::cardsFollowTheEvents()
{
    MonitorFixture m;
    MonitorScreen *screen = m.open();
    QVERIFY(screen);
    m.emitEvent("sensor:frame", framePayload(u"COM3"_s, u"5"_s, 36.05, 3.05, 39.5, 14));
    m.emitEvent("sensor:frame", framePayload(u"COM3"_s, u"6"_s, 36.05, 3.05, 39.6, 30));
    m.emitEvent("sensor:frame", framePayload(u"COM4"_s, u"7"_s));
    CollarCard *five = screen->collarsTab()->card(u"5"_s);
    QVERIFY(five);
    QCOMPARE(labelText(five, u"collarTitle"_s), u"Vache #5"_s);
    QCOMPARE(labelText(five, u"collarSubtitle"_s), u"Module 5 · COM3 ·"_s);
    QCOMPARE(statusOf(screen, u"5"_s), u"active"_s);
    QCOMPARE(labelText(five, u"collarStatus"_s), u"● Actif"_s);
    QCOMPARE(labelText(five, u"collarTemp"_s), u"Temp. 39.5 °C"_s);
    QCOMPARE(labelText(five, u"collarPosition"_s), u"📍 36.05000, 3.05000"_s);
    QCOMPARE(labelText(five, u"collarLastFrame"_s), u"Dernière réception : 08:05:09"_s);
    // Temperature and battery take their colours from the thresholds.
    QCOMPARE(int(five->temperatureShown()), int(Level::Warning));
    QCOMPARE(int(screen->collarsTab()->card(u"6"_s)->temperatureShown()), int(Level::Alarm));
    QCOMPARE(five->findChild<ui::RingGauge *>(u"batteryGauge"_s)->arcColor(), levelColor(Level::Alarm));
    QCOMPARE(screen->collarsTab()->card(u"6"_s)->findChild<ui::RingGauge *>(u"batteryGauge"_s)->arcColor(),
             levelColor(Level::Good));

    m.emitEvent("sensor:error", QJsonObject{{u"com_port"_s, u"COM3"_s}, {u"message"_s, u"Read timeout"_s}});
    QCOMPARE(statusOf(screen, u"5"_s), u"error"_s);
    QCOMPARE(statusOf(screen, u"6"_s), u"error"_s);
    QCOMPARE(statusOf(screen, u"7"_s), u"active"_s);
    QCOMPARE(labelText(five, u"collarStatus"_s), u"● Erreur"_s);
    QCOMPARE(labelText(five, u"collarError"_s), u"⚠ Erreur : Read timeout"_s);
    QVERIFY(five->findChild<QLabel *>(u"collarError"_s)->isVisibleTo(five));

    m.emitEvent("sensor:frame", framePayload(u"COM3"_s, u"5"_s));
    QCOMPARE(statusOf(screen, u"5"_s), u"active"_s);
    QVERIFY(!five->findChild<QLabel *>(u"collarError"_s)->isVisibleTo(five));
    QCOMPARE(statusOf(screen, u"6"_s), u"error"_s);

    m.emitEvent("sensor:connecting", QJsonObject{{u"com_port"_s, u"COM3"_s}});
    QCOMPARE(labelText(five, u"collarStatus"_s), u"● Connexion…"_s);

    // The developer view shows the latest reading.
    FIND(QPushButton, dev, five, u"collarDevButton"_s);
    QTest::mouseClick(dev, Qt::LeftButton);
    QVERIFY(labelText(five, u"collarPayload"_s).startsWith(u"com_port: COM3,"_s));
}

// A collar that answers garbage turns its port's cards to "Erreur" while the window keeps
// answering; its neighbour's frames bring its own card back.
void TestMonitorScreen::garbageShowsTheErrorWithoutFreezing()
{
    CollarSimulator sim({u"--collars"_s, u"2"_s, u"--garbage"_s, u"2"_s});
    MonitorFixture m({sim.port()});
    MonitorScreen *screen = m.open();
    QVERIFY(screen);
    QVERIFY(startCollar(screen, sim.port(), u"1"_s, m.blanchette));
    QVERIFY(startCollar(screen, sim.port(), u"2"_s, m.tagOnly));
    QTRY_VERIFY_WITH_TIMEOUT(
        labelText(screen->collarsTab()->card(u"1"_s), u"collarError"_s).contains(u"Parse error"_s), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(statusOf(screen, u"1"_s), u"active"_s, kWaitMs);
    QCOMPARE(statusOf(screen, u"2"_s), u"error"_s);
    // The window still answers: a tab switch takes effect at once.
    FIND(QPushButton, terminalTab, screen, u"tab_terminal"_s);
    QTest::mouseClick(terminalTab, Qt::LeftButton);
    QVERIFY(screen->terminal()->isVisible());
}

// The inside test runs on every reading with the map never opened: the badge, the tab bubble and
// an 8-second alert (shortened here) follow a cow out, and she loses them once back inside.
void TestMonitorScreen::breachesWhateverTheTab()
{
    MonitorFixture m;
    QVERIFY(BoundaryFile(m.f.database.paths().ruvanaStore())
                .save({{36.0, 3.0}, {36.0, 3.1}, {36.1, 3.1}, {36.1, 3.0}}));
    MonitorScreen *screen = m.open();
    QVERIFY(screen);
    screen->setAlertMs(100);
    FIND(QLabel, badge, screen, u"breachBadge"_s);
    FIND(QLabel, bubble, screen, u"tabCount_carte"_s);
    m.emitEvent("sensor:frame", framePayload(u"COM3"_s, u"1"_s, 36.05, 3.05));
    QVERIFY(!badge->isVisibleTo(screen));

    m.emitEvent("sensor:frame", framePayload(u"COM3"_s, u"1"_s, 36.2, 3.05));
    m.emitEvent("sensor:frame", framePayload(u"COM3"_s, u"2"_s, 36.3, 3.05));
    QVERIFY(!screen->boundaryMap());
    QVERIFY(badge->isVisibleTo(screen));
    QCOMPARE(badge->text(), u"🚨 2 vaches hors zone!"_s);
    QCOMPARE(bubble->text(), u"2"_s);
    CollarCard *one = screen->collarsTab()->card(u"1"_s);
    QVERIFY(one->findChild<QLabel *>(u"collarBreach"_s)->isVisibleTo(one));
    QVERIFY(one->property("breach").toBool());
    FIND(QWidget, alert, screen, u"breachAlert_1"_s);
    QCOMPARE(labelText(alert, u"breachAlertTitle"_s), u"🚨 1 — Sortie de zone!"_s);
    QTRY_VERIFY(!screen->findChild<QWidget *>(u"breachAlert_1"_s));

    m.emitEvent("sensor:frame", framePayload(u"COM3"_s, u"2"_s, 36.05, 3.05));
    QCOMPARE(badge->text(), u"🚨 1 vache hors zone!"_s);
    m.emitEvent("sensor:frame", framePayload(u"COM3"_s, u"1"_s, 36.05, 3.05));
    QVERIFY(!badge->isVisibleTo(screen));
    QVERIFY(!one->findChild<QLabel *>(u"collarBreach"_s)->isVisibleTo(one));
    QVERIFY(!one->property("breach").toBool());
    QVERIFY(!bubble->isVisibleTo(screen));
}

// The terminal keeps collecting lines while another tab is shown, counts what it shows, filters
// by port, clears, and has no prompt without a port.
void TestMonitorScreen::terminalCollectsWhileHidden()
{
    MonitorFixture m;
    MonitorScreen *screen = m.open();
    QVERIFY(screen);
    SerialTerminal *terminal = screen->terminal();
    QVERIFY(!terminal->isVisible());
    m.emitEvent("sensor:frame", framePayload(u"COM3"_s, u"1"_s));
    m.emitEvent("sensor:frame", framePayload(u"COM4"_s, u"2"_s));
    for (int i = 0; i < 3; ++i)
        m.emitEvent("sensor:log", QJsonObject{{u"com_port"_s, i ? u"COM3"_s : u"COM4"_s},
                                              {u"direction"_s, u"RX"_s},
                                              {u"data"_s, u"line %1"_s.arg(i)},
                                              {u"timestamp"_s, 1741334709000LL}});
    QCOMPARE(terminal->log().rowCount(), 3);

    FIND(QPushButton, tab, screen, u"tab_terminal"_s);
    QTest::mouseClick(tab, Qt::LeftButton);
    FIND(QLabel, count, terminal, u"terminalLineCount"_s);
    FIND(QLabel, prompt, terminal, u"terminalPrompt"_s);
    FIND(QLineEdit, input, terminal, u"terminalInput"_s);
    FIND(ui::FilterSelect, port, terminal, u"terminalPort"_s);
    QCOMPARE(count->text(), u"3 lignes"_s);
    QCOMPARE(prompt->text(), u"--- $"_s);
    QVERIFY(!input->isEnabled());
    QCOMPARE(port->itemText(0), u"Tous les ports"_s);
    QCOMPARE(port->values(), (QStringList{u"COM3"_s, u"COM4"_s}));

    port->setValue(u"COM3"_s);
    QCOMPARE(count->text(), u"2 lignes"_s);
    QCOMPARE(prompt->text(), u"COM3 $"_s);
    QVERIFY(input->isEnabled());

    FIND(QPushButton, autoScroll, terminal, u"terminalAutoScroll"_s);
    QCOMPARE(autoScroll->text(), u"Auto-scroll ON"_s);
    QTest::mouseClick(autoScroll, Qt::LeftButton);
    QCOMPARE(autoScroll->text(), u"Auto-scroll OFF"_s);

    FIND(QPushButton, clear, terminal, u"terminalClear"_s);
    QTest::mouseClick(clear, Qt::LeftButton);
    QCOMPARE(count->text(), u"0 lignes"_s);
    QVERIFY(terminal->findChild<QLabel *>(u"terminalEmpty"_s)->isVisible());
}

// With auto-scroll on, the terminal opens at its newest line after collecting while hidden, and
// follows the lines that come while it is shown; with it off, the view stays where it is.
void TestMonitorScreen::terminalFollowsTheNewestLine()
{
    MonitorFixture m;
    MonitorScreen *screen = m.open();
    QVERIFY(screen);
    int n = 0;
    const auto lines = [&](int count) {
        for (int i = 0; i < count; ++i, ++n)
            m.emitEvent("sensor:log", QJsonObject{{u"com_port"_s, u"COM3"_s},
                                                  {u"direction"_s, u"RX"_s},
                                                  {u"data"_s, u"line %1"_s.arg(n)},
                                                  {u"timestamp"_s, 1741334709000LL}});
    };
    lines(120);
    FIND(QPushButton, tab, screen, u"tab_terminal"_s);
    QTest::mouseClick(tab, Qt::LeftButton);
    FIND(QListView, view, screen->terminal(), u"terminalView"_s);
    QScrollBar *bar = view->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0 && bar->value() == bar->maximum());

    lines(30);
    QTRY_VERIFY(bar->value() == bar->maximum());
    const QModelIndex newest = view->model()->index(view->model()->rowCount() - 1, 0);
    QCOMPARE(newest.data(TerminalLog::DataRole).toString(), u"line 149"_s);
    QVERIFY(view->viewport()->rect().intersects(view->visualRect(newest)));

    FIND(QPushButton, autoScroll, screen->terminal(), u"terminalAutoScroll"_s);
    QTest::mouseClick(autoScroll, Qt::LeftButton);
    bar->setValue(0);
    lines(30);
    QCoreApplication::processEvents();
    QCOMPARE(bar->value(), 0);
}

// A typed command and a quick button both show their answer as an RX line; the typed one joins
// the history, which the arrow keys walk.
void TestMonitorScreen::manualCommandsShowTheirAnswer()
{
    CollarSimulator sim({u"--collars"_s, u"2"_s});
    MonitorFixture m({sim.port()});
    // The session's own exchanges reach the terminal as log events; a manual answer is one RX
    // line more than those.
    EventLog events(m.bridge.events());
    const EventLog::Match sessionRx = [&](const RecordedEvent &e) {
        return e.name == u"sensor:log"_s && e.text("direction") == u"RX"_s &&
               e.text("com_port") == sim.port();
    };
    MonitorScreen *screen = m.open();
    QVERIFY(screen);
    QVERIFY(startCollar(screen, sim.port(), u"1"_s, m.blanchette));
    SerialTerminal *terminal = screen->terminal();
    const TerminalLog &log = terminal->log();
    const auto shown = [&](const QString &direction) {
        int n = 0;
        for (int r = 0; r < log.rowCount(); ++r)
            n += log.index(r).data(TerminalLog::DirectionRole).toString() == direction &&
                         log.index(r).data(TerminalLog::PortRole).toString() == sim.port()
                     ? 1
                     : 0;
        return n;
    };
    FIND(QPushButton, tab, screen, u"tab_terminal"_s);
    QTest::mouseClick(tab, Qt::LeftButton);
    FIND(ui::FilterSelect, port, terminal, u"terminalPort"_s);
    port->setValue(sim.port());
    FIND(QLineEdit, input, terminal, u"terminalInput"_s);

    input->setText(u"  2 "_s);
    QTest::keyClick(input, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(input->text().isEmpty(), kWaitMs);
    QCOMPARE(terminal->history(), QStringList{u"2"_s});
    QTRY_COMPARE_WITH_TIMEOUT(shown(u"RX"_s), events.count(sessionRx) + 1, kWaitMs);

    // A quick button's answer shows too, and joins no history.
    FIND(QPushButton, quick, terminal, u"quick_bovin_n"_s);
    QTest::mouseClick(quick, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(shown(u"RX"_s), events.count(sessionRx) + 2, kWaitMs);
    QCOMPARE(terminal->history(), QStringList{u"2"_s});

    input->setText(u"1"_s);
    QTest::keyClick(input, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(input->text().isEmpty(), kWaitMs);
    input->setText(u"2"_s);
    QTest::keyClick(input, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(input->text().isEmpty(), kWaitMs);
    // Distinct commands, the most recent last.
    QCOMPARE(terminal->history(), (QStringList{u"1"_s, u"2"_s}));
    QTest::keyClick(input, Qt::Key_Up);
    QCOMPARE(input->text(), u"2"_s);
    QTest::keyClick(input, Qt::Key_Up);
    QCOMPARE(input->text(), u"1"_s);
    QTest::keyClick(input, Qt::Key_Up);
    QCOMPARE(input->text(), u"1"_s);
    QTest::keyClick(input, Qt::Key_Down);
    QCOMPARE(input->text(), u"2"_s);
    QTest::keyClick(input, Qt::Key_Down);
    QVERIFY(input->text().isEmpty());
}

// A refused command (typed or from a quick button) is a SYS line "Error: …" and joins no history.
void TestMonitorScreen::manualCommandFailuresAreSysLines()
{
    MonitorFixture m;
    MonitorScreen *screen = m.open();
    QVERIFY(screen);
    m.emitEvent("sensor:frame", framePayload(u"COM3"_s, u"1"_s));
    SerialTerminal *terminal = screen->terminal();
    FIND(ui::FilterSelect, port, terminal, u"terminalPort"_s);
    port->setValue(u"COM3"_s);
    FIND(QLineEdit, input, terminal, u"terminalInput"_s);
    FIND(QPushButton, quick, terminal, u"quick_3"_s);
    const TerminalLog &log = terminal->log();

    input->setText(u"bovin_n"_s);
    QTest::keyClick(input, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(log.rowCount(), 2, kWaitMs);
    QCOMPARE(log.index(0).data(TerminalLog::DirectionRole).toString(), u"TX"_s);
    QCOMPARE(log.index(1).data(TerminalLog::DirectionRole).toString(), u"SYS"_s);
#ifdef Q_OS_WIN
    QCOMPARE(log.index(1).data(TerminalLog::DataRole).toString(),
             u"Error: COM3 is not an active polling session"_s);
#else
    QCOMPARE(log.index(1).data(TerminalLog::DataRole).toString(), u"Error: Invalid COM port name: COM3"_s);
#endif
    QCOMPARE(input->text(), u"bovin_n"_s);
    QVERIFY(terminal->history().isEmpty());

    QTest::mouseClick(quick, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(log.rowCount(), 4, kWaitMs);
    QCOMPARE(log.index(2).data(TerminalLog::DataRole).toString(), u"3"_s);
    QCOMPARE(log.index(3).data(TerminalLog::DirectionRole).toString(), u"SYS"_s);
    QVERIFY(log.index(3).data(TerminalLog::DataRole).toString().startsWith(u"Error: "_s));
}

QTEST_MAIN(TestMonitorScreen)
#include "tst_monitor_screen.moc"
