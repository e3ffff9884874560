#pragma once
// Horizontal labelled value bars, one row each: the label, a track with a bar as long as the
// value's share of the row's max (clamped), and the value text. Bars grow from the leading edge:
// from the left, from the right in right to left. A row's colour is its own; an invalid colour
// paints the theme's accent. Track, label and value texts take the theme's colours when painted.
// No child widgets and no focus (it only shows); the caller gives the object name (e.g.
// "heatBreakdown", "accelBars") and the accessible name, the accessible description follows what is
// shown.
#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>
#include <QWidget>

namespace hestal::ui {

class ValueBars : public QWidget {
    Q_OBJECT
public:
    struct Bar {
        QString label;
        double value = 0;
        double max = 1;
        QColor color;      // invalid: the theme's accent
        QString valueText; // shown at the end of the row
    };

    explicit ValueBars(QWidget *parent = nullptr);

    void setBars(const QList<Bar> &bars);
    [[nodiscard]] const QList<Bar> &bars() const { return m_bars; }

    // Length of a bar as a share of its track: |value| / max clamped to [0, 1]; 0 when max is not
    // above 0 or the value is not a number.
    [[nodiscard]] static double fillFraction(double value, double max);
    // The filled part of `track` for a share, anchored on the leading edge.
    [[nodiscard]] static QRectF barRect(const QRectF &track, double fraction, Qt::LayoutDirection direction);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

    // Where row `index`'s track lies in the widget now.
    [[nodiscard]] QRectF trackRect(int index) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    static constexpr int kRowHeight = 24;
    [[nodiscard]] int labelWidth() const;
    [[nodiscard]] int valueWidth() const;

    QList<Bar> m_bars;
};

} // namespace hestal::ui
