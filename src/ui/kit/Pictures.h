#pragma once
#include <QPixmap>
#include <QSize>
#include <QString>

namespace hestal::ui {

// The program's own pictures (breed photos and avatars, dashboard card backgrounds, empty states,
// the farm marker), embedded as SVG and drawn at the size a widget asks for, so they stay crisp at
// any scale. They are drawn in their own colours; tinted icons are Icons' business.
//
// Paths: a picture is named by its resource path, ":/images/cows/Holstein.svg". The same path
// without the colon ("/images/cows/Holstein.svg") names it too, and so does one ending in .jpg,
// .jpeg, .png or .webp instead of .svg: the photo names used across the program point at the
// drawing that stands for the photo.
class Pictures {
public:
    // True when the path names a picture that can be drawn.
    [[nodiscard]] static bool exists(const QString &path);
    // The picture fitted inside `size` (device-independent pixels), its proportions kept: the
    // pixmap is as wide or as tall as asked and no larger, with `dpr` as its device pixel ratio.
    // Results are cached by path, size and ratio. A missing or unreadable picture, or an empty
    // size, gives a null pixmap.
    [[nodiscard]] static QPixmap render(const QString &path, const QSize &size, qreal dpr = 1.0);
    // The card-background photo of a breed: an animal without breed takes "Autre"; a breed outside
    // the list has none (empty string).
    [[nodiscard]] static QString breedPhoto(const QString &race);
    // The round avatar drawing of a breed; empty for "Croisée", "Locale", "Autre", no breed and any
    // breed outside the list (the avatar then shows the cow emoji).
    [[nodiscard]] static QString breedDrawing(const QString &race);
};

} // namespace hestal::ui
