#pragma once
// The collars the monitor shows, keyed by collar number: what each was attached to, its state and
// its last twenty readings. Fed by the sensor events; the boundary test runs here on every reading
// so that a cow crossing the fence is flagged whatever tab is shown.
#include "core/collar/SensorFrame.h"
#include "ui/kit/map/WebMercator.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVector>
#include <optional>

namespace hestal::ui::monitor {

struct CollarEntry {
    enum class Status { Connecting, Polling, Error };
    static constexpr int kHistory = 20;
    static constexpr quint64 kFrameInterval = 10;

    QString hardwareId;
    QString comPort;
    QString animalNumber; // the cow's id; empty for an entry a frame created
    QString animalName;
    quint64 pollIntervalSecs = kFrameInterval;
    Status status = Status::Connecting;
    QString error;
    std::optional<SensorFrame> latest;
    QList<SensorFrame> history; // oldest first
    bool breach = false;

    // "Actif" only once a frame came in.
    [[nodiscard]] bool active() const { return status == Status::Polling && latest.has_value(); }
};

class CollarEntries : public QObject {
    Q_OBJECT
public:
    explicit CollarEntries(QObject *parent = nullptr);

    [[nodiscard]] const CollarEntry *find(const QString &key) const;
    [[nodiscard]] QStringList keys() const { return m_order; }
    [[nodiscard]] int size() const { return int(m_order.size()); }
    // Collar numbers of the entries on `port`, in the order they were added.
    [[nodiscard]] QStringList keysOn(const QString &port) const;
    // Ports of the entries, each once, in order of first use.
    [[nodiscard]] QStringList ports() const;
    [[nodiscard]] int breachCount() const;

    // An entry the user attached (replaces one with the same key).
    void add(CollarEntry entry);
    // An entry for a collar the host polls that the screen has none for (no cow, "Vache #n").
    void addPolled(const QString &port, const QString &key);
    void remove(const QString &key);

    void onFrame(const QJsonObject &payload);
    void onError(const QJsonObject &payload);
    void onConnecting(const QJsonObject &payload);

    // The boundary every reading is tested against; one with fewer than 3 vertices keeps every
    // collar inside. Setting it tests every collar with a position again.
    void setBoundary(const QVector<map::GeoPoint> &boundary);
    [[nodiscard]] const QVector<map::GeoPoint> &boundary() const { return m_boundary; }

Q_SIGNALS:
    void added(const QString &key);
    void changed(const QString &key);
    void removed(const QString &key);
    // A collar went out of the boundary (not raised again while it stays out).
    void breached(const QString &key);
    // The number of collars out of the boundary may have changed.
    void breachesChanged();

private:
    void testBoundary(CollarEntry &entry);
    QMap<QString, CollarEntry> m_entries;
    QStringList m_order;
    QVector<map::GeoPoint> m_boundary;
};

} // namespace hestal::ui::monitor
