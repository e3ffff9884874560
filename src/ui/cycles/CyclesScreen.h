#pragma once
// The reproduction cycles: figures over every cycle the filters select (active, pregnant,
// planned inseminations due), a search with status and calving-type chips, and the list, read a
// page at a time from the record store. A row opens the cycle's details; its bin deletes it after
// a confirmation. "Nouveau cycle" opens the new-cycle form.
// objectNames: "cyclesScreen"; "cyclesSubtitle"; "newCycleButton", "pendingBadge"; figure cards
// "figureActive", "figurePregnant", "figureIaDue"; "cycleSearch", "filtersButton" (its badge
// "filtersCount"), "clearFilters", "filterPanel" with chips "chipStatus_ACTIVE",
// "chipStatus_INACTIVE", "chipCalving_eutocique", "chipCalving_dystocie",
// "chipCalving_césarienne"; "cyclesStack" with "cyclesLoading", "cyclesEmpty", "cyclesTable".
#include "core/db/RecordStore.h"
#include "ui/kit/Screen.h"
#include "ui/reproduction/CycleDetailDialog.h"

#include <QPointer>

class QLabel;
class QVBoxLayout;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace hestal::ui {

class FigureCard;
class RecordTableModel;
class RecordTableView;
class SearchBox;
struct UiContext;

class CyclesScreen : public Screen {
    Q_OBJECT
public:
    explicit CyclesScreen(UiContext &ctx, QWidget *parent = nullptr);

    // Reads the first page and the figures again with the current search and chips.
    void reload();
    // The list's filters as handed to the record store.
    [[nodiscard]] CycleListOptions filters() const;
    [[nodiscard]] bool isLoaded() const { return m_loaded; }
    [[nodiscard]] RecordTableModel *model() const { return m_model; }
    // Asks, then deletes the cycle of `row` and reloads (a failure leaves it listed).
    void deleteCycle(const Row &cycle);
    void openCycle(const Row &cycle);
    void openNewCycleForm();
    [[nodiscard]] CycleDetailDialog *detailDialog() const { return m_detail; }

Q_SIGNALS:
    // A load finished (also after a failure).
    void loaded();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildHeader(QWidget *body, QVBoxLayout *into);
    void buildFigures(QVBoxLayout *into);
    void buildFilters(QWidget *body, QVBoxLayout *into);
    void buildList(QWidget *body, QVBoxLayout *into);
    void refreshFilterButtons();
    void refreshPending();
    void showFigures(const CycleStats &stats);

    UiContext &m_ctx;
    bool m_loaded = false;
    bool m_loadScheduled = false;
    bool m_readFailed = false;
    CycleStats m_stats;
    QLabel *m_subtitle = nullptr;
    QLabel *m_pendingBadge = nullptr;
    FigureCard *m_active = nullptr;
    FigureCard *m_pregnant = nullptr;
    FigureCard *m_iaDue = nullptr;
    SearchBox *m_search = nullptr;
    QPushButton *m_filtersButton = nullptr;
    QLabel *m_filtersCount = nullptr;
    QPushButton *m_clear = nullptr;
    QWidget *m_filterPanel = nullptr;
    QList<QToolButton *> m_statusChips;
    QList<QToolButton *> m_calvingChips;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_loading = nullptr;
    QWidget *m_empty = nullptr;
    RecordTableView *m_table = nullptr;
    RecordTableModel *m_model = nullptr;
    QPointer<CycleDetailDialog> m_detail;
};

} // namespace hestal::ui
