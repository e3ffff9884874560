#pragma once
// Every insemination of the herd: figures over all of them (total, successes, pending, success
// rate), a search over animal, tag and bull with a status filter, and the list read a page at a
// time in the store's order (newest first), numbered so the oldest shown is #1. "Ajouter" opens
// the new-insemination dialog; "✓ Résultat" the diagnosis of a pending one; the bin deletes after
// a confirmation.
// objectNames: "inseminationsScreen"; "insemSubtitle", "insemPendingBadge", "insemAddButton";
// figures "figureTotal", "figureSuccess", "figurePending", "figureRate"; "insemSearch",
// "insemStatusFilter", "insemReset", "insemResultCount"; "insemStack" with "insemLoading",
// "insemEmpty", "insemTable".
#include "core/db/RecordStore.h"
#include "ui/kit/Screen.h"

#include <QPointer>

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace hestal::ui {

class EmptyState;
class FigureCard;
class FilterSelect;
class NewInseminationDialog;
class RecordTableModel;
class RecordTableView;
class SearchBox;
class Tr;
struct UiContext;

class InseminationsScreen : public Screen {
    Q_OBJECT
public:
    explicit InseminationsScreen(UiContext &ctx, QWidget *parent = nullptr);

    void reload();
    [[nodiscard]] InseminationListOptions filters() const;
    [[nodiscard]] bool isLoaded() const { return m_loaded; }
    [[nodiscard]] RecordTableModel *model() const { return m_model; }
    void openNewDialog();
    void openDiagnosis(const Row &insemination);
    void deleteInsemination(const Row &insemination);

Q_SIGNALS:
    void loaded();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildFigures(QVBoxLayout *into);
    void buildFilters(QWidget *body, QVBoxLayout *into);
    void buildList(QWidget *body, QVBoxLayout *into);
    void refreshTexts();
    void afterWrite();

    UiContext &m_ctx;
    Tr *m_tr = nullptr;
    bool m_loaded = false;
    bool m_loadScheduled = false;
    bool m_readFailed = false;
    InseminationStats m_stats;
    qint64 m_shown = 0;
    QLabel *m_subtitle = nullptr;
    QLabel *m_pendingBadge = nullptr;
    FigureCard *m_total = nullptr;
    FigureCard *m_success = nullptr;
    FigureCard *m_pending = nullptr;
    FigureCard *m_rate = nullptr;
    SearchBox *m_search = nullptr;
    FilterSelect *m_status = nullptr;
    QPushButton *m_reset = nullptr;
    QLabel *m_resultCount = nullptr;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_loading = nullptr;
    EmptyState *m_empty = nullptr;
    RecordTableView *m_table = nullptr;
    RecordTableModel *m_model = nullptr;
    QPointer<NewInseminationDialog> m_newDialog;
};

} // namespace hestal::ui
