#pragma once
// The history card of the cycles tab, "Historique des Cycles": how many cycles are finished and
// one painted row per finished cycle in the order given, marked "#n" down to "#1". A click on a
// row, or Enter on the focused row, asks for that cycle's detail.
// objectNames: "cycleHistory" (the card; "cardTitle" inside), "cycleHistoryCount",
// "cycleHistoryList" (a list view; its rows carry the delegate's roles).
#include "core/db/Database.h"
#include "ui/kit/Card.h"

class QLabel;
class QListView;
class QModelIndex;
class QStandardItemModel;

namespace hestal::ui {

class AnimalCyclesHistory : public Card {
    Q_OBJECT
public:
    explicit AnimalCyclesHistory(QWidget *parent = nullptr);

    void setCycles(const Rows &finished);
    [[nodiscard]] QListView *view() const { return m_view; }

    // What the row of a finished cycle says under its date: the calving type, then the calf's
    // sex and name when known, joined by "•" (the abortion mark is painted before it).
    [[nodiscard]] static QString details(const Row &cycle);

Q_SIGNALS:
    void cycleChosen(const hestal::Row &cycle);

private:
    void choose(const QModelIndex &index);

    QLabel *m_count = nullptr;
    QListView *m_view = nullptr;
    QStandardItemModel *m_model = nullptr;
};

} // namespace hestal::ui
