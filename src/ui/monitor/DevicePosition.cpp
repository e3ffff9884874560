/*
 * Asks the platform positioning source for one satellite-preferred position and hands the result
 * to `done`, with nothing when no source exists, it reports an error or the request times out. A
 * shared flag inside `finish` makes sure `done` runs once, even if both the update and error
 * signals arrive.
 */
#include "ui/monitor/DevicePosition.h"

#include <QGeoPositionInfoSource>
#include <QTimer>
#include <memory>

namespace hestal::ui::monitor {

void requestDevicePosition(QObject *context, std::function<void(std::optional<map::GeoPoint>)> done)
{
    QGeoPositionInfoSource *source = QGeoPositionInfoSource::createDefaultSource(context);
    if (!source) {
        // With no source, the empty answer is still queued on `context`'s event loop, so `done`
        // never runs before the caller has returned, just as it does when a source exists.
        QTimer::singleShot(0, context, [done] { done(std::nullopt); });
        return;
    }
    source->setPreferredPositioningMethods(QGeoPositionInfoSource::SatellitePositioningMethods);
    // Shared by copies of `finish` in both connections, so whichever signal comes first is the
    // only one answered.
    auto answered = std::make_shared<bool>(false);
    const auto finish = [source, done, answered](std::optional<map::GeoPoint> at) {
        if (std::exchange(*answered, true))
            return;
        // Deleted later, not now, because `finish` runs inside the source's own signal.
        source->deleteLater();
        done(at);
    };
    QObject::connect(
        source, &QGeoPositionInfoSource::positionUpdated, source, [finish](const QGeoPositionInfo &info) {
            const QGeoCoordinate c = info.coordinate();
            finish(c.isValid() ? std::optional<map::GeoPoint>(map::GeoPoint{c.latitude(), c.longitude()})
                               : std::nullopt);
        });
    QObject::connect(source, &QGeoPositionInfoSource::errorOccurred, source,
                     [finish](QGeoPositionInfoSource::Error) { finish(std::nullopt); });
    // With a timeout, Qt reports running out of time through `errorOccurred`, which ends here with
    // no position.
    source->requestUpdate(kPositionTimeoutMs);
}

} // namespace hestal::ui::monitor
