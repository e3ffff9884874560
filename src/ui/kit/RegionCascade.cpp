/*
 * A three-level wilaya, daïra and commune picker: three combo boxes plus three label strings
 * reached by index through level(). start must be called first. It records the stored labels and
 * whether the app is online, then either fills every box from those texts offline, or shows the
 * built-in wilayas and fetches the server's list in the background. A user choice goes through
 * setLevel, which empties every lower level; online, it then starts loadDairas or loadCommunes
 * with the chosen row's id. Each fetch takes a per-level generation number, and its reply is
 * dropped if that number has moved on. m_loading counts fetches in flight, and each completion
 * emits loaded.
 */
#include "ui/kit/RegionCascade.h"

#include "core/net/QtHttpTransport.h"
#include "core/regions/RegionDirectory.h"
#include "core/regions/RegionTable.h"
#include "core/state/AppState.h"
#include "ui/kit/Label.h"

#include <QComboBox>
#include <QJsonObject>
#include <QLabel>
#include <QVBoxLayout>

namespace hestal::ui {

namespace {
// A function-local static, so a factory can be installed before any cascade exists. It is shared
// by every cascade and every fetch.
RegionCascade::TransportFactory &transportFactory()
{
    static RegionCascade::TransportFactory factory;
    return factory;
}

std::unique_ptr<HttpTransport> makeTransport()
{
    // An empty factory means the real Qt transport. A fresh transport is made for each fetch,
    // inside the worker lambda.
    if (transportFactory())
        return transportFactory()();
    return std::make_unique<QtHttpTransport>();
}

QString field(const QJsonObject &row, const char *name)
{
    // A missing or non-string field yields an empty string.
    return row.value(QLatin1String(name)).toString();
}

// Indexed by level: 0 wilaya, 1 daïra, 2 commune, matching m_boxes and level().
constexpr const char *kCaptions[3] = {"Wilaya", "Daïra", "Commune"};
constexpr const char *kNames[3] = {"regionWilaya", "regionDaira", "regionCommune"};
} // namespace

void RegionCascade::setTransportFactory(TransportFactory factory)
{
    transportFactory() = std::move(factory);
}

RegionCascade::RegionCascade(const AppState &state, OfflineChoice offline, QWidget *parent)
    : QWidget(parent), m_state(state), m_offline(offline)
{
    setObjectName(QStringLiteral("regionCascade"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    for (int i = 0; i < 3; ++i) {
        auto *caption = makeLabel(this, QString::fromLatin1(kNames[i]) + QStringLiteral("Label"));
        caption->setText(QString::fromUtf8(kCaptions[i]));
        auto *box = new QComboBox(this);
        box->setObjectName(QString::fromLatin1(kNames[i]));
        // The empty item data marks "no choice" everywhere in this class.
        box->addItem(QString::fromUtf8(kNone), QString());
        caption->setBuddy(box);
        column->addWidget(caption);
        column->addWidget(box);
        m_boxes[i] = box;
        // activated fires only on a user choice, never on the programmatic refills done in fill
        // and fillOffline.
        connect(box, &QComboBox::activated, this, [this, i](int index) { onActivated(i, index); });
    }
}

RegionCascade::~RegionCascade() = default;

QString &RegionCascade::level(int i)
{
    // Index 0 is the wilaya, 1 the daïra, and any other index the commune.
    return i == 0 ? m_wilaya : i == 1 ? m_daira : m_baladiya;
}

void RegionCascade::start(const QString &wilaya, const QString &daira, const QString &baladiya)
{
    m_wilaya = wilaya;
    m_daira = daira;
    m_baladiya = baladiya;
    // The online state is sampled once here and is not followed afterwards.
    m_online = m_state.isOnline();
    if (!m_online) {
        for (int i = 0; i < 3; ++i)
            fillOffline(i);
        return;
    }
    // The built-in wilayas at once; the server's list replaces them when it has one.
    fill(0, RegionTable::instance().wilayas(), m_wilaya);
    // The stored daïra and commune texts stay in the members, but their boxes show only kNone and
    // are disabled, since no list is loaded for them yet.
    fill(1, {}, m_daira);
    fill(2, {}, m_baladiya);
    ++m_loading;
    // The wilaya box is disabled during the fetch, and the generation bump lets a later start
    // discard this reply.
    m_boxes[0]->setEnabled(false);
    const int generation = ++m_generation[0];
    // The worker lambda captures only the state pointer, not `this`.
    const AppState *state = &m_state;
    m_async.run(
        this,
        [state] {
            std::unique_ptr<HttpTransport> transport = makeTransport();
            RegionDirectory directory(*state, *transport);
            directory.fetchWilayas();
            return directory.wilayas();
        },
        [this, generation](const Result<QJsonArray> &rows) {
            --m_loading;
            m_boxes[0]->setEnabled(true);
            // On failure or a stale reply, the built-in list stays. The box is re-enabled and
            // loaded is emitted either way.
            if (rows.ok() && generation == m_generation[0])
                fill(0, rows.value(), m_wilaya);
            Q_EMIT loaded();
        });
}

void RegionCascade::fill(int i, const QJsonArray &rows, const QString &chosenLabel)
{
    QComboBox *box = m_boxes[i];
    // Blocks the box's signals while it is rebuilt.
    const QSignalBlocker block(box);
    box->clear();
    box->addItem(QString::fromUtf8(kNone), QString());
    int chosen = 0;
    for (const QJsonValue &v : rows) {
        const QJsonObject row = v.toObject();
        const QString label = field(row, "labelFr");
        box->addItem(label, field(row, "id"));
        // The first case-insensitive label match wins. Example: a stored "alger" selects a row
        // labelled "Alger". With no match, kNone at index 0 stays selected.
        if (!chosenLabel.isEmpty() && label.compare(chosenLabel, Qt::CaseInsensitive) == 0 && chosen == 0)
            chosen = box->count() - 1;
    }
    box->setCurrentIndex(chosen);
    // The wilaya box's enabled state is handled by start. Lower boxes are disabled while they have
    // no rows.
    if (i > 0)
        box->setEnabled(!rows.isEmpty());
}

void RegionCascade::fillOffline(int i)
{
    QComboBox *box = m_boxes[i];
    const QSignalBlocker block(box);
    box->clear();
    box->addItem(QString::fromUtf8(kNone), QString());
    const QString current = level(i);
    // With ManualEntry and an empty level, the single entry "Saisie manuelle" carries the value
    // "Offline". Choosing it stores "Offline" as the level's text.
    if (m_offline == OfflineChoice::ManualEntry) {
        if (current.isEmpty())
            box->addItem(QString::fromUtf8(kManual), QString::fromLatin1(kOfflineValue));
        else
            box->addItem(current, current);
    } else if (!current.isEmpty()) {
        box->addItem(current, current);
    }
    // Index 1 is the level's text whenever there is one. Otherwise kNone stays selected.
    box->setCurrentIndex(current.isEmpty() ? 0 : 1);
    box->setEnabled(true);
}

void RegionCascade::setLevel(int i, const QString &text)
{
    level(i) = text;
    // Everything under a changed level starts again from nothing.
    for (int below = i + 1; below < 3; ++below) {
        level(below).clear();
        // Bumping the generation makes any pending reply for a lower level be dropped when it
        // arrives.
        ++m_generation[below];
        if (m_online)
            fill(below, {}, {});
        else
            fillOffline(below);
    }
}

void RegionCascade::onActivated(int i, int index)
{
    QComboBox *box = m_boxes[i];
    // The item data is the row id online and the level text offline.
    const QString value = box->itemData(index).toString();
    if (!m_online) {
        // Offline levels are independent texts, except that emptying one empties those below.
        if (value.isEmpty())
            setLevel(i, value);
        else
            level(i) = value;
        fillOffline(i);
        Q_EMIT edited();
        return;
    }
    // Online, the level stores the row's label; the id is used only to load the next level.
    setLevel(i, value.isEmpty() ? QString() : box->itemText(index));
    if (!value.isEmpty()) {
        // A commune choice loads nothing further.
        if (i == 0)
            loadDairas(value);
        else if (i == 1)
            loadCommunes(value);
    }
    Q_EMIT edited();
}

void RegionCascade::loadDairas(const QString &wilayaId)
{
    // The daïra box stays disabled from setLevel's empty fill until rows arrive. A failed fetch
    // fills it with nothing, which keeps it disabled.
    const int generation = ++m_generation[1];
    ++m_loading;
    const AppState *state = &m_state;
    m_async.run(
        this,
        [state, wilayaId] {
            std::unique_ptr<HttpTransport> transport = makeTransport();
            return RegionDirectory(*state, *transport).loadDairas(wilayaId);
        },
        [this, generation](const Result<QJsonArray> &rows) {
            --m_loading;
            if (generation == m_generation[1])
                fill(1, rows.ok() ? rows.value() : QJsonArray(), {});
            Q_EMIT loaded();
        });
}

void RegionCascade::loadCommunes(const QString &dairaId)
{
    // Same flow as loadDairas, one level down.
    const int generation = ++m_generation[2];
    ++m_loading;
    const AppState *state = &m_state;
    m_async.run(
        this,
        [state, dairaId] {
            std::unique_ptr<HttpTransport> transport = makeTransport();
            return RegionDirectory(*state, *transport).loadBaladiyas(dairaId);
        },
        [this, generation](const Result<QJsonArray> &rows) {
            --m_loading;
            if (generation == m_generation[2])
                fill(2, rows.ok() ? rows.value() : QJsonArray(), {});
            Q_EMIT loaded();
        });
}

} // namespace hestal::ui
