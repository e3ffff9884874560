/*
 * Paints a fixed-height strip that splits its width into equal slots, one per milestone, with each
 * dot at the centre of its slot. setMilestones() sets the minimum width to the slot width times
 * the count, but never below the minimum, and then repaints. The paint pass draws every connector
 * with its day gap first, then the dots, the badge and three text rows. X positions are mirrored
 * for right-to-left layouts.
 */
#include "ui/reproduction/TimelineStrip.h"

#include "ui/kit/Theme.h"

#include <QEvent>
#include <QLocale>
#include <QPainter>
#include <algorithm>

namespace hestal::ui {

namespace {
// The height of the dot centres; the badge sits above them at y=2 and the text rows start below
// the dot.
constexpr int kDotY = 44;
constexpr int kDotRadius = 11;
constexpr int kHeight = 140;
} // namespace

TimelineStrip::TimelineStrip(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("timelineStrip"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(kHeight);
}

void TimelineStrip::setMilestones(QList<Milestone> milestones)
{
    m_milestones = std::move(milestones);
    // Example: 3 milestones give 450, which is raised to the 600 minimum; 5 milestones give 750.
    setMinimumWidth(int(std::max<qsizetype>(kSlotWidth * m_milestones.size(), kMinWidth)));
    updateGeometry();
    update();
}

QSize TimelineStrip::sizeHint() const
{
    return {minimumWidth(), kHeight};
}

QSize TimelineStrip::minimumSizeHint() const
{
    return sizeHint();
}

QPoint TimelineStrip::dotCenter(int i) const
{
    // Clamped to 1 so an empty list never divides by zero.
    const qsizetype n = std::max<qsizetype>(m_milestones.size(), 1);
    const int slot = int(width() / n);
    // Example: width 600 with 4 milestones gives 150-pixel slots, so dot 1 sits at x=225; right to
    // left it moves to 600-1-225=374.
    const int x = slot * i + slot / 2;
    return {layoutDirection() == Qt::RightToLeft ? width() - 1 - x : x, kDotY};
}

int TimelineStrip::gapDays(int i) const
{
    // Positive when the next milestone is later; it reads i+1, so i must be at most size-2.
    return int(m_milestones.at(i).date.daysTo(m_milestones.at(i + 1).date));
}

QColor TimelineStrip::connectorColor(int i) const
{
    // The connector takes the earlier milestone's colour only once the following one is completed;
    // until then it uses the theme's border colour.
    return m_milestones.at(i + 1).completed ? QColor(m_milestones.at(i).color) : Theme::current().border;
}

void TimelineStrip::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Direction, style and palette changes move the dots or change theme colours, both of which
    // are only read in paintEvent, so a repaint is enough.
    if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::StyleChange ||
        event->type() == QEvent::PaletteChange)
        update();
}

void TimelineStrip::paintEvent(QPaintEvent *)
{
    const Palette &pal = Theme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont base = font();
    QFont small = base;
    // The small font is 85% of the base size but never below 7 points.
    small.setPointSizeF(std::max(7.0, base.pointSizeF() * 0.85));
    QFont bold = base;
    bold.setBold(true);
    const QLocale locale;
    const int slot = int(width() / std::max<qsizetype>(m_milestones.size(), 1));

    for (int i = 0; i + 1 < int(m_milestones.size()); ++i) {
        const QPoint a = dotCenter(i);
        const QPoint b = dotCenter(i + 1);
        // dir is -1 right to left, so in either direction the line is inset by the dot radius plus
        // 4 at both ends.
        const int dir = b.x() > a.x() ? 1 : -1;
        p.setPen(QPen(connectorColor(i), 2));
        p.drawLine(a.x() + dir * (kDotRadius + 4), kDotY, b.x() - dir * (kDotRadius + 4), kDotY);
        p.setFont(small);
        p.setPen(pal.muted);
        // The gap label is one slot wide, centred between the two dots, and drawn above the line.
        const QRect gapRect((a.x() + b.x()) / 2 - slot / 2, kDotY - 22, slot, 16);
        p.drawText(gapRect, Qt::AlignCenter, QStringLiteral("%1 j").arg(gapDays(i)));
    }

    for (int i = 0; i < int(m_milestones.size()); ++i) {
        const Milestone &m = m_milestones.at(i);
        const QColor color(m.color);
        const QPoint c = dotCenter(i);
        p.setPen(QPen(color, 2));
        p.setBrush(m.completed ? QBrush(color) : QBrush(pal.surface));
        p.drawEllipse(c, kDotRadius, kDotRadius);
        if (m.next) {
            p.setFont(small);
            const QString badge = QStringLiteral("Prochain");
            const int w = p.fontMetrics().horizontalAdvance(badge) + 12;
            const QRect r(c.x() - w / 2, 2, w, 18);
            p.setPen(Qt::NoPen);
            p.setBrush(pal.accent);
            p.drawRoundedRect(r, 9, 9);
            p.setPen(pal.accentText);
            p.drawText(r, Qt::AlignCenter, badge);
        }
        // Each text row is one slot wide minus 4 pixels on each side; the label and the detail are
        // elided to that width.
        const QRect column(c.x() - slot / 2 + 4, kDotY + kDotRadius + 6, slot - 8, 18);
        p.setFont(bold);
        p.setPen(pal.text);
        p.drawText(column, Qt::AlignCenter,
                   p.fontMetrics().elidedText(m.label, Qt::ElideRight, column.width()));
        p.setFont(small);
        p.setPen(pal.muted);
        p.drawText(column.translated(0, 20), Qt::AlignCenter, locale.toString(m.date, QLocale::ShortFormat));
        p.setPen(color);
        p.drawText(column.translated(0, 38), Qt::AlignCenter,
                   p.fontMetrics().elidedText(m.detail, Qt::ElideRight, column.width()));
    }
}

} // namespace hestal::ui
