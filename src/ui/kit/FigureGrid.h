#pragma once
#include <QList>
#include <QWidget>

class QGridLayout;

namespace hestal::ui {

// A row of figure cards that folds into rows of two when it is narrower than a given width, so
// four figures never wrap their texts unevenly or push the page past the window's edge.
class FigureGrid : public QWidget {
    Q_OBJECT
public:
    explicit FigureGrid(int oneRowWidth, QWidget *parent = nullptr);

    void addWidget(QWidget *figure);
    // Cards per row now: all of them, or two.
    int columns() const { return m_columns; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(int columns);

    int m_oneRowWidth;
    int m_columns = 0;
    QGridLayout *m_grid;
    QList<QWidget *> m_figures;
};

} // namespace hestal::ui
