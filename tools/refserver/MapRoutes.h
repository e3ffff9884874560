#pragma once
#include <QByteArray>

namespace httplib {
class Server;
}

namespace refserver {

// The map services of the demo on loopback: generated raster tiles at /tiles/{z}/{x}/{y}.png
// (a plain land colour, a grid and the tile's own z/x/y written on it) and a place search at
// /search answering like Nominatim from the gazetteer.
void installMapRoutes(httplib::Server &server);

// One generated tile as PNG bytes; empty outside the tile range.
[[nodiscard]] QByteArray tilePng(int z, int x, int y);

} // namespace refserver
