#pragma once
// The seven columns of the herd table: "Animal" (avatar, name, pending mark; painted by
// AnimalNameDelegate), "N° Boucle", "Sexe", "Race", "Statut", "Âge actuel", "Élevage".
#include "ui/kit/RecordTableModel.h"

#include <QDate>
#include <functional>

namespace hestal::ui {

class Tr;

[[nodiscard]] QList<TableColumn> animalColumns(const Tr &tr, std::function<QDate()> today,
                                               std::function<QString(const QString &farmId)> farmName);

} // namespace hestal::ui
