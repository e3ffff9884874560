/*
 * Draws a rounded pill of text whose fill and ink come from a tone and the current theme palette.
 * The static sizeFor and paint do all the work, so the widget's sizeHint and paintEvent and the
 * table delegate share one size and look. setText also asks for a new layout because the width
 * depends on the text, while setTone only repaints.
 */
#include "ui/kit/Badge.h"

#include "ui/kit/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace hestal::ui {

namespace {
constexpr int kPadX = 8;
constexpr int kHeight = 20;

// Takes the font by value and returns a copy at 11 px demi-bold, so sizeFor measures with the same
// font that paint draws with, whatever size the caller's font has.
QFont badgeFont(QFont font)
{
    font.setPixelSize(11);
    font.setWeight(QFont::DemiBold);
    return font;
}
} // namespace

Badge::Badge(const QString &text, Tone tone, QWidget *parent) : QWidget(parent), m_text(text), m_tone(tone) {}

void Badge::setText(const QString &text)
{
    m_text = text;
    updateGeometry();
    update();
}

void Badge::setTone(Tone tone)
{
    m_tone = tone;
    update();
}

QSize Badge::sizeFor(const QString &text, const QFont &font)
{
    const QFontMetrics fm(badgeFont(font));
    // The width is the text's advance plus the padding on both sides, and the height is fixed: a
    // text 30 px wide gives 46 by 20.
    return {fm.horizontalAdvance(text) + 2 * kPadX, kHeight};
}

QSize Badge::sizeHint() const
{
    return sizeFor(m_text, font());
}

void Badge::paint(QPainter &painter, const QRect &rect, const QString &text, Tone tone,
                  Qt::LayoutDirection direction, const QFont &font)
{
    const Palette &pal = Theme::current();
    const QColor base = toneColor(tone, pal);
    // The size is clipped to rect, so a narrow cell never gets a badge larger than itself.
    const QSize size = sizeFor(text, font).boundedTo(rect.size());
    // rect.right() is inclusive, hence the +1 that puts the badge's right edge on the rect's right
    // edge in right to left.
    const int x = direction == Qt::RightToLeft ? rect.right() - size.width() + 1 : rect.left();
    const QRect box(x, rect.top() + (rect.height() - size.height()) / 2, size.width(), size.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(box), 6, 6);
    // Muted takes a stronger fill than the other tones (0.18 against 0.14), and the same alpha is
    // used for the text colour's background.
    const qreal alpha = tone == Tone::Muted ? 0.18 : 0.14;
    painter.fillPath(path, tint(base, alpha));
    painter.setPen(readableOn(base, blend(base, alpha, pal.surface)));
    painter.setFont(badgeFont(font));
    painter.drawText(box, Qt::AlignCenter, text);
    painter.restore();
}

void Badge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paint(p, rect(), m_text, m_tone, layoutDirection(), font());
}

} // namespace hestal::ui
