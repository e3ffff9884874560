#pragma once
#include <QPointer>
#include <QTimer>
#include <QToolButton>

class QLabel;

namespace hestal::ui {

class NotificationPanel;
class Tr;
struct UiContext;

// The bell of the sidebar footer: runs the alert generator as soon as the shell is shown and
// every minute while it stays shown, shows the unread count ("99+" above 99) and opens the
// panel. Failures keep the last count.
class NotificationBell : public QToolButton {
    Q_OBJECT
public:
    NotificationBell(UiContext &ctx, Tr &tr, QWidget *parent = nullptr);
    int count() const { return m_count; }
    // Where the bell icon is drawn, in the button's coordinates.
    QRect iconRect() const;
    static constexpr int kBadgeHeight = 13;
    NotificationPanel *panel() const;
    void cycle();
    void togglePanel();

Q_SIGNALS:
    void openLink(const QString &link);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void setCount(int count);
    void placeBadge();

    UiContext &m_ctx;
    Tr &m_tr;
    QLabel *m_badge;
    QTimer m_timer;
    int m_count = 0;
    QPointer<NotificationPanel> m_panel;
};

} // namespace hestal::ui
