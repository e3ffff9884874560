/*
 * Draws one row per bar: the label on the leading side, a rounded track in the middle, and the
 * value text on the trailing side. The label column and the value column are as wide as the widest
 * text across all rows, so every track starts and ends at the same x. setBars keeps the accessible
 * description in step and asks for a new layout only when the size hint changes. Painting uses
 * trackRect for each row, fills part of it with barRect, and takes the length from fillFraction.
 */
#include "ui/kit/ValueBars.h"

#include "ui/kit/Theme.h"

#include <QEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace hestal::ui {

namespace {
// The space between a text column and the track; it is dropped when that column is empty.
constexpr int kGap = 8;
// Centred in a 24 px row, the track's top lies 9 px below the row's top.
constexpr qreal kTrackHeight = 6;
} // namespace

ValueBars::ValueBars(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ValueBars::setBars(const QList<Bar> &bars)
{
    // The hint is taken before the bars are replaced so the two can be compared after.
    const QSize before = sizeHint();
    m_bars = bars;
    QStringList parts;
    // The description reads "label value, label value", one pair per row.
    for (const Bar &b : bars)
        parts.append(b.label + QLatin1Char(' ') + b.valueText);
    setAccessibleDescription(parts.join(QLatin1String(", ")));
    // New values in texts as wide as before leave the layout alone (a live reading every second).
    if (sizeHint() != before)
        updateGeometry();
    update();
}

double ValueBars::fillFraction(double value, double max)
{
    // `!(max > 0)` also catches a NaN max; a max of 0 gives 0, not a division by zero.
    if (!(max > 0) || std::isnan(value))
        return 0.0;
    // The sign is ignored: -3 of max 4 fills 0.75, and 6 of max 4 is clamped to 1.
    return std::clamp(std::abs(value) / max, 0.0, 1.0);
}

QRectF ValueBars::barRect(const QRectF &track, double fraction, Qt::LayoutDirection direction)
{
    // Clamped here as well, since any fraction may be passed in.
    const qreal w = track.width() * std::clamp(fraction, 0.0, 1.0);
    // In right to left the bar ends on the track's right edge: a track at x 50 and 100 wide with
    // fraction 0.25 gives w 25 and left 125.
    const qreal left = direction == Qt::RightToLeft ? track.right() - w : track.left();
    return {left, track.top(), w, track.height()};
}

int ValueBars::labelWidth() const
{
    // Measured with the widget's current font, so the size hint follows font changes.
    const QFontMetrics fm(font());
    int w = 0;
    for (const Bar &b : m_bars)
        w = qMax(w, fm.horizontalAdvance(b.label));
    return w;
}

int ValueBars::valueWidth() const
{
    const QFontMetrics fm(font());
    int w = 0;
    for (const Bar &b : m_bars)
        w = qMax(w, fm.horizontalAdvance(b.valueText));
    return w;
}

QRectF ValueBars::trackRect(int index) const
{
    const int lw = labelWidth();
    const int vw = valueWidth();
    // Left to right, with lw 60, vw 30 and width 300, the track runs from 68 to 262; right to left
    // swaps the two columns.
    const qreal left = layoutDirection() == Qt::RightToLeft ? vw + (vw ? kGap : 0) : lw + (lw ? kGap : 0);
    const qreal right =
        width() - (layoutDirection() == Qt::RightToLeft ? lw + (lw ? kGap : 0) : vw + (vw ? kGap : 0));
    // Row 2 starts at 48, so its track's top is at 57.
    const qreal top = index * kRowHeight + (kRowHeight - kTrackHeight) / 2.0;
    // The width stays at least 0 when the widget is narrower than its two text columns.
    return {left, top, qMax<qreal>(0, right - left), kTrackHeight};
}

QSize ValueBars::sizeHint() const
{
    // Asks for 160 px of track; the height counts at least one row, so an empty widget is still 24
    // px tall.
    return {labelWidth() + valueWidth() + 2 * kGap + 160, qMax(1, int(m_bars.size())) * kRowHeight};
}

QSize ValueBars::minimumSizeHint() const
{
    // Allows the track to shrink to 40 px.
    return {labelWidth() + valueWidth() + 2 * kGap + 40, qMax(1, int(m_bars.size())) * kRowHeight};
}

void ValueBars::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange ||
        event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::FontChange)
        update();
    QWidget::changeEvent(event);
}

void ValueBars::paintEvent(QPaintEvent *)
{
    const Palette &p = Theme::current();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int lw = labelWidth();
    const int vw = valueWidth();
    for (int i = 0; i < m_bars.size(); ++i) {
        const Bar &b = m_bars.at(i);
        // The full-width band of row i; the text rectangles are cut from its two ends.
        const QRectF row(0, i * kRowHeight, width(), kRowHeight);
        const QRectF track = trackRect(i);
        const QRectF labelRect = rtl ? QRectF(row.right() - lw, row.top(), lw, row.height())
                                     : QRectF(row.left(), row.top(), lw, row.height());
        const QRectF valueRect = rtl ? QRectF(row.left(), row.top(), vw, row.height())
                                     : QRectF(row.right() - vw, row.top(), vw, row.height());
        painter.setPen(p.text);
        // The label hugs the leading edge and the value the trailing edge, so both face the track.
        painter.drawText(labelRect, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), b.label);
        painter.setPen(p.muted);
        painter.drawText(valueRect, Qt::AlignVCenter | (rtl ? Qt::AlignLeft : Qt::AlignRight), b.valueText);
        painter.setPen(Qt::NoPen);
        painter.setBrush(p.border);
        // The whole track is drawn in the theme's border colour under the bar.
        painter.drawRoundedRect(track, kTrackHeight / 2, kTrackHeight / 2);
        const QRectF bar = barRect(track, fillFraction(b.value, b.max), layoutDirection());
        // Skipped for a zero fill or a zero-width track, which would otherwise paint an empty
        // rounded rect.
        if (bar.width() > 0) {
            painter.setBrush(b.color.isValid() ? b.color : p.accent);
            painter.drawRoundedRect(bar, kTrackHeight / 2, kTrackHeight / 2);
        }
    }
}

} // namespace hestal::ui
