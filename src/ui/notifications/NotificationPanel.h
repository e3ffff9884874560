#pragma once
#include <QFrame>
#include <QJsonObject>
#include <QList>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace hestal::ui {

class Tr;
struct UiContext;

// The list that drops from the bell: two tabs, the rows, mark read / all read, open a link.
// A press outside closes it.
class NotificationPanel : public QFrame {
    Q_OBJECT
public:
    NotificationPanel(UiContext &ctx, Tr &tr, QWidget *parent = nullptr);
    // Loads the 50 newest rows (unread first); a failing load keeps what is shown.
    void reload();
    int unreadCount() const;
    QString tab() const { return m_tab; }
    void selectTab(const QString &tab);

Q_SIGNALS:
    void unreadChanged(int count);
    void openLink(const QString &link);

private:
    void fill();
    void markAllRead();
    void activate(const QString &id);

    UiContext &m_ctx;
    Tr &m_tr;
    QList<QJsonObject> m_rows;
    QString m_tab = QStringLiteral("all");
    QLabel *m_title;
    QLabel *m_count;
    QPushButton *m_markAll;
    QPushButton *m_tabAll;
    QPushButton *m_tabRepro;
    QVBoxLayout *m_list;
    QLabel *m_footer;
};

} // namespace hestal::ui
