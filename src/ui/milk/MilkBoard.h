#pragma once
// The entry board tab: heading, stage chips with their counts, a search box, and the cows in
// lactation as a grid of painted cards (a list view, no widget per cow).
// objectNames: "milkBoard", "milkStageChips" (chips "choiceChip_{all,early,mid,late}"),
// "milkBoardSearch", "milkBoardGrid", "milkBoardEmpty".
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

    // Reads the cows again; a failed read shows the empty board.
    void reload(RecordStore &store, const QDateTime &now);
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
