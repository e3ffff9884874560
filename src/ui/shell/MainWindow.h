#pragma once
#include <QMainWindow>
#include <QPointer>

class QStackedWidget;

namespace hestal::ui {

class NotFoundPage;
class Router;
class ShellFrame;
class StartScreen;
struct Route;
struct UiContext;

// The only window of the app. The router decides what it shows: the start screen, the setup
// screen, a working screen inside the shell, or the not-found page.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kInitialWidth = 1280;
    static constexpr int kInitialHeight = 800;
    static constexpr int kMinimumWidth = 960;
    static constexpr int kMinimumHeight = 600;

    explicit MainWindow(UiContext &ctx, QWidget *parent = nullptr);
    ~MainWindow() override;

    Router &router() const { return *m_router; }
    ShellFrame *shell() const;
    QWidget *currentPage() const;
    // Opens an address as if the user had navigated to it.
    void open(const QString &address, bool replace = false);
    // Marks the stored state as restored (the start screen does it; direct opens call it).
    void markRestored();

    // Applies the theme and text direction of the stored state to the whole app.
    static void applyAppearance(UiContext &ctx);

private:
    void showRoute(const Route &route);
    void setPage(QWidget *page);
    void signOut();

    UiContext &m_ctx;
    Router *m_router;
    QStackedWidget *m_pages;
    QPointer<StartScreen> m_start;
    QPointer<QWidget> m_setup;
    QPointer<ShellFrame> m_shell;
    QPointer<NotFoundPage> m_notFound;
    bool m_startDone = false;
    bool m_restored = false;
};

} // namespace hestal::ui
