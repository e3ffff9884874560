/*
 * Turns the store's candidate rows into MilkCow cards and filters them for the grid. read() passes
 * the store two ISO dates, 306 days before now and recentSince(now); setRows() derives each cow's
 * DIM and stage, drops cows not in lactation and counts stages; refilter() rebuilds m_shown as
 * indices into m_all for the current stage and search. cowAt() maps a shown row through those
 * indices.
 */
#include "ui/milk/MilkBoardModel.h"

#include "core/util/Error.h"

namespace hestal::ui {

namespace {
QString text(const Row &row, const char *column)
{
    // Null or missing columns give an empty string; any other value is converted to text and
    // trimmed.
    const QJsonValue v = row.value(QLatin1String(column));
    return v.isNull() || v.isUndefined() ? QString() : v.toVariant().toString().trimmed();
}

// The longest lactation whose DIM counts, and a day of margin for calvings stored with a time.
constexpr int kCalvingWindowDays = 306;
} // namespace

QDate MilkBoardModel::recentSince(const QDateTime &now)
{
    const QDateTime threshold = now.addDays(-30);
    const QDate day = threshold.date();
    // Example: now at 10:15 gives a threshold at 10:15 thirty days back, whose day's midnight is
    // earlier, so the next day is the first that counts; a threshold at exactly midnight counts
    // its own day.
    return threshold.time() == QTime(0, 0) ? day : day.addDays(1);
}

Rows MilkBoardModel::read(RecordStore &store, const QDateTime &now)
{
    return store.milk.boardCandidates(now.date().addDays(-kCalvingWindowDays).toString(Qt::ISODate),
                                      recentSince(now).toString(Qt::ISODate));
}

void MilkBoardModel::load(RecordStore &store, const QDateTime &now)
{
    clear();
    setRows(read(store, now), now);
}

void MilkBoardModel::setRows(const Rows &rows, const QDateTime &now)
{
    m_counts.clear();
    const QDate today = now.date();
    const QString yieldSince = recentSince(now).toString(Qt::ISODate);
    QList<MilkCow> cows;
    cows.reserve(rows.size());
    for (const Row &r : rows) {
        MilkCow cow;
        cow.id = text(r, "id");
        cow.name = text(r, "name");
        cow.tag = text(r, "boucle_number");
        const QString calving = text(r, "latest_calving");
        if (!calving.isEmpty())
            cow.dim =
                cycles::lactationDaysInMilk({QJsonObject{{QStringLiteral("calving_date"), calving}}}, today);
        cow.stage = cycles::lactationStage(cow.dim);
        // Keeps the YYYY-MM-DD part of a stored date-time, so it can be compared as text with
        // yieldSince.
        cow.lastDate = text(r, "last_date").left(10);
        if (!r.value(QLatin1String("last_quantity")).isNull() && !cow.lastDate.isEmpty())
            cow.lastQuantity = r.value(QLatin1String("last_quantity")).toDouble();
        // ISO dates order correctly as strings, so >= keeps yields on or after recentSince.
        const bool recent = !cow.lastDate.isEmpty() && cow.lastDate >= yieldSince;
        // A cow is kept when any one of three holds: postpartum status, a known DIM, or a recent
        // yield.
        if (text(r, "status") != QLatin1String("postpartum") && !cow.dim && !recent)
            continue;
        ++m_counts[QStringLiteral("all")];
        // Cows of unknown stage count only toward "all", so the per-stage counts may add up to
        // less.
        if (cow.stage != cycles::LactationStage::Unknown)
            ++m_counts[cycles::lactationStageName(cow.stage)];
        cows.append(std::move(cow));
    }
    m_all = std::move(cows);
    refilter();
}

void MilkBoardModel::clear()
{
    beginResetModel();
    m_all.clear();
    m_shown.clear();
    m_counts.clear();
    endResetModel();
}

void MilkBoardModel::setFilter(const QString &stage, const QString &search)
{
    m_stage = stage.isEmpty() ? QStringLiteral("all") : stage;
    m_search = search.trimmed();
    refilter();
}

void MilkBoardModel::refilter()
{
    beginResetModel();
    m_shown.clear();
    const bool all = m_stage == QLatin1String("all");
    for (int i = 0; i < m_all.size(); ++i) {
        const MilkCow &cow = m_all.at(i);
        if (!all && cycles::lactationStageName(cow.stage) != m_stage)
            continue;
        if (!m_search.isEmpty() && !cow.name.contains(m_search, Qt::CaseInsensitive) &&
            !cow.tag.contains(m_search, Qt::CaseInsensitive))
            continue;
        m_shown.append(i);
    }
    endResetModel();
}

int MilkBoardModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

QVariant MilkBoardModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_shown.size())
        return {};
    const MilkCow &cow = cowAt(index.row());
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return cow.name.isEmpty() ? QStringLiteral("—") : cow.name;
    if (role == CowRole)
        return cow.id;
    return {};
}

} // namespace hestal::ui
