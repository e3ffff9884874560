/*
 * Turns the accepted spellings of a picture's path into an SVG resource path, draws that SVG into
 * a pixmap of the asked size, and keeps the result in QPixmapCache. exists and render both go
 * through resourcePath, so "/images/cows/Holstein.png" resolves to ":/images/cows/Holstein.svg".
 * Breed lookups go through findBreed over the fixed kBreeds table, where a blank breed counts as
 * "Autre".
 */
#include "ui/kit/Pictures.h"

#include <QFile>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>
#include <array>

namespace hestal::ui {

namespace {

// One row of kBreeds: the breed name as matched against the caller's text, and the resource paths
// of its photo and its drawing.
struct Breed {
    const char16_t *race;
    const char16_t *photo;
    const char16_t *drawing; // nullptr: the breed has no drawing
};

// The breeds in the order they are offered, with their pictures.
constexpr std::array<Breed, 8> kBreeds{{
    {u"Holstein", u":/images/cows/Holstein.svg", u":/images/breed svg/Holstein.svg"},
    {u"Montbéliarde", u":/images/cows/Montbéliarde.svg", u":/images/breed svg/Montbéliarde.svg"},
    {u"Fleckvieh", u":/images/cows/Fleckvieh.svg", u":/images/breed svg/Flickveih.svg"},
    {u"Normande", u":/images/cows/Normande.svg", u":/images/breed svg/Normande.svg"},
    {u"Croisée", u":/images/cows/Croisée.svg", nullptr},
    {u"Brune", u":/images/cows/Brune.svg", u":/images/breed svg/Brune des alpes.svg"},
    {u"Locale", u":/images/cows/Locale.svg", nullptr},
    {u"Autre", u":/images/cows/Autre.svg", nullptr},
}};

const Breed *findBreed(const QString &race)
{
    // Only a blank or whitespace-only name becomes "Autre". Any other name is compared exactly,
    // untrimmed and case-sensitive, so " Holstein" or "holstein" finds nothing.
    const QString key = race.trimmed().isEmpty() ? QStringLiteral("Autre") : race;
    for (const Breed &b : kBreeds) {
        if (key == QStringView(b.race))
            return &b;
    }
    return nullptr;
}

// ":/images/x.svg" from any of the accepted spellings of a picture's path.
QString resourcePath(const QString &path)
{
    if (path.isEmpty())
        return {};
    QString p = path.startsWith(QLatin1Char(':')) ? path : QLatin1Char(':') + path;
    const qsizetype dot = p.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
    // The suffix is taken only when the last dot comes after the last slash, so a dot in a
    // directory name such as ":/a.b/c" is ignored.
    if (dot > slash) {
        static const QStringList photoSuffixes{QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                               QStringLiteral("png"), QStringLiteral("webp")};
        const QString suffix = p.mid(dot + 1).toLower();
        // The suffix is lower-cased before the check, so ":/images/cows/Brune.JPG" becomes
        // ":/images/cows/Brune.svg".
        if (photoSuffixes.contains(suffix))
            p = p.left(dot) + QStringLiteral(".svg");
    }
    // Any other ending, such as ".gif", or ".SVG" in capitals, gives an empty string, which exists
    // and render treat as no picture.
    return p.endsWith(QStringLiteral(".svg")) ? p : QString();
}

} // namespace

bool Pictures::exists(const QString &path)
{
    const QString p = resourcePath(path);
    return !p.isEmpty() && QFile::exists(p);
}

QPixmap Pictures::render(const QString &path, const QSize &size, qreal dpr)
{
    const QString p = resourcePath(path);
    if (p.isEmpty() || size.isEmpty() || dpr <= 0)
        return {};
    // The key holds the resolved path, so different spellings of the same picture share one cache
    // entry.
    const QString key =
        QStringLiteral("hestal-picture|%1|%2x%3|%4").arg(p).arg(size.width()).arg(size.height()).arg(dpr);
    QPixmap pm;
    // A cache hit returns before the file is checked again.
    if (QPixmapCache::find(key, &pm))
        return pm;

    if (!QFile::exists(p))
        return {};
    QSvgRenderer renderer(p);
    const QSizeF box = renderer.viewBoxF().size();
    if (!renderer.isValid() || box.isEmpty())
        return {};
    // The viewBox is scaled to fit while keeping its proportions: a 200x100 viewBox asked at 50x50
    // gives 50x25. expandedTo keeps each side at least 1 pixel after rounding.
    const QSize fitted = box.scaled(QSizeF(size), Qt::KeepAspectRatio).toSize().expandedTo(QSize(1, 1));
    // The buffer is in device pixels, so 50x25 at dpr 2 is 100x50. setDevicePixelRatio below makes
    // it report 50x25 again.
    pm = QPixmap((QSizeF(fitted) * dpr).toSize());
    // A new QPixmap's contents are undefined, so it is cleared first to keep the area around the
    // drawing transparent.
    pm.fill(Qt::transparent);
    QPainter painter(&pm);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    painter.end();
    pm.setDevicePixelRatio(dpr);
    QPixmapCache::insert(key, pm);
    return pm;
}

QString Pictures::breedPhoto(const QString &race)
{
    const Breed *b = findBreed(race);
    return b ? QString::fromUtf16(b->photo) : QString();
}

QString Pictures::breedDrawing(const QString &race)
{
    const Breed *b = findBreed(race);
    // Breeds whose drawing is null, and names not in the table, give an empty string.
    return b && b->drawing ? QString::fromUtf16(b->drawing) : QString();
}

} // namespace hestal::ui
