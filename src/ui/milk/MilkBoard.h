#pragma once
// The entry board tab: heading, stage chips with their counts, a search box, and the cows in
// lactation as a grid of painted cards (a list view, no widget per cow).
// objectNames: "milkBoard", "milkStageChips" (chips "choiceChip_{all,early,mid,late}"),
// "milkBoardSearch", "milkBoardGrid", "milkBoardEmpty", "milkBoardLoading" (grey cards).
#include "core/db/Database.h"
#include "core/util/Result.h"

#include <QWidget>

class QDateTime;
class QListView;
class QStackedWidget;

namespace hestal {
class RecordStore;
}

namespace hestal::ui {

class ChoiceChips;
class MilkBoardModel;
class MilkCardDelegate;
class SearchBox;
class Tr;

class MilkBoard : public QWidget {
    Q_OBJECT
public:
    MilkBoard(Tr &tr, int searchDebounceMs, QWidget *parent = nullptr);

    // Grey cards until the cows are shown.
    void showLoading();
    [[nodiscard]] bool isLoading() const;
    // Shows the cows read as of `now`, or the empty board when the read failed.
    void showRows(const Result<Rows> &rows, const QDateTime &now);
    [[nodiscard]] MilkBoardModel *model() const { return m_model; }
    [[nodiscard]] QListView *grid() const { return m_grid; }

Q_SIGNALS:
    // The form for this cow (empty: no cow chosen beforehand).
    void enterRequested(const QString &animalId);

private:
    void refresh();

    Tr &m_tr;
    ChoiceChips *m_stages;
    SearchBox *m_search;
    QStackedWidget *m_pages;
    QListView *m_grid;
    MilkBoardModel *m_model;
    MilkCardDelegate *m_delegate;
};

} // namespace hestal::ui
