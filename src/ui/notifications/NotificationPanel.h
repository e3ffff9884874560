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
    // Loads the 50 newest rows (unread first) of every type, and those of the reproduction
    // channel on their own; a failing load keeps what is shown.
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
    // The rows of the chosen tab.
    QList<QJsonObject> &rowsOf(const QString &tab);

    QList<QJsonObject> m_rows;      // "all"
    QList<QJsonObject> m_reproRows; // "reproduction"
    QString m_tab = QStringLiteral("all");
    int m_unread = 0; // the bell's count: unread rows of "all" at the load, less those read since
    QLabel *m_title;
    QLabel *m_count;
    QPushButton *m_markAll;
    QPushButton *m_tabAll;
    QPushButton *m_tabRepro;
    QVBoxLayout *m_list;
    QLabel *m_footer;
};

} // namespace hestal::ui
