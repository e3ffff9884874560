/*
 * Draws a rounded bar split into coloured parts by value. partRects holds the geometry. It gives
 * each part its share of the width, raises non-zero parts narrower than m_minimumPart to that
 * minimum, and shrinks the others to pay for it. paintEvent fills the track with the theme's
 * border colour and then draws the rects clipped to the pill shape. event() uses the same rects to
 * pick the tooltip under the pointer.
 */
#include "ui/kit/ShareBar.h"

#include "ui/kit/Theme.h"

#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace hestal::ui {

ShareBar::ShareBar(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ShareBar::setParts(const QList<Part> &parts)
{
    m_parts = parts;
    update();
}

void ShareBar::setBarHeight(int pixels)
{
    m_height = pixels;
    updateGeometry();
    update();
}

QList<QRectF> ShareBar::partRects(double width, double height, Qt::LayoutDirection direction) const
{
    QList<QRectF> rects(m_parts.size());
    double total = 0;
    // Negative values count as 0 here and are skipped below, just like parts at 0.
    for (const Part &p : m_parts)
        total += std::max(0.0, p.value);
    // With nothing to share, every rect in the list stays a default, empty QRectF, so the list
    // still has one entry per part.
    if (total <= 0 || width <= 0)
        return rects;
    // Each part's share, then parts below the minimum grown and the others shrunk to make room.
    QList<double> widths;
    double grown = 0, rest = 0;
    for (const Part &p : m_parts) {
        const double w = p.value > 0 ? width * p.value / total : 0;
        widths << w;
        // Example: width 100, values 1 and 99, minimum 4. The first share is 1, so grown is 3 and
        // rest is 99. The scale is then (99 − 3) / 99, the second part comes out at 96, and the
        // two still fill 100.
        if (w > 0 && w < m_minimumPart)
            grown += m_minimumPart - w;
        else
            rest += w;
    }
    // When the minimums need more than the wider parts hold, the scale is 0. Those parts then get
    // zero-width rects, which paintEvent skips.
    const double scale = rest > 0 ? std::max(0.0, rest - grown) / rest : 1.0;
    double x = 0;
    for (int i = 0; i < widths.size(); ++i) {
        double w = widths.at(i);
        if (w <= 0)
            continue;
        w = w < m_minimumPart ? m_minimumPart : w * scale;
        // Right to left, the running offset x is measured from the right edge, so the first part
        // ends at `width`.
        const double left = direction == Qt::RightToLeft ? width - x - w : x;
        rects[i] = QRectF(left, 0, w, height);
        x += w;
    }
    return rects;
}

QSize ShareBar::sizeHint() const
{
    return {200, m_height};
}

QSize ShareBar::minimumSizeHint() const
{
    return {40, m_height};
}

void ShareBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The bar is m_height tall and centred in whatever height the layout gives the widget.
    const QRectF bar(0, (height() - m_height) / 2.0, width(), m_height);
    QPainterPath clip;
    clip.addRoundedRect(bar, m_height / 2.0, m_height / 2.0);
    painter.setClipPath(clip);
    // The border-coloured track shows through wherever no part covers the bar, for example when
    // every value is 0.
    painter.fillRect(bar, Theme::current().border);
    const QList<QRectF> rects = partRects(width(), m_height, layoutDirection());
    for (int i = 0; i < rects.size(); ++i)
        if (!rects.at(i).isEmpty())
            painter.fillRect(rects.at(i).translated(0, bar.top()), m_parts.at(i).color);
}

bool ShareBar::event(QEvent *e)
{
    if (e->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(e);
        const QList<QRectF> rects = partRects(width(), height(), layoutDirection());
        for (int i = 0; i < rects.size(); ++i) {
            // Only the pointer's x is tested. The y is set to the rect's centre, so hovering above
            // or below the bar still finds the part.
            if (rects.at(i).contains(help->pos().x(), rects.at(i).center().y())) {
                QToolTip::showText(help->globalPos(), m_parts.at(i).toolTip, this);
                return true;
            }
        }
        // Between parts or outside them, any shown tooltip is hidden. The event is still taken, so
        // QWidget does not show the widget's own tooltip there.
        QToolTip::hideText();
        return true;
    }
    return QWidget::event(e);
}

} // namespace hestal::ui
