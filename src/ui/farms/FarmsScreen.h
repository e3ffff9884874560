#pragma once
#include "core/db/RecordStore.h"
#include "ui/kit/Screen.h"

class QButtonGroup;
class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;

namespace hestal::ui {

class EmptyState;
class FarmCardDelegate;
class FarmFilterBar;
class FarmListModel;
class Tr;
struct UiContext;
namespace map {
class GeoMap;
}

// The farms ("élevages"): a grid of cards or a map of markers, filtered and sorted by the filter
// bar, and the new-farm dialog. The list is read on entry, after each filter change and after a
// farm is created; while a read runs six grey cards stand in for the result. A card (or the
// "Voir Détails" of a marker) opens the farm's detail.
//
// Object names: "farmsScreen", "farmsGridButton", "farmsMapButton", "farmsAdd", "farmsLoading",
// "farmsEmpty" (its action opens the dialog), "farmsCount", "farmsGrid", "farmsMap"; the filter
// bar's names in FarmFilterBar.
class FarmsScreen : public Screen {
    Q_OBJECT
public:
    explicit FarmsScreen(UiContext &ctx, QWidget *parent = nullptr);
    ~FarmsScreen() override;

    enum class View { Grid, Map };
    void setView(View view);
    [[nodiscard]] View view() const { return m_view; }
    [[nodiscard]] const ElevageListOptions &filter() const { return m_filter; }
    [[nodiscard]] FarmListModel *model() const { return m_model; }
    [[nodiscard]] FarmFilterBar *filterBar() const { return m_bar; }
    [[nodiscard]] QListView *grid() const { return m_grid; }
    [[nodiscard]] bool isLoading() const { return m_loadPending; }
    // Opens the new-farm dialog (modal).
    void openNewFarm();

Q_SIGNALS:
    // A read finished and its result is shown.
    void loaded();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void load(const ElevageListOptions &filter);
    void read();
    void showResult();
    void refreshCount();
    void openFarm(const QModelIndex &index);
    void layoutGrid();

    UiContext &m_ctx;
    Tr *m_tr;
    View m_view = View::Grid;
    ElevageListOptions m_filter;
    bool m_loadPending = false;
    bool m_started = false;
    FarmFilterBar *m_bar = nullptr;
    QButtonGroup *m_switch = nullptr;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_loading = nullptr;
    EmptyState *m_empty = nullptr;
    QWidget *m_results = nullptr;
    QLabel *m_count = nullptr;
    QStackedWidget *m_views = nullptr;
    QListView *m_grid = nullptr;
    FarmListModel *m_model = nullptr;
    FarmCardDelegate *m_delegate = nullptr;
    map::GeoMap *m_map = nullptr;
};

} // namespace hestal::ui
