/*
 * A card that stacks a muted label, a large value and a wrapped sub-text at its top, and can paint
 * a faded picture behind its far end. The constructor keeps the picture path only when
 * Pictures::exists finds the file. paintEvent then renders the picture again at the card's current
 * size on every paint. setTone writes the tone as a string property on the value label and
 * repolishes it, so the stylesheet colours the value by that string.
 */
#include "ui/kit/FigureCard.h"

#include "ui/kit/Pictures.h"
#include "ui/kit/Theme.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace hestal::ui {

namespace {
// Gives the property string the stylesheet matches for a tone. Muted, and any value outside the
// listed cases, gives "muted".
const char *toneName(Tone tone)
{
    switch (tone) {
    case Tone::Green:
        return "green";
    case Tone::Gold:
        return "gold";
    case Tone::Blue:
        return "blue";
    case Tone::Red:
        return "red";
    case Tone::Accent:
        return "accent";
    case Tone::Teal:
        return "teal";
    case Tone::Muted:
        break;
    }
    return "muted";
}
} // namespace

FigureCard::FigureCard(const QString &name, const QString &picture, QWidget *parent)
    : QFrame(parent), m_label(new QLabel(this)), m_value(new QLabel(this)), m_sub(new QLabel(this))
{
    setObjectName(name);
    setProperty("card", true);
    setProperty("figureCard", true);
    m_label->setObjectName(QStringLiteral("figureLabel"));
    m_label->setProperty("role", QStringLiteral("muted"));
    m_value->setObjectName(QStringLiteral("figureValue"));
    m_value->setProperty("role", QStringLiteral("figure"));
    m_sub->setObjectName(QStringLiteral("figureSub"));
    m_sub->setProperty("role", QStringLiteral("muted"));
    m_sub->setWordWrap(true);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(16, 14, 16, 14);
    v->setSpacing(4);
    v->addWidget(m_label);
    v->addWidget(m_value);
    v->addWidget(m_sub);
    // The trailing stretch keeps the three labels packed at the top when the card is taller than
    // its content.
    v->addStretch(1);
    // The value gets its tone property here, so it is styled even if the caller never calls
    // setTone.
    setTone(Tone::Green);
    setMinimumHeight(112);

    // Pictures are optional decoration: a missing or unreadable file draws nothing.
    if (Pictures::exists(picture))
        m_picture = picture;
}

FigureCard::~FigureCard() = default;

void FigureCard::setValue(const QString &value)
{
    m_value->setText(value);
}

QString FigureCard::value() const
{
    return m_value->text();
}

void FigureCard::setTone(Tone tone)
{
    m_tone = tone;
    m_value->setProperty("tone", QLatin1String(toneName(tone)));
    // A changed dynamic property does not restyle a widget by itself, so the value label is
    // repolished.
    Theme::repolish(m_value);
}

bool FigureCard::hasPicture() const
{
    // An empty path means the file was not found when the card was built.
    return !m_picture.isEmpty();
}

void FigureCard::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    if (!hasPicture())
        return;
    // The picture fills the far end of the card, faded so the figure stays readable.
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The light theme draws the picture a little stronger (0.14) than the others (0.10).
    p.setOpacity(Theme::current().name == QLatin1String("light") ? 0.14 : 0.10);
    // The square's side is the smaller of the height less 8 and half the width. On a 300×112 card
    // that is min(104, 150) = 104.
    const int side = std::min(height() - 8, width() / 2);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The square sits 4 pixels from the trailing edge and is centred vertically. For 300×112 with
    // side 104, x is 300−104−4 = 192 and y is 4. In right-to-left it is x = 4.
    const QRect target(rtl ? 4 : width() - side - 4, (height() - side) / 2, side, side);
    // The 1-pixel inset keeps the picture off the frame's border.
    p.setClipRect(rect().adjusted(1, 1, -1, -1));
    const QPixmap px = Pictures::render(m_picture, target.size(), devicePixelRatioF());
    // Centring uses the pixmap's logical size, so a result smaller than the square in either
    // direction is centred inside it.
    const QSize shown = px.deviceIndependentSize().toSize();
    p.drawPixmap(target.x() + (target.width() - shown.width()) / 2,
                 target.y() + (target.height() - shown.height()) / 2, px);
}

} // namespace hestal::ui
