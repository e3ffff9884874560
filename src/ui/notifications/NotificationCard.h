#pragma once
#include <QFrame>
#include <QJsonObject>
#include <QStringList>
#include <QTimer>

class QLabel;
class QPushButton;
class QToolButton;

namespace hestal::ui {

class Tr;
struct UiContext;

// The pop-up card in the bottom corner (bottom left in Arabic): one new alert at a time, each
// alert at most once (the shown ids are kept in local storage).
class NotificationCard : public QFrame {
    Q_OBJECT
public:
    NotificationCard(UiContext &ctx, Tr &tr, QWidget *parent);

    // Runs the generator once and schedules the checks (after 1.2 s, then every 45 s).
    void start();
    // One check: nothing while a card is shown; otherwise the best new unread alert.
    void check();
    // The fixed sample of Ctrl+Shift+N; the table is not touched.
    void showPreview();
    const QJsonObject &current() const { return m_current; }
    // Keeps the card in its corner of the parent.
    void place();

protected:
    bool event(QEvent *e) override;

Q_SIGNALS:
    void openLink(const QString &link);

private:
    void present(const QJsonObject &row);
    void view();
    void dismiss();
    void refreshTexts();
    // Takes the height its texts need at its width, then its corner.
    void fit();

    UiContext &m_ctx;
    Tr &m_tr;
    QStringList m_shown;
    QJsonObject m_current;
    bool m_preview = false;
    QTimer m_timer;
    QLabel *m_eyebrow;
    QLabel *m_badge;
    QLabel *m_new;
    QLabel *m_title;
    QLabel *m_message;
    QPushButton *m_view;
    QPushButton *m_later;
    QToolButton *m_close;
};

} // namespace hestal::ui
