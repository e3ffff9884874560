/*
 * Serves generated map tiles and a place search over HTTP. tilePng paints a 256-pixel square in a
 * land colour with grid lines every 64 pixels, writes the tile's z/x/y label on it with drawText
 * from glyph's 3×5 bit patterns, and encodes the image as PNG. The tile route adds caching headers
 * around tilePng. The search route checks the format, bounds the limit and hands the query to the
 * shared Gazetteer, returning its array as compact JSON.
 */
#include "MapRoutes.h"

#include "Gazetteer.h"

#include <QBuffer>
#include <QImage>
#include <QJsonDocument>
#include <QRegularExpression>
#include <httplib.h>

namespace refserver {

namespace {

// Digits and the slash in a 3×5 pixel font, one row of three bits per line, top first.
const char *glyph(QChar c)
{
    // Each string holds 15 cells, row r and column c at index r*3+c, and the array is indexed by
    // the digit's value.
    static const char *digits[] = {"111101101101111", "010110010010111", "111001111100111", "111001111001111",
                                   "101101111001001", "111100111001111", "111100111101111", "111001001010010",
                                   "111101111101111", "111101111001111"};
    // Any character that is not a digit gets the last pattern.
    if (c.isDigit())
        return digits[c.digitValue()];
    return "001001010100100"; // '/'
}

// Each character advances four glyph columns, three drawn and one blank, and each lit cell becomes
// a scale×scale block; callers must keep the whole label inside the image, since every computed
// coordinate goes to setPixel.
void drawText(QImage &img, const QString &text, int left, int top, int scale, QRgb color)
{
    for (int i = 0; i < text.size(); ++i) {
        const char *g = glyph(text[i]);
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 3; ++col)
                if (g[row * 3 + col] == '1')
                    for (int dy = 0; dy < scale; ++dy)
                        for (int dx = 0; dx < scale; ++dx)
                            img.setPixel(left + (i * 4 + col) * scale + dx, top + row * scale + dy, color);
    }
}

} // namespace

QByteArray tilePng(int z, int x, int y)
{
    // Zoom z has 2^z tiles on each axis, so z=2 allows x and y from 0 to 3, and 2/4/0 gives empty
    // bytes, which the route answers with 404.
    if (z < 0 || z > 19 || x < 0 || y < 0 || x >= (1 << z) || y >= (1 << z))
        return {};
    QImage img(256, 256, QImage::Format_RGB32);
    img.fill(qRgb(0xe9, 0xe5, 0xd6)); // land
    const QRgb grid = qRgb(0xd3, 0xcc, 0xb6);
    // Each pass draws one column and one row, at 0, 64, 128 and 192.
    for (int i = 0; i < 256; i += 64)
        for (int j = 0; j < 256; ++j) {
            img.setPixel(i, j, grid);
            img.setPixel(j, i, grid);
        }
    const QString label = QStringLiteral("%1/%2/%3").arg(z).arg(x).arg(y);
    // Long labels drop to scale 2: 19/524287/524287 has 16 characters, so it is 16×4×2 = 128
    // pixels wide.
    const int scale = label.size() > 12 ? 2 : 3;
    const int width = label.size() * 4 * scale;
    // The text is centred horizontally and its 5-row height is centred on row 128; at scale 3 the
    // top is 128 − 7 = 121.
    drawText(img, label, (256 - width) / 2, 128 - 5 * scale / 2, scale, qRgb(0x6b, 0x62, 0x4c));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

void installMapRoutes(httplib::Server &server)
{
    server.Get(R"(/tiles/(\d+)/(\d+)/(\d+)\.png)", [](const httplib::Request &req, httplib::Response &res) {
        const int z = std::stoi(req.matches[1]), x = std::stoi(req.matches[2]), y = std::stoi(req.matches[3]);
        // The tile depends only on its coordinates, so they alone form the ETag; the headers are
        // set first so a 304 carries them too, and no image is drawn for it.
        const std::string etag =
            "\"" + std::to_string(z) + "-" + std::to_string(x) + "-" + std::to_string(y) + "\"";
        res.set_header("Cache-Control", "max-age=86400");
        res.set_header("ETag", etag);
        if (req.get_header_value("If-None-Match") == etag) {
            res.status = 304;
            return;
        }
        const QByteArray png = tilePng(z, x, y);
        if (png.isEmpty()) {
            res.status = 404;
            return;
        }
        res.set_content(png.toStdString(), "image/png");
    });
    // GET /search?format=json&q=…&addressdetails=1&limit=5
    server.Get("/search", [](const httplib::Request &req, httplib::Response &res) {
        const auto value = [&req](const char *key) {
            return req.has_param(key) ? QString::fromStdString(req.get_param_value(key)) : QString();
        };
        const QString format = value("format");
        // A missing format is accepted; any other value except json and jsonv2 gets 400.
        if (!format.isEmpty() && format != QLatin1String("json") && format != QLatin1String("jsonv2")) {
            res.status = 400;
            res.set_content("{\"error\":\"unsupported format\"}", "application/json; charset=utf-8");
            return;
        }
        bool ok = false;
        int limit = value("limit").toInt(&ok);
        // A missing or non-numeric limit gives 10; otherwise it is held to 1..50, so limit=0
        // becomes 1 and limit=500 becomes 50.
        limit = ok ? std::clamp(limit, 1, 50) : 10;
        // Address details are requested only by the exact value "1".
        const QJsonArray places =
            Gazetteer::instance().search(value("q"), limit, value("addressdetails") == QLatin1String("1"));
        res.set_content(QJsonDocument(places).toJson(QJsonDocument::Compact).toStdString(),
                        "application/json; charset=utf-8");
    });
}

} // namespace refserver
