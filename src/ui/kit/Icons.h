#pragma once
#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace hestal::ui {

// SVG icons from the resources, drawn in the colour asked for at 1x and 2x so they stay crisp
// on high-DPI screens. The files paint with currentColor.
class Icons {
public:
    static QIcon icon(const QString &name, const QColor &color, int size = 18);
    static QPixmap pixmap(const QString &name, const QColor &color, int size, qreal dpr = 2.0);
    // The picture as drawn by its own colours (logo, splash).
    static QPixmap picture(const QString &name, const QSize &size, qreal dpr = 2.0);
};

} // namespace hestal::ui
