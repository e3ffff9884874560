#pragma once
// The milk screen: the entry board of the cows in lactation, the history of every yield with its
// CSV export, and the analytics, under one top bar with the "Saisir production" button.
// objectNames: "milkScreen", "milkPending", "milkAdd", "milkTabs" (tabs "tab_{entry,history,
// analytics}"), "milkPages"; the tabs' own names are in MilkBoard.h, MilkHistory.h and
// MilkAnalytics.h.
#include "core/db/RecordStore.h"
#include "core/util/Result.h"
#include "ui/kit/Async.h"
#include "ui/kit/Screen.h"

#include <optional>

class QLabel;
class QStackedWidget;

namespace hestal::ui {

class MilkAnalytics;
class MilkBoard;
class MilkHistory;
class TabStrip;
class Tr;
struct UiContext;

class MilkScreen : public Screen {
    Q_OBJECT
public:
    explicit MilkScreen(UiContext &ctx, QWidget *parent = nullptr);

    // Reads the board again, and the history and analytics when shown (else when next shown).
    void reload();
    // Asks where to save, then writes every yield the history's filter selects, off the GUI thread.
    void exportCsv();
    [[nodiscard]] MilkBoard *board() const { return m_board; }
    // True until the board's cows are read.
    [[nodiscard]] bool isLoading() const;
    [[nodiscard]] MilkHistory *history() const { return m_history; }
    [[nodiscard]] MilkAnalytics *analytics() const { return m_analytics; }

Q_SIGNALS:
    // An export ended: the records written, or -1 and why it failed.
    void exportFinished(qint64 written, const QString &error);

private:
    void showTab(const QString &key);
    void refreshAnalytics();
    void refreshPending();
    void openEditor(const std::optional<Row> &record, const QString &animalId = {});
    void removeRecord(const Row &record);
    void afterWrite();

    UiContext &m_ctx;
    Tr *m_tr;
    QLabel *m_pending = nullptr;
    TabStrip *m_tabs = nullptr;
    QStackedWidget *m_pages = nullptr;
    MilkBoard *m_board = nullptr;
    MilkHistory *m_history = nullptr;
    MilkAnalytics *m_analytics = nullptr;
    bool m_historyStale = true;
    bool m_analyticsStale = true;
    int m_boardRead = 0;     // the latest board read; older answers are dropped
    int m_analyticsRead = 0; // the same for the figures
    Async m_async;
};

} // namespace hestal::ui
