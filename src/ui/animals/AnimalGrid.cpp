#include "ui/animals/AnimalGrid.h"

#include "ui/animals/AnimalCardDelegate.h"

#include <QKeyEvent>
#include <QScrollBar>

namespace hestal::ui {

namespace {
// Room the list keeps free at the end of a row: a row exactly as wide as the viewport wraps.
constexpr int kSlack = 24;
} // namespace

AnimalGrid::AnimalGrid(QWidget *parent) : QListView(parent)
{
    setProperty("record", true);
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalScrollBar()->setSingleStep(24);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setSpacing(0);
    connect(this, &QListView::clicked, this, &AnimalGrid::opened);
    fitGrid();
}

int AnimalGrid::columns() const
{
    return qMax(1, (viewport()->width() - kSlack) / AnimalCardDelegate::kMinCardWidth);
}

void AnimalGrid::fitGrid()
{
    // Whole cards across the row: the width left over is shared among them.
    const int width = (viewport()->width() - kSlack) / columns();
    const QSize cell(qMax(width, AnimalCardDelegate::kMinCardWidth), AnimalCardDelegate::kCardHeight);
    if (gridSize() != cell)
        setGridSize(cell);
}

void AnimalGrid::resizeEvent(QResizeEvent *event)
{
    fitGrid();
    QListView::resizeEvent(event);
}

void AnimalGrid::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
        Q_EMIT opened(currentIndex());
        return;
    }
    QListView::keyPressEvent(event);
}

} // namespace hestal::ui
