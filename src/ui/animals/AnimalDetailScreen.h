#pragma once
#include "core/db/Database.h"
#include "ui/animals/AnimalDetailOverview.h"
#include "ui/kit/Async.h"
#include "ui/kit/Screen.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace hestal::ui {

class AnimalCyclesTab;
class AnimalDetailHeader;
class AnimalDetailRecords;
class StatusChip;
class TabStrip;
struct UiContext;

// One animal: its header, the recommended next action, and the tabs "Aperçu", "Santé" and, for a
// female, "Lait" and "Cycles"; from here it is edited or taken out of the register. The animal and
// what surrounds it are read off the GUI thread while grey blocks stand in; an address without an
// id, or with an id no animal has, leads back to the herd.
//
// Object names: "animalDetailScreen", "animalDetailLoading", "animalDetailError" with
// "animalDetailErrorText", "animalDetailRetry" and "animalDetailErrorBack"; top bar
// "animalDetailBack", "animalDetailTitle", "animalDetailEdit", "animalDetailDelete"; the banner
// "animalDetailBanner" with "animalDetailBannerText" and "animalDetailBannerStatus"; the tabs
// "animalDetailTabs" (keys overview, health, milk, cycles) over "animalDetailPages"; the cycles
// page "cyclesHost"; the pieces' own names.
class AnimalDetailScreen : public Screen {
    Q_OBJECT
public:
    AnimalDetailScreen(UiContext &ctx, const QString &id, QWidget *parent = nullptr);

    [[nodiscard]] const AnimalDetailData &data() const { return m_data; }
    [[nodiscard]] bool isLoading() const { return m_loading; }
    void openEdit();
    void openExit();
    void load();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void showLoaded(const AnimalDetailData &data);
    void showFailure();
    // The parts that follow the animal row itself (after an edit too).
    void showAnimal();
    void buildTabs(bool female);
    void paintBannerIcon();
    void pointSeparator();
    void showCycles(const Row &animal);

    UiContext &m_ctx;
    QString m_id;
    AnimalDetailData m_data;
    bool m_started = false;
    bool m_loading = true; // until the first read has come back
    int m_loadGeneration = 0;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_placeholder = nullptr;
    QWidget *m_error = nullptr;
    QWidget *m_page = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_separator = nullptr;
    QPushButton *m_edit = nullptr;
    QPushButton *m_delete = nullptr;
    AnimalDetailHeader *m_header = nullptr;
    QWidget *m_banner = nullptr;
    QLabel *m_bannerIcon = nullptr;
    bool m_bannerCritical = false;
    QLabel *m_bannerText = nullptr;
    StatusChip *m_bannerStatus = nullptr;
    TabStrip *m_tabs = nullptr;
    QVBoxLayout *m_tabsRow = nullptr;
    QStackedWidget *m_pages = nullptr;
    AnimalDetailOverview *m_overview = nullptr;
    AnimalDetailRecords *m_health = nullptr;
    AnimalDetailRecords *m_milk = nullptr;
    QWidget *m_cyclesHost = nullptr;
    AnimalCyclesTab *m_cycles = nullptr;
    Async m_async;
};

} // namespace hestal::ui
