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

    // Where the `slot`th button of an Actions cell lies: square slots from the cell's leading edge.
    [[nodiscard]] static QRect actionRect(const QRect &cell, int slot, Qt::LayoutDirection direction);
};

class RecordTableView : public QTableView {
    Q_OBJECT
public:
    explicit RecordTableView(QWidget *parent = nullptr);

    // Sets the model and lets its sortable columns sort from the header.
    void setRecordModel(RecordTableModel *model);
    [[nodiscard]] RecordTableModel *recordModel() const { return m_model; }

Q_SIGNALS:
    // A button of an Actions column was clicked, or chosen from the keyboard: Enter on an Actions
    // cell runs its first action, Delete on any cell of a row runs the row's "delete" action.
    void actionTriggered(const QString &key, int row);

protected:
    void changeEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    void fitRowHeight();
    // The action under `pos` (viewport coordinates), and its row; empty key when none.
    [[nodiscard]] std::pair<QString, int> actionAt(const QPoint &pos) const;

    RecordTableModel *m_model = nullptr;
};

} // namespace hestal::ui
