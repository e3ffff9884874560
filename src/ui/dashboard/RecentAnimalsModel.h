#pragma once
// The dashboard's table of recently updated animals: name, tag, breed, status (a badge), date
// added and sync state (a badge). Texts follow the interface language at each read.
#include "core/db/Database.h"

#include <QAbstractTableModel>

namespace hestal {
class LanguageState;
}

namespace hestal::ui {

class RecentAnimalsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Name, Boucle, Breed, Status, Added, Sync, ColumnCount };

    explicit RecentAnimalsModel(const LanguageState &lang, QObject *parent = nullptr);

    void setAnimals(const Rows &animals);
    // Texts changed language: every cell and header is read again.
    void retranslate();

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // A breed code as the table shows it ("HOLSTEIN" → "Holstein"; other text as stored; "—").
    [[nodiscard]] static QString breedText(const QString &race);

private:
    const LanguageState &m_lang;
    Rows m_rows;
};

} // namespace hestal::ui
