/*
 * Turns a spinner icon on a button by redrawing it rotated on each timer tick. start resets the
 * angle, paints at once and starts the timer; each tick adds 30 degrees, and stop removes the
 * icon. The spinner is a child of the button, and the QPointer makes paint and stop do nothing
 * once the button is gone.
 */
#include "ui/kit/ButtonSpinner.h"

#include "ui/kit/Icons.h"
#include "ui/kit/Theme.h"

#include <QAbstractButton>
#include <QIcon>
#include <QPainter>

namespace hestal::ui {

namespace {
constexpr int kStepMs = 80;
constexpr int kStepDegrees = 30;
constexpr int kSize = 16;
} // namespace

ButtonSpinner::ButtonSpinner(QAbstractButton *button) : QObject(button), m_button(button)
{
    m_turn.setInterval(kStepMs);
    connect(&m_turn, &QTimer::timeout, this, &ButtonSpinner::turn);
}

void ButtonSpinner::start()
{
    // Calling start while already turning keeps the current angle instead of jumping back to 0.
    if (m_turn.isActive())
        return;
    m_angle = 0;
    paint();
    m_turn.start();
}

void ButtonSpinner::stop()
{
    m_turn.stop();
    if (m_button)
        m_button->setIcon(QIcon());
}

void ButtonSpinner::turn()
{
    // Twelve steps of 30 degrees make a full turn, about 0.96 s per revolution at 80 ms a step.
    m_angle = (m_angle + kStepDegrees) % 360;
    paint();
}

void ButtonSpinner::paint()
{
    if (!m_button)
        return;
    // A busy button is disabled: the icon takes the muted ink its text has then, read from the
    // theme of the moment.
    QIcon icon;
    // One pixmap is built for each device pixel ratio, 1x and 2x, and both are added to the same
    // icon.
    for (const qreal dpr : {1.0, 2.0}) {
        const QPixmap source = Icons::pixmap(QStringLiteral("spinner"), Theme::current().muted, kSize, dpr);
        QPixmap turned(source.size());
        turned.setDevicePixelRatio(dpr);
        turned.fill(Qt::transparent);
        QPainter p(&turned);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The rotation is made around the icon's centre rather than its top-left corner.
        p.translate(kSize / 2.0, kSize / 2.0);
        p.rotate(m_angle);
        p.translate(-kSize / 2.0, -kSize / 2.0);
        p.drawPixmap(0, 0, source);
        p.end();
        icon.addPixmap(turned);
        // It is also registered for Disabled mode, so the disabled button shows this pixmap rather
        // than one that Qt derives from it.
        icon.addPixmap(turned, QIcon::Disabled);
    }
    m_button->setIcon(icon);
    m_button->setIconSize(QSize(kSize, kSize));
}

} // namespace hestal::ui
