#pragma once
#include "ui/kit/map/WebMercator.h"

#include <QImage>
#include <QList>
#include <QObject>

namespace hestal::ui::map {

// Where a map gets its raster tiles. tile() answers at once from what is at hand and never
// waits on the network: a null image means "not yet", and tileArrived() follows if the tile
// comes later. A provider may be shared by several maps.
class TileProvider : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    [[nodiscard]] virtual QImage tile(const TileKey &key) = 0;
    // The tiles one map (`viewer`) shows now; tiles asked for earlier that no map shows any more
    // need not be fetched. An empty list drops the viewer.
    virtual void setVisible(const QObject *viewer, const QList<TileKey> &keys)
    {
        Q_UNUSED(viewer);
        Q_UNUSED(keys);
    }
    // The attribution the map must show beside these tiles.
    [[nodiscard]] virtual QString attribution() const
    {
        return QStringLiteral("© OpenStreetMap contributors");
    }

Q_SIGNALS:
    void tileArrived(const hestal::ui::map::TileKey &key);
};

// The provider maps take when they are given none (null while the program has set none: the
// maps then draw their grid only).
[[nodiscard]] TileProvider *defaultTileProvider();
void setDefaultTileProvider(TileProvider *provider);

} // namespace hestal::ui::map
