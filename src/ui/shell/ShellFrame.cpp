/*
 * Frames the working screens with the offline banner across the top, the sidebar on the left and a
 * content area holding one screen at a time. It also places the notification bell in the sidebar
 * and a floating notification card over the frame. Sidebar clicks, bell and card links, and a
 * screen's navigateRequested all surface as the navigate signal, which the window turns into open.
 * showRoute replaces the current screen on each route.
 */
#include "ui/shell/ShellFrame.h"

#include "core/db/RecordStore.h"
#include "core/state/AppState.h"
#include "core/util/Error.h"
#include "ui/kit/Screen.h"
#include "ui/kit/Tr.h"
#include "ui/notifications/NotificationBell.h"
#include "ui/notifications/NotificationCard.h"
#include "ui/shell/Backend.h"
#include "ui/shell/OfflineBanner.h"
#include "ui/shell/PlaceholderScreen.h"
#include "ui/shell/Router.h"
#include "ui/shell/ScreenRegistry.h"
#include "ui/shell/Sidebar.h"
#include "ui/shell/UiContext.h"

#include <QEvent>
#include <QShortcut>

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace hestal::ui {

ShellFrame::ShellFrame(UiContext &ctx, QWidget *parent)
    : QWidget(parent), m_ctx(ctx), m_tr(new Tr(ctx.lang, this)), m_sidebar(new Sidebar(ctx, this)),
      m_banner(new OfflineBanner(ctx.state, *m_tr))
{
    setObjectName(QStringLiteral("shell"));
    // The offline banner runs across the whole window, above the sidebar and the screen.
    auto *frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);
    // The banner is created without a parent and is owned by the frame from here on.
    m_banner->setParent(this);
    frame->addWidget(m_banner);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_sidebar);
    auto *main = new QWidget(this);
    main->setObjectName(QStringLiteral("shellContent"));
    main->setAttribute(Qt::WA_StyledBackground);
    m_content = new QVBoxLayout(main);
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(0);
    row->addWidget(main, 1);
    frame->addLayout(row, 1);
    connect(m_sidebar, &Sidebar::navigate, this, &ShellFrame::navigate);
    connect(m_sidebar, &Sidebar::logoutRequested, this, &ShellFrame::logoutRequested);

    // The bell is a child of the sidebar, and setBell decides where it sits there.
    m_bell = new NotificationBell(ctx, *m_tr, m_sidebar);
    m_sidebar->setBell(m_bell);
    // The card is outside the layouts, so it floats over the frame. That is why resizeEvent and
    // changeEvent place it again by hand.
    m_card = new NotificationCard(ctx, *m_tr, this);
    connect(m_bell, &NotificationBell::openLink, this, &ShellFrame::navigate);
    connect(m_card, &NotificationCard::openLink, this, &ShellFrame::navigate);
    // Ctrl+Shift+N shows a preview of the notification card.
    auto *preview = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+N")), this);
    preview->setObjectName(QStringLiteral("notificationPreviewShortcut"));
    connect(preview, &QShortcut::activated, m_card, &NotificationCard::showPreview);
    // The card starts only after its openLink signal is connected, so no link it raises is lost.
    m_card->start();

    // The number of items waiting, once at start (the sync controller keeps it up to date).
    refreshPendingCount(ctx);
}

void ShellFrame::resizeEvent(QResizeEvent *event)
{
    // The base class runs first, so place sees the new geometry.
    QWidget::resizeEvent(event);
    m_card->place();
}

void ShellFrame::changeEvent(QEvent *event)
{
    // The card moves to the other corner when the direction flips.
    if (event->type() == QEvent::LayoutDirectionChange)
        m_card->place();
    QWidget::changeEvent(event);
}

void ShellFrame::showRoute(const Route &route, const ScreenEntry &info)
{
    // The old screen is hidden so it stops painting at once. It is freed with deleteLater because
    // showRoute can run inside a signal that this same screen emitted, while the screen is still
    // on the call stack.
    if (m_screen) {
        m_content->removeWidget(m_screen);
        m_screen->hide();
        m_screen->deleteLater();
    }
    // A fresh screen is built for every route, even when the path is the same as before.
    m_screen = createScreen(m_ctx, route, info, this);
    m_content->addWidget(m_screen, 1);
    // The replace flag is dropped here: navigation from inside the shell always adds a history
    // entry.
    if (auto *screen = qobject_cast<Screen *>(m_screen.data()))
        connect(screen, &Screen::navigateRequested, this,
                [this](const QString &address, bool) { Q_EMIT navigate(address); });
    // Keyboard focus starts in the screen, not on the first sidebar entry.
    if (m_screen->focusPolicy() == Qt::NoFocus)
        m_screen->setFocusPolicy(Qt::ClickFocus);
    m_screen->setFocus();
    // The sidebar is told the path only; paths without a section, such as the detail pages, are
    // not among its entries.
    m_sidebar->setCurrentPath(route.path);
}

} // namespace hestal::ui
