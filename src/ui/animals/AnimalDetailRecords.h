#pragma once
#include "ui/kit/Card.h"
#include "ui/kit/RecordTableModel.h"

class QLabel;
class QStackedWidget;

namespace hestal {
class RecordStore;
}

namespace hestal::ui {

class EmptyState;
class RecordTableView;

// A tab of one animal's records: a card with the number of records, and either every record in a
// paged table (newest first, read a page at a time as the table scrolls) or an empty state.
//
// Object names: the card ("animalDetailHealth" / "animalDetailMilk"), inside it
// "<card>Count", "<card>Table", "<card>Empty".
class AnimalDetailRecords : public Card {
    Q_OBJECT
public:
    // The animal's health events and its yields.
    static AnimalDetailRecords *health(RecordStore &store, const QString &animalId, QWidget *parent);
    static AnimalDetailRecords *milk(RecordStore &store, const QString &animalId, QWidget *parent);

    // Shows the number of records (counted over all of them); the table reads its first page the
    // first time it is shown with records.
    void setCount(qint64 count);
    [[nodiscard]] qint64 count() const { return m_count; }
    [[nodiscard]] RecordTableModel *model() const { return m_model; }
    [[nodiscard]] RecordTableView *view() const { return m_view; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    AnimalDetailRecords(const QString &name, const QString &title, const QString &emptyPicture,
                        const QString &emptyText, RecordTableModel *model, QWidget *parent);
    void loadIfShown();

    RecordTableModel *m_model;
    QLabel *m_countLabel;
    QStackedWidget *m_pages;
    RecordTableView *m_view;
    EmptyState *m_empty;
    qint64 m_count = -1;
    bool m_loaded = false;
};

} // namespace hestal::ui
