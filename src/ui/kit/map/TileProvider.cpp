/*
 * Keeps the program-wide default tile provider in a QPointer, so a destroyed provider reads back
 * as null.
 */
#include "ui/kit/map/TileProvider.h"

#include <QPointer>

namespace hestal::ui::map {

namespace {
QPointer<TileProvider> g_default;
}

TileProvider *defaultTileProvider()
{
    return g_default.data();
}

void setDefaultTileProvider(TileProvider *provider)
{
    g_default = provider;
}

} // namespace hestal::ui::map
