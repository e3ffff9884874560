#include "shell/ShellFrame.h"

#include "shared/Screen.h"
#include "shell/OfflineBanner.h"
#include "shell/PlaceholderScreen.h"
#include "shell/Router.h"
#include "shell/Sidebar.h"
#include "shell/UiContext.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace hestal::ui {

ShellFrame::ShellFrame(UiContext &ctx, QWidget *parent)
    : QWidget(parent), m_ctx(ctx), m_sidebar(new Sidebar(ctx, this)), m_banner(new OfflineBanner(ctx.state))
{
    setObjectName(QStringLiteral("shell"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_sidebar);
    auto *main = new QWidget(this);
    main->setObjectName(QStringLiteral("shellContent"));
    main->setAttribute(Qt::WA_StyledBackground);
    m_content = new QVBoxLayout(main);
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(0);
    m_banner->setParent(main);
    m_content->addWidget(m_banner);
    row->addWidget(main, 1);
    connect(m_sidebar, &Sidebar::navigate, this, &ShellFrame::navigate);
    connect(m_sidebar, &Sidebar::logoutRequested, this, &ShellFrame::logoutRequested);
}

void ShellFrame::showRoute(const Route &route, const RouteInfo &info)
{
    if (m_screen) {
        m_content->removeWidget(m_screen);
        m_screen->hide();
        m_screen->deleteLater();
    }
    m_screen = createScreen(m_ctx, route, info, this);
    m_content->addWidget(m_screen, 1);
    if (auto *screen = qobject_cast<Screen *>(m_screen.data()))
        connect(screen, &Screen::navigateRequested, this,
                [this](const QString &address, bool) { Q_EMIT navigate(address); });
    // Keyboard focus starts in the screen, not on the first sidebar entry.
    if (m_screen->focusPolicy() == Qt::NoFocus)
        m_screen->setFocusPolicy(Qt::ClickFocus);
    m_screen->setFocus();
    m_sidebar->setCurrentPath(route.path);
}

} // namespace hestal::ui
