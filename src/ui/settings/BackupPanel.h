#pragma once
#include "core/db/Backup.h"
#include "ui/kit/Async.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace hestal::ui {

class Tr;
struct UiContext;

// The backups of the settings screen's data tab: the list of copies (date, size, animals and
// unsent changes read from each), "Sauvegarder maintenant", "Restaurer" with a confirmation
// that says what is lost, "Exporter tout", and the failure of the last automatic backup. Every
// file is read and written off the GUI thread.
class BackupPanel : public QWidget {
    Q_OBJECT
public:
    BackupPanel(UiContext &ctx, Tr &tr, QWidget *parent = nullptr);

    QString folder() const;
    // Reads the list again (after a copy, a restore, or when the tab is shown).
    void reload();
    // Work started and not finished (tests wait for it).
    [[nodiscard]] int busy() const { return m_async.running(); }

Q_SIGNALS:
    // The database was replaced: the screens are to be opened again on it.
    void restored();

private:
    void show(const QList<BackupInfo> &list);
    void refreshFailure();
    void backupNow();
    void restoreSelected();
    void exportAll();
    void setStatus(const QString &text, bool error);
    BackupSources liveFiles() const;
    const BackupInfo *selected() const;

    UiContext &m_ctx;
    Tr &m_tr;
    QTreeWidget *m_list = nullptr;
    QLabel *m_empty = nullptr;
    QLabel *m_failure = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_now = nullptr;
    QPushButton *m_restore = nullptr;
    QPushButton *m_export = nullptr;
    QList<BackupInfo> m_backups;
    Async m_async;
};

} // namespace hestal::ui
