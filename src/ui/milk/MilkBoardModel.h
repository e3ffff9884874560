#pragma once
// The cows of the entry board: females in lactation (postpartum, with a known DIM, or with a yield
// in the last 30 days), each with its DIM, stage and latest yield, read from the record store over
// the whole herd. The stage chip and the search narrow what the board shows; the counts of each
// stage are those of every cow in lactation.
#include "core/db/RecordStore.h"
#include "core/reproduction/CycleRules.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QHash>
#include <optional>

namespace hestal::ui {

struct MilkCow {
    QString id, name, tag;
    std::optional<qint64> dim;
    cycles::LactationStage stage = cycles::LactationStage::Unknown;
    std::optional<double> lastQuantity;
    QString lastDate; // YYYY-MM-DD; empty without yields
};

class MilkBoardModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int CowRole = Qt::UserRole + 1;

    using QAbstractListModel::QAbstractListModel;

    // Reads the cows again as of `now`; a failed read leaves the board empty and is thrown.
    void load(RecordStore &store, const QDateTime &now);
    // The read of load(), which may run on a connection of its own.
    [[nodiscard]] static Rows read(RecordStore &store, const QDateTime &now);
    // Shows the rows of read() as of `now`.
    void setRows(const Rows &rows, const QDateTime &now);
    void clear();
    // "all", "early", "mid" or "late"; the text the name or tag contains, without regard to case.
    void setFilter(const QString &stage, const QString &search);

    // Cows in lactation of a stage ("all": every one).
    [[nodiscard]] int stageCount(const QString &stage) const { return m_counts.value(stage); }
    [[nodiscard]] const MilkCow &cowAt(int row) const { return m_all.at(m_shown.at(row)); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The earliest yield date that counts as "in the last 30 days" at `now`: the first day whose
    // midnight is not before the moment 30 days earlier.
    [[nodiscard]] static QDate recentSince(const QDateTime &now);

private:
    void refilter();

    QList<MilkCow> m_all;
    QList<int> m_shown;
    QHash<QString, int> m_counts;
    QString m_stage = QStringLiteral("all");
    QString m_search;
};

} // namespace hestal::ui
