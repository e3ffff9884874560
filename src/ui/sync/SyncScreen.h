#pragma once
#include "ui/kit/Screen.h"

#include <QJsonArray>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace hestal::ui {

class RecordTableModel;
class RecordTableView;
class Tr;
struct TableColumn;
struct UiContext;

// The state of synchronisation: run and refresh buttons, four figures, the last errors, the
// queue of unsent changes and the records in conflict.
class SyncScreen : public Screen {
    Q_OBJECT
public:
    explicit SyncScreen(UiContext &ctx, QWidget *parent = nullptr);
    // Narrower than this, the four figures sit in two rows of two.
    static constexpr int kFiguresOneRowWidth = 860;

    void reloadQueue();
    void reloadConflicts();
    int conflictCount() const { return m_conflictCount; }

private:
    QWidget *figure(const QString &name, const char *labelKey);
    QList<TableColumn> queueColumns();
    void refreshButtons();
    void refreshFigures();
    void refreshErrors();
    void fillQueue();
    void fillConflicts();
    void refresh();
    void resolve(const QString &entityType, const QString &entityId, const QString &resolution);

    UiContext &m_ctx;
    Tr *m_tr;
    QPushButton *m_pull = nullptr;
    QPushButton *m_push = nullptr;
    QLabel *m_runningTag = nullptr;
    QWidget *m_errorsPanel = nullptr;
    QLabel *m_errorLines = nullptr;
    QLabel *m_queueTitle = nullptr;
    QPushButton *m_clear = nullptr;
    QWidget *m_queueEmpty = nullptr;
    RecordTableView *m_table = nullptr;
    RecordTableModel *m_queueModel = nullptr;
    QWidget *m_conflictsPanel = nullptr;
    QLabel *m_conflictsTitle = nullptr;
    QVBoxLayout *m_conflictRows = nullptr;
    QJsonArray m_queue;
    QJsonArray m_conflicts;
    int m_conflictCount = 0;
    bool m_pulling = false;
    QStringList m_resolving;
};

} // namespace hestal::ui
