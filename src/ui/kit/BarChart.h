#pragma once
// Vertical bars (a week of daily sums): a label under each bar and its value text above it. The
// highest bar fills the plot's height, the others in proportion; a bar above zero is never
// shorter than a small minimum so it stays visible. When every value is 0 the chart shows the
// caller's empty text instead. The first value is the leftmost bar, the rightmost in right to
// left. One bar may be highlighted (today): it takes the accent, the others a pale accent.
// Colours are read from the theme when painting.
// No child widgets and no focus (it only shows); the caller gives the object name (e.g.
// "milkWeekChart") and the accessible name, the accessible description follows what is shown.
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace hestal::ui {

class BarChart : public QWidget {
    Q_OBJECT
public:
    explicit BarChart(QWidget *parent = nullptr);

    // `labels` and `valueTexts` go with `values` by index; missing ones are blank.
    void setData(const QList<double> &values, const QStringList &labels, const QStringList &valueTexts);
    void setEmptyText(const QString &text);
    void setHighlighted(int index); // -1: none

    [[nodiscard]] bool isEmpty() const { return allZero(m_values); }
    [[nodiscard]] QString emptyText() const { return m_emptyText; }
    [[nodiscard]] int highlighted() const { return m_highlighted; }

    // True when there is nothing to draw: no value above 0.
    [[nodiscard]] static bool allZero(const QList<double> &values);
    // Height of each bar as a share of the plot: value / max(largest, floor), at least
    // `minShare` for a value above 0, 0 for 0, negative or not-a-number values.
    [[nodiscard]] static QList<double> heightShares(const QList<double> &values, double floor = 1.0,
                                                    double minShare = 0.04);
    // Bars in `plot` (each in an equal slot, `gap` apart), bottoms on the plot's bottom; the
    // first value's slot on the leading side.
    [[nodiscard]] static QList<QRectF> barRects(const QList<double> &values, const QRectF &plot,
                                                Qt::LayoutDirection direction, qreal gap = 8);
    // The plot area inside the widget now (room above for value texts, below for labels).
    [[nodiscard]] QRectF plotRect() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void describe();

    QList<double> m_values;
    QStringList m_labels;
    QStringList m_valueTexts;
    QString m_emptyText;
    int m_highlighted = -1;
};

} // namespace hestal::ui
