/*
 * Loads SVG files from ":/ui/icons/<name>.svg" and draws them onto transparent pixmaps. icon() and
 * pixmap() first replace every currentColor in the source with the requested colour. picture()
 * keeps the file's own colours.
 */
#include "ui/kit/Icons.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

namespace hestal::ui {

namespace {
QByteArray svgSource(const QString &name)
{
    QFile f(QStringLiteral(":/ui/icons/%1.svg").arg(name));
    // A missing or unreadable file gives empty data instead of failing.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QPixmap render(const QByteArray &svg, const QSize &size, qreal dpr)
{
    // The pixmap is sized in device pixels. Eighteen logical pixels at ratio 2.0 gives 36×36, and
    // setting the ratio afterwards makes painters treat it as 18×18.
    QPixmap pm(size * dpr);
    pm.fill(Qt::transparent);
    QSvgRenderer renderer(svg);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    renderer.render(&p);
    p.end();
    pm.setDevicePixelRatio(dpr);
    return pm;
}
} // namespace

QPixmap Icons::pixmap(const QString &name, const QColor &color, int size, qreal dpr)
{
    QByteArray svg = svgSource(name);
    // color.name() gives the "#rrggbb" form, which SVG accepts.
    svg.replace("currentColor", color.name().toLatin1());
    return render(svg, QSize(size, size), dpr);
}

QIcon Icons::icon(const QString &name, const QColor &color, int size)
{
    QIcon icon;
    icon.addPixmap(pixmap(name, color, size, 1.0));
    // Both ratios are added so QIcon can pick the sharper one for each screen.
    icon.addPixmap(pixmap(name, color, size, 2.0));
    return icon;
}

QPixmap Icons::picture(const QString &name, const QSize &size, qreal dpr)
{
    return render(svgSource(name), size, dpr);
}

} // namespace hestal::ui
