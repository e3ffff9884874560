#pragma once
#include "core/db/Database.h"
#include "ui/kit/Card.h"

#include <QDateTime>
#include <optional>

class QGridLayout;
class QVBoxLayout;

namespace hestal::ui {

// What the detail page knows around one animal.
struct AnimalDetailData {
    std::optional<Row> animal;
    std::optional<Row> farm, father, mother;
    qint64 healthCount = 0;
    qint64 milkCount = 0;
};

// The "Aperçu" card: identity, parents and farm, side by side.
//
// Object names: "animalDetailOverview"; values "animalDetailValue_<field>" for birth_date, age,
// race, father, mother, father_race, mother_race, farm, location; the status chip
// "animalDetailOverviewStatus"; the farm button "animalDetailFarm" and its link
// "animalDetailFarmDashboard"; "animalDetailNoFarm" without a farm.
class AnimalDetailOverview : public Card {
    Q_OBJECT
public:
    explicit AnimalDetailOverview(QWidget *parent = nullptr);

    void setData(const AnimalDetailData &data, const QDateTime &now);

Q_SIGNALS:
    void farmRequested(const QString &farmId);

private:
    QWidget *column(const QString &title);
    void addValue(QWidget *column, const QString &field, const QString &caption, const QString &value,
                  bool italic = false);
    void addParent(QWidget *column, const QString &field, const QString &caption,
                   const std::optional<Row> &parent, const QString &parentId, const QString &none);

    QWidget *m_content = nullptr;
};

} // namespace hestal::ui
