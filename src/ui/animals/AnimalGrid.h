#pragma once
// The herd as a grid of painted cards over the same paged model as the table: cells at least
// 260 pixels wide sharing the row's width, pages fetched as the grid scrolls. A click, or Enter
// on the current card, opens it.
// objectName: set by the caller ("animalsGrid").
#include <QListView>

namespace hestal::ui {

class AnimalGrid : public QListView {
    Q_OBJECT
public:
    explicit AnimalGrid(QWidget *parent = nullptr);

    // Cards per row at the current width.
    [[nodiscard]] int columns() const;

Q_SIGNALS:
    void opened(const QModelIndex &index);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void fitGrid();
};

} // namespace hestal::ui
