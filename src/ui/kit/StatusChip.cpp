/*
 * Paints a pill with a coloured dot and text. The colour comes from a fixed value set by setColor
 * or, failing that, from the tone resolved against Theme::current() on each call. The fill and
 * outline are 12 % and 35 % tints of it, and textColor derives the text colour from it and the
 * tinted background. The dot and text swap sides in right to left.
 */
#include "ui/kit/StatusChip.h"

#include "ui/kit/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace hestal::ui {

namespace {
constexpr qreal kTint = 0.12;
constexpr int kDot = 8;
constexpr int kPadX = 10;
constexpr int kGap = 6;
} // namespace

StatusChip::StatusChip(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void StatusChip::setText(const QString &text)
{
    m_text = text;
    updateGeometry();
    update();
}

void StatusChip::setTone(Tone tone)
{
    m_tone = tone;
    // Resetting the fixed colour lets the tone decide again after an earlier setColor.
    m_color.reset();
    update();
}

void StatusChip::setColor(const QColor &color)
{
    m_color = color;
    update();
}

QColor StatusChip::color() const
{
    // The tone is resolved at call time, so after Theme::apply the next paint uses the new theme's
    // colour without any call here.
    return m_color ? *m_color : toneColor(m_tone, Theme::current());
}

QColor StatusChip::textColor() const
{
    const QColor c = color();
    // The colour is judged against its 12 % blend over the window colour, which is what the fill
    // looks like behind the text.
    return readableOn(c, blend(c, kTint, Theme::current().window));
}

QSize StatusChip::sizeHint() const
{
    const QFontMetrics fm(font());
    // Example: text 60 px wide gives 10·2 + 8 + 6 + 60 = 94 px. The height is the font height plus
    // 8, but never below 26.
    return {kPadX * 2 + kDot + kGap + fm.horizontalAdvance(m_text), std::max(26, fm.height() + 8)};
}

void StatusChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = color();
    QPainterPath path;
    // The half-pixel inset puts the 1-px outline on pixel centres, so it stays sharp. A radius of
    // half the height rounds the ends fully.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), height() / 2.0, height() / 2.0);
    p.fillPath(path, tint(c, kTint));
    p.setPen(QPen(tint(c, 0.35), 1));
    p.drawPath(path);

    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Right to left, the dot sits kPadX from the right edge and the text fills the space to its
    // left.
    const int dotX = rtl ? width() - kPadX - kDot : kPadX;
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QRect(dotX, (height() - kDot) / 2, kDot, kDot));

    // Both branches give the text the same width: the chip minus both paddings, the dot and the
    // gap.
    const QRect textRect = rtl ? QRect(kPadX, 0, width() - 2 * kPadX - kDot - kGap, height())
                               : QRect(kPadX + kDot + kGap, 0, width() - 2 * kPadX - kDot - kGap, height());
    p.setPen(textColor());
    p.drawText(textRect, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), m_text);
}

} // namespace hestal::ui
