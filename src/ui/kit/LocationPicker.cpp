/*
 * A fixed-height map with one pin and a round locate button floating over its lower right corner.
 * Map clicks and pin drops go through report, which moves the pin and emits positionChanged.
 * setPosition moves the pin and re-centres the map without emitting. locate makes a position
 * source, either from the shared factory or the platform default, then disables the button and
 * spins until positionUpdated or errorOccurred. Both of those go through finishRequest first.
 * Failures show in a label under the map and are also emitted as alerted.
 */
#include "ui/kit/LocationPicker.h"

#include "ui/kit/ButtonSpinner.h"
#include "ui/kit/Icons.h"
#include "ui/kit/Label.h"
#include "ui/kit/Theme.h"
#include "ui/kit/map/GeoMap.h"

#include <QEvent>
#include <QGeoPositionInfoSource>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtDebug>

namespace hestal::ui {

namespace {
// A function-local static holds the factory, shared by every picker in the process. An empty one
// means the platform default.
LocationPicker::SourceFactory &sourceFactory()
{
    static LocationPicker::SourceFactory factory;
    return factory;
}
} // namespace

void LocationPicker::setSourceFactory(SourceFactory factory)
{
    sourceFactory() = std::move(factory);
}

LocationPicker::LocationPicker(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("locationPicker"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    // The map starts centred on the default position at zoom kZoom, with the pin there.
    m_map = new map::GeoMap(this);
    m_map->setObjectName(QStringLiteral("locationPickerMap"));
    m_map->setFixedHeight(kHeight);
    map::MapViewport viewport;
    viewport.mode = map::MapViewport::Mode::Center;
    viewport.center = m_position;
    viewport.zoom = kZoom;
    m_map->setViewport(viewport);
    m_map->setPin(m_position);
    column->addWidget(m_map);
    m_message = makeLabel(this, QStringLiteral("locationPickerMessage"), QStringLiteral("muted"));
    m_message->setWordWrap(true);
    m_message->hide();
    column->addWidget(m_message);

    // The button is a child of the map so it floats over it; placeButton sets its position.
    m_locate = new QToolButton(m_map);
    m_locate->setObjectName(QStringLiteral("locationPickerLocate"));
    m_locate->setProperty("round", true);
    m_locate->setToolTip(QStringLiteral("Utiliser ma position actuelle"));
    refreshIcon();
    m_locate->setFixedSize(36, 36);
    m_spinner = new ButtonSpinner(m_locate);
    connect(m_locate, &QToolButton::clicked, this, &LocationPicker::locate);
    connect(m_map, &map::GeoMap::clicked, this, &LocationPicker::report);
    connect(m_map, &map::GeoMap::pinDropped, this, &LocationPicker::report);
    placeButton();
}

void LocationPicker::setPosition(double latitude, double longitude)
{
    // Moving the position from outside emits nothing; only map input and locate emit
    // positionChanged.
    m_position = {latitude, longitude};
    m_map->setPin(m_position);
    m_map->setCenter(m_position);
}

QString LocationPicker::message() const
{
    // A hidden message, as after a new request starts, reads as empty.
    return m_message->isVisible() ? m_message->text() : QString();
}

void LocationPicker::report(const map::GeoPoint &p)
{
    m_position = p;
    m_map->setPin(p);
    Q_EMIT positionChanged(p.lat, p.lng);
}

void LocationPicker::alert(const QString &text)
{
    m_message->setText(text);
    m_message->show();
    Q_EMIT alerted(text);
}

void LocationPicker::locate()
{
    // m_source is a QPointer, so it also reads null once the source is destroyed. A non-null
    // source means a request is running.
    if (m_source)
        return; // a request is already running
    QGeoPositionInfoSource *source =
        sourceFactory() ? sourceFactory()(this) : QGeoPositionInfoSource::createDefaultSource(this);
    if (!source) {
        alert(QStringLiteral("La géolocalisation n'est pas supportée par votre navigateur."));
        return;
    }
    m_source = source;
    // Any earlier alert is cleared as the new request starts.
    m_message->hide();
    source->setPreferredPositioningMethods(QGeoPositionInfoSource::SatellitePositioningMethods);
    connect(source, &QGeoPositionInfoSource::positionUpdated, this, [this](const QGeoPositionInfo &info) {
        // finishRequest runs first, so the button and spinner are restored before the new position
        // is applied.
        finishRequest();
        const QGeoCoordinate c = info.coordinate();
        const map::GeoPoint p{c.latitude(), c.longitude()};
        // setPosition does not emit, so the signal is sent explicitly next.
        setPosition(p.lat, p.lng);
        Q_EMIT positionChanged(p.lat, p.lng);
    });
    connect(source, &QGeoPositionInfoSource::errorOccurred, this,
            [this](QGeoPositionInfoSource::Error error) {
                finishRequest();
                qWarning() << "Error getting location" << error;
                alert(QStringLiteral("Impossible de récupérer votre position."));
            });
    m_locate->setEnabled(false);
    m_spinner->start();
    // A single update is asked for, with a timeout of kTimeoutMs (5000 ms).
    source->requestUpdate(kTimeoutMs);
}

void LocationPicker::finishRequest()
{
    m_spinner->stop();
    refreshIcon();
    m_locate->setEnabled(true);
    // Deletion is deferred because this runs inside a signal emitted by the source itself.
    if (m_source)
        m_source->deleteLater();
    m_source = nullptr;
}

void LocationPicker::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeButton();
}

void LocationPicker::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The icon takes the theme's ink again after a theme switch.
    if ((event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange) && !m_source)
        refreshIcon();
}

void LocationPicker::refreshIcon()
{
    m_locate->setIcon(Icons::icon(QStringLiteral("crosshair"), Theme::current().text, 18));
}

void LocationPicker::placeButton()
{
    const int margin = 12;
    // Lifted above the attribution line of the map.
    m_locate->move(m_map->width() - m_locate->width() - margin, m_map->height() - m_locate->height() - 28);
    // raise keeps the button above the map's other children.
    m_locate->raise();
}

} // namespace hestal::ui
