/*
 * Builds the one window as a stack of pages driven by the router. Every navigation goes through
 * open into Router::navigate, whose routeChanged signal reaches showRoute, which picks or builds
 * the page and makes it current. The start and setup screens are deleted when the route leaves
 * them. The shell frame and the not-found page are created on first use and then kept, and the
 * shell swaps its inner screen for each route. Theme, direction and title follow AppState and
 * LanguageState through signals wired in the constructor.
 */
#include "ui/shell/MainWindow.h"

#include "core/i18n/LanguageState.h"
#include "core/state/AppState.h"
#include "ui/kit/Screen.h"
#include "ui/kit/Theme.h"
#include "ui/shell/PlaceholderScreen.h"
#include "ui/shell/Router.h"
#include "ui/shell/ScreenRegistry.h"
#include "ui/shell/ShellFrame.h"
#include "ui/shell/Sidebar.h"
#include "ui/shell/StartScreen.h"
#include "ui/shell/UiContext.h"

#include <QApplication>
#include <QStackedWidget>

namespace hestal::ui {

MainWindow::MainWindow(UiContext &ctx, QWidget *parent)
    : QMainWindow(parent), m_ctx(ctx), m_router(new Router(this)), m_pages(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("main"));
    setWindowTitle(ctx.lang.text(QStringLiteral("shell_window_title")));
    resize(kInitialWidth, kInitialHeight);
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    m_pages->setObjectName(QStringLiteral("pages"));
    setCentralWidget(m_pages);

    // Runs before any page exists, so the first page already draws with the stored theme and
    // direction.
    applyAppearance(ctx);
    // Theme and direction change for the whole window at once, before any screen redraws.
    connect(&ctx.state, &AppState::themeChanged, this, [](const QString &theme) { Theme::apply(theme); });
    // The title is read again from the dictionary here because it is set only once in the
    // constructor otherwise.
    connect(&ctx.lang, &LanguageState::languageChanged, this, [this] {
        Theme::applyDirection(m_ctx.lang.layoutDirection());
        setWindowTitle(m_ctx.lang.text(QStringLiteral("shell_window_title")));
    });
    connect(m_router, &Router::routeChanged, this, &MainWindow::showRoute);
    // A token refused by the server during a sync signs the user out: back to the setup screen,
    // which says why. (The sign-out button leaves the shell before it drops the token.)
    connect(&ctx.state, &AppState::tokenChanged, this, [this] {
        // Only an emptied token counts; a token that changes to a new non-empty value, as after a
        // fresh sign-in, leaves the page alone. An emptied token while the start or setup page is
        // showing is also ignored.
        if (m_ctx.state.token().isEmpty() && m_shell && currentPage() == m_shell)
            open(QStringLiteral("/setup?session=expired"));
    });
}

MainWindow::~MainWindow() = default;

void MainWindow::applyAppearance(UiContext &ctx)
{
    Theme::applyDirection(ctx.lang.layoutDirection());
    Theme::apply(ctx.state.theme());
}

ShellFrame *MainWindow::shell() const
{
    return m_shell;
}

QWidget *MainWindow::currentPage() const
{
    return m_pages->currentWidget();
}

void MainWindow::open(const QString &address, bool replace)
{
    m_router->navigate(address, replace);
}

void MainWindow::markRestored()
{
    m_restored = true;
    // The flag is stored so a shell built later gets it at creation; a shell that already exists
    // is told now.
    if (m_shell)
        m_shell->sidebar()->setRestored(true);
}

void MainWindow::setPage(QWidget *page)
{
    // Pages are added to the stack only once, so the reused shell and not-found page never appear
    // twice in it.
    if (m_pages->indexOf(page) < 0)
        m_pages->addWidget(page);
    m_pages->setCurrentWidget(page);
}

void MainWindow::showRoute(const Route &route)
{
    // Only the path is matched; the query plays no part, so "/setup?session=expired" finds the
    // "/setup" entry.
    const ScreenEntry *info = findScreen(route.path);
    if (!info) {
        // The not-found page is built once and then reused, with its address text updated to the
        // full address, query included.
        if (!m_notFound) {
            m_notFound = new NotFoundPage(m_ctx.lang, route.toString(), m_pages);
            connect(m_notFound, &NotFoundPage::homeRequested, this,
                    [this] { open(QStringLiteral("/dashboard")); });
        } else {
            m_notFound->setAddress(route.toString());
        }
        setPage(m_notFound);
        return;
    }
    // Screens outside the shell live only while shown.
    if (route.path != QLatin1String("/") && m_start) {
        m_start->deleteLater();
        m_start.clear();
    }
    if (route.path != QLatin1String("/setup") && m_setup) {
        m_setup->deleteLater();
        m_setup.clear();
    }
    if (route.path == QLatin1String("/")) {
        // A "/" reached after the start screen finished, for example by back, is replaced at once
        // by the dashboard or setup, depending on the sign-in.
        if (m_startDone) {
            open(m_ctx.state.isSignedIn() ? QStringLiteral("/dashboard") : QStringLiteral("/setup"), true);
            return;
        }
        m_start = new StartScreen(m_ctx, m_pages);
        connect(m_start, &StartScreen::restored, this, &MainWindow::markRestored);
        connect(m_start, &StartScreen::finished, this, [this](const QString &next) {
            m_startDone = true;
            open(next, true); // the start screen is not kept in the history
        });
        // The page is made current before begin runs, so the start screen is visible while it
        // works.
        setPage(m_start);
        m_start->begin();
        return;
    }
    if (route.path == QLatin1String("/setup")) {
        // An open setup screen is kept, so a second "/setup" address reuses it as it is, and its
        // query is not read again.
        if (!m_setup) {
            m_setup = createScreen(m_ctx, route, *info, m_pages);
            // m_setup is held as a plain widget, so the cast is needed to reach the
            // navigateRequested signal; the replace flag is passed through unchanged.
            if (auto *screen = qobject_cast<Screen *>(m_setup.data()))
                connect(screen, &Screen::navigateRequested, this,
                        [this](const QString &address, bool replace) { open(address, replace); });
        }
        setPage(m_setup);
        return;
    }
    if (!m_shell) {
        m_shell = new ShellFrame(m_ctx, m_pages);
        // A shell created after markRestored still gets the restored state in its sidebar.
        m_shell->sidebar()->setRestored(m_restored);
        connect(m_shell, &ShellFrame::navigate, this, [this](const QString &a) { open(a); });
        connect(m_shell, &ShellFrame::logoutRequested, this, &MainWindow::signOut);
    }
    // The shell swaps in the route's screen before the shell itself becomes the current page.
    m_shell->showRoute(route, *info);
    setPage(m_shell);
}

void MainWindow::signOut()
{
    // Navigating first makes the setup page current, so the tokenChanged handler sees no shell
    // when logout clears the token and does not open "/setup" a second time.
    if (m_router->current().path != QLatin1String("/setup"))
        open(QStringLiteral("/setup"));
    m_ctx.state.logout();
}

} // namespace hestal::ui
