/*
 * Paints a ring gauge from a value, a range, an arc colour and two texts held in members. Each
 * setter stores its input and schedules a repaint, and those that change the value, range or texts
 * also refresh the accessible description. Painting reads theme colours every time, so change
 * events only need to request a repaint. fraction and spanAngle16 are static helpers that turn the
 * value into a QPainter arc span.
 */
#include "ui/kit/RingGauge.h"

#include "ui/kit/Theme.h"

#include <QEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace hestal::ui {

RingGauge::RingGauge(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Sets the description from the start: with no texts it is the value, "0".
    describe();
}

void RingGauge::setRange(double min, double max)
{
    // The range is not checked. If max is not above min, fraction returns 0 and no arc is drawn.
    m_min = min;
    m_max = max;
    describe();
    update();
}

void RingGauge::setValue(double value)
{
    m_value = value;
    describe();
    update();
}

void RingGauge::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void RingGauge::setColorFunction(ColorFunction fn)
{
    m_colorFn = std::move(fn);
    update();
}

void RingGauge::setTexts(const QString &centre, const QString &sub)
{
    m_centre = centre;
    m_sub = sub;
    describe();
    update();
}

QColor RingGauge::arcColor() const
{
    if (m_colorFn) {
        // An invalid colour from the function falls through to the fixed colour, then to the theme
        // accent.
        const QColor c = m_colorFn(m_value);
        if (c.isValid())
            return c;
    }
    return m_color.isValid() ? m_color : Theme::current().accent;
}

double RingGauge::fraction(double value, double min, double max)
{
    // Comparisons with NaN are false, so NaN bounds also count as an empty range. Example: 30 in
    // 0..120 gives 0.25.
    if (!(max > min) || std::isnan(value))
        return 0.0;
    return std::clamp((value - min) / (max - min), 0.0, 1.0);
}

int RingGauge::spanAngle16(double fraction, Qt::LayoutDirection direction)
{
    // Example: 0.25 gives 0.25*360*16 = 1440, negated to -1440 in left to right, which is a
    // clockwise quarter.
    const int span = int(std::lround(std::clamp(fraction, 0.0, 1.0) * 360.0 * 16.0));
    return direction == Qt::RightToLeft ? span : -span;
}

QSize RingGauge::sizeHint() const
{
    return {120, 120};
}

QSize RingGauge::minimumSizeHint() const
{
    return {64, 64};
}

void RingGauge::describe()
{
    QString d = m_centre;
    if (!m_sub.isEmpty())
        d += QLatin1Char(' ') + m_sub;
    // Example: centre "72" and sub "%" give "72 %".
    if (d.isEmpty())
        d = QString::number(m_value);
    setAccessibleDescription(d);
}

void RingGauge::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange ||
        event->type() == QEvent::LayoutDirectionChange)
        update();
    QWidget::changeEvent(event);
}

void RingGauge::paintEvent(QPaintEvent *)
{
    const Palette &p = Theme::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int side = qMin(width(), height());
    // The stroke is one twelfth of the shorter side, at least 4px. Example: 120px gives a 10px
    // stroke.
    const qreal pen = qMax<qreal>(4.0, side / 12.0);
    // Centres a square and insets it by half the stroke so the stroke stays inside. Example: a
    // 120x120 widget with a 10px pen gives a ring rect of (5,5,110,110).
    const QRectF ring(QPointF((width() - side) / 2.0 + pen / 2, (height() - side) / 2.0 + pen / 2),
                      QSizeF(side - pen, side - pen));

    painter.setPen(QPen(p.border, pen, Qt::SolidLine, Qt::FlatCap));
    painter.drawEllipse(ring);
    const int span = spanAngle16(fraction(m_value, m_min, m_max), layoutDirection());
    if (span != 0) {
        painter.setPen(QPen(arcColor(), pen, Qt::SolidLine, Qt::FlatCap));
        // 90*16 starts the arc at twelve o'clock.
        painter.drawArc(ring, 90 * 16, span);
    }

    QFont big = font();
    // Example: a side of 120 gives a 30px centre text and a 12px sub-text.
    big.setPixelSize(qMax(12, side / 4));
    big.setBold(true);
    QFont small = font();
    small.setPixelSize(qMax(10, side / 10));
    const QFontMetrics bigMetrics(big);
    const QFontMetrics smallMetrics(small);
    // Both lines are centred as one block on the ring's centre.
    const int total = bigMetrics.height() + (m_sub.isEmpty() ? 0 : smallMetrics.height());
    const QPointF centre = ring.center();
    QRectF line(ring.left(), centre.y() - total / 2.0, ring.width(), bigMetrics.height());
    painter.setFont(big);
    painter.setPen(p.text);
    painter.drawText(line, Qt::AlignCenter, m_centre);
    if (!m_sub.isEmpty()) {
        line.translate(0, bigMetrics.height());
        line.setHeight(smallMetrics.height());
        painter.setFont(small);
        painter.setPen(p.muted);
        painter.drawText(line, Qt::AlignCenter, m_sub);
    }
}

} // namespace hestal::ui
