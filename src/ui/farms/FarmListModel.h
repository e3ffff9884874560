#pragma once
#include "core/db/Database.h"

#include <QAbstractListModel>

namespace hestal::ui {

// The farms of the list, in the order read. Each item's FarmRole is the whole farm row.
class FarmListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles { FarmRole = Qt::UserRole + 1, IdRole };

    using QAbstractListModel::QAbstractListModel;

    void setFarms(Rows farms);
    [[nodiscard]] const Rows &farms() const { return m_farms; }
    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;

private:
    Rows m_farms;
};

} // namespace hestal::ui
