#pragma once
// The overview: four figures on the herd and the sync backlog, the recently updated animals and
// the first farms. It reads once on entry; the pending figure and the sync pill follow AppState.
// objectNames: "dashboardScreen"; "syncPill"; figure cards "figureAnimals", "figureFarms",
// "figurePending", "figureUnsynced"; "recentCard" with "recentLoading", "recentEmpty",
// "recentTable"; "farmsCard" with one "farmRow" per farm ("farmName", "farmLocation",
// "farmBadge").
#include "core/db/Database.h"
#include "ui/kit/Screen.h"

class QStackedWidget;
class QTableView;
class QVBoxLayout;

namespace hestal::ui {

class Card;
class FigureCard;
class RecentAnimalsModel;
class StatusChip;
class Tr;
struct UiContext;

class DashboardScreen : public Screen {
    Q_OBJECT
public:
    explicit DashboardScreen(UiContext &ctx, QWidget *parent = nullptr);

    enum class Phase { Waiting, Loaded, Failed };
    [[nodiscard]] Phase phase() const { return m_phase; }
    // Reads the figures, animals and farms (normally once, right after the first frame).
    void load();

Q_SIGNALS:
    // The reads are done and shown (also after a failure).
    void loaded();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildFigures(QVBoxLayout *into);
    void buildRecent(QVBoxLayout *into);
    void buildFarms(QVBoxLayout *into);
    void showFarms(const Rows &farms);
    void refreshPending();
    void refreshPill();

    UiContext &m_ctx;
    Tr *m_tr;
    Phase m_phase = Phase::Waiting;
    bool m_loadScheduled = false;
    StatusChip *m_pill = nullptr;
    FigureCard *m_animals = nullptr;
    FigureCard *m_farms = nullptr;
    FigureCard *m_pending = nullptr;
    FigureCard *m_unsynced = nullptr;
    QStackedWidget *m_recentStack = nullptr;
    QWidget *m_recentLoading = nullptr;
    QWidget *m_recentEmpty = nullptr;
    QTableView *m_table = nullptr;
    RecentAnimalsModel *m_model = nullptr;
    Card *m_farmsCard = nullptr;
};

} // namespace hestal::ui
