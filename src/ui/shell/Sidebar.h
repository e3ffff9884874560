#pragma once
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace hestal::ui {

class SyncBadge;
class Tr;
struct UiContext;

// Navigation down the side of the shell, with the sync badge and the user row at its foot.
class Sidebar : public QWidget {
    Q_OBJECT
public:
    Sidebar(UiContext &ctx, QWidget *parent = nullptr);

    // Highlights every entry whose path starts the current path.
    void setCurrentPath(const QString &path);
    // Until the stored state is restored the user row shows "…".
    void setRestored(bool restored);
    void setBell(QWidget *bell);
    QPushButton *entry(const QString &path) const;

    // "?" for an empty name, else its first letter in upper case.
    static QString avatarLetter(const QString &userName);

Q_SIGNALS:
    void navigate(const QString &path);
    void logoutRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    struct Entry {
        QString path;
        QString icon;
        QPushButton *button;
    };
    QPushButton *addEntry(QVBoxLayout *layout, const QString &path, const QString &icon, const char *key,
                          const QString &fixedLabel = {});
    void refreshUser();
    void refreshTheme();
    void refreshPending();
    void refreshIcons();
    void refreshDirection();

    UiContext &m_ctx;
    Tr *m_tr;
    QList<Entry> m_entries;
    QString m_currentPath;
    bool m_restored = false;
    QLabel *m_pendingBadge = nullptr;
    SyncBadge *m_syncBadge = nullptr;
    QToolButton *m_themeSwitch = nullptr;
    QLabel *m_avatar = nullptr;
    QLabel *m_userName = nullptr;
    QToolButton *m_logout = nullptr;
    QHBoxLayout *m_footerRow = nullptr;
    QPushButton *m_brand = nullptr;
};

} // namespace hestal::ui
