#pragma once
// The health screen: counters and the share of each event type over the whole register, the
// searchable and filterable history (a paged table), its CSV export, and the add/edit form.
// objectNames: "healthScreen", "healthPending", "healthAdd", "healthFigure{Total,Vaccinations,
// Treatments,Unsynced}", "healthShareCard", "healthShareBar", "healthLegend_<TYPE>",
// "healthSearch", "healthTypeChips" (chips "choiceChip_all", "choiceChip_<TYPE>"),
// "healthExport", "healthHistoryCard", "healthHistoryCount", "healthTable", "healthEmpty".
#include "core/db/RecordStore.h"
#include "ui/kit/Async.h"
#include "ui/kit/Screen.h"

#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace hestal::ui {

class ButtonSpinner;
class ChoiceChips;
class FigureCard;
class RecordTableModel;
class RecordTableView;
class SearchBox;
class ShareBar;
class Tr;
struct UiContext;

class HealthScreen : public Screen {
    Q_OBJECT
public:
    explicit HealthScreen(UiContext &ctx, QWidget *parent = nullptr);

    // The filter the history, its count and the export use now.
    [[nodiscard]] SanteListOptions filter() const;
    // Reads the counters, the share (both off the GUI thread) and the history again.
    void reload();
    // True while the counters and the share, or the count of the history, are being read.
    [[nodiscard]] bool isLoading() const { return m_countsLoading || m_matching < 0; }
    // The events the filter selects, all of them; -1 while they are counted.
    [[nodiscard]] qint64 matching() const { return m_matching; }
    // Writes the events the filter selects to a file the breeder picks, off the GUI thread.
    void exportCsv();
    [[nodiscard]] bool isExporting() const { return m_exporting; }

Q_SIGNALS:
    // An export ended: the rows written, or -1 and the reason.
    void exportFinished(qint64 written, const QString &error);

private:
    QWidget *buildFigures();
    QWidget *buildShare();
    QWidget *buildFilters();
    QWidget *buildHistory();
    void refreshCounts();
    void refreshHistory();
    void reloadHistory();
    void refreshPending();
    void openEditor(const std::optional<Row> &event);
    void removeEvent(const Row &event);
    void afterWrite();
    void setExporting(bool busy);

    UiContext &m_ctx;
    Tr *m_tr;
    SanteCounts m_counts;
    QLabel *m_pending = nullptr;
    FigureCard *m_total = nullptr;
    FigureCard *m_vaccinations = nullptr;
    FigureCard *m_treatments = nullptr;
    FigureCard *m_unsynced = nullptr;
    QWidget *m_shareCard = nullptr;
    ShareBar *m_share = nullptr;
    QList<QLabel *> m_legend;
    SearchBox *m_search = nullptr;
    ChoiceChips *m_types = nullptr;
    QPushButton *m_export = nullptr;
    ButtonSpinner *m_exportSpinner = nullptr;
    bool m_exporting = false;
    QLabel *m_historyCount = nullptr;
    QStackedWidget *m_historyPages = nullptr;
    RecordTableModel *m_model = nullptr;
    RecordTableView *m_table = nullptr;
    int m_countsRead = 0; // the latest read of the counters; older answers are dropped
    bool m_countsLoading = false;
    bool m_countsKnown = false;
    qint64 m_matching = -1;
    int m_matchingRead = 0; // the latest count of the history; older answers are dropped
    Async m_async;
};

} // namespace hestal::ui
