#pragma once
// The house table: a QTableView without grid, with alternating rows, a header that follows the
// theme (stylesheet rules on QTableView#… [record="true"]), rows as tall as the font asks and a
// delegate that paints badges and monospace cells with QPainter, never a widget per row.
//
// Object names: the caller names the view (e.g. "syncQueueTable"); its header and model are
// found through it. Keyboard: the view takes focus, arrows move the current cell, Home/End and
// Page Up/Down scroll; in Arabic the columns run right to left (the view follows the
// application's layout direction).
#include <QStyledItemDelegate>
#include <QTableView>

namespace hestal::ui {

class RecordTableModel;

// Paints the cells of a RecordTableModel by their CellKind.
class RecordTableDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

class RecordTableView : public QTableView {
    Q_OBJECT
public:
    explicit RecordTableView(QWidget *parent = nullptr);

    // Sets the model and lets its sortable columns sort from the header.
    void setRecordModel(RecordTableModel *model);
    [[nodiscard]] RecordTableModel *recordModel() const { return m_model; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void fitRowHeight();

    RecordTableModel *m_model = nullptr;
};

} // namespace hestal::ui
