#pragma once
#include "ui/kit/map/WebMercator.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QGeoPositionInfo;
class QGeoPositionInfoSource;
class QLabel;
class QToolButton;

namespace hestal::ui {

class ButtonSpinner;
namespace map {
class GeoMap;
}

// A small map (300 pixels high, zoom 8) with one draggable pin on a position, and a round button
// in its lower corner that asks the platform for the current position (high accuracy, at most
// five seconds, no cached fix). A click on the map or a dropped pin reports the new position;
// moving the position from outside re-centres the map at its current zoom. Where the platform
// has no positioning service the button only says so.
//
// Object names: "locationPicker", "locationPickerMap", "locationPickerLocate" (the round
// button), "locationPickerMessage" (what the button has to say).
class LocationPicker : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTimeoutMs = 5000;
    static constexpr int kZoom = 8;
    static constexpr int kHeight = 300;

    // Makes the platform's position source; tests put their own in (null: the platform's).
    using SourceFactory = std::function<QGeoPositionInfoSource *(QObject *parent)>;
    static void setSourceFactory(SourceFactory factory);

    explicit LocationPicker(QWidget *parent = nullptr);

    void setPosition(double latitude, double longitude);
    [[nodiscard]] map::GeoPoint position() const { return m_position; }
    [[nodiscard]] map::GeoMap *mapWidget() const { return m_map; }
    [[nodiscard]] QToolButton *locateButton() const { return m_locate; }
    [[nodiscard]] QString message() const;

    // Asks the platform for the current position, as the round button does.
    void locate();

Q_SIGNALS:
    void positionChanged(double latitude, double longitude);
    // A text shown to the user (position unavailable, no positioning service).
    void alerted(const QString &text);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void report(const map::GeoPoint &p);
    void alert(const QString &text);
    void finishRequest();
    void placeButton();
    void refreshIcon();

    map::GeoMap *m_map = nullptr;
    QToolButton *m_locate = nullptr;
    ButtonSpinner *m_spinner = nullptr;
    QLabel *m_message = nullptr;
    QPointer<QGeoPositionInfoSource> m_source;
    map::GeoPoint m_position{36.7525, 3.0419};
};

} // namespace hestal::ui
