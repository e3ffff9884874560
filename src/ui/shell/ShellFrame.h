#pragma once
#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace hestal::ui {

class NotificationBell;
class NotificationCard;
class OfflineBanner;
class Tr;
class Sidebar;
struct Route;
struct ScreenEntry;
struct UiContext;

// The frame around every working screen: sidebar, offline banner and the screen itself, which
// is created on entry and dropped on leaving, so its state lives only while it is shown.
class ShellFrame : public QWidget {
    Q_OBJECT
public:
    explicit ShellFrame(UiContext &ctx, QWidget *parent = nullptr);
    void showRoute(const Route &route, const ScreenEntry &info);
    Sidebar *sidebar() const { return m_sidebar; }
    QWidget *screen() const { return m_screen; }
    NotificationBell *bell() const { return m_bell; }
    NotificationCard *card() const { return m_card; }

Q_SIGNALS:
    void navigate(const QString &address);
    void logoutRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    UiContext &m_ctx;
    Tr *m_tr;
    NotificationBell *m_bell;
    NotificationCard *m_card;
    Sidebar *m_sidebar;
    OfflineBanner *m_banner;
    QVBoxLayout *m_content;
    QPointer<QWidget> m_screen;
};

} // namespace hestal::ui
