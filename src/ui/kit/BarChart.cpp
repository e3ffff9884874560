/*
 * Paints a bar chart from a list of values, with a label under each bar and a value text above it,
 * or the empty text when no value is above zero. setData and setEmptyText rebuild the accessible
 * description and repaint. The static heightShares and barRects compute the geometry inside the
 * area that plotRect reserves, so they work without a widget. Colours are read from the theme at
 * each paint, and style, palette, font or direction changes only trigger a repaint.
 */
#include "ui/kit/BarChart.h"

#include "ui/kit/Theme.h"

#include <QEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace hestal::ui {

BarChart::BarChart(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    describe();
}

void BarChart::setData(const QList<double> &values, const QStringList &labels, const QStringList &valueTexts)
{
    m_values = values;
    m_labels = labels;
    m_valueTexts = valueTexts;
    describe();
    update();
}

void BarChart::setEmptyText(const QString &text)
{
    m_emptyText = text;
    describe();
    update();
}

void BarChart::setHighlighted(int index)
{
    m_highlighted = index;
    update();
}

bool BarChart::allZero(const QList<double> &values)
{
    return std::none_of(values.begin(), values.end(), [](double v) { return v > 0; });
}

QList<double> BarChart::heightShares(const QList<double> &values, double floor, double minShare)
{
    // Starting at floor (1 by default) keeps small values from being stretched: values 0.2 and 0.5
    // give shares 0.2 and 0.5, not 0.4 and 1.
    double largest = floor;
    for (double v : values)
        if (v > largest)
            largest = v;
    QList<double> shares;
    shares.reserve(values.size());
    for (double v : values) {
        // The comparisons are negated so that NaN, for which every comparison is false, also gets
        // 0, as do zero and negative values.
        if (!(v > 0) || !(largest > 0)) {
            shares.append(0.0);
            continue;
        }
        // A tiny positive value is raised to minShare: with largest 100 and a value of 1, the
        // share 0.01 becomes 0.04.
        shares.append(std::clamp(v / largest, minShare, 1.0));
    }
    return shares;
}

QList<QRectF> BarChart::barRects(const QList<double> &values, const QRectF &plot,
                                 Qt::LayoutDirection direction, qreal gap)
{
    QList<QRectF> rects;
    const qsizetype n = values.size();
    if (n == 0)
        return rects;
    const QList<double> shares = heightShares(values);
    // Example: a plot 336 px wide with 7 values gives slots of 48, bars 40 wide, each centred with
    // 4 px on either side.
    const qreal slot = plot.width() / qreal(n);
    // A bar is at least 1 px wide even when gap is as wide as a slot or wider.
    const qreal barWidth = qMax<qreal>(1.0, slot - gap);
    for (qsizetype i = 0; i < n; ++i) {
        // In right to left the first value takes the last slot, so it stays on the leading side.
        const qsizetype position = direction == Qt::RightToLeft ? n - 1 - i : i;
        const qreal h = plot.height() * shares.at(i);
        const qreal left = plot.left() + position * slot + (slot - barWidth) / 2.0;
        rects.append(QRectF(left, plot.bottom() - h, barWidth, h));
    }
    return rects;
}

QRectF BarChart::plotRect() const
{
    const int line = fontMetrics().height();
    // Reserves one text line plus 4 px above for the value texts and the same below for the
    // labels; the height never goes below 0 in a very short widget.
    return QRectF(0, line + 4, width(), qMax(0, height() - 2 * (line + 4)));
}

QSize BarChart::sizeHint() const
{
    // Seven bars of 48 px each.
    return {7 * 48, 180};
}

QSize BarChart::minimumSizeHint() const
{
    return {7 * 24, 4 * fontMetrics().height()};
}

void BarChart::describe()
{
    // With nothing to draw, the description is the empty text, matching what paintEvent shows.
    if (allZero(m_values)) {
        setAccessibleDescription(m_emptyText);
        return;
    }
    QStringList parts;
    for (qsizetype i = 0; i < m_values.size(); ++i)
        parts.append(m_labels.value(i) + QStringLiteral(": ") + m_valueTexts.value(i));
    setAccessibleDescription(parts.join(QLatin1String(", ")));
}

void BarChart::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange ||
        event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::FontChange)
        update();
    QWidget::changeEvent(event);
}

void BarChart::paintEvent(QPaintEvent *)
{
    const Palette &p = Theme::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isEmpty()) {
        painter.setPen(p.muted);
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, m_emptyText);
        return;
    }
    const QRectF plot = plotRect();
    const QList<QRectF> bars = barRects(m_values, plot, layoutDirection());
    const int line = fontMetrics().height();
    QColor pale = p.accent;
    pale.setAlphaF(0.35);
    for (qsizetype i = 0; i < bars.size(); ++i) {
        const QRectF &bar = bars.at(i);
        // A bar of zero height (value 0, negative or NaN) gets no shape and no value text, but its
        // label is still drawn under its slot.
        if (bar.height() > 0) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(i == m_highlighted ? p.accent : pale);
            painter.drawRoundedRect(bar, 3, 3);
            painter.setPen(p.text);
            // The text box reaches 8 px beyond each side of the bar so a text wider than a narrow
            // bar is not clipped.
            const QRectF above(bar.left() - 8, bar.top() - line - 2, bar.width() + 16, line);
            painter.drawText(above, Qt::AlignHCenter | Qt::AlignBottom, m_valueTexts.value(i));
        }
        painter.setPen(p.muted);
        const QRectF under(bar.left() - 8, plot.bottom() + 4, bar.width() + 16, line);
        painter.drawText(under, Qt::AlignHCenter | Qt::AlignTop, m_labels.value(i));
    }
}

} // namespace hestal::ui
