#pragma once
#include "ui/kit/map/MapTypes.h"

#include <QFrame>

class QLabel;
class QPushButton;

namespace hestal::ui::map {

// The pop-up of one marker: a tinted header (image and label, "Location Phase" without a label),
// the description, the metadata boxes two per row, and "Voir Détails" when the marker has a link.
class MapPopup final : public QFrame {
    Q_OBJECT
public:
    explicit MapPopup(QWidget *parent);
    void show(const MapMarker &marker);
    [[nodiscard]] const QString &markerId() const { return m_markerId; }
    [[nodiscard]] const GeoPoint &anchor() const { return m_anchor; }

Q_SIGNALS:
    void detailsRequested(const QString &link);
    void closeRequested();

private:
    QString m_markerId;
    QString m_link;
    GeoPoint m_anchor;
};

} // namespace hestal::ui::map
