#pragma once
// The history tab: search by animal, session chips, the CSV export button, and every yield on the
// paged table (newest first) with its edit and delete buttons; counts over every matching yield.
// objectNames: "milkHistory", "milkHistorySearch", "milkSessionChips" (chips
// "choiceChip_{all,morning,evening,total}"), "milkExport", "milkTable", "milkHistoryCount",
// "milkHistoryEmpty".
#include "core/db/RecordStore.h"
#include "ui/kit/Async.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace hestal::ui {

class ButtonSpinner;
class ChoiceChips;
class RecordTableModel;
class RecordTableView;
class SearchBox;
class Tr;

class MilkHistory : public QWidget {
    Q_OBJECT
public:
    MilkHistory(RecordStore &store, Tr &tr, int searchDebounceMs, QWidget *parent = nullptr);

    // The filter of the table, its count and the export.
    [[nodiscard]] MilkListOptions filter() const;
    void reload();
    [[nodiscard]] RecordTableModel *model() const { return m_model; }
    // The yields the filter selects, all of them: counted off the GUI thread after the first page
    // is shown; -1 until known.
    [[nodiscard]] qint64 matching() const { return m_matching; }
    [[nodiscard]] QPushButton *exportButton() const { return m_export; }
    [[nodiscard]] bool isExporting() const { return m_exporting; }
    // While an export runs the button is busy.
    void setExporting(bool busy);

Q_SIGNALS:
    void addRequested();
    void editRequested(const hestal::Row &record);
    void deleteRequested(const hestal::Row &record);
    void exportRequested();

private:
    void refresh();
    void countMatching();

    RecordStore &m_store;
    Tr &m_tr;
    SearchBox *m_search;
    ChoiceChips *m_sessions;
    QPushButton *m_export;
    QLabel *m_count;
    QStackedWidget *m_pages;
    RecordTableModel *m_model;
    RecordTableView *m_table;
    ButtonSpinner *m_spinner;
    bool m_exporting = false;
    bool m_failed = false;
    qint64 m_matching = -1;
    int m_countRead = 0; // the latest count; older answers are dropped
    Async m_async;
};

} // namespace hestal::ui
