/*
 * Keeps a bounded list of recent values, oldest first, and draws them as a small line chart. Every
 * setter that changes the values trims the oldest surplus, then refreshes the accessible
 * description, then repaints, so the list never holds more than the limit between calls. Painting
 * runs the values through the static normalise into the unit square, then maps that square into
 * the widget with a small margin. The threshold is drawn first, then the line, which breaks at
 * not-a-number values and becomes a dot where a value stands alone.
 */
#include "ui/kit/TrendLine.h"

#include "ui/kit/Theme.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <limits>

namespace hestal::ui {

TrendLine::TrendLine(QWidget *parent) : QWidget(parent)
{
    // Width follows the layout; the height stays at the size hint.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    describe();
}

void TrendLine::setMaxPoints(int n)
{
    // A limit of zero or less becomes 1, so trimming always leaves the newest value.
    m_maxPoints = qMax(1, n);
    // Lowering the limit drops the oldest values at once, not at the next append.
    trim();
    describe();
    update();
}

void TrendLine::setValues(const QList<double> &values)
{
    m_values = values;
    trim();
    describe();
    update();
}

void TrendLine::appendValue(double value)
{
    m_values.append(value);
    trim();
    describe();
    update();
}

void TrendLine::setThreshold(std::optional<double> threshold)
{
    // The threshold is not part of the accessible description, so describe() is not needed here.
    m_threshold = threshold;
    update();
}

void TrendLine::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void TrendLine::setPlaceholder(const QString &text)
{
    m_placeholder = text;
    describe();
    update();
}

void TrendLine::trim()
{
    // Removes from the front: 35 values with a limit of 30 lose the first 5, keeping the newest
    // 30.
    if (m_values.size() > m_maxPoints)
        m_values.remove(0, m_values.size() - m_maxPoints);
}

void TrendLine::describe()
{
    // Walks from the newest value backwards, so [1, 2, NaN] is described as "2".
    for (auto it = m_values.crbegin(); it != m_values.crend(); ++it) {
        if (!std::isnan(*it)) {
            setAccessibleDescription(QString::number(*it));
            return;
        }
    }
    // Reached when the list is empty or holds only not-a-number values.
    setAccessibleDescription(m_placeholder);
}

TrendLine::Geometry TrendLine::normalise(const QList<double> &values, std::optional<double> threshold,
                                         Qt::LayoutDirection direction)
{
    Geometry g;
    // With no finite value, lo stays above hi; the `lo <= hi` tests below then skip the threshold.
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    for (double v : values) {
        if (std::isnan(v))
            continue;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    // The threshold only widens an existing range: values 10..20 with threshold 25 give the range
    // 10..25.
    if (threshold && !std::isnan(*threshold) && lo <= hi) {
        lo = std::min(lo, *threshold);
        hi = std::max(hi, *threshold);
    }
    // With lo 10 and hi 25, v 20 maps to 10/15 ≈ 0.667; when all finite values are equal, hi
    // equals lo and every point sits at 0.5.
    auto toY = [&](double v) { return hi > lo ? (v - lo) / (hi - lo) : 0.5; };
    const qsizetype n = values.size();
    for (qsizetype i = 0; i < n; ++i) {
        // Five values give x = 0, 0.25, 0.5, 0.75, 1; a single value sits at 0.5.
        double x = n > 1 ? double(i) / double(n - 1) : 0.5;
        if (direction == Qt::RightToLeft)
            x = 1.0 - x;
        const double v = values.at(i);
        // A gap keeps its x position, so the values around it stay in their time slots.
        g.points.append(QPointF(x, std::isnan(v) ? std::numeric_limits<double>::quiet_NaN() : toY(v)));
    }
    // Left unset when there is no finite value.
    if (threshold && !std::isnan(*threshold) && lo <= hi)
        g.thresholdY = toY(*threshold);
    return g;
}

QSize TrendLine::sizeHint() const
{
    return {160, 40};
}

QSize TrendLine::minimumSizeHint() const
{
    return {48, 24};
}

void TrendLine::changeEvent(QEvent *event)
{
    // Colours are read from the theme on every paint and x is mirrored by direction, so these
    // changes only need a repaint.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange ||
        event->type() == QEvent::LayoutDirectionChange)
        update();
    QWidget::changeEvent(event);
}

void TrendLine::paintEvent(QPaintEvent *)
{
    const Palette &p = Theme::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Recomputed on each paint so that the current layout direction is used.
    const Geometry g = normalise(m_values, m_threshold, layoutDirection());
    const bool anyFinite =
        std::any_of(g.points.begin(), g.points.end(), [](const QPointF &pt) { return !std::isnan(pt.y()); });
    if (!anyFinite) {
        painter.setPen(p.muted);
        painter.drawText(rect(), Qt::AlignCenter, m_placeholder);
        return;
    }
    const qreal margin = 3;
    // The 3 px inset keeps the 2 px pen and the 2.5 px dots from being clipped at the edges.
    const QRectF area = QRectF(rect()).adjusted(margin, margin, -margin, -margin);
    auto map = [&](const QPointF &u) {
        // Unit y grows upward while widget y grows downward: u.y = 1 lands on area.top(), u.y = 0
        // on area.bottom().
        return QPointF(area.left() + u.x() * area.width(), area.bottom() - u.y() * area.height());
    };
    if (g.thresholdY) {
        QPen dashed(QColor(QLatin1String(colors::failure)), 1, Qt::DashLine);
        painter.setPen(dashed);
        const qreal y = map(QPointF(0, *g.thresholdY)).y();
        painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
    }
    // An invalid colour, which is what m_color holds until setColor, falls back to the theme's
    // accent.
    const QColor lineColor = m_color.isValid() ? m_color : p.accent;
    painter.setPen(QPen(lineColor, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath path;
    // True while the previous point was added to the path, so the next one continues that segment.
    bool open = false;
    for (qsizetype i = 0; i < g.points.size(); ++i) {
        const QPointF &u = g.points.at(i);
        if (std::isnan(u.y())) {
            open = false;
            continue;
        }
        // A point with a gap or an edge on both sides: in [NaN, 5, NaN] the 5 becomes a dot.
        const bool alone = (i == 0 || std::isnan(g.points.at(i - 1).y())) &&
                           (i + 1 >= g.points.size() || std::isnan(g.points.at(i + 1).y()));
        if (alone) {
            painter.setBrush(lineColor);
            painter.drawEllipse(map(u), 2.5, 2.5);
            // The brush is cleared again so that the path drawn below is not filled.
            painter.setBrush(Qt::NoBrush);
            open = false;
            continue;
        }
        // After a gap or a dot, moveTo starts a new subpath, so no line bridges the gap.
        if (open)
            path.lineTo(map(u));
        else
            path.moveTo(map(u));
        open = true;
    }
    painter.drawPath(path);
}

} // namespace hestal::ui
