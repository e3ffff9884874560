#include "ui/notifications/NotificationBell.h"

#include "core/db/RecordStore.h"
#include "core/util/Error.h"
#include "ui/kit/Icons.h"
#include "ui/kit/Theme.h"
#include "ui/kit/Tr.h"
#include "ui/notifications/NotificationFormat.h"
#include "ui/notifications/NotificationPanel.h"
#include "ui/shell/UiContext.h"

#include <QApplication>
#include <QDebug>
#include <QEvent>
#include <QLabel>
#include <QScreen>
#include <QShowEvent>

namespace hestal::ui {

NotificationBell::NotificationBell(UiContext &ctx, Tr &tr, QWidget *parent)
    : QToolButton(parent), m_ctx(ctx), m_tr(tr), m_badge(new QLabel(this))
{
    setObjectName(QStringLiteral("notificationBell"));
    tr.toolTip(this, "shell_notifications");
    setIconSize(QSize(18, 18));
    // Room around the icon for the count in the corner.
    setFixedSize(40, 32);
    setIcon(Icons::icon(QStringLiteral("bell"), Theme::current().muted, 18));
    m_badge->setObjectName(QStringLiteral("notificationBadge"));
    m_badge->setProperty("role", QStringLiteral("bellBadge"));
    m_badge->setAlignment(Qt::AlignCenter);
    m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_badge->hide();
    connect(this, &QToolButton::clicked, this, &NotificationBell::togglePanel);
    m_timer.setInterval(ctx.timings.bellIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &NotificationBell::cycle);
}

void NotificationBell::showEvent(QShowEvent *event)
{
    QToolButton::showEvent(event);
    // Each time the shell comes up (at start, after the first download, back from the setup
    // screen) the alerts are brought up to date at once, then every interval from there.
    if (event->spontaneous())
        return;
    m_timer.start();
    QTimer::singleShot(0, this, &NotificationBell::cycle);
}

void NotificationBell::hideEvent(QHideEvent *event)
{
    QToolButton::hideEvent(event);
    if (!event->spontaneous())
        m_timer.stop();
}

NotificationPanel *NotificationBell::panel() const
{
    return m_panel;
}

void NotificationBell::cycle()
{
    try {
        if (m_ctx.generateAlerts)
            m_ctx.generateAlerts();
        setCount(m_ctx.store.notifications.unreadCount());
    } catch (const Error &e) {
        qWarning().noquote() << e.message();
    } catch (const std::exception &e) {
        qWarning() << e.what();
    }
}

void NotificationBell::setCount(int count)
{
    m_count = qMax(0, count);
    m_badge->setText(notif::badgeText(m_count));
    m_badge->setVisible(m_count > 0);
    placeBadge();
}

void NotificationBell::togglePanel()
{
    if (m_panel && m_panel->isVisible()) {
        m_panel->hide();
        return;
    }
    if (!m_panel) {
        m_panel = new NotificationPanel(m_ctx, m_tr, this);
        connect(m_panel, &NotificationPanel::unreadChanged, this, &NotificationBell::setCount);
        connect(m_panel, &NotificationPanel::openLink, this, &NotificationBell::openLink);
    }
    m_panel->setLayoutDirection(QApplication::layoutDirection());
    m_panel->reload();
    // The panel opens beside the sidebar, towards the screen: to the right, or to the left in
    // a right-to-left window. Its bottom lines up with the bell.
    const QWidget *sidebar = window();
    const QRect bell(mapToGlobal(QPoint(0, 0)), size());
    QWidget *side = parentWidget();
    while (side && side->objectName() != QLatin1String("sidebar"))
        side = side->parentWidget();
    const QRect bar = side ? QRect(side->mapToGlobal(QPoint(0, 0)), side->size()) : bell;
    const bool rtl = QApplication::layoutDirection() == Qt::RightToLeft;
    int x = rtl ? bar.left() - m_panel->width() - 8 : bar.right() + 8;
    int y = bell.bottom() - m_panel->height();
    if (sidebar)
        y = qMax(y, sidebar->mapToGlobal(QPoint(0, 0)).y() + 8);
    m_panel->move(x, y);
    m_panel->show();
}

void NotificationBell::placeBadge()
{
    // A small pill in the top corner, beside the bell's top rather than over it.
    m_badge->ensurePolished();
    m_badge->adjustSize();
    const int w = qMax(kBadgeHeight, m_badge->sizeHint().width());
    m_badge->resize(w, kBadgeHeight);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    m_badge->move(rtl ? 0 : width() - w, 0);
    m_badge->raise();
}

QRect NotificationBell::iconRect() const
{
    const QSize icon = iconSize();
    return QRect(QPoint((width() - icon.width()) / 2, (height() - icon.height()) / 2), icon);
}

void NotificationBell::resizeEvent(QResizeEvent *event)
{
    QToolButton::resizeEvent(event);
    placeBadge();
}

void NotificationBell::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::StyleChange)
        setIcon(Icons::icon(QStringLiteral("bell"), Theme::current().muted, 18));
    else if (event->type() == QEvent::LayoutDirectionChange)
        placeBadge();
    QToolButton::changeEvent(event);
}

} // namespace hestal::ui
