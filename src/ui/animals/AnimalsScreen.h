#pragma once
// The herd: every animal in the register as cards or as a table over one paged read, filtered by
// the record store (search on name or tag, farm, breed, sex, status) over the whole register, with
// the count of the whole result, the pending badge, an empty state and the creation wizard.
// objectNames: "animalsScreen"; top bar "animalsGridButton", "animalsListButton",
// "animalsPending", "animalsAdd"; "animalsCount"; "animalsSearch", "animalsFarmFilter",
// "animalsBreedFilter", "animalsSexFilter", "animalsStatusFilter", "animalsReset";
// "animalsStack" with "animalsGrid", "animalsTable" and "animalsEmpty".
#include "core/db/RecordStore.h"
#include "ui/kit/Screen.h"

#include <QHash>

class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace hestal::ui {

class AnimalCardDelegate;
class AnimalGrid;
class EmptyState;
class FilterSelect;
class RecordTableModel;
class RecordTableView;
class SearchBox;
class Tr;
struct UiContext;

class AnimalsScreen : public Screen {
    Q_OBJECT
public:
    explicit AnimalsScreen(UiContext &ctx, QWidget *parent = nullptr);

    // The filters as handed to the record store (no page).
    [[nodiscard]] AnimalListOptions filters() const;
    [[nodiscard]] RecordTableModel *model() const { return m_model; }
    [[nodiscard]] AnimalCardDelegate *cardDelegate() const { return m_cards; }
    [[nodiscard]] bool isGrid() const { return m_grid; }
    void setGrid(bool grid);
    // Reads the farms, the first page and the count again.
    void reload();
    void openWizard();
    void clearFilters();

private:
    QWidget *buildFilters();
    QWidget *buildResults();
    void loadFarms();
    void refreshResults();
    void refreshPending();
    void openAnimal(const QModelIndex &index);

    UiContext &m_ctx;
    Tr *m_tr;
    QHash<QString, QString> m_farmNames;
    bool m_grid = true;
    bool m_leaving = false;
    QToolButton *m_gridButton = nullptr;
    QToolButton *m_listButton = nullptr;
    QLabel *m_pending = nullptr;
    QLabel *m_count = nullptr;
    SearchBox *m_search = nullptr;
    FilterSelect *m_farm = nullptr;
    FilterSelect *m_breed = nullptr;
    FilterSelect *m_sex = nullptr;
    FilterSelect *m_status = nullptr;
    QPushButton *m_reset = nullptr;
    QStackedWidget *m_stack = nullptr;
    AnimalGrid *m_gridView = nullptr;
    RecordTableView *m_table = nullptr;
    EmptyState *m_empty = nullptr;
    RecordTableModel *m_model = nullptr;
    AnimalCardDelegate *m_cards = nullptr;
};

} // namespace hestal::ui
