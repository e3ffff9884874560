/*
 * Holds the rows read for the farm list and serves each one by role: its name for display and
 * accessibility, the whole row, or its id. setFarms swaps the list under a full model reset.
 */
#include "ui/farms/FarmListModel.h"

namespace hestal::ui {

void FarmListModel::setFarms(Rows farms)
{
    beginResetModel();
    m_farms = std::move(farms);
    endResetModel();
}

int FarmListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent index has no children.
    return parent.isValid() ? 0 : int(m_farms.size());
}

QVariant FarmListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_farms.size())
        return {};
    const Row &farm = m_farms.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return farm.value(QLatin1String("name")).toString();
    case FarmRole:
        return QVariant::fromValue(farm);
    case IdRole:
        return farm.value(QLatin1String("id")).toString();
    default:
        return {};
    }
}

} // namespace hestal::ui
