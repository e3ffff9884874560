/*
 * Lays out cards in a grid: all of them on one row when the widget is at least oneRowWidth wide,
 * and two per row otherwise. The grid is re-laid on every add and every resize. arrange does
 * nothing when the clamped column count equals the one already in use.
 */
#include "ui/kit/FigureGrid.h"

#include <QGridLayout>
#include <QResizeEvent>

namespace hestal::ui {

FigureGrid::FigureGrid(int oneRowWidth, QWidget *parent)
    : QWidget(parent), m_oneRowWidth(oneRowWidth), m_grid(new QGridLayout(this))
{
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(12);
}

void FigureGrid::addWidget(QWidget *figure)
{
    figure->setParent(this);
    m_figures.append(figure);
    m_columns = 0; // the new card needs its place even when the count per row stays
    arrange(width() >= m_oneRowWidth ? int(m_figures.size()) : 2);
}

void FigureGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange(event->size().width() >= m_oneRowWidth ? int(m_figures.size()) : 2);
}

void FigureGrid::arrange(int columns)
{
    // The count is clamped to between 1 and the number of cards. Two columns with one card gives
    // 1, and with no cards the result is still 1.
    columns = std::max(1, std::min(columns, int(m_figures.size())));
    if (columns == m_columns)
        return;
    for (QWidget *figure : std::as_const(m_figures))
        m_grid->removeWidget(figure);
    // The stretch of every column used before is reset, so going from four columns to two leaves
    // no empty columns still stretching.
    for (int c = 0; c < m_grid->columnCount(); ++c)
        m_grid->setColumnStretch(c, 0);
    for (int i = 0; i < m_figures.size(); ++i)
        m_grid->addWidget(m_figures[i], i / columns, i % columns);
    for (int c = 0; c < columns; ++c)
        m_grid->setColumnStretch(c, 1);
    m_columns = columns;
}

} // namespace hestal::ui
